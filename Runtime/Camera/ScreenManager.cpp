/*
 * One process-wide screen manager is held in a static pointer, next to a table of function
 * pointers through which it reaches the rendering side. The Request methods store what is wanted,
 * and SetRequestedResolution later turns it into calls of the virtual SetResolutionImmediate. That
 * method changes nothing in this base class, so a real change needs a subclass that overrides it.
 */
#include "Runtime/Camera/ScreenManager.h"
#include "Runtime/Camera/ScreenManagerIPhone.h"

namespace
{
ScreenManager* s_ScreenManager = nullptr;
}

namespace
{
ScreenManagerHooks s_ScreenManagerHooks;
}

void SetScreenManagerHooks(const ScreenManagerHooks& hooks)
{
    s_ScreenManagerHooks = hooks;
}

const ScreenManagerHooks& GetScreenManagerHooks()
{
    return s_ScreenManagerHooks;
}

namespace ScreenManagerServices
{
void SetWindowRect(const Rectf& window, const Rectf& fullSurface)
{
    if (s_ScreenManagerHooks.setWindowRect)
        s_ScreenManagerHooks.setWindowRect(window, fullSurface);
}

bool IsFullScreenForbidden()
{
    return s_ScreenManagerHooks.isFullScreenForbidden && s_ScreenManagerHooks.isFullScreenForbidden();
}
} // namespace ScreenManagerServices

void ScreenManager::SetRequestedResolution()
{
    // The order matters when both kinds of request are pending: after a request for 800 x 600
    // windowed and a switch to full screen, the size is applied first, and the switch then uses
    // the size that GetWidth and GetHeight report by then.
    if (m_RequestedWidth != -1 && m_RequestedHeight != -1)
    {
        SetResolutionImmediate(m_RequestedWidth, m_RequestedHeight, m_RequestedFullscreen,
                               m_RequestedRefreshRate);
        m_RequestedWidth = -1;
        m_RequestedHeight = -1;
    }
    if (m_RequestedFullscreenSwitch != -1)
    {
        SetIsFullScreenImmediate(m_RequestedFullscreenSwitch == 1);
        m_RequestedFullscreenSwitch = -1;
    }
}

bool ScreenManager::SetResolutionImmediate(int, int, bool, int)
{
    return false;
}

std::vector<Resolution> ScreenManager::GetResolutions(int, bool) const
{
    return {};
}

Resolution ScreenManager::GetCurrentResolution() const
{
    Resolution resolution;
    resolution.width = GetWidth();
    resolution.height = GetHeight();
    resolution.refreshRate = 0;
    return resolution;
}

void ScreenManager::SetupScreenManagerEditor(int width, int height)
{
    m_Width = width;
    m_Height = height;
}

void ScreenManager::RequestResolution(int width, int height, bool fullScreen, int refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullscreen = fullScreen;
    m_RequestedRefreshRate = refreshRate;
}

void ScreenManager::RequestSetFullscreen(bool fullScreen)
{
    m_RequestedFullscreenSwitch = fullScreen ? 1 : 0;
}

void ScreenManager::SetIsFullScreenImmediate(bool fullScreen)
{
    // A forbidden request for full screen becomes one for windowed mode, so it can also end a full
    // screen that is active.
    if (ScreenManagerServices::IsFullScreenForbidden())
        fullScreen = false;
    if (IsFullScreen() == fullScreen)
        return;
    SetResolutionImmediate(GetWidth(), GetHeight(), fullScreen, 0);
}

void ScreenManager::SetCursorInsideWindow(bool inside)
{
    m_CursorInWindow = inside;
    SetShowCursor(GetShowCursor());
}

void ScreenManager::SetAllowCursorLock(bool allow)
{
    m_AllowCursorLock = allow;
    if (!allow)
        SetLockCursor(false);
}

void ScreenManager::SetIsOrientationEnabled(int orientations, bool enabled)
{
    // Clearing upside down (2) from the initial 15 gives 13 and leaves the other three bits set.
    if (enabled)
        m_EnabledOrientations |= orientations;
    else
        m_EnabledOrientations &= ~orientations;
}

void InitScreenManager()
{
    // Deleting null does nothing, so the first call needs no check. References taken from
    // GetScreenManager before this call are invalid after it.
    delete s_ScreenManager;
    s_ScreenManager = new ScreenManagerIPhone();
}

void ReleaseScreenManager()
{
    delete s_ScreenManager;
    s_ScreenManager = nullptr;
}

ScreenManager& GetScreenManager()
{
    return *s_ScreenManager;
}

ScreenManager* GetScreenManagerPtr()
{
    return s_ScreenManager;
}
