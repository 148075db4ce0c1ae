#include "Classes/DesktopControls.h"

#include <cmath>

namespace
{
constexpr float kTiltComponent = 0.5f; // sin(30 degrees)
}

int DesktopFingerCount(bool primaryDown, const GLESHeldKeys& keys)
{
    if (!primaryDown)
        return 0;
    return 1 + (keys.shift ? 1 : 0) + (keys.ctrl ? 1 : 0);
}

Vector3f DesktopTilt(const GLESHeldKeys& keys)
{
    const float x = kTiltComponent * static_cast<float>((keys.right ? 1 : 0) - (keys.left ? 1 : 0));
    const float y = kTiltComponent * static_cast<float>((keys.up ? 1 : 0) - (keys.down ? 1 : 0));
    return Vector3f(x, y, -std::sqrt(1.0f - x * x - y * y));
}
