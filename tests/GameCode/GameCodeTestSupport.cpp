/*
 * Starts the engine classes once for the whole test program and provides components that write
 * each callback they receive into one shared event list. A test labels its components, may give
 * them a function to run inside a callback, acts on them and then compares the list.
 * RecordingBehaviour also joins the behaviour managers its flags select. The list outlives a
 * single test, so tests have to clear it themselves.
 */
#include "tests/GameCode/GameCodeTestSupport.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/EngineStartup.h"

IMPLEMENT_CLASS(RecordingBehaviour)
IMPLEMENT_CLASS_HAS_INIT(RecordingComponent)

bool RecordingComponent::s_RecordLifecycle = false;

namespace
{
// The start-up order of the engine core, with the test classes recorded before the placeholders.
class GameCodeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartEngineClasses(
            []
            {
                RegisterTransformClasses();
                RegisterClass_RecordingBehaviour();
                RegisterClass_RecordingComponent();
                RegisterMiscTimeClasses();
            });
    }

    void TearDown() override { Object::CleanupAllClasses(); }
};

// Initialising this constant hands the environment to GoogleTest before main runs, in time for its
// SetUp to precede the first test. GoogleTest owns and deletes the object.
[[maybe_unused]] ::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new GameCodeEnvironment);
} // namespace

std::vector<std::string>& Events()
{
    // Created on first call, so the list is ready whatever order the files' static objects are
    // initialised in.
    static std::vector<std::string> events;
    return events;
}

// ---- RecordingBehaviour ------------------------------------------------------------------------------

RecordingBehaviour::RecordingBehaviour(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode), m_UpdateNode(this), m_FixedNode(this), m_LateNode(this)
{
}

void RecordingBehaviour::Update()
{
    Events().push_back(m_Label + " update");
    // Unlike the deactivate and destroy functions, this one stays set and runs again on every
    // update.
    if (m_OnUpdate)
        m_OnUpdate();
}

void RecordingBehaviour::FixedUpdate()
{
    Events().push_back(m_Label + " fixed");
}

void RecordingBehaviour::LateUpdate()
{
    Events().push_back(m_Label + " late");
}

// The call is counted even when no join flag is set, so tests can tell being asked to join from
// actually joining.
void RecordingBehaviour::AddToManager()
{
    ++m_AddCalls;
    if (m_JoinUpdate)
        GetBehaviourManager().AddBehaviour(m_UpdateNode, m_Key);
    if (m_JoinFixed)
        GetFixedBehaviourManager().AddBehaviour(m_FixedNode, m_Key);
    if (m_JoinLate)
        GetLateBehaviourManager().AddBehaviour(m_LateNode, m_Key);
}

void RecordingBehaviour::RemoveFromManager()
{
    ++m_RemoveCalls;
    // All three nodes are removed whatever the flags say, so changing a flag after joining cannot
    // leave a node behind. This relies on RemoveBehaviour accepting a node that never joined.
    GetBehaviourManager().RemoveBehaviour(m_UpdateNode);
    GetFixedBehaviourManager().RemoveBehaviour(m_FixedNode);
    GetLateBehaviourManager().RemoveBehaviour(m_LateNode);
}

void RecordingBehaviour::Deactivate(Quelt::DeactivateOperation operation)
{
    Events().push_back(m_Label + " deactivate " + std::to_string(static_cast<int>(operation)));
    Behaviour::Deactivate(operation);
    if (m_OnDeactivate)
    {
        // Moved to a local before it runs: the function may destroy this component, which would
        // otherwise destroy the function while it executes.
        auto run = std::move(m_OnDeactivate);
        // A moved-from std::function has an unspecified value; emptying it makes a nested call of
        // this method skip the function instead of recursing.
        m_OnDeactivate = nullptr;
        run();
    }
}

void RecordingBehaviour::WillDestroyComponent()
{
    Events().push_back(m_Label + " will destroy");
    if (m_OnWillDestroy)
    {
        auto run = std::move(m_OnWillDestroy);
        m_OnWillDestroy = nullptr;
        // Nothing may touch a member after this call, since the component can be gone when it
        // returns.
        run();
    }
}

// ---- RecordingComponent ------------------------------------------------------------------------------

void RecordingComponent::InitializeClass()
{
    Quelt::GameObject::RegisterMessageHandler(
        ClassID(RecordingComponent), kPlayerQuit,
        &MessageCallbackVoid<RecordingComponent, &RecordingComponent::OnQuit>, 0);
}

void RecordingComponent::OnQuit()
{
    Events().push_back(m_Label + " quit");
    if (m_OnQuit)
    {
        auto run = std::move(m_OnQuit);
        m_OnQuit = nullptr;
        run();
    }
}

void RecordingComponent::Reset()
{
    // Off by default, so that building a fixture's objects adds no lifecycle events to the lists
    // that tests compare.
    if (s_RecordLifecycle)
        Events().push_back(m_Label + " reset");
}

void RecordingComponent::SmartReset()
{
    if (s_RecordLifecycle)
        Events().push_back(m_Label + " smart reset");
}

void RecordingComponent::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (s_RecordLifecycle)
        Events().push_back(m_Label + " awake " + std::to_string(static_cast<int>(mode)));
}

void RecordingComponent::Deactivate(Quelt::DeactivateOperation operation)
{
    Events().push_back(m_Label + " deactivate " + std::to_string(static_cast<int>(operation)));
    if (m_OnDeactivate)
    {
        auto run = std::move(m_OnDeactivate);
        m_OnDeactivate = nullptr;
        // Has to stay the last step, because the function may have deleted this component.
        run();
    }
}

void RecordingComponent::WillDestroyComponent()
{
    Events().push_back(m_Label + " will destroy");
    if (m_OnWillDestroy)
    {
        auto run = std::move(m_OnWillDestroy);
        m_OnWillDestroy = nullptr;
        run();
    }
}

RecordingComponent::~RecordingComponent()
{
    // Recorded for any deletion, with or without callbacks before it, which is how tests see the
    // order of deletion.
    Events().push_back(m_Label + " deleted");
}

// ---- helpers -----------------------------------------------------------------------------------------

Quelt::GameObject* MakeGameObject(const char* name, bool active)
{
    auto* gameObject = static_cast<Quelt::GameObject*>(Object::Produce(ClassID(GameObject)));
    gameObject->Reset();
    gameObject->SetName(name);
    if (active)
        gameObject->Activate();
    return gameObject;
}

void DeleteGameObject(Quelt::GameObject* gameObject)
{
    if (gameObject == nullptr)
        return;
    // The pointers are copied before the first deletion, so the loop does not depend on the
    // component list while components disappear.
    std::vector<Object*> components;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        components.push_back(gameObject->GetComponentPtrAtIndex(i));
    for (Object* component : components)
        DestroySingleObject(component);
    DestroySingleObject(gameObject);
}
