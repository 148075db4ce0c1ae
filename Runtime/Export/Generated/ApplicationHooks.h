// Runtime/Export/Generated/ApplicationHooks.h
// What the Application and SystemInfo bindings ask of the player and the render loop, which sit above
// the scripting host: whether the world is playing, the frame-rate target, and whether render
// textures can be used. The player installs the table at start-up (InitializeEngineNoGraphics).
// Without it (a tool hosting the runtime) isPlaying answers false, the frame-rate target is kept
// here, runInBackground is stored without resuming a paused player, and render textures are not
// available.
#pragma once

struct ApplicationHooks
{
    bool (*isWorldPlaying)() = nullptr;
    int (*getTargetFrameRate)() = nullptr;
    void (*setTargetFrameRate)(int frameRate) = nullptr;
    // Stores the setting; switching it on also resumes a paused player.
    void (*setRunInBackgroundAndResume)(bool run) = nullptr;
    // The render loop's own answer (the camera table's entry of the same name).
    bool (*areRenderTexturesAvailable)() = nullptr;
};

void SetApplicationHooks(const ApplicationHooks& hooks);
const ApplicationHooks& GetApplicationHooks();
