// Runtime/Camera/ScreenCapture.h
// Reading the screen back in the game's orientation, and the screenshots scripts ask for.
//
// The screen is drawn on a surface that the device turns for the orientation (the projection is
// pre-rotated, Runtime/GfxDevice): in the landscape orientations a 480 x 320 game lives on a 320 x 480
// surface. A read of the screen names a rectangle of the game's window (pixels, origin at the bottom
// left); each of its pixels is fetched from where the pre-rotation put it on the surface. Pixels that
// fall outside the surface read as transparent black.
//
// Screenshots: Application.CaptureScreenshot queues a path (Runtime/Misc/SystemServices.h, which checks
// the name); at the end of the frame UpdateCaptureScreenshot takes the queue, captures the render
// manager's window once and writes it as an RGB PNG, top row first, under the last queued path (the
// last request of a frame wins). Failures are logged ("Failed to capture screen shot", "Failed to store
// screen shot") and the request is dropped. Main thread only.
#pragma once

class ImageReference;

// Reads the window rectangle into `destination` (its size must be width x height; any format the
// blitter converts to). False when there is no device, the size is empty or does not match.
bool ReadScreenRectangle(int x, int y, int width, int height, ImageReference& destination);

// The surface pixel that window pixel (x, y) is drawn on, for a window of windowWidth x windowHeight
// in `orientation` (1 portrait, 2 upside down, 3 landscape left, 4 landscape right).
void WindowPixelToSurface(int orientation, int windowWidth, int windowHeight, int x, int y, int& surfaceX,
                          int& surfaceY);

// The end of the frame: writes the screenshot requested during it, if any.
void UpdateCaptureScreenshot();
// Fills the frame loop's screenshot entry and tells the services that requests are now taken; the
// player's start-up calls it.
void InstallScreenCaptureHooks();
// Shutdown: drops requests that no frame's end took (screenshots are written as they are taken).
void FinishAllCaptureScreenshot();
