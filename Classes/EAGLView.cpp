#include "Classes/EAGLView.h"

#include "Classes/ShellPlayerEntryPoints.h"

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
    typedef void (*TouchEntry)(const PlatformTouchSet&, const PlatformTouchSet&);
    const ShellPlayerEntryPoints& player = GetShellPlayerEntryPoints();
    TouchEntry entry = nullptr;
    switch (event.type)
    {
    case GLESWindowEvent::kPointerDown:
        if (m_FingerDown)
            return true;
        m_FingerDown = true;
        m_Finger.phase = 0;
        m_Finger.tapCount = event.clicks;
        entry = player.sendTouchesBegin;
        break;
    case GLESWindowEvent::kPointerMove:
        if (!m_FingerDown)
            return true;
        m_Finger.phase = 1;
        entry = player.sendTouchesMoved;
        break;
    case GLESWindowEvent::kPointerUp:
        if (!m_FingerDown)
            return true;
        m_FingerDown = false;
        m_Finger.phase = 3;
        entry = player.sendTouchesEnded;
        break;
    default:
        return false;
    }

    // Window pixels to view points.
    const float toPointsX = static_cast<float>(m_Width) / static_cast<float>(m_Window->GetWidth());
    const float toPointsY = static_cast<float>(m_Height) / static_cast<float>(m_Window->GetHeight());
    const Vector2f location(event.x * toPointsX, event.y * toPointsY);
    m_Finger.previousLocation = event.type == GLESWindowEvent::kPointerDown ? location : m_Finger.location;
    m_Finger.location = location;
    m_Finger.timestamp = event.timestamp;

    if (entry != nullptr)
    {
        const PlatformTouchSet touches{&m_Finger};
        entry(touches, touches);
    }
    return true;
}
