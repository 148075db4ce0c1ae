// Runtime/Dynamics/HingeJoint.cpp
// `HingeJoint` (HingeJoint.h): a kit revolute joint with its limits, spring and motor (degrees here,
// radians in the kit), and the angle and speed it reports.
#include "Runtime/Dynamics/HingeJoint.h"

#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Dynamics/JointSettings.h"
#include "Runtime/Dynamics/LoadedValues.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <utility>

namespace Quelt
{
IMPLEMENT_CLASS(HingeJoint)
IMPLEMENT_OBJECT_SERIALIZE(HingeJoint)

HingeJoint::HingeJoint(BaseAllocator* allocator, ObjectCreationMode mode)
    : Joint(allocator, mode), m_UseLimits(false), m_UseMotor(false), m_UseSpring(false)
{
}

// Joint::AwakeFromLoad calls this before Create, so WriteSettings works from checked values. Each
// record is judged as a whole, with a default-built one as its fallback.
void HingeJoint::CheckLoadedValues()
{
    Joint::CheckLoadedValues();
    CheckLoadedRecord(m_Limits, IsFiniteLimits(m_Limits), JointLimits(), *this, "limits");
    CheckLoadedRecord(m_Spring, IsAcceptedSpring(m_Spring), JointSpring(), *this, "spring");
    CheckLoadedRecord(m_Motor, IsAcceptedMotor(m_Motor), JointMotor(), *this, "motor");
}

// Create and Apply both fill the description here, so a new joint and a live one get the same
// settings.
void HingeJoint::WriteSettings(PhysicsKit::JointDescription& d) const
{
    d.low.value = Deg2Rad(m_Limits.min);
    d.low.restitution = m_Limits.minBounce;
    d.low.hardness = m_Limits.minHardness;
    d.high.value = Deg2Rad(m_Limits.max);
    d.high.restitution = m_Limits.maxBounce;
    d.high.hardness = m_Limits.maxHardness;
    // Limits given the wrong way round are put in order, bounce and hardness moving with their
    // angle. With min 30 and max -10, the low limit becomes -10 degrees with maxBounce and the
    // high one 30 degrees with minBounce. m_Limits itself keeps the order given.
    if (d.low.value > d.high.value)
        std::swap(d.low, d.high);
    d.spring = m_Spring.spring;
    d.damper = m_Spring.damper;
    d.springTarget = Deg2Rad(m_Spring.targetPosition);
    d.motorVelocity = Deg2Rad(m_Motor.targetVelocity);
    d.motorForce = m_Motor.force;
    d.motorFreeSpin = m_Motor.freeSpin != 0;
    // The values above are written even when their switch is off; the flags alone carry the
    // switches.
    d.revoluteFlags = (m_UseLimits ? PhysicsKit::kRevoluteLimit : 0u) |
                      (m_UseMotor ? PhysicsKit::kRevoluteMotor : 0u) |
                      (m_UseSpring ? PhysicsKit::kRevoluteSpring : 0u);
}

void HingeJoint::Create()
{
    CreateOrUpdate(PhysicsKit::kJointRevolute, [this](PhysicsKit::JointDescription& d) { WriteSettings(d); });
}

// Setters touch only a live kit joint; the kit refuses what it cannot take (one log line) and keeps
// what it had.
void HingeJoint::Apply()
{
    ReloadSettings([this](PhysicsKit::JointDescription& d) { WriteSettings(d); });
}

void HingeJoint::SetLimits(const JointLimits& limits)
{
    // A min above max is not refused here, since WriteSettings swaps the two.
    if (Refused(!IsFiniteLimits(limits), "HingeJoint.limits"))
        return;
    m_Limits = limits;
    Apply();
}

void HingeJoint::SetSpring(const JointSpring& spring)
{
    // This test has to stand beside the sign test below: NaN < 0 is false, so a NaN spring would
    // pass that one.
    if (Refused(!std::isfinite(spring.spring) || !std::isfinite(spring.damper) ||
                    !std::isfinite(spring.targetPosition),
                "HingeJoint.spring"))
        return;
    if (spring.spring < 0.0f || spring.damper < 0.0f)
    {
        QUELT_LOG("HingeJoint.spring refused: the spring or damper is negative.", kJointSource, kLogModeError,
                  GetInstanceID());
        return;
    }
    m_Spring = spring;
    Apply();
}

void HingeJoint::SetMotor(const JointMotor& motor)
{
    if (Refused(!std::isfinite(motor.targetVelocity) || !std::isfinite(motor.force), "HingeJoint.motor"))
        return;
    // Only the force is tested for its sign: a negative targetVelocity is accepted, and so is a
    // force of 0.
    if (motor.force < 0.0f)
    {
        QUELT_LOG("HingeJoint.motor refused: the force is negative.", kJointSource, kLogModeError,
                  GetInstanceID());
        return;
    }
    m_Motor = motor;
    Apply();
}

void HingeJoint::SetUseLimits(bool use)
{
    // Stored before Apply, because WriteSettings reads the member and not the argument.
    m_UseLimits = use;
    Apply();
}

void HingeJoint::SetUseMotor(bool use)
{
    m_UseMotor = use;
    Apply();
}

void HingeJoint::SetUseSpring(bool use)
{
    m_UseSpring = use;
    Apply();
}

float HingeJoint::GetAngle() const
{
    // The kit's angle is in radians: 1.5708 comes back as about 90.
    return m_NxJoint ? Rad2Deg(m_NxJoint->GetAngle()) : 0.0f;
}

float HingeJoint::GetVelocity() const
{
    return m_NxJoint ? Rad2Deg(m_NxJoint->GetVelocity()) : 0.0f;
}

} // namespace Quelt
