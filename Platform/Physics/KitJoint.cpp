// Platform/Physics/KitJoint.cpp
// Joints over Bullet constraints (PhysicsKit.h, "Joints"): revolute joints as hinges with the kit's
// own spring and free-spinning motor, fixed joints as fixed constraints; breaks from the impulse
// threshold Bullet gives every constraint.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Platform/Physics/KitObjects.h"

namespace PhysicsKit
{
namespace
{
ActorObject* Kit(Actor* actor)
{
    return static_cast<ActorObject*>(actor);
}

// A frame as a transform whose Z axis is the joint axis and whose X axis is the normal.
btTransform FrameTransform(const JointFrame& frame)
{
    btVector3 z = ToBullet(frame.axis);
    btVector3 x = ToBullet(frame.normal);
    z = z.length2() > 1e-12f ? z.normalized() : btVector3(0, 0, 1);
    x -= z * x.dot(z);
    if (x.length2() < 1e-12f)
    {
        btVector3 y;
        btPlaneSpace1(z, x, y);
    }
    x.normalize();
    const btVector3 y = z.cross(x);
    btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    return btTransform(basis, ToBullet(frame.anchor));
}

float StepLimit(float force, float dt)
{
    const float impulse = force * dt;
    return std::isfinite(impulse) ? impulse : FLT_MAX;
}
} // namespace

const char* JointObject::CheckDescription(const JointDescription& d)
{
    if (d.type != kJointRevolute && d.type != kJointFixed)
        return "the joint type is unknown";
    if (!d.actors[0] || !d.actors[0]->IsDynamic())
        return "the first actor is not dynamic";
    if (d.actors[0] == d.actors[1])
        return "both actors are the same";
    for (const JointFrame& frame : d.frames)
        if (!IsFinite(frame.anchor) || !IsFinite(frame.axis) || !IsFinite(frame.normal))
            return "a frame is not finite";
    if (!IsFinite(d.maxForce) || !IsFinite(d.maxTorque) || d.maxForce < 0.0f || d.maxTorque < 0.0f)
        return "a break limit is negative or not finite";
    const float values[] = {d.low.value,  d.high.value, d.low.restitution, d.high.restitution,
                            d.motorForce, d.spring,     d.damper,          d.springTarget};
    for (float value : values)
        if (!IsFinite(value))
            return "a value is not finite";
    if (d.motorForce < 0.0f || d.spring < 0.0f || d.damper < 0.0f)
        return "a motor force, spring or damper is negative";
    if (std::isnan(d.motorVelocity))
        return "the motor velocity is not a number";
    return nullptr;
}

JointObject::JointObject(SceneObject& scene, const JointDescription& description)
    : m_Scene(scene), m_Description(description)
{
    Bind();
}

JointObject::~JointObject()
{
    Unbind();
}

bool JointObject::Names(const ActorObject& actor) const
{
    return m_Description.actors[0] == &actor || m_Description.actors[1] == &actor;
}

void JointObject::Unbind()
{
    if (m_Constraint)
        m_Scene.World().removeConstraint(m_Constraint.get());
    m_Constraint.reset();
    if (m_State == kJointSimulating)
        m_State = kJointUnbound;
}

void JointObject::ForgetActor(const ActorObject& actor)
{
    Unbind();
    for (Actor*& named : m_Description.actors)
        if (named == &actor)
            named = nullptr;
}

btTransform JointObject::BodyFrame(int side) const
{
    const btTransform frame = FrameTransform(m_Description.frames[side]);
    const ActorObject* actor = Kit(m_Description.actors[side]);
    if (!actor)
        return frame;
    return ToBullet(actor->GetMassLocalPose()).inverse() * frame;
}

void JointObject::Bind()
{
    Unbind();
    ActorObject* a = Kit(m_Description.actors[0]);
    ActorObject* b = Kit(m_Description.actors[1]);
    btRigidBody& bodyA = a->Body();
    btRigidBody& bodyB = b ? b->Body() : btTypedConstraint::getFixedBody();
    const btTransform frameA = BodyFrame(0), frameB = BodyFrame(1);
    if (m_Description.type == kJointRevolute)
        m_Constraint = std::make_unique<btHingeConstraint>(bodyA, bodyB, frameA, frameB);
    else
        m_Constraint = std::make_unique<btFixedConstraint>(bodyA, bodyB, frameA, frameB);
    m_Scene.World().addConstraint(m_Constraint.get(), true);
    m_State = kJointSimulating;
    bodyA.activate(true);
    if (b)
        bodyB.activate(true);
}

bool JointObject::LoadFromDescription(const JointDescription& description)
{
    if (m_State == kJointBroken)
        return false;
    if (const char* reason = CheckDescription(description))
        return Refuse("Joint::LoadFromDescription", reason);
    const bool rebind = !m_Constraint || description.type != m_Description.type ||
                        description.actors[0] != m_Description.actors[0] ||
                        description.actors[1] != m_Description.actors[1];
    m_Description = description;
    if (rebind)
        Bind();
    else
        MapFrames();
    return true;
}

void JointObject::SetBreakable(float maxForce, float maxTorque)
{
    if (!IsFinite(maxForce) || !IsFinite(maxTorque) || maxForce < 0.0f || maxTorque < 0.0f)
    {
        Refuse("Joint::SetBreakable", "a break limit is negative or not finite");
        return;
    }
    m_Description.maxForce = maxForce;
    m_Description.maxTorque = maxTorque;
}

void JointObject::MapFrames()
{
    if (!m_Constraint)
        return;
    const btTransform frameA = BodyFrame(0), frameB = BodyFrame(1);
    if (m_Description.type == kJointRevolute)
        static_cast<btHingeConstraint&>(*m_Constraint).setFrames(frameA, frameB);
    else
        static_cast<btFixedConstraint&>(*m_Constraint).setFrames(frameA, frameB);
}

btVector3 JointObject::WorldAxis() const
{
    const ActorObject* a = Kit(m_Description.actors[0]);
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
    const ActorObject* a = Kit(m_Description.actors[0]);
    const ActorObject* b = Kit(m_Description.actors[1]);
    btVector3 relative = a->Body().getAngularVelocity();
    if (b)
        relative -= b->Body().getAngularVelocity();
    return relative.dot(WorldAxis());
}

void JointObject::BeforeStep(float dt)
{
    if (!m_Constraint)
        return;
    MapFrames();
    const JointDescription& d = m_Description;
    m_Constraint->setBreakingImpulseThreshold(StepLimit(std::min(d.maxForce, d.maxTorque), dt));
    if (d.type != kJointRevolute)
        return;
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
        ActorObject* a = Kit(d.actors[0]);
        ActorObject* b = Kit(d.actors[1]);
        a->Body().applyTorqueImpulse(axis * (torque * dt));
        a->Body().activate(true);
        if (b && b->IsSimulated())
            b->Body().applyTorqueImpulse(axis * (-torque * dt));
    }
}

bool JointObject::AfterStep()
{
    if (!m_Constraint || m_Constraint->isEnabled())
        return false;
    Unbind();
    m_State = kJointBroken;
    return true;
}

// --- Scene side ----------------------------------------------------------------------------------

Joint* SceneObject::AddJoint(const JointDescription& description)
{
    if (const char* reason = JointObject::CheckDescription(description))
        return Refuse("Scene::CreateJoint", reason), nullptr;
    for (Actor* actor : description.actors)
        if (actor && &actor->GetScene() != this)
            return Refuse("Scene::CreateJoint", "an actor belongs to another scene"), nullptr;
    m_Joints.push_back(std::make_unique<JointObject>(*this, description));
    return m_Joints.back().get();
}

void SceneObject::RemoveJoint(Joint& joint)
{
    auto found = std::find_if(m_Joints.begin(), m_Joints.end(),
                              [&](const std::unique_ptr<JointObject>& j) { return j.get() == &joint; });
    if (found != m_Joints.end())
        m_Joints.erase(found);
}

void SceneObject::JointsBeforeStep(float dt)
{
    for (const std::unique_ptr<JointObject>& joint : m_Joints)
        joint->BeforeStep(dt);
}

void SceneObject::JointsAfterStep(float dt)
{
    std::vector<JointObject*> broken;
    for (const std::unique_ptr<JointObject>& joint : m_Joints)
        if (joint->AfterStep())
            broken.push_back(joint.get());
    for (JointObject* joint : broken)
    {
        JointDescription d;
        joint->SaveToDescription(d);
        const float impulse = StepLimit(std::min(d.maxForce, d.maxTorque), dt);
        if (m_JointBreakReport && m_JointBreakReport->OnJointBreak(impulse, *joint))
            RemoveJoint(*joint);
    }
}

void SceneObject::UnbindJoints(const ActorObject& actor)
{
    for (const std::unique_ptr<JointObject>& joint : m_Joints)
        if (joint->Names(actor))
            joint->ForgetActor(actor);
}

Joint* CreateJoint(Scene& scene, const JointDescription& description)
{
    return static_cast<SceneObject&>(scene).AddJoint(description);
}

void ReleaseJoint(Scene& scene, Joint& joint)
{
    static_cast<SceneObject&>(scene).RemoveJoint(joint);
}

size_t GetJointCount(const Scene& scene)
{
    return static_cast<const SceneObject&>(scene).JointCount();
}

void SetJointBreakReport(Scene& scene, JointBreakReport* report)
{
    static_cast<SceneObject&>(scene).SetJointBreakReport(report);
}

} // namespace PhysicsKit
