// Runtime/Export/Generated/ColliderBindings.cpp
// Native bodies of the colliders' and physic materials' internal calls (Collider, BoxCollider,
// SphereCollider, CapsuleCollider, RaycastCollider, MeshCollider and PhysicMaterial .bindings). Every
// body of an instance member resolves its object first (a null or destroyed one raises the
// null-reference exception); a raycast's hit is written as a managed RaycastHit (PhysicsBindings.h).
#include "Runtime/Export/Generated/PhysicsBindings.h"

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoUtility.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

// ---- Collider ------------------------------------------------------------------------------------------

MonoObject* Collider_Get_Custom_PropAttachedRigidbody(Reference<Collider> self)
{
    return ObjectToMonoObject(self.GetReference().GetRigidbody());
}

// Reading this property can change the collider: the material it holds goes through
// GetInstantiatedMaterial with the collider as owner, and a different result is stored back before
// it is returned. Use the sharedMaterial getter to look without that side effect.
MonoObject* Collider_Get_Custom_PropMaterial(Reference<Collider> self)
{
    Collider& collider = self.GetReference();
    PhysicMaterial* shared = collider.GetMaterial();
    PhysicMaterial* instance = PhysicMaterial::GetInstantiatedMaterial(shared, &collider);
    // Written back only when the instance differs from what the collider holds, so repeated reads
    // that yield the same instance leave the collider untouched.
    if (instance != shared)
        collider.SetMaterial(PPtr<PhysicMaterial>(instance));
    return ObjectToMonoObject(instance);
}

// Stores the given material itself; no instance is made here, that is left to the getter. GetPtr
// rather than GetReference lets a null material through as an empty pointer instead of raising.
void Collider_Set_Custom_PropMaterial(Reference<Collider> self, Reference<PhysicMaterial> value)
{
    self.GetReference().SetMaterial(PPtr<PhysicMaterial>(value.GetPtr()));
}

// Returns the material exactly as the collider holds it, with no instancing and no write back.
MonoObject* Collider_Get_Custom_PropSharedMaterial(Reference<Collider> self)
{
    PhysicMaterial* material = self.GetReference().GetMaterial();
    return ObjectToMonoObject(material);
}

void Collider_Set_Custom_PropSharedMaterial(Reference<Collider> self, Reference<PhysicMaterial> value)
{
    self.GetReference().SetMaterial(PPtr<PhysicMaterial>(value.GetPtr()));
}

// The point goes straight into value; the squared distance is an output the engine call demands
// and is dropped here.
void Collider_CUSTOM_ClosestPointOnBounds(Reference<Collider> self, Vector3f& position, Vector3f& value)
{
    float sqrDistance;
    self.GetReference().ClosestPointOnBounds(position, value, sqrDistance);
}

MonoBoolean Collider_CUSTOM_Internal_Raycast(Reference<Collider> self, Ray& ray, ScriptRaycastHit& hitInfo,
                                             float distance)
{
    Collider& collider = self.GetReference();
    // Cleared before the cast, so a miss does not leave the collider of an earlier hit in a reused
    // hitInfo.
    ClearHitCollider(hitInfo);
    RaycastHit hit;
    if (!collider.Raycast(ray, distance, hit))
        return false;
    // Filled in before WriteHit, so the hit it converts names the collider this call was made on.
    hit.collider = &collider;
    WriteHit(&hitInfo, hit);
    return true;
}

// ---- primitive colliders -------------------------------------------------------------------------------

// ---- PhysicMaterial ------------------------------------------------------------------------------------

void PhysicMaterial_CUSTOM_Internal_CreateDynamicsMaterial(Reference<PhysicMaterial> mat, MonoString* name)
{
    PhysicMaterial* material = static_cast<PhysicMaterial*>(Object::Produce(ClassID(PhysicMaterial)));
    if (!material)
        return;
    material->Reset();
    material->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    material->SetName(MonoStringToCpp(name).c_str());
    // The wrapper is tied to the native material last, once it has been reset, awakened and named.
    // If Produce gives nothing, the function has already returned and the wrapper is left as it
    // was.
    SetWrappedPtr(mat.GetScriptingObject(), material);
}

// A null mesh is passed on as an empty pointer; only a missing collider raises.
void MeshCollider_Set_Custom_PropSharedMesh(Reference<MeshCollider> self, Reference<Mesh> value)
{
    self.GetReference().SetSharedMesh(PPtr<Mesh>(value.GetPtr()));
}
