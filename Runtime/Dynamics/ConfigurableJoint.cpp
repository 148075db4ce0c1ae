// Runtime/Dynamics/ConfigurableJoint.cpp
// `ConfigurableJoint` (ConfigurableJoint.h): a kit D6 joint with every motion, limit, drive, target and
// projection setting of its own.
#include "Runtime/Dynamics/ConfigurableJoint.h"

#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Dynamics/JointSettings.h"
#include "Runtime/Dynamics/LoadedValues.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Quelt
{
IMPLEMENT_CLASS(ConfigurableJoint)
IMPLEMENT_OBJECT_SERIALIZE(ConfigurableJoint)

namespace
{
PhysicsKit::JointDrive KitDrive(const JointDrive& drive)
{
    PhysicsKit::JointDrive kit;
    // Keeps only the position and velocity bits of the mode. Other bits are dropped, and a mode
    // with neither gives a drive type of 0.
    kit.driveType =
        static_cast<uint32_t>(drive.mode) & (PhysicsKit::kDrivePosition | PhysicsKit::kDriveVelocity);
    kit.spring = drive.positionSpring;
    kit.damping = drive.positionDamper;
    kit.forceLimit = drive.maximumForce;
    return kit;
}

PhysicsKit::D6Motion KitMotion(ConfigurableJoint::Motion motion)
{
    // Keeps a loaded or cast value within the kit's three motions: -1 becomes 0 and 7 becomes 2.
    // The cast requires both enumerations to use the same order.
    return static_cast<PhysicsKit::D6Motion>(std::clamp(static_cast<int>(motion), 0, 2));
}
} // namespace

// Every member gets Reset's value: a joint made but not reset would otherwise carry undefined ones.
ConfigurableJoint::ConfigurableJoint(BaseAllocator* allocator, ObjectCreationMode mode)
    : Joint(allocator, mode), m_SecondaryAxis(0.0f, 1.0f, 0.0f), m_XMotion(kMotionFree),
      m_YMotion(kMotionFree), m_ZMotion(kMotionFree), m_AngularXMotion(kMotionFree),
      m_AngularYMotion(kMotionFree), m_AngularZMotion(kMotionFree), m_ProjectionMode(kProjectionNone),
      m_ProjectionDistance(0.1f), m_ProjectionAngle(5.0f), m_RotationDriveMode(kRotationDriveXAndYZ),
      m_ConfiguredInWorldSpace(false), m_TargetPosition(Vector3f::zero),
      m_TargetRotation(Quaternionf::identity()), m_TargetVelocity(Vector3f::zero),
      m_TargetAngularVelocity(Vector3f::zero)
{
}

// These defaults are repeated in the constructor and as the fallbacks in CheckLoadedValues, so a
// change to one belongs in all three.
void ConfigurableJoint::Reset()
{
    Super::Reset();
    m_SecondaryAxis = Vector3f(0.0f, 1.0f, 0.0f);
    m_XMotion = m_YMotion = m_ZMotion = m_AngularXMotion = m_AngularYMotion = m_AngularZMotion = kMotionFree;
    m_LinearLimit = m_LowAngularXLimit = m_HighAngularXLimit = m_AngularYLimit = m_AngularZLimit =
        SoftJointLimit();
    m_XDrive = m_YDrive = m_ZDrive = m_AngularXDrive = m_AngularYZDrive = m_SlerpDrive = JointDrive();
    m_ProjectionMode = kProjectionNone;
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 5.0f;
    m_RotationDriveMode = kRotationDriveXAndYZ;
    m_ConfiguredInWorldSpace = false;
    m_TargetPosition = m_TargetVelocity = m_TargetAngularVelocity = Vector3f::zero;
    m_TargetRotation = Quaternionf::identity();
}

// Loaded data does not pass through the setters, so their tests are made again here, each bad
// value falling back to its default. Motions and modes are not tested; KitMotion clamps the
// motions when they are written.
void ConfigurableJoint::CheckLoadedValues()
{
    Joint::CheckLoadedValues();
    // Default-made records, the same as Reset assigns, replace a bad limit or drive as a whole
    // rather than field by field.
    const SoftJointLimit noLimit;
    const JointDrive noDrive;
    CheckLoadedVector(m_SecondaryAxis, Vector3f(0.0f, 1.0f, 0.0f), *this, "secondaryAxis");
    CheckLoadedRecord(m_LinearLimit, IsFiniteLimit(m_LinearLimit), noLimit, *this, "linearLimit");
    CheckLoadedRecord(m_LowAngularXLimit, IsFiniteLimit(m_LowAngularXLimit), noLimit, *this,
                      "lowAngularXLimit");
    CheckLoadedRecord(m_HighAngularXLimit, IsFiniteLimit(m_HighAngularXLimit), noLimit, *this,
                      "highAngularXLimit");
    CheckLoadedRecord(m_AngularYLimit, IsFiniteLimit(m_AngularYLimit), noLimit, *this, "angularYLimit");
    CheckLoadedRecord(m_AngularZLimit, IsFiniteLimit(m_AngularZLimit), noLimit, *this, "angularZLimit");
    CheckLoadedRecord(m_XDrive, IsAcceptedDrive(m_XDrive), noDrive, *this, "xDrive");
    CheckLoadedRecord(m_YDrive, IsAcceptedDrive(m_YDrive), noDrive, *this, "yDrive");
    CheckLoadedRecord(m_ZDrive, IsAcceptedDrive(m_ZDrive), noDrive, *this, "zDrive");
    CheckLoadedRecord(m_AngularXDrive, IsAcceptedDrive(m_AngularXDrive), noDrive, *this, "angularXDrive");
    CheckLoadedRecord(m_AngularYZDrive, IsAcceptedDrive(m_AngularYZDrive), noDrive, *this, "angularYZDrive");
    CheckLoadedRecord(m_SlerpDrive, IsAcceptedDrive(m_SlerpDrive), noDrive, *this, "slerpDrive");
    CheckLoadedVector(m_TargetPosition, Vector3f::zero, *this, "targetPosition");
    CheckLoadedVector(m_TargetVelocity, Vector3f::zero, *this, "targetVelocity");
    CheckLoadedVector(m_TargetAngularVelocity, Vector3f::zero, *this, "targetAngularVelocity");
    // Only finiteness is tested, so an all-zero rotation passes; WriteSettings turns that into the
    // identity.
    CheckLoadedRecord(m_TargetRotation, IsFinite(m_TargetRotation), Quaternionf::identity(), *this,
                      "targetRotation");
    // A negative tolerance is finite and is kept; WriteSettings raises it to 0 for the kit.
    CheckLoadedValue(m_ProjectionDistance, std::isfinite(m_ProjectionDistance), 0.1f, *this,
                     "projectionDistance");
    CheckLoadedValue(m_ProjectionAngle, std::isfinite(m_ProjectionAngle), 5.0f, *this, "projectionAngle");
}

// Gives the joint's frame in world space: the anchor, the main axis and a normal perpendicular to
// it. The stored axes are only read; the corrections are made on copies.
void ConfigurableJoint::CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    Vector3f a = m_Axis;
    // An axis of almost no length has no direction to normalise, so x stands in.
    if (SqrMagnitude(a) < Vector3f::epsilon)
        a = Vector3f(1.0f, 0.0f, 0.0f);
    Vector3f s = m_SecondaryAxis;
    // The first vector keeps its direction and the second is bent to be perpendicular: (2, 0, 0)
    // and (1, 1, 0) become (1, 0, 0) and (0, 1, 0).
    OrthoNormalize(&a, &s);
    Transform* t = QueryComponent<Transform>();
    // The anchor is taken as local even when the joint is configured in world space; that setting
    // affects just the two axes.
    anchor = t ? t->TransformPoint(m_Anchor) : m_Anchor;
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

// Copies all stored settings into the kit's descriptor, converting on the way and leaving the
// members as they are. Creation and reload share it, so a setting added here reaches both.
void ConfigurableJoint::WriteSettings(PhysicsKit::JointDescription& d) const
{
    d.linearMotion[0] = KitMotion(m_XMotion);
    d.linearMotion[1] = KitMotion(m_YMotion);
    d.linearMotion[2] = KitMotion(m_ZMotion);
    // The kit names its angular axes by twist and swing: twist is the joint's x, swing1 its y and
    // swing2 its z. The limits below follow the same mapping.
    d.twistMotion = KitMotion(m_AngularXMotion);
    d.swing1Motion = KitMotion(m_AngularYMotion);
    d.swing2Motion = KitMotion(m_AngularZMotion);
    // One linear limit serves all three linear axes, and its value is passed on unconverted. The
    // angular limits go through KitAngle instead.
    d.linearLimit = KitSoftLimit(m_LinearLimit, m_LinearLimit.limit);
    d.low = KitAngle(m_LowAngularXLimit);
    d.high = KitAngle(m_HighAngularXLimit);
    // The kit gets its lower bound first whatever order was stored: kit values of 0.5 and -0.3 are
    // exchanged to -0.3 and 0.5. Whole records are swapped, so the other limit settings travel
    // with their value.
    if (d.low.value > d.high.value)
        std::swap(d.low, d.high);
    d.swing1 = KitAngle(m_AngularYLimit);
    d.swing2 = KitAngle(m_AngularZLimit);
    d.linearDrives[0] = KitDrive(m_XDrive);
    d.linearDrives[1] = KitDrive(m_YDrive);
    d.linearDrives[2] = KitDrive(m_ZDrive);
    d.twistDrive = KitDrive(m_AngularXDrive);
    // Both swing axes share a single drive.
    d.swingDrive = KitDrive(m_AngularYZDrive);
    d.slerpDrive = KitDrive(m_SlerpDrive);
    // All the angular drives are written in either mode; this flag tells the kit to use the slerp
    // drive. Any mode other than XAndYZ sets it.
    d.d6Flags = m_RotationDriveMode != kRotationDriveXAndYZ ? PhysicsKit::kD6SlerpDrive : 0u;
    // Modes the kit does not know project nothing; a tolerance below 0 acts as 0.
    d.projectionMode = static_cast<uint32_t>(m_ProjectionMode);
    d.projectionDistance = std::max(0.0f, m_ProjectionDistance);
    // Stored in degrees, passed in radians: 5 becomes about 0.087, and -5 becomes 0.
    d.projectionAngle = std::max(0.0f, Deg2Rad(m_ProjectionAngle));
    d.drivePosition = m_TargetPosition;
    d.driveLinearVelocity = m_TargetVelocity;
    d.driveAngularVelocity = m_TargetAngularVelocity;
    // The kit takes a unit rotation; the stored target stays as given.
    d.driveOrientation =
        SqrMagnitude(m_TargetRotation) > 1e-10f ? Normalize(m_TargetRotation) : Quaternionf::identity();
}

void ConfigurableJoint::Create()
{
    CreateOrUpdate(PhysicsKit::kJointD6, [this](PhysicsKit::JointDescription& d) { WriteSettings(d); });
}

// The common last step of the setters whose value WriteSettings copies. A change of axes or of
// configuration space does not go through here, as those define the joint's frame.
void ConfigurableJoint::ApplyKeepConfigurationSpace()
{
    ReloadSettings([this](PhysicsKit::JointDescription& d) { WriteSettings(d); });
}

void ConfigurableJoint::SetSecondaryAxis(const Vector3f& axis)
{
    // A refused value returns before the assignment, so the former axis stays and the joint is not
    // touched. The other checked setters work the same way.
    if (Refused(!IsFinite(axis), "ConfigurableJoint.secondaryAxis"))
        return;
    m_SecondaryAxis = axis;
    // The axis enters through CalculateGlobalHingeSpace and not WriteSettings, so reloading the
    // settings would not apply it. It need not be perpendicular to the main axis, as it is
    // straightened there.
    EditFrames(kJointFrameAxes);
}

void ConfigurableJoint::SetXMotion(Motion motion)
{
    // Stored as given; the clamp to the kit's range happens only on writing.
    m_XMotion = motion;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetYMotion(Motion motion)
{
    m_YMotion = motion;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetZMotion(Motion motion)
{
    m_ZMotion = motion;
    ApplyKeepConfigurationSpace();
}

// Governs the twist, the one angular axis with separate low and high limits.
void ConfigurableJoint::SetAngularXMotion(Motion motion)
{
    m_AngularXMotion = motion;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetAngularYMotion(Motion motion)
{
    m_AngularYMotion = motion;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetAngularZMotion(Motion motion)
{
    m_AngularZMotion = motion;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetLinearLimit(const SoftJointLimit& limit)
{
    // The test covers the whole record, so one bad field rejects the entire limit.
    if (RefusedLimit(limit, "ConfigurableJoint.linearLimit"))
        return;
    m_LinearLimit = limit;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetLowAngularXLimit(const SoftJointLimit& limit)
{
    if (RefusedLimit(limit, "ConfigurableJoint.lowAngularXLimit"))
        return;
    // May be above the high limit for a while, since WriteSettings orders the pair. The two can
    // therefore be set in either order.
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
    // A single limit for swing1, with no low and high pair as on the x axis.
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

// Drives are accepted or refused as a whole, by the same rule for each axis. The target position
// and velocity they work towards are set separately.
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
    // Reaches the kit as the one swing drive for y and z together.
    m_AngularYZDrive = drive;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetSlerpDrive(const JointDrive& drive)
{
    if (RefusedDrive(drive, "ConfigurableJoint.slerpDrive"))
        return;
    // Stored and sent in either rotation drive mode, but selected only when the mode is not
    // XAndYZ. It can thus be set before the mode is switched.
    m_SlerpDrive = drive;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetTargetPosition(const Vector3f& value)
{
    if (Refused(!IsFinite(value), "ConfigurableJoint.targetPosition"))
        return;
    // Passed to the kit unchanged, without conversion to world space here.
    m_TargetPosition = value;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetTargetVelocity(const Vector3f& value)
{
    if (Refused(!IsFinite(value), "ConfigurableJoint.targetVelocity"))
        return;
    m_TargetVelocity = value;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetTargetAngularVelocity(const Vector3f& value)
{
    if (Refused(!IsFinite(value), "ConfigurableJoint.targetAngularVelocity"))
        return;
    m_TargetAngularVelocity = value;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetTargetRotation(const Quaternionf& rotation)
{
    if (Refused(!IsFinite(rotation), "ConfigurableJoint.targetRotation"))
        return;
    // Kept as given, without normalising: (0, 0, 0, 2) stays so in the member while the kit gets
    // (0, 0, 0, 1).
    m_TargetRotation = rotation;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetRotationDriveMode(RotationDriveMode mode)
{
    // The drives of both modes stay stored, so switching back and forth loses none of their
    // settings.
    m_RotationDriveMode = mode;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetProjectionMode(ProjectionMode mode)
{
    m_ProjectionMode = mode;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetProjectionDistance(float distance)
{
    if (Refused(!std::isfinite(distance), "ConfigurableJoint.projectionDistance"))
        return;
    // A negative distance is kept: -1 stays in the member and acts as 0 in the kit.
    m_ProjectionDistance = distance;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetProjectionAngle(float degrees)
{
    if (Refused(!std::isfinite(degrees), "ConfigurableJoint.projectionAngle"))
        return;
    // Held in degrees; WriteSettings converts it.
    m_ProjectionAngle = degrees;
    ApplyKeepConfigurationSpace();
}

void ConfigurableJoint::SetConfiguredInWorldSpace(bool worldSpace)
{
    m_ConfiguredInWorldSpace = worldSpace;
    // The flag changes what the stored axes mean, so the joint is released and built anew instead
    // of having its settings reloaded. An inactive joint just keeps the flag for its next Create.
    Cleanup();
    if (IsActive())
        Create();
}

} // namespace Quelt
