// Runtime/Serialize/PersistentManager.h
// `PersistentManager`: the one object that knows which objects live in which serialized file.
//
// * Files are known by a global file index (their place in the path table; assigned once, never
//   reused). Each index has a `StreamNameSpace`: the open SerializedFile ("stream"; opened lazily, closed
//   by the unload operations) and its resource images. A file that exists but fails to open is
//   reported once and then refused at every lookup until UnloadStream or a write of that path.
// * The `Remapper` gives every (file index, local ID) a stable, positive, even instance ID before the
//   object is loaded (2, 4, ... before DoneLoadingManagers, above 10000 afterwards) and maps IDs back.
// * References inside a file are (local file index, local ID): 0 is the file itself, k >= 1 its k-th
//   external reference. The active-file stack's top is the file being read or written; the two
//   conversions translate against it (they are installed as the persistent-manager hooks, so every
//   StreamedBinaryRead / Write with kReadWriteFromSerializedFile goes through them).
// * On-demand loading: a PPtr whose object is not live calls ReadObject (main thread), which reads the
//   object from its file, repairs it (CheckConsistency), then wakes it with AwakeFromLoad(kDidLoadFromDisk).
//
// Safety checks beyond the format's own (a file never yields a half object or a wrong one):
//   - objects of placeholder classes (Object::IsPlaceholderClass) are refused with an error naming the
//     class; they count as not available;
//   - a reference read from a file whose target is known (live, or listed in its file) to be of a class
//     that does not derive from the reference's class reads as null;
//   - with a reserved ID range, local IDs outside 1..m (m the range's largest local ID) resolve to 0,
//     and a range that would overflow the instance-ID space is refused.
//
// Locks (all recursive; order: main mutex, then the integration or file-set mutex, then the
// object-creation lock): the main mutex guards the path table, the streams and tables, the remapper,
// the path remapping and the active-file stack; the file-set mutex only the memory-or-cached path set;
// the integration mutex the activation queue and the on-demand set shared with threaded loading.
//
// The player's one subclass, PathNamePersistentManager (PathNamePersistentManager.h), names files by
// path. Exactly one instance exists; GetPersistentManager() returns it.
#pragma once
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/PersistentManagerHooks.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/MemoryPool.h"

#include <atomic>
#include <deque>
#include <list>
#include <map>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

class Object;
class TypeTree;

// An object's place: global file index and local identifier (its file ID). Ordered by file index, then
// local identifier, both signed.
struct SerializedObjectIdentifier
{
    SInt32 serializedFileIndex = 0;
    SInt32 localIdentifierInFile = 0;

    SerializedObjectIdentifier() = default;
    SerializedObjectIdentifier(SInt32 fileIndex, SInt32 localIdentifier)
        : serializedFileIndex(fileIndex), localIdentifierInFile(localIdentifier)
    {
    }
    bool operator<(const SerializedObjectIdentifier& other) const
    {
        if (serializedFileIndex != other.serializedFileIndex)
            return serializedFileIndex < other.serializedFileIndex;
        return localIdentifierInFile < other.localIdentifierInFile;
    }
    bool operator==(const SerializedObjectIdentifier& other) const
    {
        return serializedFileIndex == other.serializedFileIndex &&
               localIdentifierInFile == other.localIdentifierInFile;
    }
};

// A container allocator that takes single nodes from a MemoryPool when they fit its blocks and anything
// else from the heap (node sizes differ between standard libraries; the choice depends only on the
// request's size, so release always returns memory to where it came from).
template <class T> class PoolNodeAllocator
{
public:
    typedef T value_type;
    explicit PoolNodeAllocator(MemoryPool* pool) noexcept : m_Pool(pool) {}
    template <class U> PoolNodeAllocator(const PoolNodeAllocator<U>& other) noexcept : m_Pool(other.GetPool())
    {
    }

    T* allocate(size_t n)
    {
        if (n == 1 && sizeof(T) <= m_Pool->GetBlockSize())
        {
            void* block = m_Pool->Allocate();
            if (block == nullptr)
                throw std::bad_alloc();
            return static_cast<T*>(block);
        }
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* pointer, size_t n)
    {
        if (n == 1 && sizeof(T) <= m_Pool->GetBlockSize())
            m_Pool->Deallocate(pointer);
        else
            ::operator delete(pointer);
    }
    MemoryPool* GetPool() const { return m_Pool; }
    template <class U> bool operator==(const PoolNodeAllocator<U>& other) const
    {
        return m_Pool == other.GetPool();
    }
    template <class U> bool operator!=(const PoolNodeAllocator<U>& other) const
    {
        return m_Pool != other.GetPool();
    }

private:
    MemoryPool* m_Pool;
};

// The two-way map between persistent instance IDs and file identities.
class Remapper
{
public:
    Remapper();
    Remapper(const Remapper&) = delete;
    Remapper& operator=(const Remapper&) = delete;

    // The ID of the identifier, generated (highest memory ID + 2) when it is met for the first time.
    // Inside a reserved range's file the ID is start + 2 x local ID and nothing is stored; a local ID
    // outside 1..m of the range gives 0.
    SInt32 GetOrGenerateMemoryID(const SerializedObjectIdentifier& identifier);
    // The identifier of the ID; false (and (-1, 0)) when it has none.
    bool InstanceIDToSerializedObjectIdentifier(SInt32 instanceID,
                                                SerializedObjectIdentifier& identifier) const;
    // Forgets the ID in both maps.
    void Remove(SInt32 instanceID);
    // Forgets every ID of the file, appending them to `removed` (may be null).
    void RemoveCompletePathID(SInt32 fileIndex, std::vector<SInt32>* removed);
    // Inserts the IDs of the file whose objects are alive.
    void GetAllLoadedObjectsAtPath(SInt32 fileIndex, std::set<SInt32>& ids) const;

    // Reserves the IDs of a whole file: start = highest + 2, each object start + 2 x local ID for local
    // IDs 1..maxLocalID; the highest memory ID becomes the range's end. False (nothing changes) when
    // maxLocalID is negative or the range would leave the instance-ID space.
    bool ReserveRange(SInt32 fileIndex, SInt32 maxLocalID);
    // Drops the range (the raised highest memory ID stays); its IDs still name their file for
    // FileIndexReadFrom.
    void ClearReservedRange();
    // The file the ID's object was read from: its identity's file, or the file of a reserved range
    // (a level whose objects keep no identity once loaded) that held it; -1 for none.
    SInt32 FileIndexReadFrom(SInt32 instanceID) const;
    bool HasReservedRange() const { return m_ReservedFileIndex != -1; }
    SInt32 GetReservedStart() const { return m_ReservedStart; }
    SInt32 GetReservedEnd() const { return m_ReservedEnd; }
    bool IsInReservedRange(SInt32 instanceID) const
    {
        return HasReservedRange() && instanceID >= m_ReservedStart && instanceID <= m_ReservedEnd;
    }

    SInt32 GetHighestMemoryID() const { return m_HighestMemoryID; }
    // Raises the highest memory ID to `id` when it is lower.
    void RaiseHighestMemoryID(SInt32 id);
    size_t GetMappedCount() const { return m_IDToFile.size(); }

private:
    typedef std::pair<const SerializedObjectIdentifier, SInt32> FileToIDEntry;
    typedef std::pair<const SInt32, SerializedObjectIdentifier> IDToFileEntry;
    typedef std::map<SerializedObjectIdentifier, SInt32, std::less<SerializedObjectIdentifier>,
                     PoolNodeAllocator<FileToIDEntry>>
        FileToIDMap;
    typedef std::map<SInt32, SerializedObjectIdentifier, std::less<SInt32>, PoolNodeAllocator<IDToFileEntry>>
        IDToFileMap;

    MemoryPool m_Pool;
    FileToIDMap m_FileToID;
    IDToFileMap m_IDToFile;
    SInt32 m_HighestMemoryID = 0;
    SInt32 m_ReservedStart = 0;
    SInt32 m_ReservedEnd = 0;
    SInt32 m_ReservedMaxLocalID = 0;
    SInt32 m_ReservedFileIndex = -1;
    // Every range reserved before: (start, end, file index). IDs are never given out twice, so the
    // ranges never overlap.
    struct PastRange
    {
        SInt32 start, end, fileIndex;
    };
    std::vector<PastRange> m_PastRanges;
};

// One open file of the path table.
struct StreamNameSpace
{
    SerializedFile* stream = nullptr; // owned; null while closed
    SInt32 highestID = 0;
    ResourceImageGroup resourceImages; // owned, opened with the stream
    bool isCachedFile = false;         // opened from the download cache
    // The file exists but failed to open: it is not opened (nor reported) again until the path is
    // unloaded or written.
    bool refused = false;
};

// One entry of the activation queue (threaded loading hands objects to the main thread through it).
struct ThreadedAwakeData
{
    explicit ThreadedAwakeData(SInt32 id) : instanceID(id) {}
    SInt32 instanceID;
    TypeTree* oldType = nullptr;
    Object* object = nullptr;
    bool didTypeTreeChange = false;
    // Written last (release) by the loading thread, read with acquire by the main thread.
    std::atomic<bool> completed{false};
};

class PersistentManager
{
public:
    // `cacheCount`: read-cache blocks (16384 bytes each) of every file opened from disk or the cache.
    explicit PersistentManager(int cacheCount);
    virtual ~PersistentManager();
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // ---- naming (the subclass's) -------------------------------------------------------------------
    // The file index of the identifier's path / of the path; with `create` a new path gets the next
    // index (and an empty stream entry); -1 otherwise.
    virtual int InsertFileIdentifierInternal(const FileIdentifier& identifier, bool create) = 0;
    virtual int InsertPathNameInternal(const std::string& path, bool create) = 0;
    // The stored path name of the index (empty for an unknown index).
    virtual std::string PathIDToPathNameInternal(int fileIndex) = 0;
    virtual FileIdentifier PathIDToFileIdentifierInternal(int fileIndex) = 0;

    // ---- locking -----------------------------------------------------------------------------------
    void Lock() { m_Mutex.Lock(); }
    void Unlock() { m_Mutex.Unlock(); }
    Mutex& GetMainMutex() { return m_Mutex; }
    Mutex& GetIntegrationMutex() { return m_IntegrationMutex; }
    Mutex& GetFileSetMutex() { return m_MemoryLoadedOrCachedPathsMutex; }

    // ---- identities --------------------------------------------------------------------------------
    // The stable instance ID of (path, local ID); never fails.
    SInt32 GetInstanceIDFromPathAndFileID(const std::string& path, SInt32 localIdentifierInFile);
    // The class ID recorded in the file; -1 when the file cannot be opened or does not list the ID.
    int GetClassIDFromPathAndFileID(const std::string& path, SInt32 localIdentifierInFile);
    void GetLoadedInstanceIDsAtPath(const std::string& path, std::set<SInt32>& ids);
    // The path of the ID's file; empty when it has no file identity.
    std::string GetPathName(SInt32 instanceID);
    // The path of the file the ID's object was read from, also for a loaded level's objects, which
    // keep no file identity (Remapper::FileIndexReadFrom); empty for an object made at run time.
    std::string GetPathNameReadFrom(SInt32 instanceID);
    // The ID's local identifier in its file; 0 when it has no file identity.
    SInt32 GetLocalFileID(SInt32 instanceID);
    bool InstanceIDToSerializedObjectIdentifier(SInt32 instanceID, SerializedObjectIdentifier& identifier);
    // Forgets every ID of the path; false when the path is unknown.
    bool RemoveObjectsFromPath(const std::string& path);
    Remapper& GetRemapper() { return m_Remapper; }

    // ---- streams -----------------------------------------------------------------------------------
    // Callers hold Lock().
    bool IsStreamLoaded(const std::string& path);
    bool HasMemoryOrCachedSerializedFile(const std::string& path);
    // A file held in 102400-byte memory blocks: `offset` is its base offset, `length` goes to the block
    // reader.
    bool LoadMemoryBlockStream(const std::string& path, UInt8** blocks, int offset, int length);
    // A file of the download cache, read from `cacheFilePath` under the path name `path`.
    bool LoadCachedFile(const std::string& path, const std::string& cacheFilePath);
    // Closes the file (or forgets its refusal); loaded objects and instance IDs stay, and it reopens on
    // demand.
    void UnloadStream(const std::string& path);
    // Closes every file opened from disk and prints the counts.
    void UnloadNonDirtyStreams();
    // Adds the replacement unless the path has one; an empty replacement removes the path's entry.
    void SetPathRemap(const std::string& path, const std::string& replacement);
    std::string RemapToAbsolutePath(const std::string& path);
    // When on, the external references of files opened from then on resolve only to names of the path
    // remapping (the built-in resources) and to relative paths without ".." (files inside the current
    // directory, the player's data folder); any other (absolute, climbing out, empty) stays unresolved,
    // so references through it read as null, and prints one console line naming it. The player turns it
    // on; tools and tests that name their files by absolute paths leave it off.
    void SetExternalReferencesConfined(bool confined);
    // The open file of the path (opened if needed; the path is entered). Callers hold Lock().
    SerializedFile* GetSerializedFileInternal(const std::string& path);
    // The open file of the index (opened if needed), or null.
    SerializedFile* GetSerializedFileIndexInternal(int fileIndex);

    // ---- references (the active file) --------------------------------------------------------------
    void LocalSerializedObjectIdentifierToInstanceIDInternal(const LocalSerializedObjectIdentifier& local,
                                                             SInt32& instanceID);
    void InstanceIDToLocalSerializedObjectIdentifierInternal(SInt32 instanceID,
                                                             LocalSerializedObjectIdentifier& local);
    // Whether the ID's object is known to be of a class deriving from `classID`; true when it cannot be
    // told (no file identity, file not openable, not listed): such a reference fails when resolved.
    bool IsInstanceIDOfClassOrUnknown(SInt32 instanceID, int classID);
    // Main lock held: the file whose references the conversions translate.
    void PushActiveFile(int fileIndex) { m_ActiveNameSpace.push_back(fileIndex); }
    void PopActiveFile() { m_ActiveNameSpace.pop_back(); }
    int GetActiveFile() const { return m_ActiveNameSpace.empty() ? -1 : m_ActiveNameSpace.back(); }

    // ---- objects -----------------------------------------------------------------------------------
    bool IsObjectAvailable(SInt32 instanceID);
    // Main thread: loads the object on demand and wakes it (kDidLoadFromDisk); null when it cannot.
    Object* ReadObject(SInt32 instanceID);
    // Main thread: reads the object's fields again from its file, then wakes it (kDidLoadFromDisk).
    bool ReloadFromDisk(Object* object);
    void MakeObjectUnpersistent(SInt32 instanceID, UnpersistMode unpersistMode);
    // Raises the highest memory ID to 10000 and moves the run-time IDs (Object::DoneLoadingManagers).
    void DoneLoadingManagers();

    // ---- writing (the data builder) ----------------------------------------------------------------
    // Writes the objects, each of which must have a file identity in `pathName` (its instance ID from
    // GetInstanceIDFromPathAndFileID), as one serialized file; references to other files become external
    // references by path name. The path's stream is closed first (loaded objects stay). False, logging,
    // when an object belongs elsewhere or the write fails.
    bool WriteFile(const std::string& pathName, const std::vector<Object*>& objects,
                   const std::string& destination);
    bool WriteFileToMemory(const std::string& pathName, const std::vector<Object*>& objects,
                           std::vector<UInt8>& out);

    // ---- the activation queue (shared with threaded loading) ----------------------------------------
    // Appends an entry under the integration mutex and answers it (the list keeps it in place).
    ThreadedAwakeData* CreateThreadActivationQueueEntry(SInt32 instanceID);
    // Completes an entry after its read: records the type tree and flag, runs AwakeFromLoadThreaded on
    // the object (if any), then sets the completed flag.
    void SetupThreadActivationQueueObject(ThreadedAwakeData& data, TypeTree* oldType, bool didTypeTreeChange);
    // Main thread: takes a completed entry out of the queue, registers and wakes it (kDidLoadThreaded).
    Object* LoadFromActivationQueue(SInt32 instanceID);
    // True when the ID waits in the queue or was read on demand during the current bulk read.
    bool FindInActivationQueue(SInt32 instanceID);
    // The object of the ID's entry (possibly not complete yet), or null.
    Object* GetFromActivationQueue(SInt32 instanceID);
    bool HasThreadedObjectsToIntegrate();
    // How many queued objects the per-frame integration has woken so far: a wait can tell a step that
    // integrated from one that found the queue's front unfinished.
    size_t ThreadedObjectsIntegrated() const
    {
        return m_ThreadedObjectsIntegrated.load(std::memory_order_acquire);
    }

    // ---- threaded loading (ThreadedLoading.cpp) ------------------------------------------------------
    // Loading thread. Objects are read with kCreateObjectFromNonMainThread into the activation queue; the
    // main thread registers and wakes them later (IntegrateThreadedObjects / IntegrateAllThreadedObjects).
    //
    // Reads one object on demand (InstanceIDToObjectThreadSafe from the loading thread): the queued
    // object when the ID waits in the queue, else the object read from its file; null when it has no
    // file identity or its file cannot be opened.
    Object* ReadObjectThreaded(SInt32 instanceID);
    // Reads the listed objects that are neither alive nor queued; IDs without a file are skipped.
    void LoadObjectsThreaded(const SInt32* instanceIDs, int count);
    // Reads the listed local IDs of the file (count -1: all of them; the instance IDs then stay
    // internal and `outInstanceIDs` is not written). `outInstanceIDs` (may be null) receives each
    // object's instance ID, 0 for one that was alive or queued already. With `reserveRange` the file's
    // objects get the IDs start + 2 x local ID of a block reserved above the highest memory ID and lose
    // their file identity when the read ends. Answers 0, or 1 when the file cannot be opened or its
    // block of IDs would leave the instance-ID space (nothing is read then).
    int LoadFileCompletelyThreaded(const std::string& path, const SInt32* localIDs, SInt32* outInstanceIDs,
                                   int count, bool reserveRange);
    // Lets the main thread integrate and waits (0.1 s sleeps) until the queue is empty. Callers hold
    // neither the main nor the integration mutex.
    void AllowIntegrationWithTimeoutAndWait();
    // Replaces by 0 every listed ID that waits in the queue or whose object is alive.
    void CheckInstanceIDsLoaded(SInt32* instanceIDs, int count);
    // The allow-integration flag: AllowIntegrationWithTimeoutAndWait sets it for the time of its wait;
    // tests set it directly.
    void SetAllowIntegration(bool allow);

    // Main thread. Integrates queued objects one at a time in queue order, registering and waking each
    // (kDidLoadThreaded), until `budgetSeconds` of the integration clock have passed (tested after each
    // object); nothing while integration is not allowed or the loading thread holds the integration mutex.
    void IntegrateThreadedObjects(float budgetSeconds);
    // Registers the whole queue as one batch, then wakes it in the fixed order of kinds
    // (AwakeFromLoadQueue). Only while the loading thread is not reading.
    void IntegrateAllThreadedObjects();

    // The clock (seconds, any origin) the per-frame integration measures its budget with; null restores
    // the monotonic system clock. The player installs the time manager's time since start-up.
    typedef double (*IntegrationClock)();
    void SetIntegrationClock(IntegrationClock clock) { m_IntegrationClock = clock; }
    IntegrationClock GetIntegrationClock() const { return m_IntegrationClock; }

    // ---- stream table (for threaded loading and tools) ----------------------------------------------
    size_t GetStreamCount() const { return m_Streams.size(); }
    int GetReadCacheCount() const { return m_CacheCount; }

protected:
    // Appends an empty entry to the three per-file lists (called by the subclass for a new path).
    void AddStream();

    // Main lock held: opens the index's file if needed.
    StreamNameSpace* GetStreamNameSpaceInternal(int fileIndex);
    // Main lock held: the open file that holds `instanceID`, with `identifier` filled in; null when the
    // ID has no identity in a file or its file can not be opened.
    SerializedFile* FindObjectFileInternal(SInt32 instanceID, SerializedObjectIdentifier& identifier);
    void PostLoadStreamNameSpace(StreamNameSpace& stream, int fileIndex);
    void DestroyStream(int fileIndex);
    // The error, naming the class and the object, for a placeholder class met in a file; true when the
    // class is a placeholder.
    bool RefusePlaceholderClass(int classID, SInt32 instanceID, int fileIndex);

    // A deque: opening a file enters the paths of its external references, which appends entries while
    // callers hold a pointer to the file's own entry.
    std::deque<StreamNameSpace> m_Streams;
    std::vector<std::map<SInt32, SInt32>> m_GlobalToLocalNameSpace;
    std::vector<std::map<SInt32, SInt32>> m_LocalToGlobalNameSpace;
    Remapper m_Remapper;
    std::vector<std::pair<std::string, std::string>> m_PathRemap;
    bool m_ExternalReferencesConfined = false;
    int m_CacheCount;
    std::deque<int> m_ActiveNameSpace;
    std::set<std::string> m_MemoryLoadedOrCachedPaths;
    Mutex m_Mutex;
    Mutex m_IntegrationMutex;
    Mutex m_MemoryLoadedOrCachedPathsMutex;

    MemoryPool m_ActivationQueuePool;
    // Written by the loading thread under the integration mutex; the per-frame integration reads it first
    // without the mutex.
    std::atomic<bool> m_AllowIntegration{false};
    IntegrationClock m_IntegrationClock = nullptr;
    std::list<ThreadedAwakeData, PoolNodeAllocator<ThreadedAwakeData>> m_ThreadedObjectActivationQueue;
    // The queue's length, written with it under the integration mutex and read without it: the main
    // thread asks whether anything waits between every step of a load, and taking the mutex for that
    // stalled the loading thread's appends, one per object read.
    std::atomic<size_t> m_ActivationQueueLength{0};
    std::atomic<size_t> m_ThreadedObjectsIntegrated{0};
    std::set<SInt32> m_OnDemandThreadLoadedObjects;

    // While WriteFile runs: the file being written and its index (external references go there).
    SerializedFile* m_WriteTarget = nullptr;
    int m_WriteTargetIndex = -1;

private:
    // Main mutex held, file on the active-file stack: creates the entry (and, `onDemand`, enters the ID
    // in the on-demand set), reads the object (kCreateObjectFromNonMainThread) into its slot and completes
    // it; answers the object. Placeholder classes are refused (no entry).
    Object* ReadIntoActivationQueue(SerializedFile& file, int fileIndex, SInt32 localID, SInt32 instanceID,
                                    bool persistent, bool onDemand);
    bool WriteFileInternal(const std::string& pathName, const std::vector<Object*>& objects,
                           SerializedFile& file);
    // Whether an external reference's path may be opened while they are confined (see above).
    bool IsConfinedReferencePath(const std::string& path) const;
};

// The instance; null before construction and after destruction.
PersistentManager* GetPersistentManager();

// The path name of the built-in resources file (its objects get all hide flags, no version check).
extern const char* const kBuiltinResourcesPathName;
