// Runtime/Dynamics/ConfigurableJoint.h
// `ConfigurableJoint` (class 153).
// A D6 joint with every motion its own (0 locked, 1 limited, 2 free; x along the axis, y along the
// secondary axis), soft limits (a spring above 0 makes a limit soft; a hard one bounces by its
// bounciness), position and velocity drives with their targets (`RotationDriveMode` 0 the X and YZ
// drives, else the slerp drive), projection (mode 1 linear and angular, 2 linear only, other values
// none; the kit moves the body back past the distance or angle) and frames whose directions may be
// world directions. A joint
// added at run time is free on every motion.
#pragma once
#include "Runtime/Dynamics/Joint.h"

namespace Quelt
{
class ConfigurableJoint : public Joint
{
    REGISTER_DERIVED_CLASS(ConfigurableJoint, Joint)
    DECLARE_OBJECT_SERIALIZE(ConfigurableJoint)
public:
    // Int-based: data and scripts may hold any number, kept as given.
    enum Motion : int
    {
        kMotionLocked = 0,
        kMotionLimited = 1,
        kMotionFree = 2, // a number above reaches the kit as free, one below 0 as locked
    };
    enum RotationDriveMode : int
    {
        kRotationDriveXAndYZ = 0,
        kRotationDriveSlerp = 1, // as is every other number
    };
    enum ProjectionMode : int
    {
        kProjectionNone = 0,
        kProjectionAnchorAndTurn = 1,
        kProjectionAnchorOnly = 2, // every other number projects nothing
    };

    ConfigurableJoint(BaseAllocator* allocator, ObjectCreationMode mode);
    void Reset() override;
    void Create() override;
    void CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const override;

    const Vector3f& GetSecondaryAxis() const { return m_SecondaryAxis; }
    virtual void SetSecondaryAxis(const Vector3f& axis);
    Motion GetXMotion() const { return m_XMotion; }
    void SetXMotion(Motion motion);
    Motion GetYMotion() const { return m_YMotion; }
    void SetYMotion(Motion motion);
    Motion GetZMotion() const { return m_ZMotion; }
    void SetZMotion(Motion motion);
    Motion GetAngularXMotion() const { return m_AngularXMotion; }
    void SetAngularXMotion(Motion motion);
    Motion GetAngularYMotion() const { return m_AngularYMotion; }
    void SetAngularYMotion(Motion motion);
    Motion GetAngularZMotion() const { return m_AngularZMotion; }
    void SetAngularZMotion(Motion motion);
    const SoftJointLimit& GetLinearLimit() const { return m_LinearLimit; }
    void SetLinearLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetLowAngularXLimit() const { return m_LowAngularXLimit; }
    void SetLowAngularXLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetHighAngularXLimit() const { return m_HighAngularXLimit; }
    void SetHighAngularXLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetAngularYLimit() const { return m_AngularYLimit; }
    void SetAngularYLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetAngularZLimit() const { return m_AngularZLimit; }
    void SetAngularZLimit(const SoftJointLimit& limit);
    const JointDrive& GetXDrive() const { return m_XDrive; }
    void SetXDrive(const JointDrive& drive);
    const JointDrive& GetYDrive() const { return m_YDrive; }
    void SetYDrive(const JointDrive& drive);
    const JointDrive& GetZDrive() const { return m_ZDrive; }
    void SetZDrive(const JointDrive& drive);
    const JointDrive& GetAngularXDrive() const { return m_AngularXDrive; }
    void SetAngularXDrive(const JointDrive& drive);
    const JointDrive& GetAngularYZDrive() const { return m_AngularYZDrive; }
    void SetAngularYZDrive(const JointDrive& drive);
    const JointDrive& GetSlerpDrive() const { return m_SlerpDrive; }
    void SetSlerpDrive(const JointDrive& drive);
    const Vector3f& GetTargetPosition() const { return m_TargetPosition; }
    void SetTargetPosition(const Vector3f& value);
    const Vector3f& GetTargetVelocity() const { return m_TargetVelocity; }
    void SetTargetVelocity(const Vector3f& value);
    const Vector3f& GetTargetAngularVelocity() const { return m_TargetAngularVelocity; }
    void SetTargetAngularVelocity(const Vector3f& value);
    const Quaternionf& GetTargetRotation() const { return m_TargetRotation; }
    void SetTargetRotation(const Quaternionf& rotation); // stored as given
    RotationDriveMode GetRotationDriveMode() const { return m_RotationDriveMode; }
    void SetRotationDriveMode(RotationDriveMode mode);
    ProjectionMode GetProjectionMode() const { return m_ProjectionMode; }
    void SetProjectionMode(ProjectionMode mode);
    float GetProjectionDistance() const { return m_ProjectionDistance; }
    void SetProjectionDistance(float distance);
    float GetProjectionAngle() const { return m_ProjectionAngle; }
    void SetProjectionAngle(float degrees);
    bool GetConfiguredInWorldSpace() const { return m_ConfiguredInWorldSpace; }
    // Makes the kit joint again, its frames from the current poses in the new space.
    void SetConfiguredInWorldSpace(bool worldSpace);

private:
    void CheckLoadedValues() override;
    void WriteSettings(PhysicsKit::JointDescription& description) const;
    // Re-applies the settings keeping the kit joint's frames and actors (nothing on a broken joint).
    void ApplyKeepConfigurationSpace();

    Vector3f m_SecondaryAxis;
    Motion m_XMotion;
    Motion m_YMotion;
    Motion m_ZMotion;
    Motion m_AngularXMotion;
    Motion m_AngularYMotion;
    Motion m_AngularZMotion;
    SoftJointLimit m_LinearLimit;
    SoftJointLimit m_LowAngularXLimit;
    SoftJointLimit m_HighAngularXLimit;
    SoftJointLimit m_AngularYLimit;
    SoftJointLimit m_AngularZLimit;
    JointDrive m_XDrive;
    JointDrive m_YDrive;
    JointDrive m_ZDrive;
    JointDrive m_AngularXDrive;
    JointDrive m_AngularYZDrive;
    JointDrive m_SlerpDrive;
    ProjectionMode m_ProjectionMode;
    float m_ProjectionDistance;
    float m_ProjectionAngle;
    RotationDriveMode m_RotationDriveMode;
    bool m_ConfiguredInWorldSpace;
    Vector3f m_TargetPosition;
    Quaternionf m_TargetRotation;
    Vector3f m_TargetVelocity;
    Vector3f m_TargetAngularVelocity;
};

template <class TransferFunction> void ConfigurableJoint::Transfer(TransferFunction& transfer)
{
    JointTransferPre(transfer);
    transfer.Transfer(m_SecondaryAxis, "m_SecondaryAxis", kNoTransferFlags);
    transfer.Transfer(m_XMotion, "m_XMotion", kNoTransferFlags);
    transfer.Transfer(m_YMotion, "m_YMotion", kNoTransferFlags);
    transfer.Transfer(m_ZMotion, "m_ZMotion", kNoTransferFlags);
    transfer.Transfer(m_AngularXMotion, "m_AngularXMotion", kNoTransferFlags);
    transfer.Transfer(m_AngularYMotion, "m_AngularYMotion", kNoTransferFlags);
    transfer.Transfer(m_AngularZMotion, "m_AngularZMotion", kNoTransferFlags);
    transfer.Transfer(m_LinearLimit, "m_LinearLimit", kNoTransferFlags);
    transfer.Transfer(m_LowAngularXLimit, "m_LowAngularXLimit", kNoTransferFlags);
    transfer.Transfer(m_HighAngularXLimit, "m_HighAngularXLimit", kNoTransferFlags);
    transfer.Transfer(m_AngularYLimit, "m_AngularYLimit", kNoTransferFlags);
    transfer.Transfer(m_AngularZLimit, "m_AngularZLimit", kNoTransferFlags);
    transfer.Transfer(m_TargetPosition, "m_TargetPosition", kNoTransferFlags);
    transfer.Transfer(m_TargetVelocity, "m_TargetVelocity", kNoTransferFlags);
    transfer.Transfer(m_XDrive, "m_XDrive", kNoTransferFlags);
    transfer.Transfer(m_YDrive, "m_YDrive", kNoTransferFlags);
    transfer.Transfer(m_ZDrive, "m_ZDrive", kNoTransferFlags);
    transfer.Transfer(m_TargetRotation, "m_TargetRotation", kNoTransferFlags);
    transfer.Transfer(m_TargetAngularVelocity, "m_TargetAngularVelocity", kNoTransferFlags);
    transfer.Transfer(m_RotationDriveMode, "m_RotationDriveMode", kNoTransferFlags);
    transfer.Transfer(m_AngularXDrive, "m_AngularXDrive", kNoTransferFlags);
    transfer.Transfer(m_AngularYZDrive, "m_AngularYZDrive", kNoTransferFlags);
    transfer.Transfer(m_SlerpDrive, "m_SlerpDrive", kNoTransferFlags);
    transfer.Transfer(m_ProjectionMode, "m_ProjectionMode", kNoTransferFlags);
    transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance", kNoTransferFlags);
    transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle", kNoTransferFlags);
    transfer.Transfer(m_ConfiguredInWorldSpace, "m_ConfiguredInWorldSpace", kNoTransferFlags);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    JointTransferPost(transfer);
}
} // namespace Quelt
