// Runtime/Mono/ScriptCallDispatch.h
// The fast path of the per-frame calls into scripts (Update, LateUpdate, FixedUpdate). Each bound
// method is a slot of the engine assembly's managed dispatcher: a delegate on the instance made once,
// called through the dispatcher's native entry that the ahead-of-time compiler built. That costs a
// fraction of a runtime invoke and works under full AOT, where the runtime's unmanaged thunks crash.
// A script exception is caught inside the dispatcher and handed back for the caller to report as a
// runtime invoke's would be. Without the dispatcher (an engine assembly without it) nothing binds and
// callers use the runtime invoke.
#pragma once
#include "Runtime/Mono/MonoIncludes.h"

namespace ScriptCallDispatch
{
// Finds the dispatcher in the engine image and keeps its native entry; false (and everything unbound)
// when the image has none. Slots from before are forgotten: their owners released them first.
bool Install(MonoImage* engine);
// Forgets the dispatcher (the engine assembly went away or the runtime stops).
void Uninstall();

// A slot calling `method` (parameterless, void) on `target`, or -1 when it cannot be bound.
int Bind(MonoObject* target, MonoMethod* method);
// Frees the slot (its delegate no longer keeps the instance alive); -1 is ignored.
void Unbind(int slot);
namespace Detail
{
// The dispatcher's native entry (null while none is installed) and the exception it kept.
extern int (*gEntry)(int slot);
MonoObject* TakeThrown();
} // namespace Detail

inline bool IsInstalled()
{
    return Detail::gEntry != nullptr;
}

// Calls the slot's method (a bound slot: the dispatcher is installed); answers the exception the
// method threw, null when it returned. Inline: it is the per-frame call itself.
inline MonoObject* Call(int slot)
{
    return Detail::gEntry(slot) == 0 ? nullptr : Detail::TakeThrown();
}
} // namespace ScriptCallDispatch
