// Runtime/Network/NetworkViewLookup.cpp
// The network manager's views (NetworkManager.h): looking a view up by its ID, the scene view IDs, who
// allocated an ID, and the state updates (127, 128) that arrive for a view, checked against its owner
// and group before it unpacks them.
#include "Runtime/Network/NetworkManager.h"

#include "Platform/Network/TransportMessageIDs.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

// A linear search, with the synchronised views first. The comparison includes the level prefix, so
// the same scene ID under another prefix does not match.
NetworkView* NetworkManager::FindNetworkView(const NetworkViewID& id)
{
    for (ListNode<NetworkView>& node : m_NetworkViews)
        if (node.GetData()->GetViewID() == id)
            return node.GetData();
    for (ListNode<NetworkView>& node : m_NonSyncNetworkViews)
        if (node.GetData()->GetViewID() == id)
            return node.GetData();
    return nullptr;
}

// Like FindNetworkView, but a miss is logged as an error. Null still comes back, so callers have
// to test the result.
NetworkView* NetworkManager::ViewIDToNetworkView(const NetworkViewID& id)
{
    NetworkView* view = FindNetworkView(id);
    if (!view)
        ErrorString(
            Format("View ID %s not found during lookup. Strange behaviour may occur", id.ToString().c_str()));
    return view;
}

NetworkViewID NetworkManager::NetworkViewToViewID(const NetworkView* view) const
{
    return view ? view->GetViewID() : NetworkViewID();
}

NetworkViewID NetworkManager::AllocateSceneViewID()
{
    // Taking the highest scene ID plus one leaves gaps unused: 1, 2 and 7 give 8, and no scene
    // views give 1, which keeps clear of the invalid 0. Nothing is reserved, so a second call
    // returns the same ID unless a listed view has taken the first.
    uint32_t highest = 0;
    for (ListNode<NetworkView>& node : m_AllNetworkViews)
    {
        const NetworkViewID& id = node.GetData()->GetViewID();
        if (id.m_Type == NetworkViewID::kSceneID && id.m_ID > highest)
            highest = id.m_ID;
    }
    NetworkViewID id;
    id.SetSceneID(highest + 1);
    return id;
}

NetworkViewID NetworkManager::ValidateSceneViewID(const NetworkView& view, const NetworkViewID& id)
{
    bool valid = id.m_Type == NetworkViewID::kSceneID && id.m_ID != 0;
    // The view itself is skipped by address, since it may already be listed under this very ID.
    // Any other view with an equal ID makes it a duplicate.
    for (List<ListNode<NetworkView>>* list : {&m_NetworkViews, &m_NonSyncNetworkViews})
        for (ListNode<NetworkView>& node : *list)
            valid = valid && (node.GetData() == &view || node.GetData()->GetViewID() != id);
    if (valid)
        return id;
    LogString(Format("Fixing invalid scene view ID %s", id.ToString().c_str()));
    // The replacement is only returned; the view keeps its old ID until the caller stores the new
    // one.
    return AllocateSceneViewID();
}

bool NetworkManager::WasViewIdAllocatedByMe(const NetworkViewID& id) const
{
    // FindOwner returns -1 for an unknown batch, so without the first test a peer that has no
    // player number yet would claim every such ID.
    return m_PlayerID != -1 && m_NetworkViewIDAllocator.FindOwner(id) == m_PlayerID;
}

bool NetworkManager::WasViewIdAllocatedByPlayer(const NetworkViewID& id, int playerID) const
{
    return m_NetworkViewIDAllocator.FindOwner(id) == playerID;
}

int NetworkManager::GetNetworkViewIDOwner(const NetworkViewID& id) const
{
    return m_NetworkViewIDAllocator.FindOwner(id);
}

// The header is read in wire order: an optional timestamp, the message ID and the view ID. The
// view must then exist, its group must be open to the sender, and the sender must be entitled to
// update it. Only then does the view see the stream, so a refused packet changes no view state.
void NetworkManager::MsgStateUpdate(const TransportPacket& packet)
{
    const SystemAddress& sender = packet.systemAddress;
    BitStream stream(packet.data.data(), packet.data.size());
    NetworkMessageInfo info;
    uint8_t id = stream.ReadUInt8();
    if (id == kIDTimestamp)
    {
        info.timestamp = TimestampToSeconds(stream.ReadUInt64());
        // A timestamp comes in front of the real message ID, so the ID is read again here and the
        // later value is what reaches Unpack.
        id = stream.ReadUInt8();
    }
    if (!info.viewID.Read(stream) || stream.Failed())
    {
        RefuseFromSender("a truncated state update", packet);
        return;
    }
    info.sender = GetIndexFromSystemAddress(sender);
    NetworkView* view = ViewIDToNetworkView(info.viewID);
    if (!view)
    {
        // The lookup has already logged an error for the missing view; this adds a warning that
        // says an update was dropped.
        NetworkWarning(Format("Received state update for view id' %s' but the NetworkView doesn't exist",
                              info.viewID.ToString().c_str()));
        return;
    }
    if (!MayReceiveFromPlayer(sender, int(view->GetGroup())))
    {
        NetworkInfo(
            Format("Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                   info.viewID.ToString().c_str(), int(view->GetGroup())));
        return;
    }
    // On the server, a view accepts updates only from the address that owns it.
    if (IsServer() && view->GetOwnerAddress() != sender)
    {
        RefuseFromSender(
            Format("a state update for view %s, which it does not own,", info.viewID.ToString().c_str())
                .c_str(),
            packet);
        return;
    }
    // A client ignores updates for views it owns, whoever sent them, so its own state is not
    // overwritten. For other views only the server's address is accepted.
    if (!IsServer())
    {
        if (view->GetOwnerAddress() == m_Peer->GetInternalID())
        {
            NetworkError(
                "State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        if (sender != m_ServerAddress)
        {
            NetworkError(
                Format("State update was received from someone else than the server. Packet was ignored. "
                       "Sender was %s",
                       sender.ToString().c_str()));
            return;
        }
    }
    // The stream now stands just behind the view ID, where the packed state begins.
    view->Unpack(stream, info, id);
}
