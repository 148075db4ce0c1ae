// Runtime/Export/Generated/ApplicationHooks.h
// What the Application bindings ask of the player, which sits above them: the frame-rate target, and
// for iPhoneUtils the full-screen movies. The player fills its entries at start-up
// (InstallPlayerCoreHooks). Without them (a tool hosting the runtime) the frame-rate target is kept
// here and a movie does nothing.
#pragma once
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
