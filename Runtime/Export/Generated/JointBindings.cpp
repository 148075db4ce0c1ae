// Native bodies of the joints' internal calls (Joint, HingeJoint, SpringJoint and
// CharacterJoint .bindings). The value
// records cross whole, except the motor: its free-spin flag is one managed byte and an engine integer.
#include "Runtime/Dynamics/Joints.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoUtility.h"

#include <bit>

struct ScriptJointSpring
{
    float spring, damper, targetPosition;
};
struct ScriptJointLimits
{
    float min, minBounce, minHardness, max, maxBounce, maxHardness;
};
struct ScriptJointMotor
{
    float targetVelocity, force;
    MonoBoolean freeSpin;
};
static_assert(sizeof(ScriptJointSpring) == sizeof(Quelt::JointSpring));
static_assert(sizeof(ScriptJointLimits) == sizeof(Quelt::JointLimits));
static_assert(sizeof(ScriptJointMotor) == 12);
struct ScriptSoftJointLimit
{
    float limit, bounciness, spring, damper;
};
struct ScriptJointDrive
{
    int mode;
    float positionSpring, positionDamper, maximumForce;
};
static_assert(sizeof(ScriptSoftJointLimit) == sizeof(Quelt::SoftJointLimit));
static_assert(sizeof(ScriptJointDrive) == sizeof(Quelt::JointDrive));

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

void Joint_CUSTOM_INTERNAL_get_axis(Reference<Quelt::Joint> self, Vector3f& value)
{
    value = self.GetReference().GetAxis();
}

void Joint_CUSTOM_INTERNAL_set_axis(Reference<Quelt::Joint> self, Vector3f& value)
{
    self.GetReference().SetAxis(value);
}

void Joint_CUSTOM_INTERNAL_get_anchor(Reference<Quelt::Joint> self, Vector3f& value)
{
    value = self.GetReference().GetAnchor();
}

void Joint_CUSTOM_INTERNAL_set_anchor(Reference<Quelt::Joint> self, Vector3f& value)
{
    self.GetReference().SetAnchor(value);
}

float Joint_Get_Custom_PropBreakForce(Reference<Quelt::Joint> self)
{
    return self.GetReference().GetBreakForce();
}

void Joint_Set_Custom_PropBreakForce(Reference<Quelt::Joint> self, float value)
{
    self.GetReference().SetBreakForce(value);
}

float Joint_Get_Custom_PropBreakTorque(Reference<Quelt::Joint> self)
{
    return self.GetReference().GetBreakTorque();
}

void Joint_Set_Custom_PropBreakTorque(Reference<Quelt::Joint> self, float value)
{
    self.GetReference().SetBreakTorque(value);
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

void HingeJoint_CUSTOM_INTERNAL_get_limits(Reference<Quelt::HingeJoint> self, ScriptJointLimits& value)
{
    value = Copy<ScriptJointLimits>(self.GetReference().GetLimits());
}

void HingeJoint_CUSTOM_INTERNAL_set_limits(Reference<Quelt::HingeJoint> self, ScriptJointLimits& value)
{
    self.GetReference().SetLimits(Copy<Quelt::JointLimits>(value));
}

void HingeJoint_CUSTOM_INTERNAL_get_spring(Reference<Quelt::HingeJoint> self, ScriptJointSpring& value)
{
    value = Copy<ScriptJointSpring>(self.GetReference().GetSpring());
}

void HingeJoint_CUSTOM_INTERNAL_set_spring(Reference<Quelt::HingeJoint> self, ScriptJointSpring& value)
{
    self.GetReference().SetSpring(Copy<Quelt::JointSpring>(value));
}

MonoBoolean HingeJoint_Get_Custom_PropUseMotor(Reference<Quelt::HingeJoint> self)
{
    return self.GetReference().GetUseMotor();
}

void HingeJoint_Set_Custom_PropUseMotor(Reference<Quelt::HingeJoint> self, MonoBoolean value)
{
    self.GetReference().SetUseMotor(value != 0);
}

MonoBoolean HingeJoint_Get_Custom_PropUseLimits(Reference<Quelt::HingeJoint> self)
{
    return self.GetReference().GetUseLimits();
}

void HingeJoint_Set_Custom_PropUseLimits(Reference<Quelt::HingeJoint> self, MonoBoolean value)
{
    self.GetReference().SetUseLimits(value != 0);
}

MonoBoolean HingeJoint_Get_Custom_PropUseSpring(Reference<Quelt::HingeJoint> self)
{
    return self.GetReference().GetUseSpring();
}

void HingeJoint_Set_Custom_PropUseSpring(Reference<Quelt::HingeJoint> self, MonoBoolean value)
{
    self.GetReference().SetUseSpring(value != 0);
}

float HingeJoint_Get_Custom_PropVelocity(Reference<Quelt::HingeJoint> self)
{
    return self.GetReference().GetVelocity();
}

float HingeJoint_Get_Custom_PropAngle(Reference<Quelt::HingeJoint> self)
{
    return self.GetReference().GetAngle();
}

float SpringJoint_Get_Custom_PropSpring(Reference<Quelt::SpringJoint> self)
{
    return self.GetReference().GetSpring();
}

void SpringJoint_Set_Custom_PropSpring(Reference<Quelt::SpringJoint> self, float value)
{
    self.GetReference().SetSpring(value);
}

float SpringJoint_Get_Custom_PropDamper(Reference<Quelt::SpringJoint> self)
{
    return self.GetReference().GetDamper();
}

void SpringJoint_Set_Custom_PropDamper(Reference<Quelt::SpringJoint> self, float value)
{
    self.GetReference().SetDamper(value);
}

float SpringJoint_Get_Custom_PropMinDistance(Reference<Quelt::SpringJoint> self)
{
    return self.GetReference().GetMinDistance();
}

void SpringJoint_Set_Custom_PropMinDistance(Reference<Quelt::SpringJoint> self, float value)
{
    self.GetReference().SetMinDistance(value);
}

float SpringJoint_Get_Custom_PropMaxDistance(Reference<Quelt::SpringJoint> self)
{
    return self.GetReference().GetMaxDistance();
}

void SpringJoint_Set_Custom_PropMaxDistance(Reference<Quelt::SpringJoint> self, float value)
{
    self.GetReference().SetMaxDistance(value);
}

void CharacterJoint_CUSTOM_INTERNAL_get_swingAxis(Reference<Quelt::CharacterJoint> self, Vector3f& value)
{
    value = self.GetReference().GetSwingAxis();
}

void CharacterJoint_CUSTOM_INTERNAL_set_swingAxis(Reference<Quelt::CharacterJoint> self, Vector3f& value)
{
    self.GetReference().SetSwingAxis(value);
}

void CharacterJoint_CUSTOM_INTERNAL_get_lowTwistLimit(Reference<Quelt::CharacterJoint> self,
                                                      ScriptSoftJointLimit& value)
{
    value = Copy<ScriptSoftJointLimit>(self.GetReference().GetLowTwistLimit());
}

void CharacterJoint_CUSTOM_INTERNAL_set_lowTwistLimit(Reference<Quelt::CharacterJoint> self,
                                                      ScriptSoftJointLimit& value)
{
    self.GetReference().SetLowTwistLimit(Copy<Quelt::SoftJointLimit>(value));
}

void CharacterJoint_CUSTOM_INTERNAL_get_highTwistLimit(Reference<Quelt::CharacterJoint> self,
                                                       ScriptSoftJointLimit& value)
{
    value = Copy<ScriptSoftJointLimit>(self.GetReference().GetHighTwistLimit());
}

void CharacterJoint_CUSTOM_INTERNAL_set_highTwistLimit(Reference<Quelt::CharacterJoint> self,
                                                       ScriptSoftJointLimit& value)
{
    self.GetReference().SetHighTwistLimit(Copy<Quelt::SoftJointLimit>(value));
}

void CharacterJoint_CUSTOM_INTERNAL_get_swing1Limit(Reference<Quelt::CharacterJoint> self,
                                                    ScriptSoftJointLimit& value)
{
    value = Copy<ScriptSoftJointLimit>(self.GetReference().GetSwing1Limit());
}

void CharacterJoint_CUSTOM_INTERNAL_set_swing1Limit(Reference<Quelt::CharacterJoint> self,
                                                    ScriptSoftJointLimit& value)
{
    self.GetReference().SetSwing1Limit(Copy<Quelt::SoftJointLimit>(value));
}

void CharacterJoint_CUSTOM_INTERNAL_get_swing2Limit(Reference<Quelt::CharacterJoint> self,
                                                    ScriptSoftJointLimit& value)
{
    value = Copy<ScriptSoftJointLimit>(self.GetReference().GetSwing2Limit());
}

void CharacterJoint_CUSTOM_INTERNAL_set_swing2Limit(Reference<Quelt::CharacterJoint> self,
                                                    ScriptSoftJointLimit& value)
{
    self.GetReference().SetSwing2Limit(Copy<Quelt::SoftJointLimit>(value));
}

void CharacterJoint_CUSTOM_INTERNAL_get_targetRotation(Reference<Quelt::CharacterJoint> self,
                                                       Quaternionf& value)
{
    value = self.GetReference().GetTargetRotation();
}

void CharacterJoint_CUSTOM_INTERNAL_set_targetRotation(Reference<Quelt::CharacterJoint> self,
                                                       Quaternionf& value)
{
    self.GetReference().SetTargetRotation(value);
}

void CharacterJoint_CUSTOM_INTERNAL_get_targetAngularVelocity(Reference<Quelt::CharacterJoint> self,
                                                              Vector3f& value)
{
    value = self.GetReference().GetTargetAngularVelocity();
}

void CharacterJoint_CUSTOM_INTERNAL_set_targetAngularVelocity(Reference<Quelt::CharacterJoint> self,
                                                              Vector3f& value)
{
    self.GetReference().SetTargetAngularVelocity(value);
}

void CharacterJoint_CUSTOM_INTERNAL_get_rotationDrive(Reference<Quelt::CharacterJoint> self,
                                                      ScriptJointDrive& value)
{
    value = Copy<ScriptJointDrive>(self.GetReference().GetRotationDrive());
}

void CharacterJoint_CUSTOM_INTERNAL_set_rotationDrive(Reference<Quelt::CharacterJoint> self,
                                                      ScriptJointDrive& value)
{
    self.GetReference().SetRotationDrive(Copy<Quelt::JointDrive>(value));
}
