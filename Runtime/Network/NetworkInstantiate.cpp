// The network manager's instantiation, destruction and view-ID supply: the engine's own calls by name
// ("__RPCNetworkInstantiate", "__RPCNetworkDestroy", "__RPCRequestViewIDBatch",
// "__RPCReceiveViewIDBatch") and what scripts reach through `Network`.
#include "Runtime/Network/NetworkManager.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Network/NetworkScriptHooks.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Serialize/CloneObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

#include <vector>

namespace
{
// Creates and destroys networked objects on every peer and hands out the view IDs that tie their
// copies together. A local call packs the group, prefab GUID, component index, pose and view IDs
// into one payload, sends it as a buffered call and builds its own copy from the same bytes; a
// received call goes through the same builder once the server has checked it. Destruction runs on
// the calling peer first and then travels by view ID, with a client's request going through the
// server. View IDs are drawn from batches: a server makes its own on the spot, while a client asks
// by call and gets the answer later, so it has to hold some in reserve.
const char* const kInstantiateRPC = "__RPCNetworkInstantiate";
const char* const kDestroyRPC = "__RPCNetworkDestroy";
const char* const kRequestBatchRPC = "__RPCRequestViewIDBatch";
const char* const kReceiveBatchRPC = "__RPCReceiveViewIDBatch";
// Stands for "the game object itself" in the payload's one-byte component index, so real indices
// run from 0 to 254.
const uint8_t kNoComponent = 255;
// The fewest bits a view ID takes on the wire: a count of IDs is bounded by what could follow.
const size_t kSmallestViewIDBits = 16;

// The views of a hierarchy in view order: a game object's views in component order, then each child.
void CollectNetworkViews(Transform& transform, std::vector<NetworkView*>& views)
{
    // The order is part of the protocol. Instantiate walks the prefab and NetworkInstantiateImpl
    // walks the clone with this same function, and the i-th ID goes to the i-th view. A change of
    // order here must reach all peers together, or views would pair with the wrong IDs.
    Quelt::GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject)
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            if (NetworkView* view = dynamic_pptr_cast<NetworkView*>(&gameObject->GetComponentAtIndex(i)))
                views.push_back(view);
    // For a root with view A and a child with views B and C the result is A, B, C.
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CollectNetworkViews(transform.GetChild(i), views);
}

// The script components of a hierarchy, depth first, by instance ID: scripts may destroy anything.
void CollectScriptIDs(Transform& transform, std::vector<int>& ids)
{
    // Only IDs are kept, so a script destroyed by an earlier callback is never reached through a
    // stale pointer.
    Quelt::GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject)
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            if (gameObject->GetComponentClassIDAtIndex(i) == ClassID(MonoBehaviour))
                ids.push_back(gameObject->GetComponentAtIndex(i).GetInstanceID());
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CollectScriptIDs(transform.GetChild(i), ids);
}

// Gives a reader at the start of the call's payload. RPCNetworkInstantiate takes a new one for
// each pass, so checking the payload does not use it up for the creation or the relay.
BitStream PayloadOf(const RPCParameters& parameters)
{
    // Bits are rounded up to whole bytes: 17 bits give (17 + 7) / 8 = 3 bytes, so up to 7 padding
    // bits can follow the real data.
    return BitStream(parameters.input, (size_t(parameters.numberOfBitsOfData) + 7) / 8);
}
} // namespace

// Runs in the constructor, before the script names are registered. The handlers capture this
// manager and live in its own peer, which the destructor shuts down.
void NetworkManager::RegisterInternalRPCs()
{
    m_Peer->RegisterRPC(kInstantiateRPC, [this](const RPCParameters& p) { RPCNetworkInstantiate(p); });
    m_Peer->RegisterRPC(kDestroyRPC, [this](const RPCParameters& p) { RPCNetworkDestroy(p); });
    m_Peer->RegisterRPC(kRequestBatchRPC, [this](const RPCParameters& p) { RPCRequestViewIDBatch(p); });
    m_Peer->RegisterRPC(kReceiveBatchRPC, [this](const RPCParameters& p) { RPCReceiveViewIDBatch(p); });
}

// ---- instantiation --------------------------------------------------------------------------------

Object* NetworkManager::Instantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation,
                                    uint32_t group)
{
    if (m_PeerType == kDisconnected)
    {
        NetworkError("Failed Network.Instantiate because we are not connected.");
        return nullptr;
    }
    // The caller may pass a game object or one of its components. For a component the whole owning
    // object is created, and the matching component of the copy is returned.
    Quelt::GameObject* gameObject = dynamic_pptr_cast<Quelt::GameObject*>(&prefab);
    Quelt::Component* component = dynamic_pptr_cast<Quelt::Component*>(&prefab);
    if (component)
        gameObject = component->GetGameObjectPtr();
    if (!gameObject)
    {
        NetworkError(
            Format("The prefab '%s' reference must be a component or game object.", prefab.GetName()));
        return nullptr;
    }
    // Peers name a prefab by its asset GUID, so it must be in the table that AwakeFromLoad builds.
    // An object that lives in the scene has no entry there and is refused.
    const auto asset = m_PrefabToAsset.find(PPtr<Quelt::GameObject>(gameObject));
    Transform* root = gameObject->QueryComponent<Transform>();
    if (asset == m_PrefabToAsset.end() || !root)
    {
        NetworkError(Format("The object %s must be a prefab in the project view.", gameObject->GetName()));
        return nullptr;
    }
    const int componentIndex = component ? gameObject->GetComponentIndex(component) : -1;
    std::vector<NetworkView*> views;
    CollectNetworkViews(*root, views);
    std::vector<NetworkViewID> ids;
    // One ID per view, even when the supply runs dry: AllocateViewID then logs an error and gives
    // an empty ID, which keeps the later IDs in step with their views.
    for (size_t i = 0; i < views.size(); ++i)
        ids.push_back(AllocateViewID());

    // The order of the fields is fixed: group, GUID words, component index, position, rotation, ID
    // count, IDs. NetworkInstantiateImpl and the server's check in RPCNetworkInstantiate read the
    // same sequence, so a change here has to be made in all three.
    BitStream stream;
    BitstreamPacker packer(stream, false);
    // Serialize works in both directions and takes a reference, so the constant arguments are
    // copied to locals first.
    uint32_t groupValue = group;
    packer.Serialize(groupValue);
    for (uint32_t word : asset->second.data)
        packer.Serialize(word);
    // With a game object the index is -1 and becomes 255; a component at index 3 is sent as 3.
    uint8_t index =
        componentIndex >= 0 && componentIndex < kNoComponent ? uint8_t(componentIndex) : kNoComponent;
    packer.Serialize(index);
    Vector3f place = position;
    Quaternionf turn = rotation;
    packer.Serialize(place, 0.0f);
    packer.Serialize(turn, 0.0f);
    uint32_t count = uint32_t(ids.size());
    packer.Serialize(count);
    for (NetworkViewID& id : ids)
        packer.Serialize(id);
    // Buffered, so that players who join later receive the creation too. The first view ID stands
    // for the whole call, or an empty one if the prefab has no views.
    PerformRPC(kInstantiateRPC, kRPCTargetAll | kRPCBuffered, stream, ids.empty() ? NetworkViewID() : ids[0],
               group);
    // The local copy is read back from the bytes just written, so this peer and the receivers go
    // through the same parsing and pairing of IDs.
    BitStream local(stream.GetData(), stream.GetNumberOfBytesUsed());
    return NetworkInstantiateImpl(local, m_Peer->GetInternalID(), GetTimestamp());
}

// Builds the object from a payload, for the local call and for received ones alike. Everything is
// read and checked before anything is created, so each refusal returns null with no half-made
// object. It also returns null when a script destroys the copy while it is being set up.
Object* NetworkManager::NetworkInstantiateImpl(BitStream& stream, const SystemAddress& sender,
                                               uint64_t timestamp)
{
    BitstreamPacker packer(stream, true);
    uint32_t group = 0;
    QueltGUID asset;
    uint8_t componentIndex = kNoComponent;
    Vector3f position;
    Quaternionf rotation;
    uint32_t count = 0;
    packer.Serialize(group);
    for (uint32_t& word : asset.data)
        packer.Serialize(word);
    packer.Serialize(componentIndex);
    packer.Serialize(position, 0.0f);
    packer.Serialize(rotation, 0.0f);
    packer.Serialize(count);
    // A count is believed only as far as the packet could hold it.
    if (!packer.IsReadOK() || count > stream.GetBitsLeft() / kSmallestViewIDBits)
    {
        NetworkError(Format("Refused a malformed Network.Instantiate from %s.", sender.ToString().c_str()));
        return nullptr;
    }
    // Sized only after the count has passed the bound above. With 64 bits left at most 64 / 16 = 4
    // IDs can follow, so a count of 5 is refused before memory is taken for it.
    std::vector<NetworkViewID> ids(count);
    for (NetworkViewID& id : ids)
        packer.Serialize(id);
    // The bound above assumes the smallest possible IDs. Larger ones can still run past the end,
    // which shows only after they have been read.
    if (!packer.IsReadOK())
    {
        NetworkError(Format("Refused a malformed Network.Instantiate from %s.", sender.ToString().c_str()));
        return nullptr;
    }
    auto found = m_AssetToPrefab.find(asset);
    if (found == m_AssetToPrefab.end())
    {
        NetworkError(
            "Network.Instantiate on the receiving client failed because the asset couldn't be found in "
            "the project");
        return nullptr;
    }
    // The GUID can be known while its entry refers to no object, so the pointer is tested
    // separately from the lookup.
    Quelt::GameObject* prefab = found->second;
    if (!prefab)
    {
        NetworkError("Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* source = prefab;
    if (componentIndex != kNoComponent)
    {
        // The index comes from the sender and is measured against this peer's own prefab: with 3
        // components, 0 to 2 are accepted.
        if (componentIndex >= prefab->GetComponentCount())
        {
            NetworkError("Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        source = &prefab->GetComponentAtIndex(componentIndex);
    }
    InstanceIDRemapTable clones;
    Object* clone = InstantiateObject(*source, position, rotation, clones);
    Quelt::GameObject* cloneObject = dynamic_pptr_cast<Quelt::GameObject*>(clone);
    // A cloned component leads to its game object, so the views are collected from the same root
    // that Instantiate walked on the prefab.
    if (Quelt::Component* cloned = dynamic_pptr_cast<Quelt::Component*>(clone))
        cloneObject = cloned->GetGameObjectPtr();
    Transform* cloneRoot = cloneObject ? cloneObject->QueryComponent<Transform>() : nullptr;
    if (cloneRoot)
    {
        std::vector<NetworkView*> views;
        CollectNetworkViews(*cloneRoot, views);
        // The IDs are set before the clones are awakened below, so code that runs on waking finds
        // its views already numbered. With 3 views and 2 IDs the first two views are set, the
        // third is left as cloned, and the mismatch is logged.
        for (size_t i = 0; i < views.size() && i < ids.size(); ++i)
            views[i]->SetViewID(ids[i]);
        if (views.size() != ids.size())
            NetworkError(
                "Network.Instantiate received non-matching number of view id's as contained in prefab");
    }
    // Waking the clones can run scripts that destroy them, so the objects are remembered by
    // instance ID and looked up again afterwards. 0 stands for no object.
    const int cloneID = clone ? clone->GetInstanceID() : 0;
    const int rootID = cloneRoot ? cloneRoot->GetInstanceID() : 0;
    AwakeAndActivateClonedObjects(clones);

    // OnNetworkInstantiate: only the message info reaches it. Scripts may destroy anything meanwhile.
    Transform* awakeRoot = dynamic_pptr_cast<Transform*>(Object::IDToPointer(rootID));
    if (awakeRoot)
    {
        // The list is complete before the first callback, so a script that adds or removes objects
        // does not disturb the walk.
        std::vector<int> scripts;
        CollectScriptIDs(*awakeRoot, scripts);
        NetworkMessageInfo info;
        info.timestamp = TimestampToSeconds(timestamp);
        // For a local call the sender is this peer's own address, and its own player ID is used;
        // other senders are looked up by address.
        info.sender = sender == m_Peer->GetInternalID() ? m_PlayerID : GetIndexFromSystemAddress(sender);
        info.viewID = ids.empty() ? NetworkViewID() : ids[0];
        for (int id : scripts)
            NetworkScripts::InvokeOnNetworkInstantiate(id, info);
    }
    // Looked up once more, because the callbacks may have destroyed the copy.
    return Object::IDToPointer(cloneID);
}

// Handles a creation from another peer: first the group filter, then the server's checks, then the
// local creation, and last the relay. A call refused at either of the first two steps is neither
// created nor passed on.
void NetworkManager::RPCNetworkInstantiate(const RPCParameters& parameters)
{
    BitStream stream = PayloadOf(parameters);
    // The group is the first field of the payload, so it can be read without parsing the rest.
    const uint32_t group = stream.ReadUInt32();
    if (!MayReceiveFromPlayer(parameters.sender, int(group)))
    {
        NetworkInfo("Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    // A call without a timestamp counts as sent now, by this peer's clock.
    const uint64_t timestamp = parameters.hasTimestamp ? parameters.timestamp : GetTimestamp();
    if (IsServer())
    {
        // A client creates only with IDs it was given and that no view uses, within its share of the buffer.
        const int sender = GetIndexFromSystemAddress(parameters.sender);
        BitStream check = PayloadOf(parameters);
        BitstreamPacker packer(check, true);
        uint32_t word = 0;
        // Passes over the group and the four words of the asset GUID, which are not judged here.
        for (int i = 0; i < 5; ++i)
            packer.Serialize(word);
        uint8_t index = 0;
        packer.Serialize(index);
        Vector3f position;
        Quaternionf rotation;
        packer.Serialize(position, 0.0f);
        packer.Serialize(rotation, 0.0f);
        uint32_t count = 0;
        packer.Serialize(count);
        bool allowed = packer.IsReadOK() && count <= check.GetBitsLeft() / kSmallestViewIDBits;
        // Stops at the first ID that fails. Each must be of the allocated kind, come from the
        // sender's own batches and belong to no existing view; a prefab without views has a count
        // of 0 and passes.
        for (uint32_t i = 0; allowed && i < count; ++i)
        {
            NetworkViewID id;
            packer.Serialize(id);
            allowed = packer.IsReadOK() && id.m_Type == NetworkViewID::kAllocatedID &&
                      WasViewIdAllocatedByPlayer(id, sender) && !FindNetworkView(id);
        }
        if (!allowed)
        {
            NetworkError(Format("Refused a Network.Instantiate from %s: view IDs not its own or in use, or a "
                                "malformed payload.",
                                parameters.sender.ToString().c_str()));
            return;
        }
        std::string reason;
        // Room is sought before the object is made, so a call that cannot be buffered leaves
        // nothing behind. The share goes by address without the port, so players behind one
        // address draw on the same share.
        if (!MakeRoomInBuffer(parameters.sender.binaryAddress, check.GetNumberOfBytesUsed(), &reason))
        {
            NetworkError(Format("Refused a Network.Instantiate from %s: %s.",
                                parameters.sender.ToString().c_str(), reason.c_str()));
            return;
        }
    }
    BitStream payload = PayloadOf(parameters);
    NetworkInstantiateImpl(payload, parameters.sender, timestamp);
    // The payload is passed on as it came, with the first sender and the timestamp chosen above,
    // so the relay does not appear as a call of the server's own.
    PeformRPCRelayAll(kInstantiateRPC, kRPCTargetAll | kRPCBuffered, NetworkViewID(), group, timestamp,
                      parameters.sender, PayloadOf(parameters));
}

// ---- destruction ----------------------------------------------------------------------------------

void NetworkManager::DestroyDelayed(const NetworkViewID& viewID)
{
    if (m_DebugLevel > 0)
        LogString(Format("Destroying object with view ID '%s'", viewID.ToString().c_str()));
    // An unknown ID ends the call here, and no other peer is told.
    NetworkView* view = ViewIDToNetworkView(viewID);
    if (!view)
    {
        ErrorString("Couldn't destroy object because the associate network view was not found");
        return;
    }
    // Others' objects are theirs to destroy: a client is refused here, before anything goes.
    if (IsClient() && !WasViewIdAllocatedByMe(viewID))
    {
        NetworkError(Format("Network.Destroy of view ID '%s' refused: the object is not this player's.",
                            viewID.ToString().c_str()));
        return;
    }
    // Read before the destruction, because the view goes with its game object and the group is
    // still needed for sending.
    const uint32_t group = view->GetGroup();
    DestroyObjectHighLevel(view->GetGameObjectPtr());
    BitStream stream;
    viewID.Write(stream);
    // A client tells the server alone, which checks the owner and passes the destruction on in
    // RPCNetworkDestroy. A server tells all its players itself, with no address left out.
    if (IsClient())
    {
        // Player 0 is the server.
        if (PlayerTable* server = GetPlayerEntry(0))
            PerformRPCSpecificTarget(kDestroyRPC, *server, stream, group);
    }
    else if (IsServer())
        BroadcastRPC(kDestroyRPC, stream, PacketPriority::High, SystemAddress::Unassigned(), GetTimestamp(),
                     group);
}

// Carries out a destruction asked for by another peer. The server first compares the view's owner
// with the sender; a client makes no such comparison.
void NetworkManager::RPCNetworkDestroy(const RPCParameters& parameters)
{
    BitStream stream = PayloadOf(parameters);
    NetworkViewID viewID;
    if (!viewID.Read(stream) || stream.Failed())
    {
        NetworkError(
            Format("Refused a truncated Network.Destroy from %s.", parameters.sender.ToString().c_str()));
        return;
    }
    NetworkLog(Format("Network destroying view ID '%s'", viewID.ToString().c_str()));
    if (IsServer() && GetNetworkViewIDOwner(viewID) != GetIndexFromSystemAddress(parameters.sender))
    {
        NetworkError(Format("Refused a Network.Destroy of view ID '%s' from %s, which does not own it.",
                            viewID.ToString().c_str(), parameters.sender.ToString().c_str()));
        return;
    }
    // Stays 0 when the view is not found. The server relays the destruction in that case as well,
    // since other players may still have the object.
    uint32_t group = 0;
    if (NetworkView* view = ViewIDToNetworkView(viewID))
    {
        group = view->GetGroup();
        DestroyObjectHighLevel(view->GetGameObjectPtr());
    }
    else
        NetworkError(
            Format("Couldn't perform remote Network.Destroy because the network view '%s' could not be "
                   "located.",
                   viewID.ToString().c_str()));
    if (IsServer())
    {
        BitStream relayed;
        viewID.Write(relayed);
        // The sender is left out, because DestroyDelayed removed its copy before the call was
        // sent.
        BroadcastRPC(kDestroyRPC, relayed, PacketPriority::High, parameters.sender, GetTimestamp(), group);
    }
}

// A server may name any player, a client just itself. Objects whose views carry IDs of another
// kind than allocated are left alone, whoever the player is.
void NetworkManager::DestroyPlayerObjects(int playerID)
{
    if (IsClient() && playerID != m_PlayerID)
    {
        NetworkError(
            Format("A client can only destroy his own player objects, %d is a remote player", playerID));
        return;
    }
    NetworkInfo(Format("Destroying objects belonging to player %d", playerID));
    // IDs first: each destruction changes the lists. Only views in the game are walked (active and
    // enabled), never a prefab asset's or an inactive object's.
    std::vector<NetworkViewID> owned;
    for (List<ListNode<NetworkView>>* list : {&m_NetworkViews, &m_NonSyncNetworkViews})
        for (ListNode<NetworkView>& node : *list)
        {
            const NetworkViewID& id = node.GetData()->GetViewID();
            if (id.m_Type == NetworkViewID::kAllocatedID && WasViewIdAllocatedByPlayer(id, playerID))
                owned.push_back(id);
        }
    // The list holds copies of the IDs, which DestroyDelayed needs because it still writes the ID
    // after the view is destroyed. If a view went together with an earlier object, its ID is no
    // longer found and the loop goes on.
    for (const NetworkViewID& id : owned)
        DestroyDelayed(id);
    if (owned.empty())
        LogString(Format("No objects for the given player ID were deleted %d", playerID));
}

// ---- the view-ID supply ---------------------------------------------------------------------------

NetworkViewID NetworkManager::AllocateViewID()
{
    // How many batches the supply is short of. It is asked on each allocation, so the reserve is
    // refilled before it is used up.
    const int missing = m_NetworkViewIDAllocator.ShouldRequestMoreBatches();
    if (IsServer())
    {
        // A server needs no answer from anyone: the new batches are ready for the allocation
        // further down.
        for (int i = 0; i < missing; ++i)
            m_NetworkViewIDAllocator.FeedAvailableBatchOnServer(
                m_NetworkViewIDAllocator.AllocateBatch(m_PlayerID));
    }
    else if (IsClient() && missing > 0)
    {
        // Counts the batches still to come. RPCReceiveViewIDBatch takes one off for each batch
        // that arrives and refuses a batch when none is outstanding.
        m_NetworkViewIDAllocator.AddRequestedBatches(missing);
        for (int i = 0; i < missing; ++i)
            if (!SendRPCTo(kRequestBatchRPC, BitStream(), PacketPriority::High, m_ServerAddress, nullptr))
                NetworkError("Failed to request view id batch");
    }
    // On a client the batches just requested arrive in a later update, so this draws on what is
    // already held. Many allocations in one frame can empty the reserve, and the result is then an
    // empty ID.
    const NetworkViewID id = m_NetworkViewIDAllocator.AllocateViewID();
    if (id.IsEmpty())
        NetworkError(
            "Failed to allocate view id because no NetworkView's were available to allocate from. You "
            "should increase the minimum client NetworkViewID count.");
    NetworkInfo(Format("Allocating view ID %s.\n", id.ToString().c_str()));
    return id;
}

// Gives a player one more batch within two limits: how many batches the player holds now, and how
// many its address has been given since the server last disconnected.
void NetworkManager::RPCRequestViewIDBatch(const RPCParameters& parameters)
{
    if (!IsServer())
    {
        NetworkError(Format("Refused a view-ID batch request from %s on a peer that is not a server.",
                            parameters.sender.ToString().c_str()));
        return;
    }
    const int player = GetIndexFromSystemAddress(parameters.sender);
    // -1 means that the address belongs to no player, so there is nobody to own the batch.
    if (player == -1)
    {
        NetworkError("Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    if (m_NetworkViewIDAllocator.CountBatchesOwnedBy(player) >= m_MaximumBatchesPerPlayer)
    {
        NetworkError(Format("Refused a view-ID batch request from %s: it holds %d batches already.",
                            parameters.sender.ToString().c_str(), m_MaximumBatchesPerPlayer));
        return;
    }
    // Batches are never given back: a client that reconnects does not get a fresh allowance.
    int& requested = m_RequestedBatchesByAddress[parameters.sender.binaryAddress];
    // A new address starts at 0. With a limit of 3, the requests that find 0, 1 and 2 pass, and
    // the one that finds 3 is refused. The port plays no part, so reconnecting from another port
    // changes nothing.
    if (requested >= m_MaximumBatchesPerAddress)
    {
        NetworkError(
            Format("Refused a view-ID batch request from %s: its address was given %d batches already.",
                   parameters.sender.ToString().c_str(), requested));
        return;
    }
    // Counted when the batch is made, whether or not the answer can be sent, because the batch is
    // used up either way.
    ++requested;
    const uint32_t batch = m_NetworkViewIDAllocator.AllocateBatch(player);
    BitStream stream;
    stream.WriteUInt32(batch);
    if (SendRPCTo(kReceiveBatchRPC, stream, PacketPriority::High, parameters.sender, nullptr))
        NetworkLog(Format("Sent batch %d of size %d to %d\n", int(batch),
                          m_NetworkViewIDAllocator.GetBatchSize(), player));
    else
        NetworkError("Failed to send RPC batch to client!");
}

void NetworkManager::RPCReceiveViewIDBatch(const RPCParameters& parameters)
{
    BitStream stream = PayloadOf(parameters);
    const uint32_t batch = stream.ReadUInt32();
    // The order of the tests matters. Feeding the batch changes the supply, so it comes last and
    // runs only for a readable answer from the server that was asked for.
    if (stream.Failed() || !IsClient() || parameters.sender != m_ServerAddress ||
        m_NetworkViewIDAllocator.GetRequestedBatches() <= 0 ||
        !m_NetworkViewIDAllocator.FeedAvailableBatchOnClient(batch))
    {
        NetworkError("Failed receiving RPC batch index");
        return;
    }
    m_NetworkViewIDAllocator.AddRequestedBatches(-1);
}
