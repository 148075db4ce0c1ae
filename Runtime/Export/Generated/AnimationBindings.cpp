// Runtime/Export/Generated/AnimationBindings.cpp
// Native bodies of the QueltEngine.Animation, QueltEngine.AnimationClip and QueltEngine.AnimationState
// internal calls that do more than forward (tables: Animation.bindings, AnimationClip.bindings and
// AnimationState.bindings beside this file), and GameObject.SampleAnimation. A managed AnimationState
// is the state's tracked reference: its m_NativeRecord is cleared when the state is destroyed, and every
// later use raises the null-reference exception.
#include "Runtime/Export/Generated/AnimationBindings.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoException.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCurve.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// A null state becomes a managed null instead of an exception, so a lookup that finds nothing
// returns null to the script. The manager is needed for the managed class of the wrapper.
MonoObject* StateToMono(AnimationState* state)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (state == nullptr || manager == nullptr)
        return nullptr;
    return TrackedReferenceBaseToMonoObjectImpl(state, manager->GetCommonClasses().animationState);
}

// For calls that cannot work without a clip. The dereference relies on the raise not returning;
// callers may use the reference without a test.
AnimationClip& ClipOf(MonoObject* clip)
{
    Object* object = ResolveWrapper(clip, ClassID(AnimationClip));
    if (object == nullptr)
        RaiseNullExceptionObject(clip);
    return *static_cast<AnimationClip*>(object);
}
} // namespace

AnimationState& AnimationStateOf(MonoObject* self)
{
    // A null receiver and one whose record was cleared take the same path and raise the same
    // exception.
    void* record = self ? reinterpret_cast<MonoNativeRecordLayout*>(self)->nativeRecord : nullptr;
    if (record == nullptr)
        RaiseNullException("%s", "");
    // Cast in two steps because the record is kept as a TrackedReferenceBase pointer. Going
    // straight from void to AnimationState would give a wrong address if that base did not sit at
    // the start of the object.
    return *static_cast<AnimationState*>(static_cast<TrackedReferenceBase*>(record));
}

// The static members receive the component as a plain managed object (the shortcut tables name the
// managed Animation so).
Animation& AnimationOf(MonoObject* self)
{
    Object* object = ResolveWrapper(self, ClassID(Animation));
    if (object == nullptr)
        RaiseNullExceptionObject(self);
    return *static_cast<Animation*>(object);
}

// ---- Animation ------------------------------------------------------------------------------------

MonoObject* Animation_CUSTOM_CrossFadeQueued(Reference<Animation> self, MonoString* animation,
                                             float fadeLength, SInt32 queue, SInt32 mode)
{
    return StateToMono(self.GetReference().QueueCrossFade(
        MonoStringToCpp(animation), fadeLength, static_cast<QueueMode>(queue), static_cast<PlayMode>(mode)));
}

// The same call as CrossFadeQueued with a fade length of 0, so the queued animation takes over
// without a blend.
MonoObject* Animation_CUSTOM_PlayQueued(Reference<Animation> self, MonoString* animation, SInt32 queue,
                                        SInt32 mode)
{
    return StateToMono(self.GetReference().QueueCrossFade(
        MonoStringToCpp(animation), 0.0f, static_cast<QueueMode>(queue), static_cast<PlayMode>(mode)));
}

MonoObject* Animation_CUSTOM_GetState(Reference<Animation> self, MonoString* name)
{
    return StateToMono(self.GetReference().GetState(MonoStringToCpp(name)));
}

MonoObject* Animation_CUSTOM_GetStateAtIndex(Reference<Animation> self, SInt32 index)
{
    Animation& animation = self.GetReference();
    // With 3 states, 0 to 2 are valid; -1 and 3 raise. The raise leaves the function, so
    // GetStateAtIndex gets only an index in range.
    if (index < 0 || index >= animation.GetStateCount())
        RaiseMonoException("Animation State out of bounds!");
    return StateToMono(animation.GetStateAtIndex(index));
}

void Animation_CUSTOM_AddClip(Reference<Animation> self, MonoObject* clip, MonoString* newName,
                              SInt32 firstFrame, SInt32 lastFrame, MonoBoolean addLoopFrame)
{
    Animation& animation = self.GetReference();
    // Resolved before the name is copied: arguments are converted in no fixed order.
    AnimationClip& source = ClipOf(clip);
    animation.AddClip(source, MonoStringToCpp(newName), firstFrame, lastFrame, addLoopFrame != 0);
}

void Animation_CUSTOM_RemoveClip(Reference<Animation> self, MonoObject* clip)
{
    // The receiver is resolved before the clip, so when both are gone the exception is about the
    // component.
    Animation& animation = self.GetReference();
    animation.RemoveClip(ClipOf(clip));
}

MonoObject* Animation_GetClip(Reference<Animation> self)
{
    return ObjectToMonoObject(self.GetReference().GetClip());
}

void Animation_SetClip(Reference<Animation> self, MonoObject* value)
{
    Animation& animation = self.GetReference();
    // Calls ResolveWrapper directly instead of ClipOf, so a null clip is passed on to SetClip
    // rather than raising. Scripts can thus assign null.
    animation.SetClip(static_cast<AnimationClip*>(ResolveWrapper(value, ClassID(AnimationClip))));
}

// ---- AnimationState -------------------------------------------------------------------------------

void AnimationState_SetNormalizedTime(MonoObject* self, float value)
{
    AnimationState& state = AnimationStateOf(self);
    // Normalized time is a fraction of the state's length: 0.5 on a 4 second state sets 2, and 1.5
    // sets 6, as nothing is clamped here. The product is computed in double.
    state.SetTime(static_cast<double>(value) * state.GetLength());
}

MonoObject* AnimationState_GetClip(MonoObject* self)
{
    return ObjectToMonoObject(AnimationStateOf(self).GetClip());
}

void AnimationState_CUSTOM_AddMixingTransform(MonoObject* self, Reference<Transform> mix,
                                              MonoBoolean recursive)
{
    AnimationState& state = AnimationStateOf(self);
    state.AddMixingTransform(mix.GetReference(), recursive != 0);
}

// ---- AnimationClip --------------------------------------------------------------------------------

void AnimationClip_CUSTOM_AnimationClip(MonoObject* self)
{
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(ClassID(AnimationClip)));
    // On failure the managed object stays without a native clip.
    if (clip == nullptr)
        return;
    // Order matters: Reset sets the defaults, then the wrapper is linked, and only then does
    // AwakeFromLoad run, on an object that is both initialised and bound to its managed side.
    clip->Reset();
    SetWrappedPtr(self, clip);
    clip->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

void AnimationClip_CUSTOM_SetCurve(Reference<AnimationClip> self, MonoString* relativePath,
                                   MonoReflectionType* type, MonoString* propertyName, MonoObject* curve)
{
    // The type is examined before the receiver is resolved, so a null type raises first even when
    // the clip is gone too.
    if (type == nullptr)
        RaiseNullException("%s", "");
    MonoClass* klass = mono_class_from_mono_type(mono_reflection_type_get_type(type));
    const int classID = GetClassIDFromMonoClass(klass);
    PPtr<MonoScript> script;
    // Script components share the MonoBehaviour class ID, so the ID alone cannot say which script
    // the curve animates; the MonoScript tells them apart. For other classes the script reference
    // stays empty.
    if (classID == ClassID(MonoBehaviour))
    {
        MonoManager* manager = GetMonoManagerPtr();
        MonoScript* found = manager ? manager->FindRuntimeScript(klass) : nullptr;
        if (found == nullptr)
        {
            // An unknown script class is logged, not raised: the script carries on and the clip is
            // left as it was.
            QUELT_LOG("The script class couldn't be found", "Runtime/Export/Generated/Animations",
                      kLogModeError);
            return;
        }
        script = found;
    }
    AnimationClip& clip = self.GetReference();
    // A null curve is allowed and handed on as null, unlike a null type.
    clip.SetCurve(MonoStringToCpp(relativePath), classID, script, MonoStringToCpp(propertyName),
                  curve ? GetScriptCurve(curve) : nullptr);
}

void AnimationClip_CUSTOM_AddEvent(Reference<AnimationClip> self, MonoObject* evt)
{
    AnimationClip& clip = self.GetReference();
    AnimationEvent* record =
        evt ? static_cast<AnimationEvent*>(reinterpret_cast<MonoNativeRecordLayout*>(evt)->nativeRecord)
            : nullptr;
    // Catches both a null event and an event object whose native record is gone, so the
    // dereference below has a record to read.
    if (record == nullptr)
        RaiseNullException("Animation Event is out of scope");
    clip.AddRuntimeEvent(*record);
}

namespace
{
// The static members pass the clip as a plain managed object, so it gets the same null and
// liveness check as a clip argument.
AnimationClip& StaticClipOf(MonoObject* self)
{
    return ClipOf(self);
}
} // namespace

void AnimationClip_ClearCurves(MonoObject* self)
{
    StaticClipOf(self).ClearCurves();
}

void AnimationClip_EnsureQuaternionContinuity(MonoObject* self)
{
    StaticClipOf(self).EnsureQuaternionContinuity();
}

float AnimationClip_Get_Custom_PropLength(Reference<AnimationClip> self)
{
    // The length is the end of the clip's range, not end minus start: a range from 1 to 3 reports
    // 3.
    return self.GetReference().GetRange().second;
}

// ---- GameObject.SampleAnimation ------------------------------------------------------------------

void GameObject_CUSTOM_SampleAnimation(Reference<Quelt::GameObject> self, MonoObject* animation, float time)
{
    Quelt::GameObject& gameObject = self.GetReference();
    AnimationClip& clip = ClipOf(animation);
    // The clip's own wrap mode decides what happens to a time outside its range; no animation
    // state takes part in this call.
    SampleAnimation(gameObject, clip, time, clip.GetWrapMode());
}
