#include "Runtime/Serialize/AwakeFromLoadQueue.h"

#include <algorithm>

namespace
{
constexpr int kRigidbodyClassID = 54;
constexpr int kClass156 = 156;
constexpr int kScriptClassID = 114;
constexpr int kGameObjectClassID = 1;
constexpr int kComponentClassID = 2;
} // namespace

AwakeFromLoadQueue::QueueKind AwakeFromLoadQueue::QueueForClass(int classID)
{
    if (classID == kScriptClassID)
        return kScriptQueue;
    if (classID == kClass156)
        return kClass156Queue;
    if (classID == kRigidbodyClassID)
        return kRigidbodyQueue;
    if (classID == kGameObjectClassID || Object::IsDerivedFromClassID(classID, kComponentClassID))
        return kGameObjectAndComponentQueue;
    return kOtherQueue;
}

void AwakeFromLoadQueue::Reserve(size_t count)
{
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
            if (Object* object = item.object)
                object->AwakeFromLoad(mode);
        }
    }
}

void AwakeFromLoadQueue::PersistentManagerAwakeFromLoad(AwakeFromLoadMode mode, SafeAwakeCallback* callback)
{
    for (std::vector<Item>& queue : m_Queues)
    {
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
