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

SInt32 CharacterController_CUSTOM_Move(Reference<CharacterController> self, Vector3f& motion)
{
    return self.GetReference().Move(motion);
}

MonoBoolean CharacterController_CUSTOM_SimpleMove(Reference<CharacterController> self, Vector3f& speed)
{
    return self.GetReference().SimpleMove(speed);
}

MonoBoolean CharacterController_Get_Custom_PropIsGrounded(Reference<CharacterController> self)
{
    return self.GetReference().IsGrounded();
}

void CharacterController_CUSTOM_INTERNAL_get_velocity(Reference<CharacterController> self, Vector3f& value)
{
    value = self.GetReference().GetVelocity();
}

SInt32 CharacterController_Get_Custom_PropCollisionFlags(Reference<CharacterController> self)
{
    return self.GetReference().GetCollisionFlags();
}

float CharacterController_Get_Custom_PropRadius(Reference<CharacterController> self)
{
    return self.GetReference().GetRadius();
}

void CharacterController_Set_Custom_PropRadius(Reference<CharacterController> self, float value)
{
    self.GetReference().SetRadius(value);
}

float CharacterController_Get_Custom_PropHeight(Reference<CharacterController> self)
{
    return self.GetReference().GetHeight();
}

void CharacterController_Set_Custom_PropHeight(Reference<CharacterController> self, float value)
{
    self.GetReference().SetHeight(value);
}

void CharacterController_CUSTOM_INTERNAL_get_center(Reference<CharacterController> self, Vector3f& value)
{
    value = self.GetReference().GetCenter();
}

void CharacterController_CUSTOM_INTERNAL_set_center(Reference<CharacterController> self, Vector3f& value)
{
    self.GetReference().SetCenter(value);
}

float CharacterController_Get_Custom_PropSlopeLimit(Reference<CharacterController> self)
{
    return self.GetReference().GetSlopeLimit();
}

void CharacterController_Set_Custom_PropSlopeLimit(Reference<CharacterController> self, float value)
{
    self.GetReference().SetSlopeLimit(value);
}

float CharacterController_Get_Custom_PropStepOffset(Reference<CharacterController> self)
{
    return self.GetReference().GetStepOffset();
}

void CharacterController_Set_Custom_PropStepOffset(Reference<CharacterController> self, float value)
{
    self.GetReference().SetStepOffset(value);
}

MonoBoolean CharacterController_Get_Custom_PropDetectCollisions(Reference<CharacterController> self)
{
    return self.GetReference().GetDetectCollisions();
}

void CharacterController_Set_Custom_PropDetectCollisions(Reference<CharacterController> self,
                                                         MonoBoolean value)
{
    self.GetReference().SetDetectCollisions(value != 0);
}
