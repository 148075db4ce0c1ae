// Platform/Physics/KitJoint.cpp
// Joints over Bullet constraints (PhysicsKit.h, "Joints"): revolute joints as hinges with the kit's
// own spring and free-spinning motor, fixed joints as fixed constraints; breaks from the impulse
// threshold Bullet gives every constraint.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <utility>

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

// Keeps the distance between two pivots (in the bodies' centre-of-mass frames) within a band: one
// row along the line between them, pulling only past the maximum and pushing only below the minimum.
class DistanceConstraint final : public btTypedConstraint
{
public:
    DistanceConstraint(btRigidBody& a, btRigidBody& b) : btTypedConstraint(POINT2POINT_CONSTRAINT_TYPE, a, b)
    {
    }

    btVector3 pivots[2] = {btVector3(0, 0, 0), btVector3(0, 0, 0)};
    float minDistance = 0.0f, maxDistance = 0.0f;
    bool useMin = false, useMax = false;

    // World pivots, the unit direction from B's to A's, and the distance.
    void Measure(btVector3& a, btVector3& b, btVector3& direction, float& distance) const
    {
        a = m_rbA.getCenterOfMassTransform() * pivots[0];
        b = m_rbB.getCenterOfMassTransform() * pivots[1];
        direction = a - b;
        distance = direction.length();
        direction = distance > 1e-6f ? direction / distance : btVector3(0, 1, 0);
    }

    // A minimum of 0 can never be undercut: it guards nothing (and at zero length the direction the row
    // would push along is made up, so it would hold the anchors together against it).
    bool HoldsMin() const { return useMin && minDistance > 0.0f; }
    // The bound the row guards: the only one enabled, or the nearer of the two.
    bool GuardsMax(float d) const
    {
        return useMax && (!HoldsMin() || d > 0.5f * (minDistance + maxDistance));
    }

    // One row whenever a bound is held, so that a fast approach stops at the bound within the step
    // instead of overshooting it first: short of the bound it allows exactly the rest of the way.
    void getInfo1(btConstraintInfo1* info) override
    {
        const bool active = useMax || HoldsMin();
        info->m_numConstraintRows = active ? 1 : 0;
        info->nub = active ? 5 : 6;
    }

    void getInfo2(btConstraintInfo2* info) override
    {
        btVector3 a, b, n;
        float d;
        Measure(a, b, n, d);
        const btVector3 rA = a - m_rbA.getCenterOfMassPosition(), rB = b - m_rbB.getCenterOfMassPosition();
        for (int i = 0; i < 3; ++i)
        {
            info->m_J1linearAxis[i] = n[i];
            info->m_J2linearAxis[i] = -n[i];
        }
        const btVector3 angularA = rA.cross(n), angularB = rB.cross(n);
        for (int i = 0; i < 3; ++i)
        {
            info->m_J1angularAxis[i] = angularA[i];
            info->m_J2angularAxis[i] = -angularB[i];
        }
        if (GuardsMax(d))
        {
            const float gap = maxDistance - d; // negative past the bound
            info->m_constraintError[0] = info->fps * (gap < 0.0f ? info->erp : 1.0f) * gap;
            info->m_lowerLimit[0] = -SIMD_INFINITY;
            info->m_upperLimit[0] = 0.0f;
        }
        else
        {
            const float gap = minDistance - d; // positive inside the bound
            info->m_constraintError[0] = info->fps * (gap > 0.0f ? info->erp : 1.0f) * gap;
            info->m_lowerLimit[0] = 0.0f;
            info->m_upperLimit[0] = SIMD_INFINITY;
        }
    }

    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0.0f; }
};

// A spherical linear limit: the offset of A's anchor from B's, taken along the limited axes of A's
// frame only, kept within the radius by one row along it (Bullet's 6-DOF form limits each axis on its
// own, a box). The row stays while limited, as the distance row does, so that a fast approach stops
// at the bound within the step.
class RadialLimitConstraint final : public btTypedConstraint
{
public:
    RadialLimitConstraint(btRigidBody& a, btRigidBody& b)
        : btTypedConstraint(POINT2POINT_CONSTRAINT_TYPE, a, b)
    {
    }

    btTransform frameA = btTransform::getIdentity(); // in A's centre-of-mass frame
    btVector3 pivotB = btVector3(0, 0, 0);           // in B's centre-of-mass frame
    bool limited[3] = {false, false, false};
    float radius = 0.0f;

    bool Active() const { return limited[0] || limited[1] || limited[2]; }

    void getInfo1(btConstraintInfo1* info) override
    {
        info->m_numConstraintRows = Active() ? 1 : 0;
        info->nub = Active() ? 5 : 6;
    }

    void getInfo2(btConstraintInfo2* info) override
    {
        const btTransform worldA = m_rbA.getCenterOfMassTransform() * frameA;
        const btVector3 a = worldA.getOrigin(), b = m_rbB.getCenterOfMassTransform() * pivotB;
        const btVector3 offset = a - b;
        btVector3 along(0, 0, 0);
        for (int axis = 0; axis < 3; ++axis)
            if (limited[axis])
            {
                const btVector3 direction = worldA.getBasis().getColumn(axis);
                along += direction * offset.dot(direction);
            }
        float d = along.length();
        btVector3 n;
        if (d > 1e-6f)
            n = along / d;
        else
        {
            d = 0.0f;
            const int first = limited[0] ? 0 : limited[1] ? 1 : 2;
            n = worldA.getBasis().getColumn(first);
        }
        const btVector3 rA = a - m_rbA.getCenterOfMassPosition(), rB = b - m_rbB.getCenterOfMassPosition();
        const btVector3 angularA = rA.cross(n), angularB = rB.cross(n);
        for (int i = 0; i < 3; ++i)
        {
            info->m_J1linearAxis[i] = n[i];
            info->m_J2linearAxis[i] = -n[i];
            info->m_J1angularAxis[i] = angularA[i];
            info->m_J2angularAxis[i] = -angularB[i];
        }
        const float gap = radius - d; // negative past the bound
        info->m_constraintError[0] = info->fps * (gap < 0.0f ? info->erp : 1.0f) * gap;
        info->m_lowerLimit[0] = -SIMD_INFINITY;
        info->m_upperLimit[0] = 0.0f;
    }

    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0.0f; }
};

// The ball and socket's elliptic swing limit (a row of the kit's own; Bullet's cone lets a body held
// against the smaller of two unequal limits droop some degrees past it). The swing is measured as the
// kit measures it (MeasureRelative: a rotation vector about the two swing axes of B's frame) and held
// within the ellipse of the two limits by one row along the ellipse's normal, turned square to A's
// twist axis so that A's own twist never moves it. The row is there while the swing is within what
// the bodies' relative spin could cover in a step of the limit (short of it, it allows exactly the
// rest of the way, so a fast approach stops at the bound within the step), and not farther inside.
class SwingLimitConstraint final : public btTypedConstraint
{
public:
    SwingLimitConstraint(btRigidBody& a, btRigidBody& b)
        : btTypedConstraint(POINT2POINT_CONSTRAINT_TYPE, a, b)
    {
    }

    btTransform frameA = btTransform::getIdentity(); // the cone frames, in the centre-of-mass frames
    btTransform frameB = btTransform::getIdentity();
    float limit1 = 0.0f, limit2 = 0.0f; // radians about the swing-1 (Y) and swing-2 (Z) axes
    float stepTime = 0.05f;             // the coming step's length, seconds
    bool active = false;

    void getInfo1(btConstraintInfo1* info) override;
    void getInfo2(btConstraintInfo2* info) override;

    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0.0f; }

private:
    btVector3 m_Axis = btVector3(0, 1, 0); // the row's axis in the world, found by getInfo1
    float m_Gap = 0.0f;                    // radians left to the ellipse along its normal
};

// Our D6 frame (Z the axis, X the normal) as the cone's (X the twist axis, Y the swing-1 axis),
// turned about the twist axis by `twist`.
btTransform ConeFrame(const btTransform& frame, float twist)
{
    const btMatrix3x3 toCone(0, 1, 0, 0, 0, 1, 1, 0, 0); // columns: our Z, X and Y
    btTransform cone(frame.getBasis() * toCone, frame.getOrigin());
    cone.setBasis(cone.getBasis() * btMatrix3x3(btQuaternion(btVector3(1, 0, 0), twist)));
    return cone;
}

constexpr float kWidestSwing = 0.95f * kPI;

bool IsSoft(D6Motion motion, const JointLimit& limit)
{
    return motion == kD6Limited && limit.spring > 0.0f;
}

// The twist pair's lower and upper limit (given either way round).
const JointLimit& LowerTwist(const JointDescription& d)
{
    return d.low.value <= d.high.value ? d.low : d.high;
}

const JointLimit& UpperTwist(const JointDescription& d)
{
    return d.low.value <= d.high.value ? d.high : d.low;
}

// One swing soft and the other held (hard or locked): the cone's one swing range cannot hold the one
// and free the other.
bool SwingsMixed(const JointDescription& d)
{
    if (d.swing1Motion == kD6Free || d.swing2Motion == kD6Free)
        return false;
    return IsSoft(d.swing1Motion, d.swing1) != IsSoft(d.swing2Motion, d.swing2);
}

// The twist range Bullet holds hard, as a low and high angle (a soft side is opened; the kit pulls it
// back itself). The cone's twist limit is symmetric, so its second frame is turned to the range's
// centre.
void TwistRange(const JointDescription& d, float& low, float& high)
{
    low = std::clamp(std::min(d.low.value, d.high.value), -kPI, kPI);
    high = std::clamp(std::max(d.low.value, d.high.value), -kPI, kPI);
    if (IsSoft(d.twistMotion, LowerTwist(d)))
        low = -kWidestSwing;
    if (IsSoft(d.twistMotion, UpperTwist(d)))
        high = kWidestSwing;
}

float TwistCentre(const JointDescription& d)
{
    if (d.twistMotion != kD6Limited)
        return 0.0f;
    float low, high;
    TwistRange(d, low, high);
    return 0.5f * (low + high);
}

float SwingSpan(D6Motion motion, float limit)
{
    if (motion == kD6Locked)
        return 0.0f;
    return motion == kD6Free ? kWidestSwing : std::clamp(limit, 0.0f, kWidestSwing);
}

// Two hard swing limits of different sizes (neither locked): the kit holds their ellipse itself
// (SwingLimitConstraint) and Bullet's cone leaves the swing free.
constexpr float kSmallestOwnSwing = 1e-3f;

bool UsesSixDof(const JointDescription& d);

bool HoldsOwnEllipse(const JointDescription& d)
{
    if (d.type != kJointD6 || UsesSixDof(d) || d.swing1Motion != kD6Limited || d.swing2Motion != kD6Limited ||
        IsSoft(d.swing1Motion, d.swing1) || IsSoft(d.swing2Motion, d.swing2))
        return false;
    const float swing1 = SwingSpan(kD6Limited, d.swing1.value),
                swing2 = SwingSpan(kD6Limited, d.swing2.value);
    return swing1 >= kSmallestOwnSwing && swing2 >= kSmallestOwnSwing && std::fabs(swing1 - swing2) > 1e-4f;
}

void ConeSpans(const JointDescription& d, float& swing1, float& swing2, float& twist)
{
    swing1 = IsSoft(d.swing1Motion, d.swing1) ? kWidestSwing : SwingSpan(d.swing1Motion, d.swing1.value);
    swing2 = IsSoft(d.swing2Motion, d.swing2) ? kWidestSwing : SwingSpan(d.swing2Motion, d.swing2.value);
    if (HoldsOwnEllipse(d))
        swing1 = swing2 = kWidestSwing;
    if (d.twistMotion == kD6Locked)
        twist = 0.0f;
    else if (d.twistMotion == kD6Free)
        twist = 2.0f * kPI; // never reached: the twist angle stays within -pi..pi
    else
    {
        float low, high;
        TwistRange(d, low, high);
        twist = 0.5f * (high - low);
    }
}

// A D6 joint with a linear motion that is not locked (or with mixed swings) is a 6-DOF constraint, else
// a cone twist.
bool UsesSixDof(const JointDescription& d)
{
    if (d.type != kJointD6)
        return false;
    for (D6Motion motion : d.linearMotion)
        if (motion != kD6Locked)
            return true;
    return SwingsMixed(d);
}

// Actor 0's frame in actor 1's (both X along the twist axis): the twist about X, the swing after it
// as a rotation vector (about Y, swing 1, and Z, swing 2) and the anchor.
struct RelativePose
{
    float twist;
    btVector3 swing;
    btVector3 position;
};

RelativePose MeasureRelative(const btTransform& relative)
{
    btQuaternion q = relative.getRotation();
    if (q.getW() < 0.0f)
        q = -q;
    RelativePose r;
    const float length = std::sqrt(q.x() * q.x() + q.w() * q.w());
    const btQuaternion twist =
        length > 1e-6f ? btQuaternion(q.x() / length, 0, 0, q.w() / length) : btQuaternion::getIdentity();
    r.twist = 2.0f * std::atan2(twist.x(), twist.w());
    btQuaternion swing = q * twist.inverse();
    if (swing.getW() < 0.0f)
        swing = -swing;
    const btVector3 axis(swing.x(), swing.y(), swing.z());
    r.swing = axis.length2() > 1e-12f ? axis.normalized() * swing.getAngle() : btVector3(0, 0, 0);
    r.swing.setX(0.0f);
    r.position = relative.getOrigin();
    return r;
}

btQuaternion RelativeRotation(float twist, const btVector3& swing)
{
    const float angle = swing.length();
    const btQuaternion s = angle > 1e-9f ? btQuaternion(swing / angle, angle) : btQuaternion::getIdentity();
    return s * btQuaternion(btVector3(1, 0, 0), twist);
}

// The swing ellipse's radius along a unit direction (its Y and Z parts) for the two swing limits.
float EllipseRadius(float y, float z, float limit1, float limit2)
{
    float inverse = 0.0f;
    for (auto [part, limit] : {std::pair<float, float>(y, limit1), std::pair<float, float>(z, limit2)})
        if (part != 0.0f)
            inverse += limit > 1e-6f ? (part / limit) * (part / limit) : FLT_MAX;
    return inverse > 0.0f ? 1.0f / std::sqrt(inverse) : FLT_MAX;
}

void SwingLimitConstraint::getInfo1(btConstraintInfo1* info)
{
    info->m_numConstraintRows = 0;
    info->nub = 6;
    if (!active)
        return;
    const btTransform worldA = m_rbA.getCenterOfMassTransform() * frameA;
    const btTransform worldB = m_rbB.getCenterOfMassTransform() * frameB;
    const RelativePose r = MeasureRelative(worldB.inverse() * worldA);
    const float swing = r.swing.length();
    // The ellipse's outward normal where the swing's direction meets it (towards the nearer limit while
    // there is no swing), and how far inside it the swing is along that normal.
    btVector3 normal(0, limit1 <= limit2 ? 1.0f : 0.0f, limit1 <= limit2 ? 0.0f : 1.0f);
    m_Gap = std::min(limit1, limit2);
    if (swing > 1e-6f)
    {
        const btVector3 direction = r.swing / swing;
        const float radius = EllipseRadius(direction.y(), direction.z(), limit1, limit2);
        const btVector3 towards(0, direction.y() / (limit1 * limit1), direction.z() / (limit2 * limit2));
        normal = towards.normalized();
        m_Gap = (radius - swing) * direction.dot(normal);
    }
    constexpr float kNear = 0.01f; // radians
    const float reach = (m_rbA.getAngularVelocity() - m_rbB.getAngularVelocity()).length() * stepTime;
    if (m_Gap > 2.0f * reach + kNear)
        return;
    const btVector3 twistAxis = worldA.getBasis().getColumn(0);
    m_Axis = worldB.getBasis() * normal;
    m_Axis -= twistAxis * twistAxis.dot(m_Axis);
    m_Axis = m_Axis.length2() > 1e-12f ? m_Axis.normalized() : worldB.getBasis() * normal;
    info->m_numConstraintRows = 1;
    info->nub = 5;
}

void SwingLimitConstraint::getInfo2(btConstraintInfo2* info)
{
    for (int i = 0; i < 3; ++i)
    {
        info->m_J1angularAxis[i] = m_Axis[i];
        info->m_J2angularAxis[i] = -m_Axis[i];
    }
    info->m_constraintError[0] = info->fps * m_Gap;
    info->m_lowerLimit[0] = -SIMD_INFINITY;
    info->m_upperLimit[0] = 0.0f;
}

const char* CheckDrive(const JointDrive& drive)
{
    if (!IsFinite(drive.spring) || !IsFinite(drive.damping) || std::isnan(drive.forceLimit) ||
        drive.spring < 0.0f || drive.damping < 0.0f || drive.forceLimit < 0.0f)
        return "a drive's spring, damping or force limit is negative or not a number";
    return nullptr;
}

// A vector no longer than `limit`.
btVector3 Limited(const btVector3& v, float limit)
{
    const float length = v.length();
    return length > limit && length > 0.0f ? v * (limit / length) : v;
}

// A drive's impulse along one direction over a step, for an error, a target speed and the speed
// along it and the inverse mass (or inertia) the two bodies offer there: implicit (the spring acts on
// the error at the step's end), so that a stiff spring or a strong damper settles instead of
// overshooting from one step to the next, and a steady load held by a spring k sits load / k past its
// target. The damper acts on any drive; the target speed counts only on a velocity drive (else the
// damper stills it).
float DriveImpulse(uint32_t type, float spring, float damping, float error, float targetSpeed, float speed,
                   float inverseMass, float dt)
{
    if ((type & (kDrivePosition | kDriveVelocity)) == 0)
        return 0.0f;
    const float k = (type & kDrivePosition) ? spring : 0.0f;
    const float c = damping;
    if (k == 0.0f && c == 0.0f)
        return 0.0f;
    const float velocityError = ((type & kDriveVelocity) ? targetSpeed : 0.0f) - speed;
    return dt * (k * (error - dt * speed) + c * velocityError) / (1.0f + inverseMass * dt * (c + k * dt));
}

float StepLimit(float force, float dt)
{
    const float impulse = force * dt;
    return std::isfinite(impulse) ? impulse : FLT_MAX;
}
} // namespace

const char* JointObject::CheckDescription(const JointDescription& d)
{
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
    if (m_OwnLimit)
        m_Scene.World().removeConstraint(m_OwnLimit.get());
    m_OwnLimit.reset();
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
    m_BouncyStops = false;
    ActorObject* a = Kit(m_Description.actors[0]);
    ActorObject* b = Kit(m_Description.actors[1]);
    btRigidBody& bodyA = a->Body();
    btRigidBody& bodyB = b ? b->Body() : btTypedConstraint::getFixedBody();
    const btTransform frameA = BodyFrame(0), frameB = BodyFrame(1);
    if (m_Description.type == kJointRevolute)
        m_Constraint = std::make_unique<btHingeConstraint>(bodyA, bodyB, frameA, frameB);
    else if (UsesSixDof(m_Description))
        m_Constraint = std::make_unique<btGeneric6DofSpring2Constraint>(bodyA, bodyB, ConeFrame(frameA, 0.0f),
                                                                        ConeFrame(frameB, 0.0f));
    else if (m_Description.type == kJointD6)
        m_Constraint = std::make_unique<btConeTwistConstraint>(bodyA, bodyB, ConeFrame(frameA, 0.0f),
                                                               ConeFrame(frameB, TwistCentre(m_Description)));
    else if (m_Description.type == kJointDistance)
        m_Constraint = std::make_unique<DistanceConstraint>(bodyA, bodyB);
    else
        m_Constraint = std::make_unique<btFixedConstraint>(bodyA, bodyB, frameA, frameB);
    // Bullet's own break test is one impulse threshold for every row, linear or angular alike: the
    // kit reads the applied force and torque instead and tests each against its own limit.
    m_Constraint->setBreakingImpulseThreshold(SIMD_INFINITY);
    m_Feedback = btJointFeedback();
    m_Constraint->setJointFeedback(&m_Feedback);
    m_Constraint->enableFeedback(true);
    m_Scene.World().addConstraint(m_Constraint.get(), true);
    if (UsesSixDof(m_Description) || HoldsOwnEllipse(m_Description))
    {
        if (UsesSixDof(m_Description))
            m_OwnLimit = std::make_unique<RadialLimitConstraint>(bodyA, bodyB);
        else
            m_OwnLimit = std::make_unique<SwingLimitConstraint>(bodyA, bodyB);
        m_OwnLimitFeedback = btJointFeedback();
        m_OwnLimit->setJointFeedback(&m_OwnLimitFeedback);
        m_OwnLimit->enableFeedback(true);
        m_Scene.World().addConstraint(m_OwnLimit.get(), true);
    }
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
        if (ActorObject* object = Kit(actor); object && object->IsSimulated())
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
    else if (UsesSixDof(m_Description))
    {
        const JointDescription& d = m_Description;
        auto& six = static_cast<btGeneric6DofSpring2Constraint&>(*m_Constraint);
        six.setFrames(ConeFrame(frameA, 0.0f), ConeFrame(frameB, 0.0f));
        // Locked: 0..0; limited: the range; free: lower above upper.
        const auto range = [](D6Motion motion, float low, float high, btScalar& lower, btScalar& upper)
        {
            lower = motion == kD6Locked ? 0.0f : motion == kD6Limited ? low : 1.0f;
            upper = motion == kD6Locked ? 0.0f : motion == kD6Limited ? high : -1.0f;
        };
        btVector3 lower, upper;
        // Soft limits are the kit's own pull (SoftLimits): Bullet leaves those motions free.
        const auto held = [](D6Motion motion, const JointLimit& limit)
        { return IsSoft(motion, limit) ? kD6Free : motion; };
        // Two or three hard-limited axes share one sphere of the limit's radius (the radial row); the
        // 6-DOF form leaves them free.
        int hardLimited = 0;
        for (D6Motion motion : d.linearMotion)
            hardLimited += held(motion, d.linearLimit) == kD6Limited ? 1 : 0;
        const bool sphere = hardLimited >= 2;
        auto* radial = static_cast<RadialLimitConstraint*>(m_OwnLimit.get());
        for (int axis = 0; axis < 3; ++axis)
        {
            const D6Motion motion = held(d.linearMotion[axis], d.linearLimit);
            range(sphere && motion == kD6Limited ? kD6Free : motion, -d.linearLimit.value,
                  d.linearLimit.value, lower[axis], upper[axis]);
            if (radial)
                radial->limited[axis] = sphere && motion == kD6Limited;
        }
        if (radial)
        {
            radial->frameA = ConeFrame(frameA, 0.0f);
            radial->pivotB = frameB.getOrigin();
            radial->radius = d.linearLimit.value;
        }
        six.setLinearLowerLimit(lower);
        six.setLinearUpperLimit(upper);
        float twistLow, twistHigh;
        TwistRange(d, twistLow, twistHigh);
        const float swing1 = std::min(d.swing1.value, 0.49f * kPI),
                    swing2 = std::min(d.swing2.value, 0.95f * kPI);
        range(d.twistMotion, twistLow, twistHigh, lower[0], upper[0]);
        range(held(d.swing1Motion, d.swing1), -swing1, swing1, lower[1], upper[1]);
        range(held(d.swing2Motion, d.swing2), -swing2, swing2, lower[2], upper[2]);
        six.setAngularLowerLimit(lower);
        six.setAngularUpperLimit(upper);
        // The 6-DOF form's stops slow a motion down before it reaches them (a fifth of the gap a step):
        // where a limit bounces, its stop reaches the limit in one step, so the kit has an impact to
        // send back (SoftLimits, Bounce).
        const float twistBounce = std::max(LowerTwist(d).restitution, UpperTwist(d).restitution);
        const float bounces[6] = {d.linearLimit.restitution, d.linearLimit.restitution,
                                  d.linearLimit.restitution, twistBounce,
                                  d.swing1.restitution,      d.swing2.restitution};
        // Once set, a stop keeps its own value: back to the solver's own when none bounces any more.
        const bool bouncy =
            std::any_of(std::begin(bounces), std::end(bounces), [](float b) { return b > 0.0f; });
        if (bouncy || m_BouncyStops)
        {
            const float solverErp = m_Scene.World().getSolverInfo().m_erp;
            for (int axis = 0; axis < 6; ++axis)
                six.setParam(BT_CONSTRAINT_STOP_ERP, bounces[axis] > 0.0f ? 1.0f : solverErp, axis);
            m_BouncyStops = bouncy;
        }
    }
    else if (m_Description.type == kJointD6)
    {
        auto& cone = static_cast<btConeTwistConstraint&>(*m_Constraint);
        cone.setFrames(ConeFrame(frameA, 0.0f), ConeFrame(frameB, TwistCentre(m_Description)));
        float swing1 = 0.0f, swing2 = 0.0f, twist = 0.0f;
        ConeSpans(m_Description, swing1, swing2, twist);
        // The cone's first span is about its Z (our swing-2 axis), its second about its Y (swing 1).
        cone.setLimit(swing2, swing1, twist);
        if (auto* ellipse = static_cast<SwingLimitConstraint*>(m_OwnLimit.get()))
        {
            ellipse->active = HoldsOwnEllipse(m_Description);
            ellipse->frameA = ConeFrame(frameA, 0.0f);
            ellipse->frameB = ConeFrame(frameB, 0.0f);
            ellipse->limit1 = SwingSpan(kD6Limited, m_Description.swing1.value);
            ellipse->limit2 = SwingSpan(kD6Limited, m_Description.swing2.value);
        }
    }
    else if (m_Description.type == kJointDistance)
    {
        auto& distance = static_cast<DistanceConstraint&>(*m_Constraint);
        distance.pivots[0] = frameA.getOrigin();
        distance.pivots[1] = frameB.getOrigin();
        distance.minDistance = std::min(m_Description.minDistance, m_Description.maxDistance);
        distance.maxDistance = std::max(m_Description.minDistance, m_Description.maxDistance);
        distance.useMin = (m_Description.distanceFlags & kDistanceMinEnabled) != 0;
        distance.useMax = (m_Description.distanceFlags & kDistanceMaxEnabled) != 0;
    }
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
    if (m_OwnLimit && !UsesSixDof(m_Description))
        static_cast<SwingLimitConstraint&>(*m_OwnLimit).stepTime = dt;
    const JointDescription& d = m_Description;
    if (d.type == kJointDistance)
    {
        DistancePull(dt);
        return;
    }
    if (d.type == kJointD6)
    {
        Drive(dt);
        SoftLimits(dt);
        return;
    }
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

void JointObject::Drive(float dt)
{
    const JointDescription& d = m_Description;
    const bool slerp = (d.d6Flags & kD6SlerpDrive) != 0;
    const bool linear =
        d.linearDrives[0].driveType || d.linearDrives[1].driveType || d.linearDrives[2].driveType;
    const bool angular =
        slerp ? d.slerpDrive.driveType != 0 : (d.twistDrive.driveType || d.swingDrive.driveType);
    if (!linear && !angular)
        return;
    ActorObject* a = Kit(d.actors[0]);
    ActorObject* b = Kit(d.actors[1]);
    btRigidBody& bodyA = a->Body();
    btRigidBody* bodyB = b && b->IsSimulated() ? &b->Body() : nullptr;
    // Both frames in the world, X along the axis (as the drive targets name their axes).
    const btTransform worldA = bodyA.getWorldTransform() * ConeFrame(BodyFrame(0), 0.0f);
    const btTransform worldB =
        (b ? b->Body().getWorldTransform() : btTransform::getIdentity()) * ConeFrame(BodyFrame(1), 0.0f);
    const btMatrix3x3& basisB = worldB.getBasis();
    const btVector3 anchor = worldA.getOrigin();
    const btVector3 velocityA = bodyA.getVelocityInLocalPoint(anchor - bodyA.getCenterOfMassPosition());
    const btVector3 velocityB =
        b ? b->Body().getVelocityInLocalPoint(anchor - b->Body().getCenterOfMassPosition())
          : btVector3(0, 0, 0);
    const btVector3 spinA = bodyA.getAngularVelocity();
    const btVector3 spinB = b ? b->Body().getAngularVelocity() : btVector3(0, 0, 0);
    const float inverseMass =
        (a->IsSimulated() ? bodyA.getInvMass() : 0.0f) + (bodyB ? bodyB->getInvMass() : 0.0f);
    const auto inverseInertia = [&](const btVector3& axis)
    {
        float w = a->IsSimulated() ? axis.dot(bodyA.getInvInertiaTensorWorld() * axis) : 0.0f;
        if (bodyB)
            w += axis.dot(bodyB->getInvInertiaTensorWorld() * axis);
        return w;
    };
    btVector3 impulse(0, 0, 0), angularImpulse(0, 0, 0);
    if (linear && inverseMass > 0.0f)
    {
        // Actor 0's anchor and its velocity in actor 1's frame.
        const btVector3 position = worldB.inverse() * anchor;
        const btVector3 velocity = basisB.transpose() * (velocityA - velocityB);
        for (int axis = 0; axis < 3; ++axis)
        {
            const JointDrive& drive = d.linearDrives[axis];
            const float j =
                DriveImpulse(drive.driveType, drive.spring, drive.damping,
                             ToBullet(d.drivePosition)[axis] - position[axis],
                             ToBullet(d.driveLinearVelocity)[axis], velocity[axis], inverseMass, dt);
            impulse += basisB.getColumn(axis) * std::clamp(j, -drive.forceLimit * dt, drive.forceLimit * dt);
        }
    }
    if (angular)
    {
        // The turn that takes actor 0's frame (relative to actor 1's) to the target, in actor 1's frame.
        const btQuaternion relative = worldB.getRotation().inverse() * worldA.getRotation();
        btQuaternion error = ToBullet(d.driveOrientation).normalized() * relative.inverse();
        if (error.getW() < 0.0f)
            error = -error; // the short way round
        const float angle = error.getAngle();
        const btVector3 turn = angle > 1e-6f ? error.getAxis() * angle : btVector3(0, 0, 0);
        const btVector3 spin = basisB.transpose() * (spinA - spinB);
        btVector3 local(0, 0, 0);
        for (int axis = 0; axis < 3; ++axis)
        {
            const JointDrive& drive = slerp ? d.slerpDrive : axis == 0 ? d.twistDrive : d.swingDrive;
            const float w = inverseInertia(basisB.getColumn(axis));
            if (w > 0.0f)
                local[axis] = DriveImpulse(drive.driveType, drive.spring, drive.damping, turn[axis],
                                           ToBullet(d.driveAngularVelocity)[axis], spin[axis], w, dt);
            if (!slerp)
                local[axis] = std::clamp(local[axis], -drive.forceLimit * dt, drive.forceLimit * dt);
        }
        if (slerp)
            local = Limited(local, d.slerpDrive.forceLimit * dt);
        angularImpulse = basisB * local;
    }
    if (a->IsSimulated())
    {
        bodyA.applyCentralImpulse(impulse);
        bodyA.applyTorqueImpulse(angularImpulse);
        bodyA.activate(true);
    }
    if (bodyB)
    {
        bodyB->applyCentralImpulse(-impulse);
        bodyB->applyTorqueImpulse(-angularImpulse);
        bodyB->activate(true);
    }
}

void JointObject::DistancePull(float dt)
{
    const JointDescription& d = m_Description;
    if (!(d.distanceFlags & kDistanceSpringEnabled) || (d.spring <= 0.0f && d.damper <= 0.0f))
        return;
    const auto& constraint = static_cast<const DistanceConstraint&>(*m_Constraint);
    btVector3 a, b, n;
    float distance;
    constraint.Measure(a, b, n, distance);
    float outside = 0.0f;
    if (constraint.useMax && distance > constraint.maxDistance)
        outside = distance - constraint.maxDistance;
    else if (constraint.useMin && distance < constraint.minDistance)
        outside = distance - constraint.minDistance;
    if (outside == 0.0f)
        return;
    ActorObject* actorA = Kit(d.actors[0]);
    ActorObject* actorB = Kit(d.actors[1]);
    btRigidBody& bodyA = actorA->Body();
    const btVector3 rA = a - bodyA.getCenterOfMassPosition();
    btVector3 speed = bodyA.getVelocityInLocalPoint(rA);
    if (actorB)
        speed -= actorB->Body().getVelocityInLocalPoint(b - actorB->Body().getCenterOfMassPosition());
    // Pulls A towards the band (and B the other way), damped along the line.
    const float force = -(d.spring * outside + d.damper * speed.dot(n));
    bodyA.applyImpulse(n * (force * dt), rA);
    bodyA.activate(true);
    if (actorB && actorB->IsSimulated())
        actorB->Body().applyImpulse(n * (-force * dt), b - actorB->Body().getCenterOfMassPosition());
}

bool JointObject::AfterStep()
{
    if (!m_Constraint)
        return false;
    float limit = 0.0f;
    if (!m_Constraint->isEnabled() || PastBreakLimits(limit))
    {
        m_BrokenLimit = limit;
        m_Bounces.clear();
        Unbind();
        m_State = kJointBroken;
        return true;
    }
    Bounce();
    Project();
    return false;
}

bool JointObject::PastBreakLimits(float& limit) const
{
    const JointDescription& d = m_Description;
    if (d.maxForce >= FLT_MAX && d.maxTorque >= FLT_MAX)
        return false;
    const ActorObject* a = Kit(d.actors[0]);
    if (!a)
        return false;
    btVector3 force = m_Feedback.m_appliedForceBodyA, torqueAtCentre = m_Feedback.m_appliedTorqueBodyA;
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
    const btVector3 torque = torqueAtCentre - lever.cross(force);
    const bool forcePassed = force.length() > d.maxForce;
    const bool torquePassed = torque.length() > d.maxTorque;
    if (!forcePassed && !torquePassed)
        return false;
    limit = forcePassed && torquePassed ? std::min(d.maxForce, d.maxTorque)
            : forcePassed               ? d.maxForce
                                        : d.maxTorque;
    return true;
}

void JointObject::WorldFrames(btTransform& worldA, btTransform& worldB) const
{
    const ActorObject* a = Kit(m_Description.actors[0]);
    const ActorObject* b = Kit(m_Description.actors[1]);
    worldA = a->Body().getWorldTransform() * ConeFrame(BodyFrame(0), 0.0f);
    worldB = (b ? b->Body().getWorldTransform() : btTransform::getIdentity()) * ConeFrame(BodyFrame(1), 0.0f);
}

JointObject::Pair JointObject::Bodies() const
{
    ActorObject* a = Kit(m_Description.actors[0]);
    ActorObject* b = Kit(m_Description.actors[1]);
    Pair pair;
    pair.a = a && a->IsSimulated() ? &a->Body() : nullptr;
    pair.b = b && b->IsSimulated() ? &b->Body() : nullptr;
    return pair;
}

// Relative speeds (actor 0 against actor 1) and what the two bodies give along a direction.
btVector3 JointObject::Pair::Spin(const JointObject& joint) const
{
    const ActorObject* a = Kit(joint.m_Description.actors[0]);
    const ActorObject* b = Kit(joint.m_Description.actors[1]);
    return a->Body().getAngularVelocity() - (b ? b->Body().getAngularVelocity() : btVector3(0, 0, 0));
}

btVector3 JointObject::Pair::Velocity(const JointObject& joint, const btVector3& at) const
{
    const ActorObject* a = Kit(joint.m_Description.actors[0]);
    const ActorObject* b = Kit(joint.m_Description.actors[1]);
    btVector3 v = a->Body().getVelocityInLocalPoint(at - a->Body().getCenterOfMassPosition());
    if (b)
        v -= b->Body().getVelocityInLocalPoint(at - b->Body().getCenterOfMassPosition());
    return v;
}

float JointObject::Pair::InverseInertia(const btVector3& axis) const
{
    float w = 0.0f;
    for (const btRigidBody* body : {a, b})
        if (body)
            w += axis.dot(body->getInvInertiaTensorWorld() * axis);
    return w;
}

float JointObject::Pair::InverseMass() const
{
    return (a ? a->getInvMass() : 0.0f) + (b ? b->getInvMass() : 0.0f);
}

void JointObject::Pair::Push(const btVector3& impulse, bool angular) const
{
    if (a)
    {
        angular ? a->applyTorqueImpulse(impulse) : a->applyCentralImpulse(impulse);
        a->activate(true);
    }
    if (b)
    {
        angular ? b->applyTorqueImpulse(-impulse) : b->applyCentralImpulse(-impulse);
        b->activate(true);
    }
}

void JointObject::SoftLimits(float dt)
{
    m_Bounces.clear();
    const JointDescription& d = m_Description;
    bool any = false;
    for (const JointLimit* limit : {&d.low, &d.high, &d.swing1, &d.swing2, &d.linearLimit})
        any = any || limit->spring > 0.0f || limit->restitution > 0.0f;
    if (!any)
        return; // every limit hard and dead (Bullet's own)
    const Pair bodies = Bodies();
    if (!bodies.a && !bodies.b)
        return;
    btTransform worldA, worldB;
    WorldFrames(worldA, worldB);
    const btMatrix3x3& basisB = worldB.getBasis();
    const RelativePose r = MeasureRelative(worldB.inverse() * worldA);
    const btVector3 spin = bodies.Spin(*this);
    const btVector3 velocity = bodies.Velocity(*this, worldA.getOrigin());
    // Past a soft limit: the spring and damper pull back along the direction (in actor 1's frame).
    const auto pull = [&](const btVector3& local, bool angular, float excess, const JointLimit& limit)
    {
        const btVector3 n = basisB * local;
        const float w = angular ? bodies.InverseInertia(n) : bodies.InverseMass();
        if (w <= 0.0f)
            return;
        // Gravity joins the speed in the step (the pushes of the kit's own are in it already).
        float speed = n.dot(angular ? spin : velocity);
        if (!angular)
            speed += n.dot((bodies.a ? bodies.a->getGravity() : btVector3(0, 0, 0)) -
                           (bodies.b ? bodies.b->getGravity() : btVector3(0, 0, 0))) *
                     dt;
        const float j =
            DriveImpulse(kDrivePosition, limit.spring, limit.damping, -excess, 0.0f, speed, w, dt);
        bodies.Push(n * j, angular);
    };
    // A hard limit that this step may meet: remember the speed it comes with (gap: what is left to it).
    const auto meet = [&](const btVector3& into, bool angular, float gap, const JointLimit& limit)
    {
        if (limit.restitution <= 0.0f)
            return;
        const float speed = (basisB * into).dot(angular ? spin : velocity);
        if (speed > 0.0f && speed * dt >= gap)
            m_Bounces.push_back(PendingBounce{into, angular, speed, std::min(limit.restitution, 1.0f)});
    };
    const btVector3 axes[3] = {btVector3(1, 0, 0), btVector3(0, 1, 0), btVector3(0, 0, 1)};
    const bool sixDof = UsesSixDof(d);
    if (d.twistMotion == kD6Limited)
    {
        const JointLimit &lower = LowerTwist(d), &upper = UpperTwist(d);
        if (lower.spring > 0.0f && r.twist < lower.value)
            pull(axes[0], true, r.twist - lower.value, lower);
        else if (upper.spring > 0.0f && r.twist > upper.value)
            pull(axes[0], true, r.twist - upper.value, upper);
        if (lower.spring <= 0.0f)
            meet(-axes[0], true, r.twist - lower.value, lower);
        if (upper.spring <= 0.0f)
            meet(axes[0], true, upper.value - r.twist, upper);
    }
    const D6Motion swingMotions[2] = {d.swing1Motion, d.swing2Motion};
    const JointLimit* swingLimits[2] = {&d.swing1, &d.swing2};
    for (int i = 0; i < 2; ++i)
    {
        const float angle = r.swing[i + 1];
        const JointLimit& limit = *swingLimits[i];
        if (IsSoft(swingMotions[i], limit) && std::fabs(angle) > limit.value)
            pull(axes[i + 1], true, angle - std::copysign(limit.value, angle), limit);
        else if (sixDof && swingMotions[i] == kD6Limited)
        {
            meet(axes[i + 1], true, limit.value - angle, limit);
            meet(-axes[i + 1], true, angle + limit.value, limit);
        }
    }
    // The cone's hard swing is an ellipse: met along the swing's own direction.
    const float swing = r.swing.length();
    if (!sixDof && swing > 1e-6f && d.swing1Motion == kD6Limited && d.swing2Motion == kD6Limited &&
        !IsSoft(d.swing1Motion, d.swing1))
    {
        const btVector3 direction = r.swing / swing;
        const JointLimit& limit = std::fabs(direction.y()) >= std::fabs(direction.z()) ? d.swing1 : d.swing2;
        meet(direction, true,
             EllipseRadius(direction.y(), direction.z(), d.swing1.value, d.swing2.value) - swing, limit);
    }
    if (sixDof)
    {
        const JointLimit& limit = d.linearLimit;
        btVector3 limited(0, 0, 0);
        int count = 0;
        for (int axis = 0; axis < 3; ++axis)
            if (d.linearMotion[axis] == kD6Limited)
            {
                ++count;
                limited[axis] = r.position[axis];
            }
        const float reach = limited.length();
        if (limit.spring > 0.0f && reach > limit.value && reach > 0.0f)
            pull(limited / reach, false, reach - limit.value, limit);
        else if (limit.spring <= 0.0f && count >= 2 && reach > 0.0f)
            meet(limited / reach, false, limit.value - reach, limit); // the sphere's one bound
        else if (limit.spring <= 0.0f)
            for (int axis = 0; axis < 3; ++axis)
                if (d.linearMotion[axis] == kD6Limited)
                {
                    meet(axes[axis], false, limit.value - r.position[axis], limit);
                    meet(-axes[axis], false, r.position[axis] + limit.value, limit);
                }
    }
}

void JointObject::Bounce()
{
    if (m_Bounces.empty())
        return;
    const Pair bodies = Bodies();
    btTransform worldA, worldB;
    WorldFrames(worldA, worldB);
    const btVector3 spin = bodies.Spin(*this);
    const btVector3 velocity = bodies.Velocity(*this, worldA.getOrigin());
    for (const PendingBounce& bounce : m_Bounces)
    {
        const btVector3 n = worldB.getBasis() * bounce.into;
        const float now = n.dot(bounce.angular ? spin : velocity);
        // Only where the limit stopped it (the cone's limit acts once the motion is past it, a step
        // later: the next step meets it again).
        if (now > 0.9f * bounce.speed)
            continue;
        const float change = -bounce.restitution * bounce.speed - now;
        const float w = bounce.angular ? bodies.InverseInertia(n) : bodies.InverseMass();
        if (change < 0.0f && w > 0.0f)
            bodies.Push(n * (change / w), bounce.angular);
    }
    m_Bounces.clear();
}

void JointObject::Project()
{
    const JointDescription& d = m_Description;
    if ((d.projectionMode != kProjectionAnchorAndTurn && d.projectionMode != kProjectionAnchorOnly) ||
        d.type == kJointDistance)
        return;
    const Pair bodies = Bodies();
    if (!bodies.a && !bodies.b)
        return;
    btTransform worldA, worldB;
    WorldFrames(worldA, worldB);
    const btTransform relative = worldB.inverse() * worldA;
    const RelativePose r = MeasureRelative(relative);
    // What the motions allow: locked to 0, hard limits clamped, soft limits and free motions as they are.
    D6Motion linear[3] = {kD6Locked, kD6Locked, kD6Locked};
    D6Motion twist = kD6Locked, swings[2] = {kD6Locked, kD6Locked};
    float twistLow = 0.0f, twistHigh = 0.0f;
    if (d.type == kJointD6)
    {
        std::copy(std::begin(d.linearMotion), std::end(d.linearMotion), linear);
        for (D6Motion& motion : linear)
            if (motion == kD6Limited && d.linearLimit.spring > 0.0f)
                motion = kD6Free;
        twist = d.twistMotion;
        twistLow = IsSoft(twist, LowerTwist(d)) ? -FLT_MAX : LowerTwist(d).value;
        twistHigh = IsSoft(twist, UpperTwist(d)) ? FLT_MAX : UpperTwist(d).value;
        swings[0] = IsSoft(d.swing1Motion, d.swing1) ? kD6Free : d.swing1Motion;
        swings[1] = IsSoft(d.swing2Motion, d.swing2) ? kD6Free : d.swing2Motion;
    }
    else if (d.type == kJointRevolute)
    {
        twist = (d.revoluteFlags & kRevoluteLimit) ? kD6Limited : kD6Free;
        twistLow = std::min(d.low.value, d.high.value);
        twistHigh = std::max(d.low.value, d.high.value);
    }
    float allowedTwist = r.twist;
    if (twist == kD6Locked)
        allowedTwist = 0.0f;
    else if (twist == kD6Limited)
        allowedTwist = std::clamp(r.twist, twistLow, twistHigh);
    btVector3 allowedSwing = r.swing;
    const float swingLimits[2] = {d.swing1.value, d.swing2.value};
    for (int i = 0; i < 2; ++i)
        if (swings[i] == kD6Locked)
            allowedSwing[i + 1] = 0.0f;
    if (d.type == kJointD6 && !UsesSixDof(d) && swings[0] == kD6Limited && swings[1] == kD6Limited)
    {
        const float swing = allowedSwing.length();
        if (swing > 1e-6f)
        {
            const float radius = EllipseRadius(allowedSwing.y() / swing, allowedSwing.z() / swing,
                                               swingLimits[0], swingLimits[1]);
            if (swing > radius)
                allowedSwing *= radius / swing;
        }
    }
    else
        for (int i = 0; i < 2; ++i)
            if (swings[i] == kD6Limited)
                allowedSwing[i + 1] = std::clamp(allowedSwing[i + 1], -swingLimits[i], swingLimits[i]);
    btVector3 allowedPosition = r.position, limitedPart(0, 0, 0);
    int limitedCount = 0;
    for (int axis = 0; axis < 3; ++axis)
        if (linear[axis] == kD6Locked)
            allowedPosition[axis] = 0.0f;
        else if (linear[axis] == kD6Limited)
        {
            ++limitedCount;
            limitedPart[axis] = r.position[axis];
            allowedPosition[axis] = std::clamp(r.position[axis], -d.linearLimit.value, d.linearLimit.value);
        }
    // Two or three limited axes share a sphere: back onto it along the limited part.
    if (limitedCount >= 2 && limitedPart.length() > d.linearLimit.value)
    {
        const btVector3 onSphere = limitedPart * (d.linearLimit.value / limitedPart.length());
        for (int axis = 0; axis < 3; ++axis)
            if (linear[axis] == kD6Limited)
                allowedPosition[axis] = onSphere[axis];
    }

    btTransform target = relative;
    const btQuaternion allowedRotation = RelativeRotation(allowedTwist, allowedSwing);
    const btQuaternion turn = allowedRotation * relative.getRotation().inverse();
    float turnAngle = turn.getAngle();
    if (turnAngle > kPI)
        turnAngle = 2.0f * kPI - turnAngle;
    const bool turns = d.projectionMode == kProjectionAnchorAndTurn && turnAngle > d.projectionAngle;
    const btVector3 shift = allowedPosition - r.position;
    const bool shifts = shift.length() > d.projectionDistance;
    if (!turns && !shifts)
        return;
    if (turns)
        target.setRotation(allowedRotation);
    if (shifts)
        target.setOrigin(allowedPosition);
    // The correction's directions in the world (for actor 0; actor 1 moves the other way).
    const btVector3 shiftWorld = worldB.getBasis() * shift;
    btVector3 turnAxis = worldB.getBasis() * btVector3(turn.x(), turn.y(), turn.z());
    if (turn.getW() < 0.0f)
        turnAxis = -turnAxis;
    const btVector3 spin = bodies.Spin(*this);
    const btVector3 velocity = bodies.Velocity(*this, worldA.getOrigin());
    btRigidBody* moved = bodies.a ? bodies.a : bodies.b;
    const float sign = bodies.a ? 1.0f : -1.0f;
    ActorObject* actor = Kit(m_Description.actors[bodies.a ? 0 : 1]);
    const btTransform frame = ConeFrame(BodyFrame(bodies.a ? 0 : 1), 0.0f);
    if (bodies.a)
        actor->PlaceBody(worldB * target * frame.inverse());
    else
        actor->PlaceBody(worldA * target.inverse() * frame.inverse());
    // No speed left along the correction that would carry the joint apart again.
    if (shifts && shift.length2() > 0.0f)
    {
        const btVector3 n = shiftWorld.normalized();
        const float apart = -n.dot(velocity);
        if (apart > 0.0f)
            moved->setLinearVelocity(moved->getLinearVelocity() + n * (sign * apart));
    }
    if (turns && turnAxis.length2() > 1e-12f)
    {
        const btVector3 n = turnAxis.normalized();
        const float apart = -n.dot(spin);
        if (apart > 0.0f)
            moved->setAngularVelocity(moved->getAngularVelocity() + n * (sign * apart));
    }
    moved->activate(true);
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
        const float impulse = StepLimit(joint->GetBrokenLimit(), dt);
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
