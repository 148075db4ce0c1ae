// Runtime/Threads/Mutex.h
// A recursive mutex (the owning thread may lock again and must unlock as often) and a reference
// counter guarded by one. Every engine mutex is recursive.
#pragma once
#include <cstdint>
#include <pthread.h>

class Mutex
{
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Blocks until owned.
    void Lock();
    // Releases once.
    void Unlock();
    // Takes the mutex when that is possible without waiting; true only when it was taken.
    bool TryLock();
    // A snapshot: true when another thread holds the mutex. The owning thread gets false.
    bool IsLocked();

    // Locks for the lifetime of the scope.
    class AutoLock
    {
    public:
        explicit AutoLock(Mutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
        ~AutoLock() { m_Mutex.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        Mutex& m_Mutex;
    };

    // A count whose changes are serialised; the caller deletes the counted object when Release
    // answers true.
    class RefCounter;

private:
    pthread_mutex_t m_Mutex;
};

class Mutex::RefCounter
{
public:
    explicit RefCounter(int32_t initialCount = 0) : m_Count(initialCount) {}
    RefCounter(const RefCounter&) = delete;
    RefCounter& operator=(const RefCounter&) = delete;

    // Adds 1.
    void Retain();
    // Subtracts 1; true exactly when the count became 0.
    bool Release();
    int32_t GetCount();

private:
    int32_t m_Count;
    Mutex m_Mutex;
};
