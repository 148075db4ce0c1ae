/*
 * Derives mouse keys, position and delta from the touch table, then turns the differences into GUI
 * events. SimulateMouseInput first writes to the input manager and SimulateInputEvents reads those
 * same values back, so the order matters. One process-wide SimulationState carries the finger
 * count, position and handled button states from call to call, which is what makes edges and
 * deltas detectable.
 */
#include "PlatformDependent/iPhonePlayer/MouseSimulation.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/Camera/ScreenManager.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"

namespace
{
struct SimulationState
{
    unsigned prevTouchPointCount = 0;
    Vector2f prevPos;
    bool lastMouseB0 = false;
    bool lastMouseB1 = false;
};

SimulationState& State()
{
    static SimulationState s_State;
    return s_State;
}

void Queue(InputEvent& event)
{
    if (GUIManager* gui = GetGUIManagerPtr())
        gui->QueueEvent(event);
}

void SimulateButtonEvent(InputManager& input, int key, int button, bool& lastState)
{
    // Compares with the last state handled, so a held button gives one down and no repeats.
    // lastState is updated even when Queue finds no GUI manager; that edge is then dropped, not
    // sent later.
    if (input.GetKey(key) == lastState)
        return;
    InputEvent event;
    CaptureEventMousePosition(event);
    event.button = button;
    event.type = input.GetKey(key) ? InputEvent::kMouseDown : InputEvent::kMouseUp;
    Queue(event);
    lastState = input.GetKey(key);
}
} // namespace

void ResetMouseSimulationState()
{
    State() = SimulationState();
}

void SimulateMouseInput()
{
    InputManager* input = GetInputManager();
    if (input == nullptr)
        return;
    SimulationState& state = State();

    const unsigned active = GetActiveTouchCount();
    // Releases only the keys covered by the previous finger count: going from two fingers to one
    // sets key 0, clears key 1 and leaves key 2 untouched.
    for (unsigned i = 0; i < 3; ++i)
    {
        if (i < active)
            input->SetKeyState(kKeyMouse0 + static_cast<int>(i), true);
        else if (i < state.prevTouchPointCount)
            input->SetKeyState(kKeyMouse0 + static_cast<int>(i), false);
    }
    state.prevTouchPointCount = active;

    // Visible touches, unlike active ones, include a finger that has just lifted, so the button-up
    // frame still gets that finger's final position.
    const unsigned count = GetTouchCount();
    Vector2f sum(0.0f, 0.0f);
    for (unsigned i = 0; i < count; ++i)
    {
        Touch touch;
        if (GetTouch(i, touch))
            sum += touch.position;
    }
    if (count > 0)
    {
        const float inverse = 1.0f / static_cast<float>(count);
        const Vector2f position(sum.x * inverse, sum.y * inverse);
        input->SetMousePosition(position);
        // The mean also shifts when fingers join or leave: one finger at x 100 joined by another
        // at 300 moves it to 200, a delta of 100 with no finger moving.
        input->SetMouseDelta(Vector3f(position.x - state.prevPos.x, position.y - state.prevPos.y, 0.0f));
        state.prevPos = position;
    }

    SimulateInputEvents();
}

void CaptureEventMousePosition(InputEvent& event)
{
    event.Init();
    const InputManager* input = GetInputManager();
    const Vector2f mouse = input ? input->GetMousePosition() : Vector2f(0.0f, 0.0f);
    const ScreenManager* screen = GetScreenManagerPtr();
    const float height = screen ? static_cast<float>(screen->GetHeight()) : 0.0f;
    // Flips y: on a screen 960 pixels high, a mouse y of 900 becomes 60.
    event.mousePosition = Vector2f(mouse.x, height - mouse.y);
    event.pressure = 1.0f;
    event.clickCount = 1;

    const unsigned active = GetActiveTouchCount();
    for (unsigned i = 0; i < active; ++i)
    {
        Touch touch;
        if (GetTouch(i, touch) &&
            static_cast<unsigned>(touch.tapCount) > static_cast<unsigned>(event.clickCount))
            event.clickCount = touch.tapCount;
    }
}

void SimulateInputEvents()
{
    InputManager* input = GetInputManager();
    if (input == nullptr)
        return;
    SimulationState& state = State();

    if (SqrMagnitude(input->GetMouseDelta()) > 1e-6f)
    {
        InputEvent event;
        CaptureEventMousePosition(event);
        event.type = InputEvent::kMouseMove;
        event.button = 0;
        if (input->GetKey(kKeyMouse0))
            event.type = InputEvent::kMouseDrag;
        if (input->GetKey(kKeyMouse1))
        {
            event.type = InputEvent::kMouseDrag;
            event.button |= 1;
        }
        Queue(event);
    }

    SimulateButtonEvent(*input, kKeyMouse0, 0, state.lastMouseB0);
    SimulateButtonEvent(*input, kKeyMouse1, 1, state.lastMouseB1);
}
