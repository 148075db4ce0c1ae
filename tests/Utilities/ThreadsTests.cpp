/*
 * Exercises the thread, mutex, reference counter, semaphore and per-thread value wrappers with
 * real threads. A worker receives its data through a single void pointer: either the Thread
 * itself, so that it can poll for a stop request, or a callable on the test's stack, which has to
 * stay alive until the join. What a worker sees is written to captured locals and checked only
 * after WaitForExit, because the join is what makes those writes visible. Several tests also
 * capture the console, where an empty text means that nothing was reported.
 */
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadSpecificValue.h"
#include "tests/Support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <new>

namespace
{
struct SleepCase
{
    double seconds;
    long expectedSeconds;
    long expectedNanoseconds;
};

// Ends only once a stop is requested on the Thread passed as userData, so that object has to
// outlive the loop. The short sleep keeps the loop from spinning and lets it notice a request
// after about a millisecond.
void* PollUntilStopRequested(void* userData)
{
    Thread* self = static_cast<Thread*>(userData);
    while (!self->IsQuitSignaled())
        Thread::Sleep(0.001);
    return nullptr;
}

void* ReturnAtOnce(void*)
{
    return nullptr;
}

// Runs `function` on an engine thread and waits for it.
template <class Function> void RunOnOtherThread(Function function)
{
    Thread thread;
    // A lambda without captures converts to the plain function pointer that Run takes; the real
    // callable travels beside it as the data pointer.
    thread.Run(
        [](void* data) -> void*
        {
            (*static_cast<Function*>(data))();
            return nullptr;
        },
        &function);
    // The join keeps `&function` valid: the parameter lives in this frame, and the worker uses it
    // until it returns.
    thread.WaitForExit(false);
}
} // namespace

TEST(ThreadSleep, ConvertsSecondsToWholeMicroseconds)
{
    // 1.5 splits into 1 second and 500000000 nanoseconds, while half a microsecond is cut to 0.
    // For -0.5 the seconds become -1 and the nanoseconds +500000000, because tv_nsec has to stay
    // between 0 and 999999999.
    const SleepCase cases[] = {
        {0.1, 0, 100000000},   {1.5, 1, 500000000}, {0.0000005, 0, 0},
        {2.0, 2, 0},           {0.000001, 0, 1000}, // one microsecond is the smallest sleep
        {-0.5, -1, 500000000},                      // negative times round down
    };
    for (const SleepCase& c : cases)
    {
        const timespec converted = SecondsToTimespec(c.seconds);
        EXPECT_EQ(converted.tv_sec, c.expectedSeconds) << c.seconds;
        EXPECT_EQ(converted.tv_nsec, c.expectedNanoseconds) << c.seconds;
    }
}

TEST(Thread, WaitForExitWithStopEndsAPollingThreadAndJoinsIt)
{
    ConsoleCapture console;
    Thread thread;
    thread.Run(PollUntilStopRequested, &thread, 65536, 1);
    // Nobody has asked for a stop yet, so the loop cannot have ended and this check does not
    // depend on timing.
    EXPECT_TRUE(thread.IsRunning());
    // Passing true requests the stop before joining; with false this call would wait forever for a
    // loop that ends only when asked.
    thread.WaitForExit(true);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(thread.IsQuitSignaled());
    EXPECT_EQ(console.Text(), "");

    // The same object can run again; Run clears the stop request.
    thread.Run(PollUntilStopRequested, &thread);
    EXPECT_FALSE(thread.IsQuitSignaled());
    thread.WaitForExit(true);
    EXPECT_EQ(console.Text(), "");
}

TEST(Thread, WaitForExitOnAThreadNeverRunDoesNothingAndLogsNothing)
{
    ConsoleCapture console;
    {
        Thread thread;
        thread.WaitForExit(true);
        EXPECT_FALSE(thread.IsRunning());
    }
    // The inner block has already destroyed the thread, so a report from its destructor would show
    // up here too.
    EXPECT_EQ(console.Text(), "");
}

TEST(Thread, PriorityBeforeRunIsOnlyStoredAndAppliedAfterCreation)
{
    ConsoleCapture console;
    Thread thread;
    EXPECT_EQ(thread.GetPriority(), Thread::kNormalPriority);
    thread.SetPriority(Thread::kHighPriority);
    EXPECT_EQ(thread.GetPriority(), Thread::kHighPriority);
    // The polling function keeps the thread alive until the stop request, so the priority changes
    // below meet a running thread and not one that has already ended.
    thread.Run(PollUntilStopRequested, &thread);
    EXPECT_EQ(thread.GetPriority(), Thread::kHighPriority);
    thread.SetPriority(Thread::kBelowNormalPriority);
    thread.SetPriority(Thread::kLowPriority);
    EXPECT_EQ(thread.GetPriority(), Thread::kLowPriority);
    thread.WaitForExit(true);
    // Every priority maps into the policy's range, so the platform accepts them all.
    EXPECT_EQ(console.Text(), "");
}

TEST(Thread, DestroyingAThreadThatWasNeverJoinedIsReported)
{
    ConsoleCapture console;
    // Raw storage with placement new lets the test call the destructor by hand, exactly once; an
    // ordinary local would be destroyed again at the end of the scope.
    alignas(Thread) unsigned char storage[sizeof(Thread)];
    Thread* thread = new (storage) Thread;
    thread->Run(ReturnAtOnce, nullptr);
    // Waiting for the function to end without joining produces the state under test: finished, but
    // not cleaned up.
    while (thread->IsRunning())
        Thread::Sleep(0.001);
    thread->~Thread();
    EXPECT_NE(console.Text().find("***Thread was not cleaned up!***"), std::string::npos);

    // Tidy up the handle the report was about (the destructor neither stops nor joins).
    pthread_t handle;
    // Takes the handle from the first bytes of the object, so pthread_t must stay the first thing
    // in Thread. A member placed before it, or a virtual function, would make the join below act
    // on a wrong handle.
    memcpy(&handle, storage, sizeof(handle));
    pthread_join(handle, nullptr);
}

TEST(Thread, MainThreadIsTheOneThatRanStaticInitialisation)
{
    EXPECT_TRUE(Thread::CurrentThreadIsMainThread());
    EXPECT_TRUE(Thread::EqualsCurrentThreadID(Thread::GetCurrentThreadID()));
    // Both start as true, so the false results below also prove that the worker ran.
    bool onMain = true;
    bool equalsMain = true;
    RunOnOtherThread(
        [&]
        {
            onMain = Thread::CurrentThreadIsMainThread();
            equalsMain = Thread::EqualsCurrentThreadID(Thread::mainThreadId);
        });
    EXPECT_FALSE(onMain);
    EXPECT_FALSE(equalsMain);
}

TEST(Mutex, IsRecursiveAndIsLockedOnlyReportsOtherOwners)
{
    Mutex mutex;
    mutex.Lock();
    mutex.Lock(); // the owner may lock again
    // A successful TryLock adds a level as Lock does. The mutex is now held three times, which is
    // why three Unlock calls follow before another thread can get it.
    EXPECT_TRUE(mutex.TryLock());
    EXPECT_FALSE(mutex.IsLocked()); // the owner itself gets false

    // The starting values are the opposite of what the worker should find, so a worker that never
    // ran would fail both checks.
    bool lockedSeenByOther = false;
    bool tryLockByOther = true;
    RunOnOtherThread(
        [&]
        {
            lockedSeenByOther = mutex.IsLocked();
            tryLockByOther = mutex.TryLock();
        });
    EXPECT_TRUE(lockedSeenByOther);
    EXPECT_FALSE(tryLockByOther);

    mutex.Unlock();
    mutex.Unlock();
    mutex.Unlock();
    RunOnOtherThread(
        [&]
        {
            lockedSeenByOther = mutex.IsLocked();
            tryLockByOther = mutex.TryLock();
            // Only the owner may unlock, so the worker has to give back what it took before it
            // ends.
            if (tryLockByOther)
                mutex.Unlock();
        });
    EXPECT_FALSE(lockedSeenByOther);
    EXPECT_TRUE(tryLockByOther);
}

TEST(Mutex, RefCounterReleaseAnswersTrueOnlyWhenTheCountReachesZero)
{
    Mutex::RefCounter counter;
    counter.Retain();
    counter.Retain();
    EXPECT_FALSE(counter.Release()); // 2 -> 1
    EXPECT_TRUE(counter.Release());  // 1 -> 0
    EXPECT_EQ(counter.GetCount(), 0);
}

TEST(Mutex, RefCounterCountsEveryChangeFromSeveralThreads)
{
    // Starting at 1 keeps the count above zero while the workers run. Their 40000 changes cancel
    // out, so the last Release goes from 1 to 0 and answers true; a single lost change would shift
    // the count.
    Mutex::RefCounter counter(1);
    constexpr int kPerThread = 10000;
    auto work = [&]
    {
        for (int i = 0; i < kPerThread; ++i)
            counter.Retain();
        for (int i = 0; i < kPerThread; ++i)
            counter.Release();
    };
    // RunOnOtherThread joins before it returns, so two workers that are meant to overlap have to
    // be started by hand.
    Thread a, b;
    a.Run(
        [](void* f) -> void*
        {
            (*static_cast<decltype(work)*>(f))();
            return nullptr;
        },
        &work);
    b.Run(
        [](void* f) -> void*
        {
            (*static_cast<decltype(work)*>(f))();
            return nullptr;
        },
        &work);
    a.WaitForExit(false);
    b.WaitForExit(false);
    EXPECT_TRUE(counter.Release());
}

TEST(Semaphore, EachSignalReleasesOneWait)
{
    ConsoleCapture console;
    // Both semaphores have to start without a pending signal; otherwise the two waiters could pass
    // before the first check.
    Semaphore ready(255);
    Semaphore done;
    std::atomic<int> passed{0};
    auto waiter = [&]
    {
        ready.WaitForSignal();
        // Counted before `done` is signalled, so whoever returns from waiting on `done` sees the
        // new value.
        passed.fetch_add(1);
        done.Signal();
    };
    Thread a, b;
    a.Run(
        [](void* f) -> void*
        {
            (*static_cast<decltype(waiter)*>(f))();
            return nullptr;
        },
        &waiter);
    b.Run(
        [](void* f) -> void*
        {
            (*static_cast<decltype(waiter)*>(f))();
            return nullptr;
        },
        &waiter);

    ready.Signal();
    // Once this returns, one waiter has counted itself and the other still blocks on `ready`, so
    // the 1 below is exact and not a matter of timing.
    done.WaitForSignal();
    EXPECT_EQ(passed.load(), 1);
    ready.Signal();
    done.WaitForSignal();
    EXPECT_EQ(passed.load(), 2);
    a.WaitForExit(false);
    b.WaitForExit(false);

    // Signals given before anyone waits are kept.
    ready.Signal();
    ready.Signal();
    ready.WaitForSignal();
    ready.WaitForSignal();
    EXPECT_EQ(console.Text(), "");
}

TEST(ThreadSpecificValue, HoldsOneValuePerThreadStartingAtZero)
{
    ThreadSpecificValue value;
    EXPECT_EQ(value.GetIntValue(), 0);
    EXPECT_EQ(value.GetValue(), nullptr);
    value.SetIntValue(5);

    // -1 is neither 0 nor 7, so values left unwritten cannot pass the checks.
    intptr_t seenByOther = -1;
    intptr_t afterSet = -1;
    RunOnOtherThread(
        [&]
        {
            seenByOther = value.GetIntValue();
            value.SetIntValue(7);
            afterSet = value.GetIntValue();
        });
    EXPECT_EQ(seenByOther, 0);
    EXPECT_EQ(afterSet, 7);
    // The worker's 7 went into its own slot and left this thread's 5 alone.
    EXPECT_EQ(value.GetIntValue(), 5);

    int target = 0;
    value.SetValue(&target);
    EXPECT_EQ(value.GetValue(), &target);
}
