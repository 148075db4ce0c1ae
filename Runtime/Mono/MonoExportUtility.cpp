/*
 * Connects engine objects with the managed objects that stand for them, in both directions.
 * Towards managed code, a wrapper is allocated from the class's vtable and bound to its object
 * under the object-creation lock; towards native code, a wrapper is resolved by its cached pointer
 * or else by its instance ID. Native records without an ID are tied to their managed object by a
 * GC handle of their own. The hook table gives the engine core access to GC handles and wrapper
 * clearing through plain function pointers.
 */
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/ScriptingHostHooks.h"
#include "Runtime/Mono/MonoManager.h"

namespace
{
UInt32 HookGcHandleNew(MonoObject* object, bool pinned)
{
    return mono_gchandle_new(object, pinned);
}

UInt32 HookGcHandleNewWeakRef(MonoObject* object, bool trackResurrection)
{
    return mono_gchandle_new_weakref(object, trackResurrection);
}

MonoObject* HookGcHandleGetTarget(UInt32 handle)
{
    return mono_gchandle_get_target(handle);
}

void HookGcHandleFree(UInt32 handle)
{
    mono_gchandle_free(handle);
}

void HookClearWrapperNativePointer(MonoObject* wrapper)
{
    // A native pointer field, not a managed reference: no write barrier is needed.
    if (wrapper)
        reinterpret_cast<MonoObjectWrapperLayout*>(wrapper)->cachedPtr = nullptr;
}

bool HookIsValidScriptString(const char* text)
{
    return IsValidUtf8(text);
}
} // namespace

void InstallScriptingHostHooks()
{
    // Starts from the table in force, so hooks not assigned here keep their current values.
    ScriptingHostHooks hooks = GetScriptingHostHooks();
    hooks.gcHandleNew = &HookGcHandleNew;
    hooks.gcHandleNewWeakRef = &HookGcHandleNewWeakRef;
    hooks.gcHandleGetTarget = &HookGcHandleGetTarget;
    hooks.gcHandleFree = &HookGcHandleFree;
    hooks.clearWrapperNativePointer = &HookClearWrapperNativePointer;
    hooks.isValidScriptString = &HookIsValidScriptString;
    SetScriptingHostHooks(hooks);
}

void ResetScriptingHostHooks()
{
    SetScriptingHostHooks(ScriptingHostHooks());
}

Object* ResolveWrapperSlow(MonoObject* wrapper, int classID)
{
    if (wrapper == nullptr)
        return nullptr;
    MonoObjectWrapperLayout* layout = reinterpret_cast<MonoObjectWrapperLayout*>(wrapper);
    // A cached pointer is answered without the class test, which applies only to objects found by
    // ID.
    if (layout->cachedPtr != nullptr)
        return static_cast<Object*>(layout->cachedPtr);
    const int instanceID = layout->instanceID;
    if (instanceID == 0)
        return nullptr;
    // The object found is not stored in the wrapper here; binding is left to SetWrappedPtr.
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        object = ReadObjectFromPersistentManager(instanceID);
    // A wrong class gives null because Reference<T>::GetPtr casts the result to T without a
    // further check.
    if (object != nullptr && classID >= 0 && !object->IsDerivedFrom(classID))
        return nullptr;
    return object;
}

MonoObject* CreateScriptingObject(MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    return mono_object_new(mono_domain_get(), klass);
}

MonoObject* SetWrappedPtr(MonoObject* wrapper, Object* object)
{
    // The check for an existing wrapper and the binding form one step under the lock. Two threads
    // may each have allocated a wrapper for the same object; the second to arrive gets the first
    // one's back, so callers must use the returned wrapper, not the one they passed. `object` must
    // not be null.
    LockObjectCreation();
    if (MonoObject* existing = object->GetCachedMonoObject())
    {
        UnlockObjectCreation();
        return existing;
    }
    MonoObjectWrapperLayout* layout = reinterpret_cast<MonoObjectWrapperLayout*>(wrapper);
    // Both fields are filled before SetCachedMonoObject publishes the wrapper, since
    // ObjectToMonoObjectImpl reads that cache without taking the lock.
    layout->instanceID = object->GetInstanceID();
    layout->cachedPtr = object;
    object->SetCachedMonoObject(wrapper);
    UnlockObjectCreation();
    return wrapper;
}

MonoObject* ObjectToMonoObjectMake(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (MonoObject* cached = object->GetCachedMonoObject())
        return cached;
    const int classID = object->GetClassID();
    // Reached only when the component has no cached instance. A bare wrapper made here would pass
    // for a script instance.
    if (classID == ClassID(MonoBehaviour))
        return nullptr;
    MonoVTable* vtable = MonoManager::ClassIDToVTable(classID);
    if (vtable == nullptr)
        return nullptr;
    MonoObject* wrapper = mono_object_new_specific(vtable);
    if (wrapper == nullptr)
        return nullptr;
    return SetWrappedPtr(wrapper, object);
}

MonoObject* ObjectToMonoObjectImpl2(Object* object)
{
    return ObjectToMonoObjectImpl(object);
}

bool IsInstanceValid(MonoObject* wrapper)
{
    return wrapper != nullptr && GetWrapperCachedPtr(wrapper) != nullptr;
}

Object* MonoObjectToObject(MonoObject* wrapper)
{
    return ResolveWrapper(wrapper, ClassID(Object));
}

MonoObject* TransferPPtrToMonoObject(int instanceID, MonoClass*, int, MonoClassField*, MonoObject*,
                                     bool threadedLoading)
{
    if (instanceID == 0)
        return nullptr;
    if (threadedLoading)
    {
        // The lookup and the making of the wrapper share one hold of the lock. An object without a
        // wrapper leads on to SetWrappedPtr, which takes the lock again, so it has to allow nested
        // locking by one thread.
        LockObjectCreation();
        if (Object* live = Object::IDToPointerNoThreadCheck(instanceID))
        {
            MonoObject* wrapper = ObjectToMonoObjectImpl(live);
            UnlockObjectCreation();
            return wrapper;
        }
        // Released before the object is fetched by ID, so this function does not hold the lock
        // during a load.
        UnlockObjectCreation();
        return ObjectToMonoObjectImpl(InstanceIDToObjectThreadSafe(instanceID));
    }
    return ObjectToMonoObjectImpl(PPtrInstanceIDToObject(instanceID));
}

namespace
{
template <class Container, class Resolve>
MonoArray* MakeWrapperArray(const Container& objects, int classID, Resolve resolve)
{
    MonoClass* elementClass = MonoManager::ClassIDToMonoClass(classID);
    // A class ID without a managed class gives null, whereas an empty container gives an array of
    // length zero.
    if (elementClass == nullptr)
        return nullptr;
    MonoArray* array = NewMonoArray(elementClass, objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
    {
        // mono_array_setref goes through the write barrier.
        MonoObject* wrapper = ObjectToMonoObjectImpl(resolve(objects[i]));
        mono_array_setref(array, i, wrapper);
    }
    return array;
}
} // namespace

MonoArray* ContainerToMonoObjectArray(const std::vector<Object*>& objects, int classID)
{
    return MakeWrapperArray(objects, classID, [](Object* o) { return o; });
}

MonoArray* ContainerToMonoObjectArray(const std::vector<PPtr<Object>>& objects, int classID)
{
    return MakeWrapperArray(objects, classID, [](const PPtr<Object>& p) { return static_cast<Object*>(p); });
}

TrackedReferenceBase::~TrackedReferenceBase()
{
    if (m_MonoObjectReference == 0)
        return;
    // The managed object may outlive the record, so its pointer is cleared while the handle can
    // still lead to it. A later MonoWeakReference::GetReference then raises a null reference
    // exception instead of following the old address.
    if (MonoObject* target = mono_gchandle_get_target(m_MonoObjectReference))
        reinterpret_cast<MonoNativeRecordLayout*>(target)->nativeRecord = nullptr;
    mono_gchandle_free(m_MonoObjectReference);
    m_MonoObjectReference = 0;
}

MonoObject* TrackedReferenceBaseToMonoObjectImpl(TrackedReferenceBase* record, MonoClass* klass)
{
    if (record == nullptr)
        return nullptr;
    // An existing managed object is returned whatever `klass` is; the class matters only when a
    // new one is made.
    if (record->m_MonoObjectReference != 0)
    {
        if (MonoObject* target = mono_gchandle_get_target(record->m_MonoObjectReference))
            return target;
        // The handle no longer has a target. It is freed and zeroed before the new object is made,
        // so a failure below leaves the record without a stale handle.
        mono_gchandle_free(record->m_MonoObjectReference);
        record->m_MonoObjectReference = 0;
    }
    MonoObject* object = CreateScriptingObject(klass);
    if (object == nullptr)
        return nullptr;
    // The handle is strong and pinned, so the managed object stays alive and in place until the
    // record's destructor frees the handle.
    record->m_MonoObjectReference = mono_gchandle_new(object, true);
    reinterpret_cast<MonoNativeRecordLayout*>(object)->nativeRecord = record;
    return object;
}
