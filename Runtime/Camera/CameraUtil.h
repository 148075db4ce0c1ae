// Runtime/Camera/CameraUtil.h
// Pixel rectangles for the device: rounding a float rectangle to integer pixels, flipping a pixel
// rectangle into the device's framebuffer orientation, and setting the device viewport from a
// rectangle. The screen orientation and height come from the screen manager (portrait and the
// render manager's window height while none exists); whether a render texture is active comes from
// the device hooks. Main thread only.
#pragma once
#include "Runtime/Math/Rect.h"

class GfxDevice;

// x and y rounded to the nearest integer (halves up: floor(v + 0.5)); width and height as the
// integer part of v + 0.5, negative sizes giving 0. out = {x, y, width, height}.
void RectfToViewport(const Rectf& rect, int out[4]);

// While the screen is the target: on a device without OpenGL texture coordinates or with an inverted
// projection, y becomes screen height - (y + height); then in the landscape orientations (3, 4) x and
// y, and width and height, are swapped. Nothing while a render texture is active.
void FlipScreenRectIfNeeded(const GfxDevice& device, int rect[4]);

// RectfToViewport, FlipScreenRectIfNeeded, then the device viewport.
void SetGLViewport(GfxDevice& device, const Rectf& rect);

// The screen manager's orientation (1 portrait while none exists).
int GetCurrentScreenOrientation();
// Whether a render texture is the active target (the device hooks).
bool IsRenderTextureActive();
