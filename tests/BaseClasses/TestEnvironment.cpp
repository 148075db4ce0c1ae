// Starts the engine core once for the whole test program, as the player's start-up does, with the
// test classes registered before the registry is initialised.
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/BaseClasses/Tags.h"
#include "tests/BaseClasses/TestClasses.h"
#include "tests/Support/LogCapture.h"
#include <gtest/gtest.h>

#include <memory>

IMPLEMENT_CLASS_HAS_INIT(TestComponentA)
IMPLEMENT_CLASS(TestComponentB)
IMPLEMENT_CLASS(TestDerivedA)
IMPLEMENT_CLASS_HAS_INIT(TestScriptLike)
IMPLEMENT_CLASS_HAS_INIT(TestBadParameter)

namespace
{
// Holds zeros until SetUp has filled it, so it is meaningful from the first test body on.
StartupRecord gStartupRecord;

// Every message logged while the environment is set up.
std::unique_ptr<LogCapture> gLog;

// Registers class 196 under a wrong name: the second recording for 196 must win.
void RegisterWrongClassB()
{
    // Passes null where the TimeManager registration further down passes its produce function. If
    // this entry won, class 196 would carry the wrong name and have nothing to create its objects
    // with.
    Object::RegisterClass(ClassID(TestComponentB), ClassID(Component), "WrongTestComponentB", 8, nullptr,
                          true);
}

class CoreEnvironment : public ::testing::Environment
{
public:
    // The order of the steps matters. Classes are recorded before the registry is initialised, and
    // messages are numbered before the InitializeClass functions register callbacks for them.
    // InitializeMessageHandlers comes after those registrations.
    void SetUp() override
    {
        // Capturing starts first so that messages logged during registration can be counted too.
        gLog = std::make_unique<LogCapture>();

        Object::SetMaximumClassID(Object::kDefaultMaxClassID);
        RegisterBaseClassesClasses();
        // Must stay ahead of RegisterClass_TestComponentB, since the later recording for an ID is
        // the one expected to win.
        Object::RegisterInitializeClassCallback(ClassID(TestComponentB), &RegisterWrongClassB, nullptr,
                                                nullptr);
        RegisterClass_TestComponentA();
        RegisterClass_TestComponentB();
        RegisterClass_TestDerivedA();
        RegisterClass_TestScriptLike();
        RegisterClass_TestBadParameter();
        // Class 5 has to be claimed before the placeholders are registered, or there would be no
        // claimed row for them to skip.
        Object::RegisterInitializeClassCallback(5, &TestClaimedTimeManager::RegisterClass, nullptr, nullptr);
        gStartupRecord.placeholdersRecorded = RegisterPlaceholderClasses();

        Object::InitializeAllClasses();
        Quelt::GameObject::InitializeMessageIdentifiers();
        ManagerContext::InitializeClasses();
        RegisterDefaultTagsAndLayerMasks();
        Object::CallInitializeClass();
        Quelt::GameObject::InitializeMessageHandlers();
        gStartupRecord.destroyedComponentIDBeforeNotificationManager =
            kDestroyedComponentNotification.messageID;

        // Made here because the order of the tests can change, and a test that ran earlier would
        // already have used up instance IDs. Both objects are alive when their IDs are read, so
        // the second cannot be a reuse of the first.
        Object* first = Object::Produce(ClassID(GameObject));
        Object* second = Object::Produce(ClassID(GameObject));
        gStartupRecord.firstInstanceID = first->GetInstanceID();
        gStartupRecord.secondInstanceID = second->GetInstanceID();
        DestroySingleObject(first);
        DestroySingleObject(second);
    }

    void TearDown() override
    {
        // The log is released last so that messages from the clean-up are still captured.
        // Afterwards CountLogged returns 0.
        Object::CleanupAllClasses();
        gLog.reset();
    }
};

// Runs during static initialisation, so the environment is known before the tests start.
// GoogleTest takes ownership of the object and deletes it.
[[maybe_unused]] ::testing::Environment* const gCoreEnvironment =
    ::testing::AddGlobalTestEnvironment(new CoreEnvironment);
} // namespace

const StartupRecord& GetStartupRecord()
{
    return gStartupRecord;
}

// Nothing here empties the list between tests. A test that compares the whole list has to clear it
// first through the returned reference.
std::vector<std::string>& TestEvents()
{
    static std::vector<std::string> events;
    return events;
}

int CountLogged(const std::string& text)
{
    return gLog != nullptr ? gLog->Count(text) : 0;
}

// ---- test classes -----------------------------------------------------------------------------------

void TestComponentA::InitializeClass()
{
    // The last argument states what the callback receives: 0 for the one without data, and the
    // class ID of Component for the one that is handed the added component.
    Quelt::GameObject::RegisterMessageHandler(
        ClassID(TestComponentA), kLayerChanged,
        &MessageCallbackVoid<TestComponentA, &TestComponentA::OnLayersChanged>, 0);
    Quelt::GameObject::RegisterMessageHandler(
        ClassID(TestComponentA), kDidAddComponent,
        &MessageCallbackWithData<TestComponentA, Quelt::Component*, &TestComponentA::OnDidAddComponent>,
        ClassID(Component));
}

void TestComponentA::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Sampled before the hook runs, because the hook may change the owner's state.
    m_SawActiveOwnerOnAwake = IsActive();
    TestEvents().push_back(m_Label + " awake " + std::to_string(static_cast<int>(mode)));
    if (m_OnAwake)
    {
        // The hook is moved to a local and the member cleared before the call. A hook that
        // triggers another awake is then not run twice, and it may set a new hook for the next
        // one. The explicit null is needed because a moved-from std::function is left in an
        // unspecified state.
        auto run = std::move(m_OnAwake);
        m_OnAwake = nullptr;
        run();
    }
}

void TestComponentA::Deactivate(Quelt::DeactivateOperation operation)
{
    TestEvents().push_back(m_Label + " deactivate " + std::to_string(static_cast<int>(operation)));
}

void TestComponentA::WillDestroyComponent()
{
    TestEvents().push_back(m_Label + " will destroy");
}

void TestComponentA::SupportedMessagesDidChange(int mask)
{
    // The field starts at -2, which lets a test tell "not called yet" from a mask of 0 or -1.
    m_LastSupportedMask = mask;
    TestEvents().push_back(m_Label + " mask " + std::to_string(mask));
}

void TestComponentA::OnLayersChanged()
{
    TestEvents().push_back(m_Label + " layers");
    if (m_OnLayers)
    {
        auto run = std::move(m_OnLayers);
        m_OnLayers = nullptr;
        run();
    }
}

void TestComponentA::OnDidAddComponent(Quelt::Component* added)
{
    // For an added TestComponentB this gives "A added TestComponentB" under the default label, so
    // the text also depends on which name won for class 196.
    TestEvents().push_back(m_Label + " added " + added->GetClassName());
}

namespace
{
void ScriptLikeCatchAll(Object* receiver, int messageID, MessageData&)
{
    static_cast<TestScriptLike*>(receiver)->m_CatchAllMessages.push_back(messageID);
}
// Ignores the message ID, so m_CanHandle switches the answer for every message at once.
bool ScriptLikeCanHandle(Object* receiver, int, MessageData&)
{
    return static_cast<TestScriptLike*>(receiver)->m_CanHandle;
}
// Counted apart from m_CatchAllMessages, which shows whether a quit message reached the class's
// own callback or the catch-all.
void ScriptLikeQuit(Object* receiver, int, MessageData&)
{
    static_cast<TestScriptLike*>(receiver)->m_OwnQuitCalls++;
}
void BadParameterCallback(Object* receiver, int, MessageData&)
{
    static_cast<TestBadParameter*>(receiver)->m_Calls++;
}
} // namespace

void TestScriptLike::InitializeClass()
{
    Quelt::GameObject::RegisterAllMessagesHandler(ClassID(TestScriptLike), &ScriptLikeCatchAll,
                                                  &ScriptLikeCanHandle);
    Quelt::GameObject::RegisterMessageHandler(ClassID(TestScriptLike), kPlayerQuit, &ScriptLikeQuit, 0);
}

void TestBadParameter::InitializeClass()
{
    Quelt::GameObject::RegisterMessageHandler(ClassID(TestBadParameter), kTransformChanged,
                                              &BadParameterCallback, kMessageFloat);
}

void TestClaimedTimeManager::RegisterClass()
{
    // The parent may not be registered yet when this callback runs, so it is registered on demand,
    // and the check avoids doing it twice.
    if (Object::ClassIDToRTTI(ClassID(GlobalGameManager)) == nullptr)
        GlobalGameManager::RegisterClass();
    Object::RegisterClass(5, ClassID(GlobalGameManager), "TimeManager", sizeof(TestClaimedTimeManager),
                          &PRODUCE, false);
}

Object* TestClaimedTimeManager::PRODUCE(BaseAllocator* allocator, ObjectCreationMode mode)
{
    return ObjectDefinesDetail::Producer<TestClaimedTimeManager, false>::Produce(allocator, mode);
}

Quelt::GameObject* NewGameObjectWith(const std::vector<Quelt::Component*>& components, bool active)
{
    Quelt::GameObject* gameObject = NewTestObject<Quelt::GameObject>();
    // Components are attached before activation, so Activate already finds the complete set. The
    // pointers are dereferenced and must not be null.
    for (Quelt::Component* component : components)
        gameObject->AddComponent(*component);
    if (active)
        gameObject->Activate();
    return gameObject;
}

void DestroyGameObjectAndComponents(Quelt::GameObject* gameObject)
{
    if (gameObject == nullptr)
        return;
    // The pointers are copied first because the loop below empties the game object's own list.
    std::vector<Quelt::Component*> components;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        components.push_back(gameObject->GetComponentPtrAtIndex(i));
    gameObject->WillDestroyGameObject();
    // Removing from the back keeps the remaining indices valid: three components go as 2, 1, 0.
    // Since the components are destroyed after this loop, the game object does not hold a pointer
    // to a destroyed one.
    while (gameObject->GetComponentCount() > 0)
        gameObject->RemoveComponentAtIndex(gameObject->GetComponentCount() - 1);
    for (Quelt::Component* component : components)
        DestroySingleObject(component);
    DestroySingleObject(gameObject);
}
