// Runtime/Animation/AnimationRegistration.cpp
#include "Runtime/Animation/AnimationRegistration.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationWalk.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/GameCode/DestroyHooks.h"
#include "Runtime/Misc/PlayerLoopHooks.h"

// Connects the animation code to the engine through class registration and hook tables of function
// pointers. The renderer hooks receive a plain Object, which is cast to Animation before the call
// is forwarded. The update hook looks the manager up on each call and does nothing while there is
// none, so the hooks can be installed before it exists.
void UpdateAnimationManager()
{
    if (AnimationManager* manager = GetAnimationManager())
        manager->Update();
}

void RegisterAnimationClasses()
{
    RegisterClass_AnimationClip();
    RegisterClass_Animation();
    RegisterClass_AnimationManager();
}

namespace
{
// Gives null for an object that is not an Animation; the three callbacks below test for that and
// then do nothing.
Animation* CullingAnimation(Object& object)
{
    return dynamic_pptr_cast<Animation*>(&object);
}

void SetVisible(Object& object, bool visible)
{
    if (Animation* animation = CullingAnimation(object))
        animation->SetVisibleInternal(visible);
}

void CheckVisibleState(Object& object)
{
    if (Animation* animation = CullingAnimation(object))
        animation->CheckRendererVisibleState();
}

void RemoveRenderer(Object& object, Renderer& renderer)
{
    if (Animation* animation = CullingAnimation(object))
        animation->RemoveContainedRenderer(renderer);
}
} // namespace

void InstallAnimationHooks()
{
    // Each table is fetched, changed and set back whole, so entries not assigned here keep their
    // current values.
    DestroyHooks destroy = GetDestroyHooks();
    destroy.deferImmediateDestroy = &DeferDestroyDuringAnimationWalk;
    SetDestroyHooks(destroy);

    RendererAnimationHooks renderers = GetRendererAnimationHooks();
    renderers.setVisibleInternal = &SetVisible;
    renderers.checkRendererVisibleState = &CheckVisibleState;
    renderers.removeContainedRenderer = &RemoveRenderer;
    SetRendererAnimationHooks(renderers);

    PlayerLoopHooks loop = GetPlayerLoopHooks();
    loop.updateAnimation = &UpdateAnimationManager;
    SetPlayerLoopHooks(loop);
}
