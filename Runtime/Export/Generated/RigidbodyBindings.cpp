// Runtime/Export/Generated/RigidbodyBindings.cpp
// Native bodies of the rigid body's and the constant force's internal calls (Rigidbody and ConstantForce
// .bindings). Every body resolves its component first (a null or destroyed one raises the
// null-reference exception); a sweep's hits are written as managed RaycastHits (PhysicsBindings.h).
#include "Runtime/Export/Generated/PhysicsBindings.h"

#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Mono/MonoExportUtility.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

// ---- Rigidbody -----------------------------------------------------------------------------------------

void Rigidbody_CUSTOM_INTERNAL_get_velocity(Reference<Rigidbody> self, Vector3f& value)
{
    value = self.GetReference().GetVelocity();
}

void Rigidbody_CUSTOM_INTERNAL_set_velocity(Reference<Rigidbody> self, Vector3f& value)
{
    self.GetReference().SetVelocity(value);
}

void Rigidbody_CUSTOM_INTERNAL_get_angularVelocity(Reference<Rigidbody> self, Vector3f& value)
{
    value = self.GetReference().GetAngularVelocity();
}

void Rigidbody_CUSTOM_INTERNAL_set_angularVelocity(Reference<Rigidbody> self, Vector3f& value)
{
    self.GetReference().SetAngularVelocity(value);
}

void Rigidbody_CUSTOM_INTERNAL_get_centerOfMass(Reference<Rigidbody> self, Vector3f& value)
{
    value = self.GetReference().GetCenterOfMass();
}

void Rigidbody_CUSTOM_INTERNAL_set_centerOfMass(Reference<Rigidbody> self, Vector3f& value)
{
    self.GetReference().SetCenterOfMass(value);
}

void Rigidbody_CUSTOM_INTERNAL_get_inertiaTensor(Reference<Rigidbody> self, Vector3f& value)
{
    value = self.GetReference().GetInertiaTensor();
}

void Rigidbody_CUSTOM_INTERNAL_set_inertiaTensor(Reference<Rigidbody> self, Vector3f& value)
{
    self.GetReference().SetInertiaTensor(value);
}

void Rigidbody_CUSTOM_INTERNAL_get_position(Reference<Rigidbody> self, Vector3f& value)
{
    value = self.GetReference().GetPosition();
}

void Rigidbody_CUSTOM_INTERNAL_set_position(Reference<Rigidbody> self, Vector3f& value)
{
    self.GetReference().SetPosition(value);
}

void Rigidbody_CUSTOM_INTERNAL_get_inertiaTensorRotation(Reference<Rigidbody> self, Quaternionf& value)
{
    value = self.GetReference().GetInertiaTensorRotation();
}

void Rigidbody_CUSTOM_INTERNAL_set_inertiaTensorRotation(Reference<Rigidbody> self, Quaternionf& value)
{
    self.GetReference().SetInertiaTensorRotation(value);
}

void Rigidbody_CUSTOM_INTERNAL_get_rotation(Reference<Rigidbody> self, Quaternionf& value)
{
    value = self.GetReference().GetRotation();
}

void Rigidbody_CUSTOM_INTERNAL_set_rotation(Reference<Rigidbody> self, Quaternionf& value)
{
    self.GetReference().SetRotation(value);
}

void Rigidbody_CUSTOM_INTERNAL_get_worldCenterOfMass(Reference<Rigidbody> self, Vector3f& value)
{
    value = self.GetReference().GetWorldCenterOfMass();
}

float Rigidbody_Get_Custom_PropDrag(Reference<Rigidbody> self)
{
    return static_cast<float>(self.GetReference().GetDrag());
}

void Rigidbody_Set_Custom_PropDrag(Reference<Rigidbody> self, float value)
{
    self.GetReference().SetDrag(value);
}

float Rigidbody_Get_Custom_PropAngularDrag(Reference<Rigidbody> self)
{
    return static_cast<float>(self.GetReference().GetAngularDrag());
}

void Rigidbody_Set_Custom_PropAngularDrag(Reference<Rigidbody> self, float value)
{
    self.GetReference().SetAngularDrag(value);
}

float Rigidbody_Get_Custom_PropMass(Reference<Rigidbody> self)
{
    return static_cast<float>(self.GetReference().GetMass());
}

void Rigidbody_Set_Custom_PropMass(Reference<Rigidbody> self, float value)
{
    self.GetReference().SetMass(value);
}

MonoBoolean Rigidbody_Get_Custom_PropUseGravity(Reference<Rigidbody> self)
{
    return self.GetReference().GetUseGravity();
}

void Rigidbody_Set_Custom_PropUseGravity(Reference<Rigidbody> self, MonoBoolean value)
{
    self.GetReference().SetUseGravity(value != 0);
}

MonoBoolean Rigidbody_Get_Custom_PropIsKinematic(Reference<Rigidbody> self)
{
    return self.GetReference().GetIsKinematic();
}

void Rigidbody_Set_Custom_PropIsKinematic(Reference<Rigidbody> self, MonoBoolean value)
{
    self.GetReference().SetIsKinematic(value != 0);
}

MonoBoolean Rigidbody_Get_Custom_PropFreezeRotation(Reference<Rigidbody> self)
{
    return self.GetReference().GetFreezeRotation();
}

void Rigidbody_Set_Custom_PropFreezeRotation(Reference<Rigidbody> self, MonoBoolean value)
{
    self.GetReference().SetFreezeRotation(value != 0);
}

SInt32 Rigidbody_Get_Custom_PropConstraints(Reference<Rigidbody> self)
{
    return static_cast<SInt32>(self.GetReference().GetConstraints());
}

void Rigidbody_Set_Custom_PropConstraints(Reference<Rigidbody> self, SInt32 value)
{
    self.GetReference().SetConstraints(value);
}

SInt32 Rigidbody_Get_Custom_PropCollisionDetectionMode(Reference<Rigidbody> self)
{
    return static_cast<SInt32>(self.GetReference().GetCollisionDetectionMode());
}

void Rigidbody_Set_Custom_PropCollisionDetectionMode(Reference<Rigidbody> self, SInt32 value)
{
    self.GetReference().SetCollisionDetectionMode(value);
}

MonoBoolean Rigidbody_Get_Custom_PropDetectCollisions(Reference<Rigidbody> self)
{
    return self.GetReference().GetDetectCollisions();
}

void Rigidbody_Set_Custom_PropDetectCollisions(Reference<Rigidbody> self, MonoBoolean value)
{
    self.GetReference().SetDetectCollisions(value != 0);
}

MonoBoolean Rigidbody_Get_Custom_PropUseConeFriction(Reference<Rigidbody> self)
{
    return self.GetReference().GetUseConeFriction();
}

void Rigidbody_Set_Custom_PropUseConeFriction(Reference<Rigidbody> self, MonoBoolean value)
{
    self.GetReference().SetUseConeFriction(value != 0);
}

SInt32 Rigidbody_Get_Custom_PropInterpolation(Reference<Rigidbody> self)
{
    return static_cast<SInt32>(self.GetReference().GetInterpolation());
}

void Rigidbody_Set_Custom_PropInterpolation(Reference<Rigidbody> self, SInt32 value)
{
    self.GetReference().SetInterpolation(value);
}

SInt32 Rigidbody_Get_Custom_PropSolverIterationCount(Reference<Rigidbody> self)
{
    return static_cast<SInt32>(self.GetReference().GetSolverIterationCount());
}

void Rigidbody_Set_Custom_PropSolverIterationCount(Reference<Rigidbody> self, SInt32 value)
{
    self.GetReference().SetSolverIterationCount(value);
}

float Rigidbody_Get_Custom_PropSleepVelocity(Reference<Rigidbody> self)
{
    return static_cast<float>(self.GetReference().GetSleepVelocity());
}

void Rigidbody_Set_Custom_PropSleepVelocity(Reference<Rigidbody> self, float value)
{
    self.GetReference().SetSleepVelocity(value);
}

float Rigidbody_Get_Custom_PropSleepAngularVelocity(Reference<Rigidbody> self)
{
    return static_cast<float>(self.GetReference().GetSleepAngularVelocity());
}

void Rigidbody_Set_Custom_PropSleepAngularVelocity(Reference<Rigidbody> self, float value)
{
    self.GetReference().SetSleepAngularVelocity(value);
}

float Rigidbody_Get_Custom_PropMaxAngularVelocity(Reference<Rigidbody> self)
{
    return static_cast<float>(self.GetReference().GetMaxAngularVelocity());
}

void Rigidbody_Set_Custom_PropMaxAngularVelocity(Reference<Rigidbody> self, float value)
{
    self.GetReference().SetMaxAngularVelocity(value);
}

void Rigidbody_CUSTOM_SetDensity(Reference<Rigidbody> self, float density)
{
    self.GetReference().SetDensity(density);
}

void Rigidbody_CUSTOM_AddForce(Reference<Rigidbody> self, Vector3f& force, SInt32 mode)
{
    self.GetReference().AddForce(force, mode);
}

void Rigidbody_CUSTOM_AddRelativeForce(Reference<Rigidbody> self, Vector3f& force, SInt32 mode)
{
    self.GetReference().AddRelativeForce(force, mode);
}

void Rigidbody_CUSTOM_AddTorque(Reference<Rigidbody> self, Vector3f& force, SInt32 mode)
{
    self.GetReference().AddTorque(force, mode);
}

void Rigidbody_CUSTOM_AddRelativeTorque(Reference<Rigidbody> self, Vector3f& force, SInt32 mode)
{
    self.GetReference().AddRelativeTorque(force, mode);
}

void Rigidbody_CUSTOM_AddForceAtPosition(Reference<Rigidbody> self, Vector3f& force, Vector3f& position,
                                         SInt32 mode)
{
    self.GetReference().AddForceAtPosition(force, position, mode);
}

void Rigidbody_CUSTOM_AddExplosionForce(Reference<Rigidbody> self, float explosionForce,
                                        Vector3f& explosionPosition, float explosionRadius,
                                        float upwardsModifier, SInt32 mode)
{
    self.GetReference().AddExplosionForce(explosionForce, explosionPosition, explosionRadius, upwardsModifier,
                                          mode);
}

void Rigidbody_CUSTOM_ClosestPointOnBounds(Reference<Rigidbody> self, Vector3f& position, Vector3f& value)
{
    float sqrDistance;
    self.GetReference().ClosestPointOnBounds(position, value, sqrDistance);
}

void Rigidbody_CUSTOM_GetRelativePointVelocity(Reference<Rigidbody> self, Vector3f& relativePoint,
                                               Vector3f& value)
{
    value = self.GetReference().GetRelativePointVelocity(relativePoint);
}

void Rigidbody_CUSTOM_GetPointVelocity(Reference<Rigidbody> self, Vector3f& worldPoint, Vector3f& value)
{
    value = self.GetReference().GetPointVelocity(worldPoint);
}

void Rigidbody_CUSTOM_MovePosition(Reference<Rigidbody> self, Vector3f& position)
{
    self.GetReference().MovePosition(position);
}

void Rigidbody_CUSTOM_MoveRotation(Reference<Rigidbody> self, Quaternionf& rot)
{
    self.GetReference().MoveRotation(rot);
}

void Rigidbody_CUSTOM_Sleep(Reference<Rigidbody> self)
{
    self.GetReference().Sleep();
}

MonoBoolean Rigidbody_CUSTOM_IsSleeping(Reference<Rigidbody> self)
{
    return self.GetReference().IsSleeping();
}

void Rigidbody_CUSTOM_WakeUp(Reference<Rigidbody> self)
{
    self.GetReference().WakeUp();
}

// A zero direction answers false (no hits) before the body is resolved: a destroyed body raises only
// for a sweep that could hit something.
MonoBoolean Rigidbody_CUSTOM_SweepTest(Reference<Rigidbody> self, Vector3f& direction,
                                       ScriptRaycastHit& hitInfo, float distance)
{
    ClearHitCollider(hitInfo);
    Vector3f unit;
    if (!UnitDirection(direction, unit))
        return false;
    RaycastHit hit;
    if (!self.GetReference().SweepTest(unit, distance, hit))
        return false;
    WriteHit(&hitInfo, hit);
    return true;
}

MonoArray* Rigidbody_CUSTOM_SweepTestAll(Reference<Rigidbody> self, Vector3f& direction, float distance)
{
    Vector3f unit;
    if (!UnitDirection(direction, unit))
        return HitArray({});
    return HitArray(self.GetReference().SweepTestAll(unit, distance));
}

// ---- ConstantForce -------------------------------------------------------------------------------------

void ConstantForce_CUSTOM_INTERNAL_get_force(Reference<ConstantForce> self, Vector3f& value)
{
    value = self.GetReference().m_Force;
}

void ConstantForce_CUSTOM_INTERNAL_set_force(Reference<ConstantForce> self, Vector3f& value)
{
    self.GetReference().m_Force = value;
}

void ConstantForce_CUSTOM_INTERNAL_get_relativeForce(Reference<ConstantForce> self, Vector3f& value)
{
    value = self.GetReference().m_RelativeForce;
}

void ConstantForce_CUSTOM_INTERNAL_set_relativeForce(Reference<ConstantForce> self, Vector3f& value)
{
    self.GetReference().m_RelativeForce = value;
}

void ConstantForce_CUSTOM_INTERNAL_get_torque(Reference<ConstantForce> self, Vector3f& value)
{
    value = self.GetReference().m_Torque;
}

void ConstantForce_CUSTOM_INTERNAL_set_torque(Reference<ConstantForce> self, Vector3f& value)
{
    self.GetReference().m_Torque = value;
}

void ConstantForce_CUSTOM_INTERNAL_get_relativeTorque(Reference<ConstantForce> self, Vector3f& value)
{
    value = self.GetReference().m_RelativeTorque;
}

void ConstantForce_CUSTOM_INTERNAL_set_relativeTorque(Reference<ConstantForce> self, Vector3f& value)
{
    self.GetReference().m_RelativeTorque = value;
}
