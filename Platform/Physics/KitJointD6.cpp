// Platform/Physics/KitJointD6.cpp
// The D6 kind (PhysicsKit.h, "Joints"): a Bullet cone twist when every linear motion is locked and
// the swings agree, else a 6-DOF constraint; the limit rows of the kit's own (the 6-DOF form's
// spherical linear limit, the cone's elliptic swing limit); how the kit measures a pose relative to
// the other side; the drives, the soft limits and the bounces off hard ones.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <utility>

#include "Platform/Physics/KitJointShared.h"

namespace PhysicsKit
{
namespace
{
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

constexpr float kWidestSwing = 0.95f * kPI;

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

float SwingSpan(D6Motion motion, float limit)
{
    if (motion == kD6Locked)
        return 0.0f;
    return motion == kD6Free ? kWidestSwing : std::clamp(limit, 0.0f, kWidestSwing);
}

// The smallest swing limit the kit's own ellipse holds (HoldsOwnEllipse).
constexpr float kSmallestOwnSwing = 1e-3f;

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
} // namespace

btTransform ConeFrame(const btTransform& frame, float twist)
{
    const btMatrix3x3 toCone(0, 1, 0, 0, 0, 1, 1, 0, 0); // columns: our Z, X and Y
    btTransform cone(frame.getBasis() * toCone, frame.getOrigin());
    cone.setBasis(cone.getBasis() * btMatrix3x3(btQuaternion(btVector3(1, 0, 0), twist)));
    return cone;
}

bool IsSoft(D6Motion motion, const JointLimit& limit)
{
    return motion == kD6Limited && limit.spring > 0.0f;
}

const JointLimit& LowerTwist(const JointDescription& d)
{
    return d.low.value <= d.high.value ? d.low : d.high;
}

const JointLimit& UpperTwist(const JointDescription& d)
{
    return d.low.value <= d.high.value ? d.high : d.low;
}

float TwistCentre(const JointDescription& d)
{
    if (d.twistMotion != kD6Limited)
        return 0.0f;
    float low, high;
    TwistRange(d, low, high);
    return 0.5f * (low + high);
}

bool HoldsOwnEllipse(const JointDescription& d)
{
    if (d.type != kJointD6 || UsesSixDof(d) || d.swing1Motion != kD6Limited || d.swing2Motion != kD6Limited ||
        IsSoft(d.swing1Motion, d.swing1) || IsSoft(d.swing2Motion, d.swing2))
        return false;
    const float swing1 = SwingSpan(kD6Limited, d.swing1.value),
                swing2 = SwingSpan(kD6Limited, d.swing2.value);
    return swing1 >= kSmallestOwnSwing && swing2 >= kSmallestOwnSwing && std::fabs(swing1 - swing2) > 1e-4f;
}

bool UsesSixDof(const JointDescription& d)
{
    if (d.type != kJointD6)
        return false;
    for (D6Motion motion : d.linearMotion)
        if (motion != kD6Locked)
            return true;
    return SwingsMixed(d);
}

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

std::unique_ptr<btTypedConstraint> MakeRadialLimitRow(btRigidBody& a, btRigidBody& b)
{
    return std::make_unique<RadialLimitConstraint>(a, b);
}

std::unique_ptr<btTypedConstraint> MakeSwingLimitRow(btRigidBody& a, btRigidBody& b)
{
    return std::make_unique<SwingLimitConstraint>(a, b);
}

void JointObject::MapSixDofFrames(const btTransform& frameA, const btTransform& frameB)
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
        range(sphere && motion == kD6Limited ? kD6Free : motion, -d.linearLimit.value, d.linearLimit.value,
              lower[axis], upper[axis]);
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
    const bool bouncy = std::any_of(std::begin(bounces), std::end(bounces), [](float b) { return b > 0.0f; });
    if (bouncy || m_BouncyStops)
    {
        const float solverErp = m_Scene.World().getSolverInfo().m_erp;
        for (int axis = 0; axis < 6; ++axis)
            six.setParam(BT_CONSTRAINT_STOP_ERP, bounces[axis] > 0.0f ? 1.0f : solverErp, axis);
        m_BouncyStops = bouncy;
    }
}

void JointObject::MapConeFrames(const btTransform& frameA, const btTransform& frameB)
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

void JointObject::D6BeforeStep(float dt)
{
    if (m_OwnLimit && !UsesSixDof(m_Description))
        static_cast<SwingLimitConstraint&>(*m_OwnLimit).stepTime = dt;
    Drive(dt);
    SoftLimits(dt);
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
    ActorObject* a = ActorOf(d.actors[0]);
    ActorObject* b = ActorOf(d.actors[1]);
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

} // namespace PhysicsKit
