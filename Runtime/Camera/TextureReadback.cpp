// Texture2D::ReadPixels: the current render target back into a texture's pixels. It lives with the
// cameras because a read from the screen is relative to the render manager's window.
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderTexture.h"
#include "Runtime/Camera/ScreenCapture.h"
#include "Runtime/Camera/ScreenManager.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace
{
const char* const kSourceFile = "Runtime/Graphics/Texture2D";
// 2^31: shifted screen coordinates outside [-2^31, 2^31) are no int.
constexpr float kIntRange = 2147483648.0f;

void RefuseRectangle(int instanceID)
{
    QUELT_LOG("ReadPixels: the rectangle lies beyond the range of pixel coordinates", kSourceFile,
              kLogModeError, instanceID);
}
} // namespace

void Texture2D::ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, bool flipped,
                           bool rebuildMipMaps)
{
    if (image >= m_ImageCount)
    {
        char text[128];
        std::snprintf(text, sizeof(text), "ReadPixels called on undefined image %d (valid values are 0 - %d",
                      image, m_ImageCount - 1);
        QUELT_LOG(text, kSourceFile, kLogModeError, GetInstanceID());
        return;
    }
    if (m_TextureFormat != kTexFormatARGB32 && m_TextureFormat != kTexFormatRGB24)
    {
        QUELT_LOG("Unsupported image format - the texture needs to be ARGB32 or RGB24", kSourceFile,
                  kLogModeError, GetInstanceID());
        return;
    }
    ImageReference view;
    if (image < 0 || !GetWriteImageReference(&view, image, 0))
    {
        QUELT_LOG("Unable to retrieve image reference", kSourceFile, kLogModeError, GetInstanceID());
        return;
    }
    // The rectangle is worked out in 64 bits: a script's coordinates near the int range would overflow
    // the sums below.
    long long left = x, bottom = y, readWidth = width, readHeight = height, toX = destX, toY = destY;
    if (RenderTexture::GetActive() == nullptr)
    {
        if (RenderManager* manager = GetRenderManager())
        {
            const float shiftedX = static_cast<float>(x) + manager->GetWindowRect().x;
            const float shiftedY = static_cast<float>(y) + manager->GetWindowRect().y;
            if (!(shiftedX >= -kIntRange && shiftedX < kIntRange && shiftedY >= -kIntRange &&
                  shiftedY < kIntRange))
            {
                RefuseRectangle(GetInstanceID());
                return;
            }
            left = static_cast<long long>(shiftedX);
            bottom = static_cast<long long>(shiftedY);
        }
    }
    if (left < 0)
    {
        readWidth += left;
        left = 0;
    }
    if (bottom < 0)
    {
        readHeight += bottom;
        bottom = 0;
    }
    // The destination rectangle is clipped on every side: a negative or past-the-end destination would
    // otherwise have the device write outside the texture's pixels.
    if (toX < 0)
    {
        readWidth += toX;
        left -= toX;
        toX = 0;
    }
    if (toY < 0)
    {
        readHeight += toY;
        bottom -= toY;
        toY = 0;
    }
    readWidth = std::min<long long>(readWidth, GetDataWidth() - toX);
    readHeight = std::min<long long>(readHeight, GetDataHeight() - toY);
    if (readWidth <= 0 || readHeight <= 0 || device == nullptr)
        return;
    // What is left fits the texture; its source must also lie within pixel coordinates.
    if (left + readWidth > std::numeric_limits<int>::max() ||
        bottom + readHeight > std::numeric_limits<int>::max())
    {
        RefuseRectangle(GetInstanceID());
        return;
    }
    x = static_cast<int>(left);
    y = static_cast<int>(bottom);
    width = static_cast<int>(readWidth);
    height = static_cast<int>(readHeight);
    destX = static_cast<int>(toX);
    destY = static_cast<int>(toY);

    // A turned screen: each window pixel is fetched from where the pre-rotation drew it.
    const bool turnedScreen =
        RenderTexture::GetActive() == nullptr && GetSurfaceScreenOrientation() != kPortrait;
    if (turnedScreen)
    {
        ImageReference region = view.ClipImage(destX, destY, width, height);
        if (region.GetWidth() != width || region.GetHeight() != height ||
            !ReadScreenRectangle(x, y, width, height, region))
            return;
    }
    else
        device->ReadbackImage(view, x, y, width, height, destX, destY);
    if (flipped)
    {
        ImageReference region = view.ClipImage(destX, destY, width, height);
        region.FlipImageY();
    }
    if (rebuildMipMaps && m_MipMap)
        RebuildMipMap();
}
