// PlatformDependent/iPhonePlayer/MouseSimulation.h
// The device has no mouse: once per frame (at the end of InputProcess) the mouse is simulated from
// the touch table. The number of active fingers decides the held buttons (one finger "mouse 0", two
// also "mouse 1", three or more also "mouse 2"); the mean position of the visible touches is the
// mouse position (left unchanged while no touch is visible), and its change since the last frame with
// touches is the mouse delta. The changes then become GUI events for the GUI manager: at most one
// move or drag (drag while button 0 or 1 is held; button bit 0 set while button 1 is held), then at
// most one down or up per button 0 and 1, in that order. Button 2 produces no event.
//
// The simulation remembers the previous frame's active count, the last position and the last sent
// state of buttons 0 and 1 for the whole process; nothing resets them in the player.
#pragma once

class InputEvent;

// Updates the input manager's mouse buttons, position and delta, then SimulateInputEvents.
void SimulateMouseInput();
// Queues this frame's move or drag, and down / up events, to the GUI manager (when one exists).
void SimulateInputEvents();
// Fills an event with the simulated pointer: GUI coordinates (origin top left), pressure 1, click
// count the largest tap count of the touches (at least 1).
void CaptureEventMousePosition(InputEvent& event);
// Forgets what the simulation remembers between frames. For tests; the player never calls it.
void ResetMouseSimulationState();
