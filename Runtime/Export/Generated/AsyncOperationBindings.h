// Runtime/Export/Generated/AsyncOperationBindings.h
// The managed side of an asynchronous operation (AsyncOperation.bindings). A managed AsyncOperation
// owns one reference to its native operation, from creation until its finalizer: the finalizer runs
// on the runtime's finalizer thread, so it only queues the release for the main thread
// (MainThreadReleaseQueue.h) and never touches the operation there.
#pragma once
#include "Runtime/Mono/MonoIncludes.h"

class AsyncOperation;

// Main thread. A new managed object of `klass` (null: the common AsyncOperation class) whose
// m_NativeRecord is `operation`; it takes over the caller's reference. When no object can be made
// (no script manager, no class) the reference is released and null returned.
MonoObject* CreateManagedAsyncOperation(AsyncOperation* operation, MonoClass* klass = nullptr);
