// Runtime/Mono/MainThreadReleaseQueue.h
// Releases that other threads hand to the main thread. The runtime runs managed finalizers on its own
// finalizer thread; a finalizer that frees a native record the main thread works with (a coroutine
// record, for example) must not touch it there. Its internal call queues the release instead, and the
// main thread runs the queued releases once per frame (ProcessMainThreadReleases), in queue order.
//
// Who drains: the frame loop calls ProcessMainThreadReleases once per frame; until it does, the first
// queue made from the main thread (EnsureMainThreadReleasePolling) also installs a polling delayed
// call on the script manager (kRunDynamicFrameRate, after Update and after LateUpdate) that drains the queue.
#pragma once

typedef void (*MainThreadRelease)(void* record);

// Any thread; never calls the release itself.
void QueueMainThreadRelease(MainThreadRelease release, void* record);
// Main thread: runs and removes every queued release (releases queued meanwhile run too).
void ProcessMainThreadReleases();
// Number of queued releases (tests).
int GetPendingMainThreadReleaseCount();
// Main thread: makes sure the polling delayed call exists (nothing without a script manager or a
// delayed-call manager).
void EnsureMainThreadReleasePolling();
