/*
 * Each post is an Item on the waiting thread's own stack; the deque holds only its address. One
 * mutex guards the deque, the closed flag and the items' flags. A poster stays blocked until its
 * item is done or dropped, which keeps that address valid.
 */
#include "Classes/MainThreadQueue.h"

#include <chrono>

bool MainThreadQueue::RunAndWait(std::function<void()> work)
{
    Item item;
    item.work = std::move(work);
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (m_Closed)
        return false;
    m_Items.push_back(&item);
    m_Posted.notify_all();
    m_Finished.wait(lock, [&] { return item.done || item.dropped; });
    return item.done;
}

int MainThreadQueue::RunPending(double timeoutSeconds)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (m_Items.empty() && !m_Closed && timeoutSeconds > 0.0)
        m_Posted.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                          [&] { return !m_Items.empty() || m_Closed; });
    int ran = 0;
    while (!m_Items.empty() && !m_Closed)
    {
        // Taken off the deque before the unlock, so a Close during the work cannot drop it: its
        // poster still gets true.
        Item* item = m_Items.front();
        m_Items.pop_front();
        lock.unlock();
        item->work();
        lock.lock();
        item->done = true;
        ++ran;
        m_Finished.notify_all();
    }
    return ran;
}

void MainThreadQueue::Close()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Closed = true;
    for (Item* item : m_Items)
        item->dropped = true;
    m_Items.clear();
    m_Posted.notify_all();
    m_Finished.notify_all();
}

bool MainThreadQueue::IsClosed() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Closed;
}
