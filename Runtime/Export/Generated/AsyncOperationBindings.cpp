// Native bodies of the QueltEngine.AsyncOperation internal calls (table: AsyncOperation.bindings).
#include "Runtime/Export/Generated/AsyncOperationBindings.h"
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Mono/MainThreadReleaseQueue.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"

namespace
{
void ReleaseOperation(void* record)
{
    static_cast<AsyncOperation*>(record)->Release();
}

// The receiver's operation; an object without one (a script may construct AsyncOperation itself)
// raises the null-reference exception.
AsyncOperation& OperationOf(MonoObject* self)
{
    void* record = self ? reinterpret_cast<MonoNativeRecordLayout*>(self)->nativeRecord : nullptr;
    if (record == nullptr)
        RaiseNullExceptionObject(self);
    return *static_cast<AsyncOperation*>(record);
}
} // namespace

MonoObject* CreateManagedAsyncOperation(AsyncOperation* operation, MonoClass* klass)
{
    if (operation == nullptr)
        return nullptr;
    if (klass == nullptr)
    {
        MonoManager* manager = GetMonoManagerPtr();
        klass = manager ? manager->GetCommonClasses().asyncOperation : nullptr;
    }
    MonoObject* object = CreateScriptingObject(klass);
    if (object == nullptr)
    {
        operation->Release();
        return nullptr;
    }
    // A native pointer field: no write barrier is needed.
    reinterpret_cast<MonoNativeRecordLayout*>(object)->nativeRecord = operation;
    // The finalizer queues its release for the main thread.
    EnsureMainThreadReleasePolling();
    return object;
}

MonoBoolean AsyncOperation_Get_Custom_PropIsDone(MonoObject* self)
{
    return OperationOf(self).IsDone();
}

float AsyncOperation_Get_Custom_PropProgress(MonoObject* self)
{
    return OperationOf(self).GetProgress();
}

SInt32 AsyncOperation_Get_Custom_PropPriority(MonoObject* self)
{
    return OperationOf(self).GetPriority();
}

void AsyncOperation_Set_Custom_PropPriority(MonoObject* self, SInt32 value)
{
    OperationOf(self).SetPriority(value);
}

// Runs on the finalizer thread.
void AsyncOperation_CUSTOM_InternalDestroy(MonoObject* self)
{
    if (self == nullptr)
        return;
    MonoNativeRecordLayout* layout = reinterpret_cast<MonoNativeRecordLayout*>(self);
    void* record = layout->nativeRecord;
    layout->nativeRecord = nullptr;
    if (record != nullptr)
        QueueMainThreadRelease(&ReleaseOperation, record);
}
