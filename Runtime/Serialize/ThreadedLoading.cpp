// The threaded half of the persistent manager: the loading thread reads objects into the activation
// queue; the main thread registers and wakes them.
//
// Locks, wherever several are held: main mutex, then integration mutex, then the object-creation lock.
// The loading thread holds the main mutex for each whole read and never waits for the main thread while
// holding it; the main thread takes the main mutex first whenever it wakes a batch (waking may load
// objects on demand, which takes the main mutex).
#include "Runtime/Serialize/PersistentManager.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <ctime>
#include <unordered_set>

namespace
{
const char* const kPersistentManagerSource = "Runtime/Serialize/PersistentManager";
constexpr double kIntegrationPollSeconds = 0.1;

double MonotonicSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}
} // namespace

// ---- the loading thread -----------------------------------------------------------------------------------

Object* PersistentManager::ReadIntoActivationQueue(SerializedFile& file, int fileIndex, SInt32 localID,
                                                   SInt32 instanceID, bool persistent, bool onDemand)
{
    if (file.IsAvailable(localID) && RefusePlaceholderClass(file.GetClassID(localID), instanceID, fileIndex))
        return nullptr;
    ThreadedAwakeData* data = CreateThreadActivationQueueEntry(instanceID);
    if (onDemand)
    {
        Mutex::AutoLock lock(m_IntegrationMutex);
        m_OnDemandThreadLoadedObjects.insert(instanceID);
    }
    // The file stores the produced object in the entry before reading its fields, so that a reference
    // back to it during the read finds it (ReadObjectThreaded).
    TypeTree* oldType = nullptr;
    bool didTypeTreeChange = false;
    file.ReadObject(localID, instanceID, kCreateObjectFromNonMainThread, persistent, &oldType,
                    &didTypeTreeChange, data->object);
    Object* object = data->object;
    SetupThreadActivationQueueObject(*data, oldType, didTypeTreeChange);
    return object;
}

Object* PersistentManager::ReadObjectThreaded(SInt32 instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    {
        Mutex::AutoLock integrationLock(m_IntegrationMutex);
        for (const ThreadedAwakeData& data : m_ThreadedObjectActivationQueue)
        {
            // Possibly in the middle of its own read: objects that refer to each other resolve.
            if (data.instanceID == instanceID)
                return data.object;
        }
    }
    SerializedObjectIdentifier identifier;
    SerializedFile* file = FindObjectFileInternal(instanceID, identifier);
    if (file == nullptr)
        return nullptr;
    const int fileIndex = identifier.serializedFileIndex;
    // Objects of a reserved range (a level file being read) lose their file identity after the read.
    const bool persistent = !m_Remapper.IsInReservedRange(instanceID);
    PushActiveFile(fileIndex);
    Object* object = ReadIntoActivationQueue(*file, fileIndex, identifier.localIdentifierInFile, instanceID,
                                             persistent, true);
    PopActiveFile();
    return object;
}

void PersistentManager::LoadObjectsThreaded(const SInt32* instanceIDs, int count)
{
    if (instanceIDs == nullptr || count <= 0)
        return;
    Mutex::AutoLock lock(m_Mutex);
    std::vector<SInt32> ids(instanceIDs, instanceIDs + count);
    CheckInstanceIDsLoaded(ids.data(), count);

    // A list may name one object twice; a second read would make a second object under the same ID.
    std::unordered_set<SInt32> readHere;
    for (SInt32 instanceID : ids)
    {
        if (instanceID == 0 || !readHere.insert(instanceID).second)
            continue;
        {
            Mutex::AutoLock integrationLock(m_IntegrationMutex);
            if (m_OnDemandThreadLoadedObjects.count(instanceID) != 0)
                continue;
        }
        SerializedObjectIdentifier identifier;
        SerializedFile* file = FindObjectFileInternal(instanceID, identifier);
        if (file == nullptr)
            continue;
        const int fileIndex = identifier.serializedFileIndex;
        PushActiveFile(fileIndex);
        ReadIntoActivationQueue(*file, fileIndex, identifier.localIdentifierInFile, instanceID, true, false);
        PopActiveFile();
    }

    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    m_OnDemandThreadLoadedObjects.clear();
}

int PersistentManager::LoadFileCompletelyThreaded(const std::string& path, const SInt32* localIDs,
                                                  SInt32* outInstanceIDs, int count, bool reserveRange)
{
    Mutex::AutoLock lock(m_Mutex);
    const int fileIndex = InsertPathNameInternal(path, true);
    StreamNameSpace* stream = GetStreamNameSpaceInternal(fileIndex);
    if (stream == nullptr || stream->stream == nullptr)
        return 1;
    SerializedFile& file = *stream->stream;

    const bool wholeFile = count == -1;
    std::vector<SInt32> local;
    if (wholeFile)
        file.GetAllFileIDs(local);
    else if (localIDs != nullptr && count > 0)
        local.assign(localIDs, localIDs + count);
    std::vector<SInt32> ids(local.size(), 0);

    if (reserveRange)
    {
        SInt32 maxLocalID = 0;
        for (SInt32 id : local)
            maxLocalID = std::max(maxLocalID, id);
        if (!m_Remapper.ReserveRange(fileIndex, maxLocalID))
        {
            QUELT_LOG("The file '" + path + "' can not be loaded: its " + std::to_string(maxLocalID) +
                          " object IDs do not fit into the instance IDs that are left.",
                      kPersistentManagerSource, kLogModeError);
            return 1;
        }
        // Local IDs outside the reserved block get 0 and are not read.
        for (size_t i = 0; i < local.size(); ++i)
            ids[i] = m_Remapper.GetOrGenerateMemoryID(SerializedObjectIdentifier(fileIndex, local[i]));
    }
    else
    {
        for (size_t i = 0; i < local.size(); ++i)
            ids[i] = m_Remapper.GetOrGenerateMemoryID(SerializedObjectIdentifier(fileIndex, local[i]));
        CheckInstanceIDsLoaded(ids.data(), static_cast<int>(ids.size()));
    }

    std::unordered_set<SInt32> readHere;
    PushActiveFile(fileIndex);
    for (size_t i = 0; i < local.size(); ++i)
    {
        const SInt32 instanceID = ids[i];
        if (instanceID == 0 || !readHere.insert(instanceID).second)
            continue;
        {
            Mutex::AutoLock integrationLock(m_IntegrationMutex);
            if (m_OnDemandThreadLoadedObjects.count(instanceID) != 0)
                continue;
        }
        ReadIntoActivationQueue(file, fileIndex, local[i], instanceID, !reserveRange, false);
    }
    PopActiveFile();

    {
        Mutex::AutoLock integrationLock(m_IntegrationMutex);
        m_OnDemandThreadLoadedObjects.clear();
    }
    if (reserveRange)
        m_Remapper.ClearReservedRange();
    if (!wholeFile && outInstanceIDs != nullptr)
        std::copy(ids.begin(), ids.end(), outInstanceIDs);
    return 0;
}

void PersistentManager::AllowIntegrationWithTimeoutAndWait()
{
    SetAllowIntegration(true);
    for (;;)
    {
        {
            Mutex::AutoLock lock(m_IntegrationMutex);
            if (m_ThreadedObjectActivationQueue.empty())
                break;
        }
        Thread::Sleep(kIntegrationPollSeconds);
    }
    SetAllowIntegration(false);
}

void PersistentManager::SetAllowIntegration(bool allow)
{
    Mutex::AutoLock lock(m_IntegrationMutex);
    m_AllowIntegration.store(allow, std::memory_order_release);
}

void PersistentManager::CheckInstanceIDsLoaded(SInt32* instanceIDs, int count)
{
    if (instanceIDs == nullptr || count <= 0)
        return;
    {
        Mutex::AutoLock lock(m_IntegrationMutex);
        std::unordered_set<SInt32> queued;
        queued.reserve(m_ThreadedObjectActivationQueue.size());
        for (const ThreadedAwakeData& data : m_ThreadedObjectActivationQueue)
            queued.insert(data.instanceID);
        for (int i = 0; i < count; ++i)
        {
            if (queued.count(instanceIDs[i]) != 0)
                instanceIDs[i] = 0;
        }
    }
    Mutex::AutoLock lock(GetObjectCreationMutex());
    Object::CheckInstanceIDsLoaded(instanceIDs, count);
}

// ---- the main thread --------------------------------------------------------------------------------------

void PersistentManager::IntegrateThreadedObjects(float budgetSeconds)
{
    if (!m_AllowIntegration.load(std::memory_order_acquire))
        return;
    // Never wait for the loading thread here: it may hold the mutex for a moment.
    if (!m_IntegrationMutex.TryLock())
        return;
    bool held = true;
    if (m_ThreadedObjectActivationQueue.empty() || !m_AllowIntegration.load(std::memory_order_acquire))
    {
        m_IntegrationMutex.Unlock();
        return;
    }
    const IntegrationClock clock = m_IntegrationClock != nullptr ? m_IntegrationClock : &MonotonicSeconds;
    const double start = clock();
    for (;;)
    {
        ThreadedAwakeData& data = m_ThreadedObjectActivationQueue.front();
        if (!data.completed.load(std::memory_order_acquire))
        {
            QUELT_LOG("Stalling Integration because ThreadAwake for object is not completed",
                      kPersistentManagerSource, kLogModeError, data.instanceID);
            break;
        }
        Object* object = data.object;
        m_ThreadedObjectActivationQueue.pop_front();
        m_ActivationQueueLength.fetch_sub(1, std::memory_order_release);
        m_ThreadedObjectsIntegrated.fetch_add(1, std::memory_order_release);
        if (object != nullptr)
            Object::RegisterInstanceID(object);
        // The loading thread may append entries while the object wakes.
        m_IntegrationMutex.Unlock();
        held = false;
        if (object != nullptr)
            AwakeFromLoadQueue::PersistentManagerAwakeSingleObject(*object, nullptr, kDidLoadThreaded, false,
                                                                   nullptr);
        if (!m_IntegrationMutex.TryLock())
            break;
        held = true;
        // Permission may have been withdrawn while the lock was released (a level switch starts):
        // what is queued now may belong to the next level and must wait.
        if (!m_AllowIntegration.load(std::memory_order_acquire) || m_ThreadedObjectActivationQueue.empty() ||
            clock() - start > double(budgetSeconds))
            break;
    }
    // Only what this call holds: a failed try-lock above leaves nothing to release.
    if (held)
        m_IntegrationMutex.Unlock();
}

void PersistentManager::IntegrateAllThreadedObjects()
{
    // Main mutex first: waking may load objects on demand, and the loading thread takes the main mutex
    // before the integration mutex.
    Mutex::AutoLock mainLock(m_Mutex);
    Mutex::AutoLock lock(m_IntegrationMutex);
    AwakeFromLoadQueue queue;
    LockObjectCreation();
    queue.Reserve(m_ThreadedObjectActivationQueue.size());
    while (!m_ThreadedObjectActivationQueue.empty())
    {
        ThreadedAwakeData& data = m_ThreadedObjectActivationQueue.front();
        if (data.object != nullptr)
        {
            Object::RegisterInstanceIDNoLock(data.object);
            queue.Add(*data.object, data.oldType, data.didTypeTreeChange);
        }
        m_ThreadedObjectActivationQueue.pop_front();
        m_ActivationQueueLength.fetch_sub(1, std::memory_order_release);
    }
    UnlockObjectCreation();
    queue.PersistentManagerAwakeFromLoad(kDidLoadThreaded);
}
