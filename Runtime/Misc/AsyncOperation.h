// Runtime/Misc/AsyncOperation.h
// `AsyncOperation`: a reference-counted background operation that scripts can wait on. The creator
// holds the first reference; whoever else keeps the operation (the preload queue) retains it, and the
// last Release deletes it. Completion is read through IsDone and GetProgress; a coroutine waiting on it
// is resumed by the completion callback, fired once on the main thread (InvokeCoroutine).
//
// The callback is kept with the instance ID of its owner (the object whose coroutine waits): when the
// owner no longer exists (and cannot be loaded) the callback is skipped, but the cleanup callback still
// runs exactly once. Reference counts change under the operation's own mutex; the callbacks are set and
// fired on the main thread only.
#pragma once
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Threads/Mutex.h"

class AsyncOperation
{
public:
    typedef void CoroutineCallback(Object* owner, void* userData);
    typedef void CleanupCallback(void* userData);

    // The count starts at 1 for the creator.
    AsyncOperation() : m_RefCount(1) {}
    virtual ~AsyncOperation() = default;
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual int GetPriority() { return 0; }
    virtual void SetPriority(int) {}

    void Retain() { m_RefCount.Retain(); }
    // Deletes the operation when the count reaches 0.
    void Release()
    {
        if (m_RefCount.Release())
            delete this;
    }
    int GetRetainCount() { return m_RefCount.GetCount(); }

    // Stores the callbacks; a null owner stores owner 0, so that only the cleanup will run.
    void SetCoroutineCallback(CoroutineCallback* callback, Object* owner, void* userData,
                              CleanupCallback* cleanup);
    // Fires the completion callback once (when the owner still exists), then the cleanup.
    void InvokeCoroutine();
    // Drops the callback without firing it; the cleanup runs.
    void CleanupCoroutine();
    bool HasCoroutineCallback() const { return m_CoroutineCallback != nullptr; }

private:
    Mutex::RefCounter m_RefCount;
    CoroutineCallback* m_CoroutineCallback = nullptr;
    CleanupCallback* m_CleanupCallback = nullptr;
    void* m_UserData = nullptr;
    PPtr<Object> m_Owner;
};
