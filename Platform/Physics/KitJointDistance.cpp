// Platform/Physics/KitJointDistance.cpp
// The distance kind (PhysicsKit.h, "Joints"): a row of the kit's own that keeps the anchors' distance
// within its band, and the spring that pulls it back from outside.
#include <algorithm>

#include "Platform/Physics/KitJointShared.h"

namespace PhysicsKit
{
namespace
{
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
} // namespace

std::unique_ptr<btTypedConstraint> MakeDistanceRow(btRigidBody& a, btRigidBody& b)
{
    return std::make_unique<DistanceConstraint>(a, b);
}

void JointObject::MapDistanceFrames(const btTransform& frameA, const btTransform& frameB)
{
    auto& distance = static_cast<DistanceConstraint&>(*m_Constraint);
    distance.pivots[0] = frameA.getOrigin();
    distance.pivots[1] = frameB.getOrigin();
    distance.minDistance = std::min(m_Description.minDistance, m_Description.maxDistance);
    distance.maxDistance = std::max(m_Description.minDistance, m_Description.maxDistance);
    distance.useMin = (m_Description.distanceFlags & kDistanceMinEnabled) != 0;
    distance.useMax = (m_Description.distanceFlags & kDistanceMaxEnabled) != 0;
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
    ActorObject* actorA = ActorOf(d.actors[0]);
    ActorObject* actorB = ActorOf(d.actors[1]);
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

} // namespace PhysicsKit
