// Runtime/Dynamics/CharacterJoint.cpp
// `CharacterJoint` (CharacterJoint.h): a kit D6 joint as a ball and socket with twist and swing limits, and
// the rotation drive and targets it keeps for scripts.
#include "Runtime/Dynamics/CharacterJoint.h"

#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Dynamics/JointSettings.h"
#include "Runtime/Dynamics/LoadedValues.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Quelt
{
IMPLEMENT_CLASS(CharacterJoint)
IMPLEMENT_OBJECT_SERIALIZE(CharacterJoint)

namespace
{
SoftJointLimit LimitOf(float degrees)
{
    // Sets just the angle; the other fields keep the defaults of SoftJointLimit.
    SoftJointLimit limit;
    limit.limit = degrees;
    return limit;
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

void CharacterJoint::CheckConsistency()
{
    Super::CheckConsistency();
    // Twist is signed and swing is not: a low twist of -200 becomes -180, and a swing of -10
    // becomes 0. The order of low and high is not enforced here; WriteSettings sorts them for the
    // kit.
    m_LowTwistLimit.limit = std::clamp(m_LowTwistLimit.limit, -180.0f, 180.0f);
    m_HighTwistLimit.limit = std::clamp(m_HighTwistLimit.limit, -180.0f, 180.0f);
    m_Swing1Limit.limit = std::clamp(m_Swing1Limit.limit, 0.0f, 180.0f);
    m_Swing2Limit.limit = std::clamp(m_Swing2Limit.limit, 0.0f, 180.0f);
}

void CharacterJoint::CheckLoadedValues()
{
    Joint::CheckLoadedValues();
    CheckLoadedVector(m_SwingAxis, Vector3f(0.0f, 1.0f, 0.0f), *this, "swingAxis");
    // A limit is judged as a whole record, so one bad field is enough to fail it, with the
    // constructor's limit as the fallback.
    CheckLoadedRecord(m_LowTwistLimit, IsFiniteLimit(m_LowTwistLimit), LimitOf(-20.0f), *this,
                      "lowTwistLimit");
    CheckLoadedRecord(m_HighTwistLimit, IsFiniteLimit(m_HighTwistLimit), LimitOf(70.0f), *this,
                      "highTwistLimit");
    CheckLoadedRecord(m_Swing1Limit, IsFiniteLimit(m_Swing1Limit), LimitOf(40.0f), *this, "swing1Limit");
    CheckLoadedRecord(m_Swing2Limit, IsFiniteLimit(m_Swing2Limit), LimitOf(0.0f), *this, "swing2Limit");
}

// Although const, this refreshes m_ConfigurationRotation, which GetDriveOrientation reads, so the
// two stay in step whenever the frames are computed.
void CharacterJoint::CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    Vector3f a = m_Axis;
    // An axis of almost no length has no direction to normalize, so x stands in.
    if (SqrMagnitude(a) < Vector3f::epsilon)
        a = Vector3f(1.0f, 0.0f, 0.0f);
    Vector3f s = m_SwingAxis;
    // Keeps the direction of the twist axis and bends the swing axis square to it: (1, 0, 0) with
    // (1, 1, 0) gives (0, 1, 0).
    OrthoNormalize(&a, &s);
    Transform* t = QueryComponent<Transform>();
    anchor = t ? t->TransformPoint(m_Anchor) : m_Anchor;
    axis = t ? t->TransformDirection(a) : a;
    normal = t ? t->TransformDirection(s) : s;
    Matrix3x3f basis;
    basis.SetOrthoNormalBasisInverse(axis, normal, Cross(axis, normal));
    Quaternionf q;
    MatrixToQuaternion(basis, q);
    // For an unrotated body with axis x and swing axis y, both factors are the identity, and so is
    // the result.
    m_ConfigurationRotation = q * Inverse(t ? t->GetRotation() : Quaternionf::identity());
}

void CharacterJoint::WriteSettings(PhysicsKit::JointDescription& d) const
{
    d.twistMotion = d.swing1Motion = d.swing2Motion = PhysicsKit::kD6Limited;
    d.low = KitAngle(m_LowTwistLimit);
    d.high = KitAngle(m_HighTwistLimit);
    // The kit gets the limits in ascending order, each with its own soft settings: low 50 and high
    // 20 go out as 20 to 50. The stored fields stay as scripts set them.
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
                       // Locking the linear motions holds the anchors together. Apply runs
                       // WriteSettings alone, so this is set just at creation.
                       for (PhysicsKit::D6Motion& motion : d.linearMotion)
                           motion = PhysicsKit::kD6Locked;
                       WriteSettings(d);
                   });
    Transform* t = QueryComponent<Transform>();
    // Must follow CreateOrUpdate, because SetTargetRotation does nothing without a kit joint. The
    // target starts as the body's present rotation and replaces an earlier one.
    SetTargetRotation(t ? t->GetRotation() : Quaternionf::identity());
}

void CharacterJoint::Apply()
{
    // Writes all limits and drives again, whichever one changed, so a setter has only to store its
    // value first.
    ReloadSettings([this](PhysicsKit::JointDescription& d) { WriteSettings(d); });
}

void CharacterJoint::SetSwingAxis(const Vector3f& axis)
{
    if (Refused(!IsFinite(axis), "CharacterJoint.swingAxis"))
        return;
    m_SwingAxis = axis;
    // The swing axis shapes the joint's frames, which WriteSettings does not touch, so Apply would
    // not be enough.
    EditFrames(kJointFrameAxes);
}

void CharacterJoint::SetLowTwistLimit(const SoftJointLimit& limit)
{
    if (RefusedLimit(limit, "CharacterJoint.lowTwistLimit"))
        return;
    // A low limit above the high one is accepted, so scripts can change the two in either order.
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
    if (RefusedDrive(drive, "CharacterJoint.rotationDrive"))
        return;
    // The mode is stored and read back by scripts, but WriteSettings sends drive type 0 whatever
    // it is.
    m_RotationDrive = drive;
    Apply();
}

void CharacterJoint::SetTargetRotation(const Quaternionf& rotation)
{
    // Nothing is lost by dropping the value here, as Create sets the target afresh.
    if (!m_NxJoint)
        return;
    if (Refused(!IsFinite(rotation), "CharacterJoint.targetRotation"))
        return;
    // Scripts may pass any length: a quaternion with w = 2 and the rest 0 is stored as the
    // identity.
    m_TargetRotation = NormalizeSafe(rotation);
    UpdateTargetRotation();
}

void CharacterJoint::UpdateTargetRotation()
{
    // Changes the orientation alone; WriteSettings leaves that field out, so Apply does not send a
    // new target.
    ReloadSettings([this](PhysicsKit::JointDescription& d)
                   { d.driveOrientation = NormalizeSafe(GetDriveOrientation()); });
}

void CharacterJoint::SetTargetAngularVelocity(const Vector3f& velocity)
{
    if (Refused(!IsFinite(velocity), "CharacterJoint.targetAngularVelocity"))
        return;
    // Unlike the target rotation, this is kept without a kit joint, and Create sends it through
    // WriteSettings.
    m_TargetAngularVelocity = velocity;
    Apply();
}

Quaternionf CharacterJoint::GetDriveOrientation() const
{
    // Carries the inverse target over by the configuration rotation, which turns its axis and
    // keeps its angle. With an identity configuration, a target of 30 degrees about x gives -30
    // degrees about x.
    return m_ConfigurationRotation * Inverse(m_TargetRotation) * Inverse(m_ConfigurationRotation);
}

} // namespace Quelt
