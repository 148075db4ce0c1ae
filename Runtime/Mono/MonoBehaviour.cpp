/*
 * Backs a native component with an instance of a script class and runs that class's methods when
 * the engine calls for them. SetScript leads to RebuildMonoInstance, which creates or adopts the
 * managed object and borrows the script's method tables; ReleaseMonoInstance undoes both.
 * AwakeFromLoad and AddToManager awaken the component and link it into the per-frame lists, whose
 * walks come back through Update and its siblings to CallFrameMethod. Messages take their own way
 * through HandleNotifications. m_DidAwake and m_DidStart keep the one-time calls single. A script
 * call may free the component, so code after one works from a saved instance ID.
 */
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviourSerialization.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptCallDispatch.h"
#include "Runtime/Mono/ScriptingApiHooks.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>
#include <type_traits>

IMPLEMENT_CLASS_HAS_INIT(MonoBehaviour)
IMPLEMENT_OBJECT_SERIALIZE(MonoBehaviour)

namespace
{
// Awake has to come before Start, so its delay is the lower of the two.
constexpr float kDelayedAwakeTime = -1000.0f;
constexpr float kDelayedStartTime = -10.0f;
constexpr int kAwakeAndStartMode = kRunFixedFrameRate | kRunDynamicFrameRate | kRunStartupFrame; // 7

const char* const kMissingScriptMessage = "The referenced script on this Behaviour is missing!";

// Without a manager the call is dropped. The target goes in as a PPtr, which names it by instance
// ID instead of by address.
void ScheduleOwnCall(MonoBehaviour& behaviour, DelayedCall* call, float delay)
{
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->CallDelayed(call, PPtr<Object>(&behaviour), delay, nullptr, 0.0f, nullptr, kAwakeAndStartMode);
}

std::string Format(const char* format, const char* a, const char* b = "")
{
    // Text beyond 1023 characters is cut off. `b` is simply ignored when the format has one %s.
    char text[1024];
    std::snprintf(text, sizeof(text), format, a, b);
    return text;
}

bool IsNumericType(int type)
{
    return type == MONO_TYPE_I4 || type == MONO_TYPE_R4 || type == MONO_TYPE_R8;
}

// The boxed argument converted to the numeric parameter kind, or null when no number rule applies.
MonoObject* ConvertNumber(MonoObject* argument, int parameterType)
{
    MonoClass* argumentClass = mono_object_get_class(argument);
    const int argumentType = mono_type_get_type(mono_class_get_type(argumentClass));
    // Equal kinds give null because ArgumentFits has taken them already; long, short and the like
    // are left to the managed helper.
    if (!IsNumericType(argumentType) || argumentType == parameterType)
        return nullptr;
    // A double holds every int32 and every float exactly, so it can carry each of the three kinds:
    // a boxed 2.9 for an int parameter ends as 2, a boxed 3 for a float one as 3.0.
    double value = 0.0;
    void* data = mono_object_unbox(argument);
    if (argumentType == MONO_TYPE_I4)
        value = *static_cast<int32_t*>(data);
    else if (argumentType == MONO_TYPE_R4)
        value = *static_cast<float*>(data);
    else
        value = *static_cast<double*>(data);
    MonoDomain* domain = mono_domain_get();
    if (parameterType == MONO_TYPE_I4)
    {
        int32_t converted = static_cast<int32_t>(value); // truncated toward zero
        return mono_value_box(domain, mono_get_int32_class(), &converted);
    }
    if (parameterType == MONO_TYPE_R4)
    {
        float converted = static_cast<float>(value);
        return mono_value_box(domain, mono_get_single_class(), &converted);
    }
    return mono_value_box(domain, mono_get_double_class(), &value);
}

// Whether the argument can be passed to the parameter as it is (the guarded call's rules).
bool ArgumentFits(MonoType* parameter, MonoObject* argument, bool& passUnboxed)
{
    const int type = mono_type_get_type(parameter);
    MonoClass* parameterClass = mono_class_from_mono_type(parameter);
    MonoClass* argumentClass = mono_object_get_class(argument);
    passUnboxed = false;
    // Value types go to mono_runtime_invoke as a pointer to the raw value, hence passUnboxed, and
    // their class has to match exactly: a boxed int does not fit a float parameter here and goes
    // on to ConvertNumber.
    if ((type >= MONO_TYPE_BOOLEAN && type <= MONO_TYPE_R8) || type == MONO_TYPE_VALUETYPE)
    {
        passUnboxed = true;
        return argumentClass == parameterClass;
    }
    if (type == MONO_TYPE_OBJECT)
        return true;
    if (type == MONO_TYPE_STRING)
        return argumentClass == mono_get_string_class();
    // The last argument extends the subclass test to interfaces, so an object fits a parameter of
    // an interface type it implements.
    return argumentClass == parameterClass || mono_class_is_subclass_of(argumentClass, parameterClass, true);
}
// Script code may destroy the component itself (DestroyImmediate) from inside any call: only the
// instance-ID table can tell without touching the freed object, so every step after a script call
// asks it first. True while the ID still names this component and its instance is bound.
bool IsStillBound(const MonoBehaviour* behaviour, SInt32 instanceID)
{
    // The address comparison has to come first: it reads nothing from `behaviour`, which may be
    // freed memory by now.
    return Object::IDToPointer(instanceID) == behaviour && behaviour->IsInstanceValid();
}
MonoBehaviourImageFilterHooks s_ImageFilterHooks;
} // namespace

// Each node carries `this`, so a list walk gets from the node to its component; separate nodes let
// one component be in several lists at once.
MonoBehaviour::MonoBehaviour(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode), m_UpdateNode(this), m_FixedUpdateNode(this), m_LateUpdateNode(this),
      m_GUINode(this), m_OnRenderObjectNode(this)
{
}

MonoBehaviour::~MonoBehaviour()
{
    LockObjectCreation();
    ReleaseMonoInstance();
    StopAllCoroutines();
    UnlockObjectCreation();
}

void MonoBehaviour::InitializeClass()
{
    // The two handlers are a pair: the second says whether the script fills the slot for a
    // message, the first runs it. Both find the slot at kFixedMethodSlotCount + messageID.
    Quelt::GameObject::RegisterAllMessagesHandler(ClassID(MonoBehaviour), &MonoBehaviour::HandleNotifications,
                                                  &MonoBehaviour::CanHandleNotifications);
    InstallScriptComponentHooks();
}

// ---- names and the script -------------------------------------------------------------------------

const char* MonoBehaviour::GetName() const
{
    if (GetGameObjectPtr() != nullptr)
        return Super::GetName();
    // Only an object without a game object, such as a scriptable object, uses a name of its own.
    // The pointer is into m_Name and stays good until the next SetName.
    return m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    if (GetGameObjectPtr() != nullptr)
    {
        Super::SetName(name);
        return;
    }
    m_Name = name != nullptr ? name : "";
}

bool MonoBehaviour::IsInstanceValid() const
{
    // The wrapper test of IsInstanceValid, inline: every per-frame call asks it.
    MonoObject* instance = GetCachedMonoObject();
    return instance != nullptr && GetWrapperCachedPtr(instance) != nullptr;
}

bool MonoBehaviour::IsScriptableObject() const
{
    return m_ScriptKind == kScriptKindScriptableObject || m_ScriptKind == kScriptKindEditorScriptableObject;
}

std::string MonoBehaviour::GetScriptClassName() const
{
    MonoScript* script = m_Script;
    return script ? script->GetScriptClassName() : std::string();
}

std::string MonoBehaviour::GetScriptFullClassName() const
{
    MonoScript* script = m_Script;
    return script ? script->GetScriptFullClassName() : std::string();
}

// The same script again rebuilds nothing, and `existingInstance` is then not used.
void MonoBehaviour::SetScript(const PPtr<MonoScript>& script, MonoObject* existingInstance)
{
    if (m_Script != script)
    {
        m_Script = script;
        // The old script's slots decide what RemoveFromManager has to undo, so the component
        // leaves the managers before the rebuild and joins them again with the new script's slots.
        const bool registered = IsAddedToManager();
        if (registered)
            RemoveFromManager();
        RebuildMonoInstance(existingInstance);
        if (registered)
            AddToManager();
        return;
    }
    if (script.GetInstanceID() == 0)
        WarningStringObject(kMissingScriptMessage, GetInstanceID());
}

// When the script cannot be used, the component stays without instance and method tables:
// GetMethod then gives null for each slot, so callers need no special case.
void MonoBehaviour::RebuildMonoInstance(MonoObject* existingInstance, MonoManager*)
{
    ReleaseMonoInstance();

    MonoScript* script =
        dynamic_pptr_cast<MonoScript*>(InstanceIDToObjectThreadSafe(m_Script.GetInstanceID()));
    MonoClass* klass = script ? script->GetClass() : nullptr;
    const int kind = script ? script->GetScriptType() : kScriptKindNotBuilt;

    if (script == nullptr)
        WarningStringObject(kMissingScriptMessage, GetInstanceID());
    else if (kind == kScriptKindClassMissing)
        WarningStringObject(
            Format("The class defined in script file named '%s' does not match the file name!",
                   script->GetName()),
            GetInstanceID());
    else if (kind == kScriptKindNeither)
        WarningStringObject(
            "The class defined in the script is not derived from MonoBehaviour or ScriptableObject!",
            GetInstanceID());
    else if (kind == kScriptKindAbstract)
        WarningStringObject(Format("The class in script file named '%s' is abstract. Change script to be not "
                                   "abstract!",
                                   script->GetScriptClassName().c_str()),
                            GetInstanceID());
    else if (kind == kScriptKindNotBuilt)
        WarningStringObject(Format("The class in script file named '%s' is not yet initialized!",
                                   script->GetScriptClassName().c_str()),
                            GetInstanceID());

    m_ScriptKind = kind;
    if (klass == nullptr || (kind != kScriptKindMonoBehaviour && kind != kScriptKindScriptableObject &&
                             kind != kScriptKindEditorScriptableObject))
        return;

    // The loading thread builds instances while it reads: it must be known to the runtime first.
    if (!Thread::CurrentThreadIsMainThread())
        AttachThreadToScriptingIfNeeded();

    m_Class = klass;
    if (existingInstance != nullptr)
        SetWrappedPtr(existingInstance, this);
    else if (MonoObject* instance = mono_object_new(mono_domain_get(), klass))
    {
        // Bound before the constructor runs, so that script code in it already finds the native
        // object. If the constructor throws, the exception is logged and the instance stays bound.
        SetWrappedPtr(instance, this);
        MonoObject* exception = nullptr;
        mono_runtime_object_init_exception(instance, &exception);
        if (exception != nullptr)
            LogException(exception, GetInstanceID());
    }
    // These point into the script's own tables and are not copies, so they hold only as long as
    // the script keeps them. One slot number indexes both m_Methods and m_MethodPointers.
    m_Methods = &script->GetMethods();
    m_MethodPointers = &script->GetMethodPointers();
    m_MethodMap = &script->GetMethodMap();
}

void MonoBehaviour::ReleaseMonoInstance()
{
    UnbindFrameMethods();
    ReleaseGUIIDList();
    if (MonoObject* instance = GetCachedMonoObject())
    {
        // Native fields of the instance, not managed references: no write barrier is needed.
        MonoObjectWrapperLayout* layout = reinterpret_cast<MonoObjectWrapperLayout*>(instance);
        // Script code may still hold the managed object; with ID and pointer cleared it no longer
        // refers to this component.
        layout->instanceID = 0;
        layout->cachedPtr = nullptr;
        SetCachedMonoObject(nullptr);
    }
    m_Class = nullptr;
    m_Methods = nullptr;
    m_MethodPointers = nullptr;
    m_MethodMap = nullptr;
    m_ScriptKind = kScriptKindNotBuilt;
}

void MonoBehaviour::SetInstanceNULLAndCreateBackup()
{
    if (GetCachedMonoObject() == nullptr)
        return;
    // An Awake or Start still waiting would find no instance, so pending calls are cancelled
    // first.
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->CancelAllCallDelayed(PPtr<Object>(this));
    ReleaseMonoInstance();
}

// ---- awakening and the managers -----------------------------------------------------------------

void MonoBehaviour::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Taken before any script can run: after Super::AwakeFromLoad the component itself may be
    // gone.
    const SInt32 self = GetInstanceID();
    // The messages a component supports follow from its script's slots
    // (CalculateSupportedMessages), so the game object has to gather them again.
    if (Quelt::GameObject* gameObject = GetGameObjectPtr())
        gameObject->SetSupportedMessagesDirty();
    // Joining the managers may run Awake and OnEnable.
    Super::AwakeFromLoad(mode);
    if (Object::IDToPointer(self) != this)
        return;

    // A component whose script has a kAddToManager method gets its Awake in AddToManager; this
    // branch serves the ones still waiting, for example those without that method.
    if (IsInstanceValid() && !m_DidAwake && IsActive())
    {
        // Code that creates or activates an object gets Awake at once; otherwise it is queued, and
        // SetupAwake then repeats the tests.
        if ((mode & (kInstantiateOrCreateFromCodeAwakeFromLoad | kActivateAwakeFromLoad)) != 0)
            SetupAwake();
        else
            ScheduleOwnCall(*this, &MonoBehaviour::DelayedAwakeCall, kDelayedAwakeTime);
    }
    else if (!m_DidAwake && IsInstanceValid() && IsScriptableObject())
    {
        // A scriptable object has no game object to be active, so the calls skip that test. Its
        // kAddToManager method runs before kAwake, the reverse of a component's order.
        m_DidAwake = true;
        CallMethodInactive(GetMethod(kAddToManager));
        if (IsStillBound(this, self))
            CallMethodInactive(GetMethod(kAwake));
    }

    // Skipped after a load from disk, and for a component script that has no game object. The
    // bound test comes before GetMethod, because the calls above may have freed the component.
    if ((mode & kDidLoadFromDisk) == 0 && IsStillBound(this, self) &&
        GetMethod(kValidateProperties) != nullptr &&
        !(m_ScriptKind == kScriptKindMonoBehaviour && GetGameObjectPtr() == nullptr))
        CallMethodInactive(GetMethod(kValidateProperties));
}

void MonoBehaviour::SetupAwake()
{
    if (m_DidAwake || !IsInstanceValid() || !IsActive())
        return;
    // Set before the call: if Awake leads back here, for example by activating its own object, the
    // second entry does nothing.
    m_DidAwake = true;
    CallMethodIfAvailable(kAwake);
}

void MonoBehaviour::DelayedAwakeCall(Object* object, void*)
{
    static_cast<MonoBehaviour*>(object)->SetupAwake();
}

void MonoBehaviour::DelayedStartCall(Object* object, void*)
{
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(object);
    if (behaviour.IsInstanceValid())
        behaviour.Start();
}

namespace
{
void (*gAddOnRenderObject)(BehaviourListNode& node) = nullptr;
}

void SetOnRenderObjectListHook(void (*addToList)(BehaviourListNode& node))
{
    gAddOnRenderObject = addToList;
}

// Joins only the lists for which the script has a method, so a script without kUpdate costs
// nothing in the update walk.
void MonoBehaviour::AddToManager()
{
    if (!IsInstanceValid())
        return;
    MonoScript* script = m_Script;
    const int key = script ? script->GetExecutionOrder() : 0;

    // Makes Start run even for a script with no per-frame method. If an update comes earlier it
    // runs Start itself, and m_DidStart turns the delayed call into a no-op.
    if (GetMethod(kCoroutineStart) != nullptr || GetMethod(kCoroutineMain) != nullptr)
        ScheduleOwnCall(*this, &MonoBehaviour::DelayedStartCall, kDelayedStartTime);
    if (GetMethod(kUpdate) != nullptr)
        GetBehaviourManager().AddBehaviour(m_UpdateNode, key);
    if (GetMethod(kFixedUpdate) != nullptr)
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, key);
    if (GetMethod(kLateUpdate) != nullptr)
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, key);
    if (GetMethod(kGUI) != nullptr)
        if (GUIManager* gui = GetGUIManagerPtr())
            gui->AddGUIScript(m_GUINode);
    if (GetMethod(kRenderObject) != nullptr && gAddOnRenderObject != nullptr)
        gAddOnRenderObject(m_OnRenderObjectNode);
    if (GetMethod(kRenderImageFilter) != nullptr && s_ImageFilterHooks.addImageFilter != nullptr)
        s_ImageFilterHooks.addImageFilter(*this);

    // Comes last, with Awake ahead of the kAddToManager method: either may destroy the component,
    // and after that no member may be used.
    if (GetMethod(kAddToManager) != nullptr)
    {
        const SInt32 self = GetInstanceID();
        SetupAwake();
        // Awake may have destroyed or disabled the component.
        if (!IsStillBound(this, self) || !GetEnabled())
            return;
        CallMethodIfAvailable(kAddToManager);
    }
}

void MonoBehaviour::RemoveFromManager()
{
    // The lists are left before any script runs, so a method that destroys the component cannot
    // leave a linked node behind.
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_OnRenderObjectNode.RemoveFromList();
    if (GetCachedMonoObject() == nullptr)
        return;
    if (GetMethod(kRenderImageFilter) != nullptr && s_ImageFilterHooks.removeImageFilter != nullptr)
        s_ImageFilterHooks.removeImageFilter(*this);
    // The game object is already marked inactive while it deactivates its components: OnDisable is
    // called without the activity test, or it would never run on a deactivation. OnDisable may destroy
    // this component outright (with its game object): nothing of it is touched after that.
    const SInt32 self = GetInstanceID();
    // A component that was not awakened had no kAddToManager call, so it gets no matching
    // kRemoveFromManager.
    if (IsInstanceValid() && m_DidAwake)
        CallMethodInactive(GetMethod(kRemoveFromManager));
    if (Object::IDToPointer(self) != this)
        return;
    if (IsInstanceValid() && m_DidAwake)
        CallMethodInactive(GetMethod(kRemoveFromManagerInternal));
    if (Object::IDToPointer(self) != this)
        return;
    // A Start still waiting must not fire for a component that has left; AddToManager queues a new
    // one when it joins again.
    if (GetMethod(kCoroutineStart) != nullptr || GetMethod(kCoroutineMain) != nullptr)
        if (DelayedCallManager* calls = GetDelayedCallManager())
            calls->CancelCallDelayed(PPtr<Object>(this), &MonoBehaviour::DelayedStartCall, nullptr, nullptr);
}

void MonoBehaviour::Start()
{
    if (m_DidStart)
        return;
    // Set before the calls, so an update triggered from within Start does not begin it again.
    m_DidStart = true;
    const SInt32 self = GetInstanceID();
    // kCoroutineMain runs ahead of kCoroutineStart. The bound test between them also guards
    // m_MethodPointers, which ReleaseMonoInstance sets to null.
    if (MonoMethod* main = GetMethod(kCoroutineMain))
        InvokeMethodOrCoroutineChecked(main, (*m_MethodPointers)[kCoroutineMain], nullptr);
    if (!IsStillBound(this, self))
        return;
    if (MonoMethod* start = GetMethod(kCoroutineStart))
        InvokeMethodOrCoroutineChecked(start, (*m_MethodPointers)[kCoroutineStart], nullptr);
}

// Makes sure Start has run before the first update, whichever of the three update kinds comes
// first.
void MonoBehaviour::CallUpdateMethod(int slot)
{
    if (!IsInstanceValid())
        return;
    // Only a pending Start runs script code before the call.
    if (!m_DidStart)
    {
        const SInt32 self = GetInstanceID();
        Start();
        if (!IsStillBound(this, self))
            return;
    }
    CallFrameMethod(slot);
}

// Each entry of m_FrameMethodSlots is in one of three states: -1 not tried yet, 0 or more a
// dispatcher slot, -2 binding refused. If the first update gets slot 3 from Bind, later ones go
// straight to slot 3; after a refusal each goes through CallMethod.
void MonoBehaviour::CallFrameMethod(int slot)
{
    // A bound slot stands for the method and the instance: releasing the instance unbinds it.
    const int boundSlot = m_FrameMethodSlots[slot];
    // A dispatcher that went away (the runtime stopped or the engine assembly was dropped) leaves
    // its slots behind: they bind again, or fall back to the runtime invoke.
    if (boundSlot >= 0 && !ScriptCallDispatch::IsInstalled())
        m_FrameMethodSlots[slot] = -1;
    else if (boundSlot >= 0)
    {
        if (!IsActive())
            return;
        CallBoundFrameMethod(boundSlot);
        return;
    }
    MonoMethod* method = GetMethod(slot);
    if (method == nullptr || !IsActive())
        return;
    MonoObject* instance = GetCachedMonoObject();
    if (instance == nullptr)
        return;
    int& bound = m_FrameMethodSlots[slot];
    // -2 keeps a refused Bind from being repeated each frame; UnbindFrameMethods puts it back to
    // -1, so the next instance gets a new try.
    if (bound == -1)
    {
        bound = ScriptCallDispatch::Bind(instance, method);
        if (bound < 0)
            bound = -2;
    }
    if (bound < 0)
    {
        CallMethod(method, (*m_MethodPointers)[static_cast<size_t>(slot)]);
        return;
    }
    CallBoundFrameMethod(bound);
}

void MonoBehaviour::CallBoundFrameMethod(int boundSlot)
{
    // Called by the walk in progress itself: the dispatcher may go on with the walk's next script
    // components (TakeNextWalkedFrameSlot) before it returns here.
    const ScriptCallDispatch::Run outer =
        ScriptCallDispatch::BeginRun(BehaviourWalk::GetCalled() == this, GetInstanceID());
    // The component may be freed once this returns, so what follows uses locals only: `outer`, the
    // exception and the thrower's ID.
    MonoObject* exception = ScriptCallDispatch::Call(boundSlot);
    // The component whose method threw: the last one the run called.
    const SInt32 thrower = ScriptCallDispatch::EndRun(outer);
    if (exception != nullptr)
        LogException(exception, thrower);
}

// Gives the dispatcher the slot of the walk's next component so that it can be called in the same
// run, or -1 to end the run. After a -1 the component has not been taken from the walk.
int MonoBehaviour::TakeNextWalkedFrameSlot()
{
    if (!ScriptCallDispatch::RunContinues())
        return -1;
    void (Behaviour::*operation)() = nullptr;
    Behaviour* next = BehaviourWalk::PeekNext(&operation);
    // Script components are of exactly the engine class nearly always: that test comes first.
    if (next == nullptr ||
        (next->GetClassID() != ClassID(MonoBehaviour) && !next->IsDerivedFrom(ClassID(MonoBehaviour))))
        return -1;
    // The walk's member pointer tells which method is due. For an operation other than these three
    // the run ends, as no frame slot belongs to it.
    const int slot = operation == &Behaviour::Update        ? kUpdate
                     : operation == &Behaviour::LateUpdate  ? kLateUpdate
                     : operation == &Behaviour::FixedUpdate ? kFixedUpdate
                                                            : -1;
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(next);
    // Only what the walk's own call would do at once: a started, bound, active component's method.
    // Everything else (a pending Start, a first bind, the runtime invoke) the walk calls itself.
    if (slot < 0 || !behaviour->m_DidStart || !behaviour->IsInstanceValid())
        return -1;
    const int boundSlot = behaviour->m_FrameMethodSlots[slot];
    if (boundSlot < 0 || !behaviour->IsActive())
        return -1;
    // Taken only after the tests have passed; otherwise the walk would skip a component that was
    // not called. The run instance is set so that an exception is logged for this component and
    // not for the one that began the run.
    BehaviourWalk::TakeNext();
    ScriptCallDispatch::SetRunInstance(behaviour->GetInstanceID());
    return boundSlot;
}

void MonoBehaviour::UnbindFrameMethods()
{
    for (int& bound : m_FrameMethodSlots)
    {
        // Entries of -1 and -2 are passed as well, so Unbind has to accept negative values.
        ScriptCallDispatch::Unbind(bound);
        bound = -1;
    }
}

void MonoBehaviour::Update()
{
    CallUpdateMethod(kUpdate);
}

void MonoBehaviour::LateUpdate()
{
    CallUpdateMethod(kLateUpdate);
}

void MonoBehaviour::FixedUpdate()
{
    CallUpdateMethod(kFixedUpdate);
}

void MonoBehaviour::RenderImageFilter(Object* source, Object* destination)
{
    if (!IsInstanceValid())
        return;
    // A pending Start may destroy this component.
    const int instanceID = GetInstanceID();
    Start();
    if (!IsStillBound(this, instanceID))
        return;
    // Looked up after Start, which may have run script code that changed the binding.
    MonoMethod* method = GetMethod(kRenderImageFilter);
    MonoObject* instance = GetCachedMonoObject();
    if (method == nullptr || instance == nullptr)
        return;
    void* args[] = {ObjectToMonoObjectImpl(source), ObjectToMonoObjectImpl(destination)};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, instance, args, &exception);
    if (exception != nullptr)
        LogException(exception, instanceID);
}

int MonoBehaviour::GetImageFilterSortIndex() const
{
    Quelt::GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetComponentIndex(this) : -1;
}

void SetMonoBehaviourImageFilterHooks(const MonoBehaviourImageFilterHooks& hooks)
{
    // AddToManager reads the hooks when it runs, so components that joined earlier are not
    // registered with new ones.
    s_ImageFilterHooks = hooks;
}

const MonoBehaviourImageFilterHooks& GetMonoBehaviourImageFilterHooks()
{
    return s_ImageFilterHooks;
}

void MonoBehaviour::InvokeOnRenderObject()
{
    if (!IsInstanceValid())
        return;
    const SInt32 self = GetInstanceID();
    Start();
    if (IsStillBound(this, self))
        CallMethodIfAvailable(kRenderObject);
}

// ---- destruction -------------------------------------------------------------------------------

void MonoBehaviour::WillDestroyComponent()
{
    // Reached when script code run by the destruction asks for it again; the second request is
    // refused with an error.
    if (m_IsDestroying)
    {
        ErrorStringObject("DestroyImmediate should not be called on the same game object when destroying a "
                          "MonoBehaviour",
                          GetInstanceID());
        return;
    }
    m_IsDestroying = true;
    // Without an Awake there is no kOnDestroy either: the calls stay paired.
    if (GetCachedMonoObject() == nullptr || !m_DidAwake)
        return;
    // A scriptable object's OnDisable may destroy it outright (it has no game object to refuse that).
    const SInt32 self = GetInstanceID();
    // A component gets its kRemoveFromManager calls from RemoveFromManager; a scriptable object,
    // whose kAddToManager call came from AwakeFromLoad, gets them here.
    if (IsScriptableObject())
    {
        if (IsInstanceValid())
            CallMethodInactive(GetMethod(kRemoveFromManager));
        if (IsStillBound(this, self))
            CallMethodInactive(GetMethod(kRemoveFromManagerInternal));
    }
    if (IsStillBound(this, self))
        CallMethodInactive(GetMethod(kOnDestroy));
}

bool MonoBehaviour::WillUnloadScriptableObject()
{
    // Without script or instance there is nothing to call and nothing left to keep: an asset whose
    // instance the managed collection took must go, so that a later reference reads it from its file
    // again (kept, it would stay alive without instance, and every reference to it would read null).
    MonoScript* script = m_Script;
    if (script == nullptr || GetCachedMonoObject() == nullptr)
        return true;
    const SInt32 self = GetInstanceID();
    if (IsScriptableObject())
    {
        if (IsInstanceValid())
            CallMethodInactive(GetMethod(kRemoveFromManager));
        if (IsStillBound(this, self))
            CallMethodInactive(GetMethod(kRemoveFromManagerInternal));
    }
    // False means a call destroyed the object or cut its instance loose; the pointer may then be
    // freed. Unlike WillDestroyComponent, this makes no kOnDestroy call.
    return IsStillBound(this, self);
}

void MonoBehaviour::Deactivate(Quelt::DeactivateOperation operation)
{
    if (operation != Quelt::kDeactivateForLevelLoad)
        StopAllCoroutines();
    Super::Deactivate(operation);
}

// ---- calling -----------------------------------------------------------------------------------

MonoMethod* MonoBehaviour::GetMethod(int slot) const
{
    // Message slots are computed from IDs and may lie past the end of the table, so the range test
    // is needed. Null means the script has no such method or there is no method table.
    if (m_Methods == nullptr || slot < 0 || static_cast<size_t>(slot) >= m_Methods->size())
        return nullptr;
    return (*m_Methods)[static_cast<size_t>(slot)];
}

bool MonoBehaviour::InstanceContains(const void* address) const
{
    MonoObject* instance = GetInstance();
    if (instance == nullptr || address == nullptr)
        return false;
    // The size counts the object header, and the range is half open: with a size of 32, distances
    // 0 to 31 are inside and 32 is not.
    const ptrdiff_t distance = static_cast<const char*>(address) - reinterpret_cast<const char*>(instance);
    return distance >= 0 && distance < mono_class_instance_size(mono_object_get_class(instance));
}

MonoMethod* MonoBehaviour::FindMethod(const char* name) const
{
    if (m_MethodMap == nullptr || name == nullptr || GetCachedMonoObject() == nullptr)
        return nullptr;
    auto found = m_MethodMap->find(name);
    return found == m_MethodMap->end() ? nullptr : found->second;
}

// True means the script has the method, not that it ran: CallMethod skips an inactive component.
bool MonoBehaviour::CallMethodIfAvailable(int slot)
{
    MonoMethod* method = GetMethod(slot);
    if (method == nullptr)
        return false;
    CallMethod(method, (*m_MethodPointers)[static_cast<size_t>(slot)]);
    return true;
}

// Goes by name through the class instead of the slot table, and runs even on an inactive
// component.
bool MonoBehaviour::CallMethodIfAvailable(const char* methodName)
{
    if (m_Class == nullptr || methodName == nullptr)
        return false;
    MonoMethod* method = ::FindVoidMethod(m_Class, methodName);
    if (method == nullptr)
        return false;
    CallMethodInactive(method);
    return true;
}

// `entryPoint` has to come from the same slot as `method`, as the two are handed to the runtime
// together.
void MonoBehaviour::CallMethod(MonoMethod* method, void* entryPoint)
{
    if (method == nullptr || !IsActive())
        return;
    MonoObject* instance = GetCachedMonoObject();
    if (instance == nullptr)
        return;
    const int instanceID = GetInstanceID();
    MonoObject* exception = nullptr;
    mono_runtime_invoke_profiled_fast(method, entryPoint, instance, &exception, nullptr);
    if (exception != nullptr)
        LogException(exception, instanceID);
}

// For calls that must reach an inactive component, such as kRemoveFromManager or kOnDestroy. No
// arguments are passed, so the method has to be parameterless.
void MonoBehaviour::CallMethodInactive(MonoMethod* method)
{
    MonoObject* instance = GetCachedMonoObject();
    if (method == nullptr || instance == nullptr)
        return;
    const int instanceID = GetInstanceID();
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, instance, nullptr, &exception);
    if (exception != nullptr)
        LogException(exception, instanceID);
}

// Calls `method` with at most one argument. The argument is fitted in three steps: as it is,
// converted between int, float and double, then through the managed helper. Null comes back for a
// failed call, for no result or when the component did not survive.
Coroutine* MonoBehaviour::InvokeMethodOrCoroutineChecked(MonoMethod* method, void* entryPoint,
                                                         MonoObject* argument)
{
    MonoObject* instance = GetCachedMonoObject();
    if (method == nullptr || instance == nullptr)
        return nullptr;
    const int instanceID = GetInstanceID();
    MonoMethodSignature* signature = mono_method_signature(method);
    if (signature == nullptr) // the runtime cannot load it (and has said why)
        return nullptr;
    const uint32_t count = mono_signature_get_param_count(signature);
    MonoObject* exception = nullptr;
    MonoObject* result = nullptr;

    // An argument given to a parameterless method is dropped without a message.
    if (count == 0)
        result = mono_runtime_invoke_profiled_fast(method, entryPoint, instance, &exception, nullptr);
    else if (argument == nullptr || count > 1)
    {
        // A null argument counts as none given: with one parameter the text says the function
        // requires 1. With two or more parameters the call is refused whatever the argument.
        const char* name = mono_method_get_name(method);
        std::string text =
            Format("Failed to call function %s of class %s\n", name, GetScriptClassName().c_str());
        char detail[512];
        if (argument == nullptr)
            std::snprintf(detail, sizeof(detail),
                          "Calling function %s with no parameters but the function requires %u.", name,
                          count);
        else
            std::snprintf(detail, sizeof(detail),
                          "Calling function %s with 1 parameter but the function requires %u.", name, count);
        ErrorStringObject(text + detail, instanceID);
        return nullptr;
    }
    else
    {
        void* iterator = nullptr;
        MonoType* parameter = mono_signature_get_params(signature, &iterator);
        bool passUnboxed = false;
        MonoObject* converted = nullptr;
        if (ArgumentFits(parameter, argument, passUnboxed))
        {
            void* args[] = {passUnboxed ? mono_object_unbox(argument) : static_cast<void*>(argument)};
            result = mono_runtime_invoke(method, instance, args, &exception);
        }
        else if (IsNumericType(mono_type_get_type(parameter)) &&
                 (converted = ConvertNumber(argument, mono_type_get_type(parameter))) != nullptr)
        {
            void* args[] = {mono_object_unbox(converted)};
            result = mono_runtime_invoke(method, instance, args, &exception);
        }
        else
        {
            MonoManager* manager = GetMonoManagerPtr();
            MonoMethod* helper = manager ? manager->GetCommonClasses().invokeMember : nullptr;
            if (helper == nullptr)
                return nullptr;
            // The helper is invoked without an instance; the target travels as its first argument,
            // ahead of the method's name and the value.
            void* args[] = {instance, MonoStringNew(mono_method_get_name(method)), argument};
            result = mono_runtime_invoke(helper, nullptr, args, &exception);
        }
    }

    if (exception != nullptr)
    {
        LogException(exception, instanceID);
        return nullptr;
    }
    // The call may have destroyed the component; its result is then dropped, since nothing is left
    // to run a coroutine on.
    if (result == nullptr || !IsStillBound(this, instanceID))
        return nullptr;
    return HandleCoroutineReturnValue(method, result);
}

// ---- messages ----------------------------------------------------------------------------------

UInt32 MonoBehaviour::CalculateSupportedMessages()
{
    if (GetCachedMonoObject() == nullptr)
        return 0;
    // A negative ID has to be refused here: with -1 the sum would name the last of the fixed
    // slots, and the mask would report a message the script does not have.
    auto slotFilled = [this](const MessageIdentifier& message)
    { return message.messageID >= 0 && GetMethod(kFixedMethodSlotCount + message.messageID) != nullptr; };
    UInt32 mask = 0;
    // Enter and exit share one bit, so a script with only one of the two still sets it, and
    // CanHandleNotifications tells the single messages apart.
    if (slotFilled(kEnterContact) || slotFilled(kExitContact))
        mask |= Quelt::kHasCollisionEnterExit;
    if (slotFilled(kStayContact))
        mask |= Quelt::kHasCollisionStay;
    if (slotFilled(kOnWillRenderObject))
        mask |= Quelt::kHasOnWillRenderObject;
    return mask;
}

bool MonoBehaviour::CanHandleNotifications(Object* receiver, int messageID, MessageData&)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(receiver);
    return behaviour->GetCachedMonoObject() != nullptr &&
           behaviour->GetMethod(kFixedMethodSlotCount + messageID) != nullptr;
}

void MonoBehaviour::HandleNotifications(Object* receiver, int messageID, MessageData& data)
{
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(receiver);
    MonoObject* instance = behaviour.GetCachedMonoObject();
    MonoMethod* method = behaviour.GetMethod(kFixedMethodSlotCount + messageID);
    if (instance == nullptr || method == nullptr)
        return;
    const MessageIdentifier* message =
        Quelt::GameObject::GetMessageHandler().MessageIDToMessageIdentifier(messageID);
    // A disabled component still gets messages that lack this option; one without a known
    // identifier is delivered too.
    if (!behaviour.GetEnabled() && message && message->HasOption(MessageIdentifier::kDontSendToDisables))
        return;

    const int instanceID = behaviour.GetInstanceID();
    MonoMethodSignature* signature = mono_method_signature(method);
    if (signature == nullptr) // the runtime cannot load it (and has said why)
        return;
    MonoObject* exception = nullptr;
    MonoObject* result = nullptr;
    if (mono_signature_get_param_count(signature) == 0)
        result = mono_runtime_invoke(method, instance, nullptr, &exception);
    else
    {
        void* iterator = nullptr;
        MonoType* parameter = mono_signature_get_params(signature, &iterator);
        const int parameterType = mono_type_get_type(parameter);
        // The value is laid out in several forms beforehand because `argument` may point to one of
        // these locals, which have to live until the invoke returns.
        MonoBoolean boolValue = data.GetData<bool>() ? 1 : 0;
        int32_t intValue = data.GetData<int32_t>();
        int64_t longValue = data.data;
        float floatValue = data.GetData<float>();
        void* argument = nullptr;
        // The parameter's type decides first and the data's type only after that: a bool parameter
        // gets the data as a bool even if it was sent as a plain value. Numbers are passed by
        // address, objects as the reference itself.
        if (parameterType == MONO_TYPE_BOOLEAN)
            argument = &boolValue;
        else if (parameterType == MONO_TYPE_R4)
            argument = &floatValue;
        else if (parameterType == MONO_TYPE_I8 || parameterType == MONO_TYPE_U8)
            argument = &longValue;
        else if ((parameterType >= MONO_TYPE_CHAR && parameterType <= MONO_TYPE_U4) ||
                 data.type == kMessagePlainValue)
            argument = &intValue;
        else if (data.type == kMessageCollisionRecord)
        {
            const Collision* collision = data.GetData<const Collision*>();
            argument = collision ? ScriptingApi::ConvertCollision(*collision) : nullptr;
        }
        else if (data.type == kMessageManagedObject)
        {
            MonoObject* object = data.GetData<MonoObject*>();
            MonoClass* parameterClass = mono_class_from_mono_type(parameter);
            MonoClass* objectClass = object ? mono_object_get_class(object) : nullptr;
            // Null fits any class, so only a real object is tested; passing one of the wrong class
            // would let the method use it as something it is not.
            if (object != nullptr && objectClass != parameterClass &&
                !mono_class_is_subclass_of(objectClass, parameterClass, true))
            {
                char text[1024];
                std::snprintf(text, sizeof(text),
                              "%s couldn't be called because the expected parameter %s doesn't match %s.",
                              mono_method_get_name(method), mono_class_get_name(objectClass),
                              mono_class_get_name(parameterClass));
                ErrorStringObject(text, instanceID);
                return;
            }
            argument = object;
        }
        else
            argument = ObjectToMonoObjectImpl(data.GetData<Object*>());
        void* args[] = {argument};
        result = mono_runtime_invoke(method, instance, args, &exception);
    }
    if (exception != nullptr)
    {
        LogException(exception, instanceID);
        return;
    }
    // The handler may have destroyed its own component.
    if (result != nullptr && IsStillBound(&behaviour, instanceID))
        behaviour.HandleCoroutineReturnValue(method, result);
}

// ---- serialization -----------------------------------------------------------------------------

template <class TransferFunction> void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    // The script reference comes with the engine data, ahead of the script's fields, since
    // SetScript has to build the instance before TransferScriptFields can read into it.
    PPtr<MonoScript> script = TransferEngineData(transfer);
    if constexpr (std::is_same_v<TransferFunction, RemapPPtrTransfer>)
    {
        if (transfer.IsReadingPPtr())
            SetScript(script);
    }
    else if (TransferIsReading(transfer))
        SetScript(script);
    // The loading thread may read into an instance it did not build itself: it must be attached.
    if (GetCachedMonoObject() != nullptr && !Thread::CurrentThreadIsMainThread())
        AttachThreadToScriptingIfNeeded();
    // When reading with an unchanged script, SetScript has kept the instance, so its fields are
    // overwritten in place.
    TransferScriptFields(*this, transfer);
}
