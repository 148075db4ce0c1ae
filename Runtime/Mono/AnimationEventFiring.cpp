// Runtime/Mono/AnimationEventFiring.cpp
#include "Runtime/Mono/AnimationEventFiring.h"

#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoException.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

namespace
{
// The managed AnimationEvent's own fields after the object header.
struct ManagedAnimationEventLayout
{
    // FireEvent writes through this struct straight into the managed object's memory, so the order
    // and width of the fields must match the managed class; a change on one side needs the same
    // change on the other.
    MonoObject header;
    void* nativeRecord;
    SInt32 source;
};

// Counts a class as derived from itself, so a parameter declared as the base type is accepted too.
// The last argument leaves interfaces out, and a null class on either side gives false.
bool DerivesFrom(MonoClass* klass, MonoClass* base)
{
    return klass != nullptr && base != nullptr &&
           (klass == base || mono_class_is_subclass_of(klass, base, false));
}
} // namespace

// Works in two passes: gather references to the script behaviours, then for each one look up the
// method, choose the argument from its signature, call it and deal with the outcome. A behaviour
// that cannot be served is skipped and the rest still get the event.
bool FireEvent(AnimationEvent& event, AnimationState& state, Quelt::Component& component)
{
    Quelt::GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return false;
    MonoManager* manager = GetMonoManagerPtr();
    // The result tells whether the game object was active, not whether a method ran, so a lack of
    // scripting still counts as true.
    if (manager == nullptr)
        return true;
    const CommonMonoClasses& common = manager->GetCommonClasses();
    // Collected first: a handler may add or remove components.
    std::vector<PPtr<MonoBehaviour>> behaviours;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        if (gameObject->GetComponentClassIDAtIndex(i) == ClassID(MonoBehaviour))
            behaviours.push_back(
                PPtr<MonoBehaviour>(static_cast<MonoBehaviour*>(&gameObject->GetComponentAtIndex(i))));

    for (PPtr<MonoBehaviour>& reference : behaviours)
    {
        // Resolved anew at its turn, because a method called for an earlier behaviour may have
        // destroyed this one.
        MonoBehaviour* behaviour = reference;
        if (behaviour == nullptr)
            continue;
        MonoObject* instance = behaviour->GetInstance();
        if (instance == nullptr)
            continue;
        MonoMethod* method = behaviour->FindMethod(event.functionName.c_str());
        if (method == nullptr)
            continue;
        MonoMethodSignature* signature = mono_method_signature(method);
        if (signature == nullptr) // the runtime cannot load it (and has said why)
            continue;
        const uint32_t count = mono_signature_get_param_count(signature);
        void* args[1] = {nullptr};
        // Copied afresh for each behaviour: the call takes a value argument by address, and these
        // locals are what it gets instead of the record's own fields.
        float floatArgument = event.floatParameter;
        SInt32 intArgument = event.intParameter;
        MonoObject* managedEvent = nullptr;
        // A firing nested in this one's call (the same record) gives the outer state back afterwards.
        AnimationState* previousSender = nullptr;
        bool supported = count == 0;
        if (count == 1)
        {
            void* iterator = nullptr;
            MonoType* type = mono_signature_get_params(signature, &iterator);
            const int code = mono_type_get_type(type);
            MonoClass* klass = mono_class_from_mono_type(type);
            if (code == MONO_TYPE_R4)
            {
                args[0] = &floatArgument;
                supported = true;
            }
            else if (code == MONO_TYPE_I4 ||
                     (code == MONO_TYPE_VALUETYPE && klass && mono_class_is_enum(klass)))
            {
                args[0] = &intArgument;
                supported = true;
            }
            else if (code == MONO_TYPE_STRING)
            {
                // A reference type goes into the argument array as the object itself, while the
                // float and int cases pass the address of a value.
                args[0] = MonoStringNew(event.data);
                supported = true;
            }
            else if (code == MONO_TYPE_CLASS && klass != nullptr && klass == common.animationEvent)
            {
                // mono_object_new runs no constructor, so the fields are filled in by hand through
                // the layout struct.
                managedEvent = mono_object_new(mono_domain_get(), klass);
                ManagedAnimationEventLayout* layout =
                    reinterpret_cast<ManagedAnimationEventLayout*>(managedEvent);
                layout->nativeRecord = &event;
                layout->source = 0;
                previousSender = event.stateSender;
                event.stateSender = &state;
                args[0] = managedEvent;
                supported = true;
            }
            else if (code == MONO_TYPE_CLASS && DerivesFrom(klass, common.engineObject))
            {
                args[0] = ObjectToMonoObject(static_cast<Object*>(event.objectReferenceParameter));
                supported = true;
            }
        }
        if (!supported)
        {
            QUELT_LOG(
                Format("Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 "
                       "parameters and the parameter can only be: string, float, int, enum, Object and "
                       "AnimationEvent.",
                       event.functionName.c_str(), mono_class_get_name(mono_object_get_class(instance))),
                "Runtime/Animation/AnimationEvent", kLogModeError, behaviour->GetInstanceID());
            continue;
        }
        // The handle keeps the managed event at one place while the call runs.
        const uint32_t eventHandle = managedEvent ? mono_gchandle_new(managedEvent, true) : 0;
        MonoObject* exception = nullptr;
        // Read before the call, since the method may destroy the behaviour and the exception log
        // below still needs the ID.
        const int instanceID = behaviour->GetInstanceID();
        MonoObject* result = mono_runtime_invoke(method, instance, count == 1 ? args : nullptr, &exception);
        // Runs after a throwing method too, since the exception comes back through the pointer
        // instead of unwinding this function.
        if (managedEvent != nullptr)
        {
            MonoObject* live = mono_gchandle_get_target(eventHandle);
            // A script may have kept the managed event; once cleared, it no longer points to a
            // record that has to stay in place only during the call.
            reinterpret_cast<ManagedAnimationEventLayout*>(live)->nativeRecord = nullptr;
            mono_gchandle_free(eventHandle);
            event.stateSender = previousSender;
        }
        if (exception != nullptr)
            LogException(exception, instanceID);
        else if (result != nullptr)
        {
            // Resolved once more, as the method may have destroyed its own behaviour; its result
            // is then dropped.
            MonoBehaviour* stillThere = reference;
            if (stillThere != nullptr)
                stillThere->HandleCoroutineReturnValue(method, result);
        }
    }
    return true;
}
