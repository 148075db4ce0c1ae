// Native bodies of the QueltEngine.AnimationEvent internal calls (table: AnimationEvent.bindings).
// A managed event made by a script owns its record (m_Source 1); one handed to an event method
// borrows the clip's record for the call (m_Source 0, read only) and loses it when the call returns.
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/Mono/MainThreadReleaseQueue.h"
#include "Runtime/Mono/MonoException.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"

namespace
{
struct ManagedEventLayout
{
    MonoObject header;
    AnimationEvent* record;
    SInt32 source;
};

ManagedEventLayout& Layout(MonoObject* self)
{
    return *reinterpret_cast<ManagedEventLayout*>(self);
}

AnimationEvent& Read(MonoObject* self)
{
    AnimationEvent* record = self ? Layout(self).record : nullptr;
    if (record == nullptr)
        RaiseNullException("Animation Event is out of scope");
    return *record;
}

// The marker is tested first: an event method's event is read only. A string setter resolves before
// it converts the value: the assignment would convert first, and the raise would lose the copy.
AnimationEvent& Write(MonoObject* self)
{
    if (self != nullptr && Layout(self).source != 1)
        RaiseMonoException(
            "AnimationEvents sent by an Animation Event callback may not modify the AnimationEvent data");
    return Read(self);
}

void ReleaseEvent(void* record)
{
    delete static_cast<AnimationEvent*>(record);
}
} // namespace

void AnimationEvent_CUSTOM_AnimationEvent(MonoObject* self)
{
    // Native fields: no write barrier is needed.
    Layout(self).record = new AnimationEvent();
    Layout(self).source = 1;
    EnsureMainThreadReleasePolling();
}

// Runs on the finalizer thread: the free waits for the main thread.
void AnimationEvent_CUSTOM_Destroy(MonoObject* self)
{
    if (self == nullptr)
        return;
    AnimationEvent* record = Layout(self).record;
    Layout(self).record = nullptr;
    if (record != nullptr && Layout(self).source == 1)
        QueueMainThreadRelease(&ReleaseEvent, record);
}

float AnimationEvent_Get_Custom_PropTime(MonoObject* self)
{
    return Read(self).time;
}

void AnimationEvent_Set_Custom_PropTime(MonoObject* self, float value)
{
    Write(self).time = value;
}

MonoString* AnimationEvent_Get_Custom_PropFunctionName(MonoObject* self)
{
    return MonoStringNew(Read(self).functionName);
}

void AnimationEvent_Set_Custom_PropFunctionName(MonoObject* self, MonoString* value)
{
    AnimationEvent& event = Write(self);
    event.functionName = MonoStringToCpp(value);
}

MonoString* AnimationEvent_Get_Custom_PropStringParameter(MonoObject* self)
{
    return MonoStringNew(Read(self).data);
}

void AnimationEvent_Set_Custom_PropStringParameter(MonoObject* self, MonoString* value)
{
    AnimationEvent& event = Write(self);
    event.data = MonoStringToCpp(value);
}

MonoString* AnimationEvent_Get_Custom_PropData(MonoObject* self)
{
    return MonoStringNew(Read(self).data);
}

void AnimationEvent_Set_Custom_PropData(MonoObject* self, MonoString* value)
{
    AnimationEvent& event = Write(self);
    event.data = MonoStringToCpp(value);
}

float AnimationEvent_Get_Custom_PropFloatParameter(MonoObject* self)
{
    return Read(self).floatParameter;
}

void AnimationEvent_Set_Custom_PropFloatParameter(MonoObject* self, float value)
{
    Write(self).floatParameter = value;
}

SInt32 AnimationEvent_Get_Custom_PropIntParameter(MonoObject* self)
{
    return Read(self).intParameter;
}

void AnimationEvent_Set_Custom_PropIntParameter(MonoObject* self, SInt32 value)
{
    Write(self).intParameter = value;
}

MonoObject* AnimationEvent_Get_Custom_PropObjectReferenceParameter(MonoObject* self)
{
    return ObjectToMonoObject(static_cast<Object*>(Read(self).objectReferenceParameter));
}

void AnimationEvent_Set_Custom_PropObjectReferenceParameter(MonoObject* self, Reference<Object> value)
{
    AnimationEvent& record = Write(self);
    Object* object = value.GetPtr();
    record.objectReferenceParameter = PPtr<Object>(object);
}

SInt32 AnimationEvent_Get_Custom_PropMessageOptions(MonoObject* self)
{
    return Read(self).messageOptions;
}

void AnimationEvent_Set_Custom_PropMessageOptions(MonoObject* self, SInt32 value)
{
    Write(self).messageOptions = value;
}

// The state that sent the event, while its method runs; null for an event a script made.
MonoObject* AnimationEvent_Get_Custom_PropAnimationState(MonoObject* self)
{
    AnimationState* state = Read(self).stateSender;
    MonoManager* manager = GetMonoManagerPtr();
    if (state == nullptr || manager == nullptr)
        return nullptr;
    return TrackedReferenceBaseToMonoObjectImpl(state, manager->GetCommonClasses().animationState);
}
