// Runtime/Animation/AnimationWalk.cpp
#include "Runtime/Animation/AnimationWalk.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"

#include <vector>

namespace
{
// Holds back destruction requests while animation walks are open and carries them out afterwards.
// Each scope raises a shared depth counter, the destroy hook queues affected objects while it is
// above zero, and the scope that brings it back to zero drains the queue from the front.
struct DeferredDestroy
{
    int instanceID;
    bool force;
};

int s_WalkDepth = 0;
std::vector<DeferredDestroy> s_Deferred;

bool HierarchyHoldsAnimation(Quelt::GameObject& gameObject)
{
    if (gameObject.QueryComponent<Animation>() != nullptr)
        return true;
    Transform* transform = gameObject.QueryComponent<Transform>();
    if (transform == nullptr)
        return false;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
        if (Quelt::GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            if (HierarchyHoldsAnimation(*child))
                return true;
    return false;
}

void DestroyDeferred()
{
    // A destruction may run scripts that destroy more (queued after these, if a walk starts meanwhile).
    while (!s_Deferred.empty() && s_WalkDepth == 0)
    {
        // Copied and erased before the destruction runs, since scripts may grow or drain the same
        // queue from inside it.
        const DeferredDestroy next = s_Deferred.front();
        s_Deferred.erase(s_Deferred.begin());
        // Looked up by ID because the object may have been destroyed since it was queued; it is
        // then skipped.
        if (Object* object = Object::IDToPointer(next.instanceID))
            DestroyObjectHighLevel(object, next.force);
    }
}
} // namespace

AnimationWalkScope::AnimationWalkScope()
{
    ++s_WalkDepth;
}

AnimationWalkScope::~AnimationWalkScope()
{
    if (--s_WalkDepth == 0)
        DestroyDeferred();
}

bool IsInAnimationWalk()
{
    return s_WalkDepth > 0;
}

bool DeferDestroyDuringAnimationWalk(Object& object, bool force)
{
    // The drain starts at depth zero, so its own destructions pass here without being queued
    // again.
    if (s_WalkDepth == 0)
        return false;
    Quelt::GameObject* gameObject = dynamic_pptr_cast<Quelt::GameObject*>(&object);
    const bool walked = dynamic_pptr_cast<Animation*>(&object) != nullptr ||
                        dynamic_pptr_cast<AnimationClip*>(&object) != nullptr ||
                        (gameObject != nullptr && HierarchyHoldsAnimation(*gameObject));
    if (!walked)
        return false;
    s_Deferred.push_back({object.GetInstanceID(), force});
    return true;
}
