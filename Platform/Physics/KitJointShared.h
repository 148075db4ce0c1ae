// Platform/Physics/KitJointShared.h
// What the kit's joint files share (KitJoint.cpp and the kinds' files beside it), included by them
// only: the makers of the limit rows of the kit's own (their classes stay in their kinds' files) and
// the D6 kind's rules and measures, which binding and projection use too.
#pragma once
#include <memory>

#include "Platform/Physics/KitObjects.h"

namespace PhysicsKit
{
// The distance kind's row (KitJointDistance.cpp).
std::unique_ptr<btTypedConstraint> MakeDistanceRow(btRigidBody& a, btRigidBody& b);
// The D6 kind's rows (KitJointD6.cpp): the 6-DOF form's spherical linear limit and the cone's elliptic
// swing limit.
std::unique_ptr<btTypedConstraint> MakeRadialLimitRow(btRigidBody& a, btRigidBody& b);
std::unique_ptr<btTypedConstraint> MakeSwingLimitRow(btRigidBody& a, btRigidBody& b);

// ---- The D6 kind's rules (KitJointD6.cpp) ----

// Our D6 frame (Z the axis, X the normal) as the cone's (X the twist axis, Y the swing-1 axis),
// turned about the twist axis by `twist`.
btTransform ConeFrame(const btTransform& frame, float twist);
// A limited motion whose limit has a spring: the kit pulls it back itself.
bool IsSoft(D6Motion motion, const JointLimit& limit);
// The twist pair's lower and upper limit (given either way round).
const JointLimit& LowerTwist(const JointDescription& d);
const JointLimit& UpperTwist(const JointDescription& d);
// The angle the cone's second frame is turned by: the centre of the twist range Bullet holds hard.
float TwistCentre(const JointDescription& d);
// A D6 joint with a linear motion that is not locked (or with mixed swings) is a 6-DOF constraint, else
// a cone twist.
bool UsesSixDof(const JointDescription& d);
// Two hard swing limits of different sizes (neither locked): the kit holds their ellipse itself (the
// swing limit row) and Bullet's cone leaves the swing free.
bool HoldsOwnEllipse(const JointDescription& d);

// Actor 0's frame in actor 1's (both X along the twist axis): the twist about X, the swing after it
// as a rotation vector (about Y, swing 1, and Z, swing 2) and the anchor.
struct RelativePose
{
    float twist;
    btVector3 swing;
    btVector3 position;
};
RelativePose MeasureRelative(const btTransform& relative);
// The rotation of a twist followed by a swing (MeasureRelative's parts put together again).
btQuaternion RelativeRotation(float twist, const btVector3& swing);
// The swing ellipse's radius along a unit direction (its Y and Z parts) for the two swing limits.
float EllipseRadius(float y, float z, float limit1, float limit2);
} // namespace PhysicsKit
