// The GUI pass of one script component: its control-ID state, its managed ID list and DoGUI.
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIPass.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoException.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

// Creates the GUI state on first use, so a component that never runs a GUI pass carries none.
// ReleaseGUIIDList tests m_GUIState directly instead of calling this, and so never makes a state
// just to empty it.
GUIState& MonoBehaviour::GetGUIState()
{
    if (!m_GUIState)
        m_GUIState = std::make_unique<GUIState>();
    return *m_GUIState;
}

MonoObject* MonoBehaviour::GetGuiIDList()
{
    GUIState& state = GetGUIState();
    if (MonoObject* list = GetLiveIDList(state))
        return list;
    // A nonzero handle at this point means a list was made earlier but is no longer live, which
    // deserves a warning. A zero handle is the ordinary first use and stays silent.
    if (state.m_MonoIDListHandle != 0)
        WarningStringObject(Format("GUI ID List is invalid. Recreating GUI ID List: %s class: %s", GetName(),
                                   GetScriptClassName().c_str()),
                            GetInstanceID());
    return CreateIDListForState(state);
}

void MonoBehaviour::ReleaseGUIIDList()
{
    if (!m_GUIState || m_GUIState->m_MonoIDListHandle == 0)
        return;
    // Clears the pointer-sized field right behind the object header. This has to come before the
    // handle is freed, because the list is reached through the handle, and managed code may still
    // hold the list afterwards.
    if (MonoObject* list = GetLiveIDList(*m_GUIState))
        *reinterpret_cast<void**>(reinterpret_cast<char*>(list) + sizeof(MonoObject)) = nullptr;
    mono_gchandle_free(m_GUIState->m_MonoIDListHandle);
    m_GUIState->m_MonoIDListHandle = 0;
}

bool MonoBehaviour::DoGUI(InputEvent& event, bool useGUILayout, int layoutType, bool endWindows, int skinMode)
{
    MonoMethod* onGUI = GetMethod(kGUI);
    MonoManager* manager = GetMonoManagerPtr();
    if (!IsInstanceValid() || onGUI == nullptr || manager == nullptr)
        return false;
    // Kept in a local because Start and OnGUI run script code that may destroy this component; the
    // later checks and log calls must not read the ID from a member.
    const SInt32 self = GetInstanceID();
    if (!m_DidStart)
    {
        Start();
        // The lookup by ID comes first: if it no longer yields this object, the short circuit
        // keeps IsInstanceValid from being called on a destroyed component.
        if (Object::IDToPointer(self) != this || !IsInstanceValid())
            return false;
    }
    MonoMethodSignature* signature = mono_method_signature(onGUI);
    if (signature == nullptr) // the runtime cannot load it (and has said why)
        return false;
    if (mono_signature_get_param_count(signature) != 0)
    {
        ErrorStringObject("Trying to call input method with no parameters but method requires parameters",
                          self);
        return false;
    }
    const CommonMonoClasses& classes = manager->GetCommonClasses();
    MonoObject* idList = GetGuiIDList();
    MonoInputEventCopy eventCopy(event);
    MonoObject* copy = eventCopy.Get();
    // Both managed entry points are checked before either is called, so a pass is never begun that
    // has no method to end it.
    if (idList == nullptr || copy == nullptr || classes.beginGUI == nullptr || classes.endGUI == nullptr)
        return false;

    int instanceID = self;
    int useLayout = useGUILayout ? 1 : 0;
    // Mono's invoke convention: value types are passed by address, while reference types (the
    // event copy and the ID list) are passed as the object pointer itself.
    void* begin[] = {copy, &skinMode, &instanceID, &useLayout, idList};
    CallStaticMonoMethod(classes.beginGUI, begin);

    MonoObject* exception = nullptr;
    mono_runtime_invoke(onGUI, GetInstance(), nullptr, &exception);
    if (exception != nullptr)
    {
        void* arguments[] = {exception};
        MonoObject* handled = CallStaticMonoMethod("GUIUtility", "EndGUIFromException", arguments);
        // The managed handler answers a boxed boolean. True means it dealt with the exception, and
        // control goes on to the final event test; false or no result means the exception is
        // logged and the event counts as unused.
        if (handled == nullptr || !*static_cast<MonoBoolean*>(mono_object_unbox(handled)))
        {
            LogException(exception, self);
            return false;
        }
    }
    else
    {
        // OnGUI may have destroyed this script, and its control-ID state with it: the pass still ends,
        // without a list to reset.
        int endWindowsFlag = endWindows ? 1 : 0;
        void* end[] = {&layoutType, &endWindowsFlag, Object::IDToPointer(self) == this ? idList : nullptr};
        CallStaticMonoMethod(classes.endGUI, end);
    }
    // The script worked on the managed copy, so whether it used the event is read from there. Only
    // locals are touched, which keeps this valid when OnGUI destroyed the component.
    return GetEventFieldBlock(copy).type == InputEvent::kUsed;
}
