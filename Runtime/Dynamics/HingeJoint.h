// Runtime/Dynamics/HingeJoint.h
// `HingeJoint` (class 59): a kit revolute joint about the axis through the anchor, with its limits,
// spring and motor (degrees here, radians in the kit), and the angle and speed it reports.
#pragma once
#include "Runtime/Dynamics/Joint.h"

namespace Quelt
{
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
} // namespace Quelt
