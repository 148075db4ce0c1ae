// Native bodies of the QueltEngine.AnimationCurve internal calls (table: AnimationCurve.bindings).
// The managed curve owns an engine float curve through m_NativeRecord; key arrays cross whole, as
// the managed Keyframe has the engine key's layout.
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Animation/CurveUtility.h"
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/Mono/MainThreadReleaseQueue.h"
#include "Runtime/Mono/MonoException.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCurve.h"
#include "Runtime/Mono/MonoUtility.h"

#include <cstddef>
#include <cstring>

// The managed Keyframe as it crosses by reference.
struct ScriptKeyframe
{
    // The order of these four floats is a contract: keys are copied as raw bytes between this
    // record and the engine's key, so moving a field would silently swap values.
    float time;
    float value;
    float inTangent;
    float outTangent;
};
static_assert(sizeof(ScriptKeyframe) == sizeof(AnimationCurve::Keyframe), "one key layout on both sides");
// Equal sizes would not reveal a changed order, so the last field is pinned as well; with four
// floats it sits at byte 12 of 16.
static_assert(offsetof(AnimationCurve::Keyframe, outSlope) == offsetof(ScriptKeyframe, outTangent));

namespace
{
// Pairs with the new in Init. It has this plain signature so that the release queue can hold it as
// a function pointer.
void ReleaseCurve(void* record)
{
    delete static_cast<AnimationCurve*>(record);
}

AnimationCurve::Keyframe ToKey(const ScriptKeyframe& key)
{
    AnimationCurve::Keyframe result;
    std::memcpy(static_cast<void*>(&result), &key, sizeof(result));
    return result;
}

// The receiver's curve; a receiver without one (cleaned up) raises the null-reference exception.
AnimationCurve& CurveOf(MonoObject* self)
{
    AnimationCurve* curve = GetScriptCurve(self);
    if (curve == nullptr)
        RaiseNullException("%s", "");
    return *curve;
}

void CheckIndex(const AnimationCurve& curve, int index)
{
    // With 3 keys, 0 to 2 pass. An empty curve refuses every index.
    if (index < 0 || index >= curve.GetKeyCount())
        RaiseOutOfRangeException("%s", "");
}

// Replaces all keys. They are gathered in a local container and swapped in, so the old ones are
// freed when it goes out of scope. An empty array leaves the curve without keys.
void AssignKeys(AnimationCurve& curve, MonoArray* keys)
{
    AnimationCurve::KeyframeContainer copy;
    const int count = mono_array_length_safe(keys);
    if (count > 0)
    {
        copy.resize(static_cast<size_t>(count));
        std::memcpy(static_cast<void*>(copy.data()),
                    mono_array_addr_with_size(keys, sizeof(ScriptKeyframe), 0),
                    sizeof(ScriptKeyframe) * static_cast<size_t>(count));
    }
    curve.Swap(copy);
    // Scripts may pass keys in any order, while evaluation needs them by time: times 2, 0, 1
    // become 0, 1, 2.
    curve.Sort();
}
} // namespace

void AnimationCurve_CUSTOM_Init(MonoObject* self, MonoArray* keys)
{
    MonoNativeRecordLayout* layout = reinterpret_cast<MonoNativeRecordLayout*>(self);
    // Made even when no keys are given, so CurveOf finds an empty curve on a new object instead of
    // raising.
    AnimationCurve* curve = new AnimationCurve();
    // A native pointer field: no write barrier is needed.
    layout->nativeRecord = curve;
    // The record is already stored at this point, so Cleanup can find the curve whatever happens
    // while the keys are copied.
    if (keys != nullptr)
        AssignKeys(*curve, keys);
    // The finalizer queues its release for the main thread.
    EnsureMainThreadReleasePolling();
}

// Runs on the finalizer thread: the main thread may be sampling the curve, so the free waits for it.
void AnimationCurve_CUSTOM_Cleanup(MonoObject* self)
{
    if (self == nullptr)
        return;
    MonoNativeRecordLayout* layout = reinterpret_cast<MonoNativeRecordLayout*>(self);
    void* record = layout->nativeRecord;
    // Cleared before the release is queued: a second Cleanup finds null and queues nothing, so the
    // curve is not deleted twice, and later calls raise through CurveOf.
    layout->nativeRecord = nullptr;
    if (record != nullptr)
        QueueMainThreadRelease(&ReleaseCurve, record);
}

void AnimationCurve_CUSTOM_SetKeys(MonoObject* self, MonoArray* keys)
{
    AssignKeys(CurveOf(self), keys);
}

// The script receives a copy of the keys; editing that array changes nothing until it is passed
// back through SetKeys.
MonoArray* AnimationCurve_CUSTOM_GetKeys(MonoObject* self)
{
    const AnimationCurve& curve = CurveOf(self);
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* keyframe = manager ? manager->GetCommonClasses().keyframe : nullptr;
    const AnimationCurve::KeyframeContainer& keys = curve.GetKeys();
    return CreateStructArray(keys.empty() ? nullptr : keys.data(), static_cast<int>(keys.size()), keyframe);
}

SInt32 AnimationCurve_Get_Custom_PropLength(MonoObject* self)
{
    return CurveOf(self).GetKeyCount();
}

void AnimationCurve_CUSTOM_GetKey_Internal(MonoObject* self, SInt32 index, ScriptKeyframe& key)
{
    const AnimationCurve& curve = CurveOf(self);
    CheckIndex(curve, index);
    // Copies the key out, so the script's record does not stay tied to the curve.
    std::memcpy(&key, &curve.GetKey(index), sizeof(ScriptKeyframe));
}

SInt32 AnimationCurve_CUSTOM_AddKey_Internal(MonoObject* self, ScriptKeyframe& key)
{
    return CurveOf(self).AddKey(ToKey(key));
}

SInt32 AnimationCurve_CUSTOM_AddKey(MonoObject* self, float time, float value)
{
    return AddKeySmoothTangents(CurveOf(self), time, value);
}

SInt32 AnimationCurve_CUSTOM_MoveKey(MonoObject* self, SInt32 index, ScriptKeyframe& key)
{
    AnimationCurve& curve = CurveOf(self);
    // Checked before the move, so a bad index raises and leaves the curve unchanged.
    CheckIndex(curve, index);
    return MoveCurveKey(curve, index, ToKey(key));
}

void AnimationCurve_CUSTOM_RemoveKey(MonoObject* self, SInt32 index)
{
    AnimationCurve& curve = CurveOf(self);
    CheckIndex(curve, index);
    // The end of the range is exclusive: index 2 removes the range 2 to 3, which is one key.
    curve.RemoveKeys(index, index + 1);
}

void AnimationCurve_CUSTOM_SmoothTangents(MonoObject* self, SInt32 index, float weight)
{
    AnimationCurve& curve = CurveOf(self);
    CheckIndex(curve, index);
    RecalculateSplineSlope(curve, index, weight);
}

float AnimationCurve_CUSTOM_Evaluate(MonoObject* self, float time)
{
    return CurveOf(self).Evaluate(time);
}

// The engine's pre-infinity mode governs times before the first key; the post-infinity mode below
// governs those after the last.
SInt32 AnimationCurve_Get_Custom_PropPreWrapMode(MonoObject* self)
{
    return CurveOf(self).GetPreInfinity();
}

void AnimationCurve_Set_Custom_PropPreWrapMode(MonoObject* self, SInt32 value)
{
    CurveOf(self).SetPreInfinity(static_cast<AnimationWrapMode>(value));
}

SInt32 AnimationCurve_Get_Custom_PropPostWrapMode(MonoObject* self)
{
    return CurveOf(self).GetPostInfinity();
}

void AnimationCurve_Set_Custom_PropPostWrapMode(MonoObject* self, SInt32 value)
{
    CurveOf(self).SetPostInfinity(static_cast<AnimationWrapMode>(value));
}
