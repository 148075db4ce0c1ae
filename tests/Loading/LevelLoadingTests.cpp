// Whole level loads through the preload manager: a level file and its shared-asset file built with the
// data builder, read on the loading thread and activated on the main thread.
#include "tests/Loading/LoadingTestSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Random.h"

#include <algorithm>

namespace
{
// Six shared assets (the first is also listed for preloading); level 1 holds a level manager, a game
// object with a transform, a component referring to a shared asset, a rigidbody and a script, and an
// asset referring to the component; level 2 (loaded additively) one more game object.
const char* const kLevelProject = R"({ "files": [
    { "file": "sharedassets1.assets", "objects": [
        { "class": "PreloadData", "key": "preload", "fields": { "m_Assets": [ { "ref": "s1" } ] } },
        { "class": "LoadTestAsset", "key": "s1", "fields": { "m_Number": 1 } },
        { "class": "LoadTestAsset", "key": "s2", "fields": { "m_Number": 2 } },
        { "class": "LoadTestAsset", "key": "s3", "fields": { "m_Number": 3 } },
        { "class": "LoadTestAsset", "key": "s4", "fields": { "m_Number": 4 } },
        { "class": "LoadTestAsset", "key": "s5", "fields": { "m_Number": 5 } },
        { "class": "LoadTestAsset", "key": "s6", "fields": { "m_Number": 6 } } ] },
    { "file": "level1", "objects": [
        { "class": "LoadTestLevelManager", "key": "manager", "fields": { "m_Value": 7 } },
        { "class": "GameObject", "key": "thing",
          "fields": { "m_Name": "Thing", "m_IsActive": 1,
                      "m_Component": [ [4, { "ref": "thingTransform" }], [172, { "ref": "component" }],
                                       [54, { "ref": "body" }], [114, { "ref": "script" }] ] } },
        { "class": "Transform", "key": "thingTransform", "fields": { "m_GameObject": { "ref": "thing" } } },
        { "class": "LoadTestComponent", "key": "component",
          "fields": { "m_GameObject": { "ref": "thing" }, "m_Target": { "ref": "sharedassets1.assets:s4" } } },
        { "class": "TestRigidbody", "key": "body", "fields": { "m_GameObject": { "ref": "thing" } } },
        { "class": "TestScript", "key": "script", "fields": { "m_GameObject": { "ref": "thing" } } },
        { "class": "LoadTestAsset", "key": "material", "fields": { "m_Other": { "ref": "component" } } } ] },
    { "file": "level2", "objects": [
        { "class": "GameObject", "key": "extra",
          "fields": { "m_Name": "Extra", "m_IsActive": 1,
                      "m_Component": [ [4, { "ref": "extraTransform" }], [172, { "ref": "extraComponent" }] ] } },
        { "class": "Transform", "key": "extraTransform", "fields": { "m_GameObject": { "ref": "extra" } } },
        { "class": "LoadTestComponent", "key": "extraComponent", "fields": { "m_GameObject": { "ref": "extra" } } } ] }
] })";

const char* const kShared = "sharedassets1.assets";

struct CallbackCounts
{
    int called = 0;
    int cleaned = 0;
};
void CountCallback(Object*, void* userData)
{
    static_cast<CallbackCounts*>(userData)->called++;
}
void CountCleanup(void* userData)
{
    static_cast<CallbackCounts*>(userData)->cleaned++;
}

// Runs frames (one UpdatePreloading each) until the operation is done and its callbacks have fired.
class LevelLoadingTest : public LoadingTest
{
protected:
    void SetUp() override
    {
        LoadingTest::SetUp();
        Build(kLevelProject);
        // Only the slots these tests use: time and delayed calls (global), the test level manager.
        ManagerContext& context = GetManagerContext();
        std::copy(std::begin(context.m_ManagerClassIDs), std::end(context.m_ManagerClassIDs),
                  m_SavedClassIDs);
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            context.m_ManagerClassIDs[slot] = -1;
        context.m_ManagerClassIDs[ManagerContext::kTimeManager] = ClassID(TimeManager);
        context.m_ManagerClassIDs[ManagerContext::kScene] = ClassID(LoadTestLevelManager);
        gLoadLevel.ResetLoadLevel(0);
        LoadManagers({});
        ClearWakeLog();
    }
    void TearDown() override
    {
        ReleasePreloadManager();
        std::vector<Object*> live;
        Object::FindObjectsOfType(ClassID(GameObject), &live);
        // Run-time game objects the tests made (destroying a parent takes its children).
        std::vector<SInt32> ids;
        for (Object* object : live)
            ids.push_back(object->GetInstanceID());
        for (SInt32 id : ids)
        {
            if (Object* object = Object::IDToPointer(id); object != nullptr && id < 0)
                DestroyObjectHighLevel(object);
        }
        live.clear();
        Object::FindObjectsOfType(ClassID(GameManager), &live);
        for (Object* object : live)
            DestroySingleObject(object);
        ManagerContext& context = GetManagerContext();
        std::copy(std::begin(m_SavedClassIDs), std::end(m_SavedClassIDs), context.m_ManagerClassIDs);
        gLoadLevel.ResetLoadLevel(-1);
        LoadingTest::TearDown();
    }

    // Frames until the operation is done, then one more step (the callbacks fire in the step after).
    static void RunUntilDone(AsyncOperation& operation)
    {
        for (int frame = 0; frame < 100000 && !operation.IsDone(); ++frame)
        {
            GetPreloadManager().UpdatePreloading();
            Thread::Sleep(0.0005);
        }
        FinishPreloading();
    }

    static LoadTestComponent* AddRecorder(Quelt::GameObject& gameObject)
    {
        return static_cast<LoadTestComponent*>(AddComponent(gameObject, ClassID(LoadTestComponent)));
    }

    SInt32 m_SavedClassIDs[ManagerContext::kManagerCount] = {};
};

template <class T> T* FindFirst()
{
    std::vector<Object*> found;
    Object::FindObjectsOfType(T::GetClassIDStatic(), &found);
    for (Object* object : found)
    {
        if (object->GetInstanceID() > 0)
            return static_cast<T*>(object);
    }
    return nullptr;
}
} // namespace

TEST_F(LevelLoadingTest, LevelLoadReplacesTheSceneKeepsSurvivorsAndAnnouncesTheLevel)
{
    Quelt::GameObject* old = CreateGameObject("Old", "Transform", nullptr);
    LoadTestComponent* oldRecorder = AddRecorder(*old);
    const int oldID = old->GetInstanceID();
    const int oldRecorderID = oldRecorder->GetInstanceID();
    Quelt::GameObject* keeper = CreateGameObject("Keeper", "Transform", nullptr);
    LoadTestComponent* keeperRecorder = AddRecorder(*keeper);
    Quelt::GameObject* alreadyDontSave = CreateGameObject("DontSave", "Transform", nullptr);
    alreadyDontSave->SetHideFlags(kDontSaveHideFlag);
    DontDestroyOnLoad(keeper);
    DontDestroyOnLoad(alreadyDontSave);
    LoadTestLevelManager* oldManager =
        GetManagerContext().m_Managers[ManagerContext::kScene] != nullptr
            ? static_cast<LoadTestLevelManager*>(GetManagerContext().m_Managers[ManagerContext::kScene])
            : nullptr;
    ASSERT_NE(oldManager, nullptr); // created by LoadManagers for the empty slot
    const int oldManagerID = oldManager->GetInstanceID();
    gParticleAnimRand.SetSeed(99);

    PreloadLevelOperation* operation =
        PreloadLevelOperation::LoadLevel("level1", kShared, 1, kLoadLevel, false);
    CallbackCounts counts;
    operation->SetCoroutineCallback(&CountCallback, keeper, &counts, &CountCleanup);
    // The read level waits at 0.9, not integrated, for the main-thread step: its objects wake in that
    // step with the progress still at 0.9. (Seen from the frame loop, the wait can fall between two
    // polls, so the wake itself reads the progress.)
    float progressAtWake = -1.0f;
    WakeHook() = [&](const WakeRecord& record)
    {
        if (record.classID == ClassID(LoadTestComponent) && progressAtWake < 0.0f)
            progressAtWake = operation->GetProgress();
    };
    int frames = 0;
    while (!operation->IsDone() && frames++ < 100000)
    {
        if (operation->GetProgress() == 0.9f)
        {
            EXPECT_EQ(FindFirst<LoadTestComponent>(), nullptr);
        }
        GetPreloadManager().UpdatePreloading();
        Thread::Sleep(0.0005);
    }
    WakeHook() = nullptr;
    FinishPreloading();
    ASSERT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    EXPECT_FLOAT_EQ(progressAtWake, 0.9f);
    EXPECT_EQ(counts.called, 1);
    EXPECT_EQ(counts.cleaned, 1);

    // The old scene and its level manager are gone; the survivors stay, active, with their flags back.
    EXPECT_EQ(Object::IDToPointer(oldID), nullptr);
    EXPECT_EQ(Object::IDToPointer(oldRecorderID), nullptr);
    EXPECT_EQ(Object::IDToPointer(oldManagerID), nullptr);
    ASSERT_EQ(Object::IDToPointer(keeper->GetInstanceID()), keeper);
    EXPECT_TRUE(keeper->IsActive());
    EXPECT_FALSE(keeper->TestHideFlag(kDontSaveHideFlag));
    EXPECT_TRUE(alreadyDontSave->TestHideFlag(kDontSaveHideFlag));
    EXPECT_NE(std::find(keeperRecorder->m_Deactivations.begin(), keeperRecorder->m_Deactivations.end(),
                        int(Quelt::kDeactivateForLevelLoad)),
              keeperRecorder->m_Deactivations.end());

    // The level's manager fills its slot; its objects were woken in the fixed order of kinds.
    LoadTestLevelManager* manager =
        static_cast<LoadTestLevelManager*>(GetManagerContext().m_Managers[ManagerContext::kScene]);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->m_Value, 7);
    // Level objects have IDs in the block reserved above every shared asset's.
    const SInt32 lastSharedID = InstanceID(kShared, 7);
    std::vector<int> levelClasses;
    for (const WakeRecord& record : WakeLog())
    {
        if (record.instanceID > 0)
        {
            EXPECT_EQ(record.mode, kDidLoadThreaded);
        }
        if (record.instanceID > lastSharedID)
            levelClasses.push_back(record.classID);
    }
    EXPECT_EQ(levelClasses,
              (std::vector<int>{ClassID(LoadTestLevelManager), ClassID(LoadTestAsset), ClassID(TestRigidbody),
                                ClassID(LoadTestComponent), ClassID(TestScript)}));
    EXPECT_TRUE(std::all_of(WakeLog().begin(), WakeLog().end(),
                            [](const WakeRecord& record) {
                                return record.classID != ClassID(LoadTestComponent) ||
                                       record.instanceID < 0 || record.referenceLive;
                            }));

    // Everyone heard the level index; the level starts its clocks and particle sequences afresh.
    LoadTestComponent* loaded = FindFirst<LoadTestComponent>();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_LevelsLoaded, (std::vector<int>{1}));
    EXPECT_EQ(keeperRecorder->m_LevelsLoaded, (std::vector<int>{1}));
    EXPECT_EQ(gLoadLevel.GetLoadedLevel(), 1);
    ASSERT_NE(GetTimeManager(), nullptr);
    EXPECT_EQ(GetTimeManager()->GetTimeSinceLevelLoad(), 0.0);
    Rand expected(2);
    EXPECT_EQ(gParticleAnimRand.Get(), expected.Get());
    // The shared asset the component refers to was integrated before the level woke.
    LoadTestAsset* target = dynamic_pptr_cast<LoadTestAsset*>(loaded->m_Target);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->m_Number, 4);
    operation->Release();
}

TEST_F(LevelLoadingTest, SharedAssetsIntegratePerFrameInQueueOrderWithinTheBudget)
{
    // Every clock read advances 1.5 ms; the below-normal budget of 4 ms fits three objects per frame.
    FakeIntegrationClock::s_StepPerRead = 0.0015;
    PreloadLevelOperation* operation =
        PreloadLevelOperation::LoadLevel("level1", kShared, 1, kLoadLevel, false);
    size_t sharedWoken = 0;
    for (int frame = 0; frame < 100000 && !operation->IsDone(); ++frame)
    {
        const bool sharedPhase = operation->GetProgress() < 0.9f;
        const size_t before = WakeLog().size();
        GetPreloadManager().UpdatePreloading();
        if (sharedPhase && !operation->IsDone())
        {
            EXPECT_LE(WakeLog().size() - before, 3u);
            sharedWoken = WakeLog().size();
        }
        Thread::Sleep(0.0005);
    }
    ASSERT_TRUE(operation->IsDone());
    ASSERT_GE(WakeLog().size(), 6u);
    EXPECT_EQ(sharedWoken, 6u);
    // The preloaded asset first, then the file in order: ascending IDs.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(WakeLog()[i].instanceID, InstanceID(kShared, i + 2)) << i;
    operation->Release();
}

TEST_F(LevelLoadingTest, AdditiveLoadMergesWithoutTearingDownOrAnnouncing)
{
    PreloadLevelOperation* first = PreloadLevelOperation::LoadLevel("level1", kShared, 1, kLoadLevel, false);
    RunUntilDone(*first);
    LoadTestComponent* component = FindFirst<LoadTestComponent>();
    ASSERT_NE(component, nullptr);
    const int componentID = component->GetInstanceID();
    Quelt::GameObject* runtime = CreateGameObject("Runtime", "Transform", nullptr);
    const int runtimeID = runtime->GetInstanceID();

    PreloadLevelOperation* additive =
        PreloadLevelOperation::LoadLevel("level2", "", 2, kLoadLevelAdditive, false);
    RunUntilDone(*additive);
    ASSERT_TRUE(additive->IsDone());
    EXPECT_EQ(Object::IDToPointer(componentID), component);
    EXPECT_NE(Object::IDToPointer(runtimeID), nullptr);
    EXPECT_EQ(gLoadLevel.GetLoadedLevel(), 1);
    EXPECT_EQ(component->m_LevelsLoaded, (std::vector<int>{1}));
    // The additive level's own component is alive, woken, and was told nothing.
    std::vector<Object*> components;
    Object::FindObjectsOfType(ClassID(LoadTestComponent), &components);
    ASSERT_EQ(components.size(), 2u);
    for (Object* object : components)
    {
        if (object != component)
        {
            EXPECT_TRUE(static_cast<LoadTestComponent*>(object)->m_LevelsLoaded.empty());
        }
    }
    EXPECT_EQ(additive->GetLoadedIDs().size(), 3u);
    EXPECT_TRUE(additive->GetManagerIDs().empty());
    first->Release();
    additive->Release();
}

TEST_F(LevelLoadingTest, LoadManagersCreatesMissingManagersAndReportsBadOnes)
{
    ManagerContext& context = GetManagerContext();
    context.m_ManagerClassIDs[ManagerContext::kRenderSettings] = ClassID(LoadTestAsset); // not a manager
    Object* notAManager = Object::Produce(ClassID(LoadTestAsset));
    Object* second = Object::Produce(ClassID(LoadTestLevelManager));
    LogCapture log;
    LoadManagers({notAManager->GetInstanceID(), 0});
    EXPECT_EQ(log.Count("manager == NULL"), 2);
    EXPECT_EQ(log.Count("Multiple managers are loaded of type: LoadTestLevelManager"), 1);
    EXPECT_EQ(log.Count("it is not a game manager"), 1);
    EXPECT_NE(context.m_Managers[ManagerContext::kScene], nullptr);
    EXPECT_EQ(context.m_Managers[ManagerContext::kRenderSettings], nullptr);
    EXPECT_NE(context.m_Managers[ManagerContext::kTimeManager], nullptr);
    EXPECT_EQ(context.m_Managers[ManagerContext::kPlayerSettings], nullptr); // expected class -1

    // Rebuilding from what exists: the doubled level manager leaves its slot empty without a message;
    // a missing global one is reported.
    context.m_ManagerClassIDs[ManagerContext::kRenderSettings] = -1;
    context.m_ManagerClassIDs[ManagerContext::kDelayedCallManager] = ClassID(DelayedCallManager);
    EXPECT_EQ(ResetManagerContextFromLoaded(), " Missing DelayedCallManager");
    EXPECT_EQ(context.m_Managers[ManagerContext::kScene], nullptr);
    EXPECT_NE(context.m_Managers[ManagerContext::kTimeManager], nullptr);
    context.m_ManagerClassIDs[ManagerContext::kDelayedCallManager] = -1;
    DestroySingleObject(notAManager);
    DestroySingleObject(second);
}

TEST_F(LevelLoadingTest, CreateManagerNamesItAfterItsClassAndRefusesOtherClasses)
{
    GameManager* manager = CreateManager(ClassID(LoadTestLevelManager));
    ASSERT_NE(manager, nullptr);
    EXPECT_STREQ(manager->GetName(), "LoadTestLevelManager");
    EXPECT_LT(manager->GetInstanceID(), 0);
    DestroySingleObject(manager);
    LogCapture log;
    for (int classID : {int(ClassID(LoadTestAsset)), int(ClassID(GameManager)), 999, -1})
        EXPECT_EQ(CreateManager(classID), nullptr) << classID;
    EXPECT_EQ(log.Count("Could not create the manager"), 4);
}
