// Runtime/Dynamics/JointSettings.h
// What the joint files share (Joint.cpp and a file a kind: FixedJoint.cpp, HingeJoint.cpp,
// SpringJoint.cpp, CharacterJoint.cpp, ConfigurableJoint.cpp), included by them only: the log's source
// name, the soft limits' conversion for the kit, and the base's templates that send a kind's settings
// to its kit joint.
#pragma once
#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/Dynamics/Joints.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h" // the connected body's transfer needs the type
#include "Runtime/Math/FloatConversion.h"

#include <algorithm>

namespace Quelt
{
inline constexpr const char* kJointSource = "Runtime/Dynamics/Joints";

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

template <class Settings> void Joint::CreateOrUpdate(int type, Settings settings)
{
    PhysicsKit::Scene* scene = GetDynamicsScene();
    if (!scene)
        return;
    PhysicsKit::JointDescription d;
    d.type = static_cast<PhysicsKit::JointType>(type);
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
