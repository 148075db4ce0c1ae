// Runtime/Camera/ScreenManager.h
// The screen's size and orientation, and the requests that change them. The screen manager is a
// plain process-wide object (not an engine Object): InitScreenManager creates the device's subclass
// (ScreenManagerIPhone.h), ReleaseScreenManager deletes it, GetScreenManager reaches it.
//
// Resolution and full-screen requests are only stored; the frame loop applies them once per frame,
// after the device's end of frame, through SetRequestedResolution (so two requests in one frame leave
// only the last, and a request with width or height -1 is never applied).
//
// What the screen manager needs of the rendering side (the render manager's window rectangle, the
// graphics capabilities' full-screen rule) comes through ScreenManagerHooks; the render manager and
// the player each set only their own entry. Unset hooks do nothing and allow full screen. Main thread
// only.
#pragma once
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/HookTable.h"
#include <vector>

// 0 not set, 1 portrait, 2 portrait upside down, 3 landscape left, 4 landscape right.
enum ScreenOrientation
{
    kScreenOrientationUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4
};

// Bits of the orientations scripts allow for automatic rotation (stored and reported only).
enum EnabledOrientation
{
    kAutorotateToPortrait = 1,
    kAutorotateToPortraitUpsideDown = 2,
    kAutorotateToLandscapeLeft = 4,
    kAutorotateToLandscapeRight = 8
};

struct Resolution
{
    int width = 0;
    int height = 0;
    int refreshRate = 0;
};

struct ScreenManagerHooks
{
    // The render manager's window rectangle, with the rectangle of the whole surface.
    void (*setWindowRect)(const Rectf& window, const Rectf& fullSurface) = nullptr;
    // True when the graphics capabilities forbid full screen.
    bool (*isFullScreenForbidden)() = nullptr;
};
// Installs the table (copied). Areas that share it get it first and change only their own entries.
void SetScreenManagerHooks(const ScreenManagerHooks& hooks);
const ScreenManagerHooks& GetScreenManagerHooks();
// The table's entries: whether the player fills each, and what an absent one answers (HookTable.h).
#define QUELT_SCREEN_MANAGER_HOOK_ENTRIES(ENTRY, T)                                                          \
    ENTRY(T, setWindowRect, Player, "nothing")                                                               \
    ENTRY(T, isFullScreenForbidden, Player, "false")
QUELT_HOOK_TABLE_COVERS(ScreenManagerHooks, QUELT_SCREEN_MANAGER_HOOK_ENTRIES);

namespace ScreenManagerServices
{
void SetWindowRect(const Rectf& window, const Rectf& fullSurface); // absent: nothing
bool IsFullScreenForbidden();                                      // absent: false
} // namespace ScreenManagerServices

class ScreenManager
{
public:
    ScreenManager() = default;
    virtual ~ScreenManager() = default;

    // Applies the pending resolution request, then the pending full-screen switch.
    virtual void SetRequestedResolution();
    // Changes the resolution now; the base cannot, and answers false.
    virtual bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate);
    // The supported resolutions: none.
    virtual std::vector<Resolution> GetResolutions(int maximumDepth, bool) const;
    // (width, height, refresh rate 0).
    virtual Resolution GetCurrentResolution() const;
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool) {}
    virtual bool GetLockCursor() const { return false; }
    virtual void SetLockCursor(bool) {}
    virtual bool GetAllowLayeredRendering() const { return true; }
    virtual void SetAllowLayeredRendering(bool) {}
    virtual bool GetIsFocused() const { return true; }
    virtual void SetIsFocused(bool) {}
    virtual int GetWidth() const { return m_Width; }
    virtual int GetHeight() const { return m_Height; }
    virtual bool IsFullScreen() const { return m_FullScreen; }
    virtual int GetScreenOrientation() const { return m_ScreenOrientation; }
    // The turn that drawing and touches need on the physical surface, as an orientation: the same as
    // the screen orientation unless the surface itself already stands in another shape.
    virtual int GetSurfaceOrientation() const { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(int orientation) { m_ScreenOrientation = orientation; }
    virtual void SetupScreenManagerEditor(int width, int height);

    // Stores a resolution request; nothing changes until SetRequestedResolution.
    void RequestResolution(int width, int height, bool fullScreen, int refreshRate);
    // Stores a full-screen-only request.
    void RequestSetFullscreen(bool fullScreen);
    // Switches full screen now at the current size (refresh rate 0), unless it already is in that
    // mode; counts as false when the graphics capabilities forbid full screen.
    void SetIsFullScreenImmediate(bool fullScreen);
    // Stores the flag, then re-applies the cursor visibility that GetShowCursor reports.
    void SetCursorInsideWindow(bool inside);
    bool GetCursorInsideWindow() const { return m_CursorInWindow; }
    // Stores the flag; forbidding the lock also unlocks the cursor.
    void SetAllowCursorLock(bool allow);
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }
    // Sets or clears the given EnabledOrientation bits.
    void SetIsOrientationEnabled(int orientations, bool enabled);
    bool GetIsOrientationEnabled(int orientations) const
    {
        return (m_EnabledOrientations & orientations) != 0;
    }
    int GetEnabledOrientations() const { return m_EnabledOrientations; }

protected:
    int m_RequestedWidth = -1; // -1: no request
    int m_RequestedHeight = -1;
    bool m_RequestedFullscreen = false;
    int m_RequestedFullscreenSwitch = -1; // -1 none, 0 off, 1 on
    int m_RequestedRefreshRate = -1;
    bool m_AllowCursorLock = true;
    bool m_CursorInWindow = false;
    bool m_FullScreen = false;
    int m_Width = 0;
    int m_Height = 0;
    int m_EnabledOrientations = 15;
    int m_ScreenOrientation = kPortrait;
};

// Creates the device's screen manager (replacing one that exists).
void InitScreenManager();
void ReleaseScreenManager();
// The screen manager; InitScreenManager must have run.
ScreenManager& GetScreenManager();
// Null before InitScreenManager and after ReleaseScreenManager.
ScreenManager* GetScreenManagerPtr();
