// Runtime/GameCode/NotificationManager.h
// Lets one object be told when something happens to another, without the two sharing a game object.
// Messages flagged as notifications (MessageIdentifier::kUseNotificationManager) bypass the per-class
// message handler: observers register a callback per message and target object, senders post the
// message with the object concerned. The manager numbers the notification messages among themselves
// (byte-wise name order) when it is constructed; "OnDestroyedComponent" gets 0.
//
// Receivers of one message are ordered by target instance ID (signed), and among equal targets by the
// order in which they were added. Observers must remove their receivers before their user data goes
// away: the manager never removes receivers by itself, not even when the target is destroyed.
// Class 52, manager-context slot 12; nothing of it is serialized.
#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include <cstdint>
#include <set>
#include <vector>

class NotificationManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(NotificationManager, GlobalGameManager)
public:
    typedef void (*NotificationCallback)(Object* object, void* userData);

    struct Receiver
    {
        SInt32 target = 0;        // instance ID of the observed object; 0 for none
        void* userData = nullptr; // handed back to the callback; also the key for removal
        NotificationCallback callback = nullptr;
        uint64_t sequence = 0; // keeps receivers with the same target in the order they were added
    };

    NotificationManager(BaseAllocator* allocator, ObjectCreationMode mode);
    ~NotificationManager() override;

    // Adds a receiver for the target (null: target 0). A message that is not a numbered notification
    // message is ignored.
    void AddObserver(const MessageIdentifier& message, NotificationCallback callback, void* userData,
                     Object* target);
    // Removes every receiver of the message whose user data is `userData`; answers whether any was.
    bool RemoveObserver(const MessageIdentifier& message, void* userData);
    // Calls, in set order, every receiver of the message whose target is the object's instance ID,
    // with the object and the receiver's user data. A receiver removed by an earlier callback of the
    // same call is skipped.
    void SendNotification(const MessageIdentifier& message, Object& object);

    // Number of receivers of a message (0 for an unknown message).
    size_t GetReceiverCount(const MessageIdentifier& message) const;

private:
    struct ReceiverOrder
    {
        bool operator()(const Receiver& a, const Receiver& b) const
        {
            if (a.target != b.target)
                return a.target < b.target;
            return a.sequence < b.sequence;
        }
    };
    typedef std::set<Receiver, ReceiverOrder> ReceiverSet;

    ReceiverSet* GetReceivers(const MessageIdentifier& message);

    std::vector<ReceiverSet> m_Receivers; // indexed by notification number
    uint64_t m_NextSequence = 1;
};
