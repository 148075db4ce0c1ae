/*
 * Holds a wheel's settings as plain fields and mirrors them into a physics wheel shape while one
 * exists. Create describes a new shape from the fields; afterwards a setter checks its argument,
 * stores it and passes it to the live shape. Loading fills the fields without the setters, so
 * AwakeFromLoad checks them and sends them to an existing shape itself. Radius and suspension
 * distance are stored unscaled and multiplied by the transform's Y scale on the way to the kit, so
 * a scale change has to send both again.
 */
#include "Runtime/Dynamics/WheelCollider.h"

#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Dynamics/LoadedValues.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/GameCode/GameObjectBounds.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <string>

IMPLEMENT_CLASS(WheelCollider)
IMPLEMENT_OBJECT_SERIALIZE(WheelCollider)

namespace
{
const char* const kWheelSource = "Runtime/Dynamics/WheelCollider";
// Floor for the mass, which is used as a divisor: a mass of 0 gives an inverse mass of about
// 100000 instead of infinity, and a negative mass cannot turn the inverse negative.
constexpr float kWheelMinMass = 0.00001f;
// Comes to 0.4; WakeBody hands it to the actor on each wake.
constexpr float kWheelWakeCounter = 20.0f * 0.02f;
// Shared by Reset, SmartReset and the fallback in AwakeFromLoad. Its asymptote slip (2) lies past
// its extremum slip (1), as the kit's check demands.
const WheelFrictionCurve kResetCurve{1.0f, 20000.0f, 2.0f, 10000.0f, 1.0f};

// Used both for checking a curve and for sending it, so the kit judges exactly the values it will
// later receive.
PhysicsKit::TireFunction ToTireFunction(const WheelFrictionCurve& curve)
{
    PhysicsKit::TireFunction f;
    f.extremumSlip = curve.extremumSlip;
    f.extremumValue = curve.extremumValue;
    f.asymptoteSlip = curve.asymptoteSlip;
    f.asymptoteValue = curve.asymptoteValue;
    f.stiffnessFactor = curve.stiffness;
    return f;
}

// The world scale includes the parents' scales and can be negative or 0, so callers take the
// absolute value and apply a floor. Without a Transform the factor is 1 and sizes pass through
// unchanged.
float WheelYScale(const Quelt::Component& component)
{
    Transform* transform = component.QueryComponent<Transform>();
    return transform ? transform->GetWorldScaleLossy().y : 1.0f;
}
} // namespace

WheelCollider::WheelCollider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Collider(allocator, mode), m_Center(0.0f, 0.0f, 0.0f), m_Radius(1.0f), m_SuspensionDistance(0.1f),
      m_Mass(1.0f)
{
    // The kit's own tyre defaults until Reset.
    const PhysicsKit::TireFunction kit;
    m_ForwardFriction = WheelFrictionCurve{kit.extremumSlip, kit.extremumValue, kit.asymptoteSlip,
                                           kit.asymptoteValue, kit.stiffnessFactor};
    m_SidewaysFriction = m_ForwardFriction;
    m_SuspensionSpring.spring = 1.0f;
}

// Assigns the fields directly instead of calling the setters, so these assignments do not reach a
// live shape by themselves. SmartReset uses the setters and does update one.
void WheelCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f::zero;
    m_SuspensionSpring = Quelt::JointSpring();
    m_SuspensionSpring.spring = 1.0f;
    m_ForwardFriction = kResetCurve;
    m_SidewaysFriction = kResetCurve;
    m_Radius = 1.0f;
    m_SuspensionDistance = 0.1f;
    m_Mass = 1.0f;
}

// Fits the wheel to the object's local bounds: a Y extent of 0.5 gives a radius of 0.5 and a
// suspension distance of 0.05. Without an owner or bounds it uses the same sizes as Reset. Spring
// and mass keep their current values.
void WheelCollider::SmartReset()
{
    AABB bounds;
    Quelt::GameObject* owner = GetGameObjectPtr();
    if (owner && CalculateLocalAABB(*owner, bounds))
    {
        SetCenter(bounds.GetCenter());
        SetRadius(bounds.GetExtent().y);
        SetSuspensionDistance(0.1f * bounds.GetExtent().y);
    }
    else
    {
        SetCenter(Vector3f::zero);
        SetRadius(1.0f);
        SetSuspensionDistance(0.1f);
    }
    SetForwardFriction(kResetCurve);
    SetSidewaysFriction(kResetCurve);
}

// Repairs the loaded fields first, then updates an existing shape, so the kit is not handed a
// value that failed a check. With no shape yet, only the fields are repaired and Create reads them
// later.
void WheelCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    CheckLoadedVector(m_Center, Vector3f::zero, *this, "center");
    CheckLoadedValue(m_Radius, std::isfinite(m_Radius), 1.0f, *this, "radius");
    CheckLoadedValue(m_SuspensionDistance, std::isfinite(m_SuspensionDistance), 0.1f, *this,
                     "suspensionDistance");
    CheckLoadedValue(m_Mass, std::isfinite(m_Mass), 1.0f, *this, "mass");
    // The spring and the two curves are checked together, as their setters check them.
    if (const char* reason = CheckValues(m_SuspensionSpring, m_ForwardFriction, m_SidewaysFriction))
    {
        QUELT_LOG(std::string("WheelCollider's loaded suspension spring and friction curves are refused (") +
                      reason + "): using the defaults.",
                  kWheelSource, kLogModeError, GetInstanceID());
        // All three are replaced together: the check returns one reason for the whole set, so a
        // good spring is dropped along with a bad curve.
        m_SuspensionSpring = Quelt::JointSpring();
        m_SuspensionSpring.spring = 1.0f;
        m_ForwardFriction = m_SidewaysFriction = kResetCurve;
    }
    if (m_Shape)
    {
        // The live shape takes what was loaded (the setters skip values equal to the stored ones).
        TransformChanged(kOwnPoseChanged | Transform::kPositionChanged | Transform::kRotationChanged);
        // Sends radius and suspension travel too, since both are computed from the loaded fields.
        ScaleChanged();
        if (PhysicsKit::Wheel* wheel = KitWheel())
        {
            wheel->SetSuspension(m_SuspensionSpring.spring, m_SuspensionSpring.damper,
                                 m_SuspensionSpring.targetPosition);
            wheel->SetLongitudinalTireFunction(ToTireFunction(m_ForwardFriction));
            wheel->SetLateralTireFunction(ToTireFunction(m_SidewaysFriction));
            // The floor is needed here because a loaded mass has not passed through SetMass: it is
            // known to be finite but may still be 0 or negative.
            wheel->SetInverseWheelMass(1.0f / std::max(m_Mass, kWheelMinMass));
        }
    }
    Super::AwakeFromLoad(mode);
}

// A radius of 0.5 under a Y scale of -2 gives 1. The floor keeps the result above 0 when the
// radius or the scale is 0.
float WheelCollider::GetGlobalRadius() const
{
    return std::max(std::fabs(m_Radius * WheelYScale(*this)), kMinColliderSize);
}

// Scaled like the radius: 0.1 under a Y scale of 3 gives 0.3. A distance of 0 yields the floor,
// not zero travel.
float WheelCollider::GetGlobalSuspensionDistance() const
{
    return std::max(std::fabs(m_SuspensionDistance * WheelYScale(*this)), kMinColliderSize);
}

// Folds "no shape" into a null result, so callers need one test before they touch the kit.
PhysicsKit::Wheel* WheelCollider::KitWheel() const
{
    return m_Shape ? m_Shape->GetWheel() : nullptr;
}

// Physics engines skip sleeping bodies, so without this a new setting would show no effect until
// something else woke the body. Does nothing without a shape, so callers need not test for one.
void WheelCollider::WakeBody()
{
    if (m_Shape)
        m_Shape->GetActor().WakeUp(kWheelWakeCounter);
}

// Cleans up before building, so calling it again replaces the shape. The new one takes its
// settings from the fields, but torque and steering start again from 0 and must be set anew by the
// caller.
void WheelCollider::Create(const Rigidbody* ignoreRigidbody)
{
    Cleanup();
    PhysicsKit::ShapeDescription description;
    description.type = PhysicsKit::kShapeWheel;
    description.radius = GetGlobalRadius();
    description.wheel.suspensionTravel = GetGlobalSuspensionDistance();
    description.wheel.spring = m_SuspensionSpring.spring;
    description.wheel.damper = m_SuspensionSpring.damper;
    description.wheel.targetValue = m_SuspensionSpring.targetPosition;
    description.wheel.longitudinal = ToTireFunction(m_ForwardFriction);
    description.wheel.lateral = ToTireFunction(m_SidewaysFriction);
    description.wheel.inverseWheelMass = 1.0f / std::max(m_Mass, kWheelMinMass);
    description.material = 2; // the frictionless wheel material (the tyres make their own forces)
    // Forced off on every Create, as Transfer stores no trigger flag for a wheel.
    m_IsTrigger = false;
    // Returning here makes no shape, but the fields are kept: setters go on storing values, and a
    // later Create that finds a body uses them.
    if (!FindNewAttachedRigidbody(ignoreRigidbody))
    {
        QUELT_LOG("WheelCollider requires an attached Rigidbody to function.", kWheelSource, kLogModeError,
                  GetInstanceID());
        return;
    }
    FinalizeCreate(description, false, ignoreRigidbody);
}

void WheelCollider::ScaleChanged()
{
    if (!m_Shape)
        return;
    m_Shape->SetRadius(GetGlobalRadius());
    if (PhysicsKit::Wheel* wheel = KitWheel())
        wheel->SetSuspensionTravel(GetGlobalSuspensionDistance());
    WakeBody();
}

// Goes through RePoseKeepingShape rather than Create, because a new shape would lose the current
// torque and steering.
void WheelCollider::TransformChanged(int mask)
{
    RePoseKeepingShape(mask);
    WakeBody();
}

void WheelCollider::FetchPoseFromTransform()
{
    FetchPoseFromTransformUtility(m_Center);
}

// Must use the same m_Center as FetchPoseFromTransform, or the two would place the wheel at
// different points.
bool WheelCollider::GetRelativeToParentPositionAndRotation(Transform& own, Transform& body,
                                                           PhysicsKit::Pose& local)
{
    return GetRelativeToParentPositionAndRotationUtility(own, body, m_Center, local);
}

// Fills a temporary description and asks the kit about it; no field changes. Each setter passes
// its new value with the two stored ones, so the combination that would result is what gets
// judged. Radius, distance and mass are not covered here.
const char* WheelCollider::CheckValues(const Quelt::JointSpring& spring, const WheelFrictionCurve& forward,
                                       const WheelFrictionCurve& sideways) const
{
    PhysicsKit::WheelDescription d;
    d.spring = spring.spring;
    d.damper = spring.damper;
    d.targetValue = spring.targetPosition;
    d.longitudinal = ToTireFunction(forward);
    d.lateral = ToTireFunction(sideways);
    return PhysicsKit::CheckWheelDescription(d);
}

// Returns true when there is a reason, so a setter can test and log in one condition. A bad radius
// logs "WheelCollider.radius refused: the value is not finite."
bool WheelCollider::RefusedValue(const char* reason, const char* what) const
{
    if (reason)
        QUELT_LOG(std::string("WheelCollider.") + what + " refused: " + reason + ".", kWheelSource,
                  kLogModeError, GetInstanceID());
    return reason != nullptr;
}

void WheelCollider::SetCenter(const Vector3f& centre)
{
    if (RefusedValue(IsFinite(centre) ? nullptr : "the value is not finite", "center"))
        return;
    if (centre == m_Center)
        return;
    m_Center = centre;
    // The centre is part of the shape's pose, so it is applied by re-posing, which also wakes the
    // body.
    if (m_Shape)
        TransformChanged(kOwnPoseChanged | Transform::kPositionChanged | Transform::kRotationChanged);
}

// A negative radius is accepted and stored as given; GetGlobalRadius drops the sign, so -0.5 at
// scale 1 reaches the kit as 0.5. The finite test is needed because NaN equals nothing and would
// pass the equality test.
void WheelCollider::SetRadius(float radius)
{
    if (RefusedValue(std::isfinite(radius) ? nullptr : "the value is not finite", "radius") ||
        radius == m_Radius)
        return;
    m_Radius = radius;
    if (m_Shape)
    {
        m_Shape->SetRadius(GetGlobalRadius());
        WakeBody();
    }
}

void WheelCollider::SetSuspensionDistance(float distance)
{
    if (RefusedValue(std::isfinite(distance) ? nullptr : "the value is not finite", "suspensionDistance") ||
        distance == m_SuspensionDistance)
        return;
    m_SuspensionDistance = distance;
    if (PhysicsKit::Wheel* wheel = KitWheel())
    {
        // The scaled travel is sent, not the stored distance: 0.2 under a Y scale of 0.5 arrives
        // as 0.1.
        wheel->SetSuspensionTravel(GetGlobalSuspensionDistance());
        WakeBody();
    }
}

void WheelCollider::SetSuspensionSpring(const Quelt::JointSpring& spring)
{
    if (RefusedValue(CheckValues(spring, m_ForwardFriction, m_SidewaysFriction), "suspensionSpring"))
        return;
    if (spring.spring == m_SuspensionSpring.spring && spring.damper == m_SuspensionSpring.damper &&
        spring.targetPosition == m_SuspensionSpring.targetPosition)
        return;
    m_SuspensionSpring = spring;
    if (PhysicsKit::Wheel* wheel = KitWheel())
    {
        wheel->SetSuspension(spring.spring, spring.damper, spring.targetPosition);
        WakeBody();
    }
}

void WheelCollider::SetMass(float mass)
{
    if (RefusedValue(std::isfinite(mass) ? nullptr : "the value is not finite", "mass") || mass == m_Mass)
        return;
    // Clamped before storing, so GetMass may differ from what was set: SetMass(0) stores 0.00001.
    // The comparison above uses the raw argument, so a second SetMass(0) is sent again.
    m_Mass = std::max(mass, kWheelMinMass);
    if (PhysicsKit::Wheel* wheel = KitWheel())
    {
        wheel->SetInverseWheelMass(1.0f / m_Mass);
        WakeBody();
    }
}

void WheelCollider::SetForwardFriction(const WheelFrictionCurve& curve)
{
    if (RefusedValue(CheckValues(m_SuspensionSpring, curve, m_SidewaysFriction), "forwardFriction"))
        return;
    if (curve != m_ForwardFriction)
        m_ForwardFriction = curve;
    // The same curve again is still pushed, and wakes the body.
    if (PhysicsKit::Wheel* wheel = KitWheel())
    {
        wheel->SetLongitudinalTireFunction(ToTireFunction(curve));
        WakeBody();
    }
}

void WheelCollider::SetSidewaysFriction(const WheelFrictionCurve& curve)
{
    if (RefusedValue(CheckValues(m_SuspensionSpring, m_ForwardFriction, curve), "sidewaysFriction"))
        return;
    if (curve != m_SidewaysFriction)
        m_SidewaysFriction = curve;
    // As with the forward curve, an unchanged curve is still sent and wakes the body.
    if (PhysicsKit::Wheel* wheel = KitWheel())
    {
        wheel->SetLateralTireFunction(ToTireFunction(curve));
        WakeBody();
    }
}

float WheelCollider::GetMotorTorque() const
{
    const PhysicsKit::Wheel* wheel = KitWheel();
    return wheel ? wheel->GetDescription().motorTorque : 0.0f;
}

// Negative torque is allowed here, unlike for the brake.
void WheelCollider::SetMotorTorque(float torque)
{
    if (RefusedValue(std::isfinite(torque) ? nullptr : "the value is not finite", "motorTorque"))
        return;
    if (PhysicsKit::Wheel* wheel = KitWheel())
    {
        wheel->SetMotorTorque(torque);
        WakeBody();
    }
}

float WheelCollider::GetBrakeTorque() const
{
    const PhysicsKit::Wheel* wheel = KitWheel();
    return wheel ? wheel->GetDescription().brakeTorque : 0.0f;
}

void WheelCollider::SetBrakeTorque(float torque)
{
    // Both tests are needed: infinity passes the comparison with 0, and a finite negative passes
    // isfinite.
    if (RefusedValue(std::isfinite(torque) && torque >= 0.0f ? nullptr
                                                             : "the value is negative or not finite",
                     "brakeTorque"))
        return;
    if (PhysicsKit::Wheel* wheel = KitWheel())
    {
        wheel->SetBrakeTorque(torque);
        WakeBody();
    }
}

float WheelCollider::GetSteerAngle() const
{
    const PhysicsKit::Wheel* wheel = KitWheel();
    return wheel ? Rad2Deg(wheel->GetDescription().steerAngle) : 0.0f;
}

// The kit works in radians: 90 degrees is sent as about 1.571. The angle is not wrapped or limited
// here.
void WheelCollider::SetSteerAngle(float degrees)
{
    if (RefusedValue(std::isfinite(degrees) ? nullptr : "the value is not finite", "steerAngle"))
        return;
    if (PhysicsKit::Wheel* wheel = KitWheel())
    {
        wheel->SetSteerAngle(Deg2Rad(degrees));
        WakeBody();
    }
}

bool WheelCollider::IsGrounded() const
{
    const PhysicsKit::Wheel* wheel = KitWheel();
    return wheel && wheel->GetContact().otherShape != nullptr;
}

float WheelCollider::GetRpm() const
{
    const PhysicsKit::Wheel* wheel = KitWheel();
    // Radians per second to turns per minute: an axle speed of 12.566 is 2 turns a second, hence
    // 120.
    return wheel ? wheel->GetAxleSpeed() / (2.0f * kPI) * 60.0f : 0.0f;
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const
{
    const PhysicsKit::Wheel* wheel = KitWheel();
    if (!wheel)
        return false;
    // One copy of the contact supplies every field of the record, so they all describe the same
    // moment.
    const PhysicsKit::WheelContact contact = wheel->GetContact();
    if (!contact.otherShape)
        return false;
    hit.point = contact.point;
    hit.normal = contact.normal;
    hit.forwardDir = contact.longitudinalDirection;
    hit.sidewaysDir = contact.lateralDirection;
    hit.force = contact.contactForce;
    hit.forwardSlip = contact.longitudinalSlip;
    hit.sidewaysSlip = contact.lateralSlip;
    // The cast from a void pointer is unchecked: it relies on each shape's user data holding a
    // Collider pointer, stored as exactly that type.
    hit.collider = static_cast<Collider*>(contact.otherShape->GetUserData());
    return true;
}
