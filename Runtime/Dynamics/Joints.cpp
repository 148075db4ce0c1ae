/*
 * Keeps one physics-kit joint in step with each joint component's stored settings, for the fixed,
 * hinge, spring, character and configurable kinds. Create hands a kind's settings writer to
 * CreateOrUpdate, which starts from the live joint's saved description where there is one, applies
 * the writer, lets FinalizeCreateImpl fill in limits, actors and frames, and then updates or
 * creates the kit joint. A typical setter checks its value, stores it, and then saves, rewrites
 * and reloads the description, but only while the kit joint is simulating. m_NxJoint is the shared
 * state behind all of this: null means nothing is built, and Cleanup returns it to null. Angles
 * are stored in degrees and converted to radians on the way to the kit.
 */
#include "Runtime/Dynamics/Joints.h"

#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/GameCode/GameObjectBounds.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace Quelt
{
IMPLEMENT_ABSTRACT_CLASS(Joint)
IMPLEMENT_OBJECT_SERIALIZE(Joint)
IMPLEMENT_CLASS(FixedJoint)
IMPLEMENT_OBJECT_SERIALIZE(FixedJoint)
IMPLEMENT_CLASS(HingeJoint)
IMPLEMENT_OBJECT_SERIALIZE(HingeJoint)
IMPLEMENT_CLASS(SpringJoint)
IMPLEMENT_OBJECT_SERIALIZE(SpringJoint)
IMPLEMENT_CLASS(CharacterJoint)
IMPLEMENT_OBJECT_SERIALIZE(CharacterJoint)
IMPLEMENT_CLASS(ConfigurableJoint)
IMPLEMENT_OBJECT_SERIALIZE(ConfigurableJoint)

namespace
{
const char* const kJointSource = "Runtime/Dynamics/Joints";
// Multiplying by this turns degrees into radians, and dividing turns them back: 90 degrees become
// about 1.571, and a kit angle of 1.571 reads as 90 again.
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

// +infinity reaches the kit as the largest finite float.
float KitLimit(float value)
{
    // A negative infinity or a NaN would pass through unchanged, so the break limit setters turn
    // both away before they are stored.
    return std::isinf(value) && value > 0.0f ? std::numeric_limits<float>::max() : value;
}

bool IsFiniteVector(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The world point relative to the Transform's position, in its rotated but unscaled frame.
Vector3f GlobalToLocalUnscaledSpace(const Transform& t, const Vector3f& point)
{
    // Scale is left out because the kit actor's frame has none. With the Transform at (2, 0, 0),
    // no rotation and a scale of 2, the world point (5, 0, 0) gives (3, 0, 0), not (1.5, 0, 0).
    return t.InverseTransformDirection(point - t.GetPosition());
}

Rigidbody* ResolvedBody(PPtr<Rigidbody> body)
{
    // Relies on PPtr's implicit conversion to a raw pointer. Callers must test the result for
    // null, which stands for a joint to the world.
    return body;
}
} // namespace

// The infinite break limits make a new joint unbreakable. m_NxJoint has to start null, since
// Cleanup, and so the destructor, tests it to decide whether there is something to release.
Joint::Joint(BaseAllocator* allocator, ObjectCreationMode mode)
    : Component(allocator, mode), m_NxJoint(nullptr), m_Anchor(0.0f, 0.0f, 0.0f), m_Axis(1.0f, 0.0f, 0.0f),
      m_AxesSetUp(false), m_BreakForce(std::numeric_limits<float>::infinity()),
      m_BreakTorque(std::numeric_limits<float>::infinity())
{
}

Joint::~Joint()
{
    // Cleanup is not virtual and touches base members only, so it can run here, after the derived
    // part is already gone.
    Cleanup();
}

// Returns its own argument, so a setter can test, log and leave in a single if. The stored value
// and the kit joint then stay as they were.
bool Joint::Refused(bool bad, const char* what) const
{
    if (bad)
        QUELT_LOG(std::string(what) + " refused: the value is not finite.", kJointSource, kLogModeError,
                  GetInstanceID());
    return bad;
}

bool Joint::RefusedLimit(const SoftJointLimit& limit, const char* what) const
{
    // Negative values pass here on purpose: a limit angle may be below 0, and KitLimit raises a
    // negative spring, damper or bounciness to 0.
    return Refused(!std::isfinite(limit.limit) || !std::isfinite(limit.bounciness) ||
                       !std::isfinite(limit.spring) || !std::isfinite(limit.damper),
                   what);
}

bool Joint::RefusedDrive(const JointDrive& drive, const char* what) const
{
    // NaN has to be caught before the sign test, because comparisons with NaN are false and it
    // would slip through there. An infinite maximum force is accepted, so that field is tested
    // with isnan and not isfinite.
    if (Refused(!std::isfinite(drive.positionSpring) || !std::isfinite(drive.positionDamper) ||
                    std::isnan(drive.maximumForce),
                what))
        return true;
    // The kit takes no negative spring, damper or force limit.
    const bool negative =
        drive.positionSpring < 0.0f || drive.positionDamper < 0.0f || drive.maximumForce < 0.0f;
    if (negative)
        QUELT_LOG(std::string(what) +
                      " refused: a drive's spring, damper and maximum force cannot be negative.",
                  kJointSource, kLogModeError, GetInstanceID());
    return negative;
}

void Joint::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Create is virtual and reaches the concrete kind. A repeated awakening with a live kit joint
    // updates that joint instead of adding a second one, and an inactive component gives up the
    // one it had.
    if (IsActive())
        Create();
    else
        Cleanup();
}

void Joint::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // Once released, the next Create builds a new kit joint, with frames taken from the poses at
    // that moment.
    Cleanup();
}

void Joint::CheckConsistency()
{
    Super::CheckConsistency();
    // A joint cannot tie a body to itself. A connected body that is the game object's own
    // Rigidbody is cleared, which leaves the joint tied to the world.
    Rigidbody* connected = ResolvedBody(m_ConnectedBody);
    if (connected && connected == QueryComponent<Rigidbody>())
        m_ConnectedBody = PPtr<Rigidbody>();
}

void Joint::Reset()
{
    Super::Reset();
    AABB bounds;
    GameObject* owner = GetGameObjectPtr();
    // The anchor goes to the top of the local bounds, on the object's y axis: a centre at y 0.5
    // with an extent of 1 gives (0, 1.5, 0). The centre's x and z are ignored. Without an owner or
    // bounds the anchor is the origin.
    if (owner && CalculateLocalAABB(*owner, bounds))
        m_Anchor = Vector3f(0.0f, bounds.GetCenter().y + bounds.GetExtent().y, 0.0f);
    else
        m_Anchor = Vector3f::zero;
    m_Axis = Vector3f(1.0f, 0.0f, 0.0f);
    // A joint added at run time is awoken (and its kit joint made) before its last Reset, which moves
    // the anchor to the top of the bounds: the next creation takes the frames afresh.
    m_AxesSetUp = false;
}

// Can be called repeatedly: a second call finds m_NxJoint null and returns. FinalizeCreateImpl
// depends on the pointer being null afterwards to choose creation over an update.
void Joint::Cleanup()
{
    if (!m_NxJoint)
        return;
    // The kit needs the scene to release a joint; when there is no scene, only the pointer is
    // dropped.
    if (PhysicsKit::Scene* scene = GetDynamicsScene())
        PhysicsKit::ReleaseJoint(*scene, *m_NxJoint);
    m_NxJoint = nullptr;
}

void Joint::SetConnectedBody(PPtr<Rigidbody> body)
{
    if (m_ConnectedBody != body)
        m_ConnectedBody = body;
    // Create runs even if the body is the same as before. With a different actor,
    // FinalizeCreateImpl drops the old kit joint and takes new frames; with the same actors the
    // joint is updated and keeps its frames.
    if (IsActive())
        Create();
}

// Accepts 0 and above, +infinity included, which means unbreakable. A refused value leaves both
// the field and the live joint alone.
void Joint::SetBreakForce(float force)
{
    if (std::isnan(force))
    {
        Refused(true, "Joint.breakForce");
        return;
    }
    // The kit takes no negative limit: kept, it would leave the live joint at the old one and the next
    // creation with no joint at all.
    if (force < 0.0f)
    {
        QUELT_LOG("Joint.breakForce refused: the value is negative.", kJointSource, kLogModeError,
                  GetInstanceID());
        return;
    }
    m_BreakForce = force;
    // The kit call sets both limits at once, so the unchanged torque is passed along with the new
    // force. The frames and the rest of the description are not touched.
    if (m_NxJoint)
        m_NxJoint->SetBreakable(KitLimit(m_BreakForce), KitLimit(m_BreakTorque));
}

// The counterpart of SetBreakForce, with the same accepted range.
void Joint::SetBreakTorque(float torque)
{
    if (std::isnan(torque))
    {
        Refused(true, "Joint.breakTorque");
        return;
    }
    // The kit takes no negative limit: kept, it would leave the live joint at the old one and the next
    // creation with no joint at all.
    if (torque < 0.0f)
    {
        QUELT_LOG("Joint.breakTorque refused: the value is negative.", kJointSource, kLogModeError,
                  GetInstanceID());
        return;
    }
    m_BreakTorque = torque;
    if (m_NxJoint)
        m_NxJoint->SetBreakable(KitLimit(m_BreakForce), KitLimit(m_BreakTorque));
}

// Computes the joint's world frame from the stored local anchor and axis. It is virtual because
// the character and configurable joints take the normal from a second axis of their own; SetupAxes
// calls whichever version applies.
void Joint::CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    Vector3f a = m_Axis;
    // An axis of almost no length has no direction to normalise, so local x stands in for it.
    // m_Axis itself keeps the value that was set.
    if (SqrMagnitude(a) < Vector3f::epsilon)
        a = Vector3f(1.0f, 0.0f, 0.0f);
    Transform* t = QueryComponent<Transform>();
    anchor = t ? t->TransformPoint(m_Anchor) : m_Anchor;
    // The normal comes from the line between anchor and origin: anchor (0, 1, 0) and axis (1, 0,
    // 0) give (0, 0, 1). If the anchor is at the origin or lies along the axis, this product is
    // zero and the normal is left to OrthoNormalize.
    Vector3f n = Cross(-m_Anchor, a);
    OrthoNormalize(&a, &n);
    axis = t ? t->TransformDirection(a) : a;
    normal = t ? t->TransformDirection(n) : n;
}

// Expresses one world frame in both bodies' spaces, so the two sides coincide at the current
// poses. The mode is a set of bits: 1 writes axes and normals, 2 writes anchors, 3 writes both. A
// part that is not requested keeps what the description already holds.
void Joint::SetupAxes(PhysicsKit::JointDescription& d, int mode) const
{
    Vector3f anchor, axis, normal;
    CalculateGlobalHingeSpace(anchor, axis, normal);
    Transform* own = QueryComponent<Transform>();
    Rigidbody* connected = ResolvedBody(m_ConnectedBody);
    // Side 0 is the joint's own object and side 1 the connected one. A null Transform makes the
    // loop below write world values for that side.
    Transform* other = connected ? connected->QueryComponent<Transform>() : nullptr;
    Transform* transforms[2] = {own, other};
    for (int side = 0; side < 2; ++side)
    {
        PhysicsKit::JointFrame& frame = d.frames[side];
        Transform* t = transforms[side];
        if (mode & 2)
            frame.anchor = t ? GlobalToLocalUnscaledSpace(*t, anchor) : anchor;
        if (mode & 1)
        {
            frame.axis = t ? t->InverseTransformDirection(axis) : axis;
            frame.normal = t ? t->InverseTransformDirection(normal) : normal;
        }
    }
}

// Runs after the kind's settings are in the description and before CreateOrUpdate picks update or
// creation. It can release the live kit joint, so callers must read m_NxJoint again afterwards. A
// false result means that nothing should be created.
bool Joint::FinalizeCreateImpl(PhysicsKit::JointDescription& d)
{
    d.maxForce = KitLimit(m_BreakForce);
    d.maxTorque = KitLimit(m_BreakTorque);
    // Lets code that receives a kit joint find its way back to this component.
    d.userData = this;
    Rigidbody* body = QueryComponent<Rigidbody>();
    if (!body)
    {
        QUELT_LOG("A joint needs a Rigidbody on its game object: no joint is made.", kJointSource,
                  kLogModeError, GetInstanceID());
        // A kit joint made while the Rigidbody was still there must not outlive it.
        Cleanup();
        return false;
    }
    // The body's Create call comes before GetActor, so the comparison below sees the actor as it
    // stands after that call. The pose is fetched as well, because the frames are computed from
    // the Transform and have to match the actor.
    body->Create(true);
    body->FetchPoseFromTransform();
    bool actorsChanged = false;
    // For a live joint, d.actors holds the actors it was saved with, so a difference means that a
    // body was replaced or reconnected.
    if (d.actors[0] != body->GetActor())
    {
        d.actors[0] = body->GetActor();
        actorsChanged = true;
    }
    Rigidbody* connected = ResolvedBody(m_ConnectedBody);
    PhysicsKit::Actor* other = nullptr;
    if (connected && connected->IsActive())
    {
        connected->Create(true);
        connected->FetchPoseFromTransform();
        other = connected->GetActor();
    }
    if (d.actors[1] != other)
    {
        d.actors[1] = other;
        actorsChanged = true;
    }
    // An update cannot serve a joint whose actors changed. Releasing it here sets m_NxJoint to
    // null, which both forces new frames just below and sends CreateOrUpdate down its creation
    // branch.
    if (actorsChanged)
        Cleanup();
    // Keeping the saved frames matters for a live joint: its bodies may have moved or stretched
    // it, and frames taken from the current poses would make that displaced state the new rest
    // pose. Frames are computed when the kit joint is new or when Reset has cleared the flag.
    if (!(m_AxesSetUp && m_NxJoint))
    {
        SetupAxes(d, 3);
        m_AxesSetUp = true;
    }
    return d.actors[0] != nullptr;
}

// The shared build path for all the kinds. The order matters: saved values first, then the kind's
// settings on top, then the common part. Without a dynamics scene nothing happens.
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
    // Settings are written over the saved description, so whatever the kind does not write
    // survives an update. A character joint's drive orientation is carried over this way.
    settings(d);
    if (!FinalizeCreateImpl(d))
        return;
    // Tested again because FinalizeCreateImpl may have released the joint that was alive at the
    // start.
    if (m_NxJoint)
        m_NxJoint->LoadFromDescription(d);
    else
        m_NxJoint = PhysicsKit::CreateJoint(*scene, d);
}

// Changes the frames of a live joint in place. In the other cases the new value is already stored
// in its field, and the next creation computes the frames from it.
void Joint::EditFrames(int mode)
{
    if (!IsActive() || !m_NxJoint || m_NxJoint->GetState() != PhysicsKit::kJointSimulating)
        return;
    PhysicsKit::JointDescription d;
    m_NxJoint->SaveToDescription(d);
    SetupAxes(d, mode);
    m_NxJoint->LoadFromDescription(d);
}

void Joint::SetAxis(const Vector3f& axis)
{
    if (Refused(!IsFiniteVector(axis), "Joint.axis"))
        return;
    // A zero vector is accepted and stored; CalculateGlobalHingeSpace replaces it by local x when
    // the frames are computed.
    m_Axis = axis;
    EditFrames(1);
}

void Joint::SetAnchor(const Vector3f& anchor)
{
    if (Refused(!IsFiniteVector(anchor), "Joint.anchor"))
        return;
    m_Anchor = anchor;
    // Rewrites both sides' anchors from the current poses, while the axes and normals stay as they
    // were saved.
    EditFrames(2);
}

// ---- fixed ----------------------------------------------------------------------------------------------

void FixedJoint::Create()
{
    // A fixed joint has no settings of its own; its actors, frames and break limits all come from
    // FinalizeCreateImpl.
    CreateOrUpdate(PhysicsKit::kJointFixed, [](PhysicsKit::JointDescription&) {});
}

// ---- hinge ----------------------------------------------------------------------------------------------

HingeJoint::HingeJoint(BaseAllocator* allocator, ObjectCreationMode mode)
    : Joint(allocator, mode), m_UseLimits(false), m_UseMotor(false), m_UseSpring(false)
{
}

// Translates all the hinge settings at once, whichever one changed. Create and Apply share it, so
// a new joint and a live edit give the kit the same values.
void HingeJoint::WriteSettings(PhysicsKit::JointDescription& d) const
{
    d.low.value = m_Limits.min * kDegreesToRadians;
    d.low.restitution = m_Limits.minBounce;
    d.low.hardness = m_Limits.minHardness;
    d.high.value = m_Limits.max * kDegreesToRadians;
    d.high.restitution = m_Limits.maxBounce;
    d.high.hardness = m_Limits.maxHardness;
    // The kit gets the smaller angle as low. The whole records are swapped, so bounce and hardness
    // follow their angle: min 90 and max -45 reach the kit as low -0.785 and high 1.571 radians,
    // with minBounce now on the high side. m_Limits keeps its order.
    if (d.low.value > d.high.value)
        std::swap(d.low, d.high);
    d.spring = m_Spring.spring;
    d.damper = m_Spring.damper;
    d.springTarget = m_Spring.targetPosition * kDegreesToRadians;
    d.motorVelocity = m_Motor.targetVelocity * kDegreesToRadians;
    d.motorForce = m_Motor.force;
    d.motorFreeSpin = m_Motor.freeSpin != 0;
    // The values above are written even when unused; these flags decide which of them take effect.
    // A limit, motor or spring can thus be switched off and on again without losing its numbers.
    d.revoluteFlags = (m_UseLimits ? PhysicsKit::kRevoluteLimit : 0u) |
                      (m_UseMotor ? PhysicsKit::kRevoluteMotor : 0u) |
                      (m_UseSpring ? PhysicsKit::kRevoluteSpring : 0u);
}

void HingeJoint::Create()
{
    CreateOrUpdate(PhysicsKit::kJointRevolute, [this](PhysicsKit::JointDescription& d) { WriteSettings(d); });
}

// Setters touch only a live kit joint; the kit refuses what it cannot take (one log line) and keeps
// what it had.
void HingeJoint::Apply()
{
    if (!m_NxJoint || m_NxJoint->GetState() != PhysicsKit::kJointSimulating)
        return;
    PhysicsKit::JointDescription d;
    m_NxJoint->SaveToDescription(d);
    WriteSettings(d);
    m_NxJoint->LoadFromDescription(d);
}

// Hardness is checked too, since it goes to the kit with the rest. The loop stops at the first bad
// value, so a refused record logs one line. A min above max is accepted, because WriteSettings
// sorts the pair.
void HingeJoint::SetLimits(const JointLimits& limits)
{
    const float values[] = {limits.min, limits.minBounce, limits.minHardness,
                            limits.max, limits.maxBounce, limits.maxHardness};
    for (float value : values)
        if (Refused(!std::isfinite(value), "HingeJoint.limits"))
            return;
    m_Limits = limits;
    Apply();
}

void HingeJoint::SetSpring(const JointSpring& spring)
{
    if (Refused(!std::isfinite(spring.spring) || !std::isfinite(spring.damper) ||
                    !std::isfinite(spring.targetPosition),
                "HingeJoint.spring"))
        return;
    // The target position is left out of the sign test, since it is an angle and may be negative.
    if (spring.spring < 0.0f || spring.damper < 0.0f)
    {
        QUELT_LOG("HingeJoint.spring refused: the spring or damper is negative.", kJointSource, kLogModeError,
                  GetInstanceID());
        return;
    }
    m_Spring = spring;
    Apply();
}

void HingeJoint::SetMotor(const JointMotor& motor)
{
    if (Refused(!std::isfinite(motor.targetVelocity) || !std::isfinite(motor.force), "HingeJoint.motor"))
        return;
    // The target velocity may be negative, which drives the hinge the other way; only the force
    // has a lower bound of 0.
    if (motor.force < 0.0f)
    {
        QUELT_LOG("HingeJoint.motor refused: the force is negative.", kJointSource, kLogModeError,
                  GetInstanceID());
        return;
    }
    m_Motor = motor;
    Apply();
}

void HingeJoint::SetUseLimits(bool use)
{
    m_UseLimits = use;
    Apply();
}

void HingeJoint::SetUseMotor(bool use)
{
    m_UseMotor = use;
    Apply();
}

void HingeJoint::SetUseSpring(bool use)
{
    m_UseSpring = use;
    Apply();
}

// Without a kit joint, for example on an inactive component or after a break, the angle reads 0.
float HingeJoint::GetAngle() const
{
    return m_NxJoint ? m_NxJoint->GetAngle() / kDegreesToRadians : 0.0f;
}

float HingeJoint::GetVelocity() const
{
    return m_NxJoint ? m_NxJoint->GetVelocity() / kDegreesToRadians : 0.0f;
}

// ---- spring ---------------------------------------------------------------------------------------------

// The constructor gives the values Reset gives, so a joint neither loaded nor reset holds no garbage.
SpringJoint::SpringJoint(BaseAllocator* allocator, ObjectCreationMode mode)
    : Joint(allocator, mode), m_Spring(2.0f), m_Damper(0.2f), m_MinDistance(0.0f), m_MaxDistance(0.5f)
{
}

// These numbers repeat the constructor's and have to be changed together with them.
void SpringJoint::Reset()
{
    Super::Reset();
    m_Spring = 2.0f;
    m_Damper = 0.2f;
    m_MinDistance = 0.0f;
    m_MaxDistance = 0.5f;
}

void SpringJoint::WriteSettings(PhysicsKit::JointDescription& d) const
{
    d.spring = m_Spring;
    d.damper = m_Damper;
    // Sorted for the kit only, so either distance can be set first: a minimum of 3 with a maximum
    // of 1 is sent as 1 to 3, and the fields keep 3 and 1.
    d.minDistance = std::min(m_MinDistance, m_MaxDistance);
    d.maxDistance = std::max(m_MinDistance, m_MaxDistance);
    d.distanceFlags |= PhysicsKit::kDistanceMaxEnabled | PhysicsKit::kDistanceMinEnabled |
                       PhysicsKit::kDistanceSpringEnabled;
}

void SpringJoint::Create()
{
    CreateOrUpdate(PhysicsKit::kJointDistance, [this](PhysicsKit::JointDescription& d) { WriteSettings(d); });
}

// Loads the new settings into a simulating joint and keeps its frames and actors. Otherwise the
// stored fields wait for the next Create.
void SpringJoint::Apply()
{
    if (!m_NxJoint || m_NxJoint->GetState() != PhysicsKit::kJointSimulating)
        return;
    PhysicsKit::JointDescription d;
    m_NxJoint->SaveToDescription(d);
    WriteSettings(d);
    m_NxJoint->LoadFromDescription(d);
}

bool SpringJoint::RefusedValue(float value, const char* what) const
{
    // Returning here keeps a refused value to one log line: negative infinity is reported as not
    // finite and never reaches the sign test.
    if (Refused(!std::isfinite(value), what))
        return true;
    if (value < 0.0f)
        QUELT_LOG(std::string(what) + " refused: the value is negative.", kJointSource, kLogModeError,
                  GetInstanceID());
    return value < 0.0f;
}

void SpringJoint::SetSpring(float spring)
{
    if (RefusedValue(spring, "SpringJoint.spring"))
        return;
    m_Spring = spring;
    Apply();
}

void SpringJoint::SetDamper(float damper)
{
    if (RefusedValue(damper, "SpringJoint.damper"))
        return;
    m_Damper = damper;
    Apply();
}

void SpringJoint::SetMinDistance(float distance)
{
    if (RefusedValue(distance, "SpringJoint.minDistance"))
        return;
    m_MinDistance = distance;
    Apply();
}

void SpringJoint::SetMaxDistance(float distance)
{
    if (RefusedValue(distance, "SpringJoint.maxDistance"))
        return;
    // A maximum below the current minimum is not refused; WriteSettings orders the two.
    m_MaxDistance = distance;
    Apply();
}

// ---- character ------------------------------------------------------------------------------------------

namespace
{
// Bounciness, spring and damper stay at 0, which gives a hard limit without bounce.
SoftJointLimit LimitOf(float degrees)
{
    SoftJointLimit limit;
    limit.limit = degrees;
    return limit;
}

// A soft limit for the kit: soft when its spring is above 0, else hard (a spring, damper or bounciness
// below 0 acts as 0).
PhysicsKit::JointLimit KitLimit(const SoftJointLimit& limit, float scale)
{
    PhysicsKit::JointLimit kit;
    // The scale applies to the limit value alone: 1 for a length, the radian factor for an angle.
    // A limit of 40 degrees becomes about 0.698.
    kit.value = limit.limit * scale;
    kit.restitution = std::max(0.0f, limit.bounciness);
    kit.spring = std::max(0.0f, limit.spring);
    kit.damping = std::max(0.0f, limit.damper);
    return kit;
}

PhysicsKit::JointLimit KitAngle(const SoftJointLimit& limit)
{
    return KitLimit(limit, kDegreesToRadians);
}
} // namespace

// The rotation drive gets Reset's values here too: it is never serialized, so a loaded joint would
// otherwise carry undefined ones.
CharacterJoint::CharacterJoint(BaseAllocator* allocator, ObjectCreationMode mode)
    : Joint(allocator, mode), m_TargetRotation(Quaternionf::identity()),
      m_TargetAngularVelocity(Vector3f::zero), m_ConfigurationRotation(Quaternionf::identity()),
      m_SwingAxis(0.0f, 1.0f, 0.0f), m_LowTwistLimit(LimitOf(-20.0f)), m_HighTwistLimit(LimitOf(70.0f)),
      m_Swing1Limit(LimitOf(40.0f)), m_Swing2Limit(LimitOf(0.0f))
{
    m_RotationDrive.positionSpring = 50.0f;
    m_RotationDrive.positionDamper = 5.0f;
    m_RotationDrive.maximumForce = 20.0f;
}

// Repeats the constructor's drive and limits, so the two sets of numbers must be kept equal.
void CharacterJoint::Reset()
{
    Super::Reset();
    m_RotationDrive.positionSpring = 50.0f;
    m_RotationDrive.positionDamper = 5.0f;
    m_RotationDrive.maximumForce = 20.0f;
    m_LowTwistLimit = LimitOf(-20.0f);
    m_HighTwistLimit = LimitOf(70.0f);
    m_Swing1Limit = LimitOf(40.0f);
    m_Swing2Limit = LimitOf(0.0f);
}

// Brings the angles into range: twist to -180..180 and swing to 0..180. A twist of 200 becomes
// 180, and a swing of -10 becomes 0.
void CharacterJoint::CheckConsistency()
{
    Super::CheckConsistency();
    m_LowTwistLimit.limit = std::clamp(m_LowTwistLimit.limit, -180.0f, 180.0f);
    m_HighTwistLimit.limit = std::clamp(m_HighTwistLimit.limit, -180.0f, 180.0f);
    m_Swing1Limit.limit = std::clamp(m_Swing1Limit.limit, 0.0f, 180.0f);
    m_Swing2Limit.limit = std::clamp(m_Swing2Limit.limit, 0.0f, 180.0f);
}

// Besides the world frame, this records m_ConfigurationRotation, although the method is const.
// That member therefore changes whenever SetupAxes runs, axis and anchor edits included, and
// GetDriveOrientation depends on it.
void CharacterJoint::CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    Vector3f a = m_Axis;
    if (SqrMagnitude(a) < Vector3f::epsilon)
        a = Vector3f(1.0f, 0.0f, 0.0f);
    // The swing axis takes the place of the base's cross product as source of the normal, after it
    // is made perpendicular to the twist axis.
    Vector3f s = m_SwingAxis;
    OrthoNormalize(&a, &s);
    Transform* t = QueryComponent<Transform>();
    anchor = t ? t->TransformPoint(m_Anchor) : m_Anchor;
    axis = t ? t->TransformDirection(a) : a;
    normal = t ? t->TransformDirection(s) : s;
    Matrix3x3f basis;
    basis.SetOrthoNormalBasisInverse(axis, normal, Cross(axis, normal));
    Quaternionf q;
    MatrixToQuaternion(basis, q);
    // Holds the joint frame's rotation relative to the object's own rotation when the frames were
    // computed. GetDriveOrientation uses it to bring a target rotation into the joint's axes.
    m_ConfigurationRotation = q * Inverse(t ? t->GetRotation() : Quaternionf::identity());
}

// Does not write driveOrientation or the linear motions, so a live edit through Apply keeps those
// from the saved description.
void CharacterJoint::WriteSettings(PhysicsKit::JointDescription& d) const
{
    d.twistMotion = d.swing1Motion = d.swing2Motion = PhysicsKit::kD6Limited;
    d.low = KitAngle(m_LowTwistLimit);
    d.high = KitAngle(m_HighTwistLimit);
    // The defaults of -20 and 70 are already in order. If a script sets low above high, the
    // records are swapped whole, with their spring and bounce.
    if (d.low.value > d.high.value)
        std::swap(d.low, d.high);
    d.swing1 = KitAngle(m_Swing1Limit);
    d.swing2 = KitAngle(m_Swing2Limit);
    // The rotation drive reaches the kit's three rotation drives switched off (its mode is kept for
    // scripts only), with the slerp flag and the target spin.
    d.d6Flags = PhysicsKit::kD6SlerpDrive;
    for (PhysicsKit::JointDrive* drive : {&d.swingDrive, &d.twistDrive, &d.slerpDrive})
    {
        drive->driveType = 0;
        drive->spring = m_RotationDrive.positionSpring;
        drive->damping = m_RotationDrive.positionDamper;
        drive->forceLimit = m_RotationDrive.maximumForce;
    }
    d.driveAngularVelocity = m_TargetAngularVelocity;
}

void CharacterJoint::Create()
{
    CreateOrUpdate(PhysicsKit::kJointD6,
                   [this](PhysicsKit::JointDescription& d)
                   {
                       // Locking the three linear motions leaves only rotation about the anchor.
                       // It is enough to do this at creation, since Apply starts from a saved
                       // description that already holds it.
                       for (PhysicsKit::D6Motion& motion : d.linearMotion)
                           motion = PhysicsKit::kD6Locked;
                       WriteSettings(d);
                   });
    Transform* t = QueryComponent<Transform>();
    // Has to follow CreateOrUpdate, because SetTargetRotation ignores calls without a kit joint.
    // Each Create thus replaces an earlier target with the object's present rotation, also when a
    // live joint is merely updated.
    SetTargetRotation(t ? t->GetRotation() : Quaternionf::identity());
}

void CharacterJoint::Apply()
{
    if (!m_NxJoint || m_NxJoint->GetState() != PhysicsKit::kJointSimulating)
        return;
    PhysicsKit::JointDescription d;
    m_NxJoint->SaveToDescription(d);
    WriteSettings(d);
    m_NxJoint->LoadFromDescription(d);
}

void CharacterJoint::SetSwingAxis(const Vector3f& axis)
{
    if (Refused(!IsFiniteVector(axis), "CharacterJoint.swingAxis"))
        return;
    m_SwingAxis = axis;
    // The swing axis determines the frames' normals, so an axes edit is enough and the anchors
    // stay.
    EditFrames(1);
}

void CharacterJoint::SetLowTwistLimit(const SoftJointLimit& limit)
{
    if (RefusedLimit(limit, "CharacterJoint.lowTwistLimit"))
        return;
    // May be above the high limit for a while; WriteSettings puts the two in order for the kit.
    m_LowTwistLimit = limit;
    Apply();
}

void CharacterJoint::SetHighTwistLimit(const SoftJointLimit& limit)
{
    if (RefusedLimit(limit, "CharacterJoint.highTwistLimit"))
        return;
    m_HighTwistLimit = limit;
    Apply();
}

void CharacterJoint::SetSwing1Limit(const SoftJointLimit& limit)
{
    if (RefusedLimit(limit, "CharacterJoint.swing1Limit"))
        return;
    m_Swing1Limit = limit;
    Apply();
}

void CharacterJoint::SetSwing2Limit(const SoftJointLimit& limit)
{
    if (RefusedLimit(limit, "CharacterJoint.swing2Limit"))
        return;
    m_Swing2Limit = limit;
    Apply();
}

void CharacterJoint::SetRotationDrive(const JointDrive& drive)
{
    // Negative values are refused here, whereas a soft limit's are raised to 0 later.
    if (RefusedDrive(drive, "CharacterJoint.rotationDrive"))
        return;
    m_RotationDrive = drive;
    Apply();
}

void CharacterJoint::SetTargetRotation(const Quaternionf& rotation)
{
    // Without a kit joint the target is not even stored, as the next Create would overwrite it
    // with the object's rotation.
    if (!m_NxJoint)
        return;
    if (Refused(!std::isfinite(rotation.x) || !std::isfinite(rotation.y) || !std::isfinite(rotation.z) ||
                    !std::isfinite(rotation.w),
                "CharacterJoint.targetRotation"))
        return;
    m_TargetRotation = NormalizeSafe(rotation);
    UpdateTargetRotation();
}

// Loads the drive orientation alone, leaving the other settings as saved. On an unbound joint the
// target stays stored but is not sent.
void CharacterJoint::UpdateTargetRotation()
{
    if (!m_NxJoint || m_NxJoint->GetState() != PhysicsKit::kJointSimulating)
        return;
    PhysicsKit::JointDescription d;
    m_NxJoint->SaveToDescription(d);
    d.driveOrientation = NormalizeSafe(GetDriveOrientation());
    m_NxJoint->LoadFromDescription(d);
}

void CharacterJoint::SetTargetAngularVelocity(const Vector3f& velocity)
{
    if (Refused(!IsFiniteVector(velocity), "CharacterJoint.targetAngularVelocity"))
        return;
    m_TargetAngularVelocity = velocity;
    Apply();
}

Quaternionf CharacterJoint::GetDriveOrientation() const
{
    // Expresses the inverse of the target in the joint's axes by conjugating it with the
    // configuration rotation. An identity target yields identity whatever the axes are.
    return m_ConfigurationRotation * Inverse(m_TargetRotation) * Inverse(m_ConfigurationRotation);
}
// ---- configurable ---------------------------------------------------------------------------------------

namespace
{
PhysicsKit::JointDrive KitDrive(const JointDrive& drive)
{
    PhysicsKit::JointDrive kit;
    // Drops mode bits that the kit does not define for a drive, so a script's mode cannot set
    // other driveType flags.
    kit.driveType =
        static_cast<uint32_t>(drive.mode) & (PhysicsKit::kDrivePosition | PhysicsKit::kDriveVelocity);
    kit.spring = drive.positionSpring;
    kit.damping = drive.positionDamper;
    kit.forceLimit = drive.maximumForce;
    return kit;
}

PhysicsKit::D6Motion KitMotion(int motion)
{
    // Keeps the cast inside the range 0 to 2: a motion of 5 acts as 2, and -1 acts as 0. The
    // setters store the number unclamped.
    return static_cast<PhysicsKit::D6Motion>(std::clamp(motion, 0, 2));
}
} // namespace

// Every member gets Reset's value: a joint made but not reset would otherwise carry undefined ones.
ConfigurableJoint::ConfigurableJoint(BaseAllocator* allocator, ObjectCreationMode mode)
    : Joint(allocator, mode), m_SecondaryAxis(0.0f, 1.0f, 0.0f), m_XMotion(2), m_YMotion(2), m_ZMotion(2),
      m_AngularXMotion(2), m_AngularYMotion(2), m_AngularZMotion(2), m_ProjectionMode(0),
      m_ProjectionDistance(0.1f), m_ProjectionAngle(5.0f), m_RotationDriveMode(0),
      m_ConfiguredInWorldSpace(false), m_TargetPosition(Vector3f::zero),
      m_TargetRotation(Quaternionf::identity()), m_TargetVelocity(Vector3f::zero),
      m_TargetAngularVelocity(Vector3f::zero)
{
}

// Mirrors the constructor and the default records, so a new member needs its value in both places.
void ConfigurableJoint::Reset()
{
    Super::Reset();
    m_SecondaryAxis = Vector3f(0.0f, 1.0f, 0.0f);
    m_XMotion = m_YMotion = m_ZMotion = m_AngularXMotion = m_AngularYMotion = m_AngularZMotion = 2;
    m_LinearLimit = m_LowAngularXLimit = m_HighAngularXLimit = m_AngularYLimit = m_AngularZLimit =
        SoftJointLimit();
    m_XDrive = m_YDrive = m_ZDrive = m_AngularXDrive = m_AngularYZDrive = m_SlerpDrive = JointDrive();
    m_ProjectionMode = 0;
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 5.0f;
    m_RotationDriveMode = 0;
    m_ConfiguredInWorldSpace = false;
    m_TargetPosition = m_TargetVelocity = m_TargetAngularVelocity = Vector3f::zero;
    m_TargetRotation = Quaternionf::identity();
}

// Like the base version, but the normal comes from the secondary axis, made perpendicular to the
// main one.
void ConfigurableJoint::CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    Vector3f a = m_Axis;
    if (SqrMagnitude(a) < Vector3f::epsilon)
        a = Vector3f(1.0f, 0.0f, 0.0f);
    Vector3f s = m_SecondaryAxis;
    OrthoNormalize(&a, &s);
    Transform* t = QueryComponent<Transform>();
    anchor = t ? t->TransformPoint(m_Anchor) : m_Anchor;
    // In world space mode the two axes are already world directions and skip the Transform's
    // rotation. The anchor remains a local point in both modes.
    if (m_ConfiguredInWorldSpace || !t)
    {
        axis = a;
        normal = s;
    }
    else
    {
        axis = t->TransformDirection(a);
        normal = t->TransformDirection(s);
    }
}

// Rewrites the full set of settings from the fields, so the setters need no code for their own
// part of the description. The frames are not included; EditFrames and creation handle those.
void ConfigurableJoint::WriteSettings(PhysicsKit::JointDescription& d) const
{
    d.linearMotion[0] = KitMotion(m_XMotion);
    d.linearMotion[1] = KitMotion(m_YMotion);
    d.linearMotion[2] = KitMotion(m_ZMotion);
    d.twistMotion = KitMotion(m_AngularXMotion);
    d.swing1Motion = KitMotion(m_AngularYMotion);
    d.swing2Motion = KitMotion(m_AngularZMotion);
    // The linear limit is a length, so it goes over unscaled.
    d.linearLimit = KitLimit(m_LinearLimit, 1.0f);
    d.low = KitAngle(m_LowAngularXLimit);
    d.high = KitAngle(m_HighAngularXLimit);
    if (d.low.value > d.high.value)
        std::swap(d.low, d.high);
    d.swing1 = KitAngle(m_AngularYLimit);
    d.swing2 = KitAngle(m_AngularZLimit);
    d.linearDrives[0] = KitDrive(m_XDrive);
    d.linearDrives[1] = KitDrive(m_YDrive);
    d.linearDrives[2] = KitDrive(m_ZDrive);
    d.twistDrive = KitDrive(m_AngularXDrive);
    d.swingDrive = KitDrive(m_AngularYZDrive);
    d.slerpDrive = KitDrive(m_SlerpDrive);
    d.d6Flags = m_RotationDriveMode != 0 ? PhysicsKit::kD6SlerpDrive : 0u;
    // Modes the kit does not know project nothing; a tolerance below 0 acts as 0.
    d.projectionMode = static_cast<uint32_t>(m_ProjectionMode);
    d.projectionDistance = std::max(0.0f, m_ProjectionDistance);
    // The default of 5 degrees is sent as about 0.087 radians.
    d.projectionAngle = std::max(0.0f, m_ProjectionAngle * kDegreesToRadians);
    d.drivePosition = m_TargetPosition;
    d.driveLinearVelocity = m_TargetVelocity;
    d.driveAngularVelocity = m_TargetAngularVelocity;
    // The kit takes a unit rotation; the stored target stays as given.
    d.driveOrientation =
        SqrMagnitude(m_TargetRotation) > 1e-10f ? Normalize(m_TargetRotation) : Quaternionf::identity();
}

void ConfigurableJoint::Create()
{
    // The target rotation is among the settings, so a re-creation keeps the script's target,
    // unlike a character joint's.
    CreateOrUpdate(PhysicsKit::kJointD6, [this](PhysicsKit::JointDescription& d) { WriteSettings(d); });
}

void ConfigurableJoint::ApplyKeepConfigurationSpace()
{
    // An unbound kit joint lost an actor (its connected body was deactivated or destroyed): its saved
    // frame is that body's local one, which loaded now would tie the body to that point of the world.
    // It stays unbound until the next creation, as the other kinds' setters leave it.
    if (!m_NxJoint || m_NxJoint->GetState() != PhysicsKit::kJointSimulating)
        return;
    PhysicsKit::JointDescription d;
    m_NxJoint->SaveToDescription(d);
    WriteSettings(d);
    m_NxJoint->LoadFromDescription(d);
}

void ConfigurableJoint::SetSecondaryAxis(const Vector3f& axis)
{
    if (Refused(!IsFiniteVector(axis), "ConfigurableJoint.secondaryAxis"))
        return;
    m_SecondaryAxis = axis;
    // Only the normals depend on the secondary axis, so the anchors are left alone.
    EditFrames(1);
}

void ConfigurableJoint::SetXMotion(int motion)
{
    m_XMotion = motion;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetYMotion(int motion)
{
    m_YMotion = motion;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetZMotion(int motion)
{
    m_ZMotion = motion;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetAngularXMotion(int motion)
{
    m_AngularXMotion = motion;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetAngularYMotion(int motion)
{
    m_AngularYMotion = motion;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetAngularZMotion(int motion)
{
    m_AngularZMotion = motion;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetLinearLimit(const SoftJointLimit& limit)
{
    if (RefusedLimit(limit, "ConfigurableJoint.linearLimit"))
        return;
    m_LinearLimit = limit;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetLowAngularXLimit(const SoftJointLimit& limit)
{
    if (RefusedLimit(limit, "ConfigurableJoint.lowAngularXLimit"))
        return;
    // Low and high can be set one after the other: going from 0..30 to 40..60, low 40 is first
    // sent as 30..40, and the high limit of 60 then gives 40..60.
    m_LowAngularXLimit = limit;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetHighAngularXLimit(const SoftJointLimit& limit)
{
    if (RefusedLimit(limit, "ConfigurableJoint.highAngularXLimit"))
        return;
    m_HighAngularXLimit = limit;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetAngularYLimit(const SoftJointLimit& limit)
{
    if (RefusedLimit(limit, "ConfigurableJoint.angularYLimit"))
        return;
    m_AngularYLimit = limit;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetAngularZLimit(const SoftJointLimit& limit)
{
    if (RefusedLimit(limit, "ConfigurableJoint.angularZLimit"))
        return;
    m_AngularZLimit = limit;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetXDrive(const JointDrive& drive)
{
    if (RefusedDrive(drive, "ConfigurableJoint.xDrive"))
        return;
    m_XDrive = drive;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetYDrive(const JointDrive& drive)
{
    if (RefusedDrive(drive, "ConfigurableJoint.yDrive"))
        return;
    m_YDrive = drive;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetZDrive(const JointDrive& drive)
{
    if (RefusedDrive(drive, "ConfigurableJoint.zDrive"))
        return;
    m_ZDrive = drive;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetAngularXDrive(const JointDrive& drive)
{
    if (RefusedDrive(drive, "ConfigurableJoint.angularXDrive"))
        return;
    m_AngularXDrive = drive;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetAngularYZDrive(const JointDrive& drive)
{
    if (RefusedDrive(drive, "ConfigurableJoint.angularYZDrive"))
        return;
    m_AngularYZDrive = drive;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetSlerpDrive(const JointDrive& drive)
{
    if (RefusedDrive(drive, "ConfigurableJoint.slerpDrive"))
        return;
    m_SlerpDrive = drive;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetTargetPosition(const Vector3f& value)
{
    if (Refused(!IsFiniteVector(value), "ConfigurableJoint.targetPosition"))
        return;
    m_TargetPosition = value;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetTargetVelocity(const Vector3f& value)
{
    if (Refused(!IsFiniteVector(value), "ConfigurableJoint.targetVelocity"))
        return;
    m_TargetVelocity = value;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetTargetAngularVelocity(const Vector3f& value)
{
    if (Refused(!IsFiniteVector(value), "ConfigurableJoint.targetAngularVelocity"))
        return;
    m_TargetAngularVelocity = value;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetTargetRotation(const Quaternionf& rotation)
{
    if (Refused(!std::isfinite(rotation.x) || !std::isfinite(rotation.y) || !std::isfinite(rotation.z) ||
                    !std::isfinite(rotation.w),
                "ConfigurableJoint.targetRotation"))
        return;
    // Stored without normalising; WriteSettings makes the unit rotation for the kit and copes with
    // a zero one.
    m_TargetRotation = rotation;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetRotationDriveMode(int mode)
{
    m_RotationDriveMode = mode;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetProjectionMode(int mode)
{
    m_ProjectionMode = mode;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetProjectionDistance(float distance)
{
    if (Refused(!std::isfinite(distance), "ConfigurableJoint.projectionDistance"))
        return;
    // A negative distance is stored as it is and acts as 0 in WriteSettings.
    m_ProjectionDistance = distance;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetProjectionAngle(float degrees)
{
    if (Refused(!std::isfinite(degrees), "ConfigurableJoint.projectionAngle"))
        return;
    m_ProjectionAngle = degrees;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetConfiguredInWorldSpace(bool worldSpace)
{
    m_ConfiguredInWorldSpace = worldSpace;
    // An update would keep the old frames, because FinalizeCreateImpl recomputes them only for a
    // new joint. Releasing first makes Create derive them under the new setting, from the current
    // poses, so the present arrangement becomes the rest pose.
    Cleanup();
    if (IsActive())
        Create();
}

} // namespace Quelt
