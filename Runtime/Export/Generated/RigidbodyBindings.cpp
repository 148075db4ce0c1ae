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

void Rigidbody_CUSTOM_ClosestPointOnBounds(Reference<Rigidbody> self, Vector3f& position, Vector3f& value)
{
    float sqrDistance;
    self.GetReference().ClosestPointOnBounds(position, value, sqrDistance);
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
