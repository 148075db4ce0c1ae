// Runtime/Network/NetworkView.h
// `NetworkView` (class 148, a Behaviour): makes its game object take part in the multiplayer game. It
// carries the object's view ID, observes one component and synchronises its state: off (0), reliably
// with delta compression (1), or unreliably in full every pass (2). The owner sends at the manager's
// send rate; every other peer writes what arrives into its copy. Per player (by init index) it keeps
// whether the initial full state went out and whether the player is in scope.
//
// Observed kinds, tested in this order: `Rigidbody` (position, rotation, velocity, angular velocity),
// `Transform` (local position, rotation, scale), `Animation` (each state's enabled flag, weight, time)
// and a script (its `OnSerializeNetworkView`, through the network's script hooks, NetworkScriptHooks.h).
// Other kinds report the unsupported error on each pass and send nothing. A script observed may destroy the
// view while it packs or unpacks: the view touches nothing of itself after that.
#pragma once
#include "Platform/Network/NetworkAddress.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <string>
#include <vector>

class BitStream;
typedef struct _MonoArray MonoArray;

// What a receiver learns of a message: when it was sent (seconds, -1 when this peer packs its own
// state), by which player (-1 when unknown) and for which view. The managed value type's layout.
struct NetworkMessageInfo
{
    double timestamp = -1.0;
    int32_t sender = -1;
    NetworkViewID viewID;
};

class NetworkView : public Behaviour
{
    REGISTER_DERIVED_CLASS(NetworkView, Behaviour)
    DECLARE_OBJECT_SERIALIZE(NetworkView)

public:
    enum StateSynchronization : int // int-based: data and scripts may hold any number
    {
        kOff = 0,
        kReliableDeltaCompressed = 1,
        kUnreliable = 2,
    };

    NetworkView(BaseAllocator* allocator, ObjectCreationMode mode);
    ~NetworkView() override;
    static void InitializeClass() {}
    static void CleanupClass() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    const NetworkViewID& GetViewID() const { return m_ViewID; }
    void SetViewID(const NetworkViewID& id);
    const SystemAddress& GetOwnerAddress() const { return m_OwnerAddress; }
    Quelt::Component* GetObserved() const;
    void SetObserved(Quelt::Component* component);
    StateSynchronization GetStateSynchronization() const { return m_StateSynchronization; }
    void SetStateSynchronization(StateSynchronization mode) { m_StateSynchronization = mode; }
    uint32_t GetGroup() const { return m_Group; }
    void SetGroup(uint32_t group);

    void SetScope(int initIndex, bool inScope);
    bool CheckScope(int initIndex);
    bool SetPlayerScope(int player, bool inScope);
    void SetInitState(int initIndex, bool sent);
    bool GetInitStateStatus(int initIndex) const;
    void ClearInitStateAndOwner();

    // Composes the state message into `stream`; true when the serialiser wrote data.
    bool Pack(BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previous, size_t previousSize,
              uint8_t messageID);
    void Send(const SystemAddress& address, bool broadcast);
    void SendToAllButOwner() { Send(m_OwnerAddress, true); }
    // `stream` is positioned after the view ID.
    void Unpack(BitStream& stream, const NetworkMessageInfo& info, uint8_t messageID);

    // Calls by name from scripts (NetworkRPC.h): `mode` as the managed RPCMode, or one player by index.
    void RPCCall(const std::string& name, int mode, MonoArray* arguments);
    void RPCCallSpecificTarget(const std::string& name, int player, MonoArray* arguments);

    ListNode<NetworkView>& GetManagerNode() { return m_ManagerNode; }
    ListNode<NetworkView>& GetAllViewsNode() { return m_AllViewsNode; }

private:
    StateSynchronization m_StateSynchronization = kReliableDeltaCompressed;
    PPtr<Quelt::Component> m_Observed;
    NetworkViewID m_ViewID;
    SystemAddress m_OwnerAddress = SystemAddress(0, 0xFFFF);
    uint32_t m_Group = 0;
    std::vector<uint8_t> m_LastSentState;
    std::vector<uint8_t> m_LastReceivedState;
    std::vector<bool> m_InitState;
    std::vector<bool> m_Scope;
    ListNode<NetworkView> m_ManagerNode;
    ListNode<NetworkView> m_AllViewsNode;
    bool m_HasReceivedInitialState = false;
};

template <class TransferFunction> void NetworkView::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.Transfer(m_Observed, "m_Observed");
    transfer.Transfer(m_ViewID, "m_ViewID");
}
