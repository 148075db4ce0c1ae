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
// simply consumed. Main thread only.
#pragma once
#include "Runtime/Input/InputEvent.h"
#include <deque>

class GUIManager;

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
    size_t GetQueuedEventCount() const { return m_Events.size(); }

private:
    std::deque<InputEvent> m_Events;
    float m_CursorFlashTime = 0.0f;
    InputEvent m_LastEvent;
    bool m_Dispatching = false;
};

void InitGUIManager();
void CleanupGUIManager();
// InitGUIManager must have run.
GUIManager& GetGUIManager();
// Null while no manager exists.
GUIManager* GetGUIManagerPtr();
