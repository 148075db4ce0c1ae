// Runtime/Animation/AnimationManager.cpp
#include "Runtime/Animation/AnimationManager.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationWalk.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Misc/TimeManager.h"

// Advances the linked Animation components by emptying a list and refilling it as each one is
// visited. Update picks the list and passes one time to UpdateList, so all components of a walk
// see the same time. AddComponent moves a component's own node between the lists.
IMPLEMENT_CLASS(AnimationManager)
IMPLEMENT_OBJECT_SERIALIZE(AnimationManager)

AnimationManager::AnimationManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode)
{
}

AnimationManager::~AnimationManager()
{
    m_Animations.clear();
    m_FixedAnimations.clear();
}

void AnimationManager::AddComponent(Animation& animation, bool animatePhysics)
{
    ListNode<Animation>& node = animation.GetManagerNode();
    node.RemoveFromList();
    (animatePhysics ? m_FixedAnimations : m_Animations).push_back(node);
}

void AnimationManager::UpdateList(AnimationList& list, double time)
{
    // Each node goes back to the live list just before its visit: one that leaves meanwhile is not
    // visited, one that joins waits for the next walk.
    AnimationWalkScope walk;
    AnimationList walking;
    // With A and B linked, A is updated while `list` holds A and `walking` holds B. If A's update
    // adds C, `list` ends as A, C, B and C was not visited.
    walking.swap(list);
    while (!walking.empty())
    {
        ListNode<Animation>& node = walking.front();
        node.RemoveFromList();
        list.push_back(node);
        // Nothing touches `node` after this call, so the update may unlink it.
        node.GetData()->UpdateAnimation(time);
    }
}

void AnimationManager::Update()
{
    TimeManager* timeManager = GetTimeManager();
    if (timeManager == nullptr)
        return;
    const double time = timeManager->GetTime();
    UpdateList(timeManager->IsInFixedStep() ? m_FixedAnimations : m_Animations, time);
}
