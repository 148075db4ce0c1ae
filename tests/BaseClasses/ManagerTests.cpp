/*
 * Checks the context that holds one pointer per manager slot, and the notification manager that
 * calls observers registered for a target object. The two meet in component destruction, which
 * posts a notification only through the manager found in its slot. Observers write their label and
 * the object's ID into one shared list, so a single comparison covers who was called, for what and
 * in which order. The slots are process-wide, so a test that fills one has to leave it empty
 * again.
 */
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/GameCode/NotificationManager.h"
#include "tests/BaseClasses/TestClasses.h"
#include <gtest/gtest.h>

TEST(ManagerContextSlots, EverySlotIsEmptyUntilFilledAndExpectsItsClass)
{
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        // Needs every earlier test in the process to have emptied the slots it filled.
        EXPECT_EQ(GetManagerFromContext(slot), nullptr) << slot;
        EXPECT_EQ(GetManagerPtrFromContext(slot), nullptr) << slot;
        EXPECT_EQ(GetGameManagerIfExists(slot), nullptr) << slot;
        const SInt32 expected = GetManagerContext().m_ManagerClassIDs[slot];
        EXPECT_EQ(expected, Object::StringToClassID(ManagerContext::GetSlotClassName(slot))) << slot;
        // Needed beside the equality above: an unknown name could give -1 on both sides and still
        // compare equal.
        EXPECT_NE(expected, -1) << slot;
        // Every slot's class derives from the kind of manager the slot holds.
        const int kind = slot < ManagerContext::kGlobalManagerCount ? ClassID(GlobalGameManager)
                                                                    : ClassID(LevelGameManager);
        // Slots below kGlobalManagerCount must hold global managers and the rest level managers.
        EXPECT_TRUE(Object::IsDerivedFromClassID(expected, kind)) << slot;
    }
    // Fixed numbers catch a change that the loop would miss, where a slot's name and its class ID
    // move together.
    EXPECT_EQ(GetManagerContext().m_ManagerClassIDs[ManagerContext::kTagManager], 78);
    EXPECT_EQ(GetManagerContext().m_ManagerClassIDs[ManagerContext::kLightmapSettings], 157);
    EXPECT_EQ(GetNotificationManagerPtr(), nullptr);
    EXPECT_EQ(GetTimeManager<GameManager>(), nullptr);
    EXPECT_EQ(Quelt::GetScene<GameManager>(), nullptr);
    // The two indexes just outside the range, one at each end, must answer null instead of reading
    // past the slots.
    EXPECT_EQ(GetManagerFromContext(-1), nullptr);
    EXPECT_EQ(GetManagerFromContext(ManagerContext::kManagerCount), nullptr);
}

TEST(ManagerContextSlots, DestroyingAManagerEmptiesOnlyItsSlots)
{
    auto* scene = static_cast<GameManager*>(Object::Produce(ClassID(Scene)));
    auto* notifications = NewTestObject<NotificationManager>();
    SetManagerPtrInContext(ManagerContext::kScene, scene);
    SetManagerPtrInContext(ManagerContext::kNotificationManager, notifications);
    EXPECT_EQ(Quelt::GetScene<GameManager>(), scene);
    EXPECT_EQ(GetNotificationManager(), notifications);
    EXPECT_STREQ(scene->GetName(), "Scene");
    EXPECT_STREQ(notifications->GetName(), "NotificationManager");

    // Nobody resets the slot by hand: destroying the manager empties it, which keeps the context
    // from holding a freed pointer.
    DestroySingleObject(scene);
    EXPECT_EQ(GetManagerFromContext(ManagerContext::kScene), nullptr);
    EXPECT_EQ(GetNotificationManager(), notifications);

    DestroySingleObject(notifications);
    EXPECT_EQ(GetNotificationManagerPtr(), nullptr);
}

TEST(ManagerContextSlots, ManagersAnswerTheirClassNameAndHaveEmptyHooks)
{
    Object* time = Object::Produce(ClassID(TimeManager));
    EXPECT_STREQ(time->GetName(), "TimeManager");
    time->SetName("Renamed");
    // The name comes from the class, so the SetName call above has no effect.
    EXPECT_STREQ(time->GetName(), "TimeManager");

    auto* physics = static_cast<GameManager*>(Object::Produce(ClassID(PhysicsManager)));
    EXPECT_FALSE(physics->PhysicsRaycastTest(Ray(), 10.0f, -1));
    EXPECT_STREQ(physics->GetName(), "PhysicsManager");
    DestroySingleObject(time);
    DestroySingleObject(physics);
}

// ---- notification manager ---------------------------------------------------------------------------------

namespace
{
struct Observer
{
    std::string label;
    // Points to the fixture's list, which all observers of a test share, so the order of calls
    // between them is kept.
    std::vector<std::string>* calls;
    NotificationManager* manager = nullptr;
    void* removeOnCall = nullptr; // user data whose receivers this observer removes when called
};

// The user data must point to an Observer that is still alive. The call is recorded before any
// removal, so an observer that removes itself still shows up once.
void Record(Object* object, void* userData)
{
    auto* observer = static_cast<Observer*>(userData);
    observer->calls->push_back(observer->label + ":" + std::to_string(object->GetInstanceID()));
    // Runs while SendNotification is still going through its receivers, so the manager must cope
    // with its list changing under it.
    if (observer->removeOnCall != nullptr)
        observer->manager->RemoveObserver(kDestroyedComponentNotification, observer->removeOnCall);
}

class Notifications : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = NewTestObject<NotificationManager>();
        m_Target = NewTestObject<TestComponentB>();
        m_Other = NewTestObject<TestComponentB>();
    }
    void TearDown() override
    {
        // The observers are locals of the test body and are gone by now. With the slot empty,
        // destroying the components below cannot reach them through the manager.
        SetManagerPtrInContext(ManagerContext::kNotificationManager, nullptr);
        DestroySingleObject(m_Target);
        DestroySingleObject(m_Other);
        DestroySingleObject(m_Manager);
    }
    // The observer's address serves as user data, so the caller must keep the result in a variable
    // that outlives its use by the manager.
    Observer MakeObserver(const std::string& label) { return Observer{label, &m_Calls, m_Manager}; }
    // Builds the text that Record would write. It reads the ID from the object, so it must be
    // called before the object is destroyed.
    std::string Call(const std::string& label, Object* object)
    {
        return label + ":" + std::to_string(object->GetInstanceID());
    }

    NotificationManager* m_Manager = nullptr;
    Object* m_Target = nullptr;
    Object* m_Other = nullptr;
    std::vector<std::string> m_Calls;
};
} // namespace

TEST_F(Notifications, DestroyedComponentIsTheFirstNotificationMessage)
{
    // The -1 was recorded before a notification manager existed, so the message was not registered
    // yet at that point; being the first, it then got ID 0.
    EXPECT_EQ(GetStartupRecord().destroyedComponentIDBeforeNotificationManager, -1);
    EXPECT_EQ(kDestroyedComponentNotification.messageID, 0);
    // Notification IDs are separate from game object messages, whose handler does not know this
    // name.
    EXPECT_EQ(Quelt::GameObject::GetMessageHandler().MessageNameToID("OnDestroyedComponent"), -1);
}

TEST_F(Notifications, ReceiversOfATargetAreCalledInTheOrderTheyWereAdded)
{
    Observer first = MakeObserver("first");
    Observer second = MakeObserver("second");
    Observer elsewhere = MakeObserver("elsewhere");
    m_Manager->AddObserver(kDestroyedComponentNotification, &Record, &first, m_Target);
    // Registered between the two receivers of the other target, to show that it neither gets
    // called nor disturbs their order.
    m_Manager->AddObserver(kDestroyedComponentNotification, &Record, &elsewhere, m_Other);
    m_Manager->AddObserver(kDestroyedComponentNotification, &Record, &second, m_Target);

    m_Manager->SendNotification(kDestroyedComponentNotification, *m_Target);
    EXPECT_EQ(m_Calls, (std::vector<std::string>{Call("first", m_Target), Call("second", m_Target)}));

    m_Calls.clear();
    Object* nobody = NewTestObject<TestComponentB>();
    m_Manager->SendNotification(kDestroyedComponentNotification, *nobody);
    EXPECT_TRUE(m_Calls.empty());
    DestroySingleObject(nobody);
}

TEST_F(Notifications, ReceiversRemovedByAnEarlierCallbackAreSkipped)
{
    Observer remover = MakeObserver("remover");
    Observer removed = MakeObserver("removed");
    Observer last = MakeObserver("last");
    remover.removeOnCall = &removed;
    m_Manager->AddObserver(kDestroyedComponentNotification, &Record, &remover, m_Target);
    // Added after the remover, so it is still waiting for its turn when it gets removed; the
    // receiver behind it must be called all the same.
    m_Manager->AddObserver(kDestroyedComponentNotification, &Record, &removed, m_Target);
    m_Manager->AddObserver(kDestroyedComponentNotification, &Record, &last, m_Target);

    m_Manager->SendNotification(kDestroyedComponentNotification, *m_Target);
    EXPECT_EQ(m_Calls, (std::vector<std::string>{Call("remover", m_Target), Call("last", m_Target)}));

    // A callback removing itself completes normally too.
    m_Calls.clear();
    last.removeOnCall = &last;
    m_Manager->SendNotification(kDestroyedComponentNotification, *m_Target);
    m_Manager->SendNotification(kDestroyedComponentNotification, *m_Target);
    // The first round calls both, and the last one then removes itself, so the second round calls
    // the remover alone.
    EXPECT_EQ(m_Calls, (std::vector<std::string>{Call("remover", m_Target), Call("last", m_Target),
                                                 Call("remover", m_Target)}));
}

TEST_F(Notifications, RemoveObserverRemovesEveryReceiverWithTheUserData)
{
    Observer shared = MakeObserver("shared");
    Observer other = MakeObserver("other");
    m_Manager->AddObserver(kDestroyedComponentNotification, &Record, &shared, m_Target);
    m_Manager->AddObserver(kDestroyedComponentNotification, &Record, &shared, m_Other);
    m_Manager->AddObserver(kDestroyedComponentNotification, &Record, &other, m_Other);

    // One call removes the receivers on both targets; the second call finds nothing and says so.
    EXPECT_TRUE(m_Manager->RemoveObserver(kDestroyedComponentNotification, &shared));
    EXPECT_FALSE(m_Manager->RemoveObserver(kDestroyedComponentNotification, &shared));
    // The count covers all targets: three were added and two removed.
    EXPECT_EQ(m_Manager->GetReceiverCount(kDestroyedComponentNotification), 1u);
    m_Manager->SendNotification(kDestroyedComponentNotification, *m_Target);
    m_Manager->SendNotification(kDestroyedComponentNotification, *m_Other);
    EXPECT_EQ(m_Calls, std::vector<std::string>{Call("other", m_Other)});

    // Messages that are not notifications are not observed.
    m_Manager->AddObserver(kLayerChanged, &Record, &other, m_Other);
    EXPECT_EQ(m_Manager->GetReceiverCount(kLayerChanged), 0u);
    EXPECT_FALSE(m_Manager->RemoveObserver(kLayerChanged, &other));
}

TEST_F(Notifications, ComponentDestructionPostsOnlyWhenTheManagerIsInItsSlot)
{
    Observer observer = MakeObserver("observer");
    Object* watched = NewTestObject<TestComponentA>();
    const std::string expected = Call("observer", watched);
    m_Manager->AddObserver(kDestroyedComponentNotification, &Record, &observer, watched);
    DestroySingleObject(watched); // manager not in the context: nothing is posted, nothing breaks
    EXPECT_TRUE(m_Calls.empty());

    SetManagerPtrInContext(ManagerContext::kNotificationManager, m_Manager);
    Object* posted = NewTestObject<TestComponentA>();
    // Built before the destruction, because the ID can't be read from the object afterwards.
    const std::string postedCall = Call("observer", posted);
    m_Manager->AddObserver(kDestroyedComponentNotification, &Record, &observer, posted);
    DestroySingleObject(posted);
    EXPECT_EQ(m_Calls, std::vector<std::string>{postedCall});
}
