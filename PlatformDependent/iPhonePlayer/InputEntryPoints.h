// PlatformDependent/iPhonePlayer/InputEntryPoints.h
// The input entry points the application shell calls (main thread): the four touch entries, each
// passing the touches that changed and the event's set of all touches to the touch table (the phase
// is read from each touch), the accelerometer entry, and the factor between view points and surface
// pixels that touch locations are multiplied by (1.0 until the shell sets it).
#pragma once
#include "PlatformDependent/iPhonePlayer/PlatformDevice.h"

void QueltSendTouchesBegin(const PlatformTouchSet& touches, const PlatformTouchSet& allTouches);
void QueltSendTouchesMoved(const PlatformTouchSet& touches, const PlatformTouchSet& allTouches);
void QueltSendTouchesEnded(const PlatformTouchSet& touches, const PlatformTouchSet& allTouches);
void QueltSendTouchesCancelled(const PlatformTouchSet& touches, const PlatformTouchSet& allTouches);

// A view over the player's (a full-screen movie) takes the touches of all four entries instead of the
// touch table while its handler is set (null: none); `ended` for the touches-ended entry.
typedef void (*TouchCoverHandler)(const PlatformTouchSet& touches, bool ended);
void QueltSetTouchCover(TouchCoverHandler handler);

// One accelerometer sample: (x, y, z) in g and the shell's timestamp in seconds.
void QueltDidAccelerate(float x, float y, float z, double timestamp);

void QueltSetInputScaleFactor(float scale);
float QueltGetInputScaleFactor();
