// Runtime/Animation/AnimationManager.h
// `AnimationManager` (class 71, slot 8): holds every Animation component due for updates, in two
// lists: the ones that animate physics advance in each fixed step, the others once per frame. The
// frame loop calls Update in each fixed step and once per frame (the player loop's updateAnimation
// entry); the time manager says which step it is in. A component that leaves the list during the
// walk is not visited afterwards; one that joins is visited in the next walk. Main thread only.
#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/LinkedList.h"

class Animation;

class AnimationManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(AnimationManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(AnimationManager)
public:
    typedef List<ListNode<Animation>> AnimationList;

    AnimationManager(BaseAllocator* allocator, ObjectCreationMode mode);
    ~AnimationManager() override;

    // Walks the fixed-step list inside a fixed step, else the per-frame list.
    void Update();
    // Links the component's node into one list (unlinked from any other first).
    void AddComponent(Animation& animation, bool animatePhysics);
    AnimationList& GetFrameList() { return m_Animations; }
    AnimationList& GetFixedList() { return m_FixedAnimations; }

private:
    void UpdateList(AnimationList& list, double time);
    AnimationList m_Animations;
    AnimationList m_FixedAnimations;
};

int RegisterClass_AnimationManager();

template <class TransferFunction> void AnimationManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
