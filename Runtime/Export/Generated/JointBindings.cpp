// Native bodies of the joints' internal calls (Joint, HingeJoint, SpringJoint,
// CharacterJoint and ConfigurableJoint .bindings). The value
// records cross whole, except the motor: its free-spin flag is one managed byte and an engine integer.
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoUtility.h"

#include <bit>

#include "Runtime/Export/Generated/JointRecords.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

namespace
{
template <class To, class From> To Copy(const From& from)
{
    return std::bit_cast<To>(from);
}
} // namespace

// ---- Joint ----------------------------------------------------------------------------------------------

MonoObject* Joint_Get_Custom_PropConnectedBody(Reference<Quelt::Joint> self)
{
    Rigidbody* body = self.GetReference().GetConnectedBody();
    return ObjectToMonoObject(body);
}

void Joint_Set_Custom_PropConnectedBody(Reference<Quelt::Joint> self, MonoObject* value)
{
    // Null, or a body that is gone, joints to the world.
    Quelt::Joint& joint = self.GetReference();
    PPtr<Rigidbody> body;
    body.SetInstanceID(value ? GetWrapperInstanceID(value) : 0);
    joint.SetConnectedBody(body);
}

// ---- HingeJoint -----------------------------------------------------------------------------------------

void HingeJoint_CUSTOM_INTERNAL_get_motor(Reference<Quelt::HingeJoint> self, ScriptJointMotor& value)
{
    const Quelt::JointMotor& motor = self.GetReference().GetMotor();
    value.targetVelocity = motor.targetVelocity;
    value.force = motor.force;
    value.freeSpin = motor.freeSpin != 0;
}

void HingeJoint_CUSTOM_INTERNAL_set_motor(Reference<Quelt::HingeJoint> self, ScriptJointMotor& value)
{
    Quelt::JointMotor motor;
    motor.targetVelocity = value.targetVelocity;
    motor.force = value.force;
    motor.freeSpin = value.freeSpin != 0 ? 1 : 0;
    self.GetReference().SetMotor(motor);
}

// ---- ConfigurableJoint ----------------------------------------------------------------------------------
