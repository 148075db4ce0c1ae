/*
 * Runs the update callbacks of behaviours in key order and lets a running callback take over part
 * of the walk. CommonUpdate does the work for all four managers, which differ only in the member
 * function they pass. While it runs, gWalk points at a record on its stack; the BehaviourWalk
 * functions read and advance that record, so they consume the same list as the loop. The
 * singletons must be created before the reference getters are used, as those dereference without a
 * check.
 */
#include "Runtime/GameCode/BehaviourManager.h"

BaseBehaviourManager::~BaseBehaviourManager() = default;

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int key)
{
    m_Lists[key].second.push_back(node);
}

void BaseBehaviourManager::RemoveBehaviour(BehaviourListNode& node)
{
    node.RemoveFromList();
}

void BaseBehaviourManager::IntegrateLists()
{
    for (auto& entry : m_Lists)
        entry.second.first.append(entry.second.second);
}

size_t BaseBehaviourManager::CountBehaviours() const
{
    size_t count = 0;
    for (const auto& entry : m_Lists)
        count += entry.second.first.size_slow() + entry.second.second.size_slow();
    return count;
}

namespace
{
struct WalkState
{
    // Both lists are set only while a key is being walked; PeekNext and TakeNext test walking for
    // null.
    BaseBehaviourManager::BehaviourList* walking = nullptr;
    BaseBehaviourManager::BehaviourList* live = nullptr;
    void (Behaviour::*operation)() = nullptr;
    Behaviour* called = nullptr;
};
WalkState* gWalk = nullptr;
} // namespace

namespace BehaviourWalk
{
Behaviour* GetCalled()
{
    return gWalk != nullptr ? gWalk->called : nullptr;
}

Behaviour* PeekNext(void (Behaviour::** operation)())
{
    if (gWalk == nullptr || gWalk->walking == nullptr || gWalk->walking->empty())
        return nullptr;
    *operation = gWalk->operation;
    return gWalk->walking->front().GetData();
}

void TakeNext()
{
    if (gWalk == nullptr || gWalk->walking == nullptr || gWalk->walking->empty())
        return;
    BehaviourListNode& node = gWalk->walking->front();
    // Relinking takes the node out of the walking list, so this one call advances the walk and
    // keeps the behaviour registered for the next update.
    gWalk->live->push_back(node);
    gWalk->called = node.GetData();
}
} // namespace BehaviourWalk

void BaseBehaviourManager::CommonUpdate(void (Behaviour::*operation)())
{
    IntegrateLists();
    WalkState walk;
    walk.operation = operation;
    // Put back at the end, so an update started inside a callback hands the outer walk its record
    // again.
    WalkState* const outer = gWalk;
    gWalk = &walk;
    // Keys added by a callback are inserted without invalidating the iterator; their lists are still
    // pending, so they hold nothing to call in this update.
    for (auto& entry : m_Lists)
    {
        BehaviourList& live = entry.second.first;
        BehaviourList walking;
        walking.swap(live);
        walk.walking = &walking;
        walk.live = &live;
        // The front is read afresh each round because a call may unlink or take nodes. With A, B
        // and C listed, A's call sees A in live and B, C in walking; if A removes B, the next
        // front is C.
        while (!walking.empty())
        {
            BehaviourListNode& node = walking.front();
            // Relinked before the call, because the callback may delete its behaviour and the node
            // with it.
            live.push_back(node);
            walk.called = node.GetData();
            (node.GetData()->*operation)();
        }
        // The local list is about to go out of scope, so the record must not keep pointing at it.
        walk.walking = nullptr;
        walk.live = nullptr;
    }
    gWalk = outer;
}

void BehaviourManager::Update()
{
    CommonUpdate(&Behaviour::Update);
}

void FixedBehaviourManager::Update()
{
    CommonUpdate(&Behaviour::FixedUpdate);
}

void LateBehaviourManager::Update()
{
    CommonUpdate(&Behaviour::LateUpdate);
}

void UpdateManager::Update()
{
    CommonUpdate(&Behaviour::Update);
}

namespace
{
BehaviourManager* s_BehaviourManager = nullptr;
FixedBehaviourManager* s_FixedBehaviourManager = nullptr;
LateBehaviourManager* s_LateBehaviourManager = nullptr;
UpdateManager* s_UpdateManager = nullptr;

template <class T> void DeleteManager(T*& manager)
{
    delete manager;
    // Null makes the Ptr getters report that the manager is gone and lets CreateBehaviourManagers
    // make a new one.
    manager = nullptr;
}
} // namespace

BehaviourManager& GetBehaviourManager()
{
    return *s_BehaviourManager;
}
FixedBehaviourManager& GetFixedBehaviourManager()
{
    return *s_FixedBehaviourManager;
}
LateBehaviourManager& GetLateBehaviourManager()
{
    return *s_LateBehaviourManager;
}
UpdateManager& GetUpdateManager()
{
    return *s_UpdateManager;
}
BehaviourManager* GetBehaviourManagerPtr()
{
    return s_BehaviourManager;
}
FixedBehaviourManager* GetFixedBehaviourManagerPtr()
{
    return s_FixedBehaviourManager;
}
LateBehaviourManager* GetLateBehaviourManagerPtr()
{
    return s_LateBehaviourManager;
}
UpdateManager* GetUpdateManagerPtr()
{
    return s_UpdateManager;
}

void CreateBehaviourManagers()
{
    if (s_BehaviourManager == nullptr)
        s_BehaviourManager = new BehaviourManager;
    if (s_FixedBehaviourManager == nullptr)
        s_FixedBehaviourManager = new FixedBehaviourManager;
    if (s_LateBehaviourManager == nullptr)
        s_LateBehaviourManager = new LateBehaviourManager;
    if (s_UpdateManager == nullptr)
        s_UpdateManager = new UpdateManager;
}

void DestroyBehaviourManagers()
{
    DeleteManager(s_BehaviourManager);
    DeleteManager(s_FixedBehaviourManager);
    DeleteManager(s_LateBehaviourManager);
    DeleteManager(s_UpdateManager);
}
