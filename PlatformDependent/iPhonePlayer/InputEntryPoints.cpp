#include "PlatformDependent/iPhonePlayer/InputEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"

namespace
{
float sInputScaleFactor = 1.0f;
}

void QueltSendTouchesBegin(const PlatformTouchSet& touches, const PlatformTouchSet& allTouches)
{
    iphone::OnProcessTouchEvents(touches, allTouches);
}

void QueltSendTouchesMoved(const PlatformTouchSet& touches, const PlatformTouchSet& allTouches)
{
    iphone::OnProcessTouchEvents(touches, allTouches);
}

void QueltSendTouchesEnded(const PlatformTouchSet& touches, const PlatformTouchSet& allTouches)
{
    iphone::OnProcessTouchEvents(touches, allTouches);
}

void QueltSendTouchesCancelled(const PlatformTouchSet& touches, const PlatformTouchSet& allTouches)
{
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
