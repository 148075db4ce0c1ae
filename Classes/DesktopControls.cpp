#include "Classes/DesktopControls.h"

#include <algorithm>
#include <cmath>

namespace
{
// -1, 0 or +1: which way a pair of opposite keys asks to go.
float Direction(bool positive, bool negative)
{
    return static_cast<float>((positive ? 1 : 0) - (negative ? 1 : 0));
}

float Approach(float value, float target, float step)
{
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

// Away from rest at the lean rate, back towards it (or over to the other side) at the return rate.
float Lean(float value, float target, float seconds)
{
    const bool leaning = target != 0.0f && (value == 0.0f || (value > 0.0f) == (target > 0.0f)) &&
                         std::fabs(target) > std::fabs(value);
    const float rate = leaning ? DesktopTiltModel::kLeanRate : DesktopTiltModel::kReturnRate;
    return Approach(value, target, seconds * rate);
}
} // namespace

int DesktopFingerCount(bool primaryDown, const GLESHeldKeys& keys)
{
    if (!primaryDown)
        return 0;
    return 1 + (keys.shift ? 1 : 0) + (keys.ctrl ? 1 : 0);
}

Vector3f DesktopTiltModel::Advance(const GLESHeldKeys& keys, bool landscape, double now)
{
    const double elapsed = m_Last < 0.0 ? 0.0 : std::max(0.0, now - m_Last);
    m_Last = now;
    const float seconds = static_cast<float>(elapsed);
    const float targetX =
        kLimit * (landscape ? Direction(keys.up, keys.down) : Direction(keys.right, keys.left));
    const float targetY =
        kLimit * (landscape ? Direction(keys.left, keys.right) : Direction(keys.up, keys.down));
    m_X = Lean(m_X, targetX, seconds);
    m_Y = Lean(m_Y, targetY, seconds);
    return Current();
}

Vector3f DesktopTiltModel::Current() const
{
    return Vector3f(m_X, m_Y, -std::sqrt(1.0f - m_X * m_X - m_Y * m_Y));
}
