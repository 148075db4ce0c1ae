// Object's own fields and the script-wrapper cache. The registry is in ClassRegistry.cpp, the
// instance-ID table and destruction in InstanceIDTable.cpp.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ScriptingHostHooks.h"

// A new object is in neither the instance-ID table nor a per-class list; ID 0 stands until one is
// assigned.
Object::Object(BaseAllocator* allocator, ObjectCreationMode)
    : m_Allocator(allocator), m_InstanceID(0), m_IsPersistent(0), m_HideFlags(0), m_TemporaryFlags(0),
      m_IndexedClassID(kNotIndexedClassID), m_MonoObjectHandle(0), m_ClassIndexSlot(-1),
      m_CachedMonoObject(nullptr)
{
}

void Object::ClearPropertiesForCopySerialized()
{
    // The instance ID, the persistent bit and the temporary flags keep their values.
    m_HideFlags = 0;
}

void Object::SetHideFlags(int flags)
{
    // The mask fits the value to the 4-bit field: 20 is stored as 4, and -1 as 15.
    m_HideFlags = static_cast<UInt32>(flags) & kAllHideFlags;
}

const std::string& Object::GetClassName() const
{
    return ClassIDToString(GetClassID());
}

void Object::SetCachedMonoObject(MonoObject* wrapper)
{
    const ScriptingHostHooks& hooks = GetScriptingHostHooks();
    if (wrapper != nullptr)
    {
        // A wrapper replacing another one must not leak the old handle.
        if (m_MonoObjectHandle != 0 && hooks.gcHandleFree != nullptr)
            hooks.gcHandleFree(m_MonoObjectHandle);
        // Without the hook the handle stays 0, so a later null call skips the release block and
        // just clears the fields.
        m_MonoObjectHandle = hooks.gcHandleNew != nullptr ? hooks.gcHandleNew(wrapper, true) : 0;
        m_CachedMonoObject = wrapper;
        return;
    }

    if (m_MonoObjectHandle != 0)
    {
        // Done before the free, while the strong handle still keeps the wrapper alive. After
        // SetupWeakHandle m_CachedMonoObject is null, so this step is skipped and the weak handle
        // is simply freed.
        if (m_CachedMonoObject != nullptr && hooks.clearWrapperNativePointer != nullptr)
            hooks.clearWrapperNativePointer(m_CachedMonoObject);
        if (hooks.gcHandleFree != nullptr)
            hooks.gcHandleFree(m_MonoObjectHandle);
    }
    m_MonoObjectHandle = 0;
    m_CachedMonoObject = nullptr;
}

void Object::SetupWeakHandle()
{
    if (m_MonoObjectHandle == 0)
        return;
    // Kept in a local because the null call below clears m_CachedMonoObject.
    MonoObject* wrapper = m_CachedMonoObject;
    SetCachedMonoObject(nullptr);
    const ScriptingHostHooks& hooks = GetScriptingHostHooks();
    // The weak handle shares the field of the strong one; m_CachedMonoObject stays null until
    // RevertWeakHandle finds the target alive.
    m_MonoObjectHandle = hooks.gcHandleNewWeakRef != nullptr ? hooks.gcHandleNewWeakRef(wrapper, true) : 0;
}

bool Object::RevertWeakHandle()
{
    if (m_MonoObjectHandle == 0)
        return false;
    const ScriptingHostHooks& hooks = GetScriptingHostHooks();
    // The target has to be read before the free, which ends the handle's validity.
    MonoObject* target =
        hooks.gcHandleGetTarget != nullptr ? hooks.gcHandleGetTarget(m_MonoObjectHandle) : nullptr;
    if (hooks.gcHandleFree != nullptr)
        hooks.gcHandleFree(m_MonoObjectHandle);
    // Zeroed before SetCachedMonoObject(target), which would otherwise free the same handle a
    // second time.
    m_MonoObjectHandle = 0;
    m_CachedMonoObject = nullptr;
    if (target == nullptr)
        return false;
    SetCachedMonoObject(target);
    return true;
}
