// Runtime/Dynamics/Rigidbody.h
// `Rigidbody` (class 54): makes its game object a simulated body. It owns one dynamic kit actor; the
// colliders of its game object and its descendants put their shapes on it, and the physics manager
// writes the actor's pose back to the transform after each fixed step (and interpolates between
// steps when asked to).
//
// While the game object is active the actor lives in the simulated scene; while it is inactive the
// actor stays, with its velocities, mass and flags, in the inactive scene. Values that only the kit
// keeps (velocities, sleep thresholds, centre of mass, inertia, solver count) are neither saved nor
// cloned. Every operation that needs the actor does nothing and answers defaults without one (the kit
// may refuse to make it). Non-finite vectors, a mass of 0 or less and a negative drag are refused with a
// log line and change nothing. Main thread only.
#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LinkedList.h"
#include <vector>

namespace PhysicsKit
{
// Fixed to int (PhysicsKit.h): scripts pass any number, and one outside the modes is refused.
enum ForceMode : int;
class Actor;
} // namespace PhysicsKit

struct InterpolationInfo;
struct RaycastHit;

class Rigidbody : public Quelt::Component
{
    REGISTER_DERIVED_CLASS(Rigidbody, Quelt::Component)
    DECLARE_OBJECT_SERIALIZE(Rigidbody)
public:
    // Stored as one byte: the number a script or file gives is kept modulo 256.
    enum Interpolation : UInt8
    {
        kNoInterpolation = 0,
        kInterpolate = 1,
        kExtrapolate = 2
    };
    enum CollisionDetection : int
    {
        kDiscrete = 0,
        kContinuous = 1,
        kContinuousDynamic = 2
    };
    static constexpr int kConstraintsMask = 0x7E;
    static constexpr int kFreezeRotation = 0x70;

    Rigidbody(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Rigidbody() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SupportedMessagesDidChange(int mask) override;
    void Deactivate(Quelt::DeactivateOperation operation) override;

    // ---- life cycle ----
    // Makes or moves the actor into the simulated scene (active) or the inactive one.
    void Create(bool active);
    void CleanupInternal(bool recreateColliders);
    void FetchPoseFromTransform();
    void TransformChanged(int mask);
    void UpdateMassDistribution();
    // A new shape joined: the kit spreads the body's current mass over the solid shapes again.
    void UpdateMassFromShapesKeepingMass();
    void UpdateInterpolationNode();
    void UpdateSortedBody();

    PhysicsKit::Actor* GetActor() const { return m_Actor; }
    bool GetPoseFromTransform() const { return m_PoseFromTransform != 0; }

    // ---- properties ----
    float GetMass() const;
    void SetMass(float mass);
    float GetDrag() const;
    void SetDrag(float drag);
    float GetAngularDrag() const;
    void SetAngularDrag(float drag);
    bool GetUseGravity() const;
    void SetUseGravity(bool use);
    bool GetIsKinematic() const;
    void SetIsKinematic(bool kinematic);
    int GetConstraints() const;
    void SetConstraints(int constraints);
    bool GetFreezeRotation() const;
    void SetFreezeRotation(bool freeze);
    CollisionDetection GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetCollisionDetectionMode(CollisionDetection mode);
    Interpolation GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(Interpolation interpolation);
    Vector3f GetCenterOfMass() const;
    void SetCenterOfMass(const Vector3f& centre);
    Vector3f GetWorldCenterOfMass() const;
    Vector3f GetInertiaTensor() const;
    void SetInertiaTensor(const Vector3f& tensor);
    Quaternionf GetInertiaTensorRotation() const;
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    void SetDensity(float density);
    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    float GetMaxAngularVelocity() const;
    void SetMaxAngularVelocity(float velocity);
    float GetSleepVelocity() const;
    void SetSleepVelocity(float velocity);
    float GetSleepAngularVelocity() const;
    void SetSleepAngularVelocity(float velocity);
    int GetSolverIterationCount() const;
    void SetSolverIterationCount(int count);
    bool GetDetectCollisions() const;
    void SetDetectCollisions(bool detect);
    bool GetUseConeFriction() const;
    void SetUseConeFriction(bool use);
    bool IsSleeping() const;
    void Sleep();
    void WakeUp();
    Vector3f GetPointVelocity(const Vector3f& worldPoint) const;
    Vector3f GetRelativePointVelocity(const Vector3f& localPoint) const;

    // ---- pose ----
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);

    // ---- forces (a mode outside `PhysicsKit::ForceMode`'s is refused with a log line); a kinematic body
    // ignores them ----
    void AddForce(const Vector3f& force, PhysicsKit::ForceMode mode);
    void AddRelativeForce(const Vector3f& force, PhysicsKit::ForceMode mode);
    void AddTorque(const Vector3f& torque, PhysicsKit::ForceMode mode);
    void AddRelativeTorque(const Vector3f& torque, PhysicsKit::ForceMode mode);
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, PhysicsKit::ForceMode mode);
    void AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier,
                           PhysicsKit::ForceMode mode);

    // ---- queries ----
    void ClosestPointOnBounds(const Vector3f& position, Vector3f& point, float& sqrDistance) const;
    // The direction must have length 1; an infinite distance sweeps 1e6.
    bool SweepTest(const Vector3f& direction, float distance, RaycastHit& hit) const;
    // The list is shared by every call and overwritten by the next.
    const std::vector<RaycastHit>& SweepTestAll(const Vector3f& direction, float distance) const;

private:
    bool IsKinematicActor() const;
    void DisableInterpolationUntilNextStep();

    ListNode<Rigidbody> m_SortedNode;
    PhysicsKit::Actor* m_Actor;
    float m_Mass;
    float m_Drag;
    float m_AngularDrag;
    bool m_InSimulatedScene;
    bool m_ImplicitTensor;
    bool m_UseGravity;
    bool m_IsKinematic;
    int m_Constraints;
    CollisionDetection m_CollisionDetection;
    CollisionDetection m_AppliedCollisionDetection;
    Interpolation m_Interpolate;
    int m_PoseFromTransform;
    InterpolationInfo* m_InterpolationInfo;
};

template <class TransferFunction> void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferSetVersion(transfer, 2);
    transfer.Transfer(m_Mass, "m_Mass", kSimpleFieldFlag);
    transfer.Transfer(m_Drag, "m_Drag", kSimpleFieldFlag);
    transfer.Transfer(m_AngularDrag, "m_AngularDrag", kSimpleFieldFlag);
    transfer.Transfer(m_UseGravity, "m_UseGravity", kSimpleFieldFlag);
    transfer.Transfer(m_IsKinematic, "m_IsKinematic", kNoTransferFlags);
    transfer.Transfer(m_Interpolate, "m_Interpolate", kNoTransferFlags);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    transfer.Transfer(m_Constraints, "m_Constraints", kHintBit0);
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection", kNoTransferFlags);
}
