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
// The native event record inside a managed Event (its field block).
InputEvent& GetEventFieldBlock(MonoObject* managedEvent);
