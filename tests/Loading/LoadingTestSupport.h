// Shared pieces of the loading tests: classes that record when and how they are woken, a fixture that
// builds real level and shared-asset files with the data builder and owns a persistent manager over
// them, a hand-driven integration clock, and a log capture.
#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "tests/Support/LogCapture.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

// Test classes. 54 and 114 stand in for the rigidbody and the script class, whose areas are not linked
// here, so that the wake order of those kinds can be seen.
enum LoadingTestClassIDs
{
    CLASS_TestRigidbody = 54,
    CLASS_TestScript = 114,
    CLASS_LoadTestAsset = 171,
    CLASS_LoadTestComponent = 172,
    CLASS_LoadTestLevelManager = 173
};

// One AwakeFromLoad call as an object saw it.
struct WakeRecord
{
    int classID = 0;
    int instanceID = 0;
    int mode = 0;
    // Whether the object's reference (m_Other / m_Target) resolved to a live object without loading.
    bool referenceLive = false;
};
// Every AwakeFromLoad of the recording classes since the last ClearWakeLog (main thread only).
std::vector<WakeRecord>& WakeLog();
void ClearWakeLog();
// Called after each record is logged, on the waking thread (cleared by ClearWakeLog).
std::function<void(const WakeRecord&)>& WakeHook();
// Loading-thread calls of AwakeFromLoadThreaded.
extern std::atomic<int> gThreadedAwakeCount;

// An asset with a number and one reference.
class LoadTestAsset : public NamedObject
{
    REGISTER_DERIVED_CLASS(LoadTestAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE(LoadTestAsset)
public:
    LoadTestAsset(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override { ++gThreadedAwakeCount; }

    SInt32 m_Number = 0;
    PPtr<Object> m_Other;
};

template <class TransferFunction> void LoadTestAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Number, "m_Number");
    transfer.Transfer(m_Other, "m_Other");
}

// A component that records waking, deactivation and the level-loaded message.
class LoadTestComponent : public Quelt::Component
{
    REGISTER_DERIVED_CLASS(LoadTestComponent, Quelt::Component)
    DECLARE_OBJECT_SERIALIZE(LoadTestComponent)
public:
    LoadTestComponent(BaseAllocator* allocator, ObjectCreationMode mode) : Quelt::Component(allocator, mode)
    {
    }
    static void InitializeClass();
    static void CleanupClass() {}
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(Quelt::DeactivateOperation operation) override { m_Deactivations.push_back(operation); }
    void OnLevelWasLoaded(int level) { m_LevelsLoaded.push_back(level); }

    PPtr<Object> m_Target;
    // Not serialized.
    std::vector<int> m_Deactivations;
    std::vector<int> m_LevelsLoaded;
};

template <class TransferFunction> void LoadTestComponent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Target, "m_Target");
}

// A per-level manager (expected in manager-context slot 17 during the level tests).
class LoadTestLevelManager : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(LoadTestLevelManager, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE(LoadTestLevelManager)
public:
    LoadTestLevelManager(BaseAllocator* allocator, ObjectCreationMode mode)
        : LevelGameManager(allocator, mode)
    {
    }
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    SInt32 m_Value = 0;
};

template <class TransferFunction> void LoadTestLevelManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
}

// Recording stand-ins for the rigidbody and script kinds.
class TestRigidbody : public Quelt::Component
{
    REGISTER_DERIVED_CLASS(TestRigidbody, Quelt::Component)
    DECLARE_OBJECT_SERIALIZE(TestRigidbody)
public:
    TestRigidbody(BaseAllocator* allocator, ObjectCreationMode mode) : Quelt::Component(allocator, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
};
template <class TransferFunction> void TestRigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

class TestScript : public Quelt::Component
{
    REGISTER_DERIVED_CLASS(TestScript, Quelt::Component)
    DECLARE_OBJECT_SERIALIZE(TestScript)
public:
    TestScript(BaseAllocator* allocator, ObjectCreationMode mode) : Quelt::Component(allocator, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
};
template <class TransferFunction> void TestScript::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// ---- the integration clock --------------------------------------------------------------------------------

// A clock the tests move by hand; every read may also advance it by a fixed step.
struct FakeIntegrationClock
{
    static double s_Now;
    static double s_StepPerRead;
    static double Read()
    {
        const double now = s_Now;
        s_Now += s_StepPerRead;
        return now;
    }
};

// ---- the fixture ------------------------------------------------------------------------------------------

// Builds a project (data-builder JSON) into a fresh temporary folder and owns a persistent manager whose
// paths map onto the built files. Objects with positive instance IDs still live at the end, and objects
// still waiting in the activation queue, are unloaded.
class LoadingTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the project and maps every file's name onto its built copy; fails the test on errors.
    void Build(const std::string& projectText);
    std::string Path(const std::string& name) const { return m_Folder + "/" + name; }
    PersistentManager& Manager() { return *m_Manager; }
    SInt32 InstanceID(const std::string& file, SInt32 localID)
    {
        return m_Manager->GetInstanceIDFromPathAndFileID(file, localID);
    }
    // The file IDs of a built file, ascending.
    std::vector<SInt32> FileIDs(const std::string& file);

    std::string m_Folder;
    PathNamePersistentManager* m_Manager = nullptr;
};

// Runs main-thread preloading steps until the loading thread has handed back every operation, then one
// step more, in which their callbacks fire. An operation counts as done before the thread hands it back.
void FinishPreloading();

// Runs `body` on a new thread and joins it (the loading thread's role in the tests of the queue).
void RunOnLoadingThread(const std::function<void()>& body);
