// Runtime/Export/Generated/CharacterControllerBindings.h
// The managed ControllerColliderHit of one hit of a character controller's move (push false); null
// when the engine assembly has no such class.
#pragma once
#include "Runtime/Mono/MonoIncludes.h"

struct ControllerColliderHitData;

MonoObject* MakeControllerColliderHit(const ControllerColliderHitData& hit);
