// Runtime/Misc/PreloadManager.h
// Background loading of levels and assets. The `PreloadManager` owns one loading thread (started on
// demand with a 524288-byte stack at below-normal priority) and a queue of `PreloadManagerOperation`s.
// Between operations the thread waits until one is queued or it is stopped (a wake-up, not a poll).
// The loading thread performs one operation at a time, highest priority first (equal priorities in
// order of arrival), reading objects into the persistent manager's activation queue. The main thread,
// once per frame (UpdatePreloading):
//   1. integrates a slice of the loaded objects within the loading priority's budget (2, 4, 10 or
//      50 ms for low, below normal, normal, high; 4 ms for any other value);
//   2. runs the main-thread step of an operation that waits for one (activating a level, collecting
//      unused assets), while the loading thread waits on the hand-off semaphore;
//   3. fires the completion callbacks of finished operations and releases the queue's reference.
// When any queued or current operation must complete in the next frame, the frame instead waits for
// all of them (WaitForAllAsyncOperationsToComplete).
//
// Locks: the queue mutex guards the queue, the finished list and the current operation and is only held
// for moments; nothing waits for the loading thread while holding it. The loading mutex is held by the
// loading thread for a whole operation (IsLoading tests it; LockPreloading keeps operations out).
//
// `PreloadData` lists the objects a shared-assets file wants loaded before anything else; it
// is the object with file ID 1 of "sharedassets<n>.assets".
#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

#include "Runtime/Utilities/HookTable.h"
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

class AssetBundle;

// ---- operations -------------------------------------------------------------------------------------------

class PreloadManagerOperation : public AsyncOperation
{
public:
    bool IsDone() override { return m_Done.load(std::memory_order_acquire); }
    float GetProgress() override { return m_Progress.load(std::memory_order_acquire); }
    int GetPriority() override { return m_Priority.load(std::memory_order_relaxed); }
    void SetPriority(int priority) override { m_Priority.store(priority, std::memory_order_relaxed); }

    // Loading thread.
    virtual void Perform() = 0;
    // Main thread, while the loading thread waits (only when HasIntegrateMainThread).
    virtual void IntegrateMainThread() {}
    virtual bool HasIntegrateMainThread() { return false; }
    virtual bool MustCompleteNextFrame() { return false; }

protected:
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_release); }
    // Progress 1 and done; the done flag is published last.
    void Finish()
    {
        SetProgress(1.0f);
        m_Done.store(true, std::memory_order_release);
    }

private:
    std::atomic<int> m_Priority{0};
    std::atomic<bool> m_Done{false};
    std::atomic<float> m_Progress{0.0f};
};

enum LoadingMode
{
    kLoadLevel = 0,
    kLoadLevelAdditive = 1,
    kLoadMainData = 2,
    kLoadAssetBundle = 3
};

// Loads a level (its shared-assets file first) or a list of assets. Its main-thread step activates the
// level (LevelLoading.h) according to the loading mode.
class PreloadLevelOperation : public PreloadManagerOperation
{
public:
    // Creates and queues the operation; the caller owns the creator's reference.
    static PreloadLevelOperation* LoadLevel(const std::string& levelPath, const std::string& sharedAssetsPath,
                                            int levelIndex, LoadingMode mode, bool mustCompleteNextFrame);
    // The background load of one bundle entry's objects (its run of the preload table): the main asset
    // for an empty name, else the first entry of the name. An entry that is missing, whose asset is
    // alive or whose run is empty gives an operation already done, not queued. The caller owns the
    // creator's reference (AssetBundle.cpp).
    static PreloadLevelOperation* LoadAssetBundle(AssetBundle& bundle, const std::string& name);

    void Perform() override;
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return !m_LevelPath.empty(); }
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }

    // What Perform read (valid once the progress reads 0.9).
    const std::vector<SInt32>& GetLoadedIDs() const { return m_LoadedIDs; }
    const std::vector<SInt32>& GetManagerIDs() const { return m_ManagerIDs; }
    const std::vector<SInt32>& GetPreloadList() const { return m_PreloadList; }

private:
    // The level file's object IDs to read: the kept level managers first, then everything from the
    // first object that is not a manager to the end. Caller holds the persistent manager's lock.
    std::vector<SInt32> ChooseLevelObjects(int& managerCount);

    std::vector<SInt32> m_PreloadList;
    int m_LevelIndex = -1;
    std::string m_LevelPath;
    std::string m_SharedAssetsPath;
    LoadingMode m_LoadingMode = kLoadLevel;
    bool m_MustCompleteNextFrame = false;
    std::vector<SInt32> m_ManagerIDs;
    std::vector<SInt32> m_LoadedIDs;
};

// Collects the unused shared assets in its main-thread step.
class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    static UnloadUnusedAssetsOperation* UnloadUnusedAssets();
    void Perform() override {}
    bool HasIntegrateMainThread() override { return true; }
    void IntegrateMainThread() override;
};

// ---- the manager ------------------------------------------------------------------------------------------

// What the loading thread needs of the scripting host and the texture upload; the scripting runtime
// and the textures each fill their own entries at start-up.
struct PreloadManagerHooks
{
    // The script runtime's current domain (main thread, when the loading thread starts).
    void* (*getCurrentScriptDomain)() = nullptr;
    // Attaches the calling thread to the domain / detaches it again (loading thread).
    void (*attachThread)(void* domain) = nullptr;
    void (*detachThread)() = nullptr;
    // Uploads the textures the loading thread has prepared (main thread).
    void (*integrateLoadedTextures)() = nullptr;
};
// Installs the table (copied).
void SetPreloadManagerHooks(const PreloadManagerHooks& hooks);
const PreloadManagerHooks& GetPreloadManagerHooks();
// The table's entries: whether the player fills each, and what an absent one answers (HookTable.h).
#define QUELT_PRELOAD_MANAGER_HOOK_ENTRIES(ENTRY, T)                                                         \
    ENTRY(T, getCurrentScriptDomain, Player, "null")                                                         \
    ENTRY(T, attachThread, Player, "nothing (the loading thread runs no script code)")                       \
    ENTRY(T, detachThread, Player, "nothing")                                                                \
    ENTRY(T, integrateLoadedTextures, Player, "nothing")
QUELT_HOOK_TABLE_COVERS(PreloadManagerHooks, QUELT_PRELOAD_MANAGER_HOOK_ENTRIES);

// The null-safe entry points; each line says what an absent hook answers.
namespace PreloadManagerServices
{
void* GetCurrentScriptDomain();  // absent: null
void AttachThread(void* domain); // absent: nothing (the thread runs no script code)
void DetachThread();             // absent: nothing
void IntegrateLoadedTextures();  // absent: nothing
} // namespace PreloadManagerServices

// The integration budget (seconds) of one frame for a loading-thread priority.
float GetIntegrationBudgetForPriority(int priority);

class PreloadManager
{
public:
    PreloadManager();
    // Stops the loading thread first.
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Retains the operation and appends it to the queue.
    void AddToQueue(PreloadManagerOperation* operation);
    // The frame loop's call, once per frame.
    void UpdatePreloading();
    void UpdatePreloadingSingleStep();
    // Runs main-thread steps until nothing is loading or queued.
    void WaitForAllAsyncOperationsToComplete();
    bool IsLoading();
    bool IsLoadingOrQueued();
    // Keeps the loading thread out between operations (running main-thread steps until it is out).
    void LockPreloading();
    void UnlockPreloading();
    void SetThreadPriority(Thread::ThreadPriority priority) { m_Thread.SetPriority(priority); }
    Thread::ThreadPriority GetThreadPriority() const { return m_Thread.GetPriority(); }
    bool IsThreadRunning() const { return m_Thread.IsRunning(); }

    // Stops the loading thread (it finishes the operation it performs), fires the callbacks of finished
    // operations, and drops queued ones: their cleanups run, their callbacks do not.
    void Stop();

private:
    static void* RunThread(void* self);
    void Run();
    void InvokeCoroutineCallbacks();
    // The idle loading thread sleeps until an operation is queued or it is told to quit.
    void WakeLoadingThread();
    void WaitForWork();

    Thread m_Thread;
    Mutex m_QueueMutex;
    Mutex m_LoadingMutex;
    std::vector<PreloadManagerOperation*> m_Queue;
    std::vector<PreloadManagerOperation*> m_FinishedOperations;
    PreloadManagerOperation* m_CurrentOperation = nullptr;
    std::atomic<PreloadManagerOperation*> m_IntegrateOperation{nullptr};
    Semaphore m_IntegrationSemaphore;
    void* m_ScriptDomain = nullptr;
    std::mutex m_WakeMutex;
    std::condition_variable m_WakeCondition;
    bool m_WakeRequested = false; // guarded by m_WakeMutex
};

// Created on first use.
PreloadManager& GetPreloadManager();
// Stops and deletes the manager (player shutdown); nothing when it does not exist.
void ReleasePreloadManager();
// Stops the loading thread when the manager exists.
void StopPreloadManager();

// ---- PreloadData ------------------------------------------------------------------------------------------

class PreloadData : public NamedObject
{
    REGISTER_DERIVED_CLASS(PreloadData, NamedObject)
    DECLARE_OBJECT_SERIALIZE(PreloadData)
public:
    PreloadData(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode) {}
    std::vector<PPtr<Object>> m_Assets;
};

template <class TransferFunction> void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Assets, "m_Assets");
}

int RegisterClass_PreloadData();
// The classes of preloading (PreloadData).
void RegisterMiscLoadingClasses();
