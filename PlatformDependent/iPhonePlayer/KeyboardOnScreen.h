// PlatformDependent/iPhonePlayer/KeyboardOnScreen.h
// The on-screen keyboard's settings that every keyboard shares. The desktop shell has no on-screen
// keyboard, so only the autorotation switches exist: for each screen orientation (1 portrait,
// 2 portrait upside down, 3 landscape left, 4 landscape right) whether a keyboard may turn to it.
// All four are on at start. An orientation outside 1..4 reads false and its setting is ignored.
// Main thread only.
#pragma once

class KeyboardOnScreen
{
public:
    static bool GetAutorotateToScreenOrientation(int orientation);
    static void SetAutorotateToScreenOrientation(int orientation, bool enabled);
};
