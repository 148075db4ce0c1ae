// Runtime/Threads/ThreadSpecificValue.h
// One pointer-sized value per thread, null (0) until the thread sets it. No destructor callback:
// whatever a value points to is the owner's to free.
#pragma once
#include <cstdint>
#include <pthread.h>

class ThreadSpecificValue
{
public:
    ThreadSpecificValue();
    ~ThreadSpecificValue();
    ThreadSpecificValue(const ThreadSpecificValue&) = delete;
    ThreadSpecificValue& operator=(const ThreadSpecificValue&) = delete;

    void SetValue(void* value);
    void* GetValue() const;
    void SetIntValue(intptr_t value) { SetValue(reinterpret_cast<void*>(value)); }
    intptr_t GetIntValue() const { return reinterpret_cast<intptr_t>(GetValue()); }

private:
    pthread_key_t m_Key;
    bool m_Valid = false;
};
