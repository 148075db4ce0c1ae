// Runtime/Threads/Thread.h
// A thread that runs one entry function with a chosen stack size and priority. Every engine thread
// (loading, decompression, cache indexing, networking) is started through `Thread::Run`.
// Lifecycle: Run -> running -> entry returns -> WaitForExit joins -> the object may Run again.
// Failures (thread creation, scheduling, join) are logged as errors and the call returns normally.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <pthread.h>

class Thread
{
public:
    typedef pthread_t ThreadID;
    typedef void* (*EntryFunction)(void* userData);

    enum ThreadPriority : int32_t
    {
        kLowPriority = 0,
        kBelowNormalPriority = 1,
        kNormalPriority = 2,
        kHighPriority = 4
    };

    Thread();
    // Reports a thread that is still running or was never joined; neither stops nor joins it.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts `entry(userData)` on a new thread. `stackSize` 0 takes the platform default. `processor`
    // is kept with the thread and has no effect on this platform. When the thread cannot be created
    // the error is logged and the Thread stays not running, so a later Run may try again.
    void Run(EntryFunction entry, void* userData, uint32_t stackSize = 0, int processor = 0);

    // Optionally requests the stop, then joins the thread. Does nothing for a thread never run.
    void WaitForExit(bool signalStop = true);

    // Stores the priority; applies it at once when the thread runs and the value changes.
    void SetPriority(ThreadPriority priority);
    ThreadPriority GetPriority() const { return m_Priority; }

    // True from Run until the entry function has returned.
    bool IsRunning() const { return m_Running.load(std::memory_order_acquire); }
    // The entry function polls this to learn that its owner wants it to stop.
    bool IsQuitSignaled() const { return m_QuitSignaled.load(std::memory_order_acquire); }
    void SignalQuit() { m_QuitSignaled.store(true, std::memory_order_release); }

    // The scheduling priority the thread had when it was created (0 before Run).
    int GetDefaultPriority() const { return m_DefaultPriority; }
    int GetProcessor() const { return m_Processor; }

    // Suspends the calling thread. Times below one microsecond, and negative times, do not sleep.
    static void Sleep(double seconds);
    static ThreadID GetCurrentThreadID();
    static bool EqualsCurrentThreadID(ThreadID thread);
    // True on the thread stored in `mainThreadId`.
    static bool CurrentThreadIsMainThread();

    // The main thread's handle. Start-up stores it before anything else runs; it is also set during
    // static initialisation, which runs on the main thread.
    static ThreadID mainThreadId;

private:
    static void* RunThreadWrapper(void* self);

    pthread_t m_Thread;
    bool m_HasThread = false;
    int m_DefaultPriority = 0;
    int m_Processor = 0;
    void* m_UserData = nullptr;
    EntryFunction m_EntryPoint = nullptr;
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_QuitSignaled{false};
    ThreadPriority m_Priority = kNormalPriority;
};

// Converts seconds to a timespec the way Thread::Sleep does: whole seconds rounded down (through a
// float), the fraction truncated to whole microseconds.
timespec SecondsToTimespec(double seconds);

// Profiler hooks the frame loop calls; empty in this system.
void PauseProfilerSamplingTemporarily();
void ResumeProfilerSamplingTemporarily(bool wasPaused);
