// Runtime/Misc/Player.h
// The player core's start-up, pause state and shutdown.
//
// Start-up (QueltInitApplication, PlatformDependent/iPhonePlayer/QueltPlayer.h) runs, in order: the
// scripting runtime, the engine without graphics (class registration, message identifiers, the
// manager context, tags and layers; the five settings managers preloaded from "mainData"), the
// graphics device (through the shell's surface callback), the engine's graphics (shader runtime,
// class initialisers, built-in resources, all seventeen global managers from "mainData", a missing
// one created), input, level 0 (the rest of "mainData") and the screen orientation. A failing step
// prints its lines to the console and start-up answers false; the shell then ends with status 1.
//
// Pause: 0 running, 1 paused by a full-screen overlay, 2 in the background or shutting down. A
// background pause is never weakened to an overlay pause, and nothing changes before the build
// settings exist. Entering 2 and leaving to 0 send OnApplicationPause (true / false); entering 1 sends
// nothing.
//
// Quit: NotifyPlayerQuit sets the input manager's quit flag and sends OnApplicationQuit; a script that
// clears the flag again cancels the quit unless it is forced. PlayerCleanup then releases loading,
// preferences, (optionally) every object and class and the scripting runtime, input and the
// persistent manager.
//
// Main thread only.
#pragma once
#include <string>
#include <vector>

typedef int PlayerPause;
enum
{
    kPlayerRunning = 0,
    kPlayerPausedByOverlay = 1,
    kPlayerPausedInBackground = 2
};

extern PlayerPause gPlayerPause;
extern std::string gApplicationContentsFolderPath;
extern const char* const kMainData;             // "mainData"
extern const char* const kMainDataSharedAssets; // "sharedassets0.assets"

void SetPlayerPause(PlayerPause pause);
PlayerPause GetPlayerPause();
bool GetPlayerIsInitialized();
int GetTargetFrameRateFromScripting();
void SetTargetFrameRate(int frameRate);

// Registers every engine class of the player, in the start-up order of BaseClassesRegistration.h
// (once; later calls do nothing).
void RegisterAllClasses();

// Connects the seams: the player's own entries of the device, level-loading and screen tables, and
// one install call per area for the entries that area owns (input, text layouts, textures, materials,
// render textures, the scripting runtime and API, GUI, audio, animation, the render loop, each with
// its entries of the frame loop's table); each fills only its own entries. QueltStartPlayer calls it
// first.
void InstallPlayerHooks();
// The entries it must fill and left empty: EmptyPlayerHookEntries (PlayerHookTables.h).

// The start-up steps; each prints its failure line and answers false on failure.
bool QueltStartPlayer(const std::string& bundlePath);
bool PlayerInitEngineNoGraphics(const std::string& dataPath, const std::string& applicationPath);
bool PlayerInitEngineGraphics(bool batchMode = false);
void PlayerLoadFirstLevel();
bool InitializeEngineNoGraphics();
// The hooks the lower libraries call the player through (the resume of the player settings'
// run-in-background switch, the scripts' frame-rate target), with the delayed calls' and the
// particles' own install calls; part of InitializeEngineNoGraphics.
void InstallPlayerCoreHooks();
bool InitializeEngineGraphics(bool batchMode = false);
// Both answer an error text, empty on success.
std::string PlayerLoadSettingsAndInput(const std::string& path);
std::string PlayerLoadGlobalManagers(const std::string& path);
// The screen orientation for the player settings' defaultScreenOrientation (0->1, 1->2, 2->4, 3->3,
// anything else 0).
int ScreenOrientationFromDefault(int defaultScreenOrientation);

// The graphics device's creation callback: opens the shell's window and surface, registers the
// screen, sets the render manager's window and creates the OpenGL ES 1.x device (null on failure).
class GfxDevice;
GfxDevice* CreateUniversalGLESGfxDevice();

bool NotifyPlayerQuit(bool forceQuit);
bool PlayerCleanup(bool cleanupEverything, bool forceQuit);
void CleanupEngine();
void CleanupAllObjects(bool keepDontSave);
