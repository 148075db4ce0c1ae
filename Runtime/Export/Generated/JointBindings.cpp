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

// ---- ConfigurableJoint ----------------------------------------------------------------------------------

void ConfigurableJoint_CUSTOM_INTERNAL_get_secondaryAxis(Reference<Quelt::ConfigurableJoint> self,
                                                         Vector3f& value)
{
    value = self.GetReference().GetSecondaryAxis();
}

void ConfigurableJoint_CUSTOM_INTERNAL_set_secondaryAxis(Reference<Quelt::ConfigurableJoint> self,
                                                         Vector3f& value)
{
    self.GetReference().SetSecondaryAxis(value);
}

void ConfigurableJoint_CUSTOM_INTERNAL_get_linearLimit(Reference<Quelt::ConfigurableJoint> self,
                                                       ScriptSoftJointLimit& value)
{
    value = Copy<ScriptSoftJointLimit>(self.GetReference().GetLinearLimit());
}

void ConfigurableJoint_CUSTOM_INTERNAL_set_linearLimit(Reference<Quelt::ConfigurableJoint> self,
                                                       ScriptSoftJointLimit& value)
{
    self.GetReference().SetLinearLimit(Copy<Quelt::SoftJointLimit>(value));
}

void ConfigurableJoint_CUSTOM_INTERNAL_get_lowAngularXLimit(Reference<Quelt::ConfigurableJoint> self,
                                                            ScriptSoftJointLimit& value)
{
    value = Copy<ScriptSoftJointLimit>(self.GetReference().GetLowAngularXLimit());
}

void ConfigurableJoint_CUSTOM_INTERNAL_set_lowAngularXLimit(Reference<Quelt::ConfigurableJoint> self,
                                                            ScriptSoftJointLimit& value)
{
    self.GetReference().SetLowAngularXLimit(Copy<Quelt::SoftJointLimit>(value));
}

void ConfigurableJoint_CUSTOM_INTERNAL_get_highAngularXLimit(Reference<Quelt::ConfigurableJoint> self,
                                                             ScriptSoftJointLimit& value)
{
    value = Copy<ScriptSoftJointLimit>(self.GetReference().GetHighAngularXLimit());
}

void ConfigurableJoint_CUSTOM_INTERNAL_set_highAngularXLimit(Reference<Quelt::ConfigurableJoint> self,
                                                             ScriptSoftJointLimit& value)
{
    self.GetReference().SetHighAngularXLimit(Copy<Quelt::SoftJointLimit>(value));
}

void ConfigurableJoint_CUSTOM_INTERNAL_get_angularYLimit(Reference<Quelt::ConfigurableJoint> self,
                                                         ScriptSoftJointLimit& value)
{
    value = Copy<ScriptSoftJointLimit>(self.GetReference().GetAngularYLimit());
}

void ConfigurableJoint_CUSTOM_INTERNAL_set_angularYLimit(Reference<Quelt::ConfigurableJoint> self,
                                                         ScriptSoftJointLimit& value)
{
    self.GetReference().SetAngularYLimit(Copy<Quelt::SoftJointLimit>(value));
}

void ConfigurableJoint_CUSTOM_INTERNAL_get_angularZLimit(Reference<Quelt::ConfigurableJoint> self,
                                                         ScriptSoftJointLimit& value)
{
    value = Copy<ScriptSoftJointLimit>(self.GetReference().GetAngularZLimit());
}

void ConfigurableJoint_CUSTOM_INTERNAL_set_angularZLimit(Reference<Quelt::ConfigurableJoint> self,
                                                         ScriptSoftJointLimit& value)
{
    self.GetReference().SetAngularZLimit(Copy<Quelt::SoftJointLimit>(value));
}

void ConfigurableJoint_CUSTOM_INTERNAL_get_targetPosition(Reference<Quelt::ConfigurableJoint> self,
                                                          Vector3f& value)
{
    value = self.GetReference().GetTargetPosition();
}

void ConfigurableJoint_CUSTOM_INTERNAL_set_targetPosition(Reference<Quelt::ConfigurableJoint> self,
                                                          Vector3f& value)
{
    self.GetReference().SetTargetPosition(value);
}

void ConfigurableJoint_CUSTOM_INTERNAL_get_targetVelocity(Reference<Quelt::ConfigurableJoint> self,
                                                          Vector3f& value)
{
    value = self.GetReference().GetTargetVelocity();
}

void ConfigurableJoint_CUSTOM_INTERNAL_set_targetVelocity(Reference<Quelt::ConfigurableJoint> self,
                                                          Vector3f& value)
{
    self.GetReference().SetTargetVelocity(value);
}

void ConfigurableJoint_CUSTOM_INTERNAL_get_xDrive(Reference<Quelt::ConfigurableJoint> self,
                                                  ScriptJointDrive& value)
{
    value = Copy<ScriptJointDrive>(self.GetReference().GetXDrive());
}

void ConfigurableJoint_CUSTOM_INTERNAL_set_xDrive(Reference<Quelt::ConfigurableJoint> self,
                                                  ScriptJointDrive& value)
{
    self.GetReference().SetXDrive(Copy<Quelt::JointDrive>(value));
}

void ConfigurableJoint_CUSTOM_INTERNAL_get_yDrive(Reference<Quelt::ConfigurableJoint> self,
                                                  ScriptJointDrive& value)
{
    value = Copy<ScriptJointDrive>(self.GetReference().GetYDrive());
}

void ConfigurableJoint_CUSTOM_INTERNAL_set_yDrive(Reference<Quelt::ConfigurableJoint> self,
                                                  ScriptJointDrive& value)
{
    self.GetReference().SetYDrive(Copy<Quelt::JointDrive>(value));
}

void ConfigurableJoint_CUSTOM_INTERNAL_get_zDrive(Reference<Quelt::ConfigurableJoint> self,
                                                  ScriptJointDrive& value)
{
    value = Copy<ScriptJointDrive>(self.GetReference().GetZDrive());
}

void ConfigurableJoint_CUSTOM_INTERNAL_set_zDrive(Reference<Quelt::ConfigurableJoint> self,
                                                  ScriptJointDrive& value)
{
    self.GetReference().SetZDrive(Copy<Quelt::JointDrive>(value));
}

void ConfigurableJoint_CUSTOM_INTERNAL_get_targetRotation(Reference<Quelt::ConfigurableJoint> self,
                                                          Quaternionf& value)
{
    value = self.GetReference().GetTargetRotation();
}

void ConfigurableJoint_CUSTOM_INTERNAL_set_targetRotation(Reference<Quelt::ConfigurableJoint> self,
                                                          Quaternionf& value)
{
    self.GetReference().SetTargetRotation(value);
}

void ConfigurableJoint_CUSTOM_INTERNAL_get_targetAngularVelocity(Reference<Quelt::ConfigurableJoint> self,
                                                                 Vector3f& value)
{
    value = self.GetReference().GetTargetAngularVelocity();
}

void ConfigurableJoint_CUSTOM_INTERNAL_set_targetAngularVelocity(Reference<Quelt::ConfigurableJoint> self,
                                                                 Vector3f& value)
{
    self.GetReference().SetTargetAngularVelocity(value);
}

void ConfigurableJoint_CUSTOM_INTERNAL_get_angularXDrive(Reference<Quelt::ConfigurableJoint> self,
                                                         ScriptJointDrive& value)
{
    value = Copy<ScriptJointDrive>(self.GetReference().GetAngularXDrive());
}

void ConfigurableJoint_CUSTOM_INTERNAL_set_angularXDrive(Reference<Quelt::ConfigurableJoint> self,
                                                         ScriptJointDrive& value)
{
    self.GetReference().SetAngularXDrive(Copy<Quelt::JointDrive>(value));
}

void ConfigurableJoint_CUSTOM_INTERNAL_get_angularYZDrive(Reference<Quelt::ConfigurableJoint> self,
                                                          ScriptJointDrive& value)
{
    value = Copy<ScriptJointDrive>(self.GetReference().GetAngularYZDrive());
}

void ConfigurableJoint_CUSTOM_INTERNAL_set_angularYZDrive(Reference<Quelt::ConfigurableJoint> self,
                                                          ScriptJointDrive& value)
{
    self.GetReference().SetAngularYZDrive(Copy<Quelt::JointDrive>(value));
}

void ConfigurableJoint_CUSTOM_INTERNAL_get_slerpDrive(Reference<Quelt::ConfigurableJoint> self,
                                                      ScriptJointDrive& value)
{
    value = Copy<ScriptJointDrive>(self.GetReference().GetSlerpDrive());
}

void ConfigurableJoint_CUSTOM_INTERNAL_set_slerpDrive(Reference<Quelt::ConfigurableJoint> self,
                                                      ScriptJointDrive& value)
{
    self.GetReference().SetSlerpDrive(Copy<Quelt::JointDrive>(value));
}

SInt32 ConfigurableJoint_Get_Custom_PropXMotion(Reference<Quelt::ConfigurableJoint> self)
{
    return self.GetReference().GetXMotion();
}

void ConfigurableJoint_Set_Custom_PropXMotion(Reference<Quelt::ConfigurableJoint> self, SInt32 value)
{
    self.GetReference().SetXMotion(value);
}

SInt32 ConfigurableJoint_Get_Custom_PropYMotion(Reference<Quelt::ConfigurableJoint> self)
{
    return self.GetReference().GetYMotion();
}

void ConfigurableJoint_Set_Custom_PropYMotion(Reference<Quelt::ConfigurableJoint> self, SInt32 value)
{
    self.GetReference().SetYMotion(value);
}

SInt32 ConfigurableJoint_Get_Custom_PropZMotion(Reference<Quelt::ConfigurableJoint> self)
{
    return self.GetReference().GetZMotion();
}

void ConfigurableJoint_Set_Custom_PropZMotion(Reference<Quelt::ConfigurableJoint> self, SInt32 value)
{
    self.GetReference().SetZMotion(value);
}

SInt32 ConfigurableJoint_Get_Custom_PropAngularXMotion(Reference<Quelt::ConfigurableJoint> self)
{
    return self.GetReference().GetAngularXMotion();
}

void ConfigurableJoint_Set_Custom_PropAngularXMotion(Reference<Quelt::ConfigurableJoint> self, SInt32 value)
{
    self.GetReference().SetAngularXMotion(value);
}

SInt32 ConfigurableJoint_Get_Custom_PropAngularYMotion(Reference<Quelt::ConfigurableJoint> self)
{
    return self.GetReference().GetAngularYMotion();
}

void ConfigurableJoint_Set_Custom_PropAngularYMotion(Reference<Quelt::ConfigurableJoint> self, SInt32 value)
{
    self.GetReference().SetAngularYMotion(value);
}

SInt32 ConfigurableJoint_Get_Custom_PropAngularZMotion(Reference<Quelt::ConfigurableJoint> self)
{
    return self.GetReference().GetAngularZMotion();
}

void ConfigurableJoint_Set_Custom_PropAngularZMotion(Reference<Quelt::ConfigurableJoint> self, SInt32 value)
{
    self.GetReference().SetAngularZMotion(value);
}

SInt32 ConfigurableJoint_Get_Custom_PropRotationDriveMode(Reference<Quelt::ConfigurableJoint> self)
{
    return self.GetReference().GetRotationDriveMode();
}

void ConfigurableJoint_Set_Custom_PropRotationDriveMode(Reference<Quelt::ConfigurableJoint> self,
                                                        SInt32 value)
{
    self.GetReference().SetRotationDriveMode(value);
}

SInt32 ConfigurableJoint_Get_Custom_PropProjectionMode(Reference<Quelt::ConfigurableJoint> self)
{
    return self.GetReference().GetProjectionMode();
}

void ConfigurableJoint_Set_Custom_PropProjectionMode(Reference<Quelt::ConfigurableJoint> self, SInt32 value)
{
    self.GetReference().SetProjectionMode(value);
}

float ConfigurableJoint_Get_Custom_PropProjectionDistance(Reference<Quelt::ConfigurableJoint> self)
{
    return self.GetReference().GetProjectionDistance();
}

void ConfigurableJoint_Set_Custom_PropProjectionDistance(Reference<Quelt::ConfigurableJoint> self,
                                                         float value)
{
    self.GetReference().SetProjectionDistance(value);
}

float ConfigurableJoint_Get_Custom_PropProjectionAngle(Reference<Quelt::ConfigurableJoint> self)
{
    return self.GetReference().GetProjectionAngle();
}

void ConfigurableJoint_Set_Custom_PropProjectionAngle(Reference<Quelt::ConfigurableJoint> self, float value)
{
    self.GetReference().SetProjectionAngle(value);
}

MonoBoolean ConfigurableJoint_Get_Custom_PropConfiguredInWorldSpace(Reference<Quelt::ConfigurableJoint> self)
{
    return self.GetReference().GetConfiguredInWorldSpace();
}

void ConfigurableJoint_Set_Custom_PropConfiguredInWorldSpace(Reference<Quelt::ConfigurableJoint> self,
                                                             MonoBoolean value)
{
    self.GetReference().SetConfiguredInWorldSpace(value != 0);
}
