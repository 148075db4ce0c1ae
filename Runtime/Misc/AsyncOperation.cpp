/*
 * Stores, fires or drops an operation's completion callback, with a non-null m_CoroutineCallback
 * marking it as armed, so a cleanup set without a callback never runs.
 */
#include "Runtime/Misc/AsyncOperation.h"

void AsyncOperation::SetCoroutineCallback(CoroutineCallback* callback, Object* owner, void* userData,
                                          CleanupCallback* cleanup)
{
    m_CoroutineCallback = callback;
    m_Owner = owner;
    m_UserData = userData;
    m_CleanupCallback = cleanup;
}

void AsyncOperation::InvokeCoroutine()
{
    if (m_CoroutineCallback == nullptr)
        return;
    // Cleared first: the callback may release or re-arm the operation.
    CoroutineCallback* callback = m_CoroutineCallback;
    CleanupCallback* cleanup = m_CleanupCallback;
    void* userData = m_UserData;
    m_CoroutineCallback = nullptr;
    m_CleanupCallback = nullptr;
    if (Object* owner = m_Owner)
        callback(owner, userData);
    // Works from local copies, because the callback may have deleted this operation; no member may
    // be touched from here on.
    if (cleanup != nullptr)
        cleanup(userData);
}

void AsyncOperation::CleanupCoroutine()
{
    if (m_CoroutineCallback == nullptr)
        return;
    CleanupCallback* cleanup = m_CleanupCallback;
    m_CoroutineCallback = nullptr;
    m_CleanupCallback = nullptr;
    if (cleanup != nullptr)
        cleanup(m_UserData);
}
