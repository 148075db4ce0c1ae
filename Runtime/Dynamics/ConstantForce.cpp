/*
 * Applies four stored vectors to the Rigidbody on the same game object in each fixed step. The
 * fixed-step manager reaches the component through a list node that the component owns, and both
 * adding and removing go through that same node.
 */
#include "Runtime/Dynamics/ConstantForce.h"

#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/GameCode/BehaviourManager.h"

IMPLEMENT_CLASS(ConstantForce)
IMPLEMENT_OBJECT_SERIALIZE(ConstantForce)

ConstantForce::ConstantForce(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode), m_Force(0.0f, 0.0f, 0.0f), m_RelativeForce(0.0f, 0.0f, 0.0f),
      m_Torque(0.0f, 0.0f, 0.0f), m_RelativeTorque(0.0f, 0.0f, 0.0f), m_FixedUpdateNode(this)
{
}

void ConstantForce::Reset()
{
    Super::Reset();
    m_Force = m_RelativeForce = m_Torque = m_RelativeTorque = Vector3f::zero;
}

void ConstantForce::FixedUpdate()
{
    // The body is looked up afresh in every step, so no pointer is held that could outlive a
    // removed Rigidbody.
    Rigidbody* body = QueryComponent<Rigidbody>();
    if (!body)
        return;
    body->AddForce(m_Force, PhysicsKit::kForceModeForce);
    body->AddRelativeForce(m_RelativeForce, PhysicsKit::kForceModeForce);
    body->AddTorque(m_Torque, PhysicsKit::kForceModeForce);
    body->AddRelativeTorque(m_RelativeTorque, PhysicsKit::kForceModeForce);
}

void ConstantForce::AddToManager()
{
    GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, -1);
}

void ConstantForce::RemoveFromManager()
{
    GetFixedBehaviourManager().RemoveBehaviour(m_FixedUpdateNode);
}
