/*
 * Runs queued load operations on one background thread and completes them on the main thread. An
 * operation goes from the queue to the current slot, is performed, may be handed over for a
 * main-thread step, and ends in the finished list, where its callback fires and the queue's
 * reference is dropped. The main thread has to keep stepping: its steps start the loading thread,
 * integrate objects and release an operation that waits for its hand-over. Any loop here that
 * waits for the loading thread therefore steps as well.
 */
#include "Runtime/Misc/PreloadManager.h"

#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialize/PersistentManager.h"

IMPLEMENT_CLASS(PreloadData)
IMPLEMENT_OBJECT_SERIALIZE(PreloadData)

namespace
{
PreloadManager* gPreloadManager = nullptr;
// Read by the main thread and the loading thread without a lock, so install the table before the
// first operation is queued.
PreloadManagerHooks gPreloadManagerHooks;

constexpr uint32_t kLoadingThreadStackSize = 0x80000;
constexpr int kIntegrationSemaphoreCount = 255;
constexpr double kWaitForCompletionSleepSeconds = 0.02;
constexpr double kWaitForQueuedObjectSleepSeconds = 0.001;
constexpr double kLockPreloadingSleepSeconds = 0.004;
constexpr double kStopSleepSeconds = 0.01;
constexpr float kLevelReadProgress = 0.9f;

double TimeSinceStartupClock()
{
    return GetTimeSinceStartup();
}
} // namespace

void SetPreloadManagerHooks(const PreloadManagerHooks& hooks)
{
    gPreloadManagerHooks = hooks;
}

const PreloadManagerHooks& GetPreloadManagerHooks()
{
    return gPreloadManagerHooks;
}

namespace PreloadManagerServices
{
void* GetCurrentScriptDomain()
{
    return gPreloadManagerHooks.getCurrentScriptDomain != nullptr
               ? gPreloadManagerHooks.getCurrentScriptDomain()
               : nullptr;
}

void AttachThread(void* domain)
{
    if (gPreloadManagerHooks.attachThread != nullptr)
        gPreloadManagerHooks.attachThread(domain);
}

void DetachThread()
{
    if (gPreloadManagerHooks.detachThread != nullptr)
        gPreloadManagerHooks.detachThread();
}

void IntegrateLoadedTextures()
{
    if (gPreloadManagerHooks.integrateLoadedTextures != nullptr)
        gPreloadManagerHooks.integrateLoadedTextures();
}
} // namespace PreloadManagerServices

float GetIntegrationBudgetForPriority(int priority)
{
    switch (priority)
    {
    case Thread::kLowPriority:
        return 0.002f;
    case Thread::kBelowNormalPriority:
        return 0.004f;
    case Thread::kNormalPriority:
        return 0.010f;
    case Thread::kHighPriority:
        return 0.050f;
    default:
        return 0.004f;
    }
}

// ---- the manager ------------------------------------------------------------------------------------------

PreloadManager::PreloadManager() : m_IntegrationSemaphore(kIntegrationSemaphoreCount)
{
    // The budget is measured on the time since start-up unless someone chose another clock.
    PersistentManager* persistentManager = GetPersistentManager();
    // Done only in the constructor, so the persistent manager has to exist before the first
    // GetPreloadManager call for this default to apply.
    if (persistentManager != nullptr && persistentManager->GetIntegrationClock() == nullptr)
        persistentManager->SetIntegrationClock(&TimeSinceStartupClock);
}

PreloadManager::~PreloadManager()
{
    Stop();
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    if (operation == nullptr)
        return;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        // The reference is taken before the loading thread can see the operation.
        // InvokeCoroutineCallbacks gives it back, or Stop for an operation that was never
        // performed.
        operation->Retain();
        m_Queue.push_back(operation);
    }
    WakeLoadingThread();
}

void PreloadManager::WakeLoadingThread()
{
    std::lock_guard<std::mutex> lock(m_WakeMutex);
    // Set under the mutex, so the loading thread cannot test the flag, miss the change and then
    // sleep through the notification.
    m_WakeRequested = true;
    m_WakeCondition.notify_one();
}

void PreloadManager::WaitForWork()
{
    std::unique_lock<std::mutex> lock(m_WakeMutex);
    // A wake-up between the empty queue and this wait set the flag already, so none is lost.
    m_WakeCondition.wait(lock, [this] { return m_WakeRequested || m_Thread.IsQuitSignaled(); });
    // Several wake-ups may merge into one here. That is enough, because Run goes on taking
    // operations until the queue is empty before it waits again.
    m_WakeRequested = false;
}

void* PreloadManager::RunThread(void* self)
{
    static_cast<PreloadManager*>(self)->Run();
    return nullptr;
}

void PreloadManager::Run()
{
    void* domain = nullptr;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        // UpdatePreloadingSingleStep stored the domain just before it started this thread. It is
        // taken out once, so no old pointer stays behind for a later start.
        domain = m_ScriptDomain;
        m_ScriptDomain = nullptr;
    }
    PreloadManagerServices::AttachThread(domain);

    // The quit signal is looked at only between operations, so one that has begun is carried
    // through, its main-thread step included.
    while (!m_Thread.IsQuitSignaled())
    {
        PreloadManagerOperation* operation = nullptr;
        {
            Mutex::AutoLock lock(m_QueueMutex);
            // Highest priority first; the first queued among equals.
            size_t chosen = m_Queue.size();
            for (size_t i = 0; i < m_Queue.size(); ++i)
            {
                // With priorities 0, 5, 5 this picks index 1: the strict comparison keeps the
                // earlier of equals. A chosen index equal to the queue size means none yet.
                // Priorities are read on each pass, so changing one still affects an operation
                // that is queued.
                if (chosen == m_Queue.size() || m_Queue[i]->GetPriority() > m_Queue[chosen]->GetPriority())
                    chosen = i;
            }
            if (chosen < m_Queue.size())
            {
                operation = m_Queue[chosen];
                m_Queue.erase(m_Queue.begin() + static_cast<std::ptrdiff_t>(chosen));
                // Set under the same lock as the erase, so IsLoadingOrQueued cannot catch a moment
                // when the operation is in neither place.
                m_CurrentOperation = operation;
            }
        }
        if (operation == nullptr)
        {
            WaitForWork();
            continue;
        }

        // While LockPreloading holds this mutex the thread stops here, with its operation already
        // taken from the queue but not begun.
        m_LoadingMutex.Lock();
        operation->Perform();
        if (operation->HasIntegrateMainThread())
        {
            m_IntegrateOperation.store(operation, std::memory_order_release);
            // The main thread clears the slot before its step and signals after it: one signal per step.
            do
                m_IntegrationSemaphore.WaitForSignal();
            while (m_IntegrateOperation.load(std::memory_order_acquire) != nullptr);
        }
        {
            Mutex::AutoLock lock(m_QueueMutex);
            // The loading mutex is released only after this block, so once the mutex is free the
            // operation is already in the finished list.
            m_FinishedOperations.push_back(operation);
            m_CurrentOperation = nullptr;
        }
        m_LoadingMutex.Unlock();
    }

    PreloadManagerServices::DetachThread();
}

void PreloadManager::UpdatePreloadingSingleStep()
{
    bool start = false;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        // The thread is started here and not in AddToQueue, so a first queued operation makes no
        // progress until the main thread steps.
        start = !m_Thread.IsRunning() && !m_Queue.empty();
        if (start)
            m_ScriptDomain = PreloadManagerServices::GetCurrentScriptDomain();
    }
    if (start)
    {
        // A thread that has returned is joined before it is started again.
        m_Thread.WaitForExit(false);
        // The priority also selects the integration budget, so each start goes back to the
        // below-normal 4 ms, whatever SetThreadPriority was given before.
        m_Thread.SetPriority(Thread::kBelowNormalPriority);
        m_Thread.Run(&PreloadManager::RunThread, this, kLoadingThreadStackSize);
    }

    PreloadManagerServices::IntegrateLoadedTextures();

    if (PersistentManager* persistentManager = GetPersistentManager())
        persistentManager->IntegrateThreadedObjects(GetIntegrationBudgetForPriority(m_Thread.GetPriority()));

    // The exchange pairs with the release store in Run, so the step sees all that Perform wrote.
    // Because the slot is emptied first, a nested call of this method cannot run the same
    // operation twice.
    if (PreloadManagerOperation* operation =
            m_IntegrateOperation.exchange(nullptr, std::memory_order_acq_rel))
    {
        operation->IntegrateMainThread();
        m_IntegrationSemaphore.Signal();
    }

    InvokeCoroutineCallbacks();
}

void PreloadManager::UpdatePreloading()
{
    bool mustComplete = false;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        for (PreloadManagerOperation* operation : m_Queue)
            mustComplete = mustComplete || operation->MustCompleteNextFrame();
        // The operation being performed has left the queue, so it is asked separately.
        if (m_CurrentOperation != nullptr)
            mustComplete = mustComplete || m_CurrentOperation->MustCompleteNextFrame();
    }
    // The wait runs without the queue mutex: the loading thread needs it to finish an operation.
    if (mustComplete)
        WaitForAllAsyncOperationsToComplete();
    else
        UpdatePreloadingSingleStep();
}

// On return the last operation's callback may still be due: the loading thread can add it to the
// finished list after the final step has fired its callbacks. The next step then fires it.
void PreloadManager::WaitForAllAsyncOperationsToComplete()
{
    while (IsLoadingOrQueued())
    {
        PersistentManager* persistentManager = GetPersistentManager();
        // Comparing this count around the step shows whether it got anywhere. From 40 to 55 the
        // loop goes round at once; 40 both times with objects still queued sleeps 1 ms; with
        // nothing queued it sleeps 20 ms.
        const size_t integratedBefore =
            persistentManager != nullptr ? persistentManager->ThreadedObjectsIntegrated() : 0;
        UpdatePreloadingSingleStep();
        persistentManager = GetPersistentManager();
        if (persistentManager == nullptr || !persistentManager->HasThreadedObjectsToIntegrate())
            Thread::Sleep(kWaitForCompletionSleepSeconds);
        // Queued objects that the step could not integrate (the front one still being read, or
        // integration not yet allowed) are waited for briefly: going round at once made the whole
        // load a spin of the main thread against the loading thread's mutexes.
        else if (persistentManager->ThreadedObjectsIntegrated() == integratedBefore)
            Thread::Sleep(kWaitForQueuedObjectSleepSeconds);
    }
}

bool PreloadManager::IsLoading()
{
    return m_LoadingMutex.IsLocked();
}

bool PreloadManager::IsLoadingOrQueued()
{
    if (IsLoading())
        return true;
    Mutex::AutoLock lock(m_QueueMutex);
    // Covers what the loading mutex does not show: operations still queued, and one already taken
    // whose mutex is not locked yet.
    return m_CurrentOperation != nullptr || !m_Queue.empty();
}

// Pair with UnlockPreloading. An operation queued in between cannot be performed, so waiting for
// all operations before unlocking would not end.
void PreloadManager::LockPreloading()
{
    // A plain Lock could hang: the loading thread holds this mutex while it waits for a
    // main-thread step, and that step has to come from this loop.
    while (!m_LoadingMutex.TryLock())
    {
        UpdatePreloadingSingleStep();
        Thread::Sleep(kLockPreloadingSleepSeconds);
    }
}

void PreloadManager::UnlockPreloading()
{
    m_LoadingMutex.Unlock();
}

void PreloadManager::InvokeCoroutineCallbacks()
{
    std::vector<PreloadManagerOperation*> finished;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        // Swapped out so that callbacks run without the queue mutex and can queue new operations.
        // A nested call finds the list empty and fires nothing twice.
        finished.swap(m_FinishedOperations);
    }
    for (PreloadManagerOperation* operation : finished)
    {
        operation->InvokeCoroutine();
        // Gives back the reference from AddToQueue; the operation must not be used here after
        // this.
        operation->Release();
    }
}

void PreloadManager::Stop()
{
    // Signalled before the wake-up. A thread woken first could find no work and sleep again, and
    // the loop below would wait for it without end.
    m_Thread.SignalQuit();
    WakeLoadingThread();
    // An operation waiting for its main-thread step can only finish through these steps.
    while (m_Thread.IsRunning())
    {
        UpdatePreloadingSingleStep();
        Thread::Sleep(kStopSleepSeconds);
    }
    m_Thread.WaitForExit(true);
    // The thread may have finished its last operation after the final step, so the list is emptied
    // once more now that it has exited.
    InvokeCoroutineCallbacks();

    std::vector<PreloadManagerOperation*> queued;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        queued.swap(m_Queue);
        m_ScriptDomain = nullptr;
    }
    for (PreloadManagerOperation* operation : queued)
    {
        // A dropped operation is never marked done, so a caller that still holds one keeps reading
        // IsDone as false.
        operation->CleanupCoroutine();
        operation->Release();
    }
}

PreloadManager& GetPreloadManager()
{
    if (gPreloadManager == nullptr)
        gPreloadManager = new PreloadManager();
    return *gPreloadManager;
}

void ReleasePreloadManager()
{
    // The pointer is cleared only after the destructor has run Stop, so a callback fired there
    // that calls GetPreloadManager gets this manager and does not create a second one.
    delete gPreloadManager;
    gPreloadManager = nullptr;
}

void StopPreloadManager()
{
    if (gPreloadManager != nullptr)
        gPreloadManager->Stop();
}

// ---- operations -------------------------------------------------------------------------------------------

PreloadLevelOperation* PreloadLevelOperation::LoadLevel(const std::string& levelPath,
                                                        const std::string& sharedAssetsPath, int levelIndex,
                                                        LoadingMode mode, bool mustCompleteNextFrame)
{
    PreloadLevelOperation* operation = new PreloadLevelOperation();
    operation->m_LevelPath = levelPath;
    operation->m_SharedAssetsPath = sharedAssetsPath;
    operation->m_LevelIndex = levelIndex;
    operation->m_LoadingMode = mode;
    operation->m_MustCompleteNextFrame = mustCompleteNextFrame;
    // Queued last: from here on the loading thread may run Perform, which reads the fields above
    // without a lock.
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

// Relies on the managers standing at the front of the file. For level manager A, global manager B,
// lightmaps C, object D and level manager E, a normal load gives A, C, D, E with a count of 2, and
// an additive one C, D, E with a count of 1. E comes after the first ordinary object, so it is
// copied with the rest and not counted.
std::vector<SInt32> PreloadLevelOperation::ChooseLevelObjects(int& managerCount)
{
    managerCount = 0;
    std::vector<SInt32> chosen;
    SerializedFile* file = GetPersistentManager()->GetSerializedFileInternal(m_LevelPath);
    // With no file the list is empty and the count 0. Perform then skips the level read but still
    // hands over to the main-thread step.
    if (file == nullptr)
        return chosen;
    std::vector<SInt32> all;
    file->GetAllFileIDs(all);
    size_t first = 0;
    for (; first < all.size(); ++first)
    {
        const int classID = file->GetClassID(all[first]);
        if (Object::IsDerivedFromClassID(classID, ClassID(LevelGameManager)))
        {
            // An additive level keeps only its lightmaps of the level managers.
            if (m_LoadingMode != kLoadLevelAdditive || classID == ClassID(LightmapSettings))
                chosen.push_back(all[first]);
            continue;
        }
        if (Object::IsDerivedFromClassID(classID, ClassID(GlobalGameManager)))
            continue;
        break;
    }
    managerCount = static_cast<int>(chosen.size());
    chosen.insert(chosen.end(), all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
    return chosen;
}

void PreloadLevelOperation::Perform()
{
    PersistentManager* persistentManager = GetPersistentManager();
    if (persistentManager == nullptr)
    {
        Finish();
        return;
    }
    PersistentManager& manager = *persistentManager;

    if (!m_SharedAssetsPath.empty())
    {
        const SInt32 preloadID = manager.GetInstanceIDFromPathAndFileID(m_SharedAssetsPath, 1);
        // A PreloadData that is already in memory is reused; the file is read only when the lookup
        // finds none.
        Object* preload = Object::IDToPointerThreadSafe(preloadID);
        if (preload == nullptr)
            preload = manager.ReadObjectThreaded(preloadID);
        // An object of another class leaves m_PreloadList as it was.
        if (preload != nullptr && preload->IsDerivedFrom(ClassID(PreloadData)))
        {
            const std::vector<PPtr<Object>>& assets = static_cast<PreloadData*>(preload)->m_Assets;
            m_PreloadList.clear();
            for (const PPtr<Object>& asset : assets)
                m_PreloadList.push_back(asset.GetInstanceID());
        }
    }
    manager.LoadObjectsThreaded(m_PreloadList.data(), static_cast<int>(m_PreloadList.size()));

    if (m_LevelPath.empty())
    {
        // Without a level path HasIntegrateMainThread is false, so no main-thread step follows and
        // the operation has to mark itself done here.
        manager.AllowIntegrationWithTimeoutAndWait();
        Finish();
        return;
    }

    if (!m_SharedAssetsPath.empty())
        manager.LoadFileCompletelyThreaded(m_SharedAssetsPath, nullptr, nullptr, -1, false);
    manager.AllowIntegrationWithTimeoutAndWait();

    int managerCount = 0;
    std::vector<SInt32> levelObjects;
    manager.Lock();
    levelObjects = ChooseLevelObjects(managerCount);
    manager.Unlock();

    m_LoadedIDs.assign(levelObjects.size(), 0);
    // Level objects get one block of IDs; objects of asset bundles keep their file identity.
    const bool reserveRange = m_LoadingMode != kLoadAssetBundle;
    if (!levelObjects.empty())
        manager.LoadFileCompletelyThreaded(m_LevelPath, levelObjects.data(), m_LoadedIDs.data(),
                                           static_cast<int>(levelObjects.size()), reserveRange);
    // Relies on the loaded IDs keeping the order of levelObjects, managers first: with a count of
    // 2, entries 0 and 1 are the managers.
    m_ManagerIDs.assign(m_LoadedIDs.begin(), m_LoadedIDs.begin() + managerCount);
    // The objects stay queued: integration waits for the main-thread step.
    SetProgress(kLevelReadProgress);
}

void PreloadLevelOperation::IntegrateMainThread()
{
    PreloadManagerServices::IntegrateLoadedTextures();
    // May be null: Perform returns early without a persistent manager, yet an operation with a
    // level path still gets this step.
    PersistentManager* manager = GetPersistentManager();
    if (!m_LevelPath.empty())
    {
        // The additive and default cases integrate the queued objects here. The other two leave
        // the queue alone and pass the manager IDs on to the level-loading code.
        switch (m_LoadingMode)
        {
        case kLoadLevelAdditive:
            if (manager != nullptr)
                manager->IntegrateAllThreadedObjects();
            PostLoadLevelAdditive(m_LevelPath, &m_LoadedIDs);
            break;
        case kLoadLevel:
            PlayerLoadLevelFromThread(m_LevelIndex, m_LevelPath, m_ManagerIDs);
            break;
        case kLoadMainData:
            CompletePreloadMainData(m_ManagerIDs);
            break;
        default:
            if (manager != nullptr)
                manager->IntegrateAllThreadedObjects();
            break;
        }
    }
    else if (manager != nullptr)
        manager->IntegrateAllThreadedObjects();
    // Comes last, so a caller that polls IsDone sees true only after the activation above has
    // returned.
    Finish();
}

UnloadUnusedAssetsOperation* UnloadUnusedAssetsOperation::UnloadUnusedAssets()
{
    UnloadUnusedAssetsOperation* operation = new UnloadUnusedAssetsOperation();
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    // Perform does nothing for this operation; it is queued for the hand-over. The loading thread
    // is waiting on the semaphore now, so it reads no objects during the collection.
    GarbageCollectSharedAssets(true);
    Finish();
}

void RegisterMiscLoadingClasses()
{
    RegisterClass_PreloadData();
}
