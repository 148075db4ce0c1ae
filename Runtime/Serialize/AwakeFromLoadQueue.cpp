/*
 * Collects loaded objects in one queue per kind of class and wakes them queue by queue, so the
 * order of the queues decides which kinds wake first. Add files each object, and either of the two
 * waking methods then walks the queues. Neither empties them, so a second call would wake the same
 * objects again.
 */
#include "Runtime/Serialize/AwakeFromLoadQueue.h"

#include <algorithm>

// The single classes are tested before the Component test, which would otherwise claim those that
// derive from Component.
AwakeFromLoadQueue::QueueKind AwakeFromLoadQueue::QueueForClass(int classID)
{
    if (classID == ClassID(MonoBehaviour))
        return kScriptQueue;
    if (classID == kQueuedUnregisteredClassID)
        return kClass156Queue;
    if (classID == ClassID(Rigidbody))
        return kRigidbodyQueue;
    if (classID == ClassID(GameObject) || Object::IsDerivedFromClassID(classID, ClassID(Component)))
        return kGameObjectAndComponentQueue;
    return kOtherQueue;
}

void AwakeFromLoadQueue::Reserve(size_t count)
{
    // How the objects will divide among the queues is not known yet, so each gets room for all of
    // them.
    for (std::vector<Item>& queue : m_Queues)
        queue.reserve(count);
}

void AwakeFromLoadQueue::Add(Object& object, TypeTree* oldType, bool didTypeTreeChange)
{
    Item item;
    item.object = &object;
    item.classID = object.GetClassID();
    item.oldType = oldType;
    item.didTypeTreeChange = didTypeTreeChange;
    m_Queues[QueueForClass(item.classID)].push_back(item);
}

size_t AwakeFromLoadQueue::GetItemCount() const
{
    size_t count = 0;
    for (const std::vector<Item>& queue : m_Queues)
        count += queue.size();
    return count;
}

void AwakeFromLoadQueue::AwakeFromLoad(AwakeFromLoadMode mode)
{
    for (std::vector<Item>& queue : m_Queues)
    {
        for (const Item& item : queue)
        {
            // The item is resolved to a pointer only now, and one that yields null is skipped.
            if (Object* object = item.object)
                object->AwakeFromLoad(mode);
        }
    }
}

void AwakeFromLoadQueue::PersistentManagerAwakeFromLoad(AwakeFromLoadMode mode, SafeAwakeCallback* callback)
{
    for (std::vector<Item>& queue : m_Queues)
    {
        // Sorting by instance ID makes the order within a queue independent of the order of the
        // Add calls. It does not move objects between queues.
        std::sort(queue.begin(), queue.end(),
                  [](const Item& a, const Item& b)
                  { return a.object.GetInstanceID() < b.object.GetInstanceID(); });
        for (const Item& item : queue)
        {
            if (Object* object = item.object)
                PersistentManagerAwakeSingleObject(*object, item.oldType, mode, item.didTypeTreeChange,
                                                   callback);
        }
    }
}

void AwakeFromLoadQueue::PersistentManagerAwakeSingleObject(Object& object, TypeTree*, AwakeFromLoadMode mode,
                                                            bool, SafeAwakeCallback*)
{
    // Loaded data may break the class's invariants (a zero time step, a camera plane at 0); the repair
    // comes first so that waking never sees them.
    object.CheckConsistency();
    object.AwakeFromLoad(mode);
}
