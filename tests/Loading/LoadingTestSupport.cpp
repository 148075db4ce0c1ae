// Starts the engine (as the data builder does, with the test classes), and implements the fixture, the
// recording classes and the captures.
#include "tests/Loading/LoadingTestSupport.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tools/DataBuilder/BuilderClassRegistry.h"
#include "Tools/DataBuilder/BuilderStartup.h"
#include "Tools/DataBuilder/DataBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

// Each recording class passes AwakeFromLoad on to its base and then appends a record to one
// process-wide log, which tests read back or watch through a hook. A global environment starts the
// engine once and registers the classes with both the engine and the data builder. For each test,
// SetUp makes a folder and a persistent manager, Build writes the files there and maps their
// names, and TearDown takes everything apart in reverse. The log, the hook, the fake clock and the
// threaded wake counter outlive a test, so SetUp resets them.
IMPLEMENT_CLASS(LoadTestAsset)
IMPLEMENT_OBJECT_SERIALIZE(LoadTestAsset)
IMPLEMENT_CLASS_HAS_INIT(LoadTestComponent)
IMPLEMENT_OBJECT_SERIALIZE(LoadTestComponent)
IMPLEMENT_CLASS(LoadTestLevelManager)
IMPLEMENT_OBJECT_SERIALIZE(LoadTestLevelManager)
IMPLEMENT_CLASS(TestRigidbody)
IMPLEMENT_OBJECT_SERIALIZE(TestRigidbody)
IMPLEMENT_CLASS(TestScript)
IMPLEMENT_OBJECT_SERIALIZE(TestScript)

std::atomic<int> gThreadedAwakeCount{0};
double FakeIntegrationClock::s_Now = 0.0;
double FakeIntegrationClock::s_StepPerRead = 0.0;

namespace
{
void Record(Object& object, int mode, int referenceID)
{
    WakeRecord record;
    record.classID = object.GetClassID();
    record.instanceID = object.GetInstanceID();
    record.mode = mode;
    // An ID of 0 means no reference: classes that have none pass 0 and record false.
    record.referenceLive = referenceID != 0 && Object::IDToPointer(referenceID) != nullptr;
    WakeLog().push_back(record);
    // The record is already logged here, so a hook finds it at WakeLog().back().
    if (WakeHook())
        WakeHook()(record);
}
} // namespace

std::vector<WakeRecord>& WakeLog()
{
    static std::vector<WakeRecord> s_Log;
    return s_Log;
}

void ClearWakeLog()
{
    WakeLog().clear();
    // A hook may capture locals of the test that set it, so it must not outlast that test.
    WakeHook() = nullptr;
}

std::function<void(const WakeRecord&)>& WakeHook()
{
    static std::function<void(const WakeRecord&)> s_Hook;
    return s_Hook;
}

void LoadTestAsset::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Passes the reference's ID and does not follow the PPtr, which could load the target and make
    // the record report it as live.
    Record(*this, mode, m_Other.GetInstanceID());
}

void LoadTestComponent::InitializeClass()
{
    // The level index arrives as a plain int and goes to OnLevelWasLoaded, which appends it to
    // m_LevelsLoaded.
    Quelt::GameObject::RegisterMessageHandler(
        ClassID(LoadTestComponent), kLevelWasLoaded,
        &MessageCallbackWithData<LoadTestComponent, int, &LoadTestComponent::OnLevelWasLoaded>,
        kMessagePlainValue);
}

void LoadTestComponent::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Record(*this, mode, m_Target.GetInstanceID());
}

void LoadTestLevelManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Record(*this, mode, 0);
}

void TestRigidbody::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Record(*this, mode, 0);
}

void TestScript::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Record(*this, mode, 0);
}

// ---- the fixture ------------------------------------------------------------------------------------------

void LoadingTest::SetUp()
{
    std::string pattern = ::testing::TempDir() + "loadingXXXXXX";
    // mkdtemp overwrites the six X characters in place, so it needs the writable buffer of the
    // string.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_Folder = pattern;
    m_Manager = new PathNamePersistentManager(0, 2);
    // With a step of 0 each read returns the same time until a test moves the clock.
    FakeIntegrationClock::s_Now = 0.0;
    FakeIntegrationClock::s_StepPerRead = 0.0;
    m_Manager->SetIntegrationClock(&FakeIntegrationClock::Read);
    ClearWakeLog();
    gThreadedAwakeCount = 0;
}

void LoadingTest::TearDown()
{
    // The preload manager's thread reads through this persistent manager: stop it first.
    ReleasePreloadManager();
    // The objects are gathered into a separate list first, because unloading changes the set being
    // searched.
    std::vector<Object*> live;
    Object::FindObjectsOfType(ClassID(Object), &live);
    for (Object* object : live)
    {
        if (object->GetInstanceID() > 0)
            UnloadObject(object);
    }
    delete m_Manager;
    m_Manager = nullptr;
    DeleteFileOrDirectory(m_Folder);
    ClearWakeLog();
}

void LoadingTest::Build(const std::string& projectText)
{
    // The persistence tests describe their level files object by object, IDs and block sizes included.
    DataBuildOptions exactly;
    exactly.addMissingLevelManagers = false;
    const DataBuildResult result = BuildData(projectText, "loading.json", std::string(), exactly);
    std::string errors;
    for (const std::string& error : result.errors)
        errors += error + "\n";
    // A fatal assertion leaves only this function: the test is marked as failed, but the caller's
    // next statement still runs.
    ASSERT_TRUE(result.succeeded) << errors;
    for (const BuiltDataFile& file : result.files)
    {
        std::ofstream out(Path(file.name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.bytes.data()), std::streamsize(file.bytes.size()));
        ASSERT_TRUE(out.good());
        // A project's "level1" now leads to the copy in the temporary folder, so tests can use the
        // bare names.
        m_Manager->SetPathRemap(file.name, Path(file.name));
    }
}

std::vector<SInt32> LoadingTest::FileIDs(const std::string& file)
{
    std::vector<SInt32> ids;
    // Held until the IDs are copied, as the loading thread uses the same manager. If no serialized
    // file comes back, the list stays empty.
    Mutex::AutoLock lock(m_Manager->GetMainMutex());
    if (SerializedFile* serialized = m_Manager->GetSerializedFileInternal(file))
        serialized->GetAllFileIDs(ids);
    return ids;
}

void FinishPreloading()
{
    PreloadManager& manager = GetPreloadManager();
    // The step limit ends the loop even if an operation never completes, so the caller's checks
    // fail instead of the run hanging.
    for (int step = 0; step < 100000 && manager.IsLoadingOrQueued(); ++step)
    {
        manager.UpdatePreloadingSingleStep();
        Thread::Sleep(0.0005);
    }
    manager.UpdatePreloadingSingleStep();
}

void RunOnLoadingThread(const std::function<void()>& body)
{
    std::thread thread(body);
    // Joining before the return lets `body` capture the caller's locals by reference.
    thread.join();
}

// ---- the environment --------------------------------------------------------------------------------------

namespace
{
void RegisterLoadingTestClasses()
{
    RegisterClass_LoadTestAsset();
    RegisterClass_LoadTestComponent();
    RegisterClass_LoadTestLevelManager();
    RegisterClass_TestRigidbody();
    RegisterClass_TestScript();
    RegisterMiscLoadingClasses();
}

class LoadingEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        InitializeDataBuilderEngine(&RegisterLoadingTestClasses);
        RegisterBuilderClass<LoadTestAsset>();
        RegisterBuilderClass<LoadTestComponent>();
        RegisterBuilderClass<LoadTestLevelManager>();
        RegisterBuilderClass<TestRigidbody>();
        RegisterBuilderClass<TestScript>();
        RegisterBuilderClass<PreloadData>();
    }
    void TearDown() override { Object::CleanupAllClasses(); }
};

// The initializer runs before main, so the environment is known before the tests start. GoogleTest
// owns the object and deletes it.
[[maybe_unused]] ::testing::Environment* const gLoadingEnvironment =
    ::testing::AddGlobalTestEnvironment(new LoadingEnvironment);
} // namespace
