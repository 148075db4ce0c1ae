// Runtime/GUI/GUIClipDevice.h
// The device side of GUI clipping: the repaint's viewport and pixel projection for the innermost clip,
// and the clip rectangle's texture matrix. The matrix lives in the global shader properties under
// "_GUIClipTextureMatrix", where a texture environment with that matrix name reads it: a position
// (x, y) in the clip's local coordinates gets u = 1/16 + (14/16)(x - rect.x) / rect.width and
// v = 1/16 + (14/16)(y - rect.y) / rect.height, the visible rectangle covering exactly the opaque
// 14 x 14 interior of a 16 x 16 clip texture. The clip rectangle's accessors are `GUIStyle` statics
// (Runtime/GUI/GUIStyle.h) defined in this module's source.
#pragma once
#include "Runtime/GUI/GUIStyle.h"

// Fills GUIClipDeviceHooks with this side's repaint set-up (player start-up).
void InstallGUIClipDevice();
