#include "PlatformDependent/iPhonePlayer/KeyboardOnScreen.h"

namespace
{
constexpr int kFirstOrientation = 1;
constexpr int kOrientationCount = 4;

// Indexed by orientation - 1.
bool s_Autorotate[kOrientationCount] = {true, true, true, true};

bool IsScreenOrientation(int orientation)
{
    return orientation >= kFirstOrientation && orientation < kFirstOrientation + kOrientationCount;
}
} // namespace

bool KeyboardOnScreen::GetAutorotateToScreenOrientation(int orientation)
{
    return IsScreenOrientation(orientation) && s_Autorotate[orientation - kFirstOrientation];
}

void KeyboardOnScreen::SetAutorotateToScreenOrientation(int orientation, bool enabled)
{
    if (IsScreenOrientation(orientation))
        s_Autorotate[orientation - kFirstOrientation] = enabled;
}
