#include "Runtime/Threads/Semaphore.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

#include <cerrno>

namespace
{
void SemaphoreError(const char* verb, int error, int line)
{
    DebugStringToFile(Format("Failed to %s a semaphore (errno:%d)\n", verb, error), 0,
                      "Runtime/Threads/Semaphore", line, kLogModeError);
}
} // namespace

Semaphore::Semaphore(int)
{
    if (sem_init(&m_Semaphore, 0, 0) != 0)
        SemaphoreError("open", errno, __LINE__);
    else
        m_Valid = true;
}

Semaphore::~Semaphore()
{
    if (m_Valid && sem_destroy(&m_Semaphore) != 0)
        SemaphoreError("close", errno, __LINE__);
}

void Semaphore::Signal()
{
    if (!m_Valid || sem_post(&m_Semaphore) != 0)
        SemaphoreError("post to", m_Valid ? errno : EINVAL, __LINE__);
}

void Semaphore::WaitForSignal()
{
    if (!m_Valid)
    {
        SemaphoreError("wait on", EINVAL, __LINE__);
        return;
    }
    int rc;
    // A signal delivered to the thread interrupts the wait without consuming a count.
    while ((rc = sem_wait(&m_Semaphore)) != 0 && errno == EINTR)
    {
    }
    if (rc != 0)
        SemaphoreError("wait on", errno, __LINE__);
}
