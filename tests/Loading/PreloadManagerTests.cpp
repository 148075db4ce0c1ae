// Operations on the loading thread: priority order, main-thread steps, completion callbacks, stopping,
// and the per-priority integration budgets.
#include "tests/Loading/LoadingTestSupport.h"

#include "Runtime/Misc/PreloadManager.h"

namespace
{
// Records the order of Perform calls; optionally asks for a main-thread step.
class RecordingOperation : public PreloadManagerOperation
{
public:
    RecordingOperation(std::vector<int>* order, int tag, bool mainThreadStep, bool mustCompleteNextFrame)
        : m_Order(order), m_Tag(tag), m_MainThreadStep(mainThreadStep), m_MustComplete(mustCompleteNextFrame)
    {
    }
    // Counts deletions, so a test can show that the last Release really destroys the operation.
    ~RecordingOperation() override { ++s_Deleted; }

    // Runs on the loading thread. Without a main-thread step the operation finishes here; with one
    // it stays unfinished until IntegrateMainThread calls Finish. The push takes no lock, so tests
    // read the order only after waiting for the operations or stopping the manager.
    void Perform() override
    {
        m_Order->push_back(m_Tag);
        if (!m_MainThreadStep)
            Finish();
    }
    void IntegrateMainThread() override
    {
        m_StepOnMainThread = Thread::CurrentThreadIsMainThread();
        Finish();
    }
    bool HasIntegrateMainThread() override { return m_MainThreadStep; }
    bool MustCompleteNextFrame() override { return m_MustComplete; }

    // Stays false if the step never ran, so a true value proves both that it ran and that it ran
    // on the main thread.
    bool m_StepOnMainThread = false;
    static int s_Deleted;

private:
    // Not owned: the vector belongs to the test and must outlive the operation's Perform call.
    std::vector<int>* m_Order;
    int m_Tag;
    bool m_MainThreadStep;
    bool m_MustComplete;
};
int RecordingOperation::s_Deleted = 0;

// Passed as the user data of an operation's callback and cleanup, each of which casts it back to
// this type. It must stay alive until the cleanup has run.
struct CallbackCounts
{
    int called = 0;
    int cleaned = 0;
    Object* owner = nullptr;
};
void CountCallback(Object* owner, void* userData)
{
    static_cast<CallbackCounts*>(userData)->called++;
    static_cast<CallbackCounts*>(userData)->owner = owner;
}
void CountCleanup(void* userData)
{
    static_cast<CallbackCounts*>(userData)->cleaned++;
}

class PreloadManagerTest : public ::testing::Test
{
protected:
    // The counter is static and would otherwise carry deletions over from an earlier test.
    void SetUp() override { RecordingOperation::s_Deleted = 0; }
    // The manager is global, so it is released to keep its queue and thread from reaching the next
    // test.
    void TearDown() override { ReleasePreloadManager(); }
};
} // namespace

TEST(PreloadManagerBudget, EachLoadingPriorityHasItsBudget)
{
    // The last two rows pass raw numbers instead of named priorities and expect 0.004, the same
    // budget as below-normal.
    const std::pair<int, float> cases[] = {{Thread::kLowPriority, 0.002f},
                                           {Thread::kBelowNormalPriority, 0.004f},
                                           {Thread::kNormalPriority, 0.010f},
                                           {Thread::kHighPriority, 0.050f},
                                           {3, 0.004f},
                                           {-1, 0.004f}};
    for (const auto& [priority, budget] : cases)
        EXPECT_FLOAT_EQ(GetIntegrationBudgetForPriority(priority), budget) << priority;
}

TEST_F(PreloadManagerTest, HighestPriorityRunsFirstAndEqualPrioritiesInArrivalOrder)
{
    std::vector<int> order;
    PreloadManager& manager = GetPreloadManager();
    RecordingOperation* operations[] = {
        new RecordingOperation(&order, 0, false, false), new RecordingOperation(&order, 1, false, false),
        new RecordingOperation(&order, 2, false, false), new RecordingOperation(&order, 3, false, false)};
    // Operations 1 and 3 are raised to 5 while 0 and 2 keep the default. The higher pair therefore
    // runs first, each pair in the order it was added: 1, 3, 0, 2. This needs all four to be
    // queued before the first one starts, or operation 0 could run ahead.
    operations[1]->SetPriority(5);
    operations[3]->SetPriority(5);
    for (RecordingOperation* operation : operations)
        manager.AddToQueue(operation);
    EXPECT_TRUE(manager.IsLoadingOrQueued());
    manager.WaitForAllAsyncOperationsToComplete();
    EXPECT_EQ(order, (std::vector<int>{1, 3, 0, 2}));
    // The thread outlives its work: an empty queue leaves it running until the manager is stopped.
    EXPECT_TRUE(manager.IsThreadRunning());
    EXPECT_EQ(manager.GetThreadPriority(), Thread::kBelowNormalPriority);
    for (RecordingOperation* operation : operations)
    {
        EXPECT_TRUE(operation->IsDone());
        EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    }
    // The queue's references are released when the callbacks fire, in the next step.
    manager.UpdatePreloadingSingleStep();
    for (RecordingOperation* operation : operations)
    {
        // The one reference left is the test's own from creation, so the Release below deletes the
        // operation.
        EXPECT_EQ(operation->GetRetainCount(), 1);
        operation->Release();
    }
    EXPECT_EQ(RecordingOperation::s_Deleted, 4);
}

TEST_F(PreloadManagerTest, MustCompleteNextFrameMakesTheFrameWaitForEveryOperation)
{
    std::vector<int> order;
    PreloadManager& manager = GetPreloadManager();
    // This operation does not ask to be completed within the frame. It has to finish anyway,
    // because it was queued ahead of the urgent one at the same priority.
    RecordingOperation* earlier = new RecordingOperation(&order, 0, true, false);
    RecordingOperation* urgent = new RecordingOperation(&order, 1, true, true);
    manager.AddToQueue(earlier);
    manager.AddToQueue(urgent);
    // One call must carry both operations through Perform and their main-thread steps, as the
    // checks below follow without another wait.
    manager.UpdatePreloading();
    EXPECT_TRUE(earlier->IsDone());
    EXPECT_TRUE(urgent->IsDone());
    EXPECT_TRUE(earlier->m_StepOnMainThread);
    EXPECT_TRUE(urgent->m_StepOnMainThread);
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    earlier->Release();
    urgent->Release();
}

TEST_F(PreloadManagerTest, CallbackFiresOnceOnTheMainThreadAfterCompletion)
{
    std::vector<int> order;
    Object* owner = Object::Produce(ClassID(LoadTestAsset));
    Object* goneOwner = Object::Produce(ClassID(LoadTestAsset));
    // Three cases: an owner that lives, one that is destroyed before the operation runs, and none
    // at all.
    CallbackCounts live, gone, none;
    RecordingOperation* operations[] = {new RecordingOperation(&order, 0, true, false),
                                        new RecordingOperation(&order, 1, false, false),
                                        new RecordingOperation(&order, 2, false, false)};
    operations[0]->SetCoroutineCallback(&CountCallback, owner, &live, &CountCleanup);
    operations[1]->SetCoroutineCallback(&CountCallback, goneOwner, &gone, &CountCleanup);
    operations[2]->SetCoroutineCallback(&CountCallback, nullptr, &none, &CountCleanup);
    // Destroyed after the callback was set but before the operation is queued, so the owner is
    // already missing when completion looks for it.
    DestroySingleObject(goneOwner);
    PreloadManager& manager = GetPreloadManager();
    for (RecordingOperation* operation : operations)
        manager.AddToQueue(operation);
    manager.WaitForAllAsyncOperationsToComplete();
    manager.UpdatePreloadingSingleStep();
    // The second step shows that a callback which has fired, or a cleanup which has run, is not
    // repeated.
    manager.UpdatePreloadingSingleStep();

    EXPECT_EQ(live.called, 1);
    EXPECT_EQ(live.owner, owner);
    EXPECT_EQ(live.cleaned, 1);
    // The owner is gone (or there is none): no callback, but the cleanup runs exactly once.
    EXPECT_EQ(gone.called, 0);
    EXPECT_EQ(gone.cleaned, 1);
    EXPECT_EQ(none.called, 0);
    EXPECT_EQ(none.cleaned, 1);
    for (RecordingOperation* operation : operations)
        operation->Release();
    DestroySingleObject(owner);
}

TEST_F(PreloadManagerTest, StopReleasesQueuedOperationsAndRunsOnlyTheirCleanups)
{
    std::vector<int> order;
    PreloadManager& manager = GetPreloadManager();
    CallbackCounts counts[2];
    Object* owner = Object::Produce(ClassID(LoadTestAsset));
    RecordingOperation* operations[] = {new RecordingOperation(&order, 0, false, false),
                                        new RecordingOperation(&order, 1, false, false)};
    for (int i = 0; i < 2; ++i)
    {
        operations[i]->SetCoroutineCallback(&CountCallback, owner, &counts[i], &CountCleanup);
        manager.AddToQueue(operations[i]);
        // One reference is the creator's and the other was taken by the queue.
        EXPECT_EQ(operations[i]->GetRetainCount(), 2);
    }
    // No step or wait comes between queueing and stopping, so neither operation has been performed
    // and the order stays empty.
    manager.Stop();
    EXPECT_TRUE(order.empty());
    for (int i = 0; i < 2; ++i)
    {
        // The owner is still alive here, so the callback is skipped because of the stop and not
        // for want of an owner.
        EXPECT_EQ(counts[i].called, 0);
        EXPECT_EQ(counts[i].cleaned, 1);
        EXPECT_EQ(operations[i]->GetRetainCount(), 1);
        // Dropping an operation from the queue does not mark it as done, so code that polls IsDone
        // cannot count on it turning true after a stop.
        EXPECT_FALSE(operations[i]->IsDone());
        operations[i]->Release();
    }
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    DestroySingleObject(owner);
}

TEST_F(PreloadManagerTest, StoppedManagerStartsItsThreadAgainForANewOperation)
{
    std::vector<int> order;
    PreloadManager& manager = GetPreloadManager();
    RecordingOperation* first = new RecordingOperation(&order, 0, false, false);
    manager.AddToQueue(first);
    manager.WaitForAllAsyncOperationsToComplete();
    manager.Stop();
    EXPECT_FALSE(manager.IsThreadRunning());
    // This one needs a main-thread step, unlike the first, so the restarted thread must also hand
    // work back to the main thread.
    RecordingOperation* second = new RecordingOperation(&order, 1, true, false);
    manager.AddToQueue(second);
    manager.WaitForAllAsyncOperationsToComplete();
    EXPECT_EQ(order, (std::vector<int>{0, 1}));
    EXPECT_TRUE(second->IsDone());
    first->Release();
    second->Release();
}

// The idle thread sleeps until it is woken: every later operation and the stop must reach it (a lost
// wake-up hangs here), with and without a main-thread step.
TEST_F(PreloadManagerTest, IdleThreadWakesForEachLaterOperationAndForTheStop)
{
    std::vector<int> order;
    PreloadManager& manager = GetPreloadManager();
    std::vector<int> expected;
    for (int round = 0; round < 10; ++round)
    {
        // Even rounds finish on the loading thread and odd rounds on the main thread, so the
        // thread goes idle after both kinds of completion.
        RecordingOperation* operation = new RecordingOperation(&order, round, round % 2 == 1, false);
        manager.AddToQueue(operation);
        // Draining the queue in each round gives the thread a chance to fall asleep before the
        // next operation arrives; adding all ten at once would not test the wake-up.
        manager.WaitForAllAsyncOperationsToComplete();
        EXPECT_TRUE(operation->IsDone()) << round;
        EXPECT_TRUE(manager.IsThreadRunning()) << round;
        // Lets the queue give up its reference, so that the test's Release is the last one.
        manager.UpdatePreloadingSingleStep();
        operation->Release();
        expected.push_back(round);
    }
    EXPECT_EQ(order, expected);
    manager.Stop();
    EXPECT_FALSE(manager.IsThreadRunning());
}

TEST_F(PreloadManagerTest, LockPreloadingKeepsOperationsOut)
{
    std::vector<int> order;
    PreloadManager& manager = GetPreloadManager();
    // Taken before the operation is queued, so there is no moment in which the thread could pick
    // it up.
    manager.LockPreloading();
    RecordingOperation* operation = new RecordingOperation(&order, 0, false, false);
    manager.AddToQueue(operation);
    // The steps and pauses give the loading thread several chances to start the operation, which
    // it must not use while the lock is held.
    for (int frame = 0; frame < 5; ++frame)
    {
        manager.UpdatePreloadingSingleStep();
        Thread::Sleep(0.01);
    }
    EXPECT_FALSE(operation->IsDone());
    // Must come before the wait, which needs the held-back operation to run.
    manager.UnlockPreloading();
    manager.WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(operation->IsDone());
    operation->Release();
}
