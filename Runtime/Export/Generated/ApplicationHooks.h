// Runtime/Export/Generated/ApplicationHooks.h
// What the Application bindings ask of the player, which sits above them: the frame-rate target. The
// player fills its entries at start-up (InstallPlayerCoreHooks). Without them (a tool hosting the
// runtime) the frame-rate target is kept here.
#pragma once

struct ApplicationHooks
{
    int (*getTargetFrameRate)() = nullptr;
    void (*setTargetFrameRate)(int frameRate) = nullptr;
};

void SetApplicationHooks(const ApplicationHooks& hooks);
const ApplicationHooks& GetApplicationHooks();
