/*
 * Keeps one process-wide table of function pointers and forwards each service call to its entry. A
 * null entry makes the call do nothing, so callers need no check of their own. Setting the table
 * replaces every entry at once: a caller that fills in only some of them has to start from the
 * current table, or it clears the rest.
 */
#include "Runtime/Misc/PlayerLoopHooks.h"

namespace
{
PlayerLoopHooks s_Hooks;

template <class Hook, class... Args> void CallHook(Hook hook, Args... args)
{
    if (hook != nullptr)
        hook(args...);
}
} // namespace

void SetPlayerLoopHooks(const PlayerLoopHooks& hooks)
{
    s_Hooks = hooks;
}
const PlayerLoopHooks& GetPlayerLoopHooks()
{
    return s_Hooks;
}

namespace PlayerLoopServices
{
void UpdateWebStreams()
{
    CallHook(s_Hooks.updateWebStreams);
}
void ReleaseInvisibleSceneSlots(unsigned short frame)
{
    CallHook(s_Hooks.releaseInvisibleSceneSlots, frame);
}
void GarbageCollectRenderBuffers()
{
    CallHook(s_Hooks.garbageCollectRenderBuffers);
}
void GarbageCollectTextMeshes()
{
    CallHook(s_Hooks.garbageCollectTextMeshes);
}
void UpdateAnimation()
{
    CallHook(s_Hooks.updateAnimation);
}
void UpdateParticles()
{
    CallHook(s_Hooks.updateParticles);
}
void UpdateSkinnedMeshes()
{
    CallHook(s_Hooks.updateSkinnedMeshes);
}
void ProcessWebMessages()
{
    CallHook(s_Hooks.processWebMessages);
}
void SendMouseEvents()
{
    CallHook(s_Hooks.sendMouseEvents);
}
void UpdateCaptureScreenshot()
{
    CallHook(s_Hooks.updateCaptureScreenshot);
}
void IncrementFontFrameCount()
{
    CallHook(s_Hooks.incrementFontFrameCount);
}
} // namespace PlayerLoopServices
