// Runtime/Threads/Semaphore.h
// A counting semaphore starting at 0 (POSIX sem_t). A platform failure is logged as
// "Failed to <verb> a semaphore (errno:N)" and the operation returns without effect.
#pragma once
#include <semaphore.h>

class Semaphore
{
public:
    // The count argument has no effect on this platform; the semaphore always starts at 0.
    explicit Semaphore(int maxCount = 0);
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Adds one signal, waking one waiter.
    void Signal();
    // Blocks until a signal is available and consumes it.
    void WaitForSignal();

private:
    sem_t m_Semaphore;
    bool m_Valid = false;
};
