// Runtime/Dynamics/JointSettings.h
// What the joint files share (Joint.cpp and a file a kind: FixedJoint.cpp, HingeJoint.cpp,
// SpringJoint.cpp, CharacterJoint.cpp, ConfigurableJoint.cpp), included by them only: the log's source
// name, the checks the setters and the loaded values share, the soft limits' conversion for the kit, and
// the base's templates that send a kind's settings to its kit joint.
#pragma once
#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h" // the connected body's transfer needs the type
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Quaternion.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The floats of a rotation, for the line of a refused loaded value (LoadedValues.h).
inline std::vector<float> FloatsOf(const Quaternionf& q)
{
    return {q.x, q.y, q.z, q.w};
}

namespace Quelt
{
inline constexpr const char* kJointSource = "Runtime/Dynamics/Joints";

// What the setters take, so that values read from data pass the same checks (Joint::CheckLoadedValues).
// A break limit: +infinity (unbreakable) or a number not below 0.
inline bool IsAcceptedBreakLimit(float value)
{
    return !std::isnan(value) && value >= 0.0f;
}
// Finite and not below 0 (a spring joint's spring, damper and distances).
inline bool IsFiniteNotNegative(float value)
{
    return std::isfinite(value) && value >= 0.0f;
}
inline bool IsFiniteLimit(const SoftJointLimit& l)
{
    return std::isfinite(l.limit) && std::isfinite(l.bounciness) && std::isfinite(l.spring) &&
           std::isfinite(l.damper);
}
inline bool IsFiniteLimits(const JointLimits& l)
{
    return std::isfinite(l.min) && std::isfinite(l.minBounce) && std::isfinite(l.minHardness) &&
           std::isfinite(l.max) && std::isfinite(l.maxBounce) && std::isfinite(l.maxHardness);
}
inline bool IsAcceptedSpring(const JointSpring& s)
{
    return std::isfinite(s.spring) && std::isfinite(s.damper) && std::isfinite(s.targetPosition) &&
           s.spring >= 0.0f && s.damper >= 0.0f;
}
inline bool IsAcceptedMotor(const JointMotor& m)
{
    return std::isfinite(m.targetVelocity) && std::isfinite(m.force) && m.force >= 0.0f;
}
// The force limit may be +infinity; nothing may be negative.
inline bool IsAcceptedDrive(const JointDrive& d)
{
    return std::isfinite(d.positionSpring) && std::isfinite(d.positionDamper) &&
           !std::isnan(d.maximumForce) && d.positionSpring >= 0.0f && d.positionDamper >= 0.0f &&
           d.maximumForce >= 0.0f;
}

// The records' floats, for the line of a refused loaded record (LoadedValues.h).
inline std::vector<float> FloatsOf(const SoftJointLimit& l)
{
    return {l.limit, l.bounciness, l.spring, l.damper};
}
inline std::vector<float> FloatsOf(const JointLimits& l)
{
    return {l.min, l.minBounce, l.max, l.maxBounce};
}
inline std::vector<float> FloatsOf(const JointSpring& s)
{
    return {s.spring, s.damper, s.targetPosition};
}
inline std::vector<float> FloatsOf(const JointMotor& m)
{
    return {m.targetVelocity, m.force};
}
inline std::vector<float> FloatsOf(const JointDrive& d)
{
    return {d.positionSpring, d.positionDamper, d.maximumForce};
}

// A soft limit for the kit with its value in the kit's unit: soft when its spring is above 0, else hard
// (a spring, damper or bounciness below 0 acts as 0).
inline PhysicsKit::JointLimit KitSoftLimit(const SoftJointLimit& limit, float value)
{
    PhysicsKit::JointLimit kit;
    kit.value = value;
    kit.restitution = std::max(0.0f, limit.bounciness);
    kit.spring = std::max(0.0f, limit.spring);
    kit.damping = std::max(0.0f, limit.damper);
    return kit;
}

// An angular soft limit (degrees) for the kit (radians).
inline PhysicsKit::JointLimit KitAngle(const SoftJointLimit& limit)
{
    return KitSoftLimit(limit, Deg2Rad(limit.limit));
}

template <class Settings> void Joint::CreateOrUpdate(PhysicsKit::JointType type, Settings settings)
{
    PhysicsKit::Scene* scene = GetDynamicsScene();
    if (!scene)
        return;
    PhysicsKit::JointDescription d;
    d.type = type;
    if (m_NxJoint && m_NxJoint->GetState() == PhysicsKit::kJointSimulating)
        m_NxJoint->SaveToDescription(d);
    else if (m_NxJoint)
        Cleanup(); // unbound by an actor that went: rebuilt from the current poses
    settings(d);
    if (!FinalizeCreateImpl(d))
        return;
    if (m_NxJoint)
        m_NxJoint->LoadFromDescription(d);
    else
        m_NxJoint = PhysicsKit::CreateJoint(*scene, d);
}

template <class Settings> void Joint::ReloadSettings(Settings settings)
{
    if (!m_NxJoint || m_NxJoint->GetState() != PhysicsKit::kJointSimulating)
        return;
    PhysicsKit::JointDescription d;
    m_NxJoint->SaveToDescription(d);
    settings(d);
    m_NxJoint->LoadFromDescription(d);
}
} // namespace Quelt
