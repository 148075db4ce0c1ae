/*
 * Runs a frame by calling managers and hook services in a fixed order, with a flag that refuses
 * nested calls. Timings add up in gFrameStats while the steps run and are cleared early in the
 * next frame, after the present, so the present callback still reads the finished frame's numbers.
 * Manager pointers are tested before use, and a missing manager just drops its step. The playing
 * state, batch mode, performRendering and the device's validity decide which other steps run.
 */
#include "Runtime/Misc/PlayerLoop.h"

#include "Classes/EAGLSurface.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ScreenManager.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/RenderingServiceHooks.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/AudioHooks.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Utilities/LinearAllocator.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>

namespace
{
// Set and cleared by hand in PlayerLoop: a new early return between the two must clear it, or
// every later frame is refused as recursive.
bool s_InsidePlayerLoop = false;
bool gBeforeFirstFrame = true;
FrameStats gFrameStats;

// The frame's startup, fixed and both dynamic runs add to the same sum. End-of-frame calls bypass
// this helper and count towards renderTime instead.
void RunDelayedCalls(int mode)
{
    if (DelayedCallManager* manager = GetDelayedCallManager())
        AddTimed(gFrameStats.delayedCallTime, &GetSystemTicks, [&] { manager->Update(mode); });
}

// The animation and skinning updates are timed only when an area filled them.
void UpdateAnimationTimed()
{
    // Runs once per fixed step and once after Update, so a playing frame with two fixed steps sums
    // three updates.
    if (GetPlayerLoopHooks().updateAnimation != nullptr)
        AddTimed(gFrameStats.animationTime, &GetSystemTicks, &PlayerLoopServices::UpdateAnimation);
}
void UpdateSkinnedMeshesTimed()
{
    if (GetPlayerLoopHooks().updateSkinnedMeshes != nullptr)
        AddTimed(gFrameStats.skinningTime, &GetSystemTicks, &PlayerLoopServices::UpdateSkinnedMeshes);
}

GameManager* PhysicsHooks()
{
    return GetManagerPtrFromContext(ManagerContext::kPhysicsManager);
}
} // namespace

namespace PlayerLoopServices
{
bool IsDeviceValid()
{
    if (device == nullptr)
        return false;
    // A device without a hook counts as valid; without a device the hook is not even asked.
    const PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    return hooks.isDeviceValid == nullptr || hooks.isDeviceValid();
}
} // namespace PlayerLoopServices

using namespace PlayerLoopServices;
const FrameStats& GetFrameStats()
{
    return gFrameStats;
}
void ResetPlayerLoopState()
{
    // Also drops the recursion guard, so this must not be called from inside a frame.
    s_InsidePlayerLoop = false;
    gBeforeFirstFrame = true;
    gFrameStats.reset();
}

void PlayerSendFrameComplete()
{
    if (DelayedCallManager* manager = GetDelayedCallManager())
        manager->Update(kEndOfFrame);
}

void ProcessMouseInWindow()
{
    ScreenManager* screen = GetScreenManagerPtr();
    InputManager* input = GetInputManager();
    if (screen == nullptr || input == nullptr)
        return;
    // Both edges count as inside: on a screen 480 wide, x = 480 passes and x = 481 does not.
    const Vector2f& mouse = input->GetMousePosition();
    const bool inside = mouse.x >= 0.0f && mouse.x <= static_cast<float>(screen->GetWidth()) &&
                        mouse.y >= 0.0f && mouse.y <= static_cast<float>(screen->GetHeight());
    screen->SetCursorInsideWindow(inside);
}

void PresentContextGLES()
{
    QueltFrameStats stats;
    // The device's draw counters are still those of the finished frame, because PlayerLoop calls
    // ResetFrame only after PresentFrame.
    CopyFrameStats(gFrameStats, stats);
    if (device != nullptr)
    {
        const GfxDeviceStats::DrawStats& draws = device->GetFrameStats().GetDrawStats();
        stats.drawCalls = draws.calls;
        stats.triangles = draws.triangles;
        stats.vertices = draws.vertices;
        stats.deviceCounter0 = static_cast<uint64_t>(draws.drawTime);
    }
    PresentContext_QueltCallback(&stats);
}

bool PlayerLoop(bool batchMode, bool performRendering)
{
    if (s_InsidePlayerLoop)
    {
        ErrorString("PlayerLoop called recursively!");
        // Answers true like a completed frame, so the caller cannot tell from the result that
        // nothing ran.
        return true;
    }
    s_InsidePlayerLoop = true;

    if (!batchMode)
        ProcessMouseInWindow();

    if (!gBeforeFirstFrame)
    {
        if (!batchMode && device != nullptr)
            device->PresentFrame();
        if (device != nullptr)
            device->GetFrameStats().ResetFrame();
        gFrameStats.reset();
    }
    gBeforeFirstFrame = false;

    if (device != nullptr)
        device->BeginFrame();

    // Read once for the whole frame: a change made by a script takes effect in the next one.
    const bool playing = IsWorldPlaying();
    TimeManager* time = GetTimeManager();
    if (time != nullptr)
        time->Update();
    UpdateWebStreams();
    GetPreloadManager().UpdatePreloading();
    if (time != nullptr)
    {
        // Passes the count before it is incremented, cut to 16 bits: frame 65536 arrives as 0.
        ReleaseInvisibleSceneSlots(static_cast<unsigned short>(time->GetSceneFrameCount()));
        time->IncrementSceneFrameCount();
    }
    GarbageCollectRenderBuffers();
    GarbageCollectTextMeshes();

    InputManager* input = GetInputManager();
    if (playing && input != nullptr)
        input->ProcessInput();
    if (playing)
        SendMouseEvents();

    RunDelayedCalls(kRunStartupFrame);

    if (time != nullptr && std::fabs(time->GetTimeScale()) < 1e-6f)
        if (GameManager* physics = PhysicsHooks())
            physics->PhysicsRefreshWhenPaused();

    // Steps are consumed and counted even when the world is not playing. The interpolated
    // positions are reset only before the first step: three steps give one reset, three physics
    // updates and a fixedUpdateCount of 3.
    uint32_t count = 0;
    while (time != nullptr && time->StepFixedTime())
    {
        if (playing)
        {
            GameManager* physics = PhysicsHooks();
            if (count == 0 && physics != nullptr)
                physics->PhysicsResetInterpolatedTransformPosition();
            AudioManagerFixedUpdate();
            if (FixedBehaviourManager* fixed = GetFixedBehaviourManagerPtr())
                AddTimed(gFrameStats.fixedBehaviourTime, &GetSystemTicks, [&] { fixed->Update(); });
            UpdateAnimationTimed();
            if ((physics = PhysicsHooks()) != nullptr)
                AddTimed(gFrameStats.physicsFixedTime, &GetSystemTicks,
                         [&] { physics->PhysicsFixedUpdate(); });
            RunDelayedCalls(kRunFixedFrameRate);
        }
        ++count;
    }
    gFrameStats.fixedUpdateCount = count;

    if (playing)
        if (GameManager* physics = PhysicsHooks())
            physics->PhysicsDynamicUpdate();

    // Remembered before GUI events and scripts run, for the comparison at the end of the frame.
    input = GetInputManager();
    const bool hadTextFieldInput = input != nullptr && input->GetTextFieldInput();

    if (GUIManager* gui = GetGUIManagerPtr())
        AddTimed(gFrameStats.guiEventTime, &GetSystemTicks, [&] { gui->SendQueuedEvents(); });

    if (BehaviourManager* behaviours = GetBehaviourManagerPtr())
        AddTimed(gFrameStats.behaviourTime, &GetSystemTicks, [&] { behaviours->Update(); });
    RunDelayedCalls(kRunDynamicFrameRate);

    if (playing)
    {
        UpdateAnimationTimed();
        if (GameManager* physics = PhysicsHooks())
            physics->PhysicsUpdateCharacterControllers();
        if (GameManager* network = GetManagerPtrFromContext(ManagerContext::kNetworkManager))
            network->NetworkUpdate();
        if (GameManager* master = GetManagerPtrFromContext(ManagerContext::kMasterServerInterface))
            master->NetworkUpdate();
    }

    // Adds to the same sum as Update, so behaviourTime covers both.
    if (LateBehaviourManager* late = GetLateBehaviourManagerPtr())
        AddTimed(gFrameStats.behaviourTime, &GetSystemTicks, [&] { late->Update(); });
    RunDelayedCalls(kRunDynamicFrameRate);

    AudioManagerUpdate();
    UpdateParticles();

    if (playing && performRendering && IsDeviceValid())
    {
        if (GameManager* physics = PhysicsHooks())
            physics->PhysicsSkinnedClothUpdate();
        RenderingServices::UpdateAllRenderers();
        // Asked again because the device may have become invalid during the updates above.
        if (IsDeviceValid())
            UpdateSkinnedMeshesTimed();
    }
    else
    {
        RenderingServices::UpdateAllRenderers();
        if (performRendering && IsDeviceValid())
            UpdateSkinnedMeshesTimed();
    }

    ProcessWebMessages();
    if (UpdateManager* updates = GetUpdateManagerPtr())
        updates->Update();

    const bool deviceValid = IsDeviceValid();
    if (!batchMode && performRendering && deviceValid)
    {
        // guiRepaintTime is measured inside renderTime, so the two must not be added. End-of-frame
        // delayed calls and the clearing of intermediate renderers also sit in here, so a frame
        // that skips rendering skips them too.
        AddTimed(gFrameStats.renderTime, &GetSystemTicks,
                 [&]
                 {
                     if (RenderManager* render = GetRenderManager())
                     {
                         render->RenderOffscreenCameras();
                         render->RenderCameras();
                     }
                     if (GUIManager* gui = GetGUIManagerPtr())
                         AddTimed(gFrameStats.guiRepaintTime, &GetSystemTicks, [&] { gui->Repaint(); });
                     PlayerSendFrameComplete();
                     RenderingServices::ClearIntermediateRenderers(nullptr);
                 });
    }
    else if (!deviceValid && device != nullptr)
        LogString("Skipped rendering frame because GfxDevice is in invalid state (device lost)");

    UpdateCaptureScreenshot();
    if (device != nullptr)
        device->EndFrame();
    // Applied after EndFrame, so the size does not change while the frame is being drawn.
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetRequestedResolution();

    input = GetInputManager();
    if (input != nullptr)
        input->InputEndFrame();
    IncrementFontFrameCount();
    // Only the change from no text input to text input resets the axes; a field that was already
    // active leaves them alone.
    if (input != nullptr && input->GetTextFieldInput() && !hadTextFieldInput)
        input->ResetInputAxes();

    // Memory taken from this allocator must not be kept beyond this point.
    g_ForwardFrameAllocator.purge(false);

    s_InsidePlayerLoop = false;
    return true;
}
