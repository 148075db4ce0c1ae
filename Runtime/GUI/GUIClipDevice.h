// Runtime/GUI/GUIClipDevice.h
// The device side of GUI clipping: the repaint's viewport and pixel projection for the innermost clip,
// and the clip rectangle's texture matrix. The matrix lives in the global shader properties under
// "_GUIClipTextureMatrix", where a texture environment with that matrix name reads it: a position
// (x, y) in the clip's local coordinates gets u = 1/16 + (14/16)(x - rect.x) / rect.width and
// v = 1/16 + (14/16)(y - rect.y) / rect.height, the visible rectangle covering exactly the opaque
// 14 x 14 interior of a 16 x 16 clip texture.
#pragma once
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

class Texture2D;

namespace GUIStyle
{
// Keeps the rectangle and writes its texture matrix; an empty rectangle maps everything outside the
// opaque interior (nothing is drawn) instead of producing an infinite matrix.
void SetGUIClipRect(const Rectf& rect);
const Rectf& GetGUIClipRect();
// The clip texture once built (null before).
Texture2D* GetGUIClipTexture();
// The texture matrix of the last clip rectangle.
Matrix4x4f CalculateGUIClipTextureMatrix(const Rectf& rect);
} // namespace GUIStyle

// Fills GUIClipDeviceHooks with this side's repaint set-up (player start-up).
void InstallGUIClipDevice();
