// Runtime/Dynamics/ConstantForce.h
// `ConstantForce` (behaviour, class 75): pushes its game object's Rigidbody in every fixed step, while
// enabled and active, with a world force, a local force, a world torque and a local torque (each as a
// force, `kForceModeForce`, which the kit integrates over the step). Without a body it does nothing. Main
// thread only.
#pragma once
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Vector3.h"

class ConstantForce : public Behaviour
{
    REGISTER_DERIVED_CLASS(ConstantForce, Behaviour)
    DECLARE_OBJECT_SERIALIZE(ConstantForce)
public:
    ConstantForce(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    Vector3f m_Force;
    Vector3f m_RelativeForce;
    Vector3f m_Torque;
    Vector3f m_RelativeTorque;

private:
    BehaviourListNode m_FixedUpdateNode;
};

template <class TransferFunction> void ConstantForce::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Force, "m_Force", kNoTransferFlags);
    transfer.Transfer(m_RelativeForce, "m_RelativeForce", kNoTransferFlags);
    transfer.Transfer(m_Torque, "m_Torque", kNoTransferFlags);
    transfer.Transfer(m_RelativeTorque, "m_RelativeTorque", kNoTransferFlags);
}
