// Classes/MainThreadQueue.h
// Work handed to the main thread by other threads, each poster waiting until its work has run (the
// synchronous main-thread call of the handheld's foundation). The main thread runs the queue from its
// own loop. Closing the queue wakes every waiting poster with "not run" and refuses later posts, so a
// thread blocked in a post can always be stopped and joined.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

class MainThreadQueue
{
public:
    // Any thread but the main one: queues the work and waits until the main thread ran it. False when
    // the queue is (or becomes, before the work started) closed; the work then never runs.
    bool RunAndWait(std::function<void()> work);

    // Main thread: runs the work queued now, waiting up to `timeoutSeconds` for the first when there
    // is none. Answers how many ran.
    int RunPending(double timeoutSeconds);

    void Close();
    bool IsClosed() const;

private:
    struct Item
    {
        std::function<void()> work;
        bool done = false;
        bool dropped = false;
    };

    mutable std::mutex m_Mutex;
    std::condition_variable m_Posted;
    std::condition_variable m_Finished;
    std::deque<Item*> m_Items;
    bool m_Closed = false;
};
