// Texture2D::ReadPixels: the current render target back into a texture's pixels. It lives with the
// cameras because a read from the screen is relative to the render manager's window.
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderTexture.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>

namespace
{
const char* const kSourceFile = "Runtime/Graphics/Texture2D";
}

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
    if (RenderTexture::GetActive() == nullptr)
    {
        if (RenderManager* manager = GetRenderManager())
        {
            x = static_cast<int>(static_cast<float>(x) + manager->GetWindowRect().x);
            y = static_cast<int>(static_cast<float>(y) + manager->GetWindowRect().y);
        }
    }
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    // The destination rectangle is clipped on every side: a negative or past-the-end destination would
    // otherwise have the device write outside the texture's pixels.
    if (destX < 0)
    {
        width += destX;
        x -= destX;
        destX = 0;
    }
    if (destY < 0)
    {
        height += destY;
        y -= destY;
        destY = 0;
    }
    if (width + destX > GetDataWidth())
        width = GetDataWidth() - destX;
    if (height + destY > GetDataHeight())
        height = GetDataHeight() - destY;
    if (width <= 0 || height <= 0 || device == nullptr)
        return;

    device->ReadbackImage(view, x, y, width, height, destX, destY);
    if (flipped)
    {
        ImageReference region = view.ClipImage(destX, destY, width, height);
        region.FlipImageY();
    }
    if (rebuildMipMaps && m_MipMap)
        RebuildMipMap();
}
