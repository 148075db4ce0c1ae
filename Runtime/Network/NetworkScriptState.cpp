/*
 * Runs a script's state method with a managed stream that carries a raw pointer to the native
 * packer. SerializeMono creates the stream, binds the packer, invokes the method and unbinds
 * again. GetBoundPacker is the way back from a managed stream to its packer. Both directions use
 * one cached field lookup.
 */
#include "Runtime/Network/NetworkScriptState.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoException.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Network/StatePacker.h"

namespace
{
// The managed stream's pointer field; looked up once per class.
MonoClassField* PackerField(MonoClass* klass)
{
    // The cache holds one class. A failed lookup is kept too, as a null field, and is not tried
    // again until another class is passed.
    static MonoClass* s_Class = nullptr;
    static MonoClassField* s_Field = nullptr;
    if (klass != s_Class)
    {
        s_Class = klass;
        s_Field = klass ? mono_class_get_field_from_name(klass, "m_Ptr") : nullptr;
    }
    return s_Field;
}

void BindPacker(MonoObject* stream, BitstreamPacker* packer)
{
    // Mono copies the field's value from the address given, hence the address of the pointer and
    // not the pointer.
    if (MonoClassField* field = PackerField(mono_object_get_class(stream)))
        mono_field_set_value(stream, field, &packer);
}
} // namespace

BitstreamPacker* GetBoundPacker(MonoObject* stream)
{
    if (!stream)
        return nullptr;
    MonoClassField* field = PackerField(mono_object_get_class(stream));
    BitstreamPacker* packer = nullptr;
    // Without the field `packer` stays null, so callers see the same answer as for an unbound
    // stream.
    if (field)
        mono_field_get_value(stream, field, &packer);
    return packer;
}

bool SerializeMono(MonoBehaviour& behaviour, BitstreamPacker& packer, const NetworkMessageInfo& info)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoObject* instance = behaviour.GetInstance();
    MonoMethod* method = behaviour.GetMethod(kSerializeNetView);
    MonoClass* streamClass = manager ? manager->GetCommonClasses().bitStream : nullptr;
    Quelt::GameObject* gameObject = behaviour.GetGameObjectPtr();
    if (!gameObject || !gameObject->IsActive() || !instance || !method || !streamClass)
        return packer.HasWrittenData();
    // Taken before the call, as the script may destroy its game object and the ID is still needed
    // for the log.
    const int objectID = gameObject->GetInstanceID();
    // On the stack, where the collector sees (and keeps in place) the stream.
    MonoObject* stream = mono_object_new(mono_domain_get(), streamClass);
    BindPacker(stream, &packer);
    NetworkMessageInfo copy = info;
    // Mono takes an object argument as the reference itself and a value type by address. The copy
    // keeps the caller's const info out of the script's reach.
    void* arguments[] = {stream, &copy};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, instance, arguments, &exception);
    // Unbound before the exception is looked at, so both outcomes leave no pointer to a packer
    // that dies with the caller.
    BindPacker(stream, nullptr);
    if (exception)
        LogException(exception, objectID);
    return packer.HasWrittenData();
}
