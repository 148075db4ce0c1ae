// Classes/ShellPlayerEntryPoints.h
// What the application shell calls of the player core. The player's start-up fills the table once
// before the shell runs (SetShellPlayerEntryPoints); tests fill it with a fake player. An entry left
// null is skipped, and a query left null answers the default given beside it.
//
// Differences from the handheld's entry points, so that the shell alone ends the process:
//   - initApplication answers false when start-up failed (it has printed its lines); the shell then
//     returns status 1 instead of the core calling exit.
//   - playerLoop answers false when the player asked to quit (the input manager's quit flag); the
//     shell then finishes the frame, stops its frame timer, calls cleanup and returns status 0.
#pragma once
#include "PlatformDependent/iPhonePlayer/PlatformDevice.h"
#include "Runtime/Utilities/HookTable.h"

struct ShellPlayerEntryPoints
{
    // The whole start-up with the bundle path (the folder holding Data/); it opens the window and GL
    // surface through OpenEAGL_QueltCallback.
    bool (*initApplication)(const char* bundlePath) = nullptr;
    void (*inputProcess)() = nullptr;
    bool (*playerLoop)() = nullptr; // null: keeps running
    void (*pause)(bool pause) = nullptr;
    void (*cleanup)() = nullptr;

    void (*sendTouchesBegin)(const PlatformTouchSet& touches, const PlatformTouchSet& allTouches) = nullptr;
    void (*sendTouchesMoved)(const PlatformTouchSet& touches, const PlatformTouchSet& allTouches) = nullptr;
    void (*sendTouchesEnded)(const PlatformTouchSet& touches, const PlatformTouchSet& allTouches) = nullptr;
    void (*sendTouchesCancelled)(const PlatformTouchSet& touches,
                                 const PlatformTouchSet& allTouches) = nullptr;
    void (*didAccelerate)(float x, float y, float z, double timestamp) = nullptr;
    // A key of the input manager's table (its code) went down or up on the window's keyboard.
    void (*setKeyState)(int key, bool down) = nullptr;

    // The player settings' target resolution (null: 0, full resolution).
    int (*getTargetResolution)() = nullptr;
    // Whether the GL API number is supported (null: only 1, OpenGL ES 1.x).
    bool (*isRenderingAPISupported)(int api) = nullptr;
    // Whether the GL extension string holds the name (null: the shell reads the string itself).
    bool (*hasRenderingAPIExtension)(const char* name) = nullptr;
    // The multisample count wanted now (null: the default passed).
    int (*getDesiredMSAASampleCount)(int defaultCount) = nullptr;
    void (*setInputScaleFactor)(float scale) = nullptr;
    // The on-screen keyboard's set-up (KeyboardOnScreen::Init).
    void (*initOnScreenKeyboard)() = nullptr;
};

// Copies the table.
void SetShellPlayerEntryPoints(const ShellPlayerEntryPoints& entryPoints);
const ShellPlayerEntryPoints& GetShellPlayerEntryPoints();
// The table's entries: whether the player fills each, and what an absent one answers (HookTable.h).
#define QUELT_SHELL_PLAYER_ENTRIES(ENTRY, T)                                                                 \
    ENTRY(T, initApplication, Player, "no start-up: the shell runs its frames without a player")             \
    ENTRY(T, inputProcess, Player, "nothing")                                                                \
    ENTRY(T, playerLoop, Player, "keeps running")                                                            \
    ENTRY(T, pause, Player, "nothing (the player is never paused)")                                          \
    ENTRY(T, cleanup, Player, "nothing")                                                                     \
    ENTRY(T, sendTouchesBegin, Player, "the touches are dropped")                                            \
    ENTRY(T, sendTouchesMoved, Player, "the touches are dropped")                                            \
    ENTRY(T, sendTouchesEnded, Player, "the touches are dropped")                                            \
    ENTRY(T, sendTouchesCancelled, Player, "the touches are dropped")                                        \
    ENTRY(T, didAccelerate, Player, "the sample is dropped")                                                 \
    ENTRY(T, setKeyState, Player, "the key is dropped")                                                      \
    ENTRY(T, getTargetResolution, Player, "0 (full resolution)")                                             \
    ENTRY(T, isRenderingAPISupported, Player, "only 1 (OpenGL ES 1.x)")                                      \
    ENTRY(T, hasRenderingAPIExtension, Player, "the shell reads the GL extension string itself")             \
    ENTRY(T, getDesiredMSAASampleCount, Player, "the default passed (0: no multisampling)")                  \
    ENTRY(T, setInputScaleFactor, Player, "nothing (input stays in surface pixels)")                         \
    ENTRY(T, initOnScreenKeyboard, Player, "the on-screen keyboard is not set up")
QUELT_HOOK_TABLE_COVERS(ShellPlayerEntryPoints, QUELT_SHELL_PLAYER_ENTRIES);
