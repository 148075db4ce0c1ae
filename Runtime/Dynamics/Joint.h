// Runtime/Dynamics/Joint.h
// `Quelt::Joint` (abstract, class 57), the base of the joint kinds (FixedJoint.h, HingeJoint.h,
// SpringJoint.h, CharacterJoint.h, ConfigurableJoint.h): a component that ties its
// game object's Rigidbody to a connected body (or the world) through one kit joint
// (Platform/Physics/PhysicsKit.h, "Joints").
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
#include "Runtime/Dynamics/JointValueTypes.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

namespace PhysicsKit
{
class Joint;
struct JointDescription;
enum JointType : int; // PhysicsKit.h
} // namespace PhysicsKit

class Rigidbody;

namespace Quelt
{
// The parts of both sides' frames that a write or a live edit touches.
enum JointFrameParts
{
    kJointFrameAxes = 1, // the axes and normals
    kJointFrameAnchors = 2,
    kJointFrameAxesAndAnchors = kJointFrameAxes | kJointFrameAnchors,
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
    // Writes the given parts of both sides' frames.
    void SetupAxes(PhysicsKit::JointDescription& description, JointFrameParts parts) const;
    // The common part of every kind's creation: break limits, user data, both bodies' actors, the
    // frames when new. False when there is no body to joint (nothing made).
    bool FinalizeCreateImpl(PhysicsKit::JointDescription& description);
    // The create-or-update pattern: `settings` writes the kind's values into the description.
    // (This and ReloadSettings are defined in JointSettings.h, which the joint files include.)
    template <class Settings> void CreateOrUpdate(PhysicsKit::JointType type, Settings settings);
    // A live edit: `settings` rewrites the kit joint's description, which it loads again, keeping its
    // frames and actors. Nothing on an unbound kit joint (it lost an actor: its saved frame is that
    // body's local one, which loaded now would tie the body to that point of the world); it stays
    // unbound until the next creation.
    template <class Settings> void ReloadSettings(Settings settings);
    // The live edit of the axes or the anchor of an active joint with a kit joint.
    void EditFrames(JointFrameParts parts);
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
} // namespace Quelt
