// Runtime/Dynamics/SpringJoint.h
// `SpringJoint` (class 145).
// Keeps the distance between the two anchor points within a band (the smaller of the two stored
// distances to the larger, so swapped settings still give one) and pulls it back with a spring.
// The spring, damper and distance setters update an existing kit joint whether or not the component
// is active; the anchor and axis follow the base's live edit.
#pragma once
#include "Runtime/Dynamics/Joint.h"

namespace Quelt
{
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
} // namespace Quelt
