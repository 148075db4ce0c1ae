// Native bodies of the QueltEngine.iPhoneKeyboard internal calls (table: iPhoneKeyboard.bindings): the
// autorotation switches that all on-screen keyboards share.
#include "PlatformDependent/iPhonePlayer/KeyboardOnScreen.h"
#include "Runtime/Camera/ScreenManager.h"
#include "Runtime/Export/Generated/InternalCallDeclarations.h"

MonoBoolean iPhoneKeyboard_Get_Custom_PropAutorotateToPortrait()
{
    return KeyboardOnScreen::GetAutorotateToScreenOrientation(kPortrait);
}

void iPhoneKeyboard_Set_Custom_PropAutorotateToPortrait(MonoBoolean value)
{
    KeyboardOnScreen::SetAutorotateToScreenOrientation(kPortrait, value != 0);
}

MonoBoolean iPhoneKeyboard_Get_Custom_PropAutorotateToPortraitUpsideDown()
{
    return KeyboardOnScreen::GetAutorotateToScreenOrientation(kPortraitUpsideDown);
}

void iPhoneKeyboard_Set_Custom_PropAutorotateToPortraitUpsideDown(MonoBoolean value)
{
    KeyboardOnScreen::SetAutorotateToScreenOrientation(kPortraitUpsideDown, value != 0);
}

MonoBoolean iPhoneKeyboard_Get_Custom_PropAutorotateToLandscapeLeft()
{
    return KeyboardOnScreen::GetAutorotateToScreenOrientation(kLandscapeLeft);
}

void iPhoneKeyboard_Set_Custom_PropAutorotateToLandscapeLeft(MonoBoolean value)
{
    KeyboardOnScreen::SetAutorotateToScreenOrientation(kLandscapeLeft, value != 0);
}

MonoBoolean iPhoneKeyboard_Get_Custom_PropAutorotateToLandscapeRight()
{
    return KeyboardOnScreen::GetAutorotateToScreenOrientation(kLandscapeRight);
}

void iPhoneKeyboard_Set_Custom_PropAutorotateToLandscapeRight(MonoBoolean value)
{
    KeyboardOnScreen::SetAutorotateToScreenOrientation(kLandscapeRight, value != 0);
}
