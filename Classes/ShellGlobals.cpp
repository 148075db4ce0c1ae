#include "Classes/ShellGlobals.h"

#include "Runtime/Camera/ScreenManagerIPhone.h"

namespace
{
GlobalServices MakeServices()
{
    GlobalServices services;
    // The GUI clip globals join here once the immediate-mode GUI exists.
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
    if (ScreenManager* manager = GetScreenManagerPtr())
        if (auto* handheld = dynamic_cast<ScreenManagerIPhone*>(manager))
            handheld->SetScreenDimensions(width, height);
}
} // namespace iphone
