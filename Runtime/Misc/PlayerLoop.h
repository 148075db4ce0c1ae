// Runtime/Misc/PlayerLoop.h
// One complete frame of the engine (PlayerLoop), in a fixed order: present the previous frame, time,
// streaming and loading, input, frame-start delayed calls, the fixed-step loop (audio, FixedUpdate,
// animation, physics, fixed delayed calls), dynamic physics, GUI events, Update, delayed calls,
// animation, character controllers, networking, LateUpdate, delayed calls, audio, particles, renderer
// updates and skinning, messages from outside, the update manager, then rendering of the cameras and
// the GUI with the end-of-frame delayed calls. The first frame presents nothing. Physics is reached
// through the GameManager hooks of slot 10, networking through those of slots 15 and 16.
//
// Subsystems that sit above this library or are not built yet (web streams, the scene's slot
// bookkeeping, render buffers, text meshes, particles, skinning, animation, screenshots, web messages,
// font frame counter) are reached through PlayerLoopHooks; several areas fill entries of it, each only
// its own (get the table, set its entries, SetPlayerLoopHooks). An absent hook is skipped. The renderer
// updates and the one-frame renderers are the render loop's, asked through RenderingServices. Without
// a graphics device the loop presents and renders nothing and logs nothing.
//
// Main thread only.
#pragma once
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Misc/FrameStats.h"

struct PlayerLoopHooks
{
    // Whether the graphics device can render now (null: valid whenever a device exists; this
    // edition's device never loses its state).
    bool (*isDeviceValid)() = nullptr;
    // Subsystems of later areas.
    void (*updateWebStreams)() = nullptr;
    void (*releaseInvisibleSceneSlots)(unsigned short frame) = nullptr;
    void (*garbageCollectRenderBuffers)() = nullptr;
    void (*garbageCollectTextMeshes)() = nullptr;
    void (*updateAnimation)() = nullptr; // once per fixed step and once per frame
    void (*updateParticles)() = nullptr;
    void (*updateSkinnedMeshes)() = nullptr;
    void (*processWebMessages)() = nullptr;
    // The pointer's messages to scripts, once a frame after the input step while playing.
    void (*sendMouseEvents)() = nullptr;
    void (*updateCaptureScreenshot)() = nullptr;
    void (*incrementFontFrameCount)() = nullptr;
};
// Installs the table (copied). Areas that share it get it first and change only their own entries.
void SetPlayerLoopHooks(const PlayerLoopHooks& hooks);
const PlayerLoopHooks& GetPlayerLoopHooks();

// The null-safe entry points; each line says what an absent hook answers.
namespace PlayerLoopServices
{
bool IsDeviceValid();                                  // absent: true when a device exists
void UpdateWebStreams();                               // absent: nothing
void ReleaseInvisibleSceneSlots(unsigned short frame); // absent: nothing
void GarbageCollectRenderBuffers();                    // absent: nothing
void GarbageCollectTextMeshes();                       // absent: nothing
void UpdateAnimation();                                // absent: nothing (timed into animationTime)
void UpdateParticles();                                // absent: nothing
void UpdateSkinnedMeshes();                            // absent: nothing (timed into skinningTime)
void ProcessWebMessages();                             // absent: nothing
void UpdateCaptureScreenshot();                        // absent: nothing
void IncrementFontFrameCount();                        // absent: nothing
} // namespace PlayerLoopServices

// Runs one frame; always true. batchMode suppresses the cursor test, the present and rendering;
// performRendering false suppresses skinning and rendering. A call made while a frame runs logs
// "PlayerLoop called recursively!" and returns at once.
bool PlayerLoop(bool batchMode, bool performRendering);

// The timing sums of the current frame.
const FrameStats& GetFrameStats();
// End-of-frame delayed calls (kEndOfFrame).
void PlayerSendFrameComplete();
// Tells the screen manager whether the input manager's mouse position lies inside the screen (bounds
// included).
void ProcessMouseInWindow();
// The device's present callback: fills the shell's record and presents through the shell.
void PresentContextGLES();
// Back to the state before the first frame (tests).
void ResetPlayerLoopState();
