// Runtime/Dynamics/FixedJoint.h
// `FixedJoint` (class 138): a kit fixed joint with no settings of its own.
#pragma once
#include "Runtime/Dynamics/Joint.h"

namespace Quelt
{
class FixedJoint : public Joint
{
    REGISTER_DERIVED_CLASS(FixedJoint, Joint)
    DECLARE_OBJECT_SERIALIZE(FixedJoint)
public:
    FixedJoint(BaseAllocator* allocator, ObjectCreationMode mode) : Joint(allocator, mode) {}
    void Create() override;
};

template <class TransferFunction> void FixedJoint::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", kSimpleFieldFlag);
    JointTransferPost(transfer);
}
} // namespace Quelt
