/*
 * Builds the process-wide globals from a table of set-up and release functions, and passes screen
 * sizes on to the screen manager.
 */
#include "Classes/ShellGlobals.h"

#include "Runtime/Camera/ScreenManagerIPhone.h"
#include "Runtime/GUI/GUIClip.h"

namespace
{
GlobalServices MakeServices()
{
    GlobalServices services;
    services.initGUIClipGlobals = &InitGUIClipGlobals;
    services.releaseGUIClipGlobals = &ReleaseGUIClipGlobals;
    services.initScreenManager = &InitScreenManager;
    services.releaseScreenManager = &ReleaseScreenManager;
    return services;
}
} // namespace

Globals gGlobals(MakeServices());

namespace iphone
{
void SetScreenDimensions(int width, int height)
{
    // With no manager yet, or one of another type, the size is dropped, not kept for later.
    if (ScreenManager* manager = GetScreenManagerPtr())
        if (auto* handheld = dynamic_cast<ScreenManagerIPhone*>(manager))
            handheld->SetScreenDimensions(width, height);
}
} // namespace iphone
