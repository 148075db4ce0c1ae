/*
 * Wraps a POSIX semaphore and reports failures to the log rather than to the caller. The
 * constructor sets m_Valid only if sem_init succeeds, and the other methods check it before they
 * touch the handle.
 */
#include "Runtime/Threads/Semaphore.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

#include <cerrno>

namespace
{
const char* const kSemaphoreSource = "Runtime/Threads/Semaphore";

std::string SemaphoreFailure(const char* verb, int error)
{
    return Format("Failed to %s a semaphore (errno:%d)\n", verb, error);
}
} // namespace

Semaphore::Semaphore(int)
{
    // The first 0 keeps the semaphore private to this process, the second is the starting count.
    if (sem_init(&m_Semaphore, 0, 0) != 0)
        QUELT_LOG(SemaphoreFailure("open", errno), kSemaphoreSource, kLogModeError);
    else
        m_Valid = true;
}

Semaphore::~Semaphore()
{
    if (m_Valid && sem_destroy(&m_Semaphore) != 0)
        QUELT_LOG(SemaphoreFailure("close", errno), kSemaphoreSource, kLogModeError);
}

void Semaphore::Signal()
{
    // An invalid semaphore skips sem_post, so errno would be stale and EINVAL is reported instead.
    if (!m_Valid || sem_post(&m_Semaphore) != 0)
        QUELT_LOG(SemaphoreFailure("post to", m_Valid ? errno : EINVAL), kSemaphoreSource, kLogModeError);
}

void Semaphore::WaitForSignal()
{
    if (!m_Valid)
    {
        QUELT_LOG(SemaphoreFailure("wait on", EINVAL), kSemaphoreSource, kLogModeError);
        return;
    }
    int rc;
    // A signal delivered to the thread interrupts the wait without consuming a count.
    while ((rc = sem_wait(&m_Semaphore)) != 0 && errno == EINTR)
    {
    }
    if (rc != 0)
        QUELT_LOG(SemaphoreFailure("wait on", errno), kSemaphoreSource, kLogModeError);
}
