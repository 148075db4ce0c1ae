// Runtime/Dynamics/Joint.cpp
// The joint base (Joint.h): awakening and clean-up, the connected body, break limits, the frames of
// both sides and the creation every kind shares. The kinds are in a file each (FixedJoint.cpp,
// HingeJoint.cpp, SpringJoint.cpp, CharacterJoint.cpp, ConfigurableJoint.cpp).
#include "Runtime/Dynamics/Joint.h"

#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Dynamics/JointSettings.h"
#include "Runtime/Dynamics/LoadedValues.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/GameCode/GameObjectBounds.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <limits>
#include <string>

namespace Quelt
{
IMPLEMENT_ABSTRACT_CLASS(Joint)
IMPLEMENT_OBJECT_SERIALIZE(Joint)

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();

// +infinity reaches the kit as the largest finite float.
float KitBreakLimit(float value)
{
    // isinf is true for both infinities, so the sign test is needed to leave negative infinity
    // unchanged.
    return std::isinf(value) && value > 0.0f ? std::numeric_limits<float>::max() : value;
}

// The world point relative to the Transform's position, in its rotated but unscaled frame.
Vector3f GlobalToLocalUnscaledSpace(const Transform& t, const Vector3f& point)
{
    // For a Transform at (1, 0, 0) with scale 2 and no rotation, the world point (4, 0, 0) gives
    // (3, 0, 0), not (1.5, 0, 0).
    return t.InverseTransformDirection(point - t.GetPosition());
}

// The result can be null, and each caller here tests it.
Rigidbody* ResolvedBody(PPtr<Rigidbody> body)
{
    return body;
}
} // namespace

Joint::Joint(BaseAllocator* allocator, ObjectCreationMode mode)
    : Component(allocator, mode), m_NxJoint(nullptr), m_Anchor(0.0f, 0.0f, 0.0f), m_Axis(1.0f, 0.0f, 0.0f),
      m_AxesSetUp(false), m_BreakForce(kInfinity), m_BreakTorque(kInfinity)
{
}

Joint::~Joint()
{
    // After an earlier Cleanup this does nothing, because that call left m_NxJoint null.
    Cleanup();
}

bool Joint::Refused(bool bad, const char* what) const
{
    return RefusedNotFinite(bad, what, kJointSource, GetInstanceID());
}

bool Joint::RefusedLimit(const SoftJointLimit& limit, const char* what) const
{
    return Refused(!IsFiniteLimit(limit), what);
}

bool Joint::RefusedDrive(const JointDrive& drive, const char* what) const
{
    // The maximum force is tested for NaN only, so positive infinity is accepted there, while
    // spring and damper must be finite. Negative infinity is caught by the sign test below.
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

// Kinds with settings of their own override this and call it first, as HingeJoint does.
void Joint::CheckLoadedValues()
{
    CheckLoadedVector(m_Anchor, Vector3f::zero, *this, "anchor");
    CheckLoadedVector(m_Axis, Vector3f(1.0f, 0.0f, 0.0f), *this, "axis");
    CheckLoadedValue(m_BreakForce, IsAcceptedBreakLimit(m_BreakForce), kInfinity, *this, "breakForce");
    CheckLoadedValue(m_BreakTorque, IsAcceptedBreakLimit(m_BreakTorque), kInfinity, *this, "breakTorque");
}

void Joint::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Must come before Create, or unchecked loaded values would go into the kit description.
    CheckLoadedValues();
    if (IsActive())
        Create();
    else
        Cleanup();
}

void Joint::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    Cleanup();
}

void Joint::CheckConsistency()
{
    Super::CheckConsistency();
    Rigidbody* connected = ResolvedBody(m_ConnectedBody);
    // A joint cannot tie a body to itself, so a reference to the Rigidbody on its own game object
    // is cleared.
    if (connected && connected == QueryComponent<Rigidbody>())
        m_ConnectedBody = PPtr<Rigidbody>();
}

void Joint::Reset()
{
    Super::Reset();
    AABB bounds;
    GameObject* owner = GetGameObjectPtr();
    // Centre plus extent is the top of the bounds: a centre y of 0.5 and an extent y of 0.5 put
    // the anchor at (0, 1, 0).
    if (owner && CalculateLocalAABB(*owner, bounds))
        m_Anchor = Vector3f(0.0f, bounds.GetCenter().y + bounds.GetExtent().y, 0.0f);
    else
        m_Anchor = Vector3f::zero;
    m_Axis = Vector3f(1.0f, 0.0f, 0.0f);
    // A joint added at run time is awoken (and its kit joint made) before its last Reset, which moves
    // the anchor to the top of the bounds: the next creation takes the frames afresh.
    m_AxesSetUp = false;
}

void Joint::Cleanup()
{
    if (!m_NxJoint)
        return;
    if (PhysicsKit::Scene* scene = GetDynamicsScene())
        PhysicsKit::ReleaseJoint(*scene, *m_NxJoint);
    // Cleared even when there is no scene, so that no later call uses the old pointer.
    m_NxJoint = nullptr;
}

void Joint::SetConnectedBody(PPtr<Rigidbody> body)
{
    if (m_ConnectedBody != body)
        m_ConnectedBody = body;
    // Create runs even when the same body is given again.
    if (IsActive())
        Create();
}

// Infinity is taken (an unbreakable joint); NaN is not, nor a negative limit, which the kit takes
// neither: kept, it would leave the live joint at the old one and the next creation with no joint.
bool Joint::RefusedBreakLimit(float value, const char* what) const
{
    return Refused(std::isnan(value), what) ||
           RefusedNegative(value < 0.0f, what, kJointSource, GetInstanceID());
}

void Joint::SetBreakForce(float force)
{
    if (RefusedBreakLimit(force, "Joint.breakForce"))
        return;
    m_BreakForce = force;
    // The kit takes both limits in one call, so the unchanged torque is sent along with the new
    // force.
    if (m_NxJoint)
        m_NxJoint->SetBreakable(KitBreakLimit(m_BreakForce), KitBreakLimit(m_BreakTorque));
}

void Joint::SetBreakTorque(float torque)
{
    if (RefusedBreakLimit(torque, "Joint.breakTorque"))
        return;
    m_BreakTorque = torque;
    if (m_NxJoint)
        m_NxJoint->SetBreakable(KitBreakLimit(m_BreakForce), KitBreakLimit(m_BreakTorque));
}

// Gives the joint's anchor, axis and normal in world space, or the local values when there is no
// Transform.
void Joint::CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    Vector3f a = m_Axis;
    if (SqrMagnitude(a) < Vector3f::epsilon)
        a = Vector3f(1.0f, 0.0f, 0.0f);
    Transform* t = QueryComponent<Transform>();
    anchor = t ? t->TransformPoint(m_Anchor) : m_Anchor;
    // The normal starts out at right angles to both the anchor and the axis: anchor (0, 1, 0) with
    // axis (1, 0, 0) gives (0, 0, 1). With the anchor at the origin or along the axis the product
    // is zero, and the normal is then whatever OrthoNormalize makes of it.
    Vector3f n = Cross(-m_Anchor, a);
    OrthoNormalize(&a, &n);
    axis = t ? t->TransformDirection(a) : a;
    normal = t ? t->TransformDirection(n) : n;
}

// Writes one world-space frame into the local space of each side, so both sides agree at the
// current poses. Without a connected body, side 1 keeps world values: for an unrotated owner at
// (0, 5, 0) and a world anchor of (0, 6, 0), side 0 gets (0, 1, 0) and side 1 (0, 6, 0). Parts not
// asked for keep what the description held.
void Joint::SetupAxes(PhysicsKit::JointDescription& d, JointFrameParts parts) const
{
    Vector3f anchor, axis, normal;
    CalculateGlobalHingeSpace(anchor, axis, normal);
    Transform* own = QueryComponent<Transform>();
    Rigidbody* connected = ResolvedBody(m_ConnectedBody);
    Transform* other = connected ? connected->QueryComponent<Transform>() : nullptr;
    Transform* transforms[2] = {own, other};
    for (int side = 0; side < 2; ++side)
    {
        PhysicsKit::JointFrame& frame = d.frames[side];
        Transform* t = transforms[side];
        if (parts & kJointFrameAnchors)
            frame.anchor = t ? GlobalToLocalUnscaledSpace(*t, anchor) : anchor;
        if (parts & kJointFrameAxes)
        {
            frame.axis = t ? t->InverseTransformDirection(axis) : axis;
            frame.normal = t ? t->InverseTransformDirection(normal) : normal;
        }
    }
}

bool Joint::FinalizeCreateImpl(PhysicsKit::JointDescription& d)
{
    d.maxForce = KitBreakLimit(m_BreakForce);
    d.maxTorque = KitBreakLimit(m_BreakTorque);
    d.userData = this;
    Rigidbody* body = QueryComponent<Rigidbody>();
    if (!body)
    {
        QUELT_LOG("A joint needs a Rigidbody on its game object: no joint is made.", kJointSource,
                  kLogModeError, GetInstanceID());
        // A kit joint left from an earlier creation must not outlive the failed one.
        Cleanup();
        return false;
    }
    // The actor is read only after Create, and the pose is fetched before SetupAxes works out the
    // frames.
    body->Create(true);
    body->FetchPoseFromTransform();
    bool actorsChanged = false;
    if (d.actors[0] != body->GetActor())
    {
        d.actors[0] = body->GetActor();
        actorsChanged = true;
    }
    Rigidbody* connected = ResolvedBody(m_ConnectedBody);
    PhysicsKit::Actor* other = nullptr;
    // An inactive connected body counts as none: `other` stays null.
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
    // Dropping the old kit joint also nulls m_NxJoint, which makes the test below take new frames
    // for the new pair of actors.
    if (actorsChanged)
        Cleanup();
    // A live joint keeps its frames when only settings change. Were they taken again on a hinge
    // now open by 30 degrees, that pose would become its new zero.
    if (!(m_AxesSetUp && m_NxJoint))
    {
        SetupAxes(d, kJointFrameAxesAndAnchors);
        m_AxesSetUp = true;
    }
    return d.actors[0] != nullptr;
}

void Joint::EditFrames(JointFrameParts parts)
{
    // An inactive joint only stores the new value: Cleanup has left m_NxJoint null, so the next
    // creation sets up the frames from it.
    if (IsActive())
        ReloadSettings([this, parts](PhysicsKit::JointDescription& d) { SetupAxes(d, parts); });
}

void Joint::SetAxis(const Vector3f& axis)
{
    if (Refused(!IsFinite(axis), "Joint.axis"))
        return;
    m_Axis = axis;
    // Only axis and normal are rewritten, so the anchors of both sides stay where they were even
    // if the bodies have since moved.
    EditFrames(kJointFrameAxes);
}

void Joint::SetAnchor(const Vector3f& anchor)
{
    if (Refused(!IsFinite(anchor), "Joint.anchor"))
        return;
    m_Anchor = anchor;
    EditFrames(kJointFrameAnchors);
}

} // namespace Quelt
