// Native bodies of the physics internal calls (tables: Physics and RaycastHit .bindings), the managed
// RaycastHit written from the engine's (PhysicsBindings.h, shared with the rigid body's and the
// colliders' bodies in RigidbodyBindings.cpp and ColliderBindings.cpp), and the conversion of collision
// records into the scripts' Collision.
//
// Managed records that hold a collider (RaycastHit, ContactPoint) are written field by field at the
// offsets the runtime reports, and their references through the runtime's write barrier: looking up
// a managed wrapper can start a collection that moves objects.
#include "Runtime/Export/Generated/PhysicsBindings.h"

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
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
    // The runtime counts field offsets from the start of a boxed object, header included, even for
    // value types. A record inside an array has no header of its own, so the header's size comes
    // off: on a 64-bit platform with a 16-byte header, a field reported at 28 lies at 12.
    MonoClassField* field = klass ? mono_class_get_field_from_name(klass, name) : nullptr;
    return field ? static_cast<int>(mono_field_get_offset(field)) - static_cast<int>(sizeof(MonoObject)) : -1;
}

// Where a field of a managed class instance lies, from the object's start.
int ObjectFieldOffset(MonoClass* klass, const char* name)
{
    // No header is taken off here, since the base address is the object pointer itself.
    MonoClassField* field = klass ? mono_class_get_field_from_name(klass, name) : nullptr;
    return field ? static_cast<int>(mono_field_get_offset(field)) : -1;
}

// For plain data only: the bytes are copied without telling the collector, so references must go
// through WriteReference. An offset of -1, a field the class lacks, skips the write.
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

// The result points into the manager and is null when there is none, so callers test it before
// use.
const CommonMonoClasses* Classes()
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? &manager->GetCommonClasses() : nullptr;
}

struct RaycastHitLayout
{
    // The class the offsets were looked up for; HitLayout compares it to know when they are out of
    // date.
    MonoClass* klass = nullptr;
    int point = -1, normal = -1, faceID = -1, distance = -1, uv = -1, collider = -1;
};

const RaycastHitLayout& HitLayout()
{
    static RaycastHitLayout s_Layout;
    const CommonMonoClasses* classes = Classes();
    MonoClass* klass = classes ? classes->raycastHit : nullptr;
    // The names are looked up once per class, not once per hit. A different class object refreshes
    // every offset. If the class becomes null they all fall back to -1 and the writers skip their
    // fields; a first call without a class changes nothing, as the defaults are already -1.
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

PhysicsManager* Manager()
{
    return GetPhysicsManagerIfExists();
}

// Turns a script's collider argument into a native reference or raises. The exception must leave
// the function, since the last line dereferences the pointer without another test.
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

// ---- the managed RaycastHit -------------------------------------------------------------------------

void WriteHit(void* managed, const RaycastHit& hit)
{
    const RaycastHitLayout& layout = HitLayout();
    WriteValue(managed, layout.point, hit.point);
    WriteValue(managed, layout.normal, hit.normal);
    WriteValue(managed, layout.faceID, hit.faceID);
    WriteValue(managed, layout.distance, hit.distance);
    WriteValue(managed, layout.uv, hit.uv);
    // The wrapper is looked up after the plain values are written; being a reference, it cannot be
    // copied as bytes like them.
    WriteReference(managed, layout.collider, ObjectToMonoObject(hit.collider));
}

// Only the collider is cleared: after a miss the point, normal, distance and the other fields keep
// what they held before.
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
    // The stride is the managed element's size as the runtime reports it; sizeof(RaycastHit)
    // describes the native struct and may differ.
    const int elementSize =
        mono_array_element_size(mono_object_get_class(reinterpret_cast<MonoObject*>(array)));
    for (size_t i = 0; i < copy.size(); ++i)
        WriteHit(mono_array_addr_with_size(array, elementSize, i), copy[i]);
    return array;
}

bool UnitDirection(const Vector3f& direction, Vector3f& unit)
{
    const float length = Magnitude(direction);
    // Written as a negated comparison so that a NaN length fails too; unit is then left unset and
    // must not be used. For (0, 3, 4) the length is 5 and unit becomes (0, 0.6, 0.8).
    if (!(length > Vector3f::epsilon))
        return false;
    unit = direction / length;
    return true;
}

// ---- collision records --------------------------------------------------------------------------------

MonoObject* ConvertContactToMono(const Collision& collision)
{
    const CommonMonoClasses* classes = Classes();
    // Both classes are required before anything is created, so a missing one gives null and not a
    // Collision without contacts.
    if (!classes || !classes->collision || !classes->contactPoint)
        return nullptr;
    MonoClass* collisionClass = classes->collision;
    MonoClass* pointClass = classes->contactPoint;
    MonoDomain* domain = mono_domain_get();

    // The other side, seen from the receiver: its body and collider, its velocity minus the receiver's.
    const int other = collision.flipped ? 0 : 1;
    // The record holds side 0's velocity minus side 1's. With side 0 moving at 5 and side 1 at 2
    // along one axis it holds 3: receiver 0 gets -3 (2 - 5), and receiver 1, the flipped case,
    // gets 3 (5 - 2).
    const Vector3f relative = collision.flipped ? collision.relativeVelocity : -collision.relativeVelocity;
    MonoObject* managed = mono_object_new(domain, collisionClass);
    WriteValue(managed, ObjectFieldOffset(collisionClass, "m_RelativeVelocity"), relative);
    mono_gc_wbarrier_set_field(
        managed, reinterpret_cast<char*>(managed) + ObjectFieldOffset(collisionClass, "m_Rigidbody"),
        ObjectToMonoObject(collision.rigidbodies[other]));
    mono_gc_wbarrier_set_field(
        managed, reinterpret_cast<char*>(managed) + ObjectFieldOffset(collisionClass, "m_Collider"),
        ObjectToMonoObject(collision.colliders[other]));

    // These offsets are looked up on each conversion, not cached like the RaycastHit layout, but
    // once before the loop so that a contact costs no search by name.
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
        // Turned round for the flipped receiver: (0, 1, 0) becomes (0, -1, 0). The normal and the
        // two colliders below must follow the same flag, or the contact would contradict itself.
        WriteValue(element, normalOffset, collision.flipped ? -point.normal : point.normal);
        WriteReference(element, thisOffset,
                       ObjectToMonoObject(collision.flipped ? point.otherCollider : point.thisCollider));
        WriteReference(element, otherOffset,
                       ObjectToMonoObject(collision.flipped ? point.thisCollider : point.otherCollider));
    }
    // The array is attached once its elements are filled; until then only the local variable
    // refers to it.
    mono_gc_wbarrier_set_field(
        managed, reinterpret_cast<char*>(managed) + ObjectFieldOffset(collisionClass, "m_Contacts"),
        reinterpret_cast<MonoObject*>(contacts));
    return managed;
}

// ---- Physics -------------------------------------------------------------------------------------------

void Physics_CUSTOM_INTERNAL_get_gravity(Vector3f& value)
{
    PhysicsManager* manager = Manager();
    // Without a physics manager gravity reads as zero instead of raising.
    value = manager ? manager->GetGravity() : Vector3f::zero;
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
    // Done before any test, so that the early return below leaves the collider null.
    ClearHitCollider(hitInfo);
    Vector3f unit;
    PhysicsManager* manager = Manager();
    RaycastHit hit;
    // The order matters: UnitDirection fills unit before the ray is built from it. The length of
    // the script's direction has no effect, so (0, 0, 10) and (0, 0, 1) with distance 5 ask the
    // same query.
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
    // A missing manager or a direction without length counts as no hit. No hit details go back to
    // the script, so there is nothing to clear first.
    return manager && UnitDirection(direction, unit) &&
           manager->RaycastTest(Ray(origin, unit), distance, layermask);
}

MonoArray* Physics_CUSTOM_RaycastAll(Vector3f& origin, Vector3f& direction, float distance, SInt32 layermask)
{
    Vector3f unit;
    PhysicsManager* manager = Manager();
    // Both failures give an array of length 0, the same answer as a query that finds nothing.
    if (!manager || !UnitDirection(direction, unit))
        return HitArray({});
    return HitArray(manager->RaycastAll(Ray(origin, unit), distance, layermask));
}

MonoArray* Physics_CUSTOM_OverlapSphere(Vector3f& position, float radius, SInt32 layerMask)
{
    std::vector<Object*> colliders;
    // With no manager the list stays empty and is still converted, so both cases return through
    // the same call.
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
    // Only the sweep direction is normalised; the two points and the radius go on as given.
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
    // There is no direction to normalise here, so only a missing manager needs handling, and it
    // answers false.
    return manager && manager->SphereTest(position, radius, layerMask);
}

MonoBoolean Physics_CUSTOM_CheckCapsule(Vector3f& start, Vector3f& end, float radius, SInt32 layermask)
{
    PhysicsManager* manager = Manager();
    return manager && manager->CapsuleTest(start, end, radius, layermask);
}

void Physics_CUSTOM_IgnoreCollision(MonoObject* collider1, MonoObject* collider2, MonoBoolean ignore)
{
    // Both colliders are resolved before the manager is looked up, so an unusable one raises even
    // when there is no physics manager. If both are unusable, the first is the one reported.
    Collider& first = LiveCollider(collider1);
    Collider& second = LiveCollider(collider2);
    if (PhysicsManager* manager = Manager())
        manager->IgnoreCollision(first, second, ignore != 0);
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
    // Unlike LiveCollider, nothing is raised for a bad type: the dynamic_cast turns an object that
    // is no Collider into null, and that null goes on to the calculation. The function is called
    // on the class, so no manager is needed.
    value = PhysicsManager::CalculateRaycastTexcoord(dynamic_cast<Collider*>(MonoObjectToObject(collider)),
                                                     uv, point, face, textureCoord);
}
