/*
 * Adapts the player core to the plain functions the shell calls. InstallQueltPlayerEntryPoints
 * puts their addresses into one table, through which the shell drives input, frames, pause and
 * clean-up. gPlayerPause, written by QueltPause, gates both the input step and the frame loop,
 * while a playing movie takes over the frame before that gate is reached. Several queries fall
 * back to a default while the manager they read does not exist.
 */
#include "PlatformDependent/iPhonePlayer/QueltPlayer.h"

#include "Classes/ShellPlayerEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/InputEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/KeyboardOnScreen.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "PlatformDependent/iPhonePlayer/iPhoneVideo.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/ScreenManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/PlayerPrefs.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerSettings.h"

#include <algorithm>

void QueltParseCommandLine(int, char**) {}

bool QueltInitApplication(const char* bundlePath)
{
    return QueltStartPlayer(bundlePath != nullptr ? bundlePath : "");
}

void QueltInputProcess()
{
    // A paused player leaves the event frame open, so touches arriving meanwhile gather in it
    // until the first step after resuming.
    if (gPlayerPause != kPlayerRunning)
        return;
    InputProcess();
}

void QueltSetKeyState(int key, bool down)
{
    if (InputManager* input = GetInputManager())
        input->SetKeyState(key, down);
}

bool QueltPlayerLoop()
{
    // While a movie plays, the shell's frames are the movie's.
    if (iphone::IsMoviePlaying())
    {
        iphone::MovieHostFrame();
        return true;
    }
    if (gPlayerPause != kPlayerRunning)
        return true;
    PlayerLoop(false, true);
    InputManager* input = GetInputManager();
    // Without an input manager there is no quit flag to read, so the loop carries on.
    return input == nullptr || !input->ShouldQuit();
}

void QueltPause(bool pause)
{
    SetPlayerPause(pause ? kPlayerPausedInBackground : kPlayerRunning);
    PlayerPrefs::Sync();
}

void QueltCleanup()
{
    iphone::DropMovieAtShutdown();
    PlayerCleanup(true, true);
}

int QueltGetTargetResolution()
{
    PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr ? settings->targetResolution : 0;
}

bool QueltIsRenderingAPISupported(int api)
{
    return api == 1;
}

bool QueltHasRenderingAPIExtension(const char* name)
{
    // The null test comes first so that QueryExtension is not handed a null name.
    return name != nullptr && QueryExtension(name);
}

int QueltGetDesiredMSAASampleCount(int defaultCount)
{
    // Quality settings are consulted only once the player is initialized. The caller's default is
    // returned unclamped, while a level's value of 8 would come back as 4.
    if (!GetPlayerIsInitialized())
        return defaultCount;
    QualitySettings* quality = GetQualitySettings();
    if (quality == nullptr)
        return defaultCount;
    return std::clamp(quality->GetCurrent().antiAliasing, 0, 4);
}

void* QueltCreateProfilerCounter(const char*)
{
    // Null serves as the counter here: the three functions below ignore their argument.
    return nullptr;
}
void QueltDestroyProfilerCounter(void*) {}
void QueltStartProfilerCounter(void*) {}
void QueltEndProfilerCounter(void*) {}

// The keyboard's area is laid out in view points: the screen's pixels over the input scale.
void QueltInitOnScreenKeyboard()
{
    // A scale of zero or less counts as 1, which avoids dividing by zero; a 960 pixel width at
    // scale 2 gives 480 points.
    const float scale = QueltGetInputScaleFactor() > 0.0f ? QueltGetInputScaleFactor() : 1.0f;
    const ScreenManager& screen = GetScreenManager();
    KeyboardOnScreen::Init(screen.GetWidth() / scale, screen.GetHeight() / scale);
}

void InstallQueltPlayerEntryPoints()
{
    ShellPlayerEntryPoints entries;
    entries.initApplication = &QueltInitApplication;
    entries.inputProcess = &QueltInputProcess;
    entries.playerLoop = &QueltPlayerLoop;
    entries.pause = &QueltPause;
    entries.cleanup = &QueltCleanup;
    entries.sendTouchesBegin = &QueltSendTouchesBegin;
    entries.sendTouchesMoved = &QueltSendTouchesMoved;
    entries.sendTouchesEnded = &QueltSendTouchesEnded;
    entries.sendTouchesCancelled = &QueltSendTouchesCancelled;
    entries.didAccelerate = &QueltDidAccelerate;
    entries.setKeyState = &QueltSetKeyState;
    entries.getTargetResolution = &QueltGetTargetResolution;
    entries.isRenderingAPISupported = &QueltIsRenderingAPISupported;
    entries.hasRenderingAPIExtension = &QueltHasRenderingAPIExtension;
    entries.getDesiredMSAASampleCount = &QueltGetDesiredMSAASampleCount;
    entries.setInputScaleFactor = &QueltSetInputScaleFactor;
    entries.initOnScreenKeyboard = &QueltInitOnScreenKeyboard;
    SetShellPlayerEntryPoints(entries);
}
