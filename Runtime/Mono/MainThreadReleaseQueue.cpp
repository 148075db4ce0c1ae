/*
 * Keeps a mutex-guarded list of callback and record pairs that threads append to and the main
 * thread empties. Each pass takes the whole list under the lock, then runs the entries unlocked in
 * queue order. PollReleases drives such passes as a delayed call on the script manager.
 */
#include "Runtime/Mono/MainThreadReleaseQueue.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Mono/MonoManager.h"
#include <mutex>
#include <utility>
#include <vector>

namespace
{
std::mutex gReleaseMutex;
std::vector<std::pair<MainThreadRelease, void*>> gReleases;

void PollReleases(Object*, void*)
{
    ProcessMainThreadReleases();
}
} // namespace

void QueueMainThreadRelease(MainThreadRelease release, void* record)
{
    if (release == nullptr)
        return;
    std::lock_guard<std::mutex> lock(gReleaseMutex);
    gReleases.emplace_back(release, record);
}

void ProcessMainThreadReleases()
{
    for (;;)
    {
        std::vector<std::pair<MainThreadRelease, void*>> batch;
        {
            std::lock_guard<std::mutex> lock(gReleaseMutex);
            // The swap leaves gReleases empty while holding the lock only briefly; the next turn
            // of the loop sees just what was queued since.
            batch.swap(gReleases);
        }
        if (batch.empty())
            return;
        // Outside the lock: a release may queue another one.
        for (const auto& entry : batch)
            entry.first(entry.second);
    }
}

int GetPendingMainThreadReleaseCount()
{
    std::lock_guard<std::mutex> lock(gReleaseMutex);
    return static_cast<int>(gReleases.size());
}

void EnsureMainThreadReleasePolling()
{
    MonoManager* manager = GetMonoManagerPtr();
    DelayedCallManager* calls = GetDelayedCallManager();
    if (manager == nullptr || calls == nullptr)
        return;
    PPtr<Object> target(manager);
    // Repeated calls must not stack pollers, so one already installed is kept.
    if (calls->HasDelayedCall(target, &PollReleases, nullptr, nullptr))
        return;
    // Rate -1: offered at every matching pass until cancelled; it dies with the script manager.
    calls->CallDelayed(&PollReleases, target, 0.0f, nullptr, -1.0f, nullptr, kRunDynamicFrameRate);
}
