// Runtime/Misc/PlayerLoop.h
// One complete frame of the engine (PlayerLoop), in a fixed order: present the previous frame, time,
// streaming and loading, input, frame-start delayed calls, the fixed-step loop (audio, FixedUpdate,
// animation, physics, fixed delayed calls), dynamic physics, GUI events, Update, delayed calls,
// animation, character controllers, networking, LateUpdate, delayed calls, audio, particles, renderer
// updates and skinning, messages from outside, the update manager, then rendering of the cameras and
// the GUI with the end-of-frame delayed calls. The first frame presents nothing. Physics is reached
// through the GameManager hooks of slot 10, networking through those of slots 15 and 16.
//
// The subsystems of other areas (web streams, the scene's slot bookkeeping, render buffers, text
// meshes, particles, skinning, animation, screenshots, web messages, font frame counter) are reached
// through PlayerLoopHooks (PlayerLoopHooks.h, which the areas link); an absent hook is skipped. The
// animation and skinning updates are timed into the frame's statistics when filled. The renderer
// updates and the one-frame renderers are the render loop's, asked through RenderingServices. Without
// a graphics device the loop presents and renders nothing and logs nothing.
//
// Main thread only.
#pragma once
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Misc/FrameStats.h"
#include "Runtime/Misc/PlayerLoopHooks.h"

namespace PlayerLoopServices
{
// The table's isDeviceValid; absent: true when a device exists.
bool IsDeviceValid();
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
