/*
 * Keeps one ordered receiver set per notification message and calls the matching receivers when a
 * message is sent. The constructor sizes the table and writes the table index into the messages'
 * messageID; adding, removing, sending and counting then reach their set through GetReceivers,
 * which rejects a message without a usable number.
 */
#include "Runtime/GameCode/NotificationManager.h"
#include <limits>

IMPLEMENT_CLASS(NotificationManager)

NotificationManager::NotificationManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode)
{
    const MessageIdentifier::SortedMessages sorted = MessageIdentifier::GetSortedMessages(true);
    m_Receivers.resize(sorted.size());

    int position = 0;
    for (const auto& entry : sorted)
    {
        // Walks the whole registry without stopping at a match, so identifiers that share a name
        // get the same number and therefore share one receiver set.
        for (MessageIdentifier* identifier : MessageIdentifier::GetRegisteredMessages())
        {
            if (entry.first == identifier->messageName)
                identifier->messageID = position;
        }
        ++position;
    }
}

NotificationManager::~NotificationManager() = default;

NotificationManager::ReceiverSet* NotificationManager::GetReceivers(const MessageIdentifier& message)
{
    // The sign is tested before the cast, because a negative ID would turn into a huge index. The
    // table isn't resized after construction, so the returned pointer stays valid while callbacks
    // run.
    if (!message.HasOption(MessageIdentifier::kUseNotificationManager) || message.messageID < 0 ||
        static_cast<size_t>(message.messageID) >= m_Receivers.size())
        return nullptr;
    return &m_Receivers[message.messageID];
}

void NotificationManager::AddObserver(const MessageIdentifier& message, NotificationCallback callback,
                                      void* userData, Object* target)
{
    ReceiverSet* receivers = GetReceivers(message);
    if (receivers == nullptr)
        return;
    Receiver receiver;
    receiver.target = target ? target->GetInstanceID() : 0;
    receiver.userData = userData;
    receiver.callback = callback;
    // A fresh sequence makes the set key unique, so registering the same callback, data and target
    // twice stores two receivers and calls both.
    receiver.sequence = m_NextSequence++;
    receivers->insert(receiver);
}

bool NotificationManager::RemoveObserver(const MessageIdentifier& message, void* userData)
{
    ReceiverSet* receivers = GetReceivers(message);
    if (receivers == nullptr)
        return false;
    bool removed = false;
    // The set is ordered by target, not by user data, so finding the matches takes a full walk
    // across all targets.
    for (auto it = receivers->begin(); it != receivers->end();)
    {
        if (it->userData == userData)
        {
            it = receivers->erase(it);
            removed = true;
        }
        else
            ++it;
    }
    return removed;
}

void NotificationManager::SendNotification(const MessageIdentifier& message, Object& object)
{
    ReceiverSet* receivers = GetReceivers(message);
    if (receivers == nullptr)
        return;

    // Callbacks may remove receivers (their own or others), so walk a snapshot and call a receiver only
    // while it is still in the set.
    Receiver low;
    // Stored sequences start at 1, so for target 42 the bounds (42, 0) and (42, max) enclose
    // exactly that target's receivers. One added during the callbacks is not in the snapshot and
    // waits for the next send.
    low.target = object.GetInstanceID();
    low.sequence = 0;
    Receiver high = low;
    high.sequence = std::numeric_limits<uint64_t>::max();
    std::vector<Receiver> snapshot(receivers->lower_bound(low), receivers->upper_bound(high));

    for (const Receiver& receiver : snapshot)
    {
        if (receivers->find(receiver) == receivers->end())
            continue;
        if (receiver.callback != nullptr)
            receiver.callback(&object, receiver.userData);
    }
}

size_t NotificationManager::GetReceiverCount(const MessageIdentifier& message) const
{
    return const_cast<NotificationManager*>(this)->GetReceivers(message)
               ? m_Receivers[message.messageID].size()
               : 0;
}
