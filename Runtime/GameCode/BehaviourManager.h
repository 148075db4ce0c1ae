// Runtime/GameCode/BehaviourManager.h
// The update managers: lists of behaviours ordered by a signed key (lower keys first; within a key,
// the order in which behaviours joined). The frame loop calls each manager's Update once per frame
// (FixedBehaviourManager once per fixed step).
//
// Each key has a live list and a pending list, created together on first use and kept until the
// manager is destroyed. AddBehaviour appends to the pending list; an update first moves every pending
// node to the end of its key's live list, then walks the keys in ascending order. A key's walk moves
// its live list into a private list and, one node at a time, puts the first node back at the end of
// the live list and calls it. Hence, during an update:
// * a behaviour removed before its turn is not called; one removed during or after its call is not
//   called again;
// * a behaviour added (or removed and added again) waits in the pending list for the next update;
// * a behaviour deleted at any point unlinks its node (BehaviourListNode unlinks on destruction).
// Registration and removal are constant time. Main thread only; nothing is locked.
#pragma once
#include "Runtime/GameCode/Behaviour.h"
#include <map>
#include <utility>

// The walk in progress, for a behaviour's call that goes on with the walk's next behaviours itself
// (the scripting host calls a run of script components in one entry into managed code): taking a
// behaviour here is the walk's own step (its node back at the end of the live list), so what a call
// removes or adds behaves as in the walk. Main thread. A walk that starts inside a call (a nested
// update) is the one in progress until it ends; then the outer one is again.
namespace BehaviourWalk
{
// The behaviour the walk in progress called or handed out last; null without a walk.
Behaviour* GetCalled();
// The walk's next behaviour in its current key and the call it is walked for, the walk left where it
// is; null at the key's end or without a walk.
Behaviour* PeekNext(void (Behaviour::** operation)());
// Moves the walk past the behaviour PeekNext answered, which becomes GetCalled's; the caller calls it.
void TakeNext();
} // namespace BehaviourWalk

class BaseBehaviourManager
{
public:
    typedef List<BehaviourListNode> BehaviourList;
    // live, pending
    typedef std::pair<BehaviourList, BehaviourList> Lists;
    typedef std::map<int, Lists> Container;

    BaseBehaviourManager() = default;
    // Unlinks every node still listed (their behaviours stay registered in name only).
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    virtual void Update() = 0;

    // Appends the node at the end of the key's pending list (unlinking it from any list first).
    void AddBehaviour(BehaviourListNode& node, int key);
    // Unlinks the node from whatever list holds it; nothing for an unlinked node.
    void RemoveBehaviour(BehaviourListNode& node);
    // For every key in ascending order, moves the pending nodes, in order, to the end of the live list.
    void IntegrateLists();

    // Number of nodes listed (live and pending) under every key; linear, for tests and statistics.
    size_t CountBehaviours() const;
    const Container& GetLists() const { return m_Lists; }

protected:
    // The common update: IntegrateLists, then each key's walk calling `(behaviour->*operation)()`.
    void CommonUpdate(void (Behaviour::*operation)());

private:
    Container m_Lists;
};

// Calls Update.
class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// Calls FixedUpdate.
class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// Calls LateUpdate.
class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// Calls Update; no component of the engine joins it, the frame loop still runs it.
class UpdateManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// The singletons; they exist between Behaviour::InitializeClass and Behaviour::CleanupClass.
BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
UpdateManager& GetUpdateManager();
// The same, null outside that time.
BehaviourManager* GetBehaviourManagerPtr();
FixedBehaviourManager* GetFixedBehaviourManagerPtr();
LateBehaviourManager* GetLateBehaviourManagerPtr();
UpdateManager* GetUpdateManagerPtr();

// Creates the four singletons (behaviour, fixed, late, update) unless they exist.
void CreateBehaviourManagers();
// Deletes them in the same order.
void DestroyBehaviourManagers();
