// Runtime/Dynamics/FixedJoint.cpp
// `FixedJoint` (FixedJoint.h): a kit fixed joint with no settings of its own.
#include "Runtime/Dynamics/FixedJoint.h"

#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Dynamics/JointSettings.h"

namespace Quelt
{
IMPLEMENT_CLASS(FixedJoint)
IMPLEMENT_OBJECT_SERIALIZE(FixedJoint)

void FixedJoint::Create()
{
    CreateOrUpdate(PhysicsKit::kJointFixed, [](PhysicsKit::JointDescription&) {});
}

} // namespace Quelt
