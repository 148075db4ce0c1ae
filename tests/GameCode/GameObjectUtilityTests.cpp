// Creating, finding, broadcasting to, destroying, unloading and describing game objects.
#include "Runtime/GameCode/DestroyHold.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "tests/BaseClasses/TestTransfer.h"
#include "tests/GameCode/FakeScriptHost.h"
#include "tests/GameCode/GameCodeTestSupport.h"
#include <algorithm>

namespace
{
typedef std::vector<std::string> Texts;

constexpr const char* kMultipleTimes = "Destroying object multiple times. Don't use DestroyImmediate on the "
                                       "same object in OnDisable or OnDestroy.";

class GameObjectUtilityTest : public ::testing::Test
{
protected:
    // The event list is shared by the whole program, so events from earlier tests have to go
    // first.
    void SetUp() override { Events().clear(); }
    void TearDown() override
    {
        // Whatever a test left alive (destroyed game objects are no longer found by ID).
        for (int instanceID : m_Created)
        {
            // IDs are kept instead of pointers because a test may already have destroyed the
            // object. A stale ID resolves to null, which also covers children that went with a
            // parent earlier in this loop.
            if (auto* gameObject = dynamic_pptr_cast<Quelt::GameObject*>(Object::IDToPointer(instanceID)))
                DestroyObjectHighLevel(gameObject, true);
        }
        Events().clear();
    }

    // An active game object with a transform and a recording component labelled like the game object.
    Quelt::GameObject& Make(const char* name, Quelt::GameObject* parent = nullptr)
    {
        Quelt::GameObject* gameObject = CreateGameObject(name, "Transform", "RecordingComponent", nullptr);
        m_Created.push_back(gameObject->GetInstanceID());
        // The label is set after creation, so lifecycle events recorded while the component is
        // being made still carry the default "C".
        Recorder(*gameObject).m_Label = name;
        if (parent != nullptr)
            TransformOf(*gameObject).SetParent(&TransformOf(*parent));
        return *gameObject;
    }
    // Registers a game object that was not made by Make, so that TearDown destroys it too.
    Quelt::GameObject& Track(Quelt::GameObject* gameObject)
    {
        m_Created.push_back(gameObject->GetInstanceID());
        return *gameObject;
    }
    static RecordingComponent& Recorder(Quelt::GameObject& gameObject)
    {
        return *gameObject.QueryComponent<RecordingComponent>();
    }
    static Transform& TransformOf(Quelt::GameObject& gameObject)
    {
        return *gameObject.QueryComponent<Transform>();
    }
    // Looks the object up by ID, so it can be asked after deletion without touching a dangling
    // pointer.
    static bool Alive(int instanceID) { return Object::IDToPointer(instanceID) != nullptr; }

    LogCapture m_Log;
    std::vector<int> m_Created;
};

Texts ClassNames(const Quelt::GameObject& gameObject)
{
    Texts names;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        names.push_back(Object::ClassIDToString(gameObject.GetComponentClassIDAtIndex(i)));
    return names;
}
} // namespace

TEST_F(GameObjectUtilityTest, CreateGameObjectIsActiveBeforeItsComponentsAndKeepsGoingAfterAFailure)
{
    // The flag is static and applies to every instance, so it is on only around the creation and
    // must be off again before later tests run.
    RecordingComponent::s_RecordLifecycle = true;
    Quelt::GameObject& cube = Track(CreateGameObject("Cube", "MeshFilter", "NoSuchComponent", "BoxCollider",
                                                     "RecordingComponent", "MeshRenderer", nullptr));
    RecordingComponent::s_RecordLifecycle = false;
    EXPECT_STREQ(cube.GetName(), "Cube");
    EXPECT_TRUE(cube.IsActive());
    EXPECT_LT(cube.GetInstanceID(), 0);
    // Transform comes first although it was not requested, and the unknown class leaves no gap:
    // the components named after it are still added.
    EXPECT_EQ(ClassNames(cube),
              (Texts{"Transform", "MeshFilter", "BoxCollider", "RecordingComponent", "MeshRenderer"}));
    // Attached to an active game object: the awake of the attach is mode 8.
    EXPECT_EQ(Events(), (Texts{"C reset", "C awake 8", "C reset", "C smart reset", "C awake 4"}));
    EXPECT_EQ(m_Log.Messages(),
              (Texts{"Can't add component because class 'NoSuchComponent' doesn't exist!"}));

    Quelt::GameObject& empty = Track(CreateGameObject("Empty", nullptr));
    // No Transform here, so it comes along with the components and not with the game object
    // itself.
    EXPECT_EQ(empty.GetComponentCount(), 0);
    EXPECT_TRUE(empty.IsActive());
}

TEST_F(GameObjectUtilityTest, FindingByTagSeesOnlyActiveTaggedGameObjectsInListOrder)
{
    Quelt::GameObject& untagged = Make("untagged");
    Quelt::GameObject& first = Make("first");
    Quelt::GameObject& inactive = Make("inactive");
    Quelt::GameObject& second = Make("second");
    Quelt::GameObject& other = Make("other");
    first.SetTag(6);
    inactive.SetTag(6);
    // It was tagged while active, so its absence from the results shows that being inactive is
    // enough to hide it.
    inactive.Deactivate();
    second.SetTag(6);
    other.SetTag(7);

    // Tag 0 finds nothing, although "untagged" exists and is active.
    EXPECT_EQ(FindGameObjectWithTag(0), nullptr);
    EXPECT_EQ(FindGameObjectWithTag(6), &first);
    EXPECT_EQ(FindGameObjectWithTag(7), &other);
    EXPECT_EQ(FindGameObjectWithTag(12), nullptr);
    std::vector<Quelt::GameObject*> found;
    FindGameObjectsWithTag(6, found);
    // "first" precedes "second" because it was tagged earlier; "inactive", tagged between them, is
    // left out.
    EXPECT_EQ(found, (std::vector<Quelt::GameObject*>{&first, &second}));
    // Re-tagging moves a game object to the end.
    first.SetTag(6);
    // The tag number does not change, yet setting it again is enough to move the game object
    // behind "second".
    found.clear();
    FindGameObjectsWithTag(6, found);
    EXPECT_EQ(found, (std::vector<Quelt::GameObject*>{&second, &first}));
    (void)untagged;
}

TEST_F(GameObjectUtilityTest, TheMainCameraIsTheFirstEnabledFirstCameraOfTheTaggedGameObjects)
{
    EXPECT_EQ(FindMainCamera(), nullptr);
    Quelt::GameObject& disabled = Make("disabled");
    Quelt::GameObject& twoCameras = Make("twoCameras");
    Quelt::GameObject& untagged = Make("untagged");
    Quelt::GameObject& enabled = Make("enabled");
    auto camera = [](Quelt::GameObject& gameObject)
    { return static_cast<Behaviour*>(AddComponentUnchecked(gameObject, ClassID(Camera))); };
    camera(disabled)->SetEnabled(false);
    camera(twoCameras)->SetEnabled(false);
    camera(twoCameras); // enabled, but not the first camera
    // Enabled but never tagged, so it must not be chosen, not even at the end when no tagged
    // candidate is left.
    camera(untagged);
    Behaviour* expected = camera(enabled);
    // Tagging in this order puts the two unsuitable game objects ahead of the right one, so the
    // search has to step over both before it reaches the expected camera.
    for (Quelt::GameObject* gameObject : {&disabled, &twoCameras, &enabled})
        gameObject->SetTag(5);
    EXPECT_EQ(FindMainCamera(), expected);
    expected->SetEnabled(false);
    // The second camera of "twoCameras" is still enabled, but only the first camera of a game
    // object counts, so nothing is found.
    EXPECT_EQ(FindMainCamera(), nullptr);
}

TEST_F(GameObjectUtilityTest, ABroadcastReachesTheGameObjectsActiveAtItsStartOnly)
{
    Quelt::GameObject& first = Make("first");
    Quelt::GameObject& second = Make("second");
    Quelt::GameObject& third = Make("third");
    Quelt::GameObject& inactive = Make("inactive");
    inactive.Deactivate();
    // Game objects made later have lower instance IDs: the broadcast visits them first.
    const int secondID = second.GetInstanceID();
    // "third" has the lowest ID of the active game objects, so its handler runs before "second"
    // and "first" are visited and can still change what the broadcast finds there.
    Recorder(third).m_OnQuit = [&]
    {
        Make("created");                 // not reached
        DestroyObjectHighLevel(&second); // visited after third: skipped
        first.Deactivate();              // skipped as well
    };
    // Removes anything recorded during the set-up, so front() below is the first event of the
    // broadcast itself.
    Events().clear();
    MessageData data;
    SendMessageToEveryone(kPlayerQuit, data);
    EXPECT_EQ(Events().front(), "third quit");
    EXPECT_EQ(std::count(Events().begin(), Events().end(), "created quit"), 0);
    EXPECT_EQ(std::count(Events().begin(), Events().end(), "second quit"), 0);
    EXPECT_EQ(std::count(Events().begin(), Events().end(), "first quit"), 0);
    EXPECT_EQ(std::count(Events().begin(), Events().end(), "inactive quit"), 0);
    // "second" was really destroyed during the broadcast, so the visit had to cope with a game
    // object that no longer exists.
    EXPECT_FALSE(Alive(secondID));
}

TEST_F(GameObjectUtilityTest, DestroyingAHierarchyRunsEveryCallbackFirstAndDeletesLeavesFirst)
{
    Quelt::GameObject& root = Make("root");
    Quelt::GameObject& parent = Make("parent", &root);
    Make("a", &parent);
    Quelt::GameObject& b = Make("b", &parent);
    Make("b1", &b);
    Events().clear();

    // Callbacks run from the top down, with both calls made for one game object before the next:
    // parent, a, b, b1. Deletion starts only after the last callback and takes children before
    // their parent: a, b1, b, parent.
    DestroyObjectHighLevel(&parent);
    EXPECT_EQ(Events(), (Texts{"parent deactivate 3", "parent will destroy", "a deactivate 3",
                               "a will destroy", "b deactivate 3", "b will destroy", "b1 deactivate 3",
                               "b1 will destroy", "a deleted", "b1 deleted", "b deleted", "parent deleted"}));
    // The parent's parent keeps nothing of it.
    EXPECT_EQ(TransformOf(root).GetChildrenCount(), 0);
    EXPECT_TRUE(m_Log.Messages().empty());
}

TEST_F(GameObjectUtilityTest, DestroyingAChildDetachesItAndTheParentKeepsItsOtherChildren)
{
    Quelt::GameObject& parent = Make("parent");
    Quelt::GameObject& first = Make("first", &parent);
    Quelt::GameObject& second = Make("second", &parent);
    Quelt::GameObject& third = Make("third", &parent);
    DestroyObjectHighLevel(&second);
    // Asserted instead of expected, because GetChild(1) below needs two children.
    ASSERT_EQ(TransformOf(parent).GetChildrenCount(), 2);
    EXPECT_EQ(&TransformOf(parent).GetChild(0), &TransformOf(first));
    // "third" moves from index 2 to index 1, so the remaining children keep their order.
    EXPECT_EQ(&TransformOf(parent).GetChild(1), &TransformOf(third));
}

TEST_F(GameObjectUtilityTest, DestroyingAComponentDeactivatesTellsRemovesAndDeletesIt)
{
    Quelt::GameObject& gameObject = Make("go");
    RecordingComponent& recorder = Recorder(gameObject);
    // Read now, because the reference is dangling once the component has been destroyed.
    const int recorderID = recorder.GetInstanceID();
    Events().clear();
    DestroyObjectHighLevel(&recorder);
    // A component destroyed on its own is deactivated with operation 2, while destroying its whole
    // game object uses 3.
    EXPECT_EQ(Events(), (Texts{"go deactivate 2", "go will destroy", "go deleted"}));
    EXPECT_FALSE(Alive(recorderID));
    EXPECT_EQ(ClassNames(gameObject), (Texts{"Transform"}));

    // On an inactive game object there is no deactivation.
    RecordingComponent* second =
        static_cast<RecordingComponent*>(AddComponent(gameObject, "RecordingComponent"));
    gameObject.Deactivate();
    Events().clear();
    DestroyObjectHighLevel(second);
    // The label is "C" because this component was added directly and not through Make.
    EXPECT_EQ(Events(), (Texts{"C will destroy", "C deleted"}));

    // A detached component is told and deleted.
    auto* detached = static_cast<RecordingComponent*>(Object::Produce(ClassID(RecordingComponent)));
    Events().clear();
    DestroyObjectHighLevel(detached);
    EXPECT_EQ(Events(), (Texts{"C will destroy", "C deleted"}));

    // Any other object is simply deleted.
    Object* asset = Object::Produce(ClassID(Material));
    const int assetID = asset->GetInstanceID();
    DestroyObjectHighLevel(asset);
    EXPECT_FALSE(Alive(assetID));
    // Null is accepted without a message, as the empty log below confirms; only while immediate
    // destruction is disabled does null log one too.
    DestroyObjectHighLevel(nullptr);
    EXPECT_TRUE(m_Log.Messages().empty());
}

TEST_F(GameObjectUtilityTest, AComponentDestroyedByItsOwnCallbackIsNotDestroyedTwice)
{
    Quelt::GameObject& gameObject = Make("go");
    RecordingComponent& recorder = Recorder(gameObject);
    // The recorder clears this function before running it, so the nested destruction deactivates
    // the component again without starting a third one.
    recorder.m_OnDeactivate = [&] { DestroyObjectHighLevel(&recorder); };
    Events().clear();
    DestroyObjectHighLevel(&recorder);
    // The first "deactivate" belongs to the outer call. The nested call adds the other three
    // events and deletes the component, after which the outer call must stop without touching it.
    EXPECT_EQ(Events(), (Texts{"go deactivate 2", "go deactivate 2", "go will destroy", "go deleted"}));

    RecordingComponent* second =
        static_cast<RecordingComponent*>(AddComponent(gameObject, "RecordingComponent"));
    // The same nesting one step later: the component is now destroyed from WillDestroyComponent,
    // after the outer deactivation has finished.
    second->m_OnWillDestroy = [&] { DestroyObjectHighLevel(second); };
    Events().clear();
    DestroyObjectHighLevel(second);
    // The inner destruction runs inside the outer WillDestroyComponent; the outer one then stops.
    EXPECT_EQ(Events(),
              (Texts{"C deactivate 2", "C will destroy", "C deactivate 2", "C will destroy", "C deleted"}));
    EXPECT_EQ(ClassNames(gameObject), (Texts{"Transform"}));
    EXPECT_TRUE(m_Log.Messages().empty());
}

TEST_F(GameObjectUtilityTest, RefusedDestructionsLogTheirReasonAndDestroyNothing)
{
    Quelt::GameObject& gameObject = Make("go");
    // Adding ConstantForce brings a Rigidbody with it, which the next line looks up.
    Quelt::Component* constantForce = AddComponent(gameObject, ClassID(ConstantForce));
    Quelt::Component* rigidbody = gameObject.QueryComponentImplementation(ClassID(Rigidbody));
    Transform& transform = TransformOf(gameObject);

    DestroyObjectHighLevel(&transform);
    DestroyObjectHighLevel(rigidbody);
    EXPECT_EQ(
        m_Log.Messages(),
        (Texts{
            "Can't destroy Transform component. If you want to destroy the game object please call 'Destroy' "
            "on the game object instead. Destroying the transform component is not allowed.",
            "Can't remove Rigidbody because ConstantForce depends on it"}));
    // Transform, RecordingComponent, Rigidbody and ConstantForce are all still there, so neither
    // refusal removed anything.
    EXPECT_EQ(gameObject.GetComponentCount(), 4);

    // A global switch: while it is on, each of the three calls below is refused and logs the
    // message, the null one included.
    SetDisableImmediateDestruction(true);
    DestroyObjectHighLevel(constantForce);
    DestroyObjectHighLevel(&gameObject);
    DestroyObjectHighLevel(nullptr);
    // Has to be turned off again, or the forced destruction below and the clean-up after the test
    // would be refused.
    SetDisableImmediateDestruction(false);
    EXPECT_EQ(m_Log.Count("Destroying object immediately is not permitted during physics trigger and contact "
                          "callbacks. You must use Destroy instead."),
              3);
    EXPECT_EQ(gameObject.GetComponentCount(), 4);

    // Force skips the dependency check (the transform included).
    DestroyObjectHighLevel(rigidbody, true);
    EXPECT_EQ(ClassNames(gameObject), (Texts{"Transform", "RecordingComponent", "ConstantForce"}));
}

TEST_F(GameObjectUtilityTest, DestroyingAgainFromADestroyCallbackIsRefusedAndTheFirstDestructionCompletes)
{
    // Supplies the hook that reports whether a script component's destruction has begun, which the
    // last part of this test controls.
    FakeScriptHost host;
    Quelt::GameObject& gameObject = Make("go");
    const int gameObjectID = gameObject.GetInstanceID();
    auto* script = static_cast<RecordingBehaviour*>(AddComponent(gameObject, "RecordingBehaviour"));
    script->m_Label = "script";
    // Asks for the game object again while its components are being deactivated, which gives the
    // first refusal.
    script->m_OnDeactivate = [&] { DestroyObjectHighLevel(&gameObject); };
    // Asks for a sibling component while the game object is being destroyed, which gives the
    // second refusal.
    Recorder(gameObject).m_OnWillDestroy = [&] { DestroyObjectHighLevel(script); };
    Events().clear();

    DestroyObjectHighLevel(&gameObject);
    EXPECT_EQ(m_Log.Messages(), (Texts{kMultipleTimes, kMultipleTimes}));
    EXPECT_FALSE(Alive(gameObjectID));
    // The destruction ran to its end despite both requests. RecordingBehaviour records no
    // deletion, so the recorder's is the last event.
    EXPECT_EQ(Events().back(), "go deleted");

    // A script component whose own destruction has begun is refused as well.
    Quelt::GameObject& other = Make("other");
    Quelt::Component* behaviour = AddComponentUnchecked(other, ClassID(MonoBehaviour));
    host.m_DestructionBegun[behaviour] = true;
    DestroyObjectHighLevel(behaviour);
    // Two messages come from the first part of the test and one from this call.
    EXPECT_EQ(m_Log.Count(kMultipleTimes), 3);
    // Transform, RecordingComponent and the refused MonoBehaviour all remain.
    EXPECT_EQ(other.GetComponentCount(), 3);
    host.m_DestructionBegun[behaviour] = false;
}

TEST_F(GameObjectUtilityTest, DestroyingWhatNativeCodeHoldsWaitsUntilTheLastHoldEnds)
{
    // What is destroyed while the child's component is held: it, its game object, the parent above,
    // or an unrelated game object (destroyed at once).
    enum Target
    {
        kHeldComponent,
        kItsGameObject,
        kParent,
        kUnrelated
    };
    const struct
    {
        Target target;
        bool waits;
    } cases[] = {{kHeldComponent, true}, {kItsGameObject, true}, {kParent, true}, {kUnrelated, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.target));
        // Each pass builds new objects because the previous target has been destroyed. Whatever
        // survives a pass is left for TearDown.
        Quelt::GameObject& parent = Make("parent");
        Quelt::GameObject& child = Make("child", &parent);
        Quelt::GameObject& unrelated = Make("unrelated");
        RecordingComponent& held = Recorder(child);
        Object* target = c.target == kHeldComponent   ? static_cast<Object*>(&held)
                         : c.target == kItsGameObject ? static_cast<Object*>(&child)
                         : c.target == kParent        ? static_cast<Object*>(&parent)
                                                      : static_cast<Object*>(&unrelated);
        // Both IDs are read before anything is destroyed, since target and held may dangle
        // afterwards.
        const int targetID = target->GetInstanceID();
        const int heldID = held.GetInstanceID();
        {
            DestroyHold outer(held);
            {
                // A second hold on the same component; when it ends, the outer one must still keep
                // the destruction waiting.
                DestroyHold inner(held);
                DestroyObjectHighLevel(target);
                // The request returns at once in every case: the first three targets are still
                // alive, while the unrelated game object is already gone.
                EXPECT_EQ(Alive(targetID), c.waits);
            }
            EXPECT_EQ(Alive(targetID), c.waits);
            // True in all four cases: the held component outlives the request, even when the
            // target is its parent game object.
            EXPECT_TRUE(Alive(heldID));
        }
        // No second request is made; the end of the outer hold carries out the one that was
        // waiting.
        EXPECT_FALSE(Alive(targetID));
        // The component goes with itself, its game object or the parent above it, and so survives
        // only when the target was unrelated.
        EXPECT_EQ(Alive(heldID), c.target == kUnrelated);
    }
    // A game object already being destroyed refuses at once, held or not.
    Quelt::GameObject& dying = Make("dying");
    Recorder(dying).m_OnWillDestroy = [&]
    {
        // A hold normally postpones the request, but this game object's destruction is already
        // running, so the request is refused with a message and not queued.
        DestroyHold hold(dying);
        DestroyObjectHighLevel(&dying);
    };
    DestroyObjectHighLevel(&dying);
    // A single message in the whole test, so the postponed destructions in the loop logged
    // nothing.
    EXPECT_EQ(m_Log.Messages(), (Texts{kMultipleTimes}));
}

TEST_F(GameObjectUtilityTest, DelayedDestructionRunsOnceWhenDueAndIgnoresObjectsAlreadyGone)
{
    auto* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
    auto* calls = static_cast<DelayedCallManager*>(Object::Produce(ClassID(DelayedCallManager)));
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, calls);
    // Delayed calls pass through this hook, which turns the instance ID back into a pointer type
    // and forwards the rest unchanged to CallDelayed.
    SetCallDelayedHook(
        [](CoreDelayedCall* call, int instanceID, float delay, void* userData, float repeatRate,
           CoreCleanupUserData* cleanup, int mode) {
            CallDelayed(call, PPtr<Object>::FromInstanceID(instanceID), delay, userData, repeatRate, cleanup,
                        mode);
        });

    Quelt::GameObject& later = Make("later");
    Quelt::GameObject& gone = Make("gone");
    const int laterID = later.GetInstanceID();
    const int goneID = gone.GetInstanceID();
    DestroyObjectDelayed(&later, 1.0f);
    DestroyObjectDelayed(&gone, 1.0f);
    // Asserted because the next line dereferences the first pending call, which needs a queue that
    // is not empty.
    ASSERT_EQ(calls->GetPendingCallCount(), 2u);
    const DelayedCallManager::Callback& pending = *calls->GetPendingCalls().begin();
    EXPECT_EQ(pending.mode, 3);
    // No repeat rate and no user data: the destruction is a single call that knows its target only
    // as the object it was queued for.
    EXPECT_EQ(pending.repeatRate, 0.0f);
    EXPECT_EQ(pending.userData, nullptr);

    // Destroyed before its delayed call is due; that call must later end without a message.
    DestroyObjectHighLevel(&gone);
    // Half a second is short of the one-second delay, so this update must leave the game object
    // alone.
    time->SetTime(0.5);
    calls->Update(kRunDynamicFrameRate);
    EXPECT_TRUE(Alive(laterID));
    time->SetTime(1.5);
    // At 1.5 the delay has passed. This update uses the fixed rate where the earlier one used the
    // dynamic rate, so a due destruction does not have to wait for a dynamic-rate update.
    calls->Update(kRunFixedFrameRate);
    EXPECT_FALSE(Alive(laterID));
    EXPECT_FALSE(Alive(goneID));
    EXPECT_EQ(calls->GetPendingCallCount(), 0u);
    EXPECT_TRUE(m_Log.Messages().empty());

    // Without the hook there is nothing to queue the request, and the message below is expected
    // instead. It also keeps later tests from using the managers deleted here.
    SetCallDelayedHook(nullptr);
    Quelt::GameObject& stays = Make("stays");
    DestroyObjectDelayed(&stays, 1.0f);
    EXPECT_EQ(m_Log.Count("Destroying an object after a delay needs the delayed-call manager"), 1);
    // The test produced both managers itself, so it has to delete them as well.
    DestroySingleObject(calls);
    DestroySingleObject(time);
}

TEST_F(GameObjectUtilityTest, UnloadingDeletesWhatIsLoadedWithoutAnyCallbackOrLoading)
{
    // A game object read from data: one component in memory, one that is not loaded.
    auto* recorder = static_cast<RecordingComponent*>(Object::Produce(ClassID(RecordingComponent)));
    recorder->m_Label = "loaded";
    auto* gameObject = static_cast<Quelt::GameObject*>(Object::Produce(ClassID(GameObject)));
    // Filling the game object through a transfer lets its component list name an ID, 4242, for
    // which no object is in memory; attaching needs a real component.
    TestTransfer reader(true);
    reader.components = {{ClassID(RecordingComponent), recorder->GetInstanceID()},
                         {ClassID(Rigidbody), 4242}};
    // Marks the game object active, so that a deactivation would show up in the events if
    // unloading performed one.
    reader.integers["m_IsActive"] = 1;
    gameObject->Transfer(reader);
    const int gameObjectID = gameObject->GetInstanceID();
    Events().clear();

    UnloadGameObjectAndComponents(*gameObject);
    // One event only: the loaded component was deleted without "deactivate" or "will destroy", and
    // the missing one was passed over.
    EXPECT_EQ(Events(), (Texts{"loaded deleted"}));
    EXPECT_FALSE(Alive(gameObjectID));
}

TEST_F(GameObjectUtilityTest, ObjectsAreDescribedByNameAndType)
{
    FakeScriptHost host;
    FakeClass& mover = host.NewClass("Mover");
    // Changed after NewClass has set "Game"; the description below shows the new value, so the
    // namespace is read when the text is built.
    mover.nameSpace = "Game.Motion";
    Quelt::GameObject& gameObject = Make("Player");
    // "Mover" exists only in the fake host, so the name is resolved to a script and the component
    // is a script component.
    Quelt::Component* script = AddComponent(gameObject, "Mover");
    // A component is described by its game object's name, with its own type in brackets.
    EXPECT_EQ(QueltObjectToString(&TransformOf(gameObject)), "Player (QueltEngine.Transform)");
    EXPECT_EQ(QueltObjectToString(&gameObject), "Player (QueltEngine.GameObject)");
    EXPECT_EQ(QueltObjectToString(script), "Player (Game.Motion.Mover)");
    EXPECT_EQ(QueltObjectToString(nullptr), "null");
}

TEST_F(GameObjectUtilityTest, GetComponentWithScriptMatchesTheLiveInstancesClass)
{
    FakeScriptHost host;
    FakeClass& base = host.NewClass("Base");
    FakeClass& derived = host.NewClass("Derived");
    // Replaces the default MonoBehaviour base, so the chain becomes Derived, Base, MonoBehaviour.
    derived.base = &base;
    FakeClass& other = host.NewClass("Other");
    Quelt::GameObject& gameObject = Make("go");
    // Carries the Base script but gets no entry in m_InstanceClass, so it has no live instance and
    // must not match, although it comes first.
    Quelt::Component* noInstance = AddComponent(gameObject, "Base");
    Quelt::Component* otherScript = AddComponent(gameObject, "Other");
    Quelt::Component* derivedScript = AddComponent(gameObject, "Derived");
    host.m_InstanceClass[otherScript] = &other;
    host.m_InstanceClass[derivedScript] = &derived;
    (void)noInstance;

    // The component without an instance is skipped, Other does not derive from Base, and Derived
    // reaches Base in one step up its chain, so the third script matches.
    EXPECT_EQ(GetComponentWithScript(gameObject, ClassID(MonoBehaviour), host.ScriptOf(base)), derivedScript);
    EXPECT_EQ(GetComponentWithScript(gameObject, ClassID(MonoBehaviour), host.ScriptOf(other)), otherScript);
    // Without a script a MonoBehaviour request finds nothing, while the Component request below
    // ignores the missing script and returns the first component, the transform.
    EXPECT_EQ(GetComponentWithScript(gameObject, ClassID(MonoBehaviour), nullptr), nullptr);
    EXPECT_EQ(GetComponentWithScript(gameObject, ClassID(Component), nullptr), &TransformOf(gameObject));
}

TEST_F(GameObjectUtilityTest, SmartResetObjectResetsSmartResetsAndAwakesWithModeZero)
{
    Quelt::GameObject& gameObject = Make("go");
    // Switched on after Make, so that only the reset under test is recorded.
    RecordingComponent::s_RecordLifecycle = true;
    Events().clear();
    SmartResetObject(Recorder(gameObject));
    RecordingComponent::s_RecordLifecycle = false;
    // The awake mode is 0 here, unlike the 8 and 4 seen when components are created with a game
    // object.
    EXPECT_EQ(Events(), (Texts{"go reset", "go smart reset", "go awake 0"}));
}
