// Runtime/Dynamics/CharacterJoint.h
// `CharacterJoint` (class 144).
// A ball and socket for limbs: the anchors stay together, the body twists about the axis between the
// low and high twist limits and swings away from it within the swing limits (swing 1 about the swing
// axis, swing 2 about the axis crossed with it), each limit soft when its spring is above 0 (else hard,
// bouncing back by its bounciness). The rotation drive, target rotation and target
// angular velocity are stored and exchanged with scripts; the kit's drives of this kind stay off.
// Before the first frames: drive mode 0, zero target angular velocity, identity configuration.
#pragma once
#include "Runtime/Dynamics/Joint.h"

namespace Quelt
{
class CharacterJoint : public Joint
{
    REGISTER_DERIVED_CLASS(CharacterJoint, Joint)
    DECLARE_OBJECT_SERIALIZE(CharacterJoint)
public:
    CharacterJoint(BaseAllocator* allocator, ObjectCreationMode mode);
    void Reset() override;
    void CheckConsistency() override;
    void Create() override;
    void CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const override;

    const Vector3f& GetSwingAxis() const { return m_SwingAxis; }
    virtual void SetSwingAxis(const Vector3f& axis);
    const SoftJointLimit& GetLowTwistLimit() const { return m_LowTwistLimit; }
    void SetLowTwistLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetHighTwistLimit() const { return m_HighTwistLimit; }
    void SetHighTwistLimit(const SoftJointLimit& limit);
    const SoftJointLimit& GetSwing1Limit() const { return m_Swing1Limit; }
    void SetSwing1Limit(const SoftJointLimit& limit);
    const SoftJointLimit& GetSwing2Limit() const { return m_Swing2Limit; }
    void SetSwing2Limit(const SoftJointLimit& limit);
    const JointDrive& GetRotationDrive() const { return m_RotationDrive; }
    void SetRotationDrive(const JointDrive& drive);
    const Quaternionf& GetTargetRotation() const { return m_TargetRotation; }
    // Stored only while the kit joint exists; the kit gets it as its drive orientation.
    void SetTargetRotation(const Quaternionf& rotation);
    const Vector3f& GetTargetAngularVelocity() const { return m_TargetAngularVelocity; }
    void SetTargetAngularVelocity(const Vector3f& velocity);
    const Quaternionf& GetConfigurationRotation() const { return m_ConfigurationRotation; }
    // The drive orientation the kit gets: C * inverse(target) * inverse(C).
    Quaternionf GetDriveOrientation() const;
    // Sends the drive orientation to a live kit joint.
    void UpdateTargetRotation();

private:
    void CheckLoadedValues() override;
    // Limits, motions and drives (the slerp flag; the three drives switched off, with the rotation
    // drive's spring, damper and force) and the target spin.
    void WriteSettings(PhysicsKit::JointDescription& description) const;
    void Apply();

    Quaternionf m_TargetRotation;
    Vector3f m_TargetAngularVelocity;
    mutable Quaternionf m_ConfigurationRotation; // refreshed with every frame computation
    Vector3f m_SwingAxis;
    JointDrive m_RotationDrive;
    SoftJointLimit m_LowTwistLimit;
    SoftJointLimit m_HighTwistLimit;
    SoftJointLimit m_Swing1Limit;
    SoftJointLimit m_Swing2Limit;
};

template <class TransferFunction> void CharacterJoint::Transfer(TransferFunction& transfer)
{
    JointTransferPre(transfer);
    transfer.Transfer(m_SwingAxis, "m_SwingAxis", kNoTransferFlags);
    transfer.Transfer(m_LowTwistLimit, "m_LowTwistLimit", kNoTransferFlags);
    transfer.Transfer(m_HighTwistLimit, "m_HighTwistLimit", kNoTransferFlags);
    transfer.Transfer(m_Swing1Limit, "m_Swing1Limit", kNoTransferFlags);
    transfer.Transfer(m_Swing2Limit, "m_Swing2Limit", kNoTransferFlags);
    JointTransferPost(transfer);
}
} // namespace Quelt
