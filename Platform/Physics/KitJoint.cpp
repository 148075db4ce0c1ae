// Platform/Physics/KitJoint.cpp
// The kit's joint objects over Bullet constraints (PhysicsKit.h, "Joints"): the description checks,
// binding to Bullet (the constraint of each kind and the kit's own limit rows), the frames, the step
// hooks, breaking, the bodies a joint pushes, and the scene's joint list. Each kind's own parts are
// in a file of its own: KitJointRevolute.cpp (hinges with the kit's spring and free-spinning motor),
// KitJointDistance.cpp (the distance row and spring), KitJointD6.cpp (the cone-twist and 6-DOF forms,
// drives, soft limits and bounces); KitJointProjection.cpp moves bodies back within their limits.
// Fixed joints are Bullet's fixed constraint as they are. Breaks are the kit's own test of the
// applied force and torque.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Platform/Physics/KitJointShared.h"

namespace PhysicsKit
{
namespace
{
// A frame as a transform whose Z axis is the joint axis and whose X axis is the normal.
btTransform FrameTransform(const JointFrame& frame)
{
    // The axis need not be unit length, nor the normal square to it: the steps below turn them
    // into a right-handed orthonormal basis. An axis (0, 0, 2) with a normal (1, 0, 1) gives z =
    // (0, 0, 1), x = (1, 0, 0) and y = (0, 1, 0).
    btVector3 z = ToBullet(frame.axis);
    btVector3 x = ToBullet(frame.normal);
    z = z.length2() > 1e-12f ? z.normalized() : btVector3(0, 0, 1);
    // Taking out the part along z leaves the normal square to the axis; the axis wins where the
    // two disagree.
    x -= z * x.dot(z);
    if (x.length2() < 1e-12f)
    {
        // A zero normal, or one parallel to the axis, leaves nothing to normalize, so
        // btPlaneSpace1 supplies a perpendicular. This y is dropped and worked out again below.
        btVector3 y;
        btPlaneSpace1(z, x, y);
    }
    x.normalize();
    const btVector3 y = z.cross(x);
    // btMatrix3x3 takes its elements row by row, so this order puts x, y and z in the columns.
    btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    return btTransform(basis, ToBullet(frame.anchor));
}

const char* CheckDrive(const JointDrive& drive)
{
    // The force limit is tested for NaN and sign only, so an infinite one passes and leaves the
    // drive unlimited.
    if (!IsFinite(drive.spring) || !IsFinite(drive.damping) || std::isnan(drive.forceLimit) ||
        drive.spring < 0.0f || drive.damping < 0.0f || drive.forceLimit < 0.0f)
        return "a drive's spring, damping or force limit is negative or not a number";
    return nullptr;
}

float StepLimit(float force, float dt)
{
    // A force of 500 over 0.02 s gives an impulse of 10; a product that overflows is reported as
    // FLT_MAX instead of infinity.
    const float impulse = force * dt;
    return std::isfinite(impulse) ? impulse : FLT_MAX;
}
} // namespace

const char* JointObject::CheckDescription(const JointDescription& d)
{
    // Gives the first reason for refusal, or null when the description can be used. Callers run
    // this before they change anything, and the binding code relies on what it rules out.
    if (d.type != kJointRevolute && d.type != kJointFixed && d.type != kJointDistance && d.type != kJointD6)
        return "the joint type is unknown";
    if (d.type == kJointD6)
    {
        for (D6Motion motion : {d.linearMotion[0], d.linearMotion[1], d.linearMotion[2], d.twistMotion,
                                d.swing1Motion, d.swing2Motion})
            if (motion > kD6Free)
                return "a D6 motion is unknown";
        if (!IsFinite(d.swing1.value) || !IsFinite(d.swing2.value) || !IsFinite(d.linearLimit.value) ||
            d.linearLimit.value < 0.0f)
            return "a limit is negative or not finite";
        for (const JointLimit* limit : {&d.low, &d.high, &d.swing1, &d.swing2, &d.linearLimit})
            if (!IsFinite(limit->spring) || !IsFinite(limit->damping) || !IsFinite(limit->restitution) ||
                limit->spring < 0.0f || limit->damping < 0.0f || limit->restitution < 0.0f)
                return "a limit's spring, damping or restitution is negative or not finite";
        for (const JointDrive* drive : {&d.linearDrives[0], &d.linearDrives[1], &d.linearDrives[2],
                                        &d.twistDrive, &d.swingDrive, &d.slerpDrive})
            if (const char* reason = CheckDrive(*drive))
                return reason;
        if (!IsFinite(d.drivePosition) || !IsFinite(d.driveLinearVelocity) ||
            !IsFinite(d.driveAngularVelocity) || !IsUsableRotation(d.driveOrientation))
            return "a drive target is not finite";
    }
    if (!IsFinite(d.minDistance) || !IsFinite(d.maxDistance) || d.minDistance < 0.0f || d.maxDistance < 0.0f)
        return "a distance is negative or not finite";
    // Bind, WorldFrames and the pair's speeds use actor 0 without a null test, so it must be
    // there. Actor 1 may be null, which joins actor 0 to the world.
    if (!d.actors[0] || !d.actors[0]->IsDynamic())
        return "the first actor is not dynamic";
    if (d.actors[0] == d.actors[1])
        return "both actors are the same";
    for (const JointFrame& frame : d.frames)
        if (!IsFinite(frame.anchor) || !IsFinite(frame.axis) || !IsFinite(frame.normal))
            return "a frame is not finite";
    if (!IsFinite(d.maxForce) || !IsFinite(d.maxTorque) || d.maxForce < 0.0f || d.maxTorque < 0.0f)
        return "a break limit is negative or not finite";
    if (!IsFinite(d.projectionDistance) || !IsFinite(d.projectionAngle) || d.projectionDistance < 0.0f ||
        d.projectionAngle < 0.0f)
        return "a projection tolerance is negative or not finite";
    // These are tested for every joint type, including types that do not use them.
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
    // The description must have passed CheckDescription already, because Bind does not test it
    // again.
    Bind();
}

JointObject::~JointObject()
{
    // Bullet's world holds plain pointers to the constraints, so they must leave it before their
    // owners free them.
    Unbind();
}

bool JointObject::Names(const ActorObject& actor) const
{
    return m_Description.actors[0] == &actor || m_Description.actors[1] == &actor;
}

void JointObject::Unbind()
{
    // Each constraint leaves the world before it is freed. Both tests allow a joint that is
    // already unbound, so calling this twice does no harm.
    if (m_OwnLimit)
        m_Scene.World().removeConstraint(m_OwnLimit.get());
    m_OwnLimit.reset();
    if (m_Constraint)
        m_Scene.World().removeConstraint(m_Constraint.get());
    m_Constraint.reset();
    // A broken joint keeps its broken state here; only a simulating one becomes unbound.
    if (m_State == kJointSimulating)
        m_State = kJointUnbound;
}

void JointObject::ForgetActor(const ActorObject& actor)
{
    // The constraints refer to the actor's body, and removing them from the world touches both
    // bodies, so this has to run while the actor still exists. The joint stays in the scene's list
    // with an empty slot, and a later LoadFromDescription can bind it again.
    Unbind();
    for (Actor*& named : m_Description.actors)
        if (named == &actor)
            named = nullptr;
}

btTransform JointObject::BodyFrame(int side) const
{
    // Bullet places a body's frame at its centre of mass, while the description's frame is
    // relative to the actor. With an unrotated mass pose at (0, 0.5, 0), an anchor at (0, 2, 0)
    // becomes (0, 1.5, 0). Without an actor the frame is already in world space.
    const btTransform frame = FrameTransform(m_Description.frames[side]);
    const ActorObject* actor = ActorOf(m_Description.actors[side]);
    if (!actor)
        return frame;
    return ToBullet(actor->GetMassLocalPose()).inverse() * frame;
}

void JointObject::Bind()
{
    Unbind();
    // A new constraint starts with the solver's own stop settings, so the memory of having changed
    // them must go with the old one.
    m_BouncyStops = false;
    ActorObject* a = ActorOf(m_Description.actors[0]);
    ActorObject* b = ActorOf(m_Description.actors[1]);
    btRigidBody& bodyA = a->Body();
    btRigidBody& bodyB = b ? b->Body() : btTypedConstraint::getFixedBody();
    const btTransform frameA = BodyFrame(0), frameB = BodyFrame(1);
    // The constraint chosen here must match the casts in MapFrames, and UsesSixDof has to be asked
    // before the plain D6 case, which it is part of. The D6 limits are not set here: MapFrames
    // fills them in before each step.
    if (m_Description.type == kJointRevolute)
        m_Constraint = std::make_unique<btHingeConstraint>(bodyA, bodyB, frameA, frameB);
    else if (UsesSixDof(m_Description))
        m_Constraint = std::make_unique<btGeneric6DofSpring2Constraint>(bodyA, bodyB, ConeFrame(frameA, 0.0f),
                                                                        ConeFrame(frameB, 0.0f));
    else if (m_Description.type == kJointD6)
        m_Constraint = std::make_unique<btConeTwistConstraint>(bodyA, bodyB, ConeFrame(frameA, 0.0f),
                                                               ConeFrame(frameB, TwistCentre(m_Description)));
    else if (m_Description.type == kJointDistance)
        m_Constraint = MakeDistanceRow(bodyA, bodyB);
    else
        m_Constraint = std::make_unique<btFixedConstraint>(bodyA, bodyB, frameA, frameB);
    // Bullet's own break test is one impulse threshold for every row, linear or angular alike: the
    // kit reads the applied force and torque instead and tests each against its own limit.
    m_Constraint->setBreakingImpulseThreshold(SIMD_INFINITY);
    // Clearing the feedback keeps forces from an earlier binding out of the break test.
    m_Feedback = btJointFeedback();
    m_Constraint->setJointFeedback(&m_Feedback);
    m_Constraint->enableFeedback(true);
    // The second argument turns off collisions between the two linked bodies.
    m_Scene.World().addConstraint(m_Constraint.get(), true);
    // A joint has at most one extra row, since HoldsOwnEllipse is false for the 6-DOF form. The
    // row starts inactive and adds nothing until MapFrames gives it its limits.
    if (UsesSixDof(m_Description) || HoldsOwnEllipse(m_Description))
    {
        if (UsesSixDof(m_Description))
            m_OwnLimit = MakeRadialLimitRow(bodyA, bodyB);
        else
            m_OwnLimit = MakeSwingLimitRow(bodyA, bodyB);
        m_OwnLimitFeedback = btJointFeedback();
        m_OwnLimit->setJointFeedback(&m_OwnLimitFeedback);
        m_OwnLimit->enableFeedback(true);
        m_Scene.World().addConstraint(m_OwnLimit.get(), true);
    }
    m_State = kJointSimulating;
    // A sleeping body would not react to the new constraint. The fixed body that stands in for a
    // missing actor is left alone.
    bodyA.activate(true);
    if (b)
        bodyB.activate(true);
}

bool JointObject::LoadFromDescription(const JointDescription& description)
{
    // Breaking is final: new settings cannot bring the joint back.
    if (m_State == kJointBroken)
        return false;
    if (const char* reason = CheckDescription(description))
        return Refuse("Joint::LoadFromDescription", reason);
    // The old and new descriptions are compared before the old one is overwritten. A change of
    // limits alone can call for other constraints: swings of 0.5 and 0.5 need only the cone, while
    // hard swings of 0.5 and 0.8 also need the kit's ellipse row. A missing constraint means the
    // joint was unbound by ForgetActor.
    const bool rebind = !m_Constraint || description.type != m_Description.type ||
                        UsesSixDof(description) != UsesSixDof(m_Description) ||
                        HoldsOwnEllipse(description) != HoldsOwnEllipse(m_Description) ||
                        description.actors[0] != m_Description.actors[0] ||
                        description.actors[1] != m_Description.actors[1];
    m_Description = description;
    if (rebind)
        Bind();
    else
        MapFrames();
    // New settings may move bodies that had come to rest.
    for (Actor* actor : m_Description.actors)
        if (ActorObject* object = ActorOf(actor); object && object->IsSimulated())
            object->Body().activate(true);
    return true;
}

void JointObject::SetBreakable(float maxForce, float maxTorque)
{
    if (!IsFinite(maxForce) || !IsFinite(maxTorque) || maxForce < 0.0f || maxTorque < 0.0f)
    {
        Refuse("Joint::SetBreakable", "a break limit is negative or not finite");
        return;
    }
    // No rebinding is needed, as PastBreakLimits reads both values after each step.
    m_Description.maxForce = maxForce;
    m_Description.maxTorque = maxTorque;
}

void JointObject::MapFrames()
{
    if (!m_Constraint)
        return;
    // The frames are worked out afresh on each call, so a changed mass pose or description takes
    // effect without rebinding.
    const btTransform frameA = BodyFrame(0), frameB = BodyFrame(1);
    // Each cast relies on Bind having made the matching constraint, which is why
    // LoadFromDescription rebinds whenever that choice would differ.
    if (m_Description.type == kJointRevolute)
        static_cast<btHingeConstraint&>(*m_Constraint).setFrames(frameA, frameB);
    else if (UsesSixDof(m_Description))
        MapSixDofFrames(frameA, frameB);
    else if (m_Description.type == kJointD6)
        MapConeFrames(frameA, frameB);
    else if (m_Description.type == kJointDistance)
        MapDistanceFrames(frameA, frameB);
    else
        static_cast<btFixedConstraint&>(*m_Constraint).setFrames(frameA, frameB);
}

void JointObject::BeforeStep(float dt)
{
    // Unbound and broken joints have no constraint and are skipped, which also covers a joint
    // whose actor 0 has been forgotten.
    if (!m_Constraint)
        return;
    // The frames and limits come first, then the kind's own work for the step. A fixed joint needs
    // nothing beyond its frames.
    MapFrames();
    if (m_Description.type == kJointDistance)
        DistancePull(dt);
    else if (m_Description.type == kJointD6)
        D6BeforeStep(dt);
    else if (m_Description.type == kJointRevolute)
        RevoluteBeforeStep(dt);
}

bool JointObject::AfterStep()
{
    if (!m_Constraint)
        return false;
    float limit = 0.0f;
    // A constraint found disabled also counts as broken, and then the reported limit stays 0.
    if (!m_Constraint->isEnabled() || PastBreakLimits(limit))
    {
        m_BrokenLimit = limit;
        m_Bounces.clear();
        // Unbind turns a simulating joint into an unbound one, so the broken state must be set
        // after it.
        Unbind();
        m_State = kJointBroken;
        return true;
    }
    // SoftLimits stored the approach speeds before the step; only now, with the solver's result in
    // the velocities, can Bounce tell which limits stopped the motion.
    Bounce();
    Project();
    return false;
}

bool JointObject::PastBreakLimits(float& limit) const
{
    const JointDescription& d = m_Description;
    // FLT_MAX in both limits means unbreakable, and the test is skipped.
    if (d.maxForce >= FLT_MAX && d.maxTorque >= FLT_MAX)
        return false;
    const ActorObject* a = ActorOf(d.actors[0]);
    if (!a)
        return false;
    btVector3 force = m_Feedback.m_appliedForceBodyA, torqueAtCentre = m_Feedback.m_appliedTorqueBodyA;
    // The extra row carries part of the load, so without its share a joint resting on that limit
    // would seem less loaded than it is.
    if (m_OwnLimit)
    {
        force += m_OwnLimitFeedback.m_appliedForceBodyA;
        torqueAtCentre += m_OwnLimitFeedback.m_appliedTorqueBodyA;
    }
    // The feedback's torque is about actor 0's centre of mass and holds the linear rows' lever: the
    // joint's own torque is about its anchor.
    btTransform worldA, worldB;
    WorldFrames(worldA, worldB);
    const btVector3 lever = worldA.getOrigin() - a->Body().getCenterOfMassPosition();
    // With a lever of (1, 0, 0) and a force of (0, 10, 0), the force alone makes a torque of (0,
    // 0, 10) about the centre of mass. If the feedback reads just that, the torque at the anchor
    // is zero and cannot break the joint.
    const btVector3 torque = torqueAtCentre - lever.cross(force);
    const bool forcePassed = force.length() > d.maxForce;
    const bool torquePassed = torque.length() > d.maxTorque;
    if (!forcePassed && !torquePassed)
        return false;
    // When both limits are passed the smaller one is reported: 100 for force and 40 for torque
    // give 40. A load exactly at its limit does not break the joint.
    limit = forcePassed && torquePassed ? std::min(d.maxForce, d.maxTorque)
            : forcePassed               ? d.maxForce
                                        : d.maxTorque;
    return true;
}

void JointObject::WorldFrames(btTransform& worldA, btTransform& worldB) const
{
    const ActorObject* a = ActorOf(m_Description.actors[0]);
    const ActorObject* b = ActorOf(m_Description.actors[1]);
    // Both frames have X along the joint axis, as ConeFrame orders them. Actor 0 must be present;
    // a missing actor 1 stands for the world at identity.
    worldA = a->Body().getWorldTransform() * ConeFrame(BodyFrame(0), 0.0f);
    worldB = (b ? b->Body().getWorldTransform() : btTransform::getIdentity()) * ConeFrame(BodyFrame(1), 0.0f);
}

JointObject::Pair JointObject::Bodies() const
{
    ActorObject* a = ActorOf(m_Description.actors[0]);
    ActorObject* b = ActorOf(m_Description.actors[1]);
    Pair pair;
    // A side that is not simulated is left null: it takes no push and counts as immovable. Spin
    // and Velocity go back to the description's actors instead, so such a side's own motion still
    // counts.
    pair.a = a && a->IsSimulated() ? &a->Body() : nullptr;
    pair.b = b && b->IsSimulated() ? &b->Body() : nullptr;
    return pair;
}

// Relative speeds (actor 0 against actor 1) and what the two bodies give along a direction.
btVector3 JointObject::Pair::Spin(const JointObject& joint) const
{
    const ActorObject* a = ActorOf(joint.m_Description.actors[0]);
    const ActorObject* b = ActorOf(joint.m_Description.actors[1]);
    return a->Body().getAngularVelocity() - (b ? b->Body().getAngularVelocity() : btVector3(0, 0, 0));
}

btVector3 JointObject::Pair::Velocity(const JointObject& joint, const btVector3& at) const
{
    const ActorObject* a = ActorOf(joint.m_Description.actors[0]);
    const ActorObject* b = ActorOf(joint.m_Description.actors[1]);
    // Both velocities are taken at the same world point, so each includes what its body's spin
    // adds there. Bullet wants that point as an offset from the centre of mass.
    btVector3 v = a->Body().getVelocityInLocalPoint(at - a->Body().getCenterOfMassPosition());
    if (b)
        v -= b->Body().getVelocityInLocalPoint(at - b->Body().getCenterOfMassPosition());
    return v;
}

float JointObject::Pair::InverseInertia(const btVector3& axis) const
{
    float w = 0.0f;
    // The axis must be a unit vector in world space. The result is 0 when neither body can turn,
    // so callers test it before dividing by it.
    for (const btRigidBody* body : {a, b})
        if (body)
            w += axis.dot(body->getInvInertiaTensorWorld() * axis);
    return w;
}

float JointObject::Pair::InverseMass() const
{
    // Masses of 2 and 4 give 0.5 + 0.25 = 0.75, and an impulse of 1 then changes their relative
    // speed by 0.75.
    return (a ? a->getInvMass() : 0.0f) + (b ? b->getInvMass() : 0.0f);
}

void JointObject::Pair::Push(const btVector3& impulse, bool angular) const
{
    if (a)
    {
        // Actor 0 gets the impulse and actor 1 its opposite. A linear push acts at the centre of
        // mass, so it adds no spin.
        angular ? a->applyTorqueImpulse(impulse) : a->applyCentralImpulse(impulse);
        a->activate(true);
    }
    if (b)
    {
        angular ? b->applyTorqueImpulse(-impulse) : b->applyCentralImpulse(-impulse);
        b->activate(true);
    }
}

// --- Scene side ----------------------------------------------------------------------------------

Joint* SceneObject::AddJoint(const JointDescription& description)
{
    if (const char* reason = JointObject::CheckDescription(description))
        return Refuse("Scene::CreateJoint", reason), nullptr;
    // The constraint goes into this scene's Bullet world, so both bodies have to live there.
    for (Actor* actor : description.actors)
        if (actor && &actor->GetScene() != this)
            return Refuse("Scene::CreateJoint", "an actor belongs to another scene"), nullptr;
    // Holding each joint by pointer keeps its address fixed while the list grows. The caller's
    // Joint and Bullet's pointers to the feedback fields depend on that.
    m_Joints.push_back(std::make_unique<JointObject>(*this, description));
    return m_Joints.back().get();
}

void SceneObject::RemoveJoint(Joint& joint)
{
    auto found = std::find_if(m_Joints.begin(), m_Joints.end(),
                              [&](const std::unique_ptr<JointObject>& j) { return j.get() == &joint; });
    // A joint that is not in this scene's list is ignored. Erasing one destroys it, which also
    // unbinds it.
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
    // Broken joints are collected first and reported afterwards, because RemoveJoint erases from
    // the list that this loop walks.
    std::vector<JointObject*> broken;
    for (const std::unique_ptr<JointObject>& joint : m_Joints)
        if (joint->AfterStep())
            broken.push_back(joint.get());
    for (JointObject* joint : broken)
    {
        const float impulse = StepLimit(joint->GetBrokenLimit(), dt);
        // The joint is destroyed only if the report returns true, and must not be touched after
        // that. With no report, or on false, it stays in the list as broken.
        if (m_JointBreakReport && m_JointBreakReport->OnJointBreak(impulse, *joint))
            RemoveJoint(*joint);
    }
}

void SceneObject::UnbindJoints(const ActorObject& actor)
{
    // ForgetActor leaves the list itself unchanged, so the loop stays valid.
    for (const std::unique_ptr<JointObject>& joint : m_Joints)
        if (joint->Names(actor))
            joint->ForgetActor(actor);
}

Joint* CreateJoint(Scene& scene, const JointDescription& description)
{
    // The cast relies on the Scene being a SceneObject, as do the functions below.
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
    // Null is allowed: JointsAfterStep tests the report before calling it.
    static_cast<SceneObject&>(scene).SetJointBreakReport(report);
}

} // namespace PhysicsKit
