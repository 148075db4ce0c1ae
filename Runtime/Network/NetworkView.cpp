/*
 * Sends and receives the state of one observed component. Send sorts the players into those who
 * already have a full state and those who still need one, packs one message for each group through
 * Pack, and keeps the packed bytes as the baseline of the next delta. Unpack mirrors this with its
 * own baseline of received bytes. The rigid body and animation helpers serve both directions, and
 * the packer's reading flag decides whether values are applied. Scope and initial-state flags are
 * indexed by a player's init index, not by its player number.
 */
#include "Runtime/Network/NetworkView.h"

#include "Platform/Network/BitStream.h"
#include "Platform/Network/TransportMessageIDs.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkScriptHooks.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

#include <algorithm>

namespace
{
// Rigid bodies: position, rotation, velocity and angular velocity, applied after all four are read.
bool SerializeRigidbody(Rigidbody& body, BitstreamPacker& packer)
{
    // The current values are loaded in both directions: a writing packer takes them from these
    // locals, a reading one puts the received values into them. The order of the four calls below
    // is the message layout, so both peers must share it.
    Vector3f position = body.GetPosition();
    Quaternionf rotation = body.GetRotation();
    Vector3f velocity = body.GetVelocity();
    Vector3f angularVelocity = body.GetAngularVelocity();
    packer.Serialize(position, 0.00001f);
    packer.Serialize(rotation, 0.0001f);
    packer.Serialize(velocity, 0.00001f);
    packer.Serialize(angularVelocity, 0.00001f);
    if (packer.IsReading())
    {
        body.SetPosition(position);
        body.SetRotation(rotation);
        body.SetVelocity(velocity);
        body.SetAngularVelocity(angularVelocity);
    }
    return packer.HasWrittenData();
}

// Animations: per state in order its enabled flag, weight and time. The states are rebuilt before
// each one, as a state's change may rebuild them.
bool SerializeAnimation(Animation& animation, BitstreamPacker& packer)
{
    animation.BuildAnimationStates();
    const int count = animation.GetStateCount();
    // Neither a count nor a name goes into the message. Both peers must therefore have the same
    // states in the same order, or the values land on the wrong state.
    for (int i = 0; i < count; ++i)
    {
        animation.BuildAnimationStates();
        AnimationState* state = animation.GetStateAtIndex(i);
        // `count` was taken before the loop and a rebuild may leave fewer states, so the index can
        // run past the end.
        if (!state)
            break;
        bool enabled = state->GetEnabled();
        float weight = state->GetWeight();
        float time = float(state->GetTime());
        packer.Serialize(enabled);
        packer.Serialize(weight, 0.01f);
        packer.Serialize(time, 0.01f);
        if (packer.IsReading())
        {
            state->SetEnabled(enabled);
            state->SetWeight(weight);
            state->SetTime(time);
        }
    }
    return packer.HasWrittenData();
}
} // namespace

IMPLEMENT_CLASS(NetworkView)
IMPLEMENT_OBJECT_SERIALIZE(NetworkView)

NetworkView::NetworkView(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode), m_ManagerNode(this), m_AllViewsNode(this)
{
}

NetworkView::~NetworkView()
{
    // Both lists link to nodes inside this object, so they must let go of them before its memory
    // goes.
    m_ManagerNode.RemoveFromList();
    m_AllViewsNode.RemoveFromList();
}

void NetworkView::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager)
        return;
    manager->AddAllNetworkView(m_AllViewsNode);
    // Scene IDs are given and repaired while the world is not playing (the player always plays).
    if (IsActive() && !IsWorldPlaying())
    {
        // An empty ID gets a new one; an existing ID goes through the manager, which may answer
        // with a different one.
        if (m_ViewID.IsEmpty())
        {
            if (manager->GetDebugLevel() > 0)
                LogString("Allocating scene view ID to new object");
            m_ViewID = manager->AllocateSceneViewID();
        }
        else
            m_ViewID = manager->ValidateSceneViewID(*this, m_ViewID);
    }
    // Runs after the step above, so the prefix is put on the final ID. IDs of other types keep
    // what they have.
    if ((mode & kDidLoadFromDisk) && m_ViewID.m_Type == NetworkViewID::kSceneID)
        m_ViewID.ReplaceLevelPrefix(manager->GetLevelPrefix());
    // A prefab asset's views have no identity of their own: each copy gets its IDs.
    if (IsDataTemplate())
        m_ViewID = NetworkViewID();
    // New entries start as true: a player is in scope until somebody says otherwise.
    m_Scope.resize(manager->GetInitIndexCount(), true);
}

void NetworkView::Reset()
{
    Super::Reset();
    // Only an empty reference is filled in, so a component chosen earlier survives the reset.
    if (m_Observed.GetInstanceID() == 0 && GetGameObjectPtr())
        m_Observed = GetGameObject().QueryComponent<Transform>();
}

void NetworkView::AddToManager()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager)
        return;
    // The mode at this moment picks the list. Any value other than kOff counts as synchronised,
    // including numbers outside the enum.
    if (m_StateSynchronization != kOff)
        manager->AddNetworkView(m_ManagerNode);
    else
        manager->AddNonSyncNetworkView(m_ManagerNode);
}

void NetworkView::RemoveFromManager()
{
    // Leaves the all-views list alone: that node stays linked until the destructor.
    m_ManagerNode.RemoveFromList();
}

Quelt::Component* NetworkView::GetObserved() const
{
    return m_Observed;
}

void NetworkView::SetObserved(Quelt::Component* component)
{
    m_Observed = component;
}

void NetworkView::SetGroup(uint32_t group)
{
    // Send turns the group into one bit of a 32-bit mask, for example group 5 into 1 << 5 = 32. A
    // refused number leaves the old group in place.
    if (group > 31)
    {
        ErrorString("Groups must be between 0 and 31.");
        return;
    }
    m_Group = group;
}

void NetworkView::SetViewID(const NetworkViewID& id)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager)
    {
        // Logged before the assignment at the end, while m_ViewID still holds the old ID.
        manager->NetworkLog(Format("Assigning a view ID: old view ID '%s', new view ID '%s'\n",
                                   m_ViewID.ToString().c_str(), id.ToString().c_str()));
        // An ID allocated here makes this peer the owner. Otherwise a server looks up the owner's
        // address, and a client stores 0. SendToAllButOwner later leaves out the player at this
        // address.
        if (manager->WasViewIdAllocatedByMe(id))
            m_OwnerAddress = manager->GetPlayerAddress();
        else if (manager->IsServer())
            m_OwnerAddress = manager->GetSystemAddressFromIndex(manager->GetNetworkViewIDOwner(id));
        else
            m_OwnerAddress.binaryAddress = 0;
        // The larger size wins, so existing scope choices are not cut off: with 3 entries and a
        // count of 2 it stays at 3, with a count of 5 two true entries are added.
        m_Scope.resize(std::max(m_Scope.size(), manager->GetInitIndexCount()), true);
    }
    m_ViewID = id;
}

void NetworkView::SetScope(int initIndex, bool inScope)
{
    if (initIndex < 0)
        return;
    // Indices skipped by the growth come into scope as well. With 2 entries, setting index 4 to
    // false makes 5 entries: 2 and 3 are true, 4 is false.
    if (size_t(initIndex) >= m_Scope.size())
        m_Scope.resize(size_t(initIndex) + 1, true);
    m_Scope[size_t(initIndex)] = inScope;
}

bool NetworkView::CheckScope(int initIndex)
{
    if (initIndex < 0)
        return false;
    if (size_t(initIndex) < m_Scope.size())
        return m_Scope[size_t(initIndex)];
    // An index not seen before is recorded as in scope, so this query can grow the table.
    SetScope(initIndex, true);
    return true;
}

bool NetworkView::SetPlayerScope(int player, bool inScope)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    NetworkManager::PlayerTable* entry = manager ? manager->GetPlayerEntry(player) : nullptr;
    // Scope is stored by init index, so the player number has to be translated first. An entry
    // with -1 has no init index yet and is refused like an unknown player.
    if (!entry || entry->initIndex == -1)
    {
        ErrorString(Format("Player index %d not found when setting scope in network view %s", player,
                           m_ViewID.ToString().c_str()));
        return false;
    }
    SetScope(entry->initIndex, inScope);
    return true;
}

void NetworkView::SetInitState(int initIndex, bool sent)
{
    if (initIndex < 0)
        return;
    if (size_t(initIndex) >= m_InitState.size())
    {
        // An index past the end already reads as not sent, so clearing it needs no storage.
        if (!sent)
            return;
        m_InitState.resize(size_t(initIndex) + 1, false);
    }
    m_InitState[size_t(initIndex)] = sent;
}

bool NetworkView::GetInitStateStatus(int initIndex) const
{
    return initIndex >= 0 && size_t(initIndex) < m_InitState.size() && m_InitState[size_t(initIndex)];
}

void NetworkView::ClearInitStateAndOwner()
{
    // With no flags left, the next Send treats each player it reaches as new and gives it the full
    // state again.
    m_InitState.clear();
    m_OwnerAddress.binaryAddress = 0;
}

bool NetworkView::Pack(BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previous,
                       size_t previousSize, uint8_t messageID)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    // The header goes out in a fixed order: time stamp marker, time, message ID, view ID. Unpack
    // starts right behind the view ID. The header is in `stream` even when this method returns
    // false.
    stream.Reset();
    stream.WriteUInt8(kIDTimestamp);
    stream.WriteUInt64(manager ? manager->GetTimestamp() : 0);
    stream.WriteUInt8(messageID);
    m_ViewID.Write(stream);
    Quelt::Component* observed = m_Observed;
    if (!observed)
        return false;
    // A null `newState` means no delta compression, and a null `previous` with size 0 means there
    // is nothing to compare with. The last argument selects writing.
    BitstreamPacker packer(stream, newState, previous, previousSize, false);
    if (Rigidbody* body = dynamic_pptr_cast<Rigidbody*>(observed))
        return SerializeRigidbody(*body, packer);
    if (Transform* transform = dynamic_pptr_cast<Transform*>(observed))
        return PackTransform(*transform, packer);
    if (Animation* animation = dynamic_pptr_cast<Animation*>(observed))
        return SerializeAnimation(*animation, packer);
    if (observed->IsDerivedFrom(ClassID(MonoBehaviour)))
    {
        // This peer packs its own state: no time stamp and no sender.
        NetworkMessageInfo info;
        info.viewID = m_ViewID;
        return NetworkScripts::SerializeScriptState(*observed, packer, info);
    }
    ErrorString(
        Format("Network View synchronization of  %s is not supported. Pack the state manually from a script.",
               observed->GetClassName().c_str()));
    return false;
}

namespace
{
// What one view's send works in, kept from view to view so that a warm pass allocates nothing of its
// own. A send begun while another one's script packs takes a fresh one.
struct SendScratch
{
    BitStream stream;
    std::vector<SystemAddress> updates;
    std::vector<SystemAddress> initial;
    std::vector<uint8_t> state;
    std::vector<uint8_t> previous;
    bool inUse = false;
};
SendScratch s_SendScratch;

class SendScratchLease
{
public:
    // The shared scratch is taken when free. In a nested send it is in use, so the lease works in
    // its own member and the outer send's stream and lists stay untouched.
    SendScratchLease() : m_Scratch(s_SendScratch.inUse ? &m_Own : &s_SendScratch)
    {
        m_Scratch->inUse = true;
        // The lists keep their entries from the last send, so they are emptied here; their
        // capacity stays.
        m_Scratch->updates.clear();
        m_Scratch->initial.clear();
    }
    // Frees the scratch on every way out of Send, including the early returns after the view was
    // destroyed.
    ~SendScratchLease() { m_Scratch->inUse = false; }
    SendScratchLease(const SendScratchLease&) = delete;
    SendScratchLease& operator=(const SendScratchLease&) = delete;
    SendScratch& operator*() { return *m_Scratch; }

private:
    SendScratch m_Own;
    SendScratch* m_Scratch;
};
} // namespace

void NetworkView::Send(const SystemAddress& address, bool broadcast)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager)
        return;
    SendScratchLease lease;
    SendScratch& scratch = *lease;
    // The table itself: this walk changes nothing of it and runs no script.
    const bool client = manager->IsClient();
    // A group of 32 or more would make the shift undefined; it gets no bit and so matches no
    // player's mask.
    const uint32_t groupBit = m_Group < 32 ? 1u << m_Group : 0u;
    for (const NetworkManager::PlayerTable& entry : manager->GetPlayers())
    {
        // With `broadcast` the address is the one to leave out, without it the only one to reach.
        // On a client neither this match nor the group mask counts, but disconnection and scope
        // still do.
        const bool matches = broadcast ? entry.playerAddress != address : entry.playerAddress == address;
        const bool allowed = (matches && (entry.maySendGroups & groupBit) != 0) || client;
        if (!allowed || entry.isDisconnected || !CheckScope(entry.initIndex))
            continue;
        if (GetInitStateStatus(entry.initIndex))
            scratch.updates.push_back(entry.playerAddress);
        else
        {
            // Marked as sent while sorting, so the next pass sends this player updates. The
            // initial message is therefore sent reliably below.
            scratch.initial.push_back(entry.playerAddress);
            SetInitState(entry.initIndex, true);
        }
    }
    const bool delta = m_StateSynchronization == kReliableDeltaCompressed;
    // A script observed may destroy this view while it packs.
    const int selfID = GetInstanceID();
    BitStream& stream = scratch.stream;
    std::vector<uint8_t>& state = scratch.state;
    if (!scratch.updates.empty())
    {
        state.clear();
        state.reserve(m_LastSentState.size());
        // The packer compares with the last state while the script runs: held here, not in this view,
        // which the script may destroy between two values.
        std::vector<uint8_t>& previous = scratch.previous;
        // The swap moves the bytes without copying. Until it is swapped back, the view's own
        // vector holds leftovers of the scratch.
        previous.swap(m_LastSentState);
        const bool wrote = Pack(stream, delta ? &state : nullptr, previous.data(), previous.size(),
                                NetworkManager::kMsgStateUpdate);
        // The ID no longer leads to this object, so no member may be touched from here on, not
        // even to put the baseline back.
        if (Object::IDToPointer(selfID) != this)
            return;
        // Put back before `wrote` is tested: when nothing was written, nothing is sent, and the
        // old bytes remain what the receivers have.
        m_LastSentState.swap(previous);
        if (wrote)
        {
            // A delta builds on the one before it, so none may be lost or overtaken. A full state
            // can be lost, as the next one replaces it.
            for (const SystemAddress& target : scratch.updates)
                if (!manager->SendToPlayer(stream,
                                           delta ? PacketReliability::ReliableOrdered
                                                 : PacketReliability::UnreliableSequenced,
                                           target))
                    manager->NetworkError("Failed to send state update");
            if (manager->GetDebugLevel() >= 2)
                manager->NetworkLog(Format("Sending generic state update, broadcast %s, view ID '%s'\n",
                                           broadcast ? "on" : "off", m_ViewID.ToString().c_str()));
            // With delta compression these are the bytes just sent. In the other modes `state` was
            // never filled, so the baseline becomes empty.
            m_LastSentState.swap(state);
        }
    }
    if (!scratch.initial.empty())
    {
        // Needed again: after the swap above, `state` may hold the previous baseline.
        state.clear();
        // Packed without a baseline, so the message can be read by a player who has received
        // nothing yet. The result is not tested: a delta receiver refuses updates until an initial
        // message has arrived, even one without data.
        Pack(stream, delta ? &state : nullptr, nullptr, 0, NetworkManager::kMsgStateUpdateInitial);
        if (Object::IDToPointer(selfID) != this)
            return;
        for (const SystemAddress& target : scratch.initial)
            if (!manager->SendToPlayer(stream, PacketReliability::ReliableOrdered, target))
                manager->NetworkError("Failed to send initial update");
        if (manager->GetDebugLevel() >= 2)
            manager->NetworkLog(Format("Sending generic initial state update, broadcast %s, view ID '%s'\n",
                                       broadcast ? "on" : "off", m_ViewID.ToString().c_str()));
        // The baseline belongs to the view, not to a player, so the next delta is packed against
        // these bytes for old and new receivers alike.
        m_LastSentState.swap(state);
    }
}

void NetworkView::Unpack(BitStream& stream, const NetworkMessageInfo& info, uint8_t messageID)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    const bool delta = m_StateSynchronization == kReliableDeltaCompressed;
    // An initial message starts a new chain: the old baseline is dropped, so the state is read
    // against nothing, just as the sender packed it.
    if (messageID == NetworkManager::kMsgStateUpdateInitial)
    {
        m_HasReceivedInitialState = true;
        m_LastReceivedState.clear();
    }
    else if (delta && !m_HasReceivedInitialState)
    {
        ErrorString(
            Format("Received state update for view ID %s but no initial state has ever been sent. Ignoring "
                   "message.\n",
                   m_ViewID.ToString().c_str()));
        return;
    }
    std::vector<uint8_t> state;
    // Held here while the script reads: it may destroy this view between two values.
    std::vector<uint8_t> previous;
    previous.swap(m_LastReceivedState);
    // Reads against the bytes of the last message and collects the new ones in `state`. An initial
    // message yields S0, the next update is read against S0 and yields S1, and so on.
    BitstreamPacker packer(stream, delta ? &state : nullptr, previous.data(), previous.size(), true);
    Quelt::Component* observed = m_Observed;
    // Read before the script runs, as the view may be gone afterwards. The vectors the packer uses
    // are locals and outlive it.
    const int selfID = GetInstanceID();
    if (!observed)
        LogString("Receiving state for an object whose network view exists but the observed object no longer "
                  "exists");
    else if (Rigidbody* body = dynamic_pptr_cast<Rigidbody*>(observed))
        SerializeRigidbody(*body, packer);
    else if (Transform* transform = dynamic_pptr_cast<Transform*>(observed))
        UnpackTransform(*transform, packer);
    else if (Animation* animation = dynamic_pptr_cast<Animation*>(observed))
        SerializeAnimation(*animation, packer);
    else if (observed->IsDerivedFrom(ClassID(MonoBehaviour)))
    {
        NetworkScripts::SerializeScriptState(*observed, packer, info);
        // The script may have destroyed this view.
        if (Object::IDToPointer(selfID) != this)
            return;
    }
    else
        ErrorString(
            "Network View synchronization error. Received packet but the observed class is not supported as "
            "a synchronization type");
    if (manager && manager->GetDebugLevel() >= 2)
        manager->NetworkLog(Format("Received state update for view ID %s\n", m_ViewID.ToString().c_str()));
    // Becomes the baseline of the next delta. Without delta compression `state` is empty and so
    // clears it.
    m_LastReceivedState.swap(state);
}
