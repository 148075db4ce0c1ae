#include "Runtime/GUI/GUIPass.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/StableSortSmall.h"

#include <algorithm>
#include <new>

namespace
{
const CommonMonoClasses* CommonClasses()
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? &manager->GetCommonClasses() : nullptr;
}

MonoBehaviour* ResolveScript(int instanceID)
{
    return dynamic_cast<MonoBehaviour*>(Object::IDToPointer(instanceID));
}

void CallIfPresent(MonoMethod* method, void** arguments)
{
    if (method != nullptr)
        CallStaticMonoMethod(method, arguments);
}

void DispatchGUIPass(GUIManager& manager, InputEvent& event, bool isInput)
{
    manager.DoGUIEvent(event, isInput);
}
} // namespace

void InstallGUIPass()
{
    SetGUIEventDispatcher(&DispatchGUIPass);
}

InputEvent& GetEventFieldBlock(MonoObject* managedEvent)
{
    return *reinterpret_cast<InputEvent*>(reinterpret_cast<char*>(managedEvent) + sizeof(MonoObject));
}

MonoObject* CreateMonoInputEvent(const InputEvent& event)
{
    const CommonMonoClasses* classes = CommonClasses();
    if (classes == nullptr || classes->inputEvent == nullptr)
        return nullptr;
    MonoObject* object = mono_object_new(mono_domain_get(), classes->inputEvent);
    // The new object's fields are zero: a valid event record without command name to free.
    GetEventFieldBlock(object) = event;
    return object;
}

namespace
{
// The spare event copy: a strong handle in the domain it was made in, and whether a pass holds it.
uint32_t s_SpareEventHandle = 0;
MonoDomain* s_SpareEventDomain = nullptr;
bool s_SpareEventInUse = false;

// Set when a script took the running pass's event through `Event.current` (the managed getter
// tells through an internal call; reading a managed static from here allocates inside the runtime).
bool s_SpareEventTaken = false;

// The spare copy for a pass, made when missing; null when it cannot be used.
MonoObject* TakeSpareEvent(MonoClass* eventClass)
{
    if (s_SpareEventInUse)
        return nullptr;
    MonoDomain* domain = mono_domain_get();
    MonoObject* spare = nullptr;
    // A handle of an unloaded domain went with it (and may name another object now): forget it.
    if (s_SpareEventHandle != 0 && s_SpareEventDomain == domain)
        spare = mono_gchandle_get_target(s_SpareEventHandle);
    // A script may also have taken it between passes (a pass that began windows leaves it current).
    if (spare != nullptr && mono_object_get_class(spare) == eventClass && s_SpareEventTaken)
    {
        mono_gchandle_free(s_SpareEventHandle);
        spare = nullptr;
    }
    if (spare == nullptr || mono_object_get_class(spare) != eventClass)
    {
        spare = mono_object_new(domain, eventClass);
        s_SpareEventHandle = mono_gchandle_new(spare, false);
        s_SpareEventDomain = domain;
    }
    s_SpareEventTaken = false;
    s_SpareEventInUse = true;
    return spare;
}

// After the pass: a copy a script took becomes an ordinary one (the collector and its finalizer
// own it); otherwise it stays spare, without a command name to keep.
void ReturnSpareEvent(MonoObject* spare)
{
    s_SpareEventInUse = false;
    if (s_SpareEventTaken)
    {
        mono_gchandle_free(s_SpareEventHandle);
        s_SpareEventHandle = 0;
        s_SpareEventDomain = nullptr;
        return;
    }
    GetEventFieldBlock(spare).SetCommandName(nullptr);
}
} // namespace

void NoteCurrentGUIEventTaken()
{
    s_SpareEventTaken = true;
}

MonoInputEventCopy::MonoInputEventCopy(const InputEvent& event)
{
    const CommonMonoClasses* classes = CommonClasses();
    if (classes == nullptr || classes->inputEvent == nullptr)
        return;
    m_Object = TakeSpareEvent(classes->inputEvent);
    m_Spare = m_Object != nullptr;
    if (m_Object == nullptr)
        m_Object = mono_object_new(mono_domain_get(), classes->inputEvent);
    // A new object's fields are zero; the spare's command name was released: the copy takes its own.
    GetEventFieldBlock(m_Object) = event;
}

MonoInputEventCopy::~MonoInputEventCopy()
{
    if (m_Spare)
        ReturnSpareEvent(m_Object);
}

MonoObject* GetLiveIDList(GUIState& state)
{
    if (state.m_MonoIDListHandle == 0)
        return nullptr;
    MonoObject* list = mono_gchandle_get_target(state.m_MonoIDListHandle);
    if (list == nullptr)
        return nullptr;
    // The first field of IDList is the native state pointer.
    void* native = *reinterpret_cast<void**>(reinterpret_cast<char*>(list) + sizeof(MonoObject));
    return native == &state ? list : nullptr;
}

MonoObject* CreateIDListForState(GUIState& state)
{
    const CommonMonoClasses* classes = CommonClasses();
    if (classes == nullptr || classes->idList == nullptr)
        return nullptr;
    MonoMethod* constructor = mono_class_get_method_from_name(classes->idList, ".ctor", 1);
    if (constructor == nullptr)
        return nullptr;
    MonoObject* list = mono_object_new(mono_domain_get(), classes->idList);
    void* native = &state;
    void* arguments[] = {&native};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(constructor, list, arguments, &exception);
    if (exception != nullptr)
        return nullptr;
    if (state.m_MonoIDListHandle != 0)
        mono_gchandle_free(state.m_MonoIDListHandle);
    state.m_MonoIDListHandle = mono_gchandle_new(list, false);
    return list;
}

MonoObject* GetInGameWindowsIDList()
{
    GUIState& windows = GetGlobalGUIState().m_InGameWindows;
    MonoObject* list = GetLiveIDList(windows);
    return list ? list : CreateIDListForState(windows);
}

bool GUIManager::BeginWindows(InputEvent& event, int skinMode, int windowOwnerID)
{
    const CommonMonoClasses* classes = CommonClasses();
    MonoInputEventCopy eventCopy(event);
    MonoObject* copy = eventCopy.Get();
    m_DidGUIWindowsEatLastEvent = false;
    MonoObject* idList = GetInGameWindowsIDList();
    if (classes == nullptr || copy == nullptr || idList == nullptr)
        return false;
    int instanceID = 0;
    int useLayout = 1;
    void* begin[] = {copy, &skinMode, &instanceID, &useLayout, idList};
    CallIfPresent(classes->beginGUI, begin);
    void* windows[] = {copy, &skinMode, idList, &windowOwnerID};
    CallIfPresent(classes->beginWindows, windows);
    return GetEventFieldBlock(copy).type == InputEvent::kUsed;
}

bool GUIManager::CallGUI(const SortedScript& entry, InputEvent& event, bool endWindows)
{
    m_CurrentScript = entry.scriptInstanceID;
    MonoBehaviour* script = ResolveScript(entry.scriptInstanceID);
    if (script == nullptr)
        return false;
    return script->DoGUI(event, true, 1, endWindows, 0);
}

void GUIManager::DoGUIEvent(InputEvent& event, bool isInput)
{
    if (m_GUIScripts.empty())
    {
        m_MouseUsed = false;
        return;
    }
    const CommonMonoClasses* classes = CommonClasses();
    MonoMethod* beginTabSearch = classes ? classes->beginTabControlSearch : nullptr;
    MonoMethod* endTabSearch = classes ? classes->endTabControlSearch : nullptr;

    int tabDirection = 0;
    if (event.type == InputEvent::kKeyDown && (event.character == 9 || event.character == 25))
    {
        tabDirection = (event.modifiers & InputEvent::kShift) ? -1 : 1;
        CallIfPresent(beginTabSearch, nullptr);
    }

    // Scripts without automatic layout run at once; the others are gathered for the layout pass. The
    // walk takes every node out first and puts each back just before its turn, so scripts that leave
    // during the walk are skipped and scripts that join are left for the next dispatch. A nested
    // dispatch (an OnGUI that dispatches) walks what is back in the list already.
    List<BehaviourListNode> pending;
    pending.swap(m_GUIScripts);
    std::vector<int> layoutScripts;
    layoutScripts.swap(m_LayoutScripts);
    layoutScripts.clear();
    while (!pending.empty())
    {
        BehaviourListNode& node = pending.front();
        m_GUIScripts.push_back(node);
        MonoBehaviour* script = static_cast<MonoBehaviour*>(node.GetData());
        if (script->GetUseGUILayout())
        {
            layoutScripts.push_back(script->GetInstanceID());
            continue;
        }
        m_CurrentDepth = 1;
        m_HasKeyboardControl = false;
        script->DoGUI(event, false, 0, false, 0);
    }

    bool used = false;
    if (!layoutScripts.empty())
    {
        const int entryType = event.type;
        event.type = InputEvent::kLayout;
        BeginWindows(event, 0, 0);
        m_SortedScripts.clear();
        size_t n = 1;
        for (int instanceID : layoutScripts)
        {
            MonoBehaviour* script = ResolveScript(instanceID);
            if (script == nullptr)
                continue;
            m_CurrentDepth = 1;
            m_HasKeyboardControl = false;
            script->DoGUI(event, true, 1, n == layoutScripts.size(), 0);
            m_SortedScripts.push_back({m_CurrentDepth, instanceID, m_HasKeyboardControl});
            ++n;
        }
        StableSortSmall(m_SortedScripts.begin(), m_SortedScripts.end(),
                        [](const SortedScript& a, const SortedScript& b) { return a.depth < b.depth; });

        if (!m_SortedScripts.empty())
        {
            const bool keyboardScriptListed =
                ResolveScript(m_KeyboardScript) != nullptr &&
                std::any_of(m_SortedScripts.begin(), m_SortedScripts.end(),
                            [&](const SortedScript& s) { return s.scriptInstanceID == m_KeyboardScript; });
            if (!keyboardScriptListed)
                m_KeyboardScript = m_SortedScripts.front().scriptInstanceID;
        }
        event.type = entryType;

        // Walked by index with the bound re-read: an OnGUI that dispatches again rebuilds the list.
        const std::vector<SortedScript>& sorted = m_SortedScripts;
        if (isInput)
        {
            bool windowsBegun = false;
            for (size_t i = 0; i < sorted.size(); ++i)
            {
                const SortedScript entry = sorted[i];
                bool endWindows = false;
                if (!windowsBegun && (i + 1 == sorted.size() || entry.depth > 0))
                {
                    used = BeginWindows(event, 0, 0);
                    if (used)
                        break;
                    windowsBegun = true;
                    endWindows = true;
                }
                used = CallGUI(entry, event, endWindows);
                if (used)
                    break;
            }
            if (entryType == InputEvent::kMouseDown)
            {
                if (!used && classes != nullptr && classes->setKeyboardControl != nullptr)
                {
                    int none = 0;
                    void* arguments[] = {&none};
                    CallStaticMonoMethod(classes->setKeyboardControl, arguments);
                }
                m_MouseUsed = m_MouseUsed || used;
            }
            else if (entryType == InputEvent::kMouseUp)
                m_MouseUsed = m_MouseUsed || used;
        }
        else
        {
            m_InRepaintDispatch = true;
            m_MouseUsed = false;
            BeginWindows(event, 0, 0);
            bool windowsEnded = false;
            for (size_t i = sorted.size(); i-- > 0;)
            {
                if (i >= sorted.size())
                    break;
                const SortedScript entry = sorted[i];
                bool endWindows = false;
                if (!windowsEnded && (i == 0 || sorted[i - 1].depth <= 0))
                {
                    endWindows = true;
                    windowsEnded = true;
                }
                CallGUI(entry, event, endWindows);
            }
            m_InRepaintDispatch = false;
            used = false;
        }

        if (tabDirection != 0 && !used && endTabSearch != nullptr)
        {
            void* arguments[] = {&tabDirection};
            CallStaticMonoMethod(endTabSearch, arguments);
        }
    }
    // Keeps the reserved room for the next event.
    m_LayoutScripts.swap(layoutScripts);
}
