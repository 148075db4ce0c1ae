/*
 * Steps script enumerators over time for an owning MonoBehaviour: a step calls MoveNext, then the
 * value read from Current decides what resumes it, such as a delayed call, another coroutine or an
 * asynchronous operation. A count on the record holds this together: the starter, a running step
 * and a pending wait hold one each, and dropping the last marks the coroutine done and unlinks it.
 * Starting runs the first step at once and then drops the starter's count, so a surviving record
 * is held by a wait. Stopping cancels waits, which drops their counts. A managed object can keep a
 * finished record's memory alive.
 */
#include "Runtime/Mono/Coroutine.h"
#include "PlatformDependent/iPhonePlayer/KeyboardOnScreen.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Mono/MainThreadReleaseQueue.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>
#include <cstring>

namespace
{
// Continuations after Update of a later frame.
constexpr int kNextFrameMode = kRunDynamicFrameRate | kWaitForNextFrame; // 10

// Records not yet deleted, including finished ones that a managed object still refers to. A plain
// int, so creation and deletion must not run concurrently.
int gCoroutineRecordCount = 0;

Coroutine* NewRecord()
{
    ++gCoroutineRecordCount;
    return new Coroutine();
}

// Frees the pinned handle, after which the collector may reclaim the enumerator. The record must
// already be out of its owner's list and unlinked from other records.
void DeleteRecord(Coroutine* coroutine)
{
    if (coroutine->m_EnumeratorHandle != 0)
        mono_gchandle_free(coroutine->m_EnumeratorHandle);
    coroutine->m_EnumeratorHandle = 0;
    --gCoroutineRecordCount;
    delete coroutine;
}

// The base may be null when a class was not found, and then nothing matches. The false argument
// leaves interfaces out of the test.
bool IsDerivedFrom(MonoClass* klass, MonoClass* base)
{
    return klass != nullptr && base != nullptr &&
           (klass == base || mono_class_is_subclass_of(klass, base, false));
}

// Gives 0 once StopAllCoroutines has cleared the owner, so logging still works for a stopped
// coroutine.
int OwnerInstanceID(const Coroutine& coroutine)
{
    return coroutine.m_Behaviour ? coroutine.m_Behaviour->GetInstanceID() : 0;
}

// A continuation aimed at the owner; it holds one count, which its cleanup drops.
void CallDelayedContinuation(Coroutine& coroutine, float delay, int mode)
{
    DelayedCallManager* calls = GetDelayedCallManager();
    // No count is taken here, so the coroutine ends when its current holder drops its own.
    if (calls == nullptr)
        return;
    ++coroutine.m_RefCount;
    calls->CallDelayed(&Coroutine::ContinueCoroutine, PPtr<Object>(coroutine.m_Behaviour), delay, &coroutine,
                       0.0f, &Coroutine::CleanupCoroutine, mode);
}

// The record for an enumerator, in the owner's list; null (after logging) when the enumerator's class
// lacks MoveNext or the Current getter.
Coroutine* CreateRecord(MonoBehaviour& owner, MonoObject* enumerator, MonoMethod* method, const char* failure,
                        int failureMode)
{
    MonoClass* klass = mono_object_get_class(enumerator);
    // Both methods are looked up before the record exists, so a failure leaves nothing to free.
    MonoMethod* moveNext = FindVoidMethod(klass, "MoveNext");
    // An iterator class may implement Current explicitly, and then the getter's name has an
    // interface prefix before get_Current. Hence the search by ending.
    MonoMethod* current = FindGetMethodSubstringEndsWith(klass, "get_Current");
    if (moveNext == nullptr || current == nullptr)
    {
        QUELT_LOG(failure, __FILE__, failureMode, owner.GetInstanceID());
        return nullptr;
    }
    Coroutine* coroutine = NewRecord();
    coroutine->m_Enumerator = enumerator;
    // Pinned: the record keeps the raw pointer.
    coroutine->m_EnumeratorHandle = mono_gchandle_new(enumerator, true);
    coroutine->m_Method = method;
    coroutine->m_MoveNext = moveNext;
    coroutine->m_Current = current;
    MonoDomain* domain = mono_domain_get();
    // The method is null for a coroutine started directly from an enumerator.
    coroutine->m_MethodPointer = method ? ResolveMonoMethodPointer(domain, method) : nullptr;
    coroutine->m_MoveNextPointer = ResolveMonoMethodPointer(domain, moveNext);
    coroutine->m_CurrentPointer = ResolveMonoMethodPointer(domain, current);
    coroutine->m_Behaviour = &owner;
    // From here StopAllCoroutines can reach the record, even during its first step.
    owner.GetActiveCoroutines().push_back(coroutine->m_CoroutineListNode);
    return coroutine;
}

std::string Formatted(const char* format, const char* a, const char* b = "")
{
    // Longer text is cut to 1023 characters plus the terminator. A format with a single %s leaves
    // b as a surplus argument, which snprintf ignores.
    char text[1024];
    std::snprintf(text, sizeof(text), format, a, b);
    return text;
}
} // namespace

int GetCoroutineRecordCount()
{
    return gCoroutineRecordCount;
}

// ---- the record ----------------------------------------------------------------------------------

void Coroutine::Run()
{
    // An operation is held only while the coroutine waits on it: that wait has ended.
    if (AsyncOperation* operation = m_AsyncOperation)
    {
        m_AsyncOperation = nullptr;
        operation->Release();
    }

    // Keeps the record alive while script code runs, since MoveNext may stop this very coroutine
    // and drop the other counts.
    ++m_RefCount;
    MonoObject* exception = nullptr;
    const bool keepLooping = mono_runtime_invoke_profiled_fast_bool(m_MoveNext, m_MoveNextPointer,
                                                                    m_Enumerator, &exception, nullptr);
    // Read before the cleanup, which may delete this record. In a first step the count goes from 1
    // to 2, 2 is read here and the cleanup takes it back to 1.
    const int count = m_RefCount;
    CleanupCoroutine(this);
    // Only this step's count was left: the coroutine was stopped meanwhile and may be gone.
    if (count == 1)
        return;

    // No continuation is scheduled, so the coroutine ends with its holder's count. A coroutine
    // waiting for it is not resumed either: the cleanup drops that one's count too.
    if (exception != nullptr)
    {
        LogException(exception, OwnerInstanceID(*this));
        return;
    }

    if (!keepLooping)
    {
        // The waiter resumes at once, nested in this step. Both links are cut first, so that it
        // can start a new wait and this record's own cleanup does not drop its count a second
        // time.
        if (Coroutine* waiter = m_ContinueWhenFinished)
        {
            m_ContinueWhenFinished = nullptr;
            waiter->m_WaitingFor = nullptr;
            if (waiter->m_Behaviour != nullptr)
                waiter->Run();
            // Drops the count taken when the wait began. If the waiter yielded null again, its
            // count went 1, 2, 1 in its step, 2 with the new continuation, and is 1 after this.
            CleanupCoroutine(waiter);
        }
        return;
    }

    // StopAllCoroutines ran during MoveNext and cleared the owner, so Current is not read and
    // nothing more is scheduled.
    if (m_Behaviour == nullptr)
        return;

    MonoObject* value =
        mono_runtime_invoke_profiled_fast(m_Current, m_CurrentPointer, m_Enumerator, &exception, nullptr);
    if (exception != nullptr)
    {
        LogException(exception, OwnerInstanceID(*this));
        return;
    }

    MonoManager* manager = GetMonoManagerPtr();
    // Yielding null means one more step in a later frame.
    if (value == nullptr || manager == nullptr)
    {
        CallDelayedContinuation(*this, 0.0f, kNextFrameMode);
        return;
    }
    const CommonMonoClasses& common = manager->GetCommonClasses();
    MonoClass* klass = mono_object_get_class(value);

    if (IsDerivedFrom(klass, common.waitForSeconds))
    {
        // Stays 0 when the field is missing, which makes the wait the same as yielding null. The
        // field is looked up on the base class, so instances of derived classes work too.
        float seconds = 0.0f;
        if (MonoClassField* field = mono_class_get_field_from_name(common.waitForSeconds, "m_WaitSeconds"))
            mono_field_get_value(value, field, &seconds);
        CallDelayedContinuation(*this, seconds, kNextFrameMode);
        return;
    }
    if (IsDerivedFrom(klass, common.waitForFixedUpdate))
    {
        CallDelayedContinuation(*this, 0.0f, kRunFixedFrameRate);
        return;
    }
    if (IsDerivedFrom(klass, common.waitForEndOfFrame))
    {
        CallDelayedContinuation(*this, 0.0f, kEndOfFrame);
        return;
    }
    if (IsDerivedFrom(klass, common.coroutine))
    {
        Coroutine* other =
            static_cast<Coroutine*>(reinterpret_cast<MonoNativeRecordLayout*>(value)->nativeRecord);
        // With no native record the value falls through to the checks below.
        if (other != nullptr)
        {
            // A finished coroutine will not resume anyone, so waiting on it would never end. The
            // next step runs immediately instead, nested in this one.
            if (other->m_DoneRunning)
            {
                ContinueCoroutine(m_Behaviour, this);
                return;
            }
            // There is a single waiter slot, and overwriting it would lose the first waiter and
            // its count. Nothing is scheduled for this coroutine, so it ends once its holder's
            // count is dropped.
            if (other->m_ContinueWhenFinished != nullptr)
            {
                QUELT_LOG("Another coroutine is already waiting for this coroutine!\nCurrently only one "
                          "coroutine can wait for another coroutine!",
                          __FILE__, kLogModeLog, OwnerInstanceID(*this));
                return;
            }
            // The two links must be set and cleared together, because either record can go first
            // and has to find the other to unlink itself. The count belongs to the wait and is
            // dropped when the awaited coroutine finishes or is cleaned up.
            other->m_ContinueWhenFinished = this;
            m_WaitingFor = other;
            ++m_RefCount;
            return;
        }
    }
    if (IsDerivedFrom(klass, common.asyncOperation))
    {
        AsyncOperation* operation =
            static_cast<AsyncOperation*>(reinterpret_cast<MonoNativeRecordLayout*>(value)->nativeRecord);
        if (operation != nullptr)
        {
            // An operation has room for one coroutine callback. A finished one, or one already
            // taken by another coroutine, is not hooked: the coroutine just continues in a later
            // frame, with an error logged in the second case.
            if (!operation->IsDone() && !operation->HasCoroutineCallback())
            {
                // Two holds in opposite directions: the callback's count keeps this record alive,
                // and Retain keeps the operation alive until the next step or the final cleanup
                // releases it.
                ++m_RefCount;
                operation->SetCoroutineCallback(&ContinueCoroutine, m_Behaviour, this, &CleanupCoroutine);
                m_AsyncOperation = operation;
                operation->Retain();
                return;
            }
            if (!operation->IsDone())
                ErrorString("This asynchronous operation is already being yielded from another coroutine. An "
                            "asynchronous operation can only be yielded once.");
            CallDelayedContinuation(*this, 0.0f, kNextFrameMode);
            return;
        }
    }
    if (common.www != nullptr && IsDerivedFrom(klass, common.www))
    {
        WWW* request = static_cast<WWW*>(reinterpret_cast<MonoNativeRecordLayout*>(value)->nativeRecord);
        if (request != nullptr)
        {
            // The count is taken before the request gets the callback, and CleanupCoroutine is
            // handed over to drop it. The request is not stored in the record, so
            // StopAllCoroutines reaches this wait through the delayed call manager.
            ++m_RefCount;
            request->CallWhenDone(&ContinueCoroutine, m_Behaviour, this, &CleanupCoroutine);
            return;
        }
    }
    if (common.iPhoneKeyboard != nullptr && IsDerivedFrom(klass, common.iPhoneKeyboard))
    {
        KeyboardOnScreen* keyboard =
            static_cast<KeyboardOnScreen*>(reinterpret_cast<MonoNativeRecordLayout*>(value)->nativeRecord);
        if (keyboard != nullptr)
        {
            ++m_RefCount;
            keyboard->CallWhenDone(&ContinueCoroutine, m_Behaviour, this, &CleanupCoroutine);
            return;
        }
    }
    // Any other value waits like null.
    CallDelayedContinuation(*this, 0.0f, kNextFrameMode);
}

void Coroutine::ContinueCoroutine(Object* object, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    // Covers an owner that is gone as well as one cleared by StopAllCoroutines. The step is
    // skipped, and the count stays with whoever made the call.
    if (object == nullptr || object != static_cast<Object*>(coroutine->m_Behaviour))
    {
        ErrorString("Coroutine continue failure");
        return;
    }
    coroutine->Run();
}

// Drops one count, and at 0 ends the coroutine. The record may be deleted on return, so callers
// must read what they need beforehand.
void Coroutine::CleanupCoroutine(void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (--coroutine->m_RefCount > 0)
        return;
    coroutine->m_DoneRunning = true;
    // Reached with a waiter still set when this coroutine was stopped or threw. The waiter is not
    // run; losing its count normally ends it too, and so on along a chain of waits. Its link back
    // is cleared first, so the nested cleanup does not touch this record.
    if (Coroutine* waiter = coroutine->m_ContinueWhenFinished)
    {
        coroutine->m_ContinueWhenFinished = nullptr;
        waiter->m_WaitingFor = nullptr;
        CleanupCoroutine(waiter);
    }
    // Empties the awaited coroutine's slot, or it would later run a record that is gone.
    if (Coroutine* awaited = coroutine->m_WaitingFor)
    {
        awaited->m_ContinueWhenFinished = nullptr;
        coroutine->m_WaitingFor = nullptr;
    }
    coroutine->m_CoroutineListNode.RemoveFromList();
    if (AsyncOperation* operation = coroutine->m_AsyncOperation)
    {
        // Still waiting: the operation must not call back into the gone record.
        coroutine->m_AsyncOperation = nullptr;
        operation->SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
        operation->Release();
    }
    // While a managed object points here the memory stays, marked as done, so a later yield on
    // that object can see it. CleanupCoroutineGC then deletes it.
    if (!coroutine->m_IsReferencedByMono)
        DeleteRecord(coroutine);
}

// The managed side's release. Whichever side lets go last deletes the record: with counts left,
// clearing the flag passes the deletion to CleanupCoroutine; at 0 it happens here.
void Coroutine::CleanupCoroutineGC(void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (coroutine == nullptr || !coroutine->m_IsReferencedByMono)
        return;
    if (coroutine->m_RefCount > 0)
    {
        coroutine->m_IsReferencedByMono = false;
        return;
    }
    if (coroutine->m_CoroutineListNode.IsInList())
    {
        ErrorString("coroutine->m_Node.is_attached()");
        coroutine->m_CoroutineListNode.RemoveFromList();
    }
    DeleteRecord(coroutine);
}

// Matches a delayed call's user data against a method name. Coroutines started from an enumerator
// have no method, so no name matches them.
bool Coroutine::CompareCoroutineMethodName(void* callUserData, void* name)
{
    Coroutine* coroutine = static_cast<Coroutine*>(callUserData);
    return coroutine->m_Method != nullptr && name != nullptr &&
           std::strcmp(mono_method_get_name(coroutine->m_Method), static_cast<const char*>(name)) == 0;
}

MonoObject* CreateManagedCoroutine(Coroutine& coroutine)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager ? manager->GetCommonClasses().coroutine : nullptr;
    MonoObject* object = CreateScriptingObject(klass);
    if (object == nullptr)
        return nullptr;
    // Set only once the object exists. Otherwise a failed creation would leave the record waiting
    // for a release that cannot come.
    coroutine.m_IsReferencedByMono = true;
    // A native pointer field: no write barrier is needed.
    reinterpret_cast<MonoNativeRecordLayout*>(object)->nativeRecord = &coroutine;
    // The managed object's finalizer queues its release for the main thread.
    EnsureMainThreadReleasePolling();
    return object;
}

// ---- the owner's side ------------------------------------------------------------------------------

Coroutine* MonoBehaviour::HandleCoroutineReturnValue(MonoMethod* method, MonoObject* value)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr || value == nullptr || method == nullptr)
        return nullptr;
    // Only a declared return type of exactly IEnumerator makes the call a coroutine. Other
    // results, including other types that implement it, give null.
    MonoMethodSignature* signature = mono_method_signature(method);
    MonoType* returnType = signature ? mono_signature_get_return_type(signature) : nullptr;
    if (returnType == nullptr ||
        mono_class_from_mono_type(returnType) != manager->GetCommonClasses().iEnumerator)
        return nullptr;
    // The formatted temporary lives until the end of the full expression, so the pointer stays
    // valid during the call.
    Coroutine* coroutine = CreateRecord(
        *this, value, method,
        Formatted("Coroutine '%s' couldn't be started!", mono_method_get_name(method)).c_str(), kLogModeLog);
    if (coroutine == nullptr)
        return nullptr;
    coroutine->Run();
    // Above 1 means a wait holds the record besides the starter. After yielding null the count is
    // 2, the cleanup leaves 1 and the record is returned; if the enumerator finished in its first
    // step it is 1, the cleanup deletes the record and the result is null.
    const int count = coroutine->m_RefCount;
    Coroutine::CleanupCoroutine(coroutine);
    return count > 1 ? coroutine : nullptr;
}

Coroutine* MonoBehaviour::StartCoroutine(const char* name, MonoObject* argument)
{
    if (!IsActive())
    {
        ErrorStringObject(Formatted("Coroutine '%s' couldn't be started because the the game object '%s' is "
                                    "inactive!",
                                    name, GetName()),
                          GetInstanceID());
        return nullptr;
    }
    MonoMethod* method = FindMethod(name);
    if (method == nullptr)
    {
        ErrorStringObject(Formatted("Coroutine '%s' couldn't be started!", name), GetInstanceID());
        return nullptr;
    }
    return InvokeMethodOrCoroutineChecked(method, nullptr, argument);
}

MonoObject* MonoBehaviour::StartCoroutineManaged(const char* name, MonoObject* argument)
{
    Coroutine* coroutine = StartCoroutine(name, argument);
    return coroutine ? CreateManagedCoroutine(*coroutine) : nullptr;
}

// Takes an enumerator the script has already created. The result is null when the owner is
// inactive, the enumerator is null or unusable, or the coroutine ended within its first step.
MonoObject* MonoBehaviour::StartCoroutineManaged2(MonoObject* enumerator)
{
    if (!IsActive())
    {
        ErrorStringObject(
            Formatted("Coroutine couldn't be started because the the game object '%s' is inactive!",
                      GetName()),
            GetInstanceID());
        return nullptr;
    }
    if (enumerator == nullptr)
        return nullptr;
    Coroutine* coroutine =
        CreateRecord(*this, enumerator, nullptr, "Coroutine couldn't be started!", kLogModeLog);
    if (coroutine == nullptr)
        return nullptr;
    coroutine->Run();
    const int count = coroutine->m_RefCount;
    Coroutine::CleanupCoroutine(coroutine);
    // The cleanup has deleted the record in this case, so it must not be wrapped.
    if (count <= 1)
        return nullptr;
    return CreateManagedCoroutine(*coroutine);
}

void MonoBehaviour::StopCoroutine(const char* name)
{
    // Cancelling a matching continuation runs its cleanup, which drops the count that kept the
    // coroutine alive.
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->CancelCallDelayed(PPtr<Object>(this), &Coroutine::ContinueCoroutine,
                                 &Coroutine::CompareCoroutineMethodName, const_cast<char*>(name));
}

void MonoBehaviour::StopAllCoroutines()
{
    if (m_ActiveCoroutines.empty())
        return;
    // Cancelling runs the continuations' cleanups: records whose count reaches 0 leave the list.
    if (DelayedCallManager* calls = GetDelayedCallManager())
    {
        calls->CancelCallDelayed2(PPtr<Object>(this), &Coroutine::ContinueCoroutine, &WWW::DelayCallback);
        calls->CancelCallDelayed(PPtr<Object>(this), &KeyboardOnScreen::DelayedCallback, nullptr, nullptr);
    }
    while (!m_ActiveCoroutines.empty())
    {
        // Unlinking the front record is what moves the loop on, as a record with counts left would
        // otherwise stay in the list. Clearing the owner makes a step still in progress return
        // without scheduling more.
        Coroutine& coroutine = *m_ActiveCoroutines.front();
        coroutine.m_CoroutineListNode.RemoveFromList();
        coroutine.m_Behaviour = nullptr;
        if (Coroutine* awaited = coroutine.m_WaitingFor)
        {
            // The awaited coroutine may belong to another owner and go on running, so its slot is
            // emptied before the wait's count is dropped here.
            awaited->m_ContinueWhenFinished = nullptr;
            coroutine.m_WaitingFor = nullptr;
            Coroutine::CleanupCoroutine(&coroutine);
        }
        // The operation's callback holds a count: it goes with the callback, and at 0 the operation
        // is released.
        else if (AsyncOperation* operation = coroutine.m_AsyncOperation)
        {
            operation->SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
            Coroutine::CleanupCoroutine(&coroutine);
        }
    }
}
