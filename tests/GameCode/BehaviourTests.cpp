// The enabled state of behaviours and the update managers' ordering and safe iteration.
#include "tests/GameCode/GameCodeTestSupport.h"
#include <map>

namespace
{
// Checks when a behaviour is registered with the update managers, and how a manager's walk copes
// with behaviours that join, leave or die while it runs. A test builds behaviours through this
// fixture, runs a manager and compares the strings that the behaviours recorded in the shared
// Events() list. That list outlives a test, so it is emptied on both sides of each one, and a test
// drains it before the update it wants to judge.
class BehaviourTest : public ::testing::Test
{
protected:
    void SetUp() override { Events().clear(); }
    // Events are cleared last, so nothing recorded during the deletions reaches the next test. The
    // pointer list itself is not emptied: a test that calls this by hand must clear m_GameObjects,
    // or the next call deletes the same objects again.
    void TearDown() override
    {
        for (Quelt::GameObject* gameObject : m_GameObjects)
            DeleteGameObject(gameObject);
        Events().clear();
    }

    // The reference is to the game object and not to the vector's slot, so it stays valid when
    // later calls grow the vector.
    Quelt::GameObject& NewGameObject(bool active = true)
    {
        m_GameObjects.push_back(MakeGameObject("go", active));
        return *m_GameObjects.back();
    }
    // A behaviour on its own new game object.
    RecordingBehaviour& NewBehaviour(const std::string& label, int key = 0, bool active = true)
    {
        // Created inactive so that attaching the component does not register it yet. The label,
        // the key and the managers to join are final before the activation below registers it;
        // with active false the behaviour stays enabled but unregistered.
        Quelt::GameObject& gameObject = NewGameObject(false);
        RecordingBehaviour* behaviour =
            static_cast<RecordingBehaviour*>(Object::Produce(ClassID(RecordingBehaviour)));
        behaviour->m_Label = label;
        behaviour->m_Key = key;
        behaviour->m_JoinFixed = true;
        behaviour->m_JoinLate = true;
        gameObject.AddComponent(*behaviour);
        if (active)
            gameObject.Activate();
        return *behaviour;
    }
    // Copies and empties the list, so each call returns only what happened since the one before.
    // Called with the result dropped, it discards the events of the setup.
    std::vector<std::string> TakeEvents()
    {
        std::vector<std::string> events = Events();
        Events().clear();
        return events;
    }

    std::vector<Quelt::GameObject*> m_GameObjects;
};

// Keeps expected lists short. They stand in an extra pair of parentheses inside EXPECT_EQ because
// the preprocessor would otherwise split the braces at their commas into several macro arguments.
typedef std::vector<std::string> Texts;
} // namespace

// All steps act on one behaviour in sequence, so each starts from the state the previous one left.
// Inserting or moving a step shifts the expected values of those after it.
TEST_F(BehaviourTest, RegisteredExactlyWhileEnabledAndActiveWithOneCallPerChange)
{
    RecordingBehaviour& behaviour = NewBehaviour("B", 0, false);
    Quelt::GameObject& gameObject = behaviour.GetGameObject();
    EXPECT_TRUE(behaviour.GetEnabled());
    EXPECT_FALSE(behaviour.IsAddedToManager());

    // The flag is the state after the step; the two counts are running totals, not the calls of
    // that step. "disable" moves them from 1 and 0 to 1 and 1, and "disable again" leaves them
    // there, which shows that a repeated change makes no second call.
    struct Step
    {
        const char* what;
        std::function<void()> apply;
        bool added;
        int addCalls;
        int removeCalls;
    };
    // Registration needs both conditions: after "disable while inactive" the activation alone
    // leaves the totals at 2 and 2, and only the following enable adds the third call.
    const Step steps[] = {
        {"enable while enabled", [&] { behaviour.SetEnabled(true); }, false, 0, 0},
        {"disable on inactive", [&] { behaviour.SetEnabled(false); }, false, 0, 0},
        {"enable on inactive", [&] { behaviour.SetEnabled(true); }, false, 0, 0},
        {"activate", [&] { gameObject.Activate(); }, true, 1, 0},
        {"activate again", [&] { gameObject.Activate(); }, true, 1, 0},
        {"enable while enabled and active", [&] { behaviour.SetEnabled(true); }, true, 1, 0},
        {"disable", [&] { behaviour.SetEnabled(false); }, false, 1, 1},
        {"disable again", [&] { behaviour.SetEnabled(false); }, false, 1, 1},
        {"enable", [&] { behaviour.SetEnabled(true); }, true, 2, 1},
        {"awake while registered", [&] { behaviour.AwakeFromLoad(kDefaultAwakeFromLoad); }, true, 2, 1},
        {"deactivate for level load", [&] { gameObject.Deactivate(Quelt::kDeactivateForLevelLoad); }, false,
         2, 2},
        {"disable while inactive", [&] { behaviour.SetEnabled(false); }, false, 2, 2},
        {"activate while disabled", [&] { gameObject.Activate(); }, false, 2, 2},
        {"enable while active", [&] { behaviour.SetEnabled(true); }, true, 3, 2},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.apply();
        EXPECT_EQ(behaviour.IsAddedToManager(), step.added);
        EXPECT_EQ(behaviour.m_AddCalls, step.addCalls);
        EXPECT_EQ(behaviour.m_RemoveCalls, step.removeCalls);
        // The list node has to agree with the flag, so a behaviour can't claim to be registered
        // while it is in no list.
        EXPECT_EQ(behaviour.m_UpdateNode.IsInList(), step.added);
    }
}

// The key decides first and the registration order only breaks ties: k100 registers first but runs
// last, while k0a and k0b share key 0 and keep their order.
TEST_F(BehaviourTest, EachManagerCallsItsOwnOperationByAscendingKeyWhateverTheRegistrationOrder)
{
    NewBehaviour("k100", 100);
    NewBehaviour("k0a", 0);
    NewBehaviour("k-1", -1);
    NewBehaviour("k0b", 0);
    TakeEvents();

    GetBehaviourManager().Update();
    EXPECT_EQ(TakeEvents(), (Texts{"k-1 update", "k0a update", "k0b update", "k100 update"}));
    GetFixedBehaviourManager().Update();
    EXPECT_EQ(TakeEvents(), (Texts{"k-1 fixed", "k0a fixed", "k0b fixed", "k100 fixed"}));
    GetLateBehaviourManager().Update();
    EXPECT_EQ(TakeEvents(), (Texts{"k-1 late", "k0a late", "k0b late", "k100 late"}));
    // Nothing joins the fourth manager; it runs and calls nothing.
    GetUpdateManager().Update();
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_EQ(GetUpdateManager().CountBehaviours(), 0u);
}

// Three behaviours share key 0. Disabling and enabling the first takes it out and appends it, so
// 1, 2, 3 becomes 2, 3, 1.
TEST_F(BehaviourTest, LeavingAndRejoiningMovesABehaviourToTheEndOfItsKey)
{
    RecordingBehaviour& first = NewBehaviour("1");
    NewBehaviour("2");
    NewBehaviour("3");
    first.SetEnabled(false);
    first.SetEnabled(true);
    TakeEvents();
    GetBehaviourManager().Update();
    EXPECT_EQ(TakeEvents(), (Texts{"2 update", "3 update", "1 update"}));
}

// Every case makes one change from inside an Update and checks two frames: the first shows whom
// the running walk still calls, the second the order that the change left behind.
TEST_F(BehaviourTest, ChangesMadeDuringAnUpdateTakeEffectSafely)
{
    struct Case
    {
        const char* what;
        // Given the three behaviours of key 0 (first, second, third), arranges what first's Update does.
        std::function<void(RecordingBehaviour&, RecordingBehaviour&, RecordingBehaviour&)> arrange;
        Texts firstFrame;
        Texts secondFrame;
    };
    const Case cases[] = {
        {"disabling itself: not called in later frames",
         [](RecordingBehaviour& a, RecordingBehaviour&, RecordingBehaviour&)
         { a.m_OnUpdate = [&a] { a.SetEnabled(false); }; },
         {"a update", "b update", "c update"},
         {"b update", "c update"}},
        {"disabling the next behaviour of the key: it is not called in the same frame",
         [](RecordingBehaviour& a, RecordingBehaviour& b, RecordingBehaviour&)
         {
             a.m_OnUpdate = [&a, &b]
             {
                 b.SetEnabled(false);
                 // The hook acts in the first frame only, so the second shows plain updates.
                 // Clearing it is the last statement, so the captured references are not used
                 // after the hook is gone.
                 a.m_OnUpdate = nullptr;
             };
         },
         {"a update", "c update"},
         {"a update", "c update"}},
        {"enabling a disabled behaviour: its first call is in the next frame",
         [](RecordingBehaviour& a, RecordingBehaviour& b, RecordingBehaviour&)
         {
             // Done while arranging, before the first frame, so b is out of the list when the walk
             // starts and its later return counts as a new registration.
             b.SetEnabled(false);
             a.m_OnUpdate = [&a, &b]
             {
                 b.SetEnabled(true);
                 a.m_OnUpdate = nullptr;
             };
         },
         {"a update", "c update"},
         {"a update", "c update", "b update"}},
        {"removing and re-adding the next one: skipped now, at the end next time",
         [](RecordingBehaviour& a, RecordingBehaviour& b, RecordingBehaviour&)
         {
             a.m_OnUpdate = [&a, &b]
             {
                 // Leaving takes b out of those still waiting in this walk, and rejoining counts
                 // as new: the walk calls a and c, and the next one a, c, b.
                 b.SetEnabled(false);
                 b.SetEnabled(true);
                 a.m_OnUpdate = nullptr;
             };
         },
         {"a update", "c update"},
         {"a update", "c update", "b update"}},
        {"removing and re-adding itself: not called again now, at the end next time",
         [](RecordingBehaviour& a, RecordingBehaviour&, RecordingBehaviour&)
         {
             a.m_OnUpdate = [&a]
             {
                 // Here a has already been called. Its new place is behind c, where a walk that
                 // took in newcomers would call it a second time.
                 a.SetEnabled(false);
                 a.SetEnabled(true);
                 a.m_OnUpdate = nullptr;
             };
         },
         {"a update", "b update", "c update"},
         {"b update", "c update", "a update"}},
        {"deactivating the previous behaviour's game object: the walk goes on",
         [](RecordingBehaviour& a, RecordingBehaviour& b, RecordingBehaviour&)
         {
             // The hook sits on b, so a has already had its turn. The deactivation is recorded at
             // once, between the updates of b and c.
             b.m_OnUpdate = [&a, &b]
             {
                 a.GetGameObject().Deactivate();
                 b.m_OnUpdate = nullptr;
             };
         },
         {"a update", "b update", "a deactivate 0", "c update"},
         {"b update", "c update"}},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.what);
        RecordingBehaviour& a = NewBehaviour("a");
        RecordingBehaviour& b = NewBehaviour("b");
        RecordingBehaviour& c = NewBehaviour("c");
        testCase.arrange(a, b, c);
        TakeEvents();
        GetBehaviourManager().Update();
        EXPECT_EQ(TakeEvents(), testCase.firstFrame);
        GetBehaviourManager().Update();
        EXPECT_EQ(TakeEvents(), testCase.secondFrame);
        // Each case needs the earlier behaviours gone, since their updates would be recorded too.
        // Emptying the list afterwards keeps the fixture's own teardown from deleting the same
        // pointers again.
        TearDown();
        m_GameObjects.clear();
    }
}

TEST_F(BehaviourTest, ABehaviourDeletedWithoutDeactivationLeavesNoNodeBehind)
{
    // Deleted while registered, outside an update.
    RecordingBehaviour& gone = NewBehaviour("gone");
    NewBehaviour("kept");
    // Later counts are compared with this one and not with fixed numbers, so other registered
    // behaviours would not disturb the check.
    const size_t before = GetBehaviourManager().CountBehaviours();
    // Detached (which leaves it registered) so that the fixture's teardown does not meet it again.
    gone.GetGameObject().RemoveComponentAtIndex(0);
    ASSERT_TRUE(gone.IsAddedToManager());
    // No deactivation came first, so the destruction alone must take the nodes out of the
    // managers. The updates below would otherwise walk onto a dead node.
    DestroySingleObject(&gone);
    EXPECT_EQ(GetBehaviourManager().CountBehaviours(), before - 1);
    EXPECT_EQ(GetFixedBehaviourManager().CountBehaviours(), before - 1);
    TakeEvents();
    GetBehaviourManager().Update();
    GetFixedBehaviourManager().Update();
    EXPECT_EQ(TakeEvents(), (Texts{"kept update", "kept fixed"}));
}

TEST_F(BehaviourTest, ABehaviourDeletedDuringAnUpdateIsNotCalledAndTheWalkGoesOn)
{
    RecordingBehaviour& a = NewBehaviour("a");
    RecordingBehaviour* b = &NewBehaviour("b");
    RecordingBehaviour* self = &NewBehaviour("self");
    NewBehaviour("d");
    // Both owners are fetched now because b and self can't be asked for them once they are
    // deleted.
    Quelt::GameObject& ownerOfB = b->GetGameObject();
    Quelt::GameObject& ownerOfSelf = self->GetGameObject();
    a.m_OnUpdate = [&]
    {
        ownerOfB.RemoveComponentAtIndex(0);
        DestroySingleObject(b); // still registered, waiting in the walk
        // Must not run twice: b dangles from here on, and a second run would destroy it again. The
        // hook of self needs no such reset, as it dies with its behaviour.
        a.m_OnUpdate = nullptr;
    };
    self->m_OnUpdate = [&]
    {
        ownerOfSelf.RemoveComponentAtIndex(0);
        DestroySingleObject(self); // deleted inside its own call
    };
    TakeEvents();
    GetBehaviourManager().Update();
    EXPECT_EQ(TakeEvents(), (Texts{"a update", "self update", "d update"}));
    GetBehaviourManager().Update();
    EXPECT_EQ(TakeEvents(), (Texts{"a update", "d update"}));
}

TEST_F(BehaviourTest, PlaceholdersOnTheBehaviourChainAreBehavioursThatJoinNoManager)
{
    for (int classID : {ClassID(Camera), ClassID(Light), ClassID(AudioSource), ClassID(MonoBehaviour),
                        ClassID(ConstantForce)})
    {
        SCOPED_TRACE(Object::ClassIDToString(classID));
        Quelt::GameObject& gameObject = NewGameObject();
        Object* object = Object::Produce(classID);
        ASSERT_NE(object, nullptr);
        Behaviour* behaviour = dynamic_cast<Behaviour*>(object);
        ASSERT_NE(behaviour, nullptr);
        EXPECT_TRUE(Object::IsPlaceholderClass(classID));
        // The sum is compared again after the behaviour was added, disabled and enabled: its
        // registered flag follows each change while neither manager gains an entry.
        const size_t before =
            GetBehaviourManager().CountBehaviours() + GetFixedBehaviourManager().CountBehaviours();
        gameObject.AddComponent(*behaviour);
        EXPECT_TRUE(behaviour->IsAddedToManager());
        behaviour->SetEnabled(false);
        EXPECT_FALSE(behaviour->IsAddedToManager());
        behaviour->SetEnabled(true);
        EXPECT_EQ(GetBehaviourManager().CountBehaviours() + GetFixedBehaviourManager().CountBehaviours(),
                  before);
    }
    EXPECT_EQ(Object::Produce(ClassID(Behaviour)), nullptr); // abstract
    EXPECT_FALSE(Object::IsPlaceholderClass(ClassID(Behaviour)));
}

namespace
{
// Records the field visits of a Transfer template, alignment included.
struct RecordingTransfer
{
    std::vector<std::string> visits;
    // Accepts a field of any type and ignores its value; only the name, the flags and the order of
    // the visits are kept.
    template <class T> void Transfer(T&, const char* name, int metaFlags)
    {
        visits.push_back(std::string(name) + " " + std::to_string(metaFlags));
    }
    void Align() { visits.push_back("align"); }
};
} // namespace

TEST_F(BehaviourTest, TransferWritesTheComponentFieldsThenEnabledThenAligns)
{
    RecordingBehaviour& behaviour = NewBehaviour("B");
    RecordingTransfer transfer;
    // The qualified name calls Behaviour's own Transfer even if the derived class has one. The
    // expected list fixes order and flags, so a moved or added field shows up here.
    behaviour.Behaviour::Transfer(transfer);
    EXPECT_EQ(transfer.visits, (Texts{"m_GameObject 65633", "m_Enabled 257", "align"}));
}
