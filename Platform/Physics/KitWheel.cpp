// Platform/Physics/KitWheel.cpp
// Wheel shapes: a suspension ray, the tyre forces and the axle speed, stepped before Bullet's step
// (Bullet's raycast vehicle wants a vehicle object of its own; the kit's wheels live on any actor).
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "Platform/Physics/KitObjects.h"

namespace PhysicsKit
{
namespace
{
// Drives wheels as suspension rays with tyre forces on dynamic actors. Before a physics step,
// WheelsBeforeStep collects the wheels of an actor whose body is awake, casts their rays with
// Probe, then hands each wheel its hit and the number of grounded wheels through BeforeStep.
// BeforeStep turns these into an axle speed, which carries over to the next step, a force on the
// actor and a contact record. CheckDescription guards the divisions made there. The contact record
// points at the ground's shape and actor, so ForgetWheelGround has to clear those pointers when
// either goes away.
constexpr float kSlipShare = 0.5f;
// Compared with the suspension speed and both slips; anything faster keeps the actor awake.
constexpr float kSettledSpeed = 0.01f; // m/s
constexpr float kWheelWakeCounter = 0.4f;

const char* CheckTireFunction(const TireFunction& f)
{
    // Finiteness comes first because comparisons with NaN are false, so a NaN would slip through
    // the range checks below.
    if (!IsFinite(f.extremumSlip) || !IsFinite(f.extremumValue) || !IsFinite(f.asymptoteSlip) ||
        !IsFinite(f.asymptoteValue) || !IsFinite(f.stiffnessFactor))
        return "a tire function value is not finite";
    // Both bounds are strict because TireForce divides by the extremum slip and by the gap between
    // the two slips.
    if (f.extremumSlip <= 0.0f || f.extremumSlip >= f.asymptoteSlip)
        return "a tire function's extremum slip is not above 0 and below its asymptote slip";
    // A stiffness of 0 is allowed and simply gives a tyre without grip.
    if (f.extremumValue <= 0.0f || f.asymptoteValue <= 0.0f || f.stiffnessFactor < 0.0f)
        return "a tire function's values are not above 0 or its stiffness is negative";
    return nullptr;
}

// The force (N) for a slip size: a smooth rise to the extremum, a smooth fall to the asymptote.
float TireForce(const TireFunction& f, float slip)
{
    // Expects a slip size of 0 or more; callers pass the absolute value and put the sign back
    // themselves. With extremum 1 / 0.02, asymptote 2 / 0.01 and stiffness 1000000, a slip of 0.5
    // gives 0.02 * 0.5 * 1.5 = 0.015, so 15000 N. A slip of 1.5 gives t = 0.5 and s = 0.5, again
    // 0.015 and 15000 N on the falling side.
    float value;
    if (slip <= f.extremumSlip)
    {
        const float t = slip / f.extremumSlip;
        value = f.extremumValue * t * (2.0f - t); // slope 2 * value / slip at 0, flat at the extremum
    }
    else if (slip < f.asymptoteSlip)
    {
        const float t = (slip - f.extremumSlip) / (f.asymptoteSlip - f.extremumSlip);
        const float s = t * t * (3.0f - 2.0f * t);
        value = f.extremumValue + (f.asymptoteValue - f.extremumValue) * s;
    }
    else
        value = f.asymptoteValue;
    return value * f.stiffnessFactor;
}

// The mass a push along a direction at a point of the body meets.
float EffectiveMass(const btRigidBody& body, const btVector3& point, const btVector3& direction)
{
    // The direction must have unit length. A push through the centre of mass meets the whole mass;
    // off-centre, the body also turns and gives way more easily. With an inverse mass of 0.001 and
    // a turning term of 0.001 the sum is 0.002, so the point feels like 500 kg instead of 1000.
    const btVector3 arm = point - body.getCenterOfMassPosition();
    const btVector3 turn = arm.cross(direction);
    const float inverse = body.getInvMass() + turn.dot(body.getInvInertiaTensorWorld() * turn);
    // A body that cannot be moved has an inverse of 0; answering 0 avoids the division, and
    // callers must not take it for a light body.
    return inverse > 0.0f ? 1.0f / inverse : 0.0f;
}

// Bullet's ray against a convex shape is an iterative cast that can be a centimetre out on a large
// box, which a stiff suspension turns into jitter: a box hit is found again exactly (slabs).
void RefineBoxHit(const ShapeObject& box, const btVector3& origin, const btVector3& direction, QueryHit& hit)
{
    // Each early return leaves the hit as the ray cast filled it, so a failed refinement falls
    // back on Bullet's result. The direction must have unit length, or the ray parameter would not
    // be a distance.
    const btTransform world = box.WorldTransform();
    const btTransform inverse = world.inverse();
    const btVector3 o = inverse * origin;
    const btVector3 d = inverse.getBasis() * direction;
    const btVector3 half = ToBullet(box.GetHalfExtents());
    float enter = -FLT_MAX, leave = FLT_MAX;
    int axis = -1;
    float side = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        // A ray parallel to this pair of faces either misses the box or is not limited by them,
        // and dividing by the tiny component would blow up.
        if (std::fabs(d[i]) < 1e-12f)
        {
            if (o[i] < -half[i] || o[i] > half[i])
                return;
            continue;
        }
        // Entry and exit through one pair of faces. With half size 0.5, origin 2 and direction -1,
        // t0 is 2.5 and t1 is 1.5; the swap makes 1.5 the entry and sets the side to +1, the face
        // towards the origin.
        float t0 = (-half[i] - o[i]) / d[i], t1 = (half[i] - o[i]) / d[i];
        float s = -1.0f;
        if (t0 > t1)
        {
            std::swap(t0, t1);
            s = 1.0f;
        }
        // The ray is inside the box only after entering the last of its slabs, so the largest
        // entry wins and its axis gives the normal.
        if (t0 > enter)
        {
            enter = t0;
            axis = i;
            side = s;
        }
        leave = std::min(leave, t1);
    }
    // A negative entry means the origin is already inside or past the box; an entry after the exit
    // means the ray passes beside it.
    if (axis < 0 || enter < 0.0f || enter > leave)
        return;
    btVector3 normal(0, 0, 0);
    normal[axis] = side;
    hit.distance = enter;
    hit.point = FromBullet(origin + direction * enter);
    hit.normal = FromBullet((world.getBasis() * normal).normalized());
}

btVector3 PointVelocity(const ActorObject* actor, const btVector3& point)
{
    // Static ground, or none, counts as standing still.
    if (!actor || !actor->IsDynamic())
        return btVector3(0, 0, 0);
    const btRigidBody& body = actor->Body();
    return body.getLinearVelocity() + body.getAngularVelocity().cross(point - body.getCenterOfMassPosition());
}
} // namespace

const char* WheelObject::CheckDescription(const WheelDescription& d)
{
    if (!IsFinite(d.suspensionTravel) || d.suspensionTravel < 0.0f)
        return "the suspension travel is not finite or negative";
    // Must be above 0 because BeforeStep divides by it to get the axle's inertia.
    if (!IsFinite(d.inverseWheelMass) || d.inverseWheelMass <= 0.0f)
        return "the inverse wheel mass is not finite or not above 0";
    if (!IsFinite(d.motorTorque) || !IsFinite(d.steerAngle))
        return "the motor torque or steer angle is not finite";
    if (!IsFinite(d.brakeTorque) || d.brakeTorque < 0.0f)
        return "the brake torque is not finite or negative";
    if (!IsFinite(d.spring) || !IsFinite(d.damper) || !IsFinite(d.targetValue) || d.spring < 0.0f ||
        d.damper < 0.0f)
        return "the suspension spring or damper is not finite or negative";
    if (const char* reason = CheckTireFunction(d.longitudinal))
        return reason;
    return CheckTireFunction(d.lateral);
}

WheelObject::WheelObject(ShapeObject& shape, const WheelDescription& description)
    : m_Shape(shape), m_Description(description)
{
}

bool WheelObject::Apply(const WheelDescription& description, const char* operation)
{
    // The whole candidate is checked before it replaces the settings, so a refusal leaves the old
    // ones in force.
    if (const char* reason = CheckDescription(description))
        return Refuse(operation, reason);
    m_Description = description;
    return true;
}

bool WheelObject::SetSuspensionTravel(float travel)
{
    return ApplyOne(&WheelDescription::suspensionTravel, travel, "Wheel::SetSuspensionTravel");
}

bool WheelObject::SetSuspension(float spring, float damper, float targetValue)
{
    // Changes a copy, so the three values are accepted or refused together.
    WheelDescription d = m_Description;
    d.spring = spring;
    d.damper = damper;
    d.targetValue = targetValue;
    return Apply(d, "Wheel::SetSuspension");
}

bool WheelObject::SetLongitudinalTireFunction(const TireFunction& function)
{
    return ApplyOne(&WheelDescription::longitudinal, function, "Wheel::SetLongitudinalTireFunction");
}

bool WheelObject::SetLateralTireFunction(const TireFunction& function)
{
    return ApplyOne(&WheelDescription::lateral, function, "Wheel::SetLateralTireFunction");
}

bool WheelObject::SetInverseWheelMass(float inverseMass)
{
    return ApplyOne(&WheelDescription::inverseWheelMass, inverseMass, "Wheel::SetInverseWheelMass");
}

bool WheelObject::SetMotorTorque(float torque)
{
    return ApplyOne(&WheelDescription::motorTorque, torque, "Wheel::SetMotorTorque");
}

bool WheelObject::SetBrakeTorque(float torque)
{
    return ApplyOne(&WheelDescription::brakeTorque, torque, "Wheel::SetBrakeTorque");
}

bool WheelObject::SetSteerAngle(float radians)
{
    return ApplyOne(&WheelDescription::steerAngle, radians, "Wheel::SetSteerAngle");
}

void WheelObject::Forget(const ShapeObject& shape)
{
    if (m_Contact.otherShape == &shape)
        m_Contact = WheelContact();
    // Reads the shape's owner, so this must run while the shape is still alive.
    if (m_GroundActor && &shape.Owner() == m_GroundActor)
        m_GroundActor = nullptr;
}

void WheelObject::ForgetActor(const ActorObject& actor)
{
    if (m_GroundActor == &actor)
    {
        m_GroundActor = nullptr;
        m_Contact = WheelContact();
    }
}

bool WheelObject::Probe(ProbeResult& result) const
{
    const btTransform world = m_Shape.WorldTransform();
    const btVector3 origin = world.getOrigin();
    const btVector3 down = -(world.getBasis().getColumn(1));
    // The ray starts at the wheel's centre, so it must cover the radius as well as the travel: 0.5
    // + 1.0 reaches 1.5 m.
    const float reach = m_Shape.GetRadius() + m_Description.suspensionTravel;
    // On a miss the up vector and basis are not written, so a result may be used only after true.
    if (!m_Shape.Owner().Owner().RaycastFor(m_Shape, FromBullet(origin), FromBullet(down), reach, result.hit))
        return false;
    const auto* ground = static_cast<const ShapeObject*>(result.hit.shape);
    if (ground->GetType() == kShapeBox)
        RefineBoxHit(*ground, origin, down, result.hit);
    result.up = -down;
    result.basis = world.getBasis();
    return true;
}

void WheelObject::BeforeStep(float dt, int groundedWheels, const ProbeResult* probed)
{
    ActorObject& actor = m_Shape.Owner();
    const WheelDescription& d = m_Description;
    const float radius = m_Shape.GetRadius();
    // A solid disc's inertia, m * r^2 / 2. Radius 0.5 and inverse mass 0.05 (20 kg) give 2.5 kg
    // m^2.
    const float inertia = 0.5f * radius * radius / d.inverseWheelMass;
    const bool grounded = probed != nullptr;

    // The motor and the brake act on the axle, in the air too. A brake that stops the axle holds it
    // with what is left of its torque this step.
    float axle = m_AxleSpeed + d.motorTorque / inertia * dt;
    const float brakeImpulse = d.brakeTorque * dt;
    const float stopImpulse = std::fabs(axle) * inertia;
    float brakeLeft = 0.0f;
    // With inertia 2.5 and axle speed 10, stopping takes 25 N m s. A brake impulse of 60 stops the
    // axle and leaves 35; an impulse of 10 only slows it to 6. Without brake torque a resting axle
    // also comes here, but nothing is left over and it stays free to roll.
    if (stopImpulse <= brakeImpulse)
    {
        axle = 0.0f;
        brakeLeft = brakeImpulse - stopImpulse;
    }
    else
        axle -= std::copysign(brakeImpulse / inertia, axle);
    const bool held = brakeLeft > 0.0f;

    if (!grounded)
    {
        m_AxleSpeed = axle;
        m_Contact = WheelContact();
        m_GroundActor = nullptr;
        m_LastCompression = -1.0f;
        return;
    }
    const ProbeResult& probe = *probed;
    auto* other = static_cast<ShapeObject*>(probe.hit.shape);
    ActorObject* ground = &other->Owner();
    const btVector3 point = ToBullet(probe.hit.point);
    const btVector3 normal = ToBullet(probe.hit.normal);
    const btVector3 up = probe.up;

    // With travel 1, radius 0.5 and a hit at 1.2 m the compression is 0.3 m. A hit closer than the
    // radius would exceed the travel, hence the cap.
    const float compression = std::min(d.suspensionTravel, d.suspensionTravel + radius - probe.hit.distance);
    const btVector3 relative = PointVelocity(&actor, point) - PointVelocity(ground, point);
    // Positive while the actor sinks towards the ground, so the damper adds to the spring then and
    // takes from it on the rebound.
    const float compressionSpeed = -relative.dot(up);
    const float force = std::max(0.0f, d.spring * (compression - d.targetValue * d.suspensionTravel) +
                                           d.damper * compressionSpeed);

    const btMatrix3x3& basis = probe.basis;
    const btVector3 axleAxis = btVector3(basis.getColumn(0)).rotate(up, d.steerAngle);
    btVector3 forward = axleAxis.cross(normal);
    // The cross product vanishes when the axle points along the ground normal, as on a wheel lying
    // flat; the shape's Z stands in so that normalising never divides by 0.
    if (forward.length2() < 1e-12f)
        forward = btVector3(basis.getColumn(2));
    forward.normalize();
    const btVector3 sideways = normal.cross(forward).normalized();

    const float forwardSpeed = relative.dot(forward);
    // Uses the axle speed after this step's motor and brake. Positive when the tread outruns the
    // ground, which pushes the actor forward.
    const float forwardSlip = axle * radius - forwardSpeed;
    const float sidewaysSlip = relative.dot(sideways);

    const bool simulated = actor.IsSimulated() && !actor.IsSleeping();
    // Each grounded wheel may correct only its part of the body's motion; with four, a quarter
    // each. Otherwise their limits would add up to several times the needed force.
    const float share = 1.0f / static_cast<float>(std::max(1, groundedWheels));
    float forwardForce = 0.0f, sidewaysForce = 0.0f;
    // The limits below divide by dt, so a zero step must not get here. The contact is still
    // recorded afterwards.
    if (simulated && dt > 0.0f)
    {
        const float forwardMass = EffectiveMass(actor.Body(), point, forward) * share;
        const float sidewaysMass = EffectiveMass(actor.Body(), point, sideways) * share;
        // The force that would bring the slip to 0 within the step, through both the body and the axle.
        // Half of it: four wheels below the centre of mass cancelling all of it at once would rock the body.
        const float axleResponse = held ? 0.0f : radius * radius / inertia;
        // A force F changes the slip by F * dt * (r^2 / inertia + 1 / mass). With radius 0.5,
        // inertia 2.5, a mass share of 250 kg, slip 1 and dt 0.02, half the slip needs 0.5 / (0.02
        // * 0.104), about 240 N.
        const float forwardLimit = kSlipShare * std::fabs(forwardSlip) /
                                   (dt * (axleResponse + (forwardMass > 0 ? 1.0f / forwardMass : 0)));
        forwardForce = std::copysign(
            std::min(TireForce(d.longitudinal, std::fabs(forwardSlip)), forwardLimit), forwardSlip);
        const float sidewaysLimit = kSlipShare * sidewaysMass * std::fabs(sidewaysSlip) / dt;
        // Negated, unlike the forward force, because this slip is the actor's own speed over the
        // ground and the force must oppose it.
        sidewaysForce = -std::copysign(std::min(TireForce(d.lateral, std::fabs(sidewaysSlip)), sidewaysLimit),
                                       sidewaysSlip);
        float reaction = -forwardForce * radius * dt; // the tyre's angular impulse on the axle
        // The brake's leftover impulse absorbs the tyre's reaction first, and only the excess
        // turns the axle: 35 left against -40 leaves -5, or -2 rad/s at inertia 2.5.
        if (held)
            reaction -= std::copysign(std::min(std::fabs(reaction), brakeLeft), reaction);
        axle += reaction / inertia;

        const btVector3 total = up * force + forward * forwardForce + sideways * sidewaysForce;
        actor.AddForceAtPosition(FromBullet(total), FromBullet(point), kForceModeForce, false);
        // A body on a still-moving suspension or slipping tyres does not fall asleep mid-swing.
        if (std::fabs(compressionSpeed) > kSettledSpeed || std::fabs(forwardSlip) > kSettledSpeed ||
            std::fabs(sidewaysSlip) > kSettledSpeed)
            actor.WakeUp(kWheelWakeCounter);
        // Equal and opposite at the same point, so the pair of bodies gains no momentum from the
        // wheel. Passing false keeps the push from waking sleeping ground.
        if (ground->IsSimulated())
            ground->AddForceAtPosition(FromBullet(-total), FromBullet(point), kForceModeForce, false);
    }
    m_AxleSpeed = axle;
    m_LastCompression = compression;
    m_GroundActor = ground;
    m_Contact.otherShape = other;
    m_Contact.point = FromBullet(point);
    m_Contact.normal = FromBullet(normal);
    m_Contact.longitudinalDirection = FromBullet(forward);
    m_Contact.lateralDirection = FromBullet(sideways);
    m_Contact.contactForce = force;
    m_Contact.longitudinalSlip = forwardSlip;
    m_Contact.lateralSlip = sidewaysSlip;
}

const char* CheckWheelDescription(const WheelDescription& description)
{
    return WheelObject::CheckDescription(description);
}

void SceneObject::WheelsBeforeStep(float dt)
{
    if (m_WheelCount == 0)
        return;
    for (const DynamicActor& entry : m_DynamicActors)
    {
        // Skipped wheels keep the axle speed and contact they had when the body fell asleep.
        if (entry.body->getActivationState() == ISLAND_SLEEPING)
            continue;
        m_StepWheels.clear();
        for (const SlotPool<ShapeObject>::Pointer& shape : entry.actor->Shapes())
            if (WheelObject* wheel = shape->WheelState())
                m_StepWheels.push_back(wheel);
        if (m_StepWheels.empty())
            continue;
        // Every ray first, so each wheel knows its share of the body among the grounded ones.
        const size_t count = m_StepWheels.size();
        // Only ever grows, so the probe storage is reused between actors and steps. Old entries
        // may be stale; the grounded flags decide which are read.
        m_StepProbes.resize(std::max(m_StepProbes.size(), count));
        m_StepGrounded.assign(count, 0);
        int grounded = 0;
        for (size_t i = 0; i < count; ++i)
        {
            m_StepGrounded[i] = m_StepWheels[i]->Probe(m_StepProbes[i]);
            grounded += m_StepGrounded[i] ? 1 : 0;
        }
        // The forces act during the coming step, so the actor's velocity is the same for each
        // wheel in this loop, whatever their order.
        for (size_t i = 0; i < count; ++i)
            m_StepWheels[i]->BeforeStep(dt, grounded, m_StepGrounded[i] ? &m_StepProbes[i] : nullptr);
    }
}

void SceneObject::ForgetWheelGround(const ShapeObject* shape, const ActorObject* actor)
{
    if (m_WheelCount == 0)
        return;
    // Walks all actors because no list leads from the ground to the wheels on it. Either argument
    // may be null, and a given shape must still be alive because Forget asks for its owner.
    for (const auto& owner : m_Actors)
        for (const SlotPool<ShapeObject>::Pointer& candidate : owner->Shapes())
            if (WheelObject* wheel = candidate->WheelState())
            {
                if (shape)
                    wheel->Forget(*shape);
                if (actor)
                    wheel->ForgetActor(*actor);
            }
}

} // namespace PhysicsKit
