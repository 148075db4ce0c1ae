/*
 * Exercises game objects and their component lists: queries, attaching and removing, activation,
 * layers and tags, message dispatch, loaded lists and walks over a list that changes. The test
 * components write a line to one shared event list whenever they are awoken, told something or
 * deactivated, and most tests compare that list to pin down both what happened and in which order.
 * Tests clear it after their setup so that only the step under test is recorded. Game objects
 * handed to the fixture are destroyed with their components at the end, so a component that was
 * taken off its game object has to be destroyed by the test.
 */
#include "tests/BaseClasses/TestClasses.h"
#include "tests/BaseClasses/TestTransfer.h"
#include <gtest/gtest.h>

using Quelt::Component;
using Quelt::GameObject;

namespace
{
class GameObjects : public ::testing::Test
{
protected:
    // The event list is shared by all tests in the program, so each starts by emptying it.
    void SetUp() override { TestEvents().clear(); }
    void TearDown() override
    {
        for (GameObject* gameObject : m_GameObjects)
            DestroyGameObjectAndComponents(gameObject);
        // Destroying game objects writes events of its own, so the list is cleared after the loop
        // as well.
        TestEvents().clear();
    }

    // The label starts every event line the component writes, which is how expected events tell
    // several components of one class apart.
    TestComponentA* NewA(const std::string& label)
    {
        TestComponentA* a = NewTestObject<TestComponentA>();
        a->m_Label = label;
        return a;
    }
    // Hands the game object over to TearDown and returns it, so that creation and registration fit
    // in one expression. A kept object must not be destroyed by the test too.
    GameObject* Keep(GameObject* gameObject)
    {
        m_GameObjects.push_back(gameObject);
        return gameObject;
    }

    std::vector<GameObject*> m_GameObjects;
};
} // namespace

TEST_F(GameObjects, QueriesReturnTheFirstComponentDerivedFromTheClass)
{
    TestComponentB* b = NewTestObject<TestComponentB>();
    TestComponentA* a = NewA("A");
    TestDerivedA* derived = NewTestObject<TestDerivedA>();
    Component* meshRenderer = static_cast<Component*>(Object::Produce(ClassID(MeshRenderer)));
    GameObject* go = Keep(NewGameObjectWith({b, a, derived, meshRenderer}));

    // Every entry is a component, so the first in list order wins, which is b.
    EXPECT_EQ(go->QueryComponentImplementation(ClassID(Component)), b);
    EXPECT_EQ(go->QueryComponent<TestComponentA>(), a);
    EXPECT_EQ(go->QueryComponent<TestDerivedA>(), derived);
    EXPECT_EQ(go->QueryComponentImplementation(ClassID(Renderer)), meshRenderer); // abstract base
    EXPECT_EQ(go->QueryComponentImplementation(ClassID(Transform)), nullptr);
    // A derived class counts for its base: a and derived make 2, while all four entries count as
    // Component.
    EXPECT_EQ(go->CountDerivedComponents(ClassID(TestComponentA)), 2);
    EXPECT_EQ(go->CountDerivedComponents(ClassID(Component)), 4);
    EXPECT_EQ(go->GetComponentIndex(derived), 2);
    // A component passes the query on to its owner and so finds its siblings.
    EXPECT_EQ(a->QueryComponent<TestComponentB>(), b);

    TestComponentA* lone = NewA("lone");
    GameObject* single = Keep(NewGameObjectWith({lone}));
    EXPECT_EQ(single->CountDerivedComponents(ClassID(TestComponentB)), 0);
    EXPECT_EQ(single->QueryComponent<TestComponentB>(), nullptr);
    // b is attached to the other game object, and an absent component answers -1.
    EXPECT_EQ(single->GetComponentIndex(b), -1);
}

TEST_F(GameObjects, RemovingAComponentDetachesItAndMovesLaterEntriesUp)
{
    TestComponentA* first = NewA("1");
    TestComponentB* second = NewTestObject<TestComponentB>();
    TestComponentA* third = NewA("3");
    GameObject* go = Keep(NewGameObjectWith({first, second, third}));

    // Taking out index 1 moves third from index 2 to index 1, and its class ID has to move along
    // with its pointer.
    go->RemoveComponentAtIndex(1);
    EXPECT_EQ(go->GetComponentCount(), 2);
    EXPECT_EQ(go->GetComponentPtrAtIndex(1), third);
    EXPECT_EQ(go->GetComponentClassIDAtIndex(1), ClassID(TestComponentA));
    EXPECT_EQ(second->GetGameObjectPtr(), nullptr);
    // Detached, it is no longer reached through go at the end of the test.
    DestroySingleObject(second);
}

TEST_F(GameObjects, AttachingAwakesTellsTheComponentsAndSharesHideFlags)
{
    TestComponentA* existing = NewA("old");
    GameObject* go = Keep(NewGameObjectWith({existing}));
    // Set before the attach, so that the new component can be seen taking over the owner's flags.
    go->SetHideFlags(3);
    TestEvents().clear();

    TestComponentA* added = NewA("new");
    go->AddComponent(*added);
    EXPECT_EQ(added->GetGameObjectPtr(), go);
    EXPECT_EQ(added->GetHideFlags(), 3);
    // The new component is awoken first, with mode 0 because the owner is inactive. Only then are
    // all components told of the addition, the new one included.
    EXPECT_EQ(TestEvents(), (std::vector<std::string>{"new awake 0", "old added TestComponentA",
                                                      "new added TestComponentA"}));

    go->Activate();
    TestEvents().clear();
    TestComponentA* late = NewA("late");
    go->AddComponent(*late);
    // On an active owner the awake mode is 8, the same mode that Activate passes.
    EXPECT_EQ(TestEvents().front(), "late awake 8");
}

TEST_F(GameObjects, ActivationAwakesEveryComponentOnceInListOrder)
{
    TestComponentA* first = NewA("1");
    TestComponentA* second = NewA("2");
    GameObject* go = Keep(NewGameObjectWith({first, second}));
    TestEvents().clear();

    // A component appended by another component's awake is reached by the same walk.
    first->m_OnAwake = [&]
    {
        TestComponentA* appended = NewA("appended");
        go->AddComponent(*appended);
    };
    go->Activate();
    EXPECT_TRUE(go->IsActive());
    // The owner is already marked active before its components are awoken, so an awake may rely on
    // it.
    EXPECT_TRUE(first->m_SawActiveOwnerOnAwake);
    // The attach during the walk also recomputes the mask (stale before) and tells every component.
    EXPECT_EQ(TestEvents(),
              (std::vector<std::string>{"1 awake 8", "appended awake 8", "1 added TestComponentA",
                                        "2 added TestComponentA", "appended added TestComponentA", "1 mask 0",
                                        "2 mask 0", "appended mask 0", "2 awake 8", "appended awake 8"}));

    TestEvents().clear();
    // Activating an active object is a no-op, as is deactivating an inactive one further down;
    // neither may send events.
    go->Activate();
    EXPECT_TRUE(TestEvents().empty());

    go->Deactivate(Quelt::kDeactivateForLevelLoad);
    EXPECT_EQ(TestEvents(),
              (std::vector<std::string>{"1 deactivate 1", "2 deactivate 1", "appended deactivate 1"}));
    TestEvents().clear();
    go->Deactivate();
    EXPECT_TRUE(TestEvents().empty());
}

TEST_F(GameObjects, DestructionDeactivatesThenWarnsEveryComponent)
{
    TestComponentA* first = NewA("1");
    TestComponentA* second = NewA("2");
    GameObject* go = Keep(NewGameObjectWith({first, second}, true));
    TestEvents().clear();

    go->WillDestroyGameObject();
    EXPECT_TRUE(go->IsDestroying());
    EXPECT_FALSE(go->IsActive());
    // The deactivation of all components is finished before the first one hears of the
    // destruction, so none is warned while a sibling is still active. The reason passed is 3,
    // against 1 for a level load.
    EXPECT_EQ(TestEvents(), (std::vector<std::string>{"1 deactivate 3", "2 deactivate 3", "1 will destroy",
                                                      "2 will destroy"}));
}

TEST_F(GameObjects, ActiveListsFollowActivationAndTags)
{
    // The manager's lists outlive this test and may hold other objects, so the checks look at the
    // last entry and not at sizes.
    Quelt::GameObjectManager& manager = Quelt::GetGameObjectManager();
    GameObject* untagged = Keep(NewGameObjectWith({}));
    GameObject* other = Keep(NewGameObjectWith({}));
    EXPECT_FALSE(untagged->GetActiveGONode().IsInList());

    untagged->Activate();
    other->Activate();
    EXPECT_EQ(manager.m_ActiveNodes.back().GetData(), other);

    untagged->SetTag(5);
    // A nonzero tag moves the object's node from the active list to the tagged one, and tag 0
    // moves it back.
    EXPECT_EQ(manager.m_TaggedNodes.back().GetData(), untagged);
    untagged->SetTag(0);
    EXPECT_EQ(manager.m_ActiveNodes.back().GetData(), untagged); // re-tag moves to the end

    GameObject* inactive = Keep(NewGameObjectWith({}));
    inactive->SetTag(7);
    // An inactive object stays out of both lists but still remembers its tag.
    EXPECT_FALSE(inactive->GetActiveGONode().IsInList());
    EXPECT_EQ(inactive->GetTag(), 7u);

    other->Deactivate();
    EXPECT_FALSE(other->GetActiveGONode().IsInList());

    // The tag keeps 16 bits: 0x12345 loses its top digit and reads back as 0x2345.
    inactive->SetTag(0x12345);
    EXPECT_EQ(inactive->GetTag(), 0x2345u);
}

TEST_F(GameObjects, LayersOutsideZeroTo31AreRefused)
{
    TestComponentA* a = NewA("A");
    GameObject* go = Keep(NewGameObjectWith({a}));
    TestEvents().clear();
    // The log grows over the whole program run, so errors are counted as a difference from this
    // value.
    const int errorsBefore = CountLogged("The layer needs to be in the range [0...32]");

    go->SetLayer(31);
    EXPECT_EQ(go->GetLayer(), 31);
    EXPECT_EQ(TestEvents(), std::vector<std::string>{"A layers"});
    for (int bad : {32, 1000, -1})
    {
        // 32 is the first value above the range and -1 the first below; each refusal logs one
        // error and leaves layer 31 in place.
        go->SetLayer(bad);
        EXPECT_EQ(go->GetLayer(), 31) << bad;
    }
    EXPECT_EQ(
        CountLogged("A game object can only be in one layer. The layer needs to be in the range [0...32]"),
        errorsBefore + 3);
    // Still only the event from SetLayer(31): a refused layer sends no message.
    EXPECT_EQ(TestEvents().size(), 1u);

    go->SetTag(3); // tags have no message of their own
    EXPECT_EQ(TestEvents().back(), "A layers");

    go->SetName("Hero");
    // Reset puts the layer and the tag back to 0 but leaves the name alone.
    go->Reset();
    EXPECT_EQ(go->GetLayer(), 0);
    EXPECT_EQ(go->GetTag(), 0u);
    EXPECT_STREQ(go->GetName(), "Hero");
}

TEST_F(GameObjects, SupportedMessagesAreRecomputedWhileActiveAndOnReadOtherwise)
{
    TestComponentA* a = NewA("A");
    a->m_SupportedBits = Quelt::kSupportsTransformChanged;
    TestComponentA* b = NewA("B");
    b->m_SupportedBits = Quelt::kHasCollisionStay;
    GameObject* go = Keep(NewGameObjectWith({a}));
    go->AddComponent(*b);
    // The mask is the union of what the components support: 8 from a and 1 from b give 9.
    EXPECT_EQ(go->GetSupportedMessages(), 9u); // stale while inactive, computed on read
    EXPECT_EQ(a->m_LastSupportedMask, -2);     // nobody was told

    // From here on the owner is active, so marking the mask dirty recomputes it at once and not on
    // the next read.
    go->Activate();
    go->SetSupportedMessagesDirty();
    b->m_SupportedBits = Quelt::kHasOnWillRenderObject;
    go->SetSupportedMessagesDirty();
    // b has exchanged its bit 1 for 16, so the union is now 8 + 16 = 24, and both components are
    // told, not just the one that changed.
    EXPECT_EQ(a->m_LastSupportedMask, 24);
    EXPECT_EQ(b->m_LastSupportedMask, 24);
    TestEvents().clear();
    go->SetSupportedMessagesDirty(); // unchanged: nobody is told
    EXPECT_TRUE(TestEvents().empty());
}

TEST_F(GameObjects, DetachedComponentsActAsIfThereWereNoGameObject)
{
    TestComponentA* a = NewA("A");
    EXPECT_STREQ(a->GetName(), "TestComponentA");
    // Without an owner there is nowhere to keep a name, so this has no effect and must not crash.
    a->SetName("x");
    EXPECT_FALSE(a->IsActive());
    MessageData data;
    // A detached component has no owner to dispatch through, so not even its own handler runs.
    a->SendMessageAny(kLayerChanged, data);
    EXPECT_TRUE(TestEvents().empty());

    GameObject* go = Keep(NewGameObjectWith({a}, true));
    go->SetName("Owner");
    EXPECT_STREQ(a->GetName(), "Owner");
    // The name belongs to the game object; setting it through a component renames the owner.
    a->SetName("Renamed");
    EXPECT_STREQ(go->GetName(), "Renamed");
    EXPECT_TRUE(a->IsActive());
    a->SetHideFlags(2);
    // Clears the link to the owner and the hide flags, so neither remains on the component.
    a->ClearPropertiesForCopySerialized();
    EXPECT_EQ(a->GetGameObjectPtr(), nullptr);
    EXPECT_EQ(a->GetHideFlags(), 0);
}

// ---- message dispatch -----------------------------------------------------------------------------------

TEST_F(GameObjects, MessagesReachExactlyTheComponentsWhoseClassesHandleThem)
{
    TestComponentA* a = NewA("A");
    TestComponentB* b = NewTestObject<TestComponentB>();
    TestDerivedA* derived = NewTestObject<TestDerivedA>();
    derived->m_Label = "D";
    TestBadParameter* bad = NewTestObject<TestBadParameter>();
    GameObject* go = Keep(NewGameObjectWith({a, b, derived, bad}, true));
    TestEvents().clear();

    MessageData empty;
    go->SendMessageAny(kLayerChanged, empty);
    // The derived class inherits the handler of its base, while b and bad have none for this
    // message and are passed over.
    EXPECT_EQ(TestEvents(), (std::vector<std::string>{"A layers", "D layers"}));
    EXPECT_TRUE(go->WillHandleMessage(kLayerChanged));
    EXPECT_FALSE(go->WillHandleMessage(kDidModifyMesh));

    // bad declares its callback with another parameter type than the message carries. Such a
    // callback is not registered, so the value is not misread as that type; the mismatch is
    // reported in the log instead.
    go->SendMessage(kTransformChanged, 1, kMessagePlainValue);
    EXPECT_EQ(bad->m_Calls, 0);
    EXPECT_FALSE(Quelt::GameObject::GetMessageHandler().HasMessageCallback(ClassID(TestBadParameter),
                                                                           kTransformChanged.messageID));
    EXPECT_EQ(
        CountLogged("The message: OnTransformChanged in the class with classID: 199 uses a parameter type "
                    "that is different from the message's parameter type: 100002 != 100000."),
        1);

    TestEvents().clear();
    b->SendMessageAny(kLayerChanged, empty); // a component sends through its owner
    EXPECT_EQ(TestEvents().size(), 2u);
    // Direct sending reaches this one component and skips its siblings, so only one line is added
    // to the two before it.
    SendMessageDirect(*derived, kLayerChanged, empty);
    EXPECT_EQ(TestEvents().back(), "D layers");
    EXPECT_EQ(TestEvents().size(), 3u);
}

TEST_F(GameObjects, AComponentAppendedDuringDispatchIsReachedByTheSameDispatch)
{
    TestComponentA* a = NewA("A");
    GameObject* go = Keep(NewGameObjectWith({a}, true));
    // Only a has the hook, so the appended component handles the message without adding yet
    // another.
    a->m_OnLayers = [&] { go->AddComponent(*NewA("appended")); };
    TestEvents().clear();
    MessageData empty;
    go->SendMessageAny(kLayerChanged, empty);
    EXPECT_EQ(TestEvents().back(), "appended layers");
}

TEST_F(GameObjects, CatchAllTakesOnlyScriptMessagesAndYieldsToTheClassesOwnCallback)
{
    // This class has both a catch-all and a callback of its own for kPlayerQuit, which makes it
    // possible to see which of them gets a message.
    TestScriptLike* script = NewTestObject<TestScriptLike>();
    GameObject* go = Keep(NewGameObjectWith({script}, true));

    MessageData empty;
    go->SendMessageAny(kTransformChanged, empty); // not for scripts
    go->SendMessageAny(kLayerChanged, empty);
    go->SendMessage(kPlayerPause, true, kMessageBoolean);
    go->SendMessageAny(kPreCull, empty);
    go->SendMessageAny(kPlayerQuit, empty); // its own callback
    // Of the five messages sent, the two that are not for scripts are dropped and the quit goes to
    // the class's own callback, which leaves these two in sending order.
    EXPECT_EQ(script->m_CatchAllMessages, (std::vector<int>{kPlayerPause.messageID, kPreCull.messageID}));
    EXPECT_EQ(script->m_OwnQuitCalls, 1);

    EXPECT_TRUE(go->WillHandleMessage(kPlayerPause));
    // The catch-all is asked each time whether it can handle a message, so this change takes
    // effect at once, with no new registration.
    script->m_CanHandle = false;
    EXPECT_FALSE(go->WillHandleMessage(kPlayerPause));
    EXPECT_TRUE(go->WillHandleMessage(kPlayerQuit)); // own callbacks need no check
    EXPECT_FALSE(go->WillHandleMessage(kLayerChanged));
}

TEST(MessageDataValues, CarryPointerSizedValues)
{
    MessageData data;
    int target = 0;
    // A pointer has to come back whole, which a 32-bit slot could not do on a 64-bit platform.
    data.SetData(&target, ClassID(Component));
    EXPECT_EQ(data.GetData<int*>(), &target);
    EXPECT_EQ(data.type, ClassID(Component));
    // Negative values show that floats and ints keep their exact bits and sign in the
    // pointer-sized slot.
    data.SetData(-2.5f, kMessageFloat);
    EXPECT_EQ(data.GetData<float>(), -2.5f);
    data.SetData(true, kMessageBoolean);
    EXPECT_TRUE(data.GetData<bool>());
    data.SetData(-7, kMessagePlainValue);
    EXPECT_EQ(data.GetData<int>(), -7);
    static_assert(sizeof(MessageData::data) == sizeof(void*));
}

// ---- loaded component lists -------------------------------------------------------------------------------

namespace
{
// Stands in for the persistent manager's knowledge of which objects exist in files. All members
// are static, so that the check can be installed as a hook without an instance.
struct AvailableIDs
{
    static std::vector<int>& IDs()
    {
        static std::vector<int> ids;
        return ids;
    }
    static bool IsAvailable(int instanceID)
    {
        return std::find(IDs().begin(), IDs().end(), instanceID) != IDs().end();
    }
};
} // namespace

TEST_F(GameObjects, ConsistencyCheckDropsMissingUnproducibleAndForeignComponents)
{
    // Only the availability hook is set; the others keep their defaults, so an ID can be reported
    // as available and still not be produced.
    PersistentManagerHooks hooks;
    hooks.isObjectAvailable = &AvailableIDs::IsAvailable;
    SetPersistentManagerHooks(hooks);
    AvailableIDs::IDs() = {6000}; // "in a loaded file" but the persistent manager cannot produce it

    TestComponentA* kept = NewA("kept");
    TestComponentB* keptToo = NewTestObject<TestComponentB>();
    TestComponentA* foreign = NewA("foreign");
    GameObject* owner = Keep(NewGameObjectWith({foreign}));

    GameObject* go = Keep(NewTestObject<GameObject>());
    TestTransfer reader(true);
    // One entry for each outcome: kept and keptToo stay, 5000 is not available, foreign belongs to
    // another game object, and 6000 is available but cannot be produced.
    reader.components = {{ClassID(TestComponentA), kept->GetInstanceID()},
                         {ClassID(Transform), 5000},
                         {ClassID(TestComponentA), foreign->GetInstanceID()},
                         {ClassID(TestComponentB), 6000},
                         {ClassID(TestComponentB), keptToo->GetInstanceID()}};
    // Reading fills the list as it stands in the data, without checking it, so all five entries
    // are present until CheckConsistency runs.
    go->Transfer(reader);
    ASSERT_EQ(go->GetComponentCount(), 5);

    go->CheckConsistency();
    EXPECT_EQ(go->GetComponentCount(), 2);
    EXPECT_EQ(go->GetComponentPtrAtIndex(0), kept);
    EXPECT_EQ(go->GetComponentPtrAtIndex(1), keptToo);
    // Being listed by a second game object must not take foreign away from its owner, which still
    // destroys it in TearDown.
    EXPECT_EQ(foreign->GetGameObjectPtr(), owner);
    EXPECT_EQ(foreign->GetHideFlags(), 13);
    EXPECT_EQ(CountLogged("Component Transform could not be loaded when loading game object. Cleaning up!"),
              1);
    EXPECT_EQ(CountLogged("Failed to load component (TestComponentB)! Removing it!"), 1);
    EXPECT_EQ(CountLogged("Failed to load component (TestComponentA)! Removing it!"), 1);

    // The hooks are global, so the defaults are restored for the tests that follow.
    SetPersistentManagerHooks(PersistentManagerHooks());
    // Removed from the end, so that index 0 still refers to the other component.
    go->RemoveComponentAtIndex(1);
    go->RemoveComponentAtIndex(0);
    DestroySingleObject(kept);
    DestroySingleObject(keptToo);
}

TEST_F(GameObjects, ComponentEntriesWithClassIDsOutsideTheRegistryHandleNothing)
{
    TestComponentA* a = NewA("A");
    GameObject* go = Keep(NewTestObject<GameObject>());
    TestTransfer reader(true);
    // All three entries refer to a, whose class does handle the layer message. Any event would
    // therefore show that a bad class ID had been looked up as something real: one is negative,
    // one is past the registry, one is the lowest int.
    reader.components = {
        {-7, a->GetInstanceID()}, {5000, a->GetInstanceID()}, {INT32_MIN, a->GetInstanceID()}};
    go->Transfer(reader);
    go->Activate();
    TestEvents().clear();

    MessageData empty;
    go->SendMessageAny(kLayerChanged, empty);
    EXPECT_TRUE(TestEvents().empty());
    EXPECT_FALSE(go->WillHandleMessage(kLayerChanged));
    EXPECT_EQ(go->QueryComponentImplementation(ClassID(Component)), nullptr);
    // Not even Object, the root of all classes, matches such an entry.
    EXPECT_EQ(go->CountDerivedComponents(ClassID(Object)), 0);

    go->Deactivate();
    // The list names the same component three times, so it is emptied before a is destroyed once;
    // otherwise TearDown would reach the freed component through go.
    while (go->GetComponentCount() > 0)
        go->RemoveComponentAtIndex(0);
    DestroySingleObject(a);
}

// A walk sees each entry once, in list order, whatever happens to the list between steps; it reads no
// entry (the ones it passes may refer to components already freed) and ends with the game object.
TEST_F(GameObjects, AComponentWalkSkipsNoEntryWhateverHappensBetweenSteps)
{
    struct Case
    {
        const char* name;
        // The change is made right after this many entries have been visited; 0 matches no step,
        // because the count is at least 1 when it is compared.
        int atStep; // after the walk returns this many entries
        std::function<void(GameObject&)> change;
        std::vector<std::string> visited;
    };
    // Removing the current entry shows the adjustment needed: at index 1, with "1" gone, "2" moves
    // into index 1, so the walk has to answer 1 again. Removing index 0 while standing at 2
    // likewise puts "3" at index 2. Removing a later entry needs no step back, and that entry is
    // simply not visited.
    const std::vector<Case> cases = {
        {"nothing", 0, [](GameObject&) {}, {"0", "1", "2", "3"}},
        {"remove the current", 2, [](GameObject& go) { go.RemoveComponentAtIndex(1); }, {"0", "1", "2", "3"}},
        {"remove an earlier", 3, [](GameObject& go) { go.RemoveComponentAtIndex(0); }, {"0", "1", "2", "3"}},
        {"remove a later", 1, [](GameObject& go) { go.RemoveComponentAtIndex(2); }, {"0", "1", "3"}},
        {"remove all before",
         2,
         [](GameObject& go)
         {
             // Both entries visited so far are gone after this, and "2" is at index 0, where the
             // walk has to continue.
             go.RemoveComponentAtIndex(0);
             go.RemoveComponentAtIndex(0);
         },
         {"0", "1", "2", "3"}},
        {"append",
         1,
         [this](GameObject& go) { go.AddComponent(*NewA("appended")); },
         {"0", "1", "2", "3", "appended"}},
        {"remove earlier and append",
         3,
         [this](GameObject& go)
         {
             go.RemoveComponentAtIndex(1);
             go.AddComponent(*NewA("appended"));
         },
         {"0", "1", "2", "3", "appended"}},
        {"nested walk removes",
         1,
         [](GameObject& go)
         {
             // Two walks over the same list are open here, and a removal has to correct both. The
             // inner one still makes 4 steps although it removes an entry after its second, and
             // the outer one goes on with "1".
             Quelt::ComponentWalk inner(go);
             int steps = 0;
             for (int i = inner.Next(); i >= 0; i = inner.Next())
             {
                 if (++steps == 2)
                     go.RemoveComponentAtIndex(0);
             }
             EXPECT_EQ(steps, 4);
         },
         {"0", "1", "2", "3"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Component*> made = {NewA("0"), NewA("1"), NewA("2"), NewA("3")};
        GameObject* go = NewGameObjectWith(made);
        std::vector<std::string> visited;
        {
            Quelt::ComponentWalk walk(*go);
            for (int i = walk.Next(); i >= 0; i = walk.Next())
            {
                // The label is read before the change is applied, because afterwards index i may
                // belong to another component or to none.
                visited.push_back(static_cast<TestComponentA*>(go->GetComponentPtrAtIndex(i))->m_Label);
                if (static_cast<int>(visited.size()) == c.atStep)
                    c.change(*go);
            }
        }
        EXPECT_EQ(visited, c.visited);
        // Components the case removed have no owner and are destroyed one by one. This must come
        // before the game object is destroyed, since that frees the rest and their pointers could
        // no longer be asked.
        for (Component* component : made)
        {
            if (component->GetGameObjectPtr() == nullptr)
                DestroySingleObject(component);
        }
        DestroyGameObjectAndComponents(go);
    }

    // The walk ends once the game object is gone, and its end touches nothing.
    GameObject* doomed = NewGameObjectWith({NewA("0"), NewA("1"), NewA("2")});
    std::vector<int> steps;
    {
        // Two walks are open when the object goes: one in the middle of its steps and one that has
        // not started. Both have to learn of it, and both are closed only after the object is
        // gone.
        Quelt::ComponentWalk outer(*doomed);
        Quelt::ComponentWalk walk(*doomed);
        for (int i = walk.Next(); i >= 0; i = walk.Next())
        {
            steps.push_back(i);
            // Destroys the object from inside its own walk; the next call must answer -1 without
            // reading the freed list, so 0 is the only step recorded.
            if (i == 0)
                DestroyGameObjectAndComponents(doomed);
        }
        EXPECT_EQ(outer.Next(), -1);
    }
    EXPECT_EQ(steps, (std::vector<int>{0}));
}
