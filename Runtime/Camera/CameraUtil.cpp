#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ScreenManager.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include <cmath>
#include <utility>

namespace
{
int RoundSize(float size)
{
    const float rounded = size + 0.5f;
    return rounded > 0.0f ? static_cast<int>(rounded) : 0;
}

int GetScreenHeight()
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        return screen->GetHeight();
    if (RenderManager* manager = GetRenderManager())
        return static_cast<int>(manager->GetWindowRect().height);
    return 0;
}
} // namespace

void RectfToViewport(const Rectf& rect, int out[4])
{
    out[0] = static_cast<int>(std::floor(rect.x + 0.5f));
    out[1] = static_cast<int>(std::floor(rect.y + 0.5f));
    out[2] = RoundSize(rect.width);
    out[3] = RoundSize(rect.height);
}

int GetCurrentScreenOrientation()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen ? screen->GetScreenOrientation() : kPortrait;
}

bool IsRenderTextureActive()
{
    return GfxDeviceServices::IsRenderTextureActive();
}

void FlipScreenRectIfNeeded(const GfxDevice& device, int rect[4])
{
    if (IsRenderTextureActive())
        return;
    if (!device.UsesOpenGLTextureCoords() || device.GetInvertProjectionMatrix())
    {
        if (rect[3] < 0)
            rect[3] = -rect[3];
        rect[1] = GetScreenHeight() - (rect[1] + rect[3]);
    }
    const int orientation = GetCurrentScreenOrientation();
    if (orientation == kLandscapeLeft || orientation == kLandscapeRight)
    {
        std::swap(rect[0], rect[1]);
        std::swap(rect[2], rect[3]);
    }
}

void SetGLViewport(GfxDevice& device, const Rectf& rect)
{
    int viewport[4];
    RectfToViewport(rect, viewport);
    FlipScreenRectIfNeeded(device, viewport);
    device.SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}
