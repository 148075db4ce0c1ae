/*
 * Carries script calls from a network view to other peers and runs the ones that arrive. An
 * outgoing call is packed as view ID, mode and arguments, run locally if this peer is among its
 * targets, and then handed to the network manager for routing. An arriving call is read in the
 * same bit order, checked against groups and buffer limits, passed on by a server where its mode
 * asks for that, and finally invoked on the view's game object. Both directions look up what they
 * need again after steps that may have destroyed it.
 */
#include "Runtime/Network/NetworkRPC.h"

#include "Platform/Network/BitStream.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkScriptHooks.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

// Index: the view's calls | arrival

// ---- the view's calls -----------------------------------------------------------------------------

// The checks both calls start with; answers the manager when the call may go on.
static NetworkManager* ManagerForOutgoingRPC(NetworkView& view, const std::string& name)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager || manager->GetPeerType() == NetworkManager::kDisconnected)
    {
        ErrorStringObject("Can't send RPC function since no connection was started.", view.GetInstanceID());
        return nullptr;
    }
    // A closed group is a normal state and no error: the call is dropped, with a message from
    // debug level 1 up.
    if (!manager->MaySend(int(view.GetGroup())))
    {
        if (manager->GetDebugLevel() >= 1)
            manager->NetworkInfo(
                Format("RPC %s is ignored since the group of its network view is disabled.", name.c_str()));
        return nullptr;
    }
    return manager;
}

void NetworkView::RPCCall(const std::string& name, int mode, MonoArray* arguments)
{
    NetworkManager* manager = ManagerForOutgoingRPC(*this, name);
    if (!manager || !GetGameObjectPtr())
        return;
    // The mode has three bits on the wire, so higher bits are dropped here and the value used for
    // routing equals the one sent.
    mode &= 7;
    BitStream stream;
    m_ViewID.Write(stream);
    stream.WriteBitsLittleEndian(uint32_t(mode), 3);
    // The view ID has no fixed length, so the start of the arguments is remembered as a bit
    // position.
    const size_t header = stream.GetNumberOfBitsUsed();
    // Packing comes before any delivery: arguments that do not fit stop the call before it runs
    // here or is sent.
    if (!NetworkScripts::PackRPCParameters(GetGameObject(), name, stream, arguments, GetInstanceID()))
        return;
    // What routing needs is taken now: the local call may destroy this view.
    const NetworkViewID viewID = m_ViewID;
    const uint32_t group = m_Group;
    const int target = mode & 3;
    const bool toServerOnServer = target == NetworkManager::kRPCTargetServer && manager->IsServer();
    // Mode 6 is 4 + 2: the low bits give 2, all, so the call runs here first, and PerformRPC then
    // sends and buffers it. Mode 1 skips this block and goes to the others alone.
    if (target == NetworkManager::kRPCTargetAll || toServerOnServer)
    {
        NetworkMessageInfo info;
        info.timestamp = manager->GetTime();
        info.sender = manager->GetPlayerID();
        info.viewID = viewID;
        BitStream local(stream.GetData(), stream.GetNumberOfBytesUsed());
        // Skips the view ID and mode, so that unpacking starts at the first argument.
        local.SetReadOffset(header);
        NetworkScripts::UnpackAndInvokeRPCMethod(GetGameObject(), name, local, info);
        // The script just run may have taken the manager down, so the earlier pointer is not used
        // again.
        manager = GetNetworkManagerPtr();
        if (!manager)
            return;
    }
    // The server is the call's only receiver: nobody else gets it, now or from the buffer.
    if (toServerOnServer)
        return;
    manager->PerformRPC(name, mode, stream, viewID, group);
}

void NetworkView::RPCCallSpecificTarget(const std::string& name, int player, MonoArray* arguments)
{
    NetworkManager* manager = ManagerForOutgoingRPC(*this, name);
    if (!manager || !GetGameObjectPtr())
        return;
    BitStream stream;
    m_ViewID.Write(stream);
    stream.WriteBitsLittleEndian(uint32_t(NetworkManager::kRPCTargetPlayer), 3);
    int targetPlayer = player;
    // A known player gets the call directly, marked by a 0 bit. A client that does not know the
    // player writes a 1 bit and the index, and sends to player 0, where the arrival code passes it
    // on if that peer is a server.
    if (manager->GetPlayerEntry(player))
        stream.Write0();
    else if (manager->IsClient())
    {
        stream.Write1();
        stream.WriteInt32(player);
        targetPlayer = 0;
    }
    else
    {
        ErrorStringObject("Can't send RPC function because the target is not connected to the server.",
                          GetInstanceID());
        return;
    }
    if (!NetworkScripts::PackRPCParameters(GetGameObject(), name, stream, arguments, GetInstanceID()))
        return;
    if (NetworkManager::PlayerTable* entry = manager->GetPlayerEntry(targetPlayer))
        manager->PerformRPCSpecificTarget(name, *entry, stream, m_Group);
}

// ---- arrival --------------------------------------------------------------------------------------

void NetworkViewRPCCallScript(NetworkManager& manager, const std::string& name,
                              const RPCParameters& parameters)
{
    // Rounds bits up to whole bytes: 37 bits give (37 + 7) / 8 = 5.
    BitStream stream(parameters.input, (size_t(parameters.numberOfBitsOfData) + 7) / 8);
    NetworkViewID viewID;
    const bool readID = viewID.Read(stream);
    const int mode = int(stream.ReadBitsLittleEndian(3));
    if (!readID || stream.Failed())
    {
        manager.NetworkError(Format("Refused a truncated call '%s' from %s.", name.c_str(),
                                    parameters.sender.ToString().c_str()));
        return;
    }
    if (manager.GetDebugLevel() >= 2)
        manager.NetworkLog(Format("Received RPC '%s'- mode %d - sender %s", name.c_str(), mode & 3,
                                  parameters.sender.ToString().c_str()));
    // The relay bit exists in mode 3 alone. The order of the two tests matters: reading it in
    // another mode would swallow the first bit of the arguments.
    if ((mode & 3) == NetworkManager::kRPCTargetPlayer && stream.ReadBit())
    {
        const int player = stream.ReadInt32();
        if (stream.Failed() || !manager.IsServer())
        {
            manager.NetworkError(Format("Refused a call '%s' to pass on to another player from %s.",
                                        name.c_str(), parameters.sender.ToString().c_str()));
            return;
        }
        if (manager.GetDebugLevel() >= 2)
            manager.NetworkLog(Format("Relaying RPC '%s' to player %d", name.c_str(), player));
        // The call is rebuilt with a 0 relay bit and without the player index, so the final
        // receiver runs it and does not pass it on. The arguments rarely start on a byte boundary,
        // so they are copied bit by bit.
        BitStream relayed;
        viewID.Write(relayed);
        relayed.WriteBitsLittleEndian(uint32_t(mode), 3);
        relayed.Write0();
        while (stream.GetBitsLeft() > 0)
            relayed.WriteBit(stream.ReadBit());
        manager.PerformRPCRelaySpecific(name, relayed, player);
        return;
    }
    NetworkView* view = manager.ViewIDToNetworkView(viewID);
    if (!view || !view->GetGameObjectPtr())
    {
        manager.NetworkWarning(
            Format("Could't invoke RPC function '%s' because the networkView '%s' doesn't exist",
                   name.c_str(), viewID.ToString().c_str()));
        return;
    }
    if (!manager.MayReceiveFromPlayer(parameters.sender, int(view->GetGroup())))
    {
        if (manager.GetDebugLevel() >= 1)
            manager.NetworkInfo(
                Format("RPC %s is ignored since the group of the network view is disabled.", name.c_str()));
        return;
    }
    const uint64_t timestamp = parameters.hasTimestamp ? parameters.timestamp : TransportPeer::GetTime();
    const size_t payloadStart = stream.GetReadOffset();
    // Relaying and buffering need the call from its first bit, view ID and mode included, whereas
    // the other stream has already been read up to the arguments.
    BitStream whole(parameters.input, (size_t(parameters.numberOfBitsOfData) + 7) / 8);
    // Comes before relaying, because on a server it makes the room that the buffering in the next
    // call uses. A refused call is neither relayed nor run.
    if (!manager.MayRunArrivingRPC(name, mode, parameters.sender, whole.GetNumberOfBytesUsed()))
        return;
    manager.PeformRPCRelayAll(name, mode, viewID, view->GetGroup(), timestamp, parameters.sender, whole);
    // Relaying runs nothing of scripts, but look the view up again all the same.
    view = manager.FindNetworkView(viewID);
    if (!view || !view->GetGameObjectPtr())
        return;
    NetworkMessageInfo info;
    info.timestamp = TimestampToSeconds(timestamp);
    info.sender = manager.GetIndexFromSystemAddress(parameters.sender);
    info.viewID = viewID;
    // Arguments start after the mode, or in mode 3 after the relay bit.
    stream.SetReadOffset(payloadStart);
    NetworkScripts::UnpackAndInvokeRPCMethod(view->GetGameObject(), name, stream, info);
}
