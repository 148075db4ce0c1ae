// Runtime/Dynamics/WheelCollider.h
// `WheelCollider` (class 146): a kit wheel shape (a suspension ray with tyres, see the kit's "Wheels")
// on the actor of the owning Rigidbody; it never stands alone. Motor torque, brake torque and steering
// live only in the kit shape: 0 on every new shape, dropped while there is none. Setters store their
// value and push it to the shape, waking the body; values the kit would refuse (non-finite, a negative
// brake torque, spring or damper, a friction curve whose asymptote slip is not past its extremum) are
// refused with one log line and change nothing.
#pragma once
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/JointValueTypes.h"

namespace PhysicsKit
{
class Wheel;
}

// The kit's tyre force function: two points and a scale factor; the same layout as the scripts' record.
struct WheelFrictionCurve
{
    float extremumSlip = 1.0f;
    float extremumValue = 20000.0f;
    float asymptoteSlip = 2.0f;
    float asymptoteValue = 10000.0f;
    float stiffness = 1.0f;
    bool operator!=(const WheelFrictionCurve& other) const
    {
        return extremumSlip != other.extremumSlip || extremumValue != other.extremumValue ||
               asymptoteSlip != other.asymptoteSlip || asymptoteValue != other.asymptoteValue ||
               stiffness != other.stiffness;
    }
    static const char* GetTypeString() { return "WheelFrictionCurve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(extremumSlip, "extremumSlip", kSimpleFieldFlag);
        transfer.Transfer(extremumValue, "extremumValue", kSimpleFieldFlag);
        transfer.Transfer(asymptoteSlip, "asymptoteSlip", kSimpleFieldFlag);
        transfer.Transfer(asymptoteValue, "asymptoteValue", kSimpleFieldFlag);
        transfer.Transfer(stiffness, "stiffnessFactor", kSimpleFieldFlag);
    }
};

// The ground contact of a wheel.
struct WheelHit
{
    Vector3f point;
    Vector3f normal;
    Vector3f forwardDir;
    Vector3f sidewaysDir;
    float force = 0.0f;
    float forwardSlip = 0.0f;
    float sidewaysSlip = 0.0f;
    Collider* collider = nullptr;
};

class WheelCollider : public Collider
{
    REGISTER_DERIVED_CLASS(WheelCollider, Collider)
    DECLARE_OBJECT_SERIALIZE(WheelCollider)
public:
    WheelCollider(BaseAllocator* allocator, ObjectCreationMode mode);

    void Reset() override;
    void SmartReset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Create(const Rigidbody* ignoreRigidbody) override;
    void ScaleChanged() override;
    void TransformChanged(int mask) override;
    void FetchPoseFromTransform() override;
    bool GetRelativeToParentPositionAndRotation(Transform& own, Transform& body,
                                                PhysicsKit::Pose& local) override;

    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& centre);
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetSuspensionDistance() const { return m_SuspensionDistance; }
    void SetSuspensionDistance(float distance);
    const Quelt::JointSpring& GetSuspensionSpring() const { return m_SuspensionSpring; }
    void SetSuspensionSpring(const Quelt::JointSpring& spring);
    float GetMass() const { return m_Mass; }
    void SetMass(float mass);
    const WheelFrictionCurve& GetForwardFriction() const { return m_ForwardFriction; }
    void SetForwardFriction(const WheelFrictionCurve& curve);
    const WheelFrictionCurve& GetSidewaysFriction() const { return m_SidewaysFriction; }
    void SetSidewaysFriction(const WheelFrictionCurve& curve);

    float GetMotorTorque() const;
    void SetMotorTorque(float torque);
    float GetBrakeTorque() const;
    void SetBrakeTorque(float torque);
    float GetSteerAngle() const; // degrees
    void SetSteerAngle(float degrees);
    bool IsGrounded() const;
    float GetRpm() const;
    // False (the record untouched) without a shape or in the air.
    bool GetGroundHit(WheelHit& hit) const;

    // |value x the Y scale|, at least 0.00001.
    float GetGlobalRadius() const;
    float GetGlobalSuspensionDistance() const;

private:
    void WakeBody();
    // The kit's wheel of the live shape, or null.
    PhysicsKit::Wheel* KitWheel() const;
    // The kit description these values give; a refusal reason or null.
    const char* CheckValues(const Quelt::JointSpring& spring, const WheelFrictionCurve& forward,
                            const WheelFrictionCurve& sideways) const;
    bool RefusedValue(const char* reason, const char* what) const;

    Vector3f m_Center;
    Quelt::JointSpring m_SuspensionSpring;
    WheelFrictionCurve m_ForwardFriction;
    WheelFrictionCurve m_SidewaysFriction;
    float m_Radius;
    float m_SuspensionDistance;
    float m_Mass;
};

template <class TransferFunction> void WheelCollider::Transfer(TransferFunction& transfer)
{
    // Only the component's fields: a wheel stores neither a material nor a trigger flag.
    Quelt::Component::Transfer(transfer);
    transfer.Transfer(m_Center, "m_Center", kNoTransferFlags);
    transfer.Transfer(m_Radius, "m_Radius", kSimpleFieldFlag);
    transfer.Transfer(m_SuspensionDistance, "m_SuspensionDistance", kSimpleFieldFlag);
    transfer.Transfer(m_SuspensionSpring, "m_SuspensionSpring", kSimpleFieldFlag);
    transfer.Transfer(m_Mass, "m_Mass", kSimpleFieldFlag);
    transfer.Transfer(m_ForwardFriction, "m_ForwardFriction", kNoTransferFlags);
    transfer.Transfer(m_SidewaysFriction, "m_SidewaysFriction", kNoTransferFlags);
}
