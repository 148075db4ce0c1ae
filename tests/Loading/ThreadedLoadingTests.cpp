// The activation queue: objects read on a loading thread from real built files, registered and woken
// on the main thread, per frame within a budget or all at once.
#include "tests/Loading/LoadingTestSupport.h"

#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"

#include <chrono>
#include <climits>
#include <thread>

namespace
{
// Three assets (a and b refer to each other) after the PreloadData at file ID 1, and a level file of
// five assets with file IDs 1 to 5.
const char* const kAssetsProject = R"({ "files": [
    { "file": "sharedassets1.assets", "objects": [
        { "class": "PreloadData", "key": "preload", "fields": { "m_Assets": [ { "ref": "a" } ] } },
        { "class": "LoadTestAsset", "key": "a", "fields": { "m_Name": "a", "m_Number": 1, "m_Other": { "ref": "b" } } },
        { "class": "LoadTestAsset", "key": "b", "fields": { "m_Name": "b", "m_Number": 2, "m_Other": { "ref": "a" } } },
        { "class": "LoadTestAsset", "key": "c", "fields": { "m_Name": "c", "m_Number": 3 } } ] },
    { "file": "level2", "objects": [
        { "class": "LoadTestAsset", "key": "one", "id": 1, "fields": { "m_Number": 1, "m_Other": { "ref": "three" } } },
        { "class": "LoadTestAsset", "key": "two", "id": 2, "fields": { "m_Number": 2 } },
        { "class": "LoadTestAsset", "key": "three", "id": 3, "fields": { "m_Number": 3, "m_Other": { "ref": "one" } } },
        { "class": "LoadTestAsset", "key": "four", "id": 4, "fields": { "m_Number": 4 } },
        { "class": "LoadTestAsset", "key": "five", "id": 5, "fields": { "m_Number": 5 } } ] }
] })";

const char* const kShared = "sharedassets1.assets";

class ThreadedLoadingTest : public LoadingTest
{
protected:
    void SetUp() override
    {
        LoadingTest::SetUp();
        Build(kAssetsProject);
        m_A = InstanceID(kShared, 2);
        m_B = InstanceID(kShared, 3);
        m_C = InstanceID(kShared, 4);
    }
    LoadTestAsset* Live(SInt32 instanceID)
    {
        return static_cast<LoadTestAsset*>(Object::IDToPointer(instanceID));
    }
    // The numbers of the woken assets, in wake order.
    static std::vector<int> WokenIDs()
    {
        std::vector<int> ids;
        for (const WakeRecord& record : WakeLog())
            ids.push_back(record.instanceID);
        return ids;
    }

    SInt32 m_A = 0, m_B = 0, m_C = 0;
};
} // namespace

TEST_F(ThreadedLoadingTest, WholeFileReadOnTheLoadingThreadWaitsUnregisteredUntilIntegrated)
{
    int result = -1;
    RunOnLoadingThread(
        [&] { result = Manager().LoadFileCompletelyThreaded(kShared, nullptr, nullptr, -1, false); });
    ASSERT_EQ(result, 0);
    EXPECT_EQ(gThreadedAwakeCount.load(), 3);
    for (SInt32 id : {m_A, m_B, m_C})
    {
        EXPECT_EQ(Live(id), nullptr) << id;
        EXPECT_TRUE(Manager().FindInActivationQueue(id)) << id;
    }
    EXPECT_TRUE(WakeLog().empty());

    Manager().IntegrateAllThreadedObjects();
    EXPECT_FALSE(Manager().HasThreadedObjectsToIntegrate());
    ASSERT_NE(Live(m_A), nullptr);
    EXPECT_EQ(Live(m_B)->m_Number, 2);
    EXPECT_TRUE(Live(m_A)->IsPersistent());
    EXPECT_EQ(Manager().GetPathName(m_A), kShared);
    // Woken once each with mode 3, by instance ID, and the references inside the batch were live already.
    ASSERT_EQ(WokenIDs(), (std::vector<int>{m_A, m_B, m_C}));
    for (const WakeRecord& record : WakeLog())
        EXPECT_EQ(record.mode, kDidLoadThreaded);
    EXPECT_TRUE(WakeLog()[0].referenceLive);
    EXPECT_TRUE(WakeLog()[1].referenceLive);
}

TEST_F(ThreadedLoadingTest, MissingFileIsReportedAndReadsNothing)
{
    int result = -1;
    RunOnLoadingThread(
        [&] { result = Manager().LoadFileCompletelyThreaded("level9", nullptr, nullptr, -1, true); });
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(Manager().HasThreadedObjectsToIntegrate());
    EXPECT_FALSE(Manager().GetRemapper().HasReservedRange());
}

TEST_F(ThreadedLoadingTest, LevelFileGetsABlockOfIDsAboveTheHighestMemoryID)
{
    Manager().GetRemapper().RaiseHighestMemoryID(10000);
    // Local IDs outside 1..5 (the file's largest listed one) read as 0 and are not read.
    const SInt32 local[] = {1, 2, 3, 4, 5, 0, -3};
    SInt32 ids[7] = {};
    int result = -1;
    RunOnLoadingThread([&] { result = Manager().LoadFileCompletelyThreaded("level2", local, ids, 7, true); });
    ASSERT_EQ(result, 0);
    EXPECT_EQ(std::vector<SInt32>(ids, ids + 7),
              (std::vector<SInt32>{10004, 10006, 10008, 10010, 10012, 0, 0}));
    EXPECT_EQ(Manager().GetRemapper().GetHighestMemoryID(), 10012);
    EXPECT_FALSE(Manager().GetRemapper().HasReservedRange());
    // The level's objects have no file identity once the read ended; a later file object comes after.
    EXPECT_EQ(Manager().GetPathName(10008), "");
    EXPECT_EQ(InstanceID("level2", 3), 10014);

    Manager().IntegrateAllThreadedObjects();
    LoadTestAsset* three = Live(10008);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->m_Number, 3);
    EXPECT_FALSE(three->IsPersistent());
    // References inside the level point into the block.
    EXPECT_EQ(three->m_Other.GetInstanceID(), 10004);
    EXPECT_EQ(Live(10004)->m_Other.GetInstanceID(), 10008);
}

TEST_F(ThreadedLoadingTest, LevelFileWhoseBlockWouldOverflowTheIDsIsRefused)
{
    Manager().GetRemapper().RaiseHighestMemoryID(INT_MAX - 6);
    LogCapture log;
    const SInt32 local[] = {1, 5};
    SInt32 ids[2] = {-1, -1};
    EXPECT_EQ(Manager().LoadFileCompletelyThreaded("level2", local, ids, 2, true), 1);
    EXPECT_EQ(log.Count("do not fit into the instance IDs that are left"), 1);
    EXPECT_FALSE(Manager().HasThreadedObjectsToIntegrate());
    EXPECT_FALSE(Manager().GetRemapper().HasReservedRange());
    EXPECT_EQ(Manager().GetRemapper().GetHighestMemoryID(), INT_MAX - 6);
}

TEST_F(ThreadedLoadingTest, ReadObjectThreadedAnswersTheQueuedObjectWithoutReadingAgain)
{
    Object* first = nullptr;
    Object* second = nullptr;
    Object* unknown = reinterpret_cast<Object*>(1);
    RunOnLoadingThread(
        [&]
        {
            first = Manager().ReadObjectThreaded(m_A);
            second = InstanceIDToObjectThreadSafe(m_A);
            unknown = Manager().ReadObjectThreaded(99998); // no file identity
        });
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(unknown, nullptr);
    EXPECT_EQ(gThreadedAwakeCount.load(), 1);
    EXPECT_EQ(Live(m_A), nullptr);
    // Read on demand: it counts as queued until the next bulk read ends.
    EXPECT_TRUE(Manager().FindInActivationQueue(m_A));
    Manager().IntegrateAllThreadedObjects();
    EXPECT_EQ(Live(m_A), first);
}

TEST_F(ThreadedLoadingTest, CheckInstanceIDsLoadedClearsQueuedAndLiveIDs)
{
    RunOnLoadingThread([&] { Manager().ReadObjectThreaded(m_B); });
    Object* live = Object::Produce(ClassID(LoadTestAsset));
    SInt32 ids[] = {0, live->GetInstanceID(), m_B, m_C};
    Manager().CheckInstanceIDsLoaded(ids, 4);
    EXPECT_EQ(std::vector<SInt32>(ids, ids + 4), (std::vector<SInt32>{0, 0, 0, m_C}));
    DestroySingleObject(live);
}

TEST_F(ThreadedLoadingTest, LoadObjectsThreadedReadsEachListedObjectOnce)
{
    Manager().IntegrateAllThreadedObjects();
    RunOnLoadingThread([&] { Manager().ReadObjectThreaded(m_C); });
    // c is queued already, a is listed twice, one ID has no file.
    const SInt32 ids[] = {m_A, m_C, 99998, m_A, m_B};
    RunOnLoadingThread([&] { Manager().LoadObjectsThreaded(ids, 5); });
    EXPECT_EQ(gThreadedAwakeCount.load(), 3);
    Manager().IntegrateAllThreadedObjects();
    EXPECT_EQ(WokenIDs(), (std::vector<int>{m_A, m_B, m_C}));
}

TEST_F(ThreadedLoadingTest, PerFrameIntegrationDoesNothingWhileNotAllowed)
{
    RunOnLoadingThread([&] { Manager().LoadFileCompletelyThreaded(kShared, nullptr, nullptr, -1, false); });
    for (float budget : {0.0f, 1.0f, 1000.0f})
        Manager().IntegrateThreadedObjects(budget);
    EXPECT_TRUE(WakeLog().empty());
    EXPECT_TRUE(Manager().FindInActivationQueue(m_A));
}

TEST_F(ThreadedLoadingTest, PerFrameIntegrationWakesInQueueOrderWithinTheBudget)
{
    // Read in the order c, a, b: the per-frame path wakes in queue order, not sorted.
    const SInt32 ids[] = {m_C, m_A, m_B};
    RunOnLoadingThread([&] { Manager().LoadObjectsThreaded(ids, 3); });
    Manager().SetAllowIntegration(true);
    // Every read of the clock advances it by 1 ms.
    FakeIntegrationClock::s_StepPerRead = 0.001;

    // A zero budget still integrates one object, and stops as soon as any time has passed.
    Manager().IntegrateThreadedObjects(0.0f);
    EXPECT_EQ(WokenIDs(), (std::vector<int>{m_C}));
    // 1.5 ms: the second object is integrated at 1 ms (not over), the third would start at 2 ms.
    Manager().IntegrateThreadedObjects(0.0015f);
    EXPECT_EQ(WokenIDs(), (std::vector<int>{m_C, m_A, m_B}));
    EXPECT_FALSE(Manager().HasThreadedObjectsToIntegrate());
    for (const WakeRecord& record : WakeLog())
        EXPECT_EQ(record.mode, kDidLoadThreaded);
    // a was woken before b was registered: per-frame integration gives no batch guarantee.
    EXPECT_FALSE(WakeLog()[1].referenceLive);
}

TEST_F(ThreadedLoadingTest, IncompleteFirstEntryStallsIntegrationEveryFrameUntilItCompletes)
{
    ThreadedAwakeData* incomplete = Manager().CreateThreadActivationQueueEntry(m_C);
    const SInt32 ids[] = {m_A};
    RunOnLoadingThread([&] { Manager().LoadObjectsThreaded(ids, 1); });
    Manager().SetAllowIntegration(true);
    {
        LogCapture log;
        Manager().IntegrateThreadedObjects(1.0f);
        Manager().IntegrateThreadedObjects(1.0f);
        EXPECT_EQ(log.Count("Stalling Integration because ThreadAwake for object is not completed"), 2);
    }
    EXPECT_TRUE(WakeLog().empty());
    EXPECT_TRUE(Manager().FindInActivationQueue(m_A));

    // Completed without an object (it could not be produced): removed without waking anything.
    Manager().SetupThreadActivationQueueObject(*incomplete, nullptr, false);
    Manager().IntegrateThreadedObjects(1.0f);
    EXPECT_EQ(WokenIDs(), (std::vector<int>{m_A}));
    EXPECT_FALSE(Manager().HasThreadedObjectsToIntegrate());
}

namespace
{
// On the loading thread: leaves the queue's first entry unfinished for a fifth of a second, then
// finishes it without an object.
class FinishEntryLaterOperation : public PreloadManagerOperation
{
public:
    FinishEntryLaterOperation(PersistentManager& manager, ThreadedAwakeData& entry)
        : m_Manager(manager), m_Entry(entry)
    {
    }
    void Perform() override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        m_Manager.SetupThreadActivationQueueObject(m_Entry, nullptr, false);
        Finish();
    }

private:
    PersistentManager& m_Manager;
    ThreadedAwakeData& m_Entry;
};

std::atomic<int> gPreloadSteps{0};
void CountPreloadStep()
{
    ++gPreloadSteps;
}
} // namespace

// A wait for every load whose queue holds an entry it cannot integrate yet pauses between its rounds
// rather than spinning against the loading thread: in 200 ms a round every millisecond or so (a spin
// went round tens of thousands of times, logging the stall each time).
TEST_F(ThreadedLoadingTest, WaitingForTheLoadsPausesWhileTheQueuesFirstEntryIsUnfinished)
{
    const PreloadManagerHooks saved = GetPreloadManagerHooks();
    PreloadManagerHooks counting = saved;
    counting.integrateLoadedTextures = &CountPreloadStep;
    SetPreloadManagerHooks(counting);
    gPreloadSteps = 0;

    ThreadedAwakeData* unfinished = Manager().CreateThreadActivationQueueEntry(m_C);
    Manager().SetAllowIntegration(true);
    FinishEntryLaterOperation* operation = new FinishEntryLaterOperation(Manager(), *unfinished);
    PreloadManager& preload = GetPreloadManager();
    preload.AddToQueue(operation);
    {
        LogCapture log;
        preload.WaitForAllAsyncOperationsToComplete();
        EXPECT_LT(log.Count("Stalling Integration because ThreadAwake for object is not completed"), 1000);
    }
    EXPECT_TRUE(operation->IsDone());
    EXPECT_GT(gPreloadSteps.load(), 0);
    EXPECT_LT(gPreloadSteps.load(), 1000);
    // The finished entry is gone by the next integration at the latest.
    Manager().IntegrateThreadedObjects(1.0f);
    EXPECT_FALSE(Manager().HasThreadedObjectsToIntegrate());
    Manager().SetAllowIntegration(false);
    preload.UpdatePreloadingSingleStep();
    operation->Release();
    SetPreloadManagerHooks(saved);
}

TEST_F(ThreadedLoadingTest, ReferenceResolvedOnTheMainThreadTakesItsObjectOutOfTheQueue)
{
    const SInt32 ids[] = {m_A, m_B};
    RunOnLoadingThread([&] { Manager().LoadObjectsThreaded(ids, 2); });
    LoadTestAsset* b = PPtr<LoadTestAsset>::FromInstanceID(m_B);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_Number, 2);
    EXPECT_EQ(WokenIDs(), (std::vector<int>{m_B}));
    EXPECT_EQ(WakeLog()[0].mode, kDidLoadThreaded);
    EXPECT_FALSE(Manager().FindInActivationQueue(m_B));
    EXPECT_TRUE(Manager().FindInActivationQueue(m_A));

    // An entry whose read has not finished is refused.
    Manager().CreateThreadActivationQueueEntry(m_C);
    LogCapture log;
    EXPECT_EQ(Manager().LoadFromActivationQueue(m_C), nullptr);
    EXPECT_EQ(log.Count("Activating object that has not been fully thread loaded."), 1);
    Manager().IntegrateAllThreadedObjects();
}

TEST_F(ThreadedLoadingTest, MainThreadIntegratesWhileTheLoadingThreadStillReads)
{
    // The loading thread reads both files and waits for the main thread, which integrates per frame.
    std::atomic<bool> finished{false};
    std::thread loading(
        [&]
        {
            Manager().LoadFileCompletelyThreaded(kShared, nullptr, nullptr, -1, false);
            Manager().LoadFileCompletelyThreaded("level2", nullptr, nullptr, -1, false);
            Manager().AllowIntegrationWithTimeoutAndWait();
            finished = true;
        });
    FakeIntegrationClock::s_StepPerRead = 0.001;
    while (!finished)
        Manager().IntegrateThreadedObjects(0.002f);
    loading.join();
    EXPECT_FALSE(Manager().HasThreadedObjectsToIntegrate());
    EXPECT_EQ(WakeLog().size(), 8u);
    EXPECT_NE(Live(InstanceID("level2", 5)), nullptr);
}

TEST_F(ThreadedLoadingTest, PerFrameIntegrationStopsWhenPermissionIsWithdrawnWhileAnObjectWakes)
{
    const SInt32 ids[] = {m_A};
    RunOnLoadingThread([&] { Manager().LoadObjectsThreaded(ids, 1); });
    Manager().SetAllowIntegration(true);
    // While a wakes (the queue's lock released), the loading thread withdraws permission and queues the
    // next level's objects: those must stay queued although the budget has room.
    const SInt32 nextLevel[] = {InstanceID("level2", 1), InstanceID("level2", 2)};
    WakeHook() = [&](const WakeRecord& record)
    {
        if (record.instanceID != m_A)
            return;
        RunOnLoadingThread(
            [&]
            {
                Manager().SetAllowIntegration(false);
                Manager().LoadObjectsThreaded(nextLevel, 2);
            });
    };
    Manager().IntegrateThreadedObjects(1000.0f);
    EXPECT_EQ(WokenIDs(), (std::vector<int>{m_A}));
    EXPECT_TRUE(Manager().FindInActivationQueue(nextLevel[0]));
    EXPECT_TRUE(Manager().FindInActivationQueue(nextLevel[1]));

    WakeHook() = nullptr;
    Manager().SetAllowIntegration(true);
    Manager().IntegrateThreadedObjects(1000.0f);
    EXPECT_EQ(WokenIDs(), (std::vector<int>{m_A, nextLevel[0], nextLevel[1]}));
}
