// Runtime/Dynamics/Joints.h
// `Quelt::Joint` (abstract, class 57) and its kinds `FixedJoint` (138), `HingeJoint` (59),
// `SpringJoint` (145), `CharacterJoint` (144) and `ConfigurableJoint` (153): a
// component that ties its game object's Rigidbody to a connected body (or the world) through one kit
// joint (Platform/Physics/PhysicsKit.h, "Joints"). The base is in Joint.cpp, each kind in a file of
// its own name.
//
// Frames: the anchor is a point in the own Transform's scaled local space and the axis a local
// direction; the normal is perpendicular to the axis and to the line from the origin to the anchor.
// Each side's frame is that world frame seen from its body's unscaled Transform pose, which is the
// kit actor's frame; without a connected body the second frame is the world one. While a kit joint
// lives and its actors stay, a re-creation keeps its frames; new actors get frames from the current
// poses. An actor its body releases unbinds the kit joint (the handle stays; the next Create rebuilds).
//
// A broken joint (its break force or torque exceeded in a fixed step) loses its kit joint at once;
// the physics manager sends "OnJointBreak" (the impulse: the limit times the step) and destroys the
// component before the next script code runs. A joint without a Rigidbody on its game object makes no
// kit joint (one log line). Jointed bodies do not collide. Main thread only.
#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

namespace PhysicsKit
{
class Joint;
struct JointDescription;
} // namespace PhysicsKit

class Rigidbody;

namespace Quelt
{
// Degrees where angles; the same layout as the scripts' records.
struct JointSpring
{
    float spring = 0.0f;
    float damper = 0.0f;
    float targetPosition = 0.0f;
    static const char* GetTypeString() { return "JointSpring"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct JointMotor
{
    float targetVelocity = 0.0f; // degrees per second
    float force = 0.0f;
    int freeSpin = 0; // non-zero: the motor drives but never brakes
    static const char* GetTypeString() { return "JointMotor"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// The hardness values are not serialized and have no script accessor; they travel with the record.
struct JointLimits
{
    float min = 0.0f;
    float minBounce = 0.0f;
    float minHardness = 0.0f;
    float max = 0.0f;
    float maxBounce = 0.0f;
    float maxHardness = 0.0f;
    static const char* GetTypeString() { return "JointLimits"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// A limit with its bounce, spring and damper (degrees for angles).
struct SoftJointLimit
{
    float limit = 0.0f;
    float bounciness = 0.0f;
    float spring = 0.0f;
    float damper = 0.0f;
    static const char* GetTypeString() { return "SoftJointLimit"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// `mode` bits: 1 position, 2 velocity.
struct JointDrive
{
    int mode = 0;
    float positionSpring = 0.0f;
    float positionDamper = 0.0f;
    float maximumForce = 3.4028235e38f;
    static const char* GetTypeString() { return "JointDrive"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

class Joint : public Component
{
    REGISTER_DERIVED_CLASS(Joint, Component)
    DECLARE_OBJECT_SERIALIZE(Joint)
public:
    Joint(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Joint() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(DeactivateOperation operation) override;

    // ---- virtual operations after Deactivate ----
    virtual void SetAxis(const Vector3f& axis);
    virtual void SetAnchor(const Vector3f& anchor);
    virtual void CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const;
    // Builds or updates the kit joint from the current settings.
    virtual void Create() = 0;

    void Cleanup();
    const Vector3f& GetAxis() const { return m_Axis; }
    const Vector3f& GetAnchor() const { return m_Anchor; }
    PPtr<Rigidbody> GetConnectedBody() const { return m_ConnectedBody; }
    void SetConnectedBody(PPtr<Rigidbody> body);
    float GetBreakForce() const { return m_BreakForce; }
    void SetBreakForce(float force);
    float GetBreakTorque() const { return m_BreakTorque; }
    void SetBreakTorque(float torque);
    PhysicsKit::Joint* GetKitJoint() const { return m_NxJoint; }
    // The kit broke the joint (and releases it itself).
    void KitJointBroke() { m_NxJoint = nullptr; }

    template <class TransferFunction> void JointTransferPre(TransferFunction& transfer);
    template <class TransferFunction> void JointTransferPost(TransferFunction& transfer);

protected:
    // Writes the frames of both sides: mode 1 the axes and normals, 2 the anchors, 3 both.
    void SetupAxes(PhysicsKit::JointDescription& description, int mode) const;
    // The common part of every kind's creation: break limits, user data, both bodies' actors, the
    // frames when new. False when there is no body to joint (nothing made).
    bool FinalizeCreateImpl(PhysicsKit::JointDescription& description);
    // The create-or-update pattern: `settings` writes the kind's values into the description.
    // (This and ReloadSettings are defined in JointSettings.h, which the joint files include.)
    template <class Settings> void CreateOrUpdate(int type, Settings settings);
    // A live edit: `settings` rewrites the kit joint's description, which it loads again, keeping its
    // frames and actors. Nothing on an unbound kit joint (it lost an actor: its saved frame is that
    // body's local one, which loaded now would tie the body to that point of the world); it stays
    // unbound until the next creation.
    template <class Settings> void ReloadSettings(Settings settings);
    // The live edit of an axis (mode 1) or the anchor (mode 2) of an active joint with a kit joint.
    void EditFrames(int mode);
    // A refused non-finite value: one log line, true.
    bool Refused(bool bad, const char* what) const;
    // A break force or torque the kit cannot take: one log line, true.
    bool RefusedBreakLimit(float value, const char* what) const;
    // A soft limit with a value that is not finite: refused with one log line.
    bool RefusedLimit(const SoftJointLimit& limit, const char* what) const;
    // A drive the kit cannot take (a spring or damper not finite, a force limit not a number, any of
    // them negative): refused with one log line.
    bool RefusedDrive(const JointDrive& drive, const char* what) const;
    // Awakening, before the kit joint is made: a value read from data that its setter would refuse
    // becomes the field's default, with one line (LoadedValues.h). Each kind adds its own fields.
    virtual void CheckLoadedValues();

    PhysicsKit::Joint* m_NxJoint;
    Vector3f m_Anchor;
    Vector3f m_Axis;
    bool m_AxesSetUp;
    float m_BreakForce;
    float m_BreakTorque;
    PPtr<Rigidbody> m_ConnectedBody;
};

class FixedJoint : public Joint
{
    REGISTER_DERIVED_CLASS(FixedJoint, Joint)
    DECLARE_OBJECT_SERIALIZE(FixedJoint)
public:
    FixedJoint(BaseAllocator* allocator, ObjectCreationMode mode) : Joint(allocator, mode) {}
    void Create() override;
};

class HingeJoint : public Joint
{
    REGISTER_DERIVED_CLASS(HingeJoint, Joint)
    DECLARE_OBJECT_SERIALIZE(HingeJoint)
public:
    HingeJoint(BaseAllocator* allocator, ObjectCreationMode mode);
    void Create() override;

    const JointLimits& GetLimits() const { return m_Limits; }
    void SetLimits(const JointLimits& limits);
    const JointSpring& GetSpring() const { return m_Spring; }
    void SetSpring(const JointSpring& spring);
    const JointMotor& GetMotor() const { return m_Motor; }
    void SetMotor(const JointMotor& motor);
    bool GetUseLimits() const { return m_UseLimits; }
    void SetUseLimits(bool use);
    bool GetUseMotor() const { return m_UseMotor; }
    void SetUseMotor(bool use);
    bool GetUseSpring() const { return m_UseSpring; }
    void SetUseSpring(bool use);
    // Degrees and degrees per second; 0 without a kit joint.
    float GetAngle() const;
    float GetVelocity() const;

private:
    void CheckLoadedValues() override;
    void WriteSettings(PhysicsKit::JointDescription& description) const;
    void Apply();

    JointLimits m_Limits;
    JointSpring m_Spring;
    JointMotor m_Motor;
    bool m_UseLimits;
    bool m_UseMotor;
    bool m_UseSpring;
};

// Keeps the distance between the two anchor points within a band (the smaller of the two stored
// distances to the larger, so swapped settings still give one) and pulls it back with a spring.
// The spring, damper and distance setters update an existing kit joint whether or not the component
// is active; the anchor and axis follow the base's live edit.
class SpringJoint : public Joint
{
    REGISTER_DERIVED_CLASS(SpringJoint, Joint)
    DECLARE_OBJECT_SERIALIZE(SpringJoint)
public:
    SpringJoint(BaseAllocator* allocator, ObjectCreationMode mode);
    void Reset() override;
    void Create() override;

    float GetSpring() const { return m_Spring; }
    void SetSpring(float spring);
    float GetDamper() const { return m_Damper; }
    void SetDamper(float damper);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMinDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetMaxDistance(float distance);

private:
    void CheckLoadedValues() override;
    void WriteSettings(PhysicsKit::JointDescription& description) const;
    void Apply();
    // Non-finite or negative: one log line, true.
    bool RefusedValue(float value, const char* what) const;

    float m_Spring;
    float m_Damper;
    float m_MinDistance;
    float m_MaxDistance;
};

// A ball and socket for limbs: the anchors stay together, the body twists about the axis between the
// low and high twist limits and swings away from it within the swing limits (swing 1 about the swing
// axis, swing 2 about the axis crossed with it), each limit soft when its spring is above 0 (else hard,
// bouncing back by its bounciness). The rotation drive, target rotation and target
// angular velocity are stored and exchanged with scripts; the kit's drives of this kind stay off.
// Before the first frames: drive mode 0, zero target angular velocity, identity configuration.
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

// A D6 joint with every motion its own (0 locked, 1 limited, 2 free; x along the axis, y along the
// secondary axis), soft limits (a spring above 0 makes a limit soft; a hard one bounces by its
// bounciness), position and velocity drives with their targets (`RotationDriveMode` 0 the X and YZ
// drives, else the slerp drive), projection (mode 1 linear and angular, 2 linear only, other values
// none; the kit moves the body back past the distance or angle) and frames whose directions may be
// world directions. A joint
// added at run time is free on every motion.
class ConfigurableJoint : public Joint
{
    REGISTER_DERIVED_CLASS(ConfigurableJoint, Joint)
    DECLARE_OBJECT_SERIALIZE(ConfigurableJoint)
public:
    ConfigurableJoint(BaseAllocator* allocator, ObjectCreationMode mode);
    void Reset() override;
    void Create() override;
    void CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const override;

    const Vector3f& GetSecondaryAxis() const { return m_SecondaryAxis; }
    virtual void SetSecondaryAxis(const Vector3f& axis);
    int GetXMotion() const { return m_XMotion; }
    void SetXMotion(int motion);
    int GetYMotion() const { return m_YMotion; }
    void SetYMotion(int motion);
    int GetZMotion() const { return m_ZMotion; }
    void SetZMotion(int motion);
    int GetAngularXMotion() const { return m_AngularXMotion; }
    void SetAngularXMotion(int motion);
    int GetAngularYMotion() const { return m_AngularYMotion; }
    void SetAngularYMotion(int motion);
    int GetAngularZMotion() const { return m_AngularZMotion; }
    void SetAngularZMotion(int motion);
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
    int GetRotationDriveMode() const { return m_RotationDriveMode; }
    void SetRotationDriveMode(int mode);
    int GetProjectionMode() const { return m_ProjectionMode; }
    void SetProjectionMode(int mode);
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
    int m_XMotion;
    int m_YMotion;
    int m_ZMotion;
    int m_AngularXMotion;
    int m_AngularYMotion;
    int m_AngularZMotion;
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
    int m_ProjectionMode;
    float m_ProjectionDistance;
    float m_ProjectionAngle;
    int m_RotationDriveMode;
    bool m_ConfiguredInWorldSpace;
    Vector3f m_TargetPosition;
    Quaternionf m_TargetRotation;
    Vector3f m_TargetVelocity;
    Vector3f m_TargetAngularVelocity;
};

template <class TransferFunction> void SoftJointLimit::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(limit, "limit", kNoTransferFlags);
    transfer.Transfer(bounciness, "bounciness", kNoTransferFlags);
    transfer.Transfer(spring, "spring", kNoTransferFlags);
    transfer.Transfer(damper, "damper", kNoTransferFlags);
}

template <class TransferFunction> void JointSpring::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(spring, "spring", kSimpleFieldFlag);
    transfer.Transfer(damper, "damper", kSimpleFieldFlag);
    transfer.Transfer(targetPosition, "targetPosition", kSimpleFieldFlag);
}

template <class TransferFunction> void JointMotor::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(targetVelocity, "targetVelocity", kSimpleFieldFlag);
    transfer.Transfer(force, "force", kNoTransferFlags);
    transfer.Transfer(freeSpin, "freeSpin", kBooleanValueFlag);
}

template <class TransferFunction> void JointLimits::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(min, "min", kSimpleFieldFlag);
    transfer.Transfer(max, "max", kSimpleFieldFlag);
    transfer.Transfer(minBounce, "minBounce", kSimpleFieldFlag);
    transfer.Transfer(maxBounce, "maxBounce", kSimpleFieldFlag);
}

template <class TransferFunction> void Joint::JointTransferPre(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", kSimpleFieldFlag);
    transfer.Transfer(m_Anchor, "m_Anchor", kSimpleFieldFlag);
    transfer.Transfer(m_Axis, "m_Axis", kSimpleFieldFlag);
}

template <class TransferFunction> void Joint::JointTransferPost(TransferFunction& transfer)
{
    transfer.Transfer(m_BreakForce, "m_BreakForce", kNoTransferFlags);
    transfer.Transfer(m_BreakTorque, "m_BreakTorque", kNoTransferFlags);
}

template <class TransferFunction> void Joint::Transfer(TransferFunction& transfer)
{
    JointTransferPre(transfer);
    JointTransferPost(transfer);
}

template <class TransferFunction> void FixedJoint::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", kSimpleFieldFlag);
    JointTransferPost(transfer);
}

template <class TransferFunction> void HingeJoint::Transfer(TransferFunction& transfer)
{
    JointTransferPre(transfer);
    transfer.Transfer(m_UseSpring, "m_UseSpring", kNoTransferFlags);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    transfer.Transfer(m_Spring, "m_Spring", kNoTransferFlags);
    transfer.Transfer(m_UseMotor, "m_UseMotor", kNoTransferFlags);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor", kNoTransferFlags);
    transfer.Transfer(m_UseLimits, "m_UseLimits", kNoTransferFlags);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    transfer.Transfer(m_Limits, "m_Limits", kNoTransferFlags);
    JointTransferPost(transfer);
}
template <class TransferFunction> void SpringJoint::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", kSimpleFieldFlag);
    transfer.Transfer(m_Anchor, "m_Anchor", kSimpleFieldFlag);
    transfer.Transfer(m_Spring, "m_Spring", kSimpleFieldFlag);
    transfer.Transfer(m_Damper, "m_Damper", kSimpleFieldFlag);
    transfer.Transfer(m_MinDistance, "m_MinDistance", kSimpleFieldFlag);
    transfer.Transfer(m_MaxDistance, "m_MaxDistance", kSimpleFieldFlag);
    JointTransferPost(transfer);
}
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
template <class TransferFunction> void JointDrive::Transfer(TransferFunction& transfer)
{
    TransferSetVersion(transfer, 2);
    transfer.Transfer(mode, "mode", kNoTransferFlags);
    transfer.Transfer(positionSpring, "positionSpring", kNoTransferFlags);
    transfer.Transfer(positionDamper, "positionDamper", kNoTransferFlags);
    transfer.Transfer(maximumForce, "maximumForce", kNoTransferFlags);
}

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
