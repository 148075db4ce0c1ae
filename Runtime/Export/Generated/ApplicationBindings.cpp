// Native bodies of the QueltEngine.Application internal calls beyond level loading and the log
// bridge (table: Application.bindings; those two are in UtilsBindings.cpp): the loaded level, the
// paths, the player's settings, quitting, the device services and the constants of this player.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Export/Generated/ApplicationHooks.h"
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/DeviceInfo.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PlatformPaths.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SystemServices.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// The platform code scripts see for this player, and its version text.
const SInt32 kPlatformCode = 8;
const char kQueltVersion[] = "3.3.0f4";

ApplicationHooks s_Hooks;
int s_TargetFrameRate = -1; // used while no player holds the target
} // namespace

void SetApplicationHooks(const ApplicationHooks& hooks)
{
    s_Hooks = hooks;
}

const ApplicationHooks& GetApplicationHooks()
{
    return s_Hooks;
}

SInt32 Application_Get_Custom_PropLoadedLevel()
{
    return gLoadLevel.GetLoadedLevel();
}

MonoString* Application_Get_Custom_PropLoadedLevelName()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    return MonoStringNew(settings ? settings->GetLevelName(gLoadLevel.GetLoadedLevel()) : std::string());
}

// Every level of the build is on the device: fully "streamed".
float Application_CUSTOM_GetStreamProgressForLevel(SInt32 levelIndex)
{
    return levelIndex >= 0 && levelIndex < PlayerGetLevelCount() ? 1.0f : 0.0f;
}

float Application_CUSTOM_GetStreamProgressForLevelByName(MonoString*)
{
    return 1.0f;
}

SInt32 Application_Get_Custom_PropStreamedBytes()
{
    return 0;
}

MonoBoolean Application_CUSTOM_CanStreamedLevelBeLoaded(SInt32 levelIndex)
{
    return levelIndex >= 0 && levelIndex < PlayerGetLevelCount();
}

// A level of the build, or one that a loaded asset bundle provides.
MonoBoolean Application_CUSTOM_CanStreamedLevelBeLoadedByName(MonoString* levelName)
{
    const std::string name = MonoStringToCpp(levelName);
    BuildSettings* settings = GetBuildSettingsPtr();
    if (settings != nullptr && settings->GetLevelIndex(name) != -1)
        return true;
    return GetHasLateBoundLevelFromAssetBundle(name);
}

MonoBoolean Application_Get_Custom_PropIsEditor()
{
    return false;
}

MonoBoolean Application_Get_Custom_PropIsWebPlayer()
{
    return false;
}

SInt32 Application_Get_Custom_PropPlatform()
{
    return kPlatformCode;
}

// The name must stay below the persistent data path; a refused one is logged and nothing is queued.
void Application_CUSTOM_CaptureScreenshot(MonoString* filename)
{
    QueueScreenshot(MonoStringToCpp(filename));
}

void Application_CUSTOM_DontDestroyOnLoad(Reference<Object> mono)
{
    if (Object* object = mono.GetPtr())
        DontDestroyOnLoad(object);
}

MonoString* Application_Get_Custom_PropSrcValue()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return MonoStringNew(settings ? settings->srcValue : std::string());
}

MonoString* Application_Get_Custom_PropAbsoluteURL()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return MonoStringNew(settings ? settings->absoluteURL : std::string());
}

MonoString* Application_Get_Custom_PropQueltVersion()
{
    return MonoStringNew(kQueltVersion);
}

MonoBoolean Application_Get_Custom_PropWebSecurityEnabled()
{
    return false;
}

MonoString* Application_Get_Custom_PropWebSecurityHostUrl()
{
    return MonoStringNew("");
}

// Only http, https and mailto URLs reach the system's opener, and never through a shell.
void Application_CUSTOM_OpenURL(MonoString* url)
{
    OpenURL(MonoStringToCpp(url));
}

// A test hook that ends the process on purpose (modes 0 and 2) or logs a fatal error (mode 1).
void Application_CUSTOM_CommitSuicide(SInt32 mode)
{
    switch (mode)
    {
    case 0:
        printf_console("Committing suicide -- Intentionally Dereferencing NULL pointer\n");
        std::abort();
    case 1:
        ErrorString("Intentionally caused fatal error");
        return;
    case 2:
        std::abort();
    default:
        return;
    }
}

SInt32 Application_Get_Custom_PropTargetFrameRate()
{
    return s_Hooks.getTargetFrameRate != nullptr ? s_Hooks.getTargetFrameRate() : s_TargetFrameRate;
}

void Application_Set_Custom_PropTargetFrameRate(SInt32 value)
{
    if (s_Hooks.setTargetFrameRate != nullptr)
        s_Hooks.setTargetFrameRate(value);
    else
        s_TargetFrameRate = value;
}

// The player quits at the end of the frame through its own quit path.
void Application_CUSTOM_Quit()
{
    if (InputManager* input = GetInputManager())
        input->QuitApplication();
}

// No web page hosts this player: the call is only written to the log as a plain message.
void Application_CUSTOM_Internal_ExternalCall(MonoString* script)
{
    DebugStringToFile("External Call: " + MonoStringToCpp(script), 0, "", 0, kLogModeLog);
}
