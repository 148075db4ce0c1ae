// Coroutines waiting on an asynchronous operation, and the managed AsyncOperation's members and
// reference. The operation is a hand-driven stand-in: the test completes it and fires its callback
// as the preload manager does (InvokeCoroutine, then the queue's Release).
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/Generated/AsyncOperationBindings.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MainThreadReleaseQueue.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoUtility.h"
#include "tests/MonoLifecycle/LifecycleTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

using namespace LifecycleTest;

namespace
{
class ManualOperation : public AsyncOperation
{
public:
    bool IsDone() override { return m_Done; }
    float GetProgress() override { return m_Done ? 1.0f : m_Progress; }
    int GetPriority() override { return m_Priority; }
    void SetPriority(int priority) override { m_Priority = priority; }

    bool m_Done = false;
    float m_Progress = 0.25f;
    int m_Priority = 0;
};

const char* const kYieldedTwice =
    "This asynchronous operation is already being yielded from another coroutine. "
    "An asynchronous operation can only be yielded once.";

class MonoOperationWaits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_GameObject = &NewGameObject("Waiter");
        m_Owner = AddScript(*m_GameObject, "OperationWaiter");
        Frame();
        // The queue's reference, kept by the test, so that the operation outlives the managed object.
        m_Operation = new ManualOperation();
        m_Operation->Retain();
        CallStatic("OperationWaiter", "Hold", {CreateManagedAsyncOperation(m_Operation)});
        TakeTrace();
    }
    void TearDown() override
    {
        if (m_GameObject != nullptr)
            DestroyObjectHighLevel(m_GameObject);
        CallStatic("OperationWaiter", "Drop");
        CallStatic("Calls", "Collect");
        ProcessMainThreadReleases();
        // The managed object may still be alive (the collector scans native stacks conservatively);
        // only the test's reference goes here.
        m_Operation->Release();
        TakeTrace();
    }

    // Completes the operation as the preload manager does once it has finished.
    void Complete()
    {
        m_Operation->m_Done = true;
        m_Operation->InvokeCoroutine();
    }

    Quelt::GameObject* m_GameObject = nullptr;
    MonoBehaviour* m_Owner = nullptr;
    ManualOperation* m_Operation = nullptr;
};
} // namespace

TEST_F(MonoOperationWaits, CoroutineResumesInsideTheCompletionAndHoldsTheOperationOnlyWhileWaiting)
{
    int one = 1;
    CallStatic("OperationWaiter", "StartWaiters", {&one});
    Frames(3);
    EXPECT_EQ(TakeTrace(), "Update,wait0:begin,LateUpdate,Update,LateUpdate,Update,LateUpdate");
    // The managed object, the queue and the waiting coroutine.
    EXPECT_EQ(m_Operation->GetRetainCount(), 3);
    EXPECT_TRUE(m_Operation->HasCoroutineCallback());

    Complete();
    EXPECT_EQ(TakeTrace(), "wait0:resumed True");
    EXPECT_EQ(m_Operation->GetRetainCount(), 2);
    EXPECT_FALSE(m_Operation->HasCoroutineCallback());
    EXPECT_TRUE(m_Owner->GetActiveCoroutines().empty());
}

TEST_F(MonoOperationWaits, DoneOperationContinuesOnTheNextFrameLikeNull)
{
    m_Operation->m_Done = true;
    int one = 1;
    CallStatic("OperationWaiter", "StartWaiters", {&one});
    Frames(2);
    EXPECT_EQ(TakeTrace(), "Update,wait0:begin,LateUpdate,Update,wait0:resumed True,LateUpdate");
    EXPECT_EQ(m_Operation->GetRetainCount(), 2);
    EXPECT_FALSE(m_Operation->HasCoroutineCallback());
}

TEST_F(MonoOperationWaits, SecondCoroutineYieldingTheSameOperationIsLoggedAndContinuesNextFrame)
{
    LogCapture log(&ScriptingLogPreprocessor);
    int two = 2;
    CallStatic("OperationWaiter", "StartWaiters", {&two});
    Frames(2);
    EXPECT_EQ(TakeTrace(), "Update,wait0:begin,wait1:begin,LateUpdate,Update,wait1:resumed False,LateUpdate");
    const LoggedMessage* refused = log.Find(kYieldedTwice);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->mode, kLogModeError);
    EXPECT_EQ(refused->instanceID, 0);

    Complete();
    EXPECT_EQ(TakeTrace(), "wait0:resumed True");
}

TEST_F(MonoOperationWaits, StoppingOrDestroyingTheOwnerDropsTheWaitAndTheOperationNeverCallsBack)
{
    for (const bool destroy : {false, true})
    {
        int one = 1;
        CallStatic("OperationWaiter", "StartWaiters", {&one});
        Frame();
        ASSERT_TRUE(m_Operation->HasCoroutineCallback());
        if (destroy)
        {
            DestroyObjectHighLevel(m_GameObject);
            m_GameObject = nullptr;
        }
        else
        {
            CallStatic("OperationWaiter", "StopAll");
            EXPECT_TRUE(m_Owner->GetActiveCoroutines().empty());
        }
        EXPECT_FALSE(m_Operation->HasCoroutineCallback()) << "destroy " << destroy;
        // The coroutine's reference is gone; the managed object's and the queue's stay.
        EXPECT_EQ(m_Operation->GetRetainCount(), 2) << "destroy " << destroy;
        TakeTrace();
    }
    Complete();
    EXPECT_EQ(TakeTrace(), "");
}

TEST_F(MonoOperationWaits, MembersReachTheNativeOperation)
{
    EXPECT_EQ(CallStaticString("OperationWaiter", "Describe"), "isDone=False progress=25 priority=0");
    int priority = 3;
    CallStatic("OperationWaiter", "SetPriority", {&priority});
    EXPECT_EQ(m_Operation->m_Priority, 3);
    m_Operation->m_Done = true;
    EXPECT_EQ(CallStaticString("OperationWaiter", "Describe"), "isDone=True progress=100 priority=3");
    // An operation a script constructs has no native part.
    EXPECT_EQ(CallStaticString("OperationWaiter", "UseOwnOperation"), "NullReferenceException");
}

namespace
{
// Made in a frame of its own, so that no managed object stays on the test's stack (the collector
// scans native stacks conservatively).
[[gnu::noinline]] void HandOverOperations(std::vector<ManualOperation*>& operations, int count)
{
    for (int i = 0; i < count; ++i)
    {
        ManualOperation* operation = new ManualOperation();
        operation->Retain();
        CallStatic("OperationWaiter", "HoldAnother", {CreateManagedAsyncOperation(operation)});
        operations.push_back(operation);
    }
}
} // namespace

TEST_F(MonoOperationWaits, FinalizerHandsTheManagedReferenceBackOnTheMainThread)
{
    std::vector<ManualOperation*> operations;
    HandOverOperations(operations, 20);
    CallStatic("OperationWaiter", "DropOthers");
    CallStatic("Calls", "Collect");
    // The finalizers only queued their releases: every operation still has both references.
    const int pending = GetPendingMainThreadReleaseCount();
    EXPECT_GT(pending, 0);
    for (ManualOperation* operation : operations)
        EXPECT_EQ(operation->GetRetainCount(), 2);
    ProcessMainThreadReleases();
    int released = 0;
    for (ManualOperation* operation : operations)
    {
        released += operation->GetRetainCount() == 1;
        operation->Release();
    }
    // Releases of other finalized objects may be queued too.
    EXPECT_GT(released, 0);
    EXPECT_LE(released, pending);
}
