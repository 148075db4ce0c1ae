// Runtime/GUI/GUIPass.h
// The script side of the GUI manager: the GUI pass behind the manager's dispatcher, and the managed
// ID lists over native GUI states.
#pragma once
#include "Runtime/Mono/MonoIncludes.h"

class GUIState;
class InputEvent;

// Installs the GUI pass as the GUI manager's event dispatcher (player start-up).
void InstallGUIPass();

// A new managed QueltEngine.IDList wrapping `state`, kept by a strong handle in the state (replacing
// a stale one). Null when the engine assembly is not loaded.
MonoObject* CreateIDListForState(GUIState& state);
// The state's managed list when its handle still leads to a list with a native side, else null.
MonoObject* GetLiveIDList(GUIState& state);
// The in-game windows' list, created on first use after the engine assembly loaded.
MonoObject* GetInGameWindowsIDList();
// A new managed QueltEngine.Event holding a copy of `event` (null without the engine assembly).
MonoObject* CreateMonoInputEvent(const InputEvent& event);

// Called when a script reads `Event.current` while it is set: the pass's copy then goes to the
// script and is not reused.
void NoteCurrentGUIEventTaken();

// The managed copy of `event` for one GUI pass, for the pass's duration. Passes reuse one spare copy
// while no script has taken it through `Event.current` and no other pass holds it; otherwise the pass
// gets a new copy, as each pass always did, so that a copy a script keeps never changes.
class MonoInputEventCopy
{
public:
    explicit MonoInputEventCopy(const InputEvent& event);
    ~MonoInputEventCopy();
    MonoInputEventCopy(const MonoInputEventCopy&) = delete;
    MonoInputEventCopy& operator=(const MonoInputEventCopy&) = delete;
    // Null without the engine assembly.
    MonoObject* Get() const { return m_Object; }

private:
    MonoObject* m_Object = nullptr;
    bool m_Spare = false;
};
// The native event record inside a managed Event (its field block).
InputEvent& GetEventFieldBlock(MonoObject* managedEvent);
