// Coroutines: every yield kind, waiting for another coroutine, stopping by name and all at once,
// and the release of their records.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MainThreadReleaseQueue.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoUtility.h"
#include "tests/MonoLifecycle/LifecycleTestSupport.h"

#include <gtest/gtest.h>

using namespace LifecycleTest;

namespace
{
class MonoCoroutines : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_GameObject = &NewGameObject("Coroutines");
        AddScript(*m_GameObject, "CoroutineProbe");
        Frame();
        TakeTrace();
    }
    void TearDown() override
    {
        DestroyObjectHighLevel(m_GameObject);
        TakeTrace();
    }

    // Requests the coroutine, then runs `frames` marked frames and answers the trace.
    std::string Run(const char* name, int frames)
    {
        CallStatic("CoroutineProbe", "Request", {MonoStringNew(name)});
        const int first = FrameNumber() + 1;
        Frames(frames, true);
        std::string trace = TakeTrace();
        // Frame numbers relative to the first frame: F0, F1, ...
        for (int i = frames - 1; i >= 0; --i)
        {
            const std::string absolute = "F" + std::to_string(first + i);
            for (size_t at = trace.find(absolute); at != std::string::npos; at = trace.find(absolute))
                trace.replace(at, absolute.size(), "f" + std::to_string(i));
        }
        return trace;
    }

    // The trace without the per-frame FixedUpdate entries.
    static std::string WithoutFixedUpdates(std::string trace)
    {
        trace = "," + trace;
        for (size_t at = trace.find(",FixedUpdate"); at != std::string::npos; at = trace.find(",FixedUpdate"))
            trace.erase(at, 12);
        return trace.empty() ? trace : trace.substr(1);
    }

    Quelt::GameObject* m_GameObject = nullptr;
};
} // namespace

TEST_F(MonoCoroutines, EachYieldKindResumesAtItsPointOfTheFrame)
{
    const struct
    {
        const char* coroutine;
        int frames;
        const char* expected;
    } cases[] = {
        // null: after Update of the next frame, never in the frame that started it.
        {"NullWait", 2, "f0,Update,null:begin,LateUpdate,f1,Update,null:resumed,LateUpdate"},
        // zero seconds behave like null.
        {"ZeroSecondsWait", 2, "f0,Update,zero:begin,LateUpdate,f1,Update,zero:resumed,LateUpdate"},
        // end of frame: after LateUpdate of the same frame.
        {"EndWait", 2, "f0,Update,end:begin,LateUpdate,end:resumed,f1,Update,LateUpdate"},
        // another coroutine: the outer one resumes in the same step in which the inner one finishes.
        {"Outer", 3,
         "f0,Update,outer:begin,inner:1,LateUpdate,f1,Update,inner:2,LateUpdate,f2,Update,inner:done,"
         "outer:resumed,LateUpdate"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithoutFixedUpdates(Run(c.coroutine, c.frames)), c.expected) << c.coroutine;
}

TEST_F(MonoCoroutines, FixedUpdateWaitResumesAfterTheNextFixedStep)
{
    const std::string trace = Run("FixedWait", 2);
    // Started in Update of f0; the next fixed step is in f1, and the coroutine follows its FixedUpdate.
    EXPECT_EQ(trace.find("fixed:resumed"), trace.find("FixedUpdate", trace.find("f1")) + 12) << trace;
    EXPECT_LT(trace.find("f1"), trace.find("fixed:resumed")) << trace;
}

TEST_F(MonoCoroutines, SecondsWaitResumesOnceTheGameTimeHasPassed)
{
    // 50 ms at 20 ms per frame: not in f1 (20 ms) or f2 (40 ms), in f3 (60 ms), after Update.
    const std::string trace = WithoutFixedUpdates(Run("SecondsWait", 4));
    EXPECT_EQ(trace, "f0,Update,seconds:begin,LateUpdate,f1,Update,LateUpdate,f2,Update,LateUpdate,f3,Update,"
                     "seconds:resumed,LateUpdate")
        << "resumes in the first frame at least 50 ms later";
}

TEST_F(MonoCoroutines, StopCoroutineByNameLeavesEnumeratorStartedOnesRunning)
{
    CallStatic("CoroutineProbe", "Request", {MonoStringNew("Loop")});
    CallStatic("CoroutineProbe", "RequestLoopFromEnumerator");
    Frames(2);
    EXPECT_EQ(WithoutFixedUpdates(TakeTrace()), "Update,loop,loop,LateUpdate,Update,loop,loop,LateUpdate");

    CallStatic("CoroutineProbe", "StopByName", {MonoStringNew("Loop")});
    Frames(2);
    EXPECT_EQ(WithoutFixedUpdates(TakeTrace()), "Update,loop,LateUpdate,Update,loop,LateUpdate");

    CallStatic("CoroutineProbe", "StopAll");
    Frames(2);
    EXPECT_EQ(WithoutFixedUpdates(TakeTrace()), "Update,LateUpdate,Update,LateUpdate");
}

TEST_F(MonoCoroutines, StopAllEndsCoroutinesWaitingOnSecondsAndOnAnotherCoroutine)
{
    CallStatic("CoroutineProbe", "Request", {MonoStringNew("WaitsForLong")});
    Frame();
    EXPECT_EQ(WithoutFixedUpdates(TakeTrace()), "Update,waiter:begin,long:begin,LateUpdate");
    CallStatic("CoroutineProbe", "StopAll");
    MonoBehaviour* owner = static_cast<MonoBehaviour*>(m_GameObject->GetComponentPtrAtIndex(1));
    EXPECT_TRUE(owner->GetActiveCoroutines().empty());
    Frames(2);
    EXPECT_EQ(TakeTrace().find("resumed"), std::string::npos);
}

TEST_F(MonoCoroutines, DeactivatingTheGameObjectStopsItsCoroutines)
{
    CallStatic("CoroutineProbe", "Request", {MonoStringNew("Loop")});
    Frame();
    m_GameObject->Deactivate();
    m_GameObject->Activate();
    TakeTrace();
    Frames(2);
    EXPECT_EQ(TakeTrace().find("loop"), std::string::npos);
}

TEST_F(MonoCoroutines, CoroutineFinishedInItsFirstStepGivesNullAndLeavesNoRecord)
{
    const int records = GetCoroutineRecordCount();
    EXPECT_TRUE(CallStaticBool("CoroutineProbe", "StartedFinishedIsNull"));
    EXPECT_EQ(TakeTrace(), "immediate");
    EXPECT_EQ(GetCoroutineRecordCount(), records);
}

TEST_F(MonoCoroutines, SecondCoroutineWaitingForTheSameOneIsRefusedAndNeverResumes)
{
    LogCapture log(&ScriptingLogPreprocessor);
    CallStatic("CoroutineProbe", "StartTwoWaiters");
    Frames(3);
    const std::string trace = WithoutFixedUpdates(TakeTrace());
    EXPECT_NE(trace.find("awaited done,first waiter resumed"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("second waiter resumed"), std::string::npos) << trace;
    const LoggedMessage* refused = log.Find("Another coroutine is already waiting for this coroutine!");
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->mode, kLogModeLog);
}

TEST_F(MonoCoroutines, ExceptionInAStepIsLoggedAndEndsTheCoroutine)
{
    LogCapture log;
    const std::string trace = WithoutFixedUpdates(Run("ThrowsInStep", 3));
    EXPECT_EQ(trace, "f0,Update,throws:begin,LateUpdate,f1,Update,LateUpdate,f2,Update,LateUpdate");
    const std::vector<ReceivedMessage> received = log.Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].text, "InvalidOperationException: step failed");
    EXPECT_EQ(received[0].type, LogType_Exception);
}

TEST_F(MonoCoroutines, StartOnInactiveGameObjectIsRefused)
{
    m_GameObject->Deactivate();
    LogCapture log(&ScriptingLogPreprocessor);
    EXPECT_EQ(CallStaticString("CoroutineProbe", "StartOnSelf", {MonoStringNew("Loop")}), "null");
    EXPECT_NE(
        log.Find(
            "Coroutine 'Loop' couldn't be started because the the game object 'Coroutines' is inactive!"),
        nullptr);
    EXPECT_EQ(CallStaticString("CoroutineProbe", "StartOnSelf", {MonoStringNew("NoSuchMethod")}), "null");
    m_GameObject->Activate();
    EXPECT_EQ(CallStaticString("CoroutineProbe", "StartOnSelf", {MonoStringNew("NoSuchMethod")}), "null");
    EXPECT_NE(log.Find("Coroutine 'NoSuchMethod' couldn't be started!"), nullptr);
}

TEST(MonoCoroutineRecords, DestroyingTheOwnerReleasesARecordWaitingOnSeconds)
{
    const int records = GetCoroutineRecordCount();
    Quelt::GameObject& gameObject = NewGameObject("Waiting");
    AddScript(gameObject, "WaitsInStart");
    Frame();
    EXPECT_EQ(TakeTrace(), "start:begin");
    EXPECT_EQ(GetCoroutineRecordCount(), records + 1);
    DestroyObjectHighLevel(&gameObject);
    EXPECT_EQ(GetCoroutineRecordCount(), records);
    Frames(2);
    EXPECT_EQ(TakeTrace(), "");
}

TEST(MonoCoroutineRecords, FinalizedCoroutineObjectsAreReleasedOnTheMainThreadOnly)
{
    // Earlier tests of this process leave garbage whose finalizers would queue releases of their own.
    CallStatic("Calls", "Collect");
    ProcessMainThreadReleases();
    Quelt::GameObject& gameObject = NewGameObject("Finalized");
    AddScript(gameObject, "CoroutineProbe");
    const int records = GetCoroutineRecordCount();
    // Each Inner coroutine outlives its first step, so each gets a managed Coroutine object.
    int count = 20;
    CallStatic("CoroutineProbe", "StartManyFinished", {&count});
    Frames(3);
    TakeTrace();
    // Finished, but held for their managed objects.
    EXPECT_GT(GetCoroutineRecordCount(), records);

    CallStatic("Calls", "Collect");
    // The finalizers only queued their releases.
    const int pending = GetPendingMainThreadReleaseCount();
    EXPECT_GT(pending, 0);
    const int before = GetCoroutineRecordCount();
    ProcessMainThreadReleases();
    EXPECT_EQ(GetPendingMainThreadReleaseCount(), 0);
    EXPECT_EQ(GetCoroutineRecordCount(), before - pending);
    DestroyObjectHighLevel(&gameObject);
    TakeTrace();
}
