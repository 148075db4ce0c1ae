// Classes/DesktopControls.h
// The desktop's stand-ins for what a handheld has and a desktop lacks: more fingers and tilt.
//   - While the primary mouse button is held, Shift adds a second finger and Ctrl a third, both at
//     the mouse position (so all three together make the three-finger touch the engine reacts to).
//   - The arrow keys lean the device, ramping at kLeanRate g per second up to kLimit g, and back to rest
//     at kReturnRate once released (opposite arrows cancel). The lean is gentle so that a player can
//     steer with held keys: the game rolls the craft 220 degrees per g, so a held arrow turns it about
//     33 degrees a second up to 66, and a released one rights it at about 130 degrees a second. In
//     landscape (a view wider than tall)
//     Left / Right lean along y, the axis the game steers by, Left giving +y (the craft leans left) and
//     Right -y; Up / Down lean along x (+x / -x). In portrait Left / Right give -x / +x and Up / Down
//     +y / -y. z keeps the sample at 1 g, pointing away from the screen; at rest the device lies flat:
//     (0, 0, -1).
#pragma once
#include "Platform/WindowGLES.h"
#include "Runtime/Math/Vector3.h"

// The fingers on the screen: 0 without the primary button, else 1, +1 for Shift, +1 for Ctrl.
int DesktopFingerCount(bool primaryDown, const GLESHeldKeys& keys);

class DesktopTiltModel
{
public:
    static constexpr float kLeanRate = 0.15f;  // g per second, leaning away from rest
    static constexpr float kReturnRate = 0.6f; // g per second, back towards rest
    static constexpr float kLimit = 0.3f;      // g along each axis (66 degrees of the craft's roll)

    // Moves the lean towards what the held arrows ask for, at kLeanRate or kReturnRate over the
    // seconds since the previous call (the first call only starts the clock; a clock going backwards
    // counts as no time), and answers the sample.
    Vector3f Advance(const GLESHeldKeys& keys, bool landscape, double now);
    // The sample of the last Advance (flat before any).
    Vector3f Current() const;

private:
    float m_X = 0.0f, m_Y = 0.0f; // g
    double m_Last = -1.0;         // seconds of the previous Advance; -1: none yet
};
