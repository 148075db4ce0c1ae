// Runtime/Mono/MonoBehaviour.h
// `MonoBehaviour`: the component that runs a script. Its managed object is an instance of
// the script class (not a generic wrapper), made from the component's script asset and bound to the
// component like a wrapper: the instance carries the component's instance ID and pointer, and the
// component holds it through the engine object's strong pinned handle. The same class stands for
// scriptable objects (script kinds 1 and 3), which have no game object.
//
// Every call into the script goes through the script asset's method cache (MonoScript.h); a slot
// without method is simply not called. Script code may destroy its own component, so every step that
// follows a script call first re-tests that the instance is still bound (IsInstanceValid) and stops
// otherwise. Exceptions thrown by script code are logged with the instance's instance ID and never
// stop the engine.
//
// Life cycle: script assigned and instance built (SetScript) -> AwakeFromLoad: joins the update
// managers when active and enabled; Awake now (created, cloned, activated) or through a delayed call
// (delay -1000) ahead of the delayed Start (delay -10), both with the run modes kRunFixedFrameRate |
// kRunDynamicFrameRate | kRunStartupFrame -> OnEnable -> Start (or Main) once, before the first
// Update/FixedUpdate/LateUpdate -> per-frame calls while registered -> disabled or deactivated: leaves the
// managers, OnDisable, pending Start cancelled, coroutines stopped (not for a level-load deactivation) ->
// destroyed: OnDestroy, instance released.
//
// A script with OnGUI joins the GUI manager's script list while it is active and enabled; DoGUI
// (MonoBehaviourGUI.cpp) runs one GUI pass of it. A script with OnRenderImage becomes an image filter
// of its game object's camera through MonoBehaviourImageFilterHooks, which the cameras' side fills.
// OnRenderObject: a registered behaviour whose script has it is listed with the render manager through
// the hook below (the player installs it), and the render manager calls it after each camera renders.
// Main thread only, except RebuildMonoInstance, which the loading thread may run while reading.
#pragma once
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Utilities/HookTable.h"
#include <memory>
#include <string>
#include <vector>

class GUIState;
class InputEvent;
class MonoManager;
struct Coroutine;

// Lists a behaviour's OnRenderObject node with the render manager. Absent: OnRenderObject is never
// called.
void SetOnRenderObjectListHook(void (*addToList)(BehaviourListNode& node));

class MonoBehaviour : public Behaviour
{
    REGISTER_DERIVED_CLASS(MonoBehaviour, Behaviour)
    DECLARE_OBJECT_SERIALIZE(MonoBehaviour)
public:
    typedef List<ListNode<Coroutine>> CoroutineList;

    MonoBehaviour(BaseAllocator* allocator, ObjectCreationMode mode);
    // Under the object-creation lock: releases the instance and stops every coroutine.
    ~MonoBehaviour() override;

    // Registers the catch-all message handler of MonoBehaviour and installs the scripting host's hooks
    // for script components.
    static void InitializeClass();
    static void CleanupClass() {}

    // ---- Object / Component / Behaviour ----
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Nothing: the world is always playing in this player.
    void SmartReset() override {}
    // The game object's name; the component's own name while it has none.
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool GetNeedsPerObjectTypeTree() const override { return true; }
    UInt32 CalculateSupportedMessages() override;
    void WillDestroyComponent() override;
    void Deactivate(Quelt::DeactivateOperation operation) override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // ---- the script and its instance ----
    // Takes the reference when it differs (rebuilding the instance, leaving and rejoining the managers
    // when registered); a repeated null reference warns that the script is missing.
    void SetScript(const PPtr<MonoScript>& script, MonoObject* existingInstance = nullptr);
    PPtr<MonoScript> GetScript() const { return m_Script; }
    // Releases, then builds the instance from the script asset (or binds `existingInstance`), with
    // the warnings for scripts that cannot be instantiated. The manager argument is unused.
    void RebuildMonoInstance(MonoObject* existingInstance, MonoManager* manager = nullptr);
    // Unbinds the instance (its instance ID and pointer become 0) and forgets the cache pointers.
    void ReleaseMonoInstance();
    // The script asset's teardown: cancels every delayed call aimed at the component and releases the
    // instance; nothing without an instance.
    void SetInstanceNULLAndCreateBackup();
    MonoObject* GetInstance() const { return GetCachedMonoObject(); }
    // Whether `address` lies inside the managed instance's object (header included); false without one.
    bool InstanceContains(const void* address) const;
    bool IsInstanceValid() const;
    MonoClass* GetClass() const { return m_Class; }
    int GetScriptKind() const { return m_ScriptKind; }
    bool IsScriptableObject() const;
    std::string GetScriptClassName() const;
    std::string GetScriptFullClassName() const;
    bool GetDidAwake() const { return m_DidAwake; }
    bool GetDidStart() const { return m_DidStart; }
    bool IsDestroying() const { return m_IsDestroying; }
    bool GetUseGUILayout() const { return m_UseGUILayout; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }

    // ---- the life-cycle calls ----
    // Awake (slot 3) once, with an instance and an active game object.
    void SetupAwake();
    // Main then Start, once; either may be a coroutine.
    void Start();
    void InvokeOnRenderObject();
    // The camera's image-filter call: Start first, then OnRenderImage with the wrappers of the two
    // render textures (null destination: the screen); an exception is logged.
    void RenderImageFilter(Object* source, Object* destination);
    // The component's index among its game object's components (-1 when not found): the filters'
    // order.
    int GetImageFilterSortIndex() const;
    // For scriptable objects: OnDisable and OnDisableINTERNAL; answers whether the object may be
    // deleted: true without script or managed instance, else whether the instance survived the calls.
    bool WillUnloadScriptableObject();

    // ---- calling script methods ----
    MonoMethod* GetMethod(int slot) const;
    // The first method of that name (any parameters) in the shared method map; null without instance.
    MonoMethod* FindMethod(const char* name) const;
    // The slot's method through CallMethod; false when the slot is empty.
    bool CallMethodIfAvailable(int slot);
    // The first parameterless instance method of that name (class, then bases), called without the
    // activity test; answers whether one was found.
    bool CallMethodIfAvailable(const char* methodName);
    // Only while the game object is active; exceptions are logged.
    void CallMethod(MonoMethod* method, void* entryPoint);
    void CallMethodInactive(MonoMethod* method);
    // Calls with no or one argument (numbers converted, other mismatches through
    // SetupCoroutine.InvokeMember); an enumerator result starts a coroutine, which is answered when it
    // is still running after its first step.
    Coroutine* InvokeMethodOrCoroutineChecked(MonoMethod* method, void* entryPoint, MonoObject* argument);

    // ---- the GUI pass (MonoBehaviourGUI.cpp) ----
    // The script's control-ID state, created empty on first use and freed with the component.
    GUIState& GetGUIState();
    // The script's managed IDList; recreated with a warning when its object or native side is gone.
    MonoObject* GetGuiIDList();
    // One GUI pass of OnGUI for `event` (a fresh managed copy): answers whether the script used it;
    // false without instance or OnGUI, or when OnGUI threw anything but an exit of the pass.
    bool DoGUI(InputEvent& event, bool useGUILayout, int layoutType, bool endWindows, int skinMode);

    // ---- messages ----
    static bool CanHandleNotifications(Object* receiver, int messageID, MessageData& data);
    static void HandleNotifications(Object* receiver, int messageID, MessageData& data);

    // ---- coroutines (Coroutine.cpp) ----
    // A method's result: a coroutine when the method returns System.Collections.IEnumerator; answers
    // the record while it still runs after its first step.
    Coroutine* HandleCoroutineReturnValue(MonoMethod* method, MonoObject* value);
    Coroutine* StartCoroutine(const char* name, MonoObject* argument);
    // The managed Coroutine for a still-running coroutine, else null.
    MonoObject* StartCoroutineManaged(const char* name, MonoObject* argument);
    MonoObject* StartCoroutineManaged2(MonoObject* enumerator);
    // Stops the coroutines started under that method name that wait on a delayed call.
    void StopCoroutine(const char* name);
    void StopAllCoroutines();
    CoroutineList& GetActiveCoroutines() { return m_ActiveCoroutines; }

    // The delayed calls of Awake and Start.
    static void DelayedAwakeCall(Object* object, void* userData);
    static void DelayedStartCall(Object* object, void* userData);

    // The script call dispatcher's next slot while it runs the behaviour walk in progress: the walk's
    // next behaviour, taken from the walk, when it is a started, active script component whose walked
    // method (Update, LateUpdate, FixedUpdate) is bound; -1 otherwise, and outside a run that the
    // walk itself started (the walk then calls that behaviour itself).
    static int TakeNextWalkedFrameSlot();

    // The engine fields as serialized ("m_GameObject", "m_Enabled", "m_Script", "m_Name"); answers the
    // script reference as transferred (a copy: the component's own reference is not changed here).
    template <class TransferFunction> PPtr<MonoScript> TransferEngineData(TransferFunction& transfer);

private:
    // The body of the three per-frame calls: runs a pending Start, then the method in `slot` while the
    // instance is still bound.
    void CallUpdateMethod(int slot);
    // Calls the per-frame method in `slot` through its dispatch slot, bound on the first call (the
    // runtime invoke when it cannot be bound).
    void CallFrameMethod(int slot);
    // Calls a bound slot and reports what it threw against the component whose method threw.
    void CallBoundFrameMethod(int boundSlot);
    void UnbindFrameMethods();
    // Cuts the managed IDList off its native state (its calls then throw) and frees the handle.
    void ReleaseGUIIDList();

    const std::vector<MonoMethod*>* m_Methods = nullptr;
    const std::vector<void*>* m_MethodPointers = nullptr;
    const MonoScript::MethodMap* m_MethodMap = nullptr;
    // Dispatch slots of Update, LateUpdate and FixedUpdate: -1 unbound, -2 not bindable.
    int m_FrameMethodSlots[3] = {-1, -1, -1};

    PPtr<MonoScript> m_Script;
    std::string m_Name;
    MonoClass* m_Class = nullptr;
    CoroutineList m_ActiveCoroutines;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    BehaviourListNode m_GUINode;
    BehaviourListNode m_OnRenderObjectNode;
    std::unique_ptr<GUIState> m_GUIState;
    int m_ScriptKind = kScriptKindNotBuilt;
    bool m_DidAwake = false;
    bool m_DidStart = false;
    bool m_UseGUILayout = true;
    bool m_IsDestroying = false;
};

// In the header so that tools with transfer kinds of their own (the data builder) reach it too.
template <class TransferFunction>
PPtr<MonoScript> MonoBehaviour::TransferEngineData(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    PPtr<MonoScript> script = m_Script;
    transfer.Transfer(script, "m_Script", kHintBit5 | KeepReferenceFlag);
    transfer.Transfer(m_Name, "m_Name", kHintBit0);
    return script;
}

// Records MonoBehaviour's class callbacks; RegisterMonoClasses calls it.
int RegisterClass_MonoBehaviour();

// Fills the script-component entries of the core's hook tables (ScriptComponentHooks.h,
// ScriptingHostHooks.h) and the script manager's reload hooks; MonoBehaviour::InitializeClass calls it.
void InstallScriptComponentHooks();

// The cameras' side of OnRenderImage: adds or removes the script as an image filter of its game
// object's camera (nothing when there is none). Absent entries: nothing.
struct MonoBehaviourImageFilterHooks
{
    void (*addImageFilter)(MonoBehaviour& script) = nullptr;
    void (*removeImageFilter)(MonoBehaviour& script) = nullptr;
};
// Installs the table (copied).
void SetMonoBehaviourImageFilterHooks(const MonoBehaviourImageFilterHooks& hooks);
const MonoBehaviourImageFilterHooks& GetMonoBehaviourImageFilterHooks();
// The table's entries: whether the player fills each, and what an absent one answers (HookTable.h).
#define QUELT_MONO_BEHAVIOUR_IMAGE_FILTER_HOOK_ENTRIES(ENTRY, T)                                             \
    ENTRY(T, addImageFilter, Player, "nothing (the script's OnRenderImage never runs)")                      \
    ENTRY(T, removeImageFilter, Player, "nothing")
QUELT_HOOK_TABLE_COVERS(MonoBehaviourImageFilterHooks, QUELT_MONO_BEHAVIOUR_IMAGE_FILTER_HOOK_ENTRIES);
