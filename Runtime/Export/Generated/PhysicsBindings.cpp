// Native bodies of the physics internal calls (tables: Physics, RaycastHit, Rigidbody, ConstantForce,
// Collider, BoxCollider, SphereCollider, CapsuleCollider and PhysicMaterial .bindings), and the
// conversion of collision records into the scripts' Collision. Every body of an instance member
// resolves its component first (a null or destroyed one raises the null-reference exception).
//
// Managed records that hold a collider (RaycastHit, ContactPoint) are written field by field at the
// offsets the runtime reports, and their references through the runtime's write barrier: looking up
// a managed wrapper can start a collection that moves objects.
#include "Runtime/Export/Generated/PhysicsBindings.h"

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Mono/MonoException.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

#include <cstring>
#include <vector>

namespace
{
// Where a field of a managed value type lies, from the start of its data; -1 when it is missing.
int ValueFieldOffset(MonoClass* klass, const char* name)
{
    MonoClassField* field = klass ? mono_class_get_field_from_name(klass, name) : nullptr;
    return field ? static_cast<int>(mono_field_get_offset(field)) - static_cast<int>(sizeof(MonoObject)) : -1;
}

// Where a field of a managed class instance lies, from the object's start.
int ObjectFieldOffset(MonoClass* klass, const char* name)
{
    MonoClassField* field = klass ? mono_class_get_field_from_name(klass, name) : nullptr;
    return field ? static_cast<int>(mono_field_get_offset(field)) : -1;
}

template <class T> void WriteValue(void* record, int offset, const T& value)
{
    if (offset >= 0)
        std::memcpy(static_cast<char*>(record) + offset, &value, sizeof(T));
}

void WriteReference(void* record, int offset, MonoObject* value)
{
    if (offset >= 0)
        mono_gc_wbarrier_generic_store(static_cast<char*>(record) + offset, value);
}

const CommonMonoClasses* Classes()
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? &manager->GetCommonClasses() : nullptr;
}

struct RaycastHitLayout
{
    MonoClass* klass = nullptr;
    int point = -1, normal = -1, faceID = -1, distance = -1, uv = -1, collider = -1;
};

const RaycastHitLayout& HitLayout()
{
    static RaycastHitLayout s_Layout;
    const CommonMonoClasses* classes = Classes();
    MonoClass* klass = classes ? classes->raycastHit : nullptr;
    if (s_Layout.klass != klass)
    {
        s_Layout.klass = klass;
        s_Layout.point = ValueFieldOffset(klass, "m_Point");
        s_Layout.normal = ValueFieldOffset(klass, "m_Normal");
        s_Layout.faceID = ValueFieldOffset(klass, "m_FaceID");
        s_Layout.distance = ValueFieldOffset(klass, "m_Distance");
        s_Layout.uv = ValueFieldOffset(klass, "m_UV");
        s_Layout.collider = ValueFieldOffset(klass, "m_Collider");
    }
    return s_Layout;
}

// Writes one hit into a managed RaycastHit's data, the collider as its managed object.
void WriteHit(void* managed, const RaycastHit& hit)
{
    const RaycastHitLayout& layout = HitLayout();
    WriteValue(managed, layout.point, hit.point);
    WriteValue(managed, layout.normal, hit.normal);
    WriteValue(managed, layout.faceID, hit.faceID);
    WriteValue(managed, layout.distance, hit.distance);
    WriteValue(managed, layout.uv, hit.uv);
    WriteReference(managed, layout.collider, ObjectToMonoObject(hit.collider));
}

void ClearHitCollider(ScriptRaycastHit& hit)
{
    WriteReference(&hit, HitLayout().collider, nullptr);
}

MonoArray* HitArray(const std::vector<RaycastHit>& hits)
{
    MonoClass* klass = HitLayout().klass;
    if (!klass)
        return nullptr;
    // Copied first: creating the wrappers may run script code that queries again and reuses the list.
    const std::vector<RaycastHit> copy = hits;
    MonoArray* array = mono_array_new(mono_domain_get(), klass, copy.size());
    const int elementSize =
        mono_array_element_size(mono_object_get_class(reinterpret_cast<MonoObject*>(array)));
    for (size_t i = 0; i < copy.size(); ++i)
        WriteHit(mono_array_addr_with_size(array, elementSize, i), copy[i]);
    return array;
}

PhysicsManager* Manager()
{
    return GetPhysicsManagerIfExists();
}

// A direction to use as unit length; false for one too short to have a direction.
bool UnitDirection(const Vector3f& direction, Vector3f& unit)
{
    const float length = Magnitude(direction);
    if (!(length > Vector3f::epsilon))
        return false;
    unit = direction / length;
    return true;
}

Collider& LiveCollider(MonoObject* managed)
{
    // A collider class not built yet is a placeholder under the Collider class ID, and no Collider.
    Collider* collider =
        managed ? dynamic_cast<Collider*>(ResolveWrapper(managed, ClassID(Collider))) : nullptr;
    if (!collider)
        RaiseNullExceptionObject(managed);
    return *collider;
}
} // namespace

// ---- collision records --------------------------------------------------------------------------------

MonoObject* ConvertContactToMono(const Collision& collision)
{
    const CommonMonoClasses* classes = Classes();
    if (!classes || !classes->collision || !classes->contactPoint)
        return nullptr;
    MonoClass* collisionClass = classes->collision;
    MonoClass* pointClass = classes->contactPoint;
    MonoDomain* domain = mono_domain_get();

    // The other side, seen from the receiver: its body and collider, its velocity minus the receiver's.
    const int other = collision.flipped ? 0 : 1;
    const Vector3f relative = collision.flipped ? collision.relativeVelocity : -collision.relativeVelocity;
    MonoObject* managed = mono_object_new(domain, collisionClass);
    WriteValue(managed, ObjectFieldOffset(collisionClass, "m_RelativeVelocity"), relative);
    mono_gc_wbarrier_set_field(
        managed, reinterpret_cast<char*>(managed) + ObjectFieldOffset(collisionClass, "m_Rigidbody"),
        ObjectToMonoObject(collision.rigidbodies[other]));
    mono_gc_wbarrier_set_field(
        managed, reinterpret_cast<char*>(managed) + ObjectFieldOffset(collisionClass, "m_Collider"),
        ObjectToMonoObject(collision.colliders[other]));

    const int pointOffset = ValueFieldOffset(pointClass, "m_Point");
    const int normalOffset = ValueFieldOffset(pointClass, "m_Normal");
    const int thisOffset = ValueFieldOffset(pointClass, "m_ThisCollider");
    const int otherOffset = ValueFieldOffset(pointClass, "m_OtherCollider");
    MonoArray* contacts = mono_array_new(domain, pointClass, collision.contacts.size());
    const int elementSize =
        mono_array_element_size(mono_object_get_class(reinterpret_cast<MonoObject*>(contacts)));
    for (size_t i = 0; i < collision.contacts.size(); ++i)
    {
        const ContactPoint& point = collision.contacts[i];
        void* element = mono_array_addr_with_size(contacts, elementSize, i);
        WriteValue(element, pointOffset, point.point);
        WriteValue(element, normalOffset, collision.flipped ? -point.normal : point.normal);
        WriteReference(element, thisOffset,
                       ObjectToMonoObject(collision.flipped ? point.otherCollider : point.thisCollider));
        WriteReference(element, otherOffset,
                       ObjectToMonoObject(collision.flipped ? point.thisCollider : point.otherCollider));
    }
    mono_gc_wbarrier_set_field(
        managed, reinterpret_cast<char*>(managed) + ObjectFieldOffset(collisionClass, "m_Contacts"),
        reinterpret_cast<MonoObject*>(contacts));
    return managed;
}

// ---- Physics -------------------------------------------------------------------------------------------

void Physics_CUSTOM_INTERNAL_get_gravity(Vector3f& value)
{
    PhysicsManager* manager = Manager();
    value = manager ? manager->GetGravity() : Vector3f::zero;
}

void Physics_CUSTOM_INTERNAL_set_gravity(Vector3f& value)
{
    if (PhysicsManager* manager = Manager())
        manager->SetGravity(value);
}

float Physics_Get_Custom_PropMinPenetrationForPenalty()
{
    PhysicsManager* manager = Manager();
    return manager ? manager->GetMinPenetrationForPenalty() : 0.0f;
}

void Physics_Set_Custom_PropMinPenetrationForPenalty(float value)
{
    if (PhysicsManager* manager = Manager())
        manager->SetMinPenetrationForPenalty(value);
}

float Physics_Get_Custom_PropBounceThreshold()
{
    PhysicsManager* manager = Manager();
    return manager ? manager->GetBounceThreshold() : 0.0f;
}

void Physics_Set_Custom_PropBounceThreshold(float value)
{
    if (PhysicsManager* manager = Manager())
        manager->SetBounceThreshold(value);
}

float Physics_Get_Custom_PropSleepVelocity()
{
    PhysicsManager* manager = Manager();
    return manager ? manager->GetSleepVelocity() : 0.0f;
}

void Physics_Set_Custom_PropSleepVelocity(float value)
{
    if (PhysicsManager* manager = Manager())
        manager->SetSleepVelocity(value);
}

float Physics_Get_Custom_PropSleepAngularVelocity()
{
    PhysicsManager* manager = Manager();
    return manager ? manager->GetSleepAngularVelocity() : 0.0f;
}

void Physics_Set_Custom_PropSleepAngularVelocity(float value)
{
    if (PhysicsManager* manager = Manager())
        manager->SetSleepAngularVelocity(value);
}

float Physics_Get_Custom_PropMaxAngularVelocity()
{
    PhysicsManager* manager = Manager();
    return manager ? manager->GetMaxAngularVelocity() : 0.0f;
}

void Physics_Set_Custom_PropMaxAngularVelocity(float value)
{
    if (PhysicsManager* manager = Manager())
        manager->SetMaxAngularVelocity(value);
}

SInt32 Physics_Get_Custom_PropSolverIterationCount()
{
    PhysicsManager* manager = Manager();
    return manager ? manager->GetSolverIterationCount() : 0;
}

void Physics_Set_Custom_PropSolverIterationCount(SInt32 value)
{
    if (PhysicsManager* manager = Manager())
        manager->SetSolverIterationCount(value);
}

// The kit has no penetration penalty: the setting reads 0 whatever is written.
float Physics_Get_Custom_PropPenetrationPenaltyForce()
{
    return 0.0f;
}

void Physics_Set_Custom_PropPenetrationPenaltyForce(float) {}

MonoBoolean Physics_CUSTOM_Internal_Raycast(Vector3f& origin, Vector3f& direction, ScriptRaycastHit& hitInfo,
                                            float distance, SInt32 layermask)
{
    ClearHitCollider(hitInfo);
    Vector3f unit;
    PhysicsManager* manager = Manager();
    RaycastHit hit;
    if (!manager || !UnitDirection(direction, unit) ||
        !manager->Raycast(Ray(origin, unit), distance, hit, layermask))
        return false;
    WriteHit(&hitInfo, hit);
    return true;
}

MonoBoolean Physics_CUSTOM_Internal_RaycastTest(Vector3f& origin, Vector3f& direction, float distance,
                                                SInt32 layermask)
{
    Vector3f unit;
    PhysicsManager* manager = Manager();
    return manager && UnitDirection(direction, unit) &&
           manager->RaycastTest(Ray(origin, unit), distance, layermask);
}

MonoArray* Physics_CUSTOM_RaycastAll(Vector3f& origin, Vector3f& direction, float distance, SInt32 layermask)
{
    Vector3f unit;
    PhysicsManager* manager = Manager();
    if (!manager || !UnitDirection(direction, unit))
        return HitArray({});
    return HitArray(manager->RaycastAll(Ray(origin, unit), distance, layermask));
}

MonoArray* Physics_CUSTOM_OverlapSphere(Vector3f& position, float radius, SInt32 layerMask)
{
    std::vector<Object*> colliders;
    if (PhysicsManager* manager = Manager())
        for (Collider* collider : manager->OverlapSphere(position, radius, layerMask))
            colliders.push_back(collider);
    return ContainerToMonoObjectArray(colliders, ClassID(Collider));
}

MonoBoolean Physics_CUSTOM_Internal_CapsuleCast(Vector3f& point1, Vector3f& point2, float radius,
                                                Vector3f& direction, ScriptRaycastHit& hitInfo,
                                                float distance, SInt32 layermask)
{
    ClearHitCollider(hitInfo);
    Vector3f unit;
    PhysicsManager* manager = Manager();
    RaycastHit hit;
    if (!manager || !UnitDirection(direction, unit) ||
        !manager->CapsuleCast(point1, point2, radius, unit, distance, hit, layermask))
        return false;
    WriteHit(&hitInfo, hit);
    return true;
}

MonoArray* Physics_CUSTOM_CapsuleCastAll(Vector3f& point1, Vector3f& point2, float radius,
                                         Vector3f& direction, float distance, SInt32 layermask)
{
    Vector3f unit;
    PhysicsManager* manager = Manager();
    if (!manager || !UnitDirection(direction, unit))
        return HitArray({});
    return HitArray(manager->CapsuleCastAll(point1, point2, radius, unit, distance, layermask));
}

MonoBoolean Physics_CUSTOM_CheckSphere(Vector3f& position, float radius, SInt32 layerMask)
{
    PhysicsManager* manager = Manager();
    return manager && manager->SphereTest(position, radius, layerMask);
}

MonoBoolean Physics_CUSTOM_CheckCapsule(Vector3f& start, Vector3f& end, float radius, SInt32 layermask)
{
    PhysicsManager* manager = Manager();
    return manager && manager->CapsuleTest(start, end, radius, layermask);
}

void Physics_CUSTOM_IgnoreCollision(MonoObject* collider1, MonoObject* collider2, MonoBoolean ignore)
{
    Collider& first = LiveCollider(collider1);
    Collider& second = LiveCollider(collider2);
    if (PhysicsManager* manager = Manager())
        manager->IgnoreCollision(first, second, ignore != 0);
}

void Physics_CUSTOM_IgnoreLayerCollision(SInt32 layer1, SInt32 layer2, MonoBoolean ignore)
{
    if (PhysicsManager* manager = Manager())
        manager->IgnoreCollision(layer1, layer2, ignore != 0);
}

MonoBoolean Physics_CUSTOM_GetIgnoreLayerCollision(SInt32 layer1, SInt32 layer2)
{
    PhysicsManager* manager = Manager();
    return manager && manager->GetIgnoreCollision(layer1, layer2);
}

// Only a mesh collider's triangles have texture coordinates; any other collider (or none) gives (0, 0).
void RaycastHit_CUSTOM_CalculateRaycastTexCoord(MonoObject* collider, Vector2f& uv, Vector3f& point,
                                                UInt32 face, SInt32 textureCoord, Vector2f& value)
{
    value = PhysicsManager::CalculateRaycastTexcoord(dynamic_cast<Collider*>(MonoObjectToObject(collider)),
                                                     uv, point, face, textureCoord);
}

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
