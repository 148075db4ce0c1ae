// Runtime/Mono/Coroutine.h
// One running coroutine: a script enumerator that the engine steps with MoveNext, each step's
// Current deciding when the next runs. The scheduler keeps no queue of its own: every wait is a
// delayed call aimed at the owning script component (null and WaitForSeconds: kRunDynamicFrameRate |
// kWaitForNextFrame, after Update of a later frame; WaitForFixedUpdate: kRunFixedFrameRate;
// WaitForEndOfFrame: kEndOfFrame) or a link to another coroutine, and a reference count ties them together:
//   * the starter holds one count during the first step, Run one during each step, and every
//     pending continuation one (its cleanup drops it);
//   * at count 0 the record is done: a waiter still linked loses its wait count without being
//     resumed, links are cleared, the record leaves its owner's list and is deleted, unless a managed
//     Coroutine object still refers to it; then it stays, done, until that object is finalized.
// A continuation aimed at a destroyed owner is dropped with its cleanup by the delayed-call manager.
//
// Yielding an AsyncOperation that is not done registers the coroutine as the operation's one
// completion callback and retains the operation while the coroutine waits: the next step, or the
// record's last count going, releases it (the latter also clears the callback). A done operation, or
// one that another coroutine already waits on (logged), continues like null.
// Yielding a WWW with a native request waits until it is done (polled once a frame after Update,
// WWW::CallWhenDone), and yielding an iPhoneKeyboard with a native keyboard until that keyboard is
// active (KeyboardOnScreen::CallWhenDone); a stop of all coroutines cancels those waits too. Every
// other value waits like null.
// Main thread only; the managed finalizer hands its release to the main thread (ReleaseCoroutine).
#pragma once
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Utilities/LinkedList.h"

class AsyncOperation;
class MonoBehaviour;

struct Coroutine
{
    Coroutine() : m_CoroutineListNode(this) {}
    ~Coroutine() = default;
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;

    // The enumerator is pinned by m_EnumeratorHandle, so the raw pointer stays valid.
    MonoObject* m_Enumerator = nullptr;
    UInt32 m_EnumeratorHandle = 0;
    MonoMethod* m_Method = nullptr; // null when started from an enumerator
    MonoMethod* m_MoveNext = nullptr;
    MonoMethod* m_Current = nullptr;
    void* m_MethodPointer = nullptr;
    void* m_MoveNextPointer = nullptr;
    void* m_CurrentPointer = nullptr;
    MonoBehaviour* m_Behaviour = nullptr; // owner; null once stopped
    int m_RefCount = 1;
    bool m_IsReferencedByMono = false;
    bool m_DoneRunning = false;
    Coroutine* m_ContinueWhenFinished = nullptr; // the waiter
    Coroutine* m_WaitingFor = nullptr;
    AsyncOperation* m_AsyncOperation = nullptr; // retained while the coroutine waits on it
    ListNode<Coroutine> m_CoroutineListNode;

    // Runs one step and arranges the next.
    void Run();
    // The continuation callback: runs the next step when aimed at the owner.
    static void ContinueCoroutine(Object* object, void* userData);
    // Drops one count.
    static void CleanupCoroutine(void* userData);
    // The managed object's release: deletes the record, or lets its last count do so.
    static void CleanupCoroutineGC(void* userData);
    // Matches a record started under the method name `name` (a const char*).
    static bool CompareCoroutineMethodName(void* callUserData, void* name);
};

// The managed Coroutine object of a record (its m_NativeRecord set, the managed-reference flag set).
MonoObject* CreateManagedCoroutine(Coroutine& coroutine);

// The number of coroutine records alive (tests).
int GetCoroutineRecordCount();
