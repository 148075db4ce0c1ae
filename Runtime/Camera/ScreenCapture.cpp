/*
 * Screen reads go through ReadScreenRectangle, which maps the corners of a window rectangle to the
 * turned surface, reads that block once, and then finds the source of each window pixel with the
 * same WindowPixelToSurface mapping. InstallScreenCaptureHooks puts UpdateCaptureScreenshot into
 * the frame loop, where it takes the queued path, reads the window into an image and encodes it as
 * PNG. A failed step is logged and the request is not retried.
 */
#include "Runtime/Camera/ScreenCapture.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ScreenManager.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/PNGEncoding.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Misc/SystemServices.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const char* const kSourceFile = "Runtime/Camera/ScreenCapture";

// The game's window size: the screen manager's, else the render manager's window.
void WindowSize(int& width, int& height)
{
    width = height = 0;
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        width = screen->GetWidth();
        height = screen->GetHeight();
    }
    // One missing side is enough to replace both. If no source gives a size, both stay 0, and
    // ReadScreenRectangle then finds no surface pixels and delivers a transparent image.
    if ((width <= 0 || height <= 0) && GetRenderManager() != nullptr)
    {
        width = (int)GetRenderManager()->GetWindowRect().width;
        height = (int)GetRenderManager()->GetWindowRect().height;
    }
}

bool IsLandscape(int orientation)
{
    return orientation == kLandscapeLeft || orientation == kLandscapeRight;
}
} // namespace

void WindowPixelToSurface(int orientation, int windowWidth, int windowHeight, int x, int y, int& surfaceX,
                          int& surfaceY)
{
    // The projection is turned about the viewport's centre: +90 degrees for landscape right, -90 for
    // landscape left, 180 upside down; the surface is the window with its sides swapped when turned
    // by 90 degrees.
    switch (orientation)
    {
    // In a 480 x 320 window, pixel (0, 0) lands on surface pixel (319, 0) and (479, 319) on (0,
    // 479). The -1 is needed because pixels count from 0.
    case kLandscapeRight:
        surfaceX = windowHeight - 1 - y;
        surfaceY = x;
        break;
    case kLandscapeLeft:
        surfaceX = y;
        surfaceY = windowWidth - 1 - x;
        break;
    case kPortraitUpsideDown:
        surfaceX = windowWidth - 1 - x;
        surfaceY = windowHeight - 1 - y;
        break;
    default:
        surfaceX = x;
        surfaceY = y;
        break;
    }
}

bool ReadScreenRectangle(int x, int y, int width, int height, ImageReference& destination)
{
    if (device == nullptr || width <= 0 || height <= 0 || destination.GetWidth() != width ||
        destination.GetHeight() != height)
        return false;
    const int orientation = GetSurfaceScreenOrientation();
    int windowWidth, windowHeight;
    WindowSize(windowWidth, windowHeight);
    const int surfaceWidth = IsLandscape(orientation) ? windowHeight : windowWidth;
    const int surfaceHeight = IsLandscape(orientation) ? windowWidth : windowHeight;

    // The surface pixels of the rectangle's corners bound what must be read, clipped to the surface.
    int corners[4][2];
    const int cornerX[4] = {x, x + width - 1, x, x + width - 1};
    const int cornerY[4] = {y, y, y + height - 1, y + height - 1};
    for (int i = 0; i < 4; ++i)
        WindowPixelToSurface(orientation, windowWidth, windowHeight, cornerX[i], cornerY[i], corners[i][0],
                             corners[i][1]);
    // Quarter and half turns keep the rectangle's sides parallel to the axes, so its corners are
    // enough. For landscape right in a 480 x 320 window, x 10 to 109 and y 20 to 69 become surface
    // x 250 to 299 and y 10 to 109: a 50 x 100 block for a 100 x 50 rectangle.
    int left = corners[0][0], right = corners[0][0], bottom = corners[0][1], top = corners[0][1];
    for (int i = 1; i < 4; ++i)
    {
        left = std::min(left, corners[i][0]);
        right = std::max(right, corners[i][0]);
        bottom = std::min(bottom, corners[i][1]);
        top = std::max(top, corners[i][1]);
    }
    left = std::max(left, 0);
    bottom = std::max(bottom, 0);
    right = std::min(right, surfaceWidth - 1);
    top = std::min(top, surfaceHeight - 1);

    Image window(width, height, kTexFormatRGBA32);
    if (window.GetImageData() == nullptr)
        return false;
    window.ClearImage(ColorRGBA32(0, 0, 0, 0), ImageReference::kClearAll);
    // The edges are inclusive, so left > right means that nothing overlaps; the cleared image is
    // then delivered and the call still succeeds.
    if (left <= right && bottom <= top)
    {
        const int readWidth = right - left + 1;
        const int readHeight = top - bottom + 1;
        std::vector<uint8_t> surface((size_t)readWidth * readHeight * 4);
        // Returning here leaves the destination as it was, since only the blit at the end writes
        // it.
        if (!device->CaptureScreenshot(left, bottom, readWidth, readHeight, surface.data()))
            return false;
        for (int row = 0; row < height; ++row)
        {
            uint8_t* out = window.GetRowPtr(row);
            for (int column = 0; column < width; ++column)
            {
                int sx, sy;
                WindowPixelToSurface(orientation, windowWidth, windowHeight, x + column, y + row, sx, sy);
                if (sx < left || sx > right || sy < bottom || sy > top)
                    continue;
                // Rows are packed without padding, 4 bytes a pixel, starting at the block's lower
                // left corner. In a 50 pixel wide block that starts at (250, 10), surface pixel
                // (299, 10) is at byte (0 * 50 + 49) * 4 = 196.
                std::memcpy(out + column * 4, &surface[((size_t)(sy - bottom) * readWidth + (sx - left)) * 4],
                            4);
            }
        }
    }
    destination.BlitImage(window, ImageReference::kBlitCopy);
    return true;
}

void UpdateCaptureScreenshot()
{
    const std::string request = TakeQueuedScreenshot();
    if (request.empty())
        return;
    RenderManager* manager = GetRenderManager();
    const Rectf window = manager != nullptr ? manager->GetWindowRect() : Rectf();
    const int width = (int)window.width;
    const int height = (int)window.height;
    Image image(width, height, kTexFormatRGB24);
    if (image.GetImageData() == nullptr ||
        !ReadScreenRectangle((int)window.x, (int)window.y, width, height, image))
    {
        QUELT_LOG("Failed to capture screen shot", kSourceFile, kLogModeError);
        return;
    }
    if (!ConvertImageToPNGFile(image, request))
        QUELT_LOG("Failed to store screen shot", kSourceFile, kLogModeError);
}

void InstallScreenCaptureHooks()
{
    // The table is read, changed and written back so that entries set by others survive. Requests
    // are announced only once the entry that serves them is in place.
    PlayerLoopHooks loop = GetPlayerLoopHooks();
    loop.updateCaptureScreenshot = &UpdateCaptureScreenshot;
    SetPlayerLoopHooks(loop);
    SetScreenshotCaptureInstalled(true);
}

void FinishAllCaptureScreenshot()
{
    TakeQueuedScreenshot();
}
