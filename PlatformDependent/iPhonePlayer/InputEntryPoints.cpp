/*
 * Routes the shell's touch and accelerometer input to the iphone input functions. Each touch entry
 * first checks sTouchCover: while a handler is set, it gets the changed touches and the touch
 * table sees nothing, but accelerometer samples still go through. The scale factor is only kept
 * here; touches are forwarded unscaled.
 */
#include "PlatformDependent/iPhonePlayer/InputEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"

namespace
{
float sInputScaleFactor = 1.0f;
TouchCoverHandler sTouchCover = nullptr;
} // namespace

void QueltSetTouchCover(TouchCoverHandler handler)
{
    sTouchCover = handler;
}

void QueltSendTouchesBegin(const PlatformTouchSet& touches, const PlatformTouchSet& allTouches)
{
    if (sTouchCover != nullptr)
        return sTouchCover(touches, false);
    iphone::OnProcessTouchEvents(touches, allTouches);
}

void QueltSendTouchesMoved(const PlatformTouchSet& touches, const PlatformTouchSet& allTouches)
{
    if (sTouchCover != nullptr)
        return sTouchCover(touches, false);
    iphone::OnProcessTouchEvents(touches, allTouches);
}

void QueltSendTouchesEnded(const PlatformTouchSet& touches, const PlatformTouchSet& allTouches)
{
    if (sTouchCover != nullptr)
        return sTouchCover(touches, true);
    iphone::OnProcessTouchEvents(touches, allTouches);
}

void QueltSendTouchesCancelled(const PlatformTouchSet& touches, const PlatformTouchSet& allTouches)
{
    // A cancel reaches the cover with false, so only the touches-ended entry reports true.
    if (sTouchCover != nullptr)
        return sTouchCover(touches, false);
    iphone::OnProcessTouchEvents(touches, allTouches);
}

void QueltDidAccelerate(float x, float y, float z, double timestamp)
{
    iphone::OnDidAccelerate(Vector3f(x, y, z), timestamp);
}

void QueltSetInputScaleFactor(float scale)
{
    sInputScaleFactor = scale;
}

float QueltGetInputScaleFactor()
{
    return sInputScaleFactor;
}
