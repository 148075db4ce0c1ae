// Runtime/Animation/AnimationRegistration.cpp
#include "Runtime/Animation/AnimationRegistration.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"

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
