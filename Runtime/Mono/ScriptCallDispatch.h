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
// method threw, null when it returned. Inline: it is the per-frame call itself. Inside a run that
// continues, the dispatcher goes on calling the slots that MonoBehaviour::TakeNextWalkedFrameSlot
// hands out (the behaviour walk's next script components) until it answers -1 or a method throws.
inline MonoObject* Call(int slot)
{
    return Detail::gEntry(slot) == 0 ? nullptr : Detail::TakeThrown();
}

// A run of calls: whether Call may go on with the walk's next script components, and the instance
// ID of the component it called last.
struct Run
{
    bool continues = false;
    SInt32 instanceID = 0;
};
namespace Detail
{
extern Run gRun;
} // namespace Detail
// Starts a run for the component `instanceID`; answers the run it replaces, for EndRun.
inline Run BeginRun(bool continues, SInt32 instanceID)
{
    const Run outer = Detail::gRun;
    Detail::gRun = {continues, instanceID};
    return outer;
}
// Ends the run, putting `outer` back; answers the instance ID of the component called last.
inline SInt32 EndRun(const Run& outer)
{
    const SInt32 last = Detail::gRun.instanceID;
    Detail::gRun = outer;
    return last;
}
inline bool RunContinues()
{
    return Detail::gRun.continues;
}
inline void SetRunInstance(SInt32 instanceID)
{
    Detail::gRun.instanceID = instanceID;
}
} // namespace ScriptCallDispatch
