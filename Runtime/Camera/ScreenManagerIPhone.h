// Runtime/Camera/ScreenManagerIPhone.h
// The handheld's screen manager: a fixed surface of long side x short side pixels (480 x 320 until
// the start-up reports the real surface size) shown in one of four orientations. Width and height
// follow the orientation: the short side is the width in the portrait orientations (1, 2), the long
// side otherwise. A resolution change can only turn the screen: a request of the native size in the
// other shape switches between portrait (1) and landscape left (3). Every applied resolution sets
// the render manager's window rectangle and is saved in the player preferences
// ("Screenmanager Resolution Width", "Screenmanager Resolution Height",
// "Screenmanager Is Fullscreen mode").
#pragma once
#include "Runtime/Camera/ScreenManager.h"

class ScreenManagerIPhone : public ScreenManager
{
public:
    ScreenManagerIPhone() = default;

    // Orientation from the requested size (see above), then window rectangle and preferences.
    // The full-screen flag and refresh rate are not used; answers true.
    bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate) override;
    // (short side, long side, 60) whatever the orientation.
    Resolution GetCurrentResolution() const override;
    int GetWidth() const override;
    int GetHeight() const override;
    // Ignores the current orientation and values outside 0-4; otherwise stores it and applies the
    // new orientation's size (full screen, 60 Hz).
    void SetScreenOrientation(int orientation) override;

    // A landscape orientation on a surface that is wider than tall (a desktop window) needs no turn
    // (landscape left) or a half turn (landscape right); everything else turns as on the handheld,
    // whose surface is portrait.
    int GetSurfaceOrientation() const override;

    // The surface size: the larger value becomes the long side (so (320, 480) and (480, 320) store
    // the same pair); a wider than tall surface is remembered as landscape.
    void SetScreenDimensions(int width, int height);
    int GetLongSide() const { return m_LongSide; }
    int GetShortSide() const { return m_ShortSide; }

private:
    int m_LongSide = 480;
    int m_ShortSide = 320;
    bool m_LandscapeSurface = false;
};
