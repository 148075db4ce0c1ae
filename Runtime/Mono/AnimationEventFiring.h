// Runtime/Mono/AnimationEventFiring.h
// The scripting host's seam for animation events: the animation area calls scripts only through it.
// Delivers one animation event to the scripts on the animated game object: every script behaviour
// with a live instance whose class has a method named `functionName` is called, in component order,
// with no argument or the one parameter its signature asks for (float, int or enum, string, the
// managed AnimationEvent, or an engine Object). Other signatures log an error per behaviour.
// Exceptions are logged; an enumerator result starts a coroutine. Main thread only.
//
// A managed AnimationEvent refers to `event` itself (the clip's record, not a copy) for the duration
// of the call, with the record's firing state set to `state`: the caller keeps the record in place
// while the methods run (see AnimationState::FireEvents).
#pragma once

struct AnimationEvent;
class AnimationState;
namespace Quelt
{
class Component;
}

// False when the component's game object is inactive (nothing delivered), else true.
bool FireEvent(AnimationEvent& event, AnimationState& state, Quelt::Component& component);
