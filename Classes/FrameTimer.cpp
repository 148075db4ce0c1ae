/*
 * Paces frames from a worker thread that shares the queue, frame and clock with its owner without
 * a lock, so Start ends an earlier run before it replaces them.
 */
#include "Classes/FrameTimer.h"

#include <chrono>

namespace
{
double MonotonicSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SleepSeconds(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}
} // namespace

double FrameTimer::ComputeSleep(double elapsed)
{
    double rest = kFrameInterval - elapsed;
    // A 40 ms frame leaves -6.7 ms and gets the 1 ms sleep; one of 33.8 ms leaves -0.5 ms and gets
    // none.
    if (rest < -0.001)
        rest = 0.001;
    return rest > 0.0 ? rest : 0.0;
}

void FrameTimer::Start(MainThreadQueue& queue, std::function<void()> frame, Clock clock)
{
    Stop();
    m_Queue = &queue;
    m_Frame = std::move(frame);
    m_Clock.now = clock.now != nullptr ? clock.now : &MonotonicSeconds;
    m_Clock.sleep = clock.sleep != nullptr ? clock.sleep : &SleepSeconds;
    m_Thread = std::thread([this] { Run(); });
}

void FrameTimer::Stop()
{
    if (!m_Thread.joinable())
        return;
    // Closing comes first: Run loops until the queue is closed, so the join would otherwise never
    // return.
    m_Queue->Close();
    m_Thread.join();
}

void FrameTimer::Run()
{
    for (;;)
    {
        const double start = m_Clock.now();
        if (!m_Queue->RunAndWait(m_Frame))
            return;
        const double rest = ComputeSleep(m_Clock.now() - start);
        if (rest > 0.0)
        {
            if (m_Queue->IsClosed())
                return;
            m_Clock.sleep(rest);
        }
    }
}
