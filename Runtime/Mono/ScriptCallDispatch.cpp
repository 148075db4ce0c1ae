/*
 * Keeps the native side of a slot table whose delegates live in managed code. Install looks up the
 * managed methods and the entry pointer, Bind has managed code fill a slot, and the header's
 * inline Call then goes straight through the entry with the slot number. Slot numbers are handed
 * out and recycled here. Bind answers -1 until an Install has succeeded, and a release from
 * another thread goes through the main-thread queue.
 */
#include "Runtime/Mono/ScriptCallDispatch.h"
#include "Runtime/Mono/MainThreadReleaseQueue.h"
#include "Runtime/Threads/Thread.h"

#include <cstdint>
#include <vector>

namespace
{
// Zero means the slot's method returned; another value makes Call fetch the exception with
// TakeThrown.
typedef int (*DispatchEntry)(int slot);

struct DispatcherState
{
    MonoClass* klass = nullptr;
    // Counts the dispatchers installed: a release queued for an earlier one is dropped.
    uint32_t generation = 0;
    DispatchEntry entry = nullptr;
    MonoMethod* bind = nullptr;
    MonoMethod* unbind = nullptr;
    MonoMethod* takeThrown = nullptr;
    std::vector<int> freeSlots;
    int nextSlot = 0;
};

// A plain global, not a function-local static: the per-frame call reads it without a guard.
DispatcherState gDispatcher;

DispatcherState& Dispatcher()
{
    return gDispatcher;
}

// The queue carries one pointer, so Unbind packs the generation into the upper 32 bits and the
// slot into the lower: generation 3 and slot 5 travel as 0x300000005. This needs 64-bit pointers.
void UnbindOnMainThread(void* record)
{
    const uintptr_t packed = reinterpret_cast<uintptr_t>(record);
    if (static_cast<uint32_t>(packed >> 32) == Dispatcher().generation)
        ScriptCallDispatch::Unbind(static_cast<int>(packed & 0xffffffffu));
}
} // namespace

namespace ScriptCallDispatch
{
bool Install(MonoImage* engine)
{
    MonoClass* klass = engine ? mono_class_from_name(engine, "QueltEngine", "ScriptCallDispatcher") : nullptr;
    if (klass == nullptr)
        return false;
    MonoMethod* getEntry = mono_class_get_method_from_name(klass, "GetEntry", 0);
    MonoMethod* bind = mono_class_get_method_from_name(klass, "Bind", 3);
    MonoMethod* unbind = mono_class_get_method_from_name(klass, "Unbind", 1);
    MonoMethod* takeThrown = mono_class_get_method_from_name(klass, "TakeThrown", 0);
    DispatcherState& state = Dispatcher();
    // The same class keeps its managed slot table (the runtime's statics live on): so does the native
    // bookkeeping of free slots. A new class starts both afresh.
    if (klass != state.klass)
    {
        Uninstall();
        state.klass = nullptr;
    }
    if (getEntry == nullptr || bind == nullptr || unbind == nullptr || takeThrown == nullptr)
        return false;
    MonoObject* exception = nullptr;
    MonoObject* boxed = mono_runtime_invoke(getEntry, nullptr, nullptr, &exception);
    if (exception != nullptr || boxed == nullptr)
        return false;
    // The result is a boxed pointer-sized value: unboxing gives its address, hence the extra
    // dereference.
    void* entry = *static_cast<void**>(mono_object_unbox(boxed));
    if (entry == nullptr)
        return false;
    state.klass = klass;
    Detail::gEntry = reinterpret_cast<DispatchEntry>(entry);
    state.entry = reinterpret_cast<DispatchEntry>(entry);
    state.bind = bind;
    state.unbind = unbind;
    state.takeThrown = takeThrown;
    return true;
}

void Uninstall()
{
    DispatcherState& state = Dispatcher();
    // Read before the reset below, which would put the count back to 0 and let stale queued
    // releases match again.
    const uint32_t generation = state.generation + 1;
    Detail::gEntry = nullptr;
    state = DispatcherState();
    state.generation = generation;
}

int Bind(MonoObject* target, MonoMethod* method)
{
    DispatcherState& state = Dispatcher();
    if (state.entry == nullptr || target == nullptr || method == nullptr)
        return -1;
    MonoReflectionMethod* info = mono_method_get_object(mono_domain_get(), method, nullptr);
    if (info == nullptr)
        return -1;
    // The number is only tried here and taken once managed Bind agrees: with freeSlots {4, 2} and
    // nextSlot 6 it tries 2, and a refusal leaves both unchanged.
    int slot = state.nextSlot;
    const bool reused = !state.freeSlots.empty();
    if (reused)
        slot = state.freeSlots.back();
    void* args[] = {&slot, target, info};
    MonoObject* exception = nullptr;
    MonoObject* bound = mono_runtime_invoke(state.bind, nullptr, args, &exception);
    if (exception != nullptr || bound == nullptr || *static_cast<MonoBoolean*>(mono_object_unbox(bound)) == 0)
        return -1;
    if (reused)
        state.freeSlots.pop_back();
    else
        ++state.nextSlot;
    return slot;
}

void Unbind(int slot)
{
    DispatcherState& state = Dispatcher();
    if (slot < 0 || state.entry == nullptr)
        return;
    // The slot joins freeSlots only when the queued call comes back through here, so Bind cannot
    // reuse it before managed Unbind has run.
    if (!Thread::CurrentThreadIsMainThread())
    {
        const uintptr_t packed =
            (static_cast<uintptr_t>(state.generation) << 32) | static_cast<uint32_t>(slot);
        QueueMainThreadRelease(&UnbindOnMainThread, reinterpret_cast<void*>(packed));
        return;
    }
    void* args[] = {&slot};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(state.unbind, nullptr, args, &exception);
    // A slot must be released once: a second Unbind would list it twice, and two later Binds could
    // share it.
    state.freeSlots.push_back(slot);
}

namespace Detail
{
int (*gEntry)(int slot) = nullptr;
Run gRun;

// Needs an installed dispatcher, since takeThrown is null otherwise; Call gets here only after the
// entry answered non-zero.
MonoObject* TakeThrown()
{
    MonoObject* exception = nullptr;
    return mono_runtime_invoke(Dispatcher().takeThrown, nullptr, nullptr, &exception);
}
} // namespace Detail
} // namespace ScriptCallDispatch
