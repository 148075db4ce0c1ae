// Native bodies of the character controller's internal calls (CharacterController.bindings) and the
// managed ControllerColliderHit that "OnControllerColliderHit" carries. Every body resolves its
// component first (a null or destroyed one raises the null-reference exception).
#include "Runtime/Export/Generated/CharacterControllerBindings.h"

#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

#include <cstring>

namespace
{
int FieldOffset(MonoClass* klass, const char* name)
{
    MonoClassField* field = klass ? mono_class_get_field_from_name(klass, name) : nullptr;
    return field ? static_cast<int>(mono_field_get_offset(field)) : -1;
}

template <class T> void WriteField(MonoObject* object, MonoClass* klass, const char* name, const T& value)
{
    const int offset = FieldOffset(klass, name);
    if (offset >= 0)
        std::memcpy(reinterpret_cast<char*>(object) + offset, &value, sizeof(T));
}

// References go through the write barrier: the collector moves objects.
void WriteReferenceField(MonoObject* object, MonoClass* klass, const char* name, MonoObject* value)
{
    const int offset = FieldOffset(klass, name);
    if (offset >= 0)
        mono_gc_wbarrier_set_field(object, reinterpret_cast<char*>(object) + offset, value);
}
} // namespace

MonoObject* MakeControllerColliderHit(const ControllerColliderHitData& hit)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager ? manager->GetCommonClasses().controllerColliderHit : nullptr;
    if (!klass)
        return nullptr;
    MonoObject* managed = mono_object_new(mono_domain_get(), klass);
    WriteField(managed, klass, "m_Point", hit.point);
    WriteField(managed, klass, "m_Normal", hit.normal);
    WriteField(managed, klass, "m_MoveDirection", hit.moveDirection);
    WriteField(managed, klass, "m_MoveLength", hit.moveLength);
    WriteField(managed, klass, "m_Push", static_cast<MonoBoolean>(0));
    WriteReferenceField(managed, klass, "m_Controller", ObjectToMonoObject(hit.controller));
    WriteReferenceField(managed, klass, "m_Collider", ObjectToMonoObject(hit.collider));
    return managed;
}
