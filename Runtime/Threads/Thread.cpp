/*
 * Runs an entry function on a pthread and tracks its life in two flags. m_Running is raised by Run
 * and lowered by the wrapper when the entry returns, while m_HasThread marks a handle that still
 * has to be joined. A finished thread therefore still needs WaitForExit before the object is run
 * again or destroyed. A priority set ahead of Run is stored and applied once the thread exists.
 * The sleep helpers turn fractional seconds into a timespec for nanosleep.
 */
#include "Runtime/Threads/Thread.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

#include <cerrno>

namespace
{
const char* const kThreadSource = "Runtime/Threads/Thread";
} // namespace

Thread::ThreadID Thread::mainThreadId = pthread_self();

Thread::Thread() {}

Thread::~Thread()
{
    // Both flags count: an entry that has returned still leaves a handle until WaitForExit joins
    // it.
    if (m_Running.load(std::memory_order_acquire) || m_HasThread)
        QUELT_LOG("***Thread was not cleaned up!***", kThreadSource, kLogModeError);
}

void* Thread::RunThreadWrapper(void* self)
{
    Thread* thread = static_cast<Thread*>(self);
    void* result = thread->m_EntryPoint(thread->m_UserData);
    // Everything the entry wrote must be visible before another thread sees "not running".
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // Last use of the Thread object on this thread. False only says that the entry has returned;
    // the handle still needs its join.
    thread->m_Running.store(false, std::memory_order_release);
    return result;
}

void Thread::Run(EntryFunction entry, void* userData, uint32_t stackSize, int processor)
{
    m_UserData = userData;
    m_EntryPoint = entry;
    // Clears a stop request left from an earlier run, which the new entry would otherwise see at
    // its first poll.
    m_QuitSignaled.store(false, std::memory_order_release);
    // Raised before pthread_create: a short entry can finish before that call returns, and a later
    // store would overwrite the wrapper's false.
    m_Running.store(true, std::memory_order_release);
    m_Processor = processor;
    m_DefaultPriority = 0;

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stackSize != 0)
    {
        int rc = pthread_attr_setstacksize(&attributes, stackSize);
        if (rc != 0)
            QUELT_LOG("pthread_attr_setstacksize(&attr, stackSize)", kThreadSource, kLogModeError);
    }
    int rc = pthread_create(&m_Thread, &attributes, RunThreadWrapper, this);
    pthread_attr_destroy(&attributes);
    if (rc != 0)
    {
        QUELT_LOG(Format("pthread_create(&thread, &attr, RunThreadWrapper, this) failed (errno:%d)", rc),
                  kThreadSource, kLogModeError);
        m_Running.store(false, std::memory_order_release);
        m_HasThread = false;
        return;
    }
    m_HasThread = true;

    int policy = 0;
    sched_param param = {};
    // A short entry may already have finished: its handle then answers ESRCH until it is joined.
    const int scheduleResult = pthread_getschedparam(m_Thread, &policy, &param);
    if (scheduleResult == 0)
        m_DefaultPriority = param.sched_priority;
    else if (scheduleResult != ESRCH)
        QUELT_LOG("pthread_getschedparam(thread, &policy, &param)", kThreadSource, kLogModeError);

    if (m_Priority != kNormalPriority)
    {
        // SetPriority applies only changes, so pass through "normal" to force it.
        ThreadPriority wanted = m_Priority;
        m_Priority = kNormalPriority;
        SetPriority(wanted);
    }
}

void Thread::SetPriority(ThreadPriority priority)
{
    // Without a running thread the value is only stored, and Run applies it after creation.
    if (!m_HasThread || !m_Running.load(std::memory_order_acquire) || priority == m_Priority)
    {
        m_Priority = priority;
        return;
    }

    int policy = 0;
    sched_param param = {};
    const int scheduleResult = pthread_getschedparam(m_Thread, &policy, &param);
    if (scheduleResult == ESRCH)
    {
        // The thread finished meanwhile: nothing left to schedule.
        m_Priority = priority;
        return;
    }
    if (scheduleResult != 0)
        QUELT_LOG("pthread_getschedparam(thread, &policy, &param)", kThreadSource, kLogModeError);

    const int min = sched_get_priority_min(policy);
    const int max = sched_get_priority_max(policy);
    switch (priority)
    {
    case kLowPriority:
        param.sched_priority = min;
        break;
    case kBelowNormalPriority:
        // Halfway between the policy's minimum and the priority at creation: min 1 and default 31
        // give 1 + 30 / 2 = 16.
        param.sched_priority = min + (m_DefaultPriority - min) / 2;
        break;
    case kNormalPriority:
        param.sched_priority = m_DefaultPriority;
        break;
    case kHighPriority:
        param.sched_priority = max;
        break;
    default:
        param.sched_priority = min;
        break;
    }

    const int setResult = pthread_setschedparam(m_Thread, policy, &param);
    if (setResult != 0 && setResult != ESRCH)
        QUELT_LOG("pthread_setschedparam(thread, policy, &param)", kThreadSource, kLogModeError);
    m_Priority = priority;
}

void Thread::WaitForExit(bool signalStop)
{
    if (m_Running.load(std::memory_order_acquire) && signalStop)
        SignalQuit();

    if (m_HasThread)
    {
        int rc = pthread_join(m_Thread, nullptr);
        if (rc != 0)
            QUELT_LOG(Format("Error joining threads: %d", rc), kThreadSource, kLogModeError);
        // Cleared even when the join fails, so a second call does not join the same handle again.
        m_HasThread = false;
    }

    if (m_Running.load(std::memory_order_acquire))
        QUELT_LOG("Thread shouldn't be running anymore", kThreadSource, kLogModeError);
    m_Running.store(false, std::memory_order_release);
}

timespec SecondsToTimespec(double seconds)
{
    float wholeSeconds = static_cast<float>(seconds);
    // The cast below truncates towards zero, so just under 1 is subtracted to round negatives
    // down: -0.5 becomes about -1.5, then -1, leaving 500000 microseconds.
    if (wholeSeconds < 0.0f)
        wholeSeconds -= 0.99999994f;
    const long secondsPart = static_cast<long>(wholeSeconds);
    long microseconds = static_cast<long>((seconds - static_cast<double>(secondsPart)) * 1000000.0);

    timespec result;
    result.tv_sec = secondsPart;
    // The float narrowing can round the whole part past the value; keep the fields in range.
    if (microseconds < 0)
        microseconds = 0;
    // Carries a full second when the narrowing rounded down: 16777217.0 becomes 16777216 as a
    // float, and the remaining 1000000 microseconds restore 16777217.
    result.tv_sec += microseconds / 1000000;
    result.tv_nsec = (microseconds % 1000000) * 1000;
    return result;
}

void Thread::Sleep(double seconds)
{
    timespec request = SecondsToTimespec(seconds);
    if (request.tv_sec < 0 || (request.tv_sec == 0 && request.tv_nsec == 0))
        return;
    timespec remaining;
    // After an interrupting signal the sleep goes on with the time left instead of starting over.
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

Thread::ThreadID Thread::GetCurrentThreadID()
{
    return pthread_self();
}

bool Thread::EqualsCurrentThreadID(ThreadID thread)
{
    return pthread_equal(thread, pthread_self()) != 0;
}

bool Thread::CurrentThreadIsMainThread()
{
    return EqualsCurrentThreadID(mainThreadId);
}

void PauseProfilerSamplingTemporarily() {}

void ResumeProfilerSamplingTemporarily(bool) {}
