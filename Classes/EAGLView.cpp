/*
 * Turns mouse presses, mouse moves and held keys into touch events for the player. Pointer events
 * and key changes both end in SetFingers, which compares the wanted finger count with
 * m_FingerCount and sends the difference as moved, begun or ended touches. The button state, keys
 * and mouse position are kept between the two paths, so a key pressed during a hold acts at the
 * last mouse position. Creation checks the configuration and opens the window before a view is
 * handed out.
 */
#include "Classes/EAGLView.h"

#include "Classes/DesktopControls.h"
#include "Classes/ShellPlayerEntryPoints.h"

#include <algorithm>

#include <cmath>

namespace
{
ShellConfig s_Config;
}

void SetShellConfig(const ShellConfig& config)
{
    s_Config = config;
}

const ShellConfig& GetShellConfig()
{
    return s_Config;
}

std::unique_ptr<EAGLView> EAGLView::Create(const ShellConfig& config, std::string* error)
{
    // The scale is tested as "not greater than zero" so that a NaN is refused too.
    if (config.viewWidth <= 0 || config.viewHeight <= 0 || !(config.screenScale > 0.0f))
    {
        if (error != nullptr)
            *error = "the view size and screen scale must be positive";
        return nullptr;
    }
    std::unique_ptr<EAGLView> view(new EAGLView());
    view->m_Width = config.viewWidth;
    view->m_Height = config.viewHeight;
    view->m_ScreenScale = config.screenScale;
    // Rounded to the nearest pixel, not cut off: 333 points at a scale of 1.5 give 499.5, hence
    // 500 pixels.
    const int pixelWidth = static_cast<int>(std::lround(config.viewWidth * config.screenScale));
    const int pixelHeight = static_cast<int>(std::lround(config.viewHeight * config.screenScale));
    view->m_Window =
        GLESWindow::Create(config.windowMode, pixelWidth, pixelHeight, config.title.c_str(), error);
    if (view->m_Window == nullptr)
        return nullptr;
    return view;
}

bool EAGLView::HandlePointerEvent(const GLESWindowEvent& event)
{
    if (event.type != GLESWindowEvent::kPointerDown && event.type != GLESWindowEvent::kPointerMove &&
        event.type != GLESWindowEvent::kPointerUp)
        return false;
    const bool down = event.type == GLESWindowEvent::kPointerDown;
    if (down == m_PrimaryDown && event.type != GLESWindowEvent::kPointerMove)
        return true; // a second press or a release without a press
    if (!m_PrimaryDown && !down)
        return true; // a move without a press

    // Window pixels to view points.
    const float toPointsX = static_cast<float>(m_Width) / static_cast<float>(m_Window->GetWidth());
    const float toPointsY = static_cast<float>(m_Height) / static_cast<float>(m_Window->GetHeight());
    // With a 320-point view in a 640-pixel window the X factor is 0.5, so pixel 100 becomes point
    // 50.
    m_Location = Vector2f(event.x * toPointsX, event.y * toPointsY);
    m_PrimaryDown = event.type != GLESWindowEvent::kPointerUp;
    // Counts fingers from the button state just stored and the keys last given to UpdateHeldKeys.
    SetFingers(DesktopFingerCount(m_PrimaryDown, m_Keys), m_Location, event.timestamp,
               event.type == GLESWindowEvent::kPointerMove, event.clicks);
    return true;
}

void EAGLView::UpdateHeldKeys(const GLESHeldKeys& keys)
{
    const bool changed = !keys.SameKeys(m_Keys);
    // Stored even without a press, since the next press counts its fingers from these keys.
    m_Keys = keys;
    if (changed && m_PrimaryDown)
        SetFingers(DesktopFingerCount(true, keys), m_Location, keys.timestamp, false, 1);
}

Vector3f EAGLView::AdvanceTilt(double now)
{
    return m_Tilt.Advance(m_Keys, m_Width > m_Height, now);
}

void EAGLView::SetFingers(int count, const Vector2f& location, double timestamp, bool moved, int clicks)
{
    const ShellPlayerEntryPoints& player = GetShellPlayerEntryPoints();
    const int previous = m_FingerCount;
    // Sends slots `from` to `to` - 1 as changed and the first `allCount` slots as all; an empty
    // range sends nothing.
    auto send = [this](void (*entry)(const PlatformTouchSet&, const PlatformTouchSet&), int from, int to,
                       int allCount)
    {
        if (entry == nullptr || from >= to)
            return;
        PlatformTouchSet changed, all;
        for (int i = from; i < to; ++i)
            changed.push_back(&m_Fingers[i]);
        for (int i = 0; i < allCount; ++i)
            all.push_back(&m_Fingers[i]);
        entry(changed, all);
    };

    // Fingers fill the slots from 0 up, so the low slots stay and the high ones come and go.
    // `count` must not exceed kMaxFingers.
    const int staying = std::min(previous, count);
    if (moved && staying > 0)
    {
        for (int i = 0; i < staying; ++i)
        {
            m_Fingers[i].phase = 1;
            m_Fingers[i].previousLocation = m_Fingers[i].location;
            m_Fingers[i].location = location;
            m_Fingers[i].timestamp = timestamp;
        }
        send(player.sendTouchesMoved, 0, staying, previous);
    }
    if (count > previous)
    {
        for (int i = previous; i < count; ++i)
        {
            m_Fingers[i].phase = 0;
            m_Fingers[i].location = m_Fingers[i].previousLocation = location;
            m_Fingers[i].tapCount = i == 0 ? clicks : 1;
            m_Fingers[i].timestamp = timestamp;
        }
        // Going from one finger to two sends slot 1 as changed, and slots 0 and 1 as all.
        send(player.sendTouchesBegin, previous, count, count);
    }
    else if (count < previous)
    {
        // The ending fingers are still part of their own event's set.
        for (int i = count; i < previous; ++i)
        {
            m_Fingers[i].phase = 3;
            m_Fingers[i].previousLocation = m_Fingers[i].location;
            m_Fingers[i].location = location;
            m_Fingers[i].timestamp = timestamp;
        }
        send(player.sendTouchesEnded, count, previous, previous);
    }
    m_FingerCount = count;
}
