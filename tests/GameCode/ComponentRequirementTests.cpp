// The requirements table, the checked add of components and the removal check.
#include "Runtime/GameCode/ComponentRequirement.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "tests/GameCode/FakeScriptHost.h"
#include "tests/GameCode/GameCodeTestSupport.h"

namespace
{
typedef std::vector<std::string> Texts;

// Adds components to active game objects and compares the resulting component list with two
// separate channels: the error text handed to the caller and the messages in the log. A refusal of
// the requested component comes back as error text, while trouble with something it requires goes
// to the log, so tests check which of the two was used.
class AddComponentTest : public ::testing::Test
{
protected:
    void SetUp() override { Events().clear(); }
    void TearDown() override
    {
        for (Quelt::GameObject* gameObject : m_GameObjects)
            DeleteGameObject(gameObject);
        // The flag is static and outlives the test; left on, it would make recording components of
        // later tests write events that those tests don't expect.
        RecordingComponent::s_RecordLifecycle = false;
        Events().clear();
    }

    // The name matters where a message quotes the game object, as in "to Door because"; other
    // tests keep the default.
    Quelt::GameObject& NewGameObject(const char* name = "Thing")
    {
        m_GameObjects.push_back(MakeGameObject(name, true));
        return *m_GameObjects.back();
    }

    // Lists the components in their stored order, which shows that required ones went in first.
    // Script components can't be told apart this way, since they share one class; ComponentNames
    // serves for them.
    static Texts ClassNames(const Quelt::GameObject& gameObject)
    {
        Texts names;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            names.push_back(Object::ClassIDToString(gameObject.GetComponentClassIDAtIndex(i)));
        return names;
    }
    // Script names for script components, class names otherwise.
    static Texts ComponentNames(Quelt::GameObject& gameObject)
    {
        Texts names;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            names.push_back(GetComponentOrScriptName(gameObject.GetComponentAtIndex(i)));
        return names;
    }

    // Built with the fixture, so it is in place before a test adds its first component.
    LogCapture m_Log;
    std::vector<Quelt::GameObject*> m_GameObjects;
};
} // namespace

TEST(ComponentRequirementTable, RequirementsReachDerivedClassesAndMultipleInclusionIsPerExactClass)
{
    // The set holds direct requirements only. ConfigurableJoint lists Rigidbody but not the
    // Transform that a Rigidbody needs in turn; that chain is followed when the component is
    // added.
    struct Case
    {
        int classID;
        std::set<int> required;
    };
    // AudioEchoFilter keeps the abstract AudioBehaviour in its set, as the lookup does not replace
    // it with concrete classes. The two particle emitters show that related classes can differ:
    // one needs a Transform, the other nothing.
    const Case cases[] = {
        {ClassID(Renderer), {ClassID(Transform)}},
        {ClassID(MeshRenderer), {ClassID(Transform)}},
        {ClassID(SkinnedMeshRenderer), {ClassID(Transform)}},
        {ClassID(GUIText), {ClassID(Transform)}},
        {ClassID(CharacterController), {ClassID(Transform)}},
        {ClassID(ConfigurableJoint), {ClassID(Rigidbody)}},
        {ClassID(HaloLayer), {ClassID(Camera)}},
        {ClassID(AudioEchoFilter), {ClassID(AudioBehaviour)}},
        {ClassID(ConstantForce), {ClassID(Rigidbody)}},
        {ClassID(EllipsoidParticleEmitter), {ClassID(Transform)}},
        {ClassID(MeshParticleEmitter), {}},
        {ClassID(Transform), {}},
        {ClassID(MonoBehaviour), {}},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(Object::ClassIDToString(testCase.classID));
        EXPECT_EQ(FindRequiredComponentsForComponent(testCase.classID), testCase.required);
    }

    // The permission is not inherited in either direction: HingeJoint and ConfigurableJoint have
    // it, while their base Joint and the related SpringJoint, in the next list, do not.
    for (int classID : std::initializer_list<int>{
             ClassID(HingeJoint), ClassID(FixedJoint), ClassID(CharacterJoint), ClassID(ConfigurableJoint),
             ClassID(AudioSource), ClassID(Skybox), ClassID(MonoBehaviour), ClassID(NetworkView)})
        EXPECT_TRUE(DoesComponentAllowMultipleInclusion(classID)) << Object::ClassIDToString(classID);
    // The last two IDs, -5 and 4000, are plain numbers and not taken from ClassID; the lookup must
    // answer false for them as well.
    for (int classID : std::initializer_list<int>{ClassID(Joint), ClassID(SpringJoint), ClassID(BoxCollider),
                                                  ClassID(Transform), ClassID(AudioBehaviour),
                                                  ClassID(Behaviour), -5, 4000})
        EXPECT_FALSE(DoesComponentAllowMultipleInclusion(classID)) << classID;
}

TEST_F(AddComponentTest, RequiredComponentsAreAddedFirstAndDuplicatesAreRefused)
{
    Quelt::GameObject& renderer = NewGameObject();
    ASSERT_NE(AddComponent(renderer, ClassID(MeshRenderer)), nullptr);
    EXPECT_EQ(ClassNames(renderer), (Texts{"Transform", "MeshRenderer"}));

    Quelt::GameObject& joints = NewGameObject("Door");
    // Requirements are resolved from the bottom up: the joint needs a Rigidbody, which needs a
    // Transform, so the three are attached in the reverse order. A second HingeJoint finds both
    // present and adds only itself.
    ASSERT_NE(AddComponent(joints, ClassID(HingeJoint)), nullptr);
    EXPECT_EQ(ClassNames(joints), (Texts{"Transform", "Rigidbody", "HingeJoint"}));
    EXPECT_NE(AddComponent(joints, ClassID(HingeJoint)), nullptr); // joints of this kind may repeat
    EXPECT_NE(AddComponent(joints, ClassID(SpringJoint)), nullptr);
    std::string error;
    // The first SpringJoint went in, so this one is refused for its class alone, although other
    // joints may repeat.
    EXPECT_EQ(AddComponent(joints, ClassID(SpringJoint), nullptr, &error), nullptr);
    EXPECT_EQ(error,
              "Can't add component 'SpringJoint' to Door because such a component is already added to the "
              "game object!");
    // Siblings do not count as duplicates; the base class does.
    EXPECT_NE(AddComponent(joints, ClassID(BoxCollider)), nullptr);
    EXPECT_NE(AddComponent(joints, ClassID(SphereCollider)), nullptr);
    EXPECT_EQ(AddComponent(joints, ClassID(BoxCollider), nullptr, &error), nullptr);
    EXPECT_EQ(AddComponent(joints, ClassID(Transform), nullptr, &error), nullptr);
    // Seven entries: the three refused calls left no trace, and neither the Rigidbody nor the
    // Transform was added twice.
    EXPECT_EQ(ClassNames(joints), (Texts{"Transform", "Rigidbody", "HingeJoint", "HingeJoint", "SpringJoint",
                                         "BoxCollider", "SphereCollider"}));
    // Refusals that the caller receives as text are not logged as well.
    EXPECT_TRUE(m_Log.Messages().empty());
}

TEST_F(AddComponentTest, RefusalsGiveTheirTextAndAddNothing)
{
    struct Case
    {
        int classID;
        const char* text;
    };
    // Two different checks are covered: classes that are no components at all, and component
    // classes that are abstract. ID 7 yields an empty class name, so its text shows a pair of
    // quotes with nothing between them.
    const Case cases[] = {
        {ClassID(GameObject), "Can't add component because 'GameObject' is not derived from Component."},
        {ClassID(Material), "Can't add component because 'Material' is not derived from Component."},
        {7, "Can't add component because '' is not derived from Component."},
        {ClassID(Behaviour),
         "Cannot add component of type 'Behaviour' because it is abstract. Add component of type "
         "that is derived from 'Behaviour' instead."},
        {ClassID(Collider),
         "Cannot add component of type 'Collider' because it is abstract. Add component of type "
         "that is derived from 'Collider' instead."},
    };
    Quelt::GameObject& gameObject = NewGameObject();
    // Gives the game object one component beforehand, so a refused class that was attached after
    // all would raise the count above 1.
    AddComponent(gameObject, ClassID(Transform));
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.classID);
        std::string error;
        EXPECT_EQ(AddComponent(gameObject, testCase.classID, nullptr, &error), nullptr);
        EXPECT_EQ(error, testCase.text);
        EXPECT_EQ(gameObject.GetComponentCount(), 1);
    }
}

TEST_F(AddComponentTest, AnAbstractRequirementIsLoggedWithItsConcreteClassesAndNeverReachesTheCaller)
{
    Quelt::GameObject& gameObject = NewGameObject("Speaker");
    // A marker value: it can only survive if the failed add leaves the caller's text alone. The
    // caller sees just the null result, and the explanation goes to the log.
    std::string error = "untouched";
    EXPECT_EQ(AddComponent(gameObject, ClassID(AudioEchoFilter), nullptr, &error), nullptr);
    EXPECT_EQ(error, "untouched");
    // The requirement fails before anything is attached, so not even a Transform is left behind.
    EXPECT_EQ(gameObject.GetComponentCount(), 0);
    EXPECT_EQ(m_Log.Messages(),
              (Texts{"Adding component failed. Add required component of type 'AudioListener' or "
                     "'AudioSource' to the game object 'Speaker' first."}));
    // The direct call also accepts a null error pointer. It returns false for the abstract class
    // and true for a concrete one.
    EXPECT_FALSE(CheckForAbstractClass(gameObject, ClassID(AudioBehaviour), nullptr));
    EXPECT_TRUE(CheckForAbstractClass(gameObject, ClassID(AudioSource), &error));

    // With a source present the filter is added.
    ASSERT_NE(AddComponent(gameObject, ClassID(AudioSource)), nullptr);
    // The AudioSource is derived from AudioBehaviour and so meets the abstract requirement that
    // failed above.
    EXPECT_NE(AddComponent(gameObject, ClassID(AudioEchoFilter)), nullptr);
    EXPECT_EQ(ClassNames(gameObject), (Texts{"Transform", "AudioSource", "AudioEchoFilter"}));
}

TEST_F(AddComponentTest, AddByNameTakesClassesThenScriptsAndExplainsWhatItCannotFind)
{
    FakeScriptHost host;
    host.NewClass("Mover");
    Quelt::GameObject& gameObject = NewGameObject();
    // The "QueltEngine." prefix is accepted and dropped before the class lookup, which is also why
    // the refusal of "QueltEngine.Mesh" below names only 'Mesh'. "Mover" is no engine class and is
    // found as a script.
    EXPECT_NE(AddComponent(gameObject, "QueltEngine.Rigidbody"), nullptr);
    EXPECT_NE(AddComponent(gameObject, "Mover"), nullptr);
    EXPECT_EQ(ComponentNames(gameObject), (Texts{"Transform", "Rigidbody", "Mover (Script)"}));

    std::string error;
    EXPECT_EQ(AddComponent(gameObject, "NoSuchThing", &error), nullptr);
    EXPECT_EQ(error, "Can't add component because class 'NoSuchThing' doesn't exist!");
    EXPECT_EQ(AddComponent(gameObject, "QueltEngine.Mesh", &error), nullptr);
    EXPECT_EQ(error, "Can't add component because 'Mesh' is not derived from Component.");
    // Still the Transform, the Rigidbody and the script from above; neither failed name added
    // anything.
    EXPECT_EQ(gameObject.GetComponentCount(), 3);
}

// An add resets the component before and after attaching it and wakes it twice. Code run from
// those calls has to cope with being called again, and the order is fixed here.
TEST_F(AddComponentTest, UncheckedAddResetsAttachesAwakesAndResetsAgainInOrder)
{
    Quelt::GameObject& gameObject = NewGameObject();
    RecordingComponent::s_RecordLifecycle = true;
    Quelt::Component* component = AddComponent(gameObject, ClassID(RecordingComponent));
    ASSERT_NE(component, nullptr);
    EXPECT_LT(component->GetInstanceID(), 0);
    EXPECT_EQ(component->GetGameObjectPtr(), &gameObject);
    EXPECT_EQ(Events(), (Texts{"C reset", "C awake 8", "C reset", "C smart reset", "C awake 4"}));

    // Starts the second comparison from an empty list. The game object is deactivated before the
    // add, which changes only the number of the first awake, from 8 to 0; the closing awake keeps
    // its 4.
    Events().clear();
    Quelt::GameObject& inactive = NewGameObject();
    inactive.Deactivate();
    AddComponentUnchecked(inactive, ClassID(RecordingComponent));
    EXPECT_EQ(Events(), (Texts{"C reset", "C awake 0", "C reset", "C smart reset", "C awake 4"}));
}

TEST_F(AddComponentTest, ScriptComponentsNeedAUsableScript)
{
    FakeScriptHost host;
    // Holds what is written into the script's record and the text expected for it. The validity
    // does not settle the text alone: -1 gives the editor text or the compilation text depending
    // on the editor flag, and 5 the interface or the abstract text depending on the interface
    // flag.
    struct Case
    {
        const char* what;
        int validity;
        bool editor;
        bool interfaceClass;
        bool hasClass;
        const char* text;
    };
    const Case cases[] = {
        {"file name mismatch", 4, true, false, true,
         "Can't add script behaviour Walker. The scripts file name does not match the name of the class "
         "defined in "
         "the script!"},
        {"editor script", -1, true, false, true,
         "Can't add script behaviour Walker because it is an editor script. To attach a script it needs to "
         "be outside "
         "the 'Editor' folder."},
        {"not compiled", -1, false, false, true,
         "Script Walker has not finished compilation yet. Please wait until compilation of the script has "
         "finished "
         "and try again."},
        {"interface", 5, false, true, true,
         "Can't add script behaviour Walker. The script can't be an interface!"},
        {"abstract", 5, false, false, true,
         "Can't add script behaviour Walker. The script class can't be abstract!"},
        {"wrong base", 3, false, false, true,
         "Can't add script behaviour Walker. The script needs to derive from MonoBehaviour!"},
        {"no class", 0, false, false, false,
         "Can't add script behaviour 'Walker'. The script needs to derive from MonoBehaviour!"},
    };
    FakeClass& walker = host.NewClass("Walker");
    Object* script = host.ScriptOf(walker);
    Quelt::GameObject& gameObject = NewGameObject();
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.what);
        // One record serves all cases, and each case overwrites all four fields, so nothing
        // carries over from the case before.
        FakeScript& record = host.ScriptRecord(script);
        record.validity = testCase.validity;
        record.editorScript = testCase.editor;
        record.interfaceClass = testCase.interfaceClass;
        // In the last case the class pointer is null, yet the text still names Walker.
        record.klass = testCase.hasClass ? &walker : nullptr;
        std::string error;
        EXPECT_EQ(AddComponent(gameObject, ClassID(MonoBehaviour), script, &error), nullptr);
        EXPECT_EQ(error, testCase.text);
    }
    std::string error;
    // Without a script there is no name to quote, so this refusal has a text of its own.
    EXPECT_EQ(AddComponent(gameObject, ClassID(MonoBehaviour), nullptr, &error), nullptr);
    EXPECT_EQ(error, "Can't add script behaviour because the script couldn't be found.");
    // The script is checked before anything is attached, so eight refusals leave the game object
    // empty.
    EXPECT_EQ(gameObject.GetComponentCount(), 0);
}

TEST_F(AddComponentTest, AScriptsRequiredTypesAreAddedFirstAndTheirFailuresDoNotStopTheAdd)
{
    FakeScriptHost host;
    FakeClass& helper = host.NewClass("Helper");
    // A class that no script asset stands for. It can be named as a requirement but not added,
    // which leads to the first of the two log messages.
    FakeClass& unknown = host.NewClassWithoutScript("Unknown");
    FakeClass& main = host.NewClass("Main");
    // Entries are handled in order, each on its own. Rigidbody brings the Transform with it, the
    // null is passed over without a message, Helper is added, Unknown and the abstract Collider
    // are logged and skipped, and the final Transform is already there. Main follows last, which
    // makes four components.
    main.required = {
        host.EngineClass(ClassID(Rigidbody)), nullptr, &helper, &unknown, host.EngineClass(ClassID(Collider)),
        host.EngineClass(ClassID(Transform))};
    Quelt::GameObject& gameObject = NewGameObject("Robot");

    std::string error;
    Quelt::Component* added = AddComponent(gameObject, ClassID(MonoBehaviour), host.ScriptOf(main), &error);
    ASSERT_NE(added, nullptr);
    // The returned component is the requested script and not one of those added on its behalf.
    EXPECT_EQ(host.m_BehaviourScript[added], host.ScriptOf(main));
    EXPECT_EQ(ComponentNames(gameObject),
              (Texts{"Transform", "Rigidbody", "Helper (Script)", "Main (Script)"}));
    // Concrete colliders in ascending class-ID order.
    EXPECT_EQ(m_Log.Messages(),
              (Texts{"Can't add the required script behaviour Unknown to the game object 'Robot': no script "
                     "asset of the script manager has that class. The requirement is skipped.",
                     "Adding component failed. Add required component of type 'MeshCollider' or "
                     "'BoxCollider' or 'SphereCollider' or 'CapsuleCollider' or 'RaycastCollider' "
                     "or 'CharacterController' or 'WheelCollider' to the game object 'Robot' "
                     "first."}));
}

TEST_F(AddComponentTest, ScriptsThatRequireThemselvesOrEachOtherAreAddedOnce)
{
    FakeScriptHost host;
    FakeClass& selfish = host.NewClass("Selfish");
    // While Selfish is being added, its requirement leads back to Selfish. The nested request is
    // logged and skipped, and the outer add then finishes, so the script ends up there once
    // instead of recursing without end.
    selfish.required = {&selfish};
    FakeClass& ping = host.NewClass("Ping");
    FakeClass& pong = host.NewClass("Pong");
    // Adding Ping first asks for Pong, and Pong asks for Ping, which is still in progress. That
    // request is skipped, Pong is attached, then Ping, hence the order below.
    ping.required = {&pong};
    pong.required = {&ping};

    Quelt::GameObject& first = NewGameObject("First");
    EXPECT_NE(AddComponent(first, ClassID(MonoBehaviour), host.ScriptOf(selfish)), nullptr);
    EXPECT_EQ(ComponentNames(first), (Texts{"Selfish (Script)"}));

    Quelt::GameObject& second = NewGameObject("Second");
    EXPECT_NE(AddComponent(second, "Ping"), nullptr);
    EXPECT_EQ(ComponentNames(second), (Texts{"Pong (Script)", "Ping (Script)"}));

    // One message for each game object. In the second, Ping is named and not Pong, because the
    // loop closes where it was entered.
    EXPECT_EQ(m_Log.Count("is already being added"), 2);
    EXPECT_EQ(m_Log.Count("Can't add the required script behaviour Selfish to the game object 'First'"), 1);
    EXPECT_EQ(m_Log.Count("Can't add the required script behaviour Ping to the game object 'Second'"), 1);
}

TEST_F(AddComponentTest, RemovalIsRefusedWhileADependentNeedsTheComponent)
{
    FakeScriptHost host;
    FakeClass& shield = host.NewClass("Shield");
    FakeClass& guard = host.NewClass("Guard");
    // Mixes a script class and an engine class, so the removal check has to match dependents of
    // both kinds.
    guard.required = {&shield, host.EngineClass(ClassID(Rigidbody))};

    Quelt::GameObject& gameObject = NewGameObject();
    // The Rigidbody and the Transform queried next were not added by hand; they came as
    // requirements of this component.
    Quelt::Component* constantForce = AddComponent(gameObject, ClassID(ConstantForce));
    Quelt::Component* rigidbody = gameObject.QueryComponentImplementation(ClassID(Rigidbody));
    Quelt::Component* transform = gameObject.QueryComponentImplementation(ClassID(Transform));
    ASSERT_NE(rigidbody, nullptr);

    std::string error;
    EXPECT_FALSE(CanRemoveComponent(*rigidbody, &error));
    EXPECT_EQ(error, "Can't remove Rigidbody because ConstantForce depends on it");
    // The Transform has a refusal text of its own, which does not list the components that depend
    // on it.
    EXPECT_FALSE(CanRemoveComponent(*transform, &error));
    EXPECT_EQ(error,
              "Can't destroy Transform component. If you want to destroy the game object please call "
              "'Destroy' on the game object instead. Destroying the transform component is not allowed.");
    // Nothing depends on this component. A positive answer empties the text, so the Transform
    // message of the previous call does not linger.
    EXPECT_TRUE(CanRemoveComponent(*constantForce, &error));
    EXPECT_EQ(error, "");

    // Script dependents, by script class: one Shield is needed, the second is spare.
    Quelt::Component* firstShield = AddComponent(gameObject, "Shield");
    // Finds the Shield and the Rigidbody already present, so it adds no second copy of either and
    // becomes a dependent of both.
    AddComponent(gameObject, "Guard");
    EXPECT_FALSE(CanRemoveComponent(*firstShield, &error));
    EXPECT_EQ(error, "Can't remove Shield (Script) because Guard (Script) depends on it");
    EXPECT_FALSE(CanRemoveComponent(*rigidbody, &error));
    // All dependents appear in one message, separated by commas: the engine component and the
    // script.
    EXPECT_EQ(error, "Can't remove Rigidbody because ConstantForce, Guard (Script) depends on it");
    Quelt::Component* secondShield =
        AddComponentUnchecked(gameObject, ClassID(MonoBehaviour), host.ScriptOf(shield));
    // The check removes nothing, so with two Shields it says yes to either. Once one has really
    // gone, the other is needed again, so the check must be repeated before each removal.
    EXPECT_TRUE(CanRemoveComponent(*firstShield, &error));
    EXPECT_TRUE(CanRemoveComponent(*secondShield, &error));
    EXPECT_EQ(error, "");
}

TEST_F(AddComponentTest, RemovalCheckCasesWithoutDependents)
{
    FakeScriptHost host;
    FakeClass& selfish = host.NewClass("Selfish");
    selfish.required = {&selfish};
    Quelt::GameObject& gameObject = NewGameObject();
    Quelt::Component* source = AddComponent(gameObject, ClassID(AudioSource));
    AddComponent(gameObject, ClassID(AudioEchoFilter));
    Quelt::Component* script = AddComponent(gameObject, "Selfish");

    // Filled beforehand to show that a positive answer clears the text and does not merely leave
    // it.
    std::string error = "stale";
    // A requirement on the abstract AudioBehaviour does not make the filter a dependent of the source.
    EXPECT_TRUE(CanRemoveComponent(*source, &error));
    EXPECT_EQ(error, "");
    // A script class that names itself is not its own dependent.
    EXPECT_TRUE(CanRemoveComponent(*script, &error));

    // Detached, or missing from its game object's list: false and the text untouched.
    Quelt::Component* detached = static_cast<Quelt::Component*>(Object::Produce(ClassID(Rigidbody)));
    error = "untouched";
    EXPECT_FALSE(CanRemoveComponent(*detached, &error));
    EXPECT_EQ(error, "untouched");
    // The fixture deletes only its game objects, and this component belongs to none of them, so
    // the test has to destroy it.
    DestroySingleObject(detached);
}
