// Runtime/GUI/GUIManager.h
// The GUI manager's input side: one process-wide instance (InitGUIManager / CleanupGUIManager /
// GetGUIManager) that queues the input events the player shell produces from touches and hands them
// to the GUI once per frame.
//
// Queueing (QueueEvent): a mouse move only replaces the last event (the next repaint carries its
// position) and is not queued; an ignore event is dropped; a mouse down, mouse up or key down also
// restarts the text cursor's blink (the time manager's real time); every other event replaces the last
// event and is appended, copied, to the queue.
//
// Delivery goes through a dispatcher that the GUI's script side installs (SetGUIEventDispatcher):
// SendQueuedEvents hands it every queued event, front first, as an input event, including events
// queued during the dispatch, and empties the queue; Repaint clears the input manager's text-field
// flag and hands it a copy of the last event with type repaint. Without a dispatcher the events are
// simply consumed. The script side (GUIPass.cpp, with the scripting host) installs the GUI pass as
// that dispatcher: DoGUIEvent runs every GUI script's OnGUI for the event, with a layout event first
// for the scripts that use automatic layout, sorted by GUI.depth (front to back for input, stopping at
// the first script that used the event; back to front for the repaint). Main thread only.
#pragma once
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Input/InputEvent.h"
#include <deque>
#include <vector>

class GUIManager;
class MonoBehaviour;

// Receives one event; `isInput` is true for queued input events and false for the repaint. The event
// may be changed in place (for example marked used).
typedef void (*GUIEventDispatcher)(GUIManager& manager, InputEvent& event, bool isInput);
// Installs (null removes) the dispatcher; answers the previous one.
GUIEventDispatcher SetGUIEventDispatcher(GUIEventDispatcher dispatcher);

class GUIManager
{
public:
    GUIManager() = default;
    GUIManager(const GUIManager&) = delete;
    GUIManager& operator=(const GUIManager&) = delete;

    void QueueEvent(InputEvent& event) { QueueEventImmediate(event); }
    void QueueEventImmediate(InputEvent& event);
    // Dispatches the queue until it is empty. A call from inside the dispatch returns at once: the
    // outer call delivers what is queued.
    void SendQueuedEvents();
    void Repaint();

    // The cursor blink origin: the real time of the last queued mouse down, mouse up or key down.
    void ResetCursorFlash();
    float GetCursorFlashTime() const { return m_CursorFlashTime; }

    // The last queued event, mouse moves included (a default event before any).
    const InputEvent& GetLastEvent() const { return m_LastEvent; }
    size_t GetQueuedEventCount() const { return m_Events.size() + (m_Batch.size() - m_BatchNext); }

    // ---- the GUI scripts and the pass state ----
    // One entry per layout-using script of the event being dispatched; lower depth is in front.
    struct SortedScript
    {
        int depth;
        int scriptInstanceID;
        bool hasKeyboardControl;
    };
    // Appends a script's GUI node (active, enabled, with OnGUI); the script unlinks it when it leaves.
    void AddGUIScript(BehaviourListNode& node) { m_GUIScripts.push_back(node); }
    bool HasGUIScripts() const { return !m_GUIScripts.empty(); }

    // Runs the GUI pass for one event (`isInput` false: the repaint). Defined with the script side.
    void DoGUIEvent(InputEvent& event, bool isInput);
    // One layout-using script's pass; answers whether it used the event (a vanished script did not).
    bool CallGUI(const SortedScript& entry, InputEvent& event, bool endWindows);
    // Begins the in-game windows' pass; answers whether they used the event.
    bool BeginWindows(InputEvent& event, int skinMode, int windowOwnerID);

    // Only stored while the repaint dispatch runs (controls that draw under the mouse set it).
    void SetMouseUsed(bool used)
    {
        if (m_InRepaintDispatch)
            m_MouseUsed = used;
    }
    bool GetMouseUsed() const { return m_MouseUsed; }
    void SetHasKeyboardControl(bool has) { m_HasKeyboardControl = has; }
    void SetDidGUIWindowsEatLastEvent(bool ate) { m_DidGUIWindowsEatLastEvent = ate; }
    bool GetDidGUIWindowsEatLastEvent() const { return m_DidGUIWindowsEatLastEvent; }
    int GetCurrentDepth() const { return m_CurrentDepth; }
    void SetCurrentDepth(int depth) { m_CurrentDepth = depth; }
    void SetKeyboardScriptInstanceID(int instanceID) { m_KeyboardScript = instanceID; }
    int GetKeyboardScriptInstanceID() const { return m_KeyboardScript; }
    // True when the script CallGUI last called is alive and owns keyboard focus.
    bool CurrentScriptHasKeyboardFocus() const;
    int GetKeyboardDirection() const { return m_KeyboardDirection; }
    void SetKeyboardDirection(int direction) { m_KeyboardDirection = direction; }
    const std::vector<SortedScript>& GetSortedScripts() const { return m_SortedScripts; }

private:
    // Queued events, and the batch being dispatched (events queued meanwhile wait in m_Events):
    // references into the batch stay valid, and both keep their storage from frame to frame.
    std::vector<InputEvent> m_Events;
    std::vector<InputEvent> m_Batch;
    size_t m_BatchNext = 0;
    float m_CursorFlashTime = 0.0f;
    InputEvent m_LastEvent;
    bool m_Dispatching = false;

    List<BehaviourListNode> m_GUIScripts;
    // The nodes of the walk in progress (each goes back to m_GUIScripts just before its turn).
    List<BehaviourListNode> m_WalkPending;
    // Instance IDs, resolved before each call: an OnGUI may destroy a later script.
    std::vector<int> m_LayoutScripts;
    std::vector<SortedScript> m_SortedScripts;
    int m_CurrentDepth = 1;
    bool m_MouseUsed = false;
    bool m_DidGUIWindowsEatLastEvent = false;
    bool m_InRepaintDispatch = false;
    bool m_HasKeyboardControl = false;
    int m_KeyboardDirection = 0;
    int m_KeyboardScript = 0;
    int m_CurrentScript = 0;
};

void InitGUIManager();
void CleanupGUIManager();
// InitGUIManager must have run.
GUIManager& GetGUIManager();
// Null while no manager exists.
GUIManager* GetGUIManagerPtr();
