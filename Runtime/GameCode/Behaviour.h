// Runtime/GameCode/Behaviour.h
// `Behaviour` (abstract): a component that can be switched on and off. It is registered with
// its update managers (BehaviourManager.h) exactly while it is enabled and its game object is active;
// every change of that condition causes exactly one AddToManager or RemoveFromManager.
//
// Who calls the registration rule (UpdateEnabledState):
// * SetEnabled, with the component's IsActive, when the value really changes;
// * AwakeFromLoad (load, creation, clone, activation), with IsActive;
// * Deactivate (any operation), with false. Destruction deactivates first, so a destroyed behaviour
//   has left its managers before it is deleted.
//
// Concrete classes own their list nodes (`BehaviourListNode`, one per manager they join) as members
// and link them in AddToManager. A node unlinks itself when it is destroyed, so a behaviour deleted
// without being deactivated first (unloading, a forced teardown) leaves no node behind in any manager
// list, not even in the middle of a manager's update. Main thread only.
#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/LinkedList.h"

class Behaviour;

// The node a behaviour links into a manager's list; its payload is the behaviour.
typedef ListNode<Behaviour> BehaviourListNode;

class Behaviour : public Quelt::Component
{
    REGISTER_DERIVED_CLASS(Behaviour, Quelt::Component)
    DECLARE_OBJECT_SERIALIZE(Behaviour)
public:
    // Enabled, not registered.
    Behaviour(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Behaviour() override;

    // Virtual operations that Behaviour adds, in slot order.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    // Nothing when the value is unchanged; otherwise stores it and applies the registration rule.
    virtual void SetEnabled(bool enabled);
    // Links the concrete class's node(s) into the manager(s) it needs.
    virtual void AddToManager() = 0;
    // Unlinks those nodes.
    virtual void RemoveFromManager() = 0;

    bool GetEnabled() const { return m_Enabled != 0; }
    // True while registered with the managers.
    bool IsAddedToManager() const { return m_IsAdded != 0; }
    // Registered exactly when `active` and enabled; calls AddToManager / RemoveFromManager on change.
    void UpdateEnabledState(bool active);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(Quelt::DeactivateOperation operation) override;

    // Create and delete the four manager singletons (order: behaviour, fixed, late, update manager).
    static void InitializeClass();
    static void CleanupClass();

private:
    UInt8 m_Enabled;
    UInt8 m_IsAdded;
};

// Records Behaviour's class callbacks; RegisterBaseClassesClasses calls it.
int RegisterClass_Behaviour();

template <class TransferFunction> void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kBooleanValueFlag | kHintBit0);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
}
