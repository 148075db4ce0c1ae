// Platform/Physics/KitJointProjection.cpp
// Projection (PhysicsKit.h, "Joints"): after a step, a revolute or D6 joint whose body strayed past
// what its motions allow by more than the projection distance or angle is moved back onto it, and
// loses the speed that would carry it apart again.
#include <algorithm>
#include <cfloat>
#include <iterator>

#include "Platform/Physics/KitJointShared.h"

namespace PhysicsKit
{
// Measures frame A's pose relative to frame B, splits it into position, twist and swing, and
// brings each back to the nearest value the motions allow. If the remaining error exceeds the
// projection distance or angle, one body is placed so that the joint fits again. The speed that
// opposes the correction is then cancelled.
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
    // A's frame seen from B's, so worldA equals worldB * relative. Everything clamped below is in
    // B's frame.
    const btTransform relative = worldB.inverse() * worldA;
    const RelativePose r = MeasureRelative(relative);
    // What the motions allow: locked to 0, hard limits clamped, soft limits and free motions as they are.
    D6Motion linear[3] = {kD6Locked, kD6Locked, kD6Locked};
    D6Motion twist = kD6Locked, swings[2] = {kD6Locked, kD6Locked};
    float twistLow = 0.0f, twistHigh = 0.0f;
    if (d.type == kJointD6)
    {
        std::copy(std::begin(d.linearMotion), std::end(d.linearMotion), linear);
        // A soft linear limit counts as free here, since its spring needs room to stretch past the
        // limit.
        for (D6Motion& motion : linear)
            if (motion == kD6Limited && d.linearLimit.spring > 0.0f)
                motion = kD6Free;
        twist = d.twistMotion;
        // A soft end opens only its own side. With a soft lower end and a hard upper end of 0.5,
        // the twist is still clamped at 0.5.
        twistLow = IsSoft(twist, LowerTwist(d)) ? -FLT_MAX : LowerTwist(d).value;
        twistHigh = IsSoft(twist, UpperTwist(d)) ? FLT_MAX : UpperTwist(d).value;
        swings[0] = IsSoft(d.swing1Motion, d.swing1) ? kD6Free : d.swing1Motion;
        swings[1] = IsSoft(d.swing2Motion, d.swing2) ? kD6Free : d.swing2Motion;
    }
    else if (d.type == kJointRevolute)
    {
        twist = (d.revoluteFlags & kRevoluteLimit) ? kD6Limited : kD6Free;
        // Sorted because std::clamp needs its lower bound not to exceed the upper one.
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
    // Swing 1 is the vector's y and swing 2 its z, hence the i + 1.
    for (int i = 0; i < 2; ++i)
        if (swings[i] == kD6Locked)
            allowedSwing[i + 1] = 0.0f;
    // Two limited swings share one elliptical bound, so the swing is shortened along its own
    // direction: a length of 0.8 with a radius of 0.4 is halved. Otherwise each swing is clamped
    // alone.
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
        // With a limit of 1, an offset of (3, 4) has length 5 and becomes (0.6, 0.8). The clamp
        // per axis would leave (1, 1), still outside the sphere.
        const btVector3 onSphere = limitedPart * (d.linearLimit.value / limitedPart.length());
        for (int axis = 0; axis < 3; ++axis)
            if (linear[axis] == kD6Limited)
                allowedPosition[axis] = onSphere[axis];
    }

    // Starts from the measured pose, so whichever part is within tolerance keeps its value.
    btTransform target = relative;
    const btQuaternion allowedRotation = RelativeRotation(allowedTwist, allowedSwing);
    const btQuaternion turn = allowedRotation * relative.getRotation().inverse();
    // A quaternion and its negative are the same rotation, so an angle of 350 degrees is really 10
    // the other way. The axis is flipped below for the same reason.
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
    // Both speeds are read before PlaceBody, at the pose the correction was measured from.
    const btVector3 spin = bodies.Spin(*this);
    const btVector3 velocity = bodies.Velocity(*this, worldA.getOrigin());
    btRigidBody* moved = bodies.a ? bodies.a : bodies.b;
    const float sign = bodies.a ? 1.0f : -1.0f;
    ActorObject* actor = ActorOf(m_Description.actors[bodies.a ? 0 : 1]);
    const btTransform frame = ConeFrame(BodyFrame(bodies.a ? 0 : 1), 0.0f);
    // Only one body moves, actor 0's if there is one. The other frame stays fixed, and the inverse
    // of the body's own joint frame turns the wanted joint pose into a body pose.
    if (bodies.a)
        actor->PlaceBody(worldB * target * frame.inverse());
    else
        actor->PlaceBody(worldA * target.inverse() * frame.inverse());
    // No speed left along the correction that would carry the joint apart again.
    if (shifts && shift.length2() > 0.0f)
    {
        const btVector3 n = shiftWorld.normalized();
        // Positive only when the motion runs against the correction: a speed of -2 along n gets 2
        // added, while +1 is left alone.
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

} // namespace PhysicsKit
