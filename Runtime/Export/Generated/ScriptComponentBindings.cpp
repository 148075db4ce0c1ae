// Native bodies of the QueltEngine.MonoBehaviour, Behaviour, Coroutine, ScriptableObject and
// ScriptCallDispatcher internal calls (tables: MonoBehaviour.bindings, Behaviour.bindings,
// Coroutine.bindings, ScriptableObject.bindings, ScriptCallDispatcher.bindings).
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MainThreadReleaseQueue.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingServices.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

// ---- ScriptCallDispatcher ----

// ---- MonoBehaviour ----

// Runs inside every script instance's construction. The engine makes script instances itself (the
// script component allocates the instance and binds it before the constructor runs), so there is
// nothing to create here.
void MonoBehaviour_CUSTOM_MonoBehaviour(MonoObject* /*self*/) {}

void MonoBehaviour_CUSTOM_Invoke(Reference<MonoBehaviour> self, MonoString* methodName, float time)
{
    MonoBehaviour& behaviour = self.GetReference();
    InvokeDelayed(behaviour, MonoStringToCpp(methodName).c_str(), time, 0.0f);
}

void MonoBehaviour_CUSTOM_InvokeRepeating(Reference<MonoBehaviour> self, MonoString* methodName, float time,
                                          float repeatRate)
{
    MonoBehaviour& behaviour = self.GetReference();
    // The raise for a bad rate unwinds past this frame: no native object may be alive here then.
    if (repeatRate != 0.0f && !(repeatRate > 0.00001f))
        RaiseMonoException("Invoke repeat rate has to be larger than 0.00001F)");
    InvokeDelayed(behaviour, MonoStringToCpp(methodName).c_str(), time, repeatRate);
}

void MonoBehaviour_CUSTOM_CancelInvoke(Reference<MonoBehaviour> self, MonoString* methodName)
{
    MonoBehaviour& behaviour = self.GetReference();
    CancelInvoke(behaviour, MonoStringToCpp(methodName).c_str());
}

void MonoBehaviour_CUSTOM_Internal_CancelInvokeAll(Reference<MonoBehaviour> self)
{
    CancelInvoke(self.GetReference());
}

MonoBoolean MonoBehaviour_CUSTOM_IsInvoking(Reference<MonoBehaviour> self, MonoString* methodName)
{
    MonoBehaviour& behaviour = self.GetReference();
    return IsInvoking(behaviour, MonoStringToCpp(methodName).c_str());
}

MonoBoolean MonoBehaviour_CUSTOM_Internal_IsInvokingAll(Reference<MonoBehaviour> self)
{
    return IsInvoking(self.GetReference());
}

MonoObject* MonoBehaviour_CUSTOM_StartCoroutine(Reference<MonoBehaviour> self, MonoString* methodName,
                                                MonoObject* value)
{
    MonoBehaviour& behaviour = self.GetReference();
    return behaviour.StartCoroutineManaged(MonoStringToCpp(methodName).c_str(), value);
}

MonoObject* MonoBehaviour_CUSTOM_StartCoroutine_Auto(Reference<MonoBehaviour> self, MonoObject* routine)
{
    if (routine == nullptr)
        RaiseNullExceptionObject(nullptr);
    return self.GetReference().StartCoroutineManaged2(routine);
}

void MonoBehaviour_CUSTOM_StopCoroutine(Reference<MonoBehaviour> self, MonoString* methodName)
{
    MonoBehaviour& behaviour = self.GetReference();
    behaviour.StopCoroutine(MonoStringToCpp(methodName).c_str());
}

// ---- Behaviour ----

// ---- Coroutine ----

// Runs on the runtime's finalizer thread: the record belongs to the main thread, which releases it.
void Coroutine_CUSTOM_ReleaseCoroutine(MonoObject* self)
{
    void* record = self ? reinterpret_cast<MonoNativeRecordLayout*>(self)->nativeRecord : nullptr;
    if (record != nullptr)
        QueueMainThreadRelease(&Coroutine::CleanupCoroutineGC, record);
}

// ---- ScriptableObject ----

// Runs for `new` in script code and for the engine's own CreateInstance, whose instance is already
// bound when its constructors run.
void ScriptableObject_CUSTOM_ScriptableObject(MonoObject* self)
{
    CreateEngineScriptableObject(self);
}

MonoObject* ScriptableObject_CUSTOM_CreateInstance(MonoString* className)
{
    return CreateScriptableObject(MonoStringToCpp(className));
}

MonoObject* ScriptableObject_CUSTOM_CreateInstanceFromType(MonoReflectionType* type)
{
    return CreateScriptableObjectWithType(type);
}

void ScriptableObject_SetDirty(Reference<MonoBehaviour> self)
{
    self.GetReference();
}
