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

MonoBoolean Collider_Get_Custom_PropIsTrigger(Reference<Collider> self)
{
    return self.GetReference().GetIsTrigger();
}

void Collider_Set_Custom_PropIsTrigger(Reference<Collider> self, MonoBoolean value)
{
    self.GetReference().SetIsTrigger(value != 0);
}

MonoObject* Collider_Get_Custom_PropMaterial(Reference<Collider> self)
{
    Collider& collider = self.GetReference();
    PhysicMaterial* shared = collider.GetMaterial();
    PhysicMaterial* instance = PhysicMaterial::GetInstantiatedMaterial(shared, &collider);
    if (instance != shared)
        collider.SetMaterial(PPtr<PhysicMaterial>(instance));
    return ObjectToMonoObject(instance);
}

void Collider_Set_Custom_PropMaterial(Reference<Collider> self, Reference<PhysicMaterial> value)
{
    self.GetReference().SetMaterial(PPtr<PhysicMaterial>(value.GetPtr()));
}

MonoObject* Collider_Get_Custom_PropSharedMaterial(Reference<Collider> self)
{
    PhysicMaterial* material = self.GetReference().GetMaterial();
    return ObjectToMonoObject(material);
}

void Collider_Set_Custom_PropSharedMaterial(Reference<Collider> self, Reference<PhysicMaterial> value)
{
    self.GetReference().SetMaterial(PPtr<PhysicMaterial>(value.GetPtr()));
}

void Collider_CUSTOM_INTERNAL_get_bounds(Reference<Collider> self, AABB& value)
{
    value = self.GetReference().GetBounds();
}

void Collider_CUSTOM_ClosestPointOnBounds(Reference<Collider> self, Vector3f& position, Vector3f& value)
{
    float sqrDistance;
    self.GetReference().ClosestPointOnBounds(position, value, sqrDistance);
}

MonoBoolean Collider_CUSTOM_Internal_Raycast(Reference<Collider> self, Ray& ray, ScriptRaycastHit& hitInfo,
                                             float distance)
{
    Collider& collider = self.GetReference();
    ClearHitCollider(hitInfo);
    RaycastHit hit;
    if (!collider.Raycast(ray, distance, hit))
        return false;
    hit.collider = &collider;
    WriteHit(&hitInfo, hit);
    return true;
}

// ---- primitive colliders -------------------------------------------------------------------------------

void BoxCollider_CUSTOM_INTERNAL_get_center(Reference<BoxCollider> self, Vector3f& value)
{
    value = self.GetReference().GetCenter();
}

void BoxCollider_CUSTOM_INTERNAL_set_center(Reference<BoxCollider> self, Vector3f& value)
{
    self.GetReference().SetCenter(value);
}

void BoxCollider_CUSTOM_INTERNAL_get_size(Reference<BoxCollider> self, Vector3f& value)
{
    value = self.GetReference().GetSize();
}

void BoxCollider_CUSTOM_INTERNAL_set_size(Reference<BoxCollider> self, Vector3f& value)
{
    self.GetReference().SetSize(value);
}

void SphereCollider_CUSTOM_INTERNAL_get_center(Reference<SphereCollider> self, Vector3f& value)
{
    value = self.GetReference().GetCenter();
}

void SphereCollider_CUSTOM_INTERNAL_set_center(Reference<SphereCollider> self, Vector3f& value)
{
    self.GetReference().SetCenter(value);
}

float SphereCollider_Get_Custom_PropRadius(Reference<SphereCollider> self)
{
    return self.GetReference().GetRadius();
}

void SphereCollider_Set_Custom_PropRadius(Reference<SphereCollider> self, float value)
{
    self.GetReference().SetRadius(value);
}

void CapsuleCollider_CUSTOM_INTERNAL_get_center(Reference<CapsuleCollider> self, Vector3f& value)
{
    value = self.GetReference().GetCenter();
}

void CapsuleCollider_CUSTOM_INTERNAL_set_center(Reference<CapsuleCollider> self, Vector3f& value)
{
    self.GetReference().SetCenter(value);
}

float CapsuleCollider_Get_Custom_PropRadius(Reference<CapsuleCollider> self)
{
    return self.GetReference().GetRadius();
}

void CapsuleCollider_Set_Custom_PropRadius(Reference<CapsuleCollider> self, float value)
{
    self.GetReference().SetRadius(value);
}

float CapsuleCollider_Get_Custom_PropHeight(Reference<CapsuleCollider> self)
{
    return self.GetReference().GetHeight();
}

void CapsuleCollider_Set_Custom_PropHeight(Reference<CapsuleCollider> self, float value)
{
    self.GetReference().SetHeight(value);
}

SInt32 CapsuleCollider_Get_Custom_PropDirection(Reference<CapsuleCollider> self)
{
    return self.GetReference().GetDirection();
}

void CapsuleCollider_Set_Custom_PropDirection(Reference<CapsuleCollider> self, SInt32 value)
{
    self.GetReference().SetDirection(value);
}

// ---- PhysicMaterial ------------------------------------------------------------------------------------

void PhysicMaterial_CUSTOM_Internal_CreateDynamicsMaterial(Reference<PhysicMaterial> mat, MonoString* name)
{
    PhysicMaterial* material = static_cast<PhysicMaterial*>(Object::Produce(ClassID(PhysicMaterial)));
    if (!material)
        return;
    material->Reset();
    material->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    material->SetName(MonoStringToCpp(name).c_str());
    SetWrappedPtr(mat.GetScriptingObject(), material);
}

float PhysicMaterial_Get_Custom_PropDynamicFriction(Reference<PhysicMaterial> self)
{
    return self.GetReference().GetDynamicFriction();
}

void PhysicMaterial_Set_Custom_PropDynamicFriction(Reference<PhysicMaterial> self, float value)
{
    self.GetReference().SetDynamicFriction(value);
}

float PhysicMaterial_Get_Custom_PropStaticFriction(Reference<PhysicMaterial> self)
{
    return self.GetReference().GetStaticFriction();
}

void PhysicMaterial_Set_Custom_PropStaticFriction(Reference<PhysicMaterial> self, float value)
{
    self.GetReference().SetStaticFriction(value);
}

float PhysicMaterial_Get_Custom_PropBounciness(Reference<PhysicMaterial> self)
{
    return self.GetReference().GetBounciness();
}

void PhysicMaterial_Set_Custom_PropBounciness(Reference<PhysicMaterial> self, float value)
{
    self.GetReference().SetBounciness(value);
}

float PhysicMaterial_Get_Custom_PropDynamicFriction2(Reference<PhysicMaterial> self)
{
    return self.GetReference().GetDynamicFriction2();
}

void PhysicMaterial_Set_Custom_PropDynamicFriction2(Reference<PhysicMaterial> self, float value)
{
    self.GetReference().SetDynamicFriction2(value);
}

float PhysicMaterial_Get_Custom_PropStaticFriction2(Reference<PhysicMaterial> self)
{
    return self.GetReference().GetStaticFriction2();
}

void PhysicMaterial_Set_Custom_PropStaticFriction2(Reference<PhysicMaterial> self, float value)
{
    self.GetReference().SetStaticFriction2(value);
}

SInt32 PhysicMaterial_Get_Custom_PropFrictionCombine(Reference<PhysicMaterial> self)
{
    return self.GetReference().GetFrictionCombine();
}

void PhysicMaterial_Set_Custom_PropFrictionCombine(Reference<PhysicMaterial> self, SInt32 value)
{
    self.GetReference().SetFrictionCombine(value);
}

SInt32 PhysicMaterial_Get_Custom_PropBounceCombine(Reference<PhysicMaterial> self)
{
    return self.GetReference().GetBounceCombine();
}

void PhysicMaterial_Set_Custom_PropBounceCombine(Reference<PhysicMaterial> self, SInt32 value)
{
    self.GetReference().SetBounceCombine(value);
}

void PhysicMaterial_CUSTOM_INTERNAL_get_frictionDirection2(Reference<PhysicMaterial> self, Vector3f& value)
{
    value = self.GetReference().GetFrictionDirection2();
}

void PhysicMaterial_CUSTOM_INTERNAL_set_frictionDirection2(Reference<PhysicMaterial> self, Vector3f& value)
{
    self.GetReference().SetFrictionDirection2(value);
}

void RaycastCollider_CUSTOM_INTERNAL_get_center(Reference<RaycastCollider> self, Vector3f& value)
{
    value = self.GetReference().GetCenter();
}

void RaycastCollider_CUSTOM_INTERNAL_set_center(Reference<RaycastCollider> self, Vector3f& value)
{
    self.GetReference().SetCenter(value);
}

float RaycastCollider_Get_Custom_PropLength(Reference<RaycastCollider> self)
{
    return self.GetReference().GetLength();
}

void RaycastCollider_Set_Custom_PropLength(Reference<RaycastCollider> self, float value)
{
    self.GetReference().SetLength(value);
}

MonoObject* MeshCollider_Get_Custom_PropSharedMesh(Reference<MeshCollider> self)
{
    return ObjectToMonoObjectImpl(static_cast<Mesh*>(self.GetReference().GetSharedMesh()));
}

void MeshCollider_Set_Custom_PropSharedMesh(Reference<MeshCollider> self, Reference<Mesh> value)
{
    self.GetReference().SetSharedMesh(PPtr<Mesh>(value.GetPtr()));
}

MonoBoolean MeshCollider_Get_Custom_PropConvex(Reference<MeshCollider> self)
{
    return self.GetReference().GetConvex();
}

void MeshCollider_Set_Custom_PropConvex(Reference<MeshCollider> self, MonoBoolean value)
{
    self.GetReference().SetConvex(value != 0);
}

MonoBoolean MeshCollider_Get_Custom_PropSmoothSphereCollisions(Reference<MeshCollider> self)
{
    return self.GetReference().GetSmoothSphereCollisions();
}

void MeshCollider_Set_Custom_PropSmoothSphereCollisions(Reference<MeshCollider> self, MonoBoolean value)
{
    self.GetReference().SetSmoothSphereCollisions(value != 0);
}
