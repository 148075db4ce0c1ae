// Runtime/Serialize/AwakeFromLoadQueue.h
// `AwakeFromLoadQueue`: wakes a batch of objects (AwakeFromLoad) in a fixed order of kinds, after the
// caller has registered every object of the batch, so that references inside the batch resolve
// whatever order the objects were read in.
//
// Five queues, woken in this order: others; rigidbodies; game objects and components
// (GameObject and every class derived from Component); class 156; scripts. `Add` picks the queue by
// testing MonoBehaviour, 156, Rigidbody, GameObject, derived from Component, in that order.
//
// Items hold instance IDs, not pointers: an object destroyed by an earlier AwakeFromLoad of the batch
// is skipped (resolving may also load an item that is not alive). Main thread only.
#pragma once
#include "Runtime/BaseClasses/PPtr.h"

#include <vector>

class TypeTree;

class AwakeFromLoadQueue
{
public:
    struct Item
    {
        PPtr<Object> object;
        int classID = 0;
        TypeTree* oldType = nullptr; // carried along; nothing in the player reads it
        bool didTypeTreeChange = false;
    };

    enum QueueKind
    {
        kOtherQueue = 0,
        kRigidbodyQueue,
        kGameObjectAndComponentQueue,
        kClass156Queue,
        kScriptQueue,
        kQueueCount
    };

    // Called for each woken object by editor builds; the player never calls it.
    typedef void SafeAwakeCallback(Object& object, TypeTree* oldType);

    // Reserves `count` items in every queue.
    void Reserve(size_t count);
    void Add(Object& object, TypeTree* oldType = nullptr, bool didTypeTreeChange = false);
    // Wakes every queue in order, items in the order they were added.
    void AwakeFromLoad(AwakeFromLoadMode mode);
    // Sorts every queue by instance ID (ascending, signed), then wakes them in order.
    void PersistentManagerAwakeFromLoad(AwakeFromLoadMode mode, SafeAwakeCallback* callback = nullptr);
    // Wakes one object read from a file: CheckConsistency repairs what was read, then AwakeFromLoad.
    // Every path that wakes loaded objects goes through it.
    static void PersistentManagerAwakeSingleObject(Object& object, TypeTree* oldType, AwakeFromLoadMode mode,
                                                   bool didTypeTreeChange, SafeAwakeCallback* callback);

    // The queue `Add` would choose for the class.
    static QueueKind QueueForClass(int classID);
    const std::vector<Item>& GetQueue(QueueKind kind) const { return m_Queues[kind]; }
    size_t GetItemCount() const;

private:
    std::vector<Item> m_Queues[kQueueCount];
};
