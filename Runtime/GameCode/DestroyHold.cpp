#include "Runtime/GameCode/DestroyHold.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <vector>

using Quelt::Component;
using Quelt::GameObject;

namespace
{
struct DeferredDestroy
{
    int instanceID;
    bool force;
};

std::vector<int> s_Held; // one entry per live hold
std::vector<DeferredDestroy> s_Deferred;
bool s_Performing = false;

GameObject* OwnerOf(Object& object)
{
    if (GameObject* gameObject = dynamic_pptr_cast<GameObject*>(&object))
        return gameObject;
    if (Component* component = dynamic_pptr_cast<Component*>(&object))
        return component->GetGameObjectPtr();
    return nullptr;
}

Transform* TransformOf(GameObject& gameObject)
{
    if (Object::IsPlaceholderClass(ClassID(Transform)))
        return nullptr;
    return gameObject.QueryComponent<Transform>();
}

// Whether destroying `target` deletes `held`: the same object, or a game object that is the held
// object's own or one above it.
bool Deletes(Object& target, Object& held)
{
    if (&target == &held)
        return true;
    GameObject* destroyed = dynamic_pptr_cast<GameObject*>(&target);
    if (destroyed == nullptr)
        return false;
    GameObject* gameObject = OwnerOf(held);
    while (gameObject != nullptr)
    {
        if (gameObject == destroyed)
            return true;
        Transform* transform = TransformOf(*gameObject);
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        gameObject = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    }
    return false;
}

bool DeletesAnyHeld(Object& target)
{
    for (int heldID : s_Held)
    {
        Object* held = Object::IDToPointer(heldID);
        if (held != nullptr && Deletes(target, *held))
            return true;
    }
    return false;
}

// Performs the queued destructions no hold covers any more. A destruction runs scripts, which may
// queue, hold and release more: the scan starts over after each one.
void PerformReleased()
{
    if (s_Performing)
        return;
    s_Performing = true;
    for (size_t i = 0; i < s_Deferred.size();)
    {
        const DeferredDestroy next = s_Deferred[i];
        Object* object = Object::IDToPointer(next.instanceID);
        if (object != nullptr && DeletesAnyHeld(*object))
        {
            ++i;
            continue;
        }
        s_Deferred.erase(s_Deferred.begin() + static_cast<std::ptrdiff_t>(i));
        if (object != nullptr)
        {
            DestroyObjectHighLevel(object, next.force);
            i = 0;
        }
    }
    s_Performing = false;
}
} // namespace

DestroyHold::DestroyHold(Object& object) : DestroyHold(&object) {}

DestroyHold::DestroyHold(Object* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0)
{
    // An object still being made has no instance ID yet, and nothing can destroy it.
    if (m_InstanceID != 0)
        s_Held.push_back(m_InstanceID);
}

DestroyHold::~DestroyHold()
{
    if (m_InstanceID == 0)
        return;
    // Holds end in reverse order of their start, so the match is the last entry but for odd uses.
    const auto at = std::find(s_Held.rbegin(), s_Held.rend(), m_InstanceID);
    if (at != s_Held.rend())
        s_Held.erase(std::next(at).base());
    if (!s_Deferred.empty())
        PerformReleased();
}

bool DestroyServices::DeferWhileHeld(Object& object, bool force)
{
    if (s_Held.empty())
        return false;
    // A game object already being destroyed refuses a second destruction at once, with its message.
    GameObject* owner = OwnerOf(object);
    if (owner != nullptr && owner->IsDestroying())
        return false;
    if (!DeletesAnyHeld(object))
        return false;
    s_Deferred.push_back({object.GetInstanceID(), force});
    return true;
}
