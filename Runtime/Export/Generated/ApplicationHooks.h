// Runtime/Export/Generated/ApplicationHooks.h
// What the Application and SystemInfo bindings ask of the player and the render loop, which sit above
// the scripting host: the frame-rate target and whether render textures can be used. The player
// fills its entries at start-up (InstallPlayerCoreHooks). Without them (a tool hosting the runtime)
// the frame-rate target is kept here and render textures are not available.
#pragma once

struct ApplicationHooks
{
    int (*getTargetFrameRate)() = nullptr;
    void (*setTargetFrameRate)(int frameRate) = nullptr;
    // The render loop's own answer (CameraServices::AreRenderTexturesAvailable, shared by the other tables).
    bool (*areRenderTexturesAvailable)() = nullptr;
};

void SetApplicationHooks(const ApplicationHooks& hooks);
const ApplicationHooks& GetApplicationHooks();
