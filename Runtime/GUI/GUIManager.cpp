/*
 * Collects input events and hands them to a single installed dispatcher, which also receives the
 * repaints. Events gather in m_Events, move in batches to m_Batch and are dispatched from there,
 * while m_LastEvent keeps the newest one as the model for the next repaint. One manager instance
 * serves the process.
 */
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/TimeManager.h"

namespace
{
GUIManager* s_GUIManager = nullptr;
GUIEventDispatcher s_Dispatcher = nullptr;

void Dispatch(GUIManager& manager, InputEvent& event, bool isInput)
{
    if (s_Dispatcher)
        s_Dispatcher(manager, event, isInput);
}
} // namespace

GUIEventDispatcher SetGUIEventDispatcher(GUIEventDispatcher dispatcher)
{
    GUIEventDispatcher previous = s_Dispatcher;
    s_Dispatcher = dispatcher;
    return previous;
}

void GUIManager::QueueEventImmediate(InputEvent& event)
{
    switch (event.type)
    {
    case InputEvent::kMouseMove:
        m_LastEvent = event;
        return;
    case InputEvent::kIgnore:
        return;
    case InputEvent::kMouseDown:
    case InputEvent::kMouseUp:
    case InputEvent::kKeyDown:
        ResetCursorFlash();
        break;
    default:
        break;
    }
    m_LastEvent = event;
    m_Events.push_back(event);
}

void GUIManager::SendQueuedEvents()
{
    if (m_Dispatching)
        return;
    m_Dispatching = true;
    while (!m_Events.empty())
    {
        m_Batch.swap(m_Events);
        // The index is a member so that GetQueuedEventCount works mid-batch: at index 1 of 3 it
        // reports 2, the current event included, plus new arrivals.
        for (m_BatchNext = 0; m_BatchNext < m_Batch.size(); ++m_BatchNext)
            Dispatch(*this, m_Batch[m_BatchNext], true);
        m_Batch.clear();
        // Reset along with the clear: a stale index above the batch's size of 0 would make the
        // queued count wrap.
        m_BatchNext = 0;
    }
    m_Dispatching = false;
}

void GUIManager::Repaint()
{
    if (InputManager* input = GetInputManager())
        input->SetTextFieldInput(false);
    // A copy, so changes the dispatcher makes do not reach m_LastEvent.
    InputEvent repaint = m_LastEvent;
    repaint.type = InputEvent::kRepaint;
    Dispatch(*this, repaint, false);
}

void GUIManager::ResetCursorFlash()
{
    TimeManager* time = GetTimeManager();
    m_CursorFlashTime = time ? static_cast<float>(time->GetRealtime()) : 0.0f;
}

void InitGUIManager()
{
    delete s_GUIManager;
    s_GUIManager = new GUIManager();
}

void CleanupGUIManager()
{
    delete s_GUIManager;
    s_GUIManager = nullptr;
}

GUIManager& GetGUIManager()
{
    return *s_GUIManager;
}

GUIManager* GetGUIManagerPtr()
{
    return s_GUIManager;
}

bool GUIManager::CurrentScriptHasKeyboardFocus() const
{
    // The lookup rejects a script destroyed since its call, whose ID could still match.
    return m_CurrentScript != 0 && Object::IDToPointer(m_CurrentScript) != nullptr &&
           m_CurrentScript == m_KeyboardScript;
}
