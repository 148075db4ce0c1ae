/*
 * Derives the reported width and height from two stored side lengths and the current orientation,
 * so turning the screen never changes the sides. SetScreenOrientation stores the new value first
 * and then passes the resulting size to SetResolutionImmediate. That method may adjust the
 * orientation, then publishes the window rectangles and saves the size, so both follow the final
 * orientation.
 */
#include "Runtime/Camera/ScreenManagerIPhone.h"
#include "Runtime/Input/PlayerPrefs.h"
#include <algorithm>

namespace
{
bool IsPortrait(int orientation)
{
    return orientation == kPortrait || orientation == kPortraitUpsideDown;
}
} // namespace

int ScreenManagerIPhone::GetWidth() const
{
    return IsPortrait(m_ScreenOrientation) ? m_ShortSide : m_LongSide;
}

int ScreenManagerIPhone::GetHeight() const
{
    return IsPortrait(m_ScreenOrientation) ? m_LongSide : m_ShortSide;
}

Resolution ScreenManagerIPhone::GetCurrentResolution() const
{
    Resolution resolution;
    resolution.width = m_ShortSide;
    resolution.height = m_LongSide;
    resolution.refreshRate = 60;
    return resolution;
}

int ScreenManagerIPhone::GetSurfaceOrientation() const
{
    if (!m_LandscapeSurface)
        return m_ScreenOrientation;
    if (m_ScreenOrientation == kLandscapeLeft)
        return kPortrait;
    if (m_ScreenOrientation == kLandscapeRight)
        return kPortraitUpsideDown;
    return m_ScreenOrientation;
}

void ScreenManagerIPhone::SetScreenDimensions(int width, int height)
{
    // Only the fields change here; the window rectangle and preferences follow at the next
    // SetResolutionImmediate. A square surface does not count as landscape.
    m_LongSide = std::max(width, height);
    m_ShortSide = std::min(width, height);
    m_LandscapeSurface = width > height;
}

void ScreenManagerIPhone::SetScreenOrientation(int orientation)
{
    // 0 passes this check and, not being portrait, is sized as landscape.
    if (orientation == m_ScreenOrientation || orientation < 0 || orientation > kLandscapeRight)
        return;
    m_ScreenOrientation = orientation;
    SetResolutionImmediate(GetWidth(), GetHeight(), true, 60);
}

bool ScreenManagerIPhone::SetResolutionImmediate(int width, int height, bool, int)
{
    const bool nativeWidth = width == m_LongSide || width == m_ShortSide;
    const bool nativeHeight = height == m_LongSide || height == m_ShortSide;
    if (nativeWidth && nativeHeight)
    {
        // With sides 480 and 320 in portrait, a request for 480 x 320 gives 480 > 320 and selects
        // landscape left. A width equal to the current one changes nothing, which lets landscape
        // right and upside-down portrait survive the call from SetScreenOrientation.
        if (width > GetWidth())
            m_ScreenOrientation = kLandscapeLeft;
        if (width < GetWidth())
            m_ScreenOrientation = kPortrait;
    }
    else
    {
        // A size that is not native never swaps portrait and landscape; it only replaces a flipped
        // orientation with the unflipped one of the same shape.
        if (width > height && m_ScreenOrientation == kLandscapeRight)
            m_ScreenOrientation = kLandscapeLeft;
        if (width < height && m_ScreenOrientation == kPortraitUpsideDown)
            m_ScreenOrientation = kPortrait;
    }

    ScreenManagerServices::SetWindowRect(
        Rectf(0.0f, 0.0f, static_cast<float>(GetWidth()), static_cast<float>(GetHeight())),
        Rectf(0.0f, 0.0f, static_cast<float>(m_ShortSide), static_cast<float>(m_LongSide)));

    // One write for the three keys (each write replaces the whole file and waits for the disk).
    PlayerPrefs::SetInts({{"Screenmanager Resolution Width", GetWidth()},
                          {"Screenmanager Resolution Height", GetHeight()},
                          {"Screenmanager Is Fullscreen mode", IsFullScreen() ? 1 : 0}});
    return true;
}
