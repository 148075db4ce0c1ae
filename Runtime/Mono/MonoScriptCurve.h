// Runtime/Mono/MonoScriptCurve.h
// The engine float curve a managed QueltEngine.AnimationCurve owns (through m_NativeRecord).
#pragma once
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Mono/MonoIncludes.h"

// The curve of a managed curve; null for null or a curve already cleaned up.
AnimationCurve* GetScriptCurve(MonoObject* curve);
