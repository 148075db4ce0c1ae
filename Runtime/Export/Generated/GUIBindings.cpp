// Native bodies of the GUI internal calls (tables: GUIUtility, IDList, GUIClip, Event and GUI
// .bindings). Without a GUI manager (a tool hosting the runtime) its getters answer 0 and its setters
// do nothing.
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/GUI/CopyBuffer.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIPass.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/MonoException.h"
#include "Runtime/Mono/MonoUtility.h"

namespace
{
// Runs the lambda on the manager and returns its result, or a value-initialized result of the same
// type when there is no manager: false for a bool, 0 for an integer or float. The lambda has to
// return by value, because a reference cannot be value-initialized.
template <class Read> auto ReadGUI(Read read) -> decltype(read(*GetGUIManagerPtr()))
{
    // The GetGUIManagerPtr call in the signature sits inside decltype and is never evaluated, so
    // the manager is looked up once, here.
    GUIManager* manager = GetGUIManagerPtr();
    return manager ? read(*manager) : decltype(read(*manager))();
}

// Setter counterpart of ReadGUI: without a manager the lambda is skipped, the script's value is
// dropped and no error is raised. The lambda runs before WriteGUI returns, so callers may capture
// their parameters by reference.
template <class Write> void WriteGUI(Write write)
{
    if (GUIManager* manager = GetGUIManagerPtr())
        write(*manager);
}

// The IDList's first field: the wrapped native state (0 once its script's instance was released).
GUIState& StateOfList(MonoObject* list, const char* what)
{
    // The field is read directly behind the MonoObject header, so the native pointer has to stay
    // the first instance field of the managed class. A field placed before it would be taken for
    // the state's address.
    void* native = *reinterpret_cast<void**>(reinterpret_cast<char*>(list) + sizeof(MonoObject));
    if (native == nullptr)
        RaiseNullException("%s accessing GUI state from destroyed monobehaviour", what);
    // Reached only with a non-null state, since the raise above unwinds out of this frame instead
    // of returning.
    return *static_cast<GUIState*>(native);
}

// The record of a managed Event argument; a null event throws instead of being read.
InputEvent& EventRecord(MonoObject* managedEvent)
{
    if (managedEvent == nullptr)
        RaiseNullException("The GUI event is null (the call is only valid inside OnGUI)");
    // Handed out by reference, not as a copy: Event_CUSTOM_CopyInternal assigns through it to
    // change the destination event.
    return GetEventFieldBlock(managedEvent);
}
} // namespace

// ---- GUIUtility ----
MonoBoolean GUIUtility_CUSTOM_GetMouseUsed()
{
    return ReadGUI([](GUIManager& m) { return m.GetMouseUsed(); });
}
void GUIUtility_CUSTOM_SetMouseUsed(MonoBoolean value)
{
    WriteGUI([&](GUIManager& m) { m.SetMouseUsed(value); });
}
void GUIUtility_CUSTOM_SetHasKeyboardControl(MonoBoolean value)
{
    WriteGUI([&](GUIManager& m) { m.SetHasKeyboardControl(value); });
}
void GUIUtility_CUSTOM_SetDidGUIWindowsEatLastEvent(MonoBoolean value)
{
    WriteGUI([&](GUIManager& m) { m.SetDidGUIWindowsEatLastEvent(value); });
}
void GUIUtility_CUSTOM_SetKeyboardScriptInstanceID(SInt32 instanceID)
{
    WriteGUI([&](GUIManager& m) { m.SetKeyboardScriptInstanceID(instanceID); });
}
MonoBoolean GUIUtility_CUSTOM_CurrentScriptHasKeyboardFocus()
{
    return ReadGUI([](GUIManager& m) { return m.CurrentScriptHasKeyboardFocus(); });
}
SInt32 GUIUtility_CUSTOM_GetKeyboardDirection()
{
    return ReadGUI([](GUIManager& m) { return m.GetKeyboardDirection(); });
}
void GUIUtility_CUSTOM_SetKeyboardDirection(SInt32 direction)
{
    WriteGUI([&](GUIManager& m) { m.SetKeyboardDirection(direction); });
}
// The managed side ends the pass itself; nothing is left to do natively.
void GUIUtility_CUSTOM_Internal_ExitGUI() {}
MonoBoolean GUIUtility_Get_Custom_PropTextFieldInput()
{
    InputManager* input = GetInputManager();
    // Without an input manager the answer is false, the same as when no text field takes input.
    return input && input->GetTextFieldInput();
}
MonoString* GUIUtility_Get_Custom_PropCompositionString()
{
    InputManager* input = GetInputManager();
    // The c_str() pointer is good for the whole MonoStringNew call, even if the string is a
    // temporary, because temporaries live until the full expression ends. A missing manager gives
    // an empty string, not null.
    return MonoStringNew(input ? input->GetCompositionString().c_str() : "");
}
void GUIUtility_CUSTOM_INTERNAL_get_textFieldCursorPos(Vector2f& value)
{
    InputManager* input = GetInputManager();
    // Written on both paths, so the caller's vector never keeps its previous content.
    value = input ? input->GetTextFieldCursorPosition() : Vector2f();
}
// ---- IDList ----
SInt32 IDList_CUSTOM_CalculateNextFromHintList(MonoObject* self, SInt32 hint)
{
    return StateOfList(self, "CalculateNextFromHintList").CalculateNextFromHintList(hint);
}
void IDList_CUSTOM_Internal_SkipToControlID(MonoObject* self, SInt32 id)
{
    StateOfList(self, "SkipToControlID").SkipToControlID(id);
}
void IDList_CUSTOM_ResetIdx(MonoObject* self)
{
    // The quoted name goes only into the exception text; it does not select the method.
    StateOfList(self, "ResetIDx").ResetHintIndex();
}

// ---- GUIClip ----
void GUIClip_CUSTOM_Push(MonoObject* evt, SInt32 type, Rectf& screenRect, Vector2f& scrollOffset,
                         Vector2f& renderOffset, MonoBoolean resetOffset)
{
    // The event is checked while the arguments are evaluated, so a null event raises before
    // GUIClip is entered and the clip state stays as it was. Pop, Begin, Reapply and SetMatrix
    // below work the same way.
    GUIClip::Push(EventRecord(evt), type, screenRect, scrollOffset, renderOffset, resetOffset);
}
void GUIClip_CUSTOM_Pop(MonoObject* evt, SInt32 type)
{
    GUIClip::Pop(EventRecord(evt), type);
}
void GUIClip_CUSTOM_Begin(MonoObject* evt, SInt32 type)
{
    GUIClip::Begin(EventRecord(evt), type);
}
void GUIClip_CUSTOM_Reapply(MonoObject* evt, SInt32 type)
{
    GUIClip::Reapply(EventRecord(evt), type);
}
void GUIClip_CUSTOM_SetMatrix(MonoObject* evt, SInt32 type, Matrix4x4f& m)
{
    GUIClip::SetMatrix(EventRecord(evt), type, m);
}
// ---- Event ----
void Event_CUSTOM_CopyInternal(MonoObject* from, MonoObject* to)
{
    // Both operands are checked before the assignment begins, so a null event on either side
    // leaves the destination unchanged.
    EventRecord(to) = EventRecord(from);
}
MonoString* Event_CUSTOM_ConvertCStringToString(MonoObject* self)
{
    const char* name = GetEventFieldBlock(self).GetCommandName();
    return MonoStringNew(name ? name : "");
}
void Event_CUSTOM_ConvertStringToCString(MonoObject* self, MonoString* value)
{
    InputEvent& record = GetEventFieldBlock(self);
    // Null clears the name, while an empty string is passed on as text of length zero. The string
    // made by MonoStringToCpp dies at the end of its statement, so its pointer may be used only
    // during the SetCommandName call.
    if (value == nullptr)
        record.SetCommandName(nullptr);
    else
        record.SetCommandName(MonoStringToCpp(value).c_str());
}
// Runs on the finalizer thread: only frees the record's own text.
void Event_CUSTOM_Cleanup(MonoObject* self)
{
    GetEventFieldBlock(self).SetCommandName(nullptr);
}

// ---- GUI ----
SInt32 GUI_Get_Custom_PropDepth()
{
    return ReadGUI([](GUIManager& m) { return m.GetCurrentDepth(); });
}
void GUI_Set_Custom_PropDepth(SInt32 depth)
{
    WriteGUI([&](GUIManager& m) { m.SetCurrentDepth(depth); });
}

// ---- GUIStyle ----
float GUIStyle_CUSTOM_Internal_GetCursorFlashOffset()
{
    return ReadGUI([](GUIManager& m) { return m.GetCursorFlashTime(); });
}
