// Classes/FrameTimer.h
// The frame-timer thread: drives the engine at 30 frames per second. Each round it measures the start
// time, asks the main thread to run one frame and waits until that frame is done, then sleeps the rest
// of 1/30 s. A frame that overran by up to 1 ms is followed by the next at once, one that overran by
// more by a 1 ms sleep (so the main thread gets a breath), and a frame on time sleeps until 1/30 s
// after its start. Frames never overlap, and a slow frame delays the next rather than queueing frames.
//
// The thread touches no engine state: it only measures, sleeps and blocks in the main-thread call.
// Stop closes the queue (a pending frame is dropped, never half-run), and joins the thread.
// The clock and the sleep are replaceable for tests.
#pragma once
#include "Classes/MainThreadQueue.h"

#include <atomic>
#include <functional>
#include <thread>

struct FrameTimerClock
{
    double (*now)() = nullptr;               // seconds; null: the monotonic clock
    void (*sleep)(double seconds) = nullptr; // null: sleep the thread
};

class FrameTimer
{
public:
    static constexpr double kFrameInterval = 1.0 / 30.0;

    typedef FrameTimerClock Clock;

    // The sleep after a frame that took `elapsed` seconds (0: start the next at once).
    static double ComputeSleep(double elapsed);

    FrameTimer() = default;
    ~FrameTimer() { Stop(); }
    FrameTimer(const FrameTimer&) = delete;
    FrameTimer& operator=(const FrameTimer&) = delete;

    // Starts the thread; each round runs `frame` on the main thread through the queue.
    void Start(MainThreadQueue& queue, std::function<void()> frame, Clock clock = Clock());
    // Closes the queue and joins the thread (safe when not started, and twice).
    void Stop();
    bool IsRunning() const { return m_Thread.joinable(); }

private:
    void Run();

    MainThreadQueue* m_Queue = nullptr;
    std::function<void()> m_Frame;
    Clock m_Clock;
    std::thread m_Thread;
};
