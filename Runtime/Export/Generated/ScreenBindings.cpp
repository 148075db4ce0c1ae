// Native bodies of the QueltEngine.Screen internal calls (table: Screen.bindings), all on the screen
// manager. Without one (no player running) the getters answer zero or false and the setters do nothing.
#include "Runtime/Camera/ScreenManager.h"
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include <vector>

// The managed Resolution's layout: the fourth integer is not exposed and always 0.
struct ScriptResolution
{
    SInt32 width;
    SInt32 height;
    SInt32 refreshRate;
    SInt32 reserved;
};

namespace
{
// Whether the enabled-orientation bit is set.
MonoBoolean OrientationEnabled(int bit)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr && screen->GetIsOrientationEnabled(bit);
}

void SetOrientationEnabled(int bit, MonoBoolean value)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetIsOrientationEnabled(bit, value != 0);
}
} // namespace

SInt32 Screen_Get_Custom_PropWidth()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetWidth() : 0;
}

SInt32 Screen_Get_Custom_PropHeight()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetHeight() : 0;
}

void Screen_CUSTOM_INTERNAL_get_currentResolution(ScriptResolution& value)
{
    value = ScriptResolution{0, 0, 0, 0};
    if (const ScreenManager* screen = GetScreenManagerPtr())
    {
        const Resolution resolution = screen->GetCurrentResolution();
        value = ScriptResolution{resolution.width, resolution.height, resolution.refreshRate, 0};
    }
}

MonoArray* Screen_Get_Custom_PropResolutions()
{
    std::vector<ScriptResolution> records;
    if (const ScreenManager* screen = GetScreenManagerPtr())
    {
        for (const Resolution& resolution : screen->GetResolutions(0, false))
            records.push_back(
                ScriptResolution{resolution.width, resolution.height, resolution.refreshRate, 0});
    }
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* resolutionClass = manager != nullptr ? manager->GetBuiltinMonoClass("Resolution") : nullptr;
    return CreateStructArray(records.empty() ? nullptr : records.data(), static_cast<int>(records.size()),
                             resolutionClass);
}

void Screen_CUSTOM_SetResolution(SInt32 width, SInt32 height, MonoBoolean fullscreen,
                                 SInt32 preferredRefreshRate)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->RequestResolution(width, height, fullscreen != 0, preferredRefreshRate);
}

MonoBoolean Screen_Get_Custom_PropFullScreen()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr && screen->IsFullScreen();
}

void Screen_Set_Custom_PropFullScreen(MonoBoolean value)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->RequestSetFullscreen(value != 0);
}

SInt32 Screen_Get_Custom_PropOrientation()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetScreenOrientation() : 0;
}

void Screen_Set_Custom_PropOrientation(SInt32 value)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetScreenOrientation(value);
}

MonoBoolean Screen_Get_Custom_PropAutorotateToPortrait()
{
    return OrientationEnabled(kAutorotateToPortrait);
}

void Screen_Set_Custom_PropAutorotateToPortrait(MonoBoolean value)
{
    SetOrientationEnabled(kAutorotateToPortrait, value);
}

MonoBoolean Screen_Get_Custom_PropAutorotateToPortraitUpsideDown()
{
    return OrientationEnabled(kAutorotateToPortraitUpsideDown);
}

void Screen_Set_Custom_PropAutorotateToPortraitUpsideDown(MonoBoolean value)
{
    SetOrientationEnabled(kAutorotateToPortraitUpsideDown, value);
}

MonoBoolean Screen_Get_Custom_PropAutorotateToLandscapeLeft()
{
    return OrientationEnabled(kAutorotateToLandscapeLeft);
}

void Screen_Set_Custom_PropAutorotateToLandscapeLeft(MonoBoolean value)
{
    SetOrientationEnabled(kAutorotateToLandscapeLeft, value);
}

MonoBoolean Screen_Get_Custom_PropAutorotateToLandscapeRight()
{
    return OrientationEnabled(kAutorotateToLandscapeRight);
}

void Screen_Set_Custom_PropAutorotateToLandscapeRight(MonoBoolean value)
{
    SetOrientationEnabled(kAutorotateToLandscapeRight, value);
}

MonoBoolean Screen_Get_Custom_PropShowCursor()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen == nullptr || screen->GetShowCursor();
}

void Screen_Set_Custom_PropShowCursor(MonoBoolean value)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetShowCursor(value != 0);
}

MonoBoolean Screen_Get_Custom_PropLockCursor()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr && screen->GetLockCursor();
}

void Screen_Set_Custom_PropLockCursor(MonoBoolean value)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetLockCursor(value != 0);
}
