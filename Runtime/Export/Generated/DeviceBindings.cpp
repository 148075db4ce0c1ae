// Native bodies of the QueltEngine.iPhoneInput, iPhoneSettings and iPhoneUtils internal calls (tables:
// iPhoneInput.bindings, iPhoneSettings.bindings, iPhoneUtils.bindings): the touch table, the
// accelerometer, the screen orientation, the idle timer, the device's identity, movies and vibration.
#include "PlatformDependent/iPhonePlayer/LocationService.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/Camera/ScreenManager.h"
#include "Runtime/Export/Generated/ApplicationHooks.h"
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/Input/DeviceIdentifier.h"
#include "Runtime/Misc/DeviceInfo.h"
#include "Runtime/Misc/SystemServices.h"
#include "Runtime/Utilities/LogAssert.h"

void iPhoneInput_CUSTOM_GetTouch(SInt32 index, Touch& value)
{
    if (index < 0 || static_cast<unsigned>(index) >= GetTouchCount())
        RaiseMonoException("Index out of bounds.");
    if (!GetTouch(static_cast<unsigned>(index), value))
        RaiseMonoException("Internal error.");
}

void iPhoneInput_CUSTOM_GetAccelerationEvent(SInt32 index, Acceleration& value)
{
    if (index < 0 || static_cast<unsigned>(index) >= GetAccelerationCount())
        RaiseMonoException("Index out of bounds.");
    GetAcceleration(static_cast<unsigned long>(index), value);
}

// Without a screen manager (a tool hosting the runtime) the orientation reads 0 and is not set.
SInt32 iPhoneSettings_Get_Custom_PropScreenOrientation()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen ? screen->GetScreenOrientation() : 0;
}

MonoBoolean iPhoneSettings_Get_Custom_PropVerticalOrientation()
{
    return iPhoneSettings_Get_Custom_PropScreenOrientation() == kPortrait;
}

void iPhoneSettings_Set_Custom_PropVerticalOrientation(MonoBoolean value)
{
    iPhoneSettings_Set_Custom_PropScreenOrientation(value ? kPortrait : kLandscapeLeft);
}

namespace
{
// The colour's channels clamped to 0..1 and rounded to bytes; the movie itself is the player's.
void PlayMovieFromScripts(MonoString* path, const ColorRGBAf& background, SInt32 controlMode,
                          SInt32 scalingMode, bool isURL)
{
    if (GetApplicationHooks().playMovie == nullptr)
        return;
    ColorRGBA32 color;
    color.Set(background);
    GetApplicationHooks().playMovie(MonoStringToCpp(path), color, static_cast<unsigned>(controlMode),
                                    static_cast<unsigned>(scalingMode), isURL);
}
} // namespace

void iPhoneUtils_CUSTOM_PlayMovie(MonoString* path, ColorRGBAf& bgColor, SInt32 controlMode,
                                  SInt32 scalingMode)
{
    PlayMovieFromScripts(path, bgColor, controlMode, scalingMode, false);
}

void iPhoneUtils_CUSTOM_PlayMovieURL(MonoString* url, ColorRGBAf& bgColor, SInt32 controlMode,
                                     SInt32 scalingMode)
{
    PlayMovieFromScripts(url, bgColor, controlMode, scalingMode, true);
}

// ---- the location service and reachability -------------------------------------------------------

void iPhoneInput_CUSTOM_INTERNAL_get_lastLocation(LocationInfo& value)
{
    if (iphone::LocationService::GetServiceStatus() != iphone::LocationService::kRunning)
        printf_console("Location service updates are not enabled. Check iPhoneSettings.locationServiceStatus "
                       "before querying last location.\n");
    value = iphone::LocationService::GetLastLocation();
}

void iPhoneSettings_CUSTOM_StartLocationServiceUpdates(float desiredAccuracyInMeters,
                                                       float updateDistanceInMeters)
{
    iphone::LocationService::SetDesiredAccuracy(desiredAccuracyInMeters);
    iphone::LocationService::SetDistanceFilter(updateDistanceInMeters);
    iphone::LocationService::StartService();
}
