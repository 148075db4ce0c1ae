// Platform/Physics/KitJointRevolute.cpp
// The revolute kind (PhysicsKit.h, "Joints"): a Bullet hinge whose limit the kit keeps from being
// overshot, the kit's own spring and free-spinning motor, and the angle and speed it reports.
#include <algorithm>

#include "Platform/Physics/KitJointShared.h"

namespace PhysicsKit
{
btVector3 JointObject::WorldAxis() const
{
    const ActorObject* a = ActorOf(m_Description.actors[0]);
    return a->Body().getWorldTransform().getBasis() * BodyFrame(0).getBasis().getColumn(2);
}

float JointObject::GetAngle() const
{
    if (m_Description.type != kJointRevolute || !m_Constraint)
        return 0.0f;
    return static_cast<btHingeConstraint&>(*m_Constraint).getHingeAngle();
}

float JointObject::GetVelocity() const
{
    if (m_Description.type != kJointRevolute || !m_Constraint)
        return 0.0f;
    const ActorObject* a = ActorOf(m_Description.actors[0]);
    const ActorObject* b = ActorOf(m_Description.actors[1]);
    btVector3 relative = a->Body().getAngularVelocity();
    if (b)
        relative -= b->Body().getAngularVelocity();
    return relative.dot(WorldAxis());
}

void JointObject::RevoluteBeforeStep(float dt)
{
    const JointDescription& d = m_Description;
    auto& hinge = static_cast<btHingeConstraint&>(*m_Constraint);
    const float velocity = GetVelocity();
    if (d.revoluteFlags & kRevoluteLimit)
    {
        // Bullet's limit acts only once the angle is past it. A joint that would pass a limit in this
        // step is held where it is instead (the limit moved just behind it), so it never overshoots;
        // slower, it reaches the limit itself.
        const float low = std::min(d.low.value, d.high.value), high = std::max(d.low.value, d.high.value);
        const float angle = GetAngle(), travel = velocity * dt;
        constexpr float kBehind = 1e-4f;
        float near = low, far = high;
        if (travel > 0.0f && angle + travel > high)
            far = std::min(high, angle) - kBehind;
        if (travel < 0.0f && angle + travel < low)
            near = std::max(low, angle) + kBehind;
        // Bullet's relaxation factor is the limit's bounce.
        const float bounce =
            std::clamp(velocity >= 0.0f ? d.high.restitution : d.low.restitution, 0.0f, 1.0f);
        hinge.setLimit(near, std::max(near, far), 1.0f, 0.5f, bounce);
    }
    else
        hinge.setLimit(1.0f, -1.0f);
    bool motor = (d.revoluteFlags & kRevoluteMotor) != 0 && d.motorForce > 0.0f;
    const float target = std::clamp(d.motorVelocity, -1e6f, 1e6f);
    // A free-spinning motor only drives: it lets go of a joint already turning faster its way.
    if (motor && d.motorFreeSpin &&
        ((target >= 0.0f && velocity > target) || (target < 0.0f && velocity < target)))
        motor = false;
    hinge.enableAngularMotor(motor, target, d.motorForce * dt);
    if (d.revoluteFlags & kRevoluteSpring)
    {
        const float torque = d.spring * (d.springTarget - GetAngle()) - d.damper * velocity;
        const btVector3 axis = WorldAxis();
        ActorObject* a = ActorOf(d.actors[0]);
        ActorObject* b = ActorOf(d.actors[1]);
        a->Body().applyTorqueImpulse(axis * (torque * dt));
        a->Body().activate(true);
        if (b && b->IsSimulated())
            b->Body().applyTorqueImpulse(axis * (-torque * dt));
    }
}

} // namespace PhysicsKit
