// The engine side of a managed animation state or Animation, for the animation bindings' bodies, the
// hand-written ones and those generated from the forward rows (Animation.bindings, AnimationState.bindings).
// Each raises the null-reference exception when the object is gone.
#pragma once
#include "Runtime/Animation/Animation.h"
#include "Runtime/Mono/MonoExportUtility.h"

// A managed AnimationState is the state's tracked reference, cleared when the state is destroyed.
AnimationState& AnimationStateOf(MonoObject* self);
// The static members receive the component as a plain managed object.
Animation& AnimationOf(MonoObject* self);
