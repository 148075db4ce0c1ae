// Runtime/Export/Generated/ApplicationHooks.h
// What the Application bindings ask of the player, which sits above them: the frame-rate target, and
// for iPhoneUtils the full-screen movies. The player fills its entries at start-up
// (InstallPlayerCoreHooks). Without them (a tool hosting the runtime) the frame-rate target is kept
// here and a movie does nothing.
#pragma once
#include "Runtime/Utilities/HookTable.h"
#include <string>

struct ColorRGBA32;

struct ApplicationHooks
{
    int (*getTargetFrameRate)() = nullptr;
    void (*setTargetFrameRate)(int frameRate) = nullptr;
    void (*playMovie)(const std::string& path, const ColorRGBA32& background, unsigned controlMode,
                      unsigned scalingMode, bool isURL) = nullptr;
};

void SetApplicationHooks(const ApplicationHooks& hooks);
const ApplicationHooks& GetApplicationHooks();
// The table's entries: whether the player fills each, and what an absent one answers (HookTable.h).
#define QUELT_APPLICATION_HOOK_ENTRIES(ENTRY, T)                                                             \
    ENTRY(T, getTargetFrameRate, Player, "the rate the setter stored in the bindings")                       \
    ENTRY(T, setTargetFrameRate, Player, "the bindings store the rate")                                      \
    ENTRY(T, playMovie, Player, "nothing (no movie plays)")
QUELT_HOOK_TABLE_COVERS(ApplicationHooks, QUELT_APPLICATION_HOOK_ENTRIES);
