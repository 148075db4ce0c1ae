// Classes/DesktopControls.h
// The desktop's stand-ins for what a handheld has and a desktop lacks: more fingers and tilt.
//   - While the primary mouse button is held, Shift adds a second finger and Ctrl a third, both at
//     the mouse position (so all three together make the three-finger touch the engine reacts to).
//   - The arrow keys tilt the device by 30 degrees about each axis: Left / Right give x = -0.5 / +0.5 g,
//     Up / Down y = +0.5 / -0.5 g (opposite arrows cancel), and z keeps the sample at 1 g, pointing
//     away from the screen. With no arrow held the device lies flat: (0, 0, -1).
#pragma once
#include "Platform/WindowGLES.h"
#include "Runtime/Math/Vector3.h"

// The fingers on the screen: 0 without the primary button, else 1, +1 for Shift, +1 for Ctrl.
int DesktopFingerCount(bool primaryDown, const GLESHeldKeys& keys);
// The accelerometer sample the held arrows stand for, in g.
Vector3f DesktopTilt(const GLESHeldKeys& keys);
