/*
 * Ties instance IDs to objects in serialized files, and loads, reloads, writes and forgets those
 * objects. The Remapper turns an ID into a file index and a local ID; the index selects a stream,
 * opened on first use. References inside a file use that file's own numbering of other files, so
 * reads and writes push it as the active file and the name-space tables translate. Objects loaded
 * on a thread wait in the activation queue until LoadFromActivationQueue registers and wakes them.
 * m_Mutex guards the tables, m_IntegrationMutex the queue, and ReadObject takes them in that
 * order.
 */
#include "Runtime/Serialize/PersistentManager.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/ReferenceClassCheck.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace
{
const char* const kPersistentManagerSource = "Runtime/Serialize/PersistentManager";
const char* const kRemapperSource = "Runtime/Serialize/Remapper";

// Map nodes of the remapper and list nodes of the activation queue: three links and a colour word
// (or two links) plus the entry; the pools' blocks hold one node each.
constexpr int kRemapperBlockSize = static_cast<int>(4 * sizeof(void*) + 16);
constexpr int kActivationQueueBlockSize = static_cast<int>(2 * sizeof(void*) + sizeof(ThreadedAwakeData));
constexpr int kPoolBubbleSize = 0x4000;
constexpr size_t kReadCacheBlockSize = 16384;
constexpr SInt32 kManagersDoneHighestMemoryID = 10000;
constexpr UInt32 kStreamedFileOptions = kSerializedFileOptions;

PersistentManager* gPersistentManager = nullptr;

// ---- hooks ----------------------------------------------------------------------------------------------

Object* HookReadObject(int instanceID)
{
    // The hooks are plain functions and reach the manager through the global pointer, so each of
    // them must give a neutral answer while there is no manager.
    return gPersistentManager != nullptr ? gPersistentManager->ReadObject(instanceID) : nullptr;
}

Object* HookReadObjectThreaded(int instanceID)
{
    return gPersistentManager != nullptr ? gPersistentManager->ReadObjectThreaded(instanceID) : nullptr;
}

bool HookIsObjectAvailable(int instanceID)
{
    return gPersistentManager != nullptr && gPersistentManager->IsObjectAvailable(instanceID);
}

void HookMakeObjectUnpersistent(int instanceID, UnpersistMode mode)
{
    if (gPersistentManager != nullptr)
        gPersistentManager->MakeObjectUnpersistent(instanceID, mode);
}

void HookLocalToInstanceID(const LocalSerializedObjectIdentifier& local, SInt32& instanceID)
{
    if (gPersistentManager != nullptr)
        gPersistentManager->LocalSerializedObjectIdentifierToInstanceIDInternal(local, instanceID);
    else
        instanceID = 0;
}

void HookInstanceIDToLocal(SInt32 instanceID, LocalSerializedObjectIdentifier& local)
{
    if (gPersistentManager != nullptr)
        gPersistentManager->InstanceIDToLocalSerializedObjectIdentifierInternal(instanceID, local);
    else
        local = LocalSerializedObjectIdentifier();
}
} // namespace

const char* const kBuiltinResourcesPathName = "library/quelt default resources";

PersistentManager* GetPersistentManager()
{
    return gPersistentManager;
}

bool IsInstanceIDOfClassOrUnknown(SInt32 instanceID, int classID)
{
    // Without a manager the class cannot be looked up, so the answer is the one for an unknown ID:
    // true.
    return gPersistentManager == nullptr ||
           gPersistentManager->IsInstanceIDOfClassOrUnknown(instanceID, classID);
}

// ---- Remapper -------------------------------------------------------------------------------------------

Remapper::Remapper()
    : m_Pool(true, "Remapper pool", kRemapperBlockSize, kPoolBubbleSize),
      m_FileToID(std::less<SerializedObjectIdentifier>(), PoolNodeAllocator<FileToIDEntry>(&m_Pool)),
      m_IDToFile(std::less<SInt32>(), PoolNodeAllocator<IDToFileEntry>(&m_Pool))
{
}

// Gives the same ID for the same identifier as long as its entry exists. Objects of the reserved
// file get an ID computed from their local ID, with no map entry; others get one that is 2 above
// the highest so far.
SInt32 Remapper::GetOrGenerateMemoryID(const SerializedObjectIdentifier& identifier)
{
    if (HasReservedRange() && identifier.serializedFileIndex == m_ReservedFileIndex)
    {
        // IDs outside the reserved block would collide with other objects' IDs.
        const SInt32 local = identifier.localIdentifierInFile;
        if (local < 1 || local > m_ReservedMaxLocalID)
            return 0;
        // With m_ReservedStart at 10002, local ID 3 gives 10008.
        // InstanceIDToSerializedObjectIdentifier reverses it: (10008 - 10002) / 2 = 3.
        return m_ReservedStart + 2 * local;
    }
    auto found = m_FileToID.find(identifier);
    if (found != m_FileToID.end())
        return found->second;
    // Tested before the addition, because signed overflow is undefined. The 0 returned is the ID
    // of no object.
    if (m_HighestMemoryID > std::numeric_limits<SInt32>::max() - 2)
    {
        QUELT_LOG("The persistent instance IDs are used up.", kRemapperSource, kLogModeError);
        return 0;
    }
    m_HighestMemoryID += 2;
    // Both maps must change together, since the removing methods find the entry in one map through
    // the other.
    m_FileToID.emplace(identifier, m_HighestMemoryID);
    m_IDToFile.emplace(m_HighestMemoryID, identifier);
    return m_HighestMemoryID;
}

bool Remapper::InstanceIDToSerializedObjectIdentifier(SInt32 instanceID,
                                                      SerializedObjectIdentifier& identifier) const
{
    // IDs of the reserved file are computed and not entered in m_IDToFile, so they have to be
    // answered before the map is searched.
    if (IsInReservedRange(instanceID))
    {
        identifier = SerializedObjectIdentifier(m_ReservedFileIndex, (instanceID - m_ReservedStart) / 2);
        return true;
    }
    auto found = m_IDToFile.find(instanceID);
    if (found == m_IDToFile.end())
    {
        // A miss overwrites the output too, so no stale identifier is left in it.
        // GetStreamNameSpaceInternal answers the file index -1 with null.
        identifier = SerializedObjectIdentifier(-1, 0);
        return false;
    }
    identifier = found->second;
    return true;
}

void Remapper::Remove(SInt32 instanceID)
{
    auto found = m_IDToFile.find(instanceID);
    // An ID computed from the reserved range has no entry here, so removing it changes nothing.
    if (found == m_IDToFile.end())
        return;
    // This has to come first: its key is read from the node that the next line frees.
    m_FileToID.erase(found->second);
    m_IDToFile.erase(found);
}

void Remapper::RemoveCompletePathID(SInt32 fileIndex, std::vector<SInt32>* removed)
{
    // Relies on identifiers being ordered by file index first. All entries of one file then lie
    // between its lowest and highest possible local ID, and no other entries have to be visited.
    auto begin =
        m_FileToID.lower_bound(SerializedObjectIdentifier(fileIndex, std::numeric_limits<SInt32>::min()));
    auto end =
        m_FileToID.upper_bound(SerializedObjectIdentifier(fileIndex, std::numeric_limits<SInt32>::max()));
    for (auto i = begin; i != end;)
    {
        if (i->first.serializedFileIndex != fileIndex)
            QUELT_LOG("i->first.serializedFileIndex != serializedFileIndex", kRemapperSource, kLogModeError);
        if (removed != nullptr)
            removed->push_back(i->second);
        // The ID is read from i before i itself is erased, and the loop goes on from the position
        // that erase returns.
        m_IDToFile.erase(i->second);
        i = m_FileToID.erase(i);
    }
}

void Remapper::GetAllLoadedObjectsAtPath(SInt32 fileIndex, std::set<SInt32>& ids) const
{
    auto begin =
        m_FileToID.lower_bound(SerializedObjectIdentifier(fileIndex, std::numeric_limits<SInt32>::min()));
    auto end =
        m_FileToID.upper_bound(SerializedObjectIdentifier(fileIndex, std::numeric_limits<SInt32>::max()));
    for (auto i = begin; i != end; ++i)
    {
        // Having an identity does not mean being loaded, so an ID is collected only if a live
        // object answers to it.
        if (Object::IDToPointerThreadSafe(i->second) != nullptr)
            ids.insert(i->second);
    }
}

// Sets aside a block of IDs for one file, so that its objects' IDs can be computed. With a highest
// ID of 10000 and maxLocalID 3, the start is 10002, local IDs 1 to 3 stand for 10004, 10006 and
// 10008, and the end is 10008. The highest ID moves to that end, so generated IDs go on at 10010.
bool Remapper::ReserveRange(SInt32 fileIndex, SInt32 maxLocalID)
{
    if (maxLocalID < 0)
        return false;
    // Computed in 64 bits, so that a range too large for SInt32 is noticed and refused before any
    // member changes.
    const int64_t start = int64_t(m_HighestMemoryID) + 2;
    const int64_t end = start + 2 * int64_t(maxLocalID);
    if (end > std::numeric_limits<SInt32>::max())
        return false;
    m_ReservedStart = static_cast<SInt32>(start);
    m_ReservedEnd = static_cast<SInt32>(end);
    m_ReservedMaxLocalID = maxLocalID;
    m_ReservedFileIndex = fileIndex;
    m_HighestMemoryID = m_ReservedEnd;
    return true;
}

void Remapper::ClearReservedRange()
{
    // Once the range is closed, the computed IDs no longer resolve to an identifier. The record
    // lets FileIndexReadFrom still name the file they came from.
    if (HasReservedRange())
        m_PastRanges.push_back(PastRange{m_ReservedStart, m_ReservedEnd, m_ReservedFileIndex});
    m_ReservedStart = 0;
    m_ReservedEnd = 0;
    m_ReservedMaxLocalID = 0;
    m_ReservedFileIndex = -1;
}

SInt32 Remapper::FileIndexReadFrom(SInt32 instanceID) const
{
    SerializedObjectIdentifier identifier;
    if (InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return identifier.serializedFileIndex;
    // Asked only when the ID has no present identity. Ranges cannot overlap, since each starts
    // above the highest ID of its time, so the first match is the only one.
    for (const PastRange& range : m_PastRanges)
        if (instanceID >= range.start && instanceID <= range.end)
            return range.fileIndex;
    return -1;
}

void Remapper::RaiseHighestMemoryID(SInt32 id)
{
    // The value is only raised: lowering it would let IDs that are in use be handed out again.
    if (m_HighestMemoryID < id)
        m_HighestMemoryID = id;
}

// ---- PersistentManager: construction ------------------------------------------------------------------

PersistentManager::PersistentManager(int cacheCount)
    : m_CacheCount(cacheCount),
      m_ActivationQueuePool(true, "Remapper pool", kActivationQueueBlockSize, kPoolBubbleSize),
      m_ThreadedObjectActivationQueue(PoolNodeAllocator<ThreadedAwakeData>(&m_ActivationQueuePool))
{
    // Set before the hooks are installed, because they work through this pointer. When several
    // managers are constructed, the hooks reach the latest.
    gPersistentManager = this;
    PersistentManagerHooks hooks;
    hooks.readObject = &HookReadObject;
    hooks.isObjectAvailable = &HookIsObjectAvailable;
    hooks.makeObjectUnpersistent = &HookMakeObjectUnpersistent;
    hooks.localSerializedObjectIdentifierToInstanceID = &HookLocalToInstanceID;
    hooks.instanceIDToLocalSerializedObjectIdentifier = &HookInstanceIDToLocal;
    hooks.readObjectThreaded = &HookReadObjectThreaded;
    SetPersistentManagerHooks(hooks);
}

PersistentManager::~PersistentManager()
{
    {
        Mutex::AutoLock lock(m_Mutex);
        for (size_t i = 0; i < m_Streams.size(); ++i)
            DestroyStream(static_cast<int>(i));
        // A manager constructed later may have taken over the pointer and the hooks; then they are
        // not this one's to reset.
        if (gPersistentManager == this)
        {
            gPersistentManager = nullptr;
            SetPersistentManagerHooks(PersistentManagerHooks());
        }
    }
    Mutex::AutoLock lock(m_IntegrationMutex);
    // Objects read but never integrated are in no table: nobody else can free them.
    for (ThreadedAwakeData& data : m_ThreadedObjectActivationQueue)
        UnloadObject(data.object);
    m_ThreadedObjectActivationQueue.clear();
    m_ActivationQueueLength.store(0, std::memory_order_release);
    m_OnDemandThreadLoadedObjects.clear();
}

void PersistentManager::AddStream()
{
    // The three containers share the file index, so each new path must add one element to every
    // one of them.
    m_Streams.emplace_back();
    m_GlobalToLocalNameSpace.emplace_back();
    m_LocalToGlobalNameSpace.emplace_back();
}

// Closes the file of an index but keeps the index, so identities in the Remapper stay valid and a
// later look-up can open the file again. The name-space tables are cleared because they describe
// the closed file; PostLoadStreamNameSpace refills them. An index without an open stream is fine,
// since deleting null does nothing.
void PersistentManager::DestroyStream(int fileIndex)
{
    StreamNameSpace& stream = m_Streams[fileIndex];
    delete stream.stream;
    stream.stream = nullptr;
    DeleteResourceImages(stream.resourceImages);
    stream.isCachedFile = false;
    stream.refused = false;
    m_GlobalToLocalNameSpace[fileIndex].clear();
    m_LocalToGlobalNameSpace[fileIndex].clear();
}

// ---- identities ------------------------------------------------------------------------------------------

SInt32 PersistentManager::GetInstanceIDFromPathAndFileID(const std::string& path,
                                                         SInt32 localIdentifierInFile)
{
    // InsertPathNameInternal locks m_Mutex again in PathNamePersistentManager, so this mutex has
    // to allow nested locks by the same thread.
    Mutex::AutoLock lock(m_Mutex);
    const int fileIndex = InsertPathNameInternal(path, true);
    if (fileIndex < 0)
        return 0;
    // Nothing is opened here, so an ID can be had for a file that does not exist yet.
    // WriteFileInternal needs such IDs for the objects it writes.
    return m_Remapper.GetOrGenerateMemoryID(SerializedObjectIdentifier(fileIndex, localIdentifierInFile));
}

int PersistentManager::GetClassIDFromPathAndFileID(const std::string& path, SInt32 localIdentifierInFile)
{
    Mutex::AutoLock lock(m_Mutex);
    const int fileIndex = InsertPathNameInternal(path, true);
    SerializedFile* file = GetSerializedFileIndexInternal(fileIndex);
    // -1 stands both for a file that cannot be opened and for a local ID that the file does not
    // hold.
    if (file == nullptr || !file->IsAvailable(localIdentifierInFile))
        return -1;
    return file->GetClassID(localIdentifierInFile);
}

void PersistentManager::GetLoadedInstanceIDsAtPath(const std::string& path, std::set<SInt32>& ids)
{
    Mutex::AutoLock lock(m_Mutex);
    // Asked without creating, so that a query about an unknown path does not add an index for it.
    const int fileIndex = InsertPathNameInternal(path, false);
    if (fileIndex >= 0)
        m_Remapper.GetAllLoadedObjectsAtPath(fileIndex, ids);
}

bool PersistentManager::InstanceIDToSerializedObjectIdentifier(SInt32 instanceID,
                                                               SerializedObjectIdentifier& identifier)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier);
}

std::string PersistentManager::GetPathName(SInt32 instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return std::string();
    return PathIDToPathNameInternal(identifier.serializedFileIndex);
}

std::string PersistentManager::GetPathNameReadFrom(SInt32 instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    // Unlike GetPathName, this also answers for IDs from a reserved range that has been closed
    // since.
    const SInt32 fileIndex = m_Remapper.FileIndexReadFrom(instanceID);
    return fileIndex >= 0 ? PathIDToPathNameInternal(fileIndex) : std::string();
}

SInt32 PersistentManager::GetLocalFileID(SInt32 instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return 0;
    return identifier.localIdentifierInFile;
}

bool PersistentManager::RemoveObjectsFromPath(const std::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    const int fileIndex = InsertPathNameInternal(path, false);
    if (fileIndex < 0)
        return false;
    // Drops the identities only. The stream stays open and the loaded objects are not touched.
    m_Remapper.RemoveCompletePathID(fileIndex, nullptr);
    return true;
}

// ---- streams ---------------------------------------------------------------------------------------------

bool PersistentManager::IsStreamLoaded(const std::string& path)
{
    const int fileIndex = InsertPathNameInternal(path, false);
    // Reports whether a stream is open now and does not open one, unlike
    // GetSerializedFileInternal.
    return fileIndex >= 0 && m_Streams[fileIndex].stream != nullptr;
}

bool PersistentManager::HasMemoryOrCachedSerializedFile(const std::string& path)
{
    // The set has a mutex of its own, so this question need not wait for a load that is holding
    // m_Mutex.
    Mutex::AutoLock lock(m_MemoryLoadedOrCachedPathsMutex);
    return m_MemoryLoadedOrCachedPaths.count(path) != 0;
}

// Returns the slot of a file index and opens its file if that has not been done. Null means the
// index is out of range. A slot whose stream is null means the file has no name, does not exist or
// was refused, so callers have to test both pointers.
StreamNameSpace* PersistentManager::GetStreamNameSpaceInternal(int fileIndex)
{
    if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= m_Streams.size())
        return nullptr;
    StreamNameSpace& stream = m_Streams[fileIndex];
    if (stream.stream != nullptr || stream.refused)
        return &stream;
    const std::string pathName = PathIDToPathNameInternal(fileIndex);
    if (pathName.empty())
        return &stream;
    const std::string resolved = RemapToAbsolutePath(pathName);
    // The slot is not marked as refused here, so a file that appears later is found by a later
    // call.
    if (!IsFileCreated(resolved))
        return &stream;

    // The options follow the path name, not the resolved path: a remapped built-in file stays built-in.
    const UInt32 options =
        StrICmp(pathName, kBuiltinResourcesPathName) == 0 ? UInt32(kBuiltinResourcesFile) : 0u;
    SerializedFile* file = new SerializedFile();
    ResourceImageGroup images = OpenResourceImagesBeside(resolved);
    // The slot is filled only after the reader has accepted the file. On failure both the reader
    // and the images are deleted, and just the refused mark remains.
    if (!file->InitializeRead(resolved, images, kReadCacheBlockSize, static_cast<size_t>(m_CacheCount),
                              options))
    {
        // Every lookup into a damaged file would open and report it again (hundreds of times a second).
        delete file;
        DeleteResourceImages(images);
        stream.refused = true;
        return &stream;
    }
    stream.stream = file;
    stream.resourceImages = images;
    stream.isCachedFile = false;
    PostLoadStreamNameSpace(stream, fileIndex);
    return &stream;
}

SerializedFile* PersistentManager::FindObjectFileInternal(SInt32 instanceID,
                                                          SerializedObjectIdentifier& identifier)
{
    if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return nullptr;
    StreamNameSpace* stream = GetStreamNameSpaceInternal(identifier.serializedFileIndex);
    return stream != nullptr ? stream->stream : nullptr;
}

SerializedFile* PersistentManager::GetSerializedFileIndexInternal(int fileIndex)
{
    Mutex::AutoLock lock(m_Mutex);
    StreamNameSpace* stream = GetStreamNameSpaceInternal(fileIndex);
    return stream != nullptr ? stream->stream : nullptr;
}

SerializedFile* PersistentManager::GetSerializedFileInternal(const std::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    return GetSerializedFileIndexInternal(InsertPathNameInternal(path, true));
}

// Builds the tables between the file's own numbering of files and the global indices. Local number
// 0 is the file itself, and k is its k-th external, counted from 1. If the externals have the
// global indices 7 and 4, local 1 maps to 7 and local 2 to 4, and the other table maps them back.
void PersistentManager::PostLoadStreamNameSpace(StreamNameSpace& stream, int fileIndex)
{
    stream.highestID = std::max(stream.highestID, stream.stream->GetHighestID());
    // Copied: the externals are read while new paths are entered.
    const std::vector<FileIdentifier> externals = stream.stream->GetExternalRefs();
    for (size_t k = 1; k <= externals.size(); ++k)
    {
        if (m_ExternalReferencesConfined && !IsConfinedReferencePath(externals[k - 1].pathName))
        {
            // Left out of the tables: the references through it resolve to nothing.
            printf_console("The file %s references the file \"%s\", which is not inside the data folder; "
                           "references to it are missing\n",
                           PathIDToPathNameInternal(fileIndex).c_str(), externals[k - 1].pathName.c_str());
            // Skipping leaves a gap and does not renumber, since references in the data count
            // every external. With the second of three left out, the others keep the numbers 1 and
            // 3.
            continue;
        }
        // A path met for the first time gets its index here, but its file is not opened until
        // something in it is looked up.
        const int global = InsertFileIdentifierInternal(externals[k - 1], true);
        m_GlobalToLocalNameSpace[fileIndex][global] = static_cast<SInt32>(k);
        m_LocalToGlobalNameSpace[fileIndex][static_cast<SInt32>(k)] = global;
    }
    // Written after the loop, so that an external naming this same file cannot replace 0 as its
    // own local number.
    m_GlobalToLocalNameSpace[fileIndex][fileIndex] = 0;
    m_LocalToGlobalNameSpace[fileIndex][0] = fileIndex;
}

bool PersistentManager::LoadMemoryBlockStream(const std::string& path, UInt8** blocks, int offset, int length)
{
    Mutex::AutoLock lock(m_Mutex);
    const int fileIndex = InsertPathNameInternal(path, true);
    if (fileIndex < 0 || offset < 0 || length < 0)
        return false;
    // The new file is set up before the old stream is destroyed, so data that cannot be read
    // leaves the present stream in place.
    SerializedFile* file = new SerializedFile();
    if (!file->InitializeMemoryBlocks(RemapToAbsolutePath(path), blocks, static_cast<size_t>(length),
                                      static_cast<UInt32>(offset), kStreamedFileOptions))
    {
        delete file;
        return false;
    }
    DestroyStream(fileIndex);
    m_Streams[fileIndex].stream = file;
    PostLoadStreamNameSpace(m_Streams[fileIndex], fileIndex);
    // Taken while m_Mutex is held, as in LoadCachedFile, UnloadStream and WriteFileInternal. Code
    // that took the two in the opposite order could deadlock with these.
    Mutex::AutoLock fileSetLock(m_MemoryLoadedOrCachedPathsMutex);
    m_MemoryLoadedOrCachedPaths.insert(path);
    return true;
}

bool PersistentManager::LoadCachedFile(const std::string& path, const std::string& cacheFilePath)
{
    Mutex::AutoLock lock(m_Mutex);
    const int fileIndex = InsertPathNameInternal(path, true);
    if (fileIndex < 0)
        return false;
    // This is only logged. Loading goes on, and the open stream is replaced once the new file has
    // been read successfully.
    if (m_Streams[fileIndex].stream != nullptr)
        QUELT_LOG("Tryng to load a stream which is already loaded.", kPersistentManagerSource, kLogModeError);
    if (!IsFileCreated(cacheFilePath))
        return false;
    SerializedFile* file = new SerializedFile();
    if (!file->InitializeRead(cacheFilePath, ResourceImageGroup(), kReadCacheBlockSize,
                              static_cast<size_t>(m_CacheCount), kStreamedFileOptions))
    {
        delete file;
        return false;
    }
    DestroyStream(fileIndex);
    StreamNameSpace& stream = m_Streams[fileIndex];
    stream.stream = file;
    // Tells UnloadNonDirtyStreams to keep this stream. Once closed, the slot would be opened from
    // its own path and not from cacheFilePath, which is not stored in the slot.
    stream.isCachedFile = true;
    PostLoadStreamNameSpace(stream, fileIndex);
    Mutex::AutoLock fileSetLock(m_MemoryLoadedOrCachedPathsMutex);
    m_MemoryLoadedOrCachedPaths.insert(path);
    return true;
}

void PersistentManager::UnloadStream(const std::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    const int fileIndex = InsertPathNameInternal(path, false);
    if (fileIndex < 0)
        return;
    // Unloading also forgets a refusal: the file may have been replaced.
    m_Streams[fileIndex].refused = false;
    // The refused mark has to be cleared above this test, because a refused slot has no stream and
    // leaves here.
    if (m_Streams[fileIndex].stream == nullptr)
        return;
    DestroyStream(fileIndex);
    Mutex::AutoLock fileSetLock(m_MemoryLoadedOrCachedPathsMutex);
    m_MemoryLoadedOrCachedPaths.erase(path);
}

// Closes the streams that can be opened again by path. Streams from memory blocks or cache files
// are kept, since a look-up by path would not find their data. Identities and loaded objects are
// not touched, so the next look-up in a closed file opens it again.
void PersistentManager::UnloadNonDirtyStreams()
{
    Mutex::AutoLock lock(m_Mutex);
    int closed = 0;
    int kept = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        StreamNameSpace& stream = m_Streams[i];
        if (stream.stream == nullptr)
            continue;
        if (stream.stream->IsMemoryBlocks() || stream.isCachedFile)
        {
            ++kept;
            continue;
        }
        DestroyStream(static_cast<int>(i));
        ++closed;
    }
    printf_console("Unloading %d Unused Serialized files (Serialized files now loaded: %d / Dirty serialized "
                   "files: %d)\n",
                   closed, kept, 0);
}

namespace
{
// The ordering of m_PathRemap. Insertions and binary searches have to use the same one, or
// existing entries would be missed.
bool PathLessIgnoringCase(const std::pair<std::string, std::string>& entry, const std::string& path)
{
    return StrICmp(entry.first, path) < 0;
}
} // namespace

void PersistentManager::SetPathRemap(const std::string& path, const std::string& replacement)
{
    Mutex::AutoLock lock(m_Mutex);
    // Gives the entry for the path or, if there is none, the place where inserting keeps the list
    // sorted.
    auto found = std::lower_bound(m_PathRemap.begin(), m_PathRemap.end(), path, &PathLessIgnoringCase);
    const bool exists = found != m_PathRemap.end() && StrICmp(found->first, path) == 0;
    if (replacement.empty())
    {
        // An empty replacement means removal, and removing a path that has no entry does nothing.
        if (exists)
            m_PathRemap.erase(found);
        return;
    }
    if (!exists)
        m_PathRemap.insert(found, std::make_pair(path, replacement));
}

void PersistentManager::SetExternalReferencesConfined(bool confined)
{
    Mutex::AutoLock lock(m_Mutex);
    // Applies to files opened from now on; the tables of streams already open are not rebuilt.
    m_ExternalReferencesConfined = confined;
}

// Decides by text alone whether a file may name this path as an external. A path with a remap
// entry is accepted as it stands. Any other must be non-empty and relative, with no zero character
// and no ".." segment.
bool PersistentManager::IsConfinedReferencePath(const std::string& path) const
{
    auto found = std::lower_bound(m_PathRemap.begin(), m_PathRemap.end(), path, &PathLessIgnoringCase);
    if (found != m_PathRemap.end() && StrICmp(found->first, path) == 0)
        return true;
    // C functions would end the name at a zero character, so the name checked here and the one
    // opened could differ.
    if (path.empty() || path[0] == '/' || path.find('\0') != std::string::npos)
        return false;
    // Compares whole segments between slashes: "a/../b" is refused at its second segment, while
    // "a/..b" passes. After the last segment start becomes size + 1, which ends the loop before
    // compare could be given a position out of range.
    for (size_t start = 0; start <= path.size();)
    {
        const size_t end = std::min(path.find('/', start), path.size());
        if (path.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

std::string PersistentManager::RemapToAbsolutePath(const std::string& path)
{
    auto found = std::lower_bound(m_PathRemap.begin(), m_PathRemap.end(), path, &PathLessIgnoringCase);
    if (found != m_PathRemap.end() && StrICmp(found->first, path) == 0)
        return found->second;
    return PathToAbsolutePath(path);
}

// ---- references ------------------------------------------------------------------------------------------

void PersistentManager::LocalSerializedObjectIdentifierToInstanceIDInternal(
    const LocalSerializedObjectIdentifier& local, SInt32& instanceID)
{
    // Set first, so that each early return leaves the null reference.
    instanceID = 0;
    // A local file number has a meaning only relative to one file, so the caller must have pushed
    // the file being read, as ReadObject does.
    const int top = GetActiveFile();
    if (local.localIdentifierInFile == 0 || top < 0)
        return;
    int globalFile = top;
    if (local.localSerializedFileIndex != 0)
    {
        const std::map<SInt32, SInt32>& table = m_LocalToGlobalNameSpace[top];
        auto found = table.find(local.localSerializedFileIndex);
        // An external that PostLoadStreamNameSpace left out has no entry, so a reference through
        // it stays 0.
        if (found == table.end())
            return;
        globalFile = found->second;
    }
    // Makes an ID without opening the target file, so resolving a reference does not load the file
    // it points into.
    instanceID =
        m_Remapper.GetOrGenerateMemoryID(SerializedObjectIdentifier(globalFile, local.localIdentifierInFile));
}

void PersistentManager::InstanceIDToLocalSerializedObjectIdentifierInternal(
    SInt32 instanceID, LocalSerializedObjectIdentifier& local)
{
    local = LocalSerializedObjectIdentifier();
    const int top = GetActiveFile();
    SerializedObjectIdentifier identifier;
    if (instanceID == 0 || top < 0 ||
        !m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return;
    const int global = identifier.serializedFileIndex;
    std::map<SInt32, SInt32>& globalToLocal = m_GlobalToLocalNameSpace[top];
    SInt32 localFile = 0;
    if (global != top)
    {
        auto found = globalToLocal.find(global);
        if (found != globalToLocal.end())
            localFile = found->second;
        else
        {
            // During WriteFileInternal the externals belong to the file being written, which is
            // not in m_Streams. At other times they go to the open stream of the active file;
            // without one the result stays the empty reference.
            SerializedFile* target =
                m_WriteTarget != nullptr && m_WriteTargetIndex == top ? m_WriteTarget : m_Streams[top].stream;
            if (target == nullptr)
                return;
            target->AddExternalRef(PathIDToFileIdentifierInternal(global));
            // Local numbers count from 1, so the list's length after the addition is the number of
            // the new entry: with two externals present, the third gets 3.
            localFile = static_cast<SInt32>(target->GetExternalRefs().size());
            // Both tables are filled, so that the next reference to the same file reuses this
            // number and adds no second external.
            globalToLocal[global] = localFile;
            m_LocalToGlobalNameSpace[top][localFile] = global;
        }
    }
    local.localSerializedFileIndex = localFile;
    local.localIdentifierInFile = identifier.localIdentifierInFile;
}

bool PersistentManager::IsInstanceIDOfClassOrUnknown(SInt32 instanceID, int classID)
{
    // A loaded object answers for itself, without taking m_Mutex or opening its file.
    if (Object* object = Object::IDToPointerThreadSafe(instanceID))
        return object->IsDerivedFrom(classID);
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    SerializedFile* file = FindObjectFileInternal(instanceID, identifier);
    // True also covers the unknown case, so a caller must not take it as proof that the object
    // exists.
    if (file == nullptr || !file->IsAvailable(identifier.localIdentifierInFile))
        return true;
    return Object::IsDerivedFromClassID(file->GetClassID(identifier.localIdentifierInFile), classID);
}

// ---- objects ---------------------------------------------------------------------------------------------

bool PersistentManager::RefusePlaceholderClass(int classID, SInt32 instanceID, int fileIndex)
{
    // A true result tells the caller not to read the object. Classes that are not placeholders
    // leave here, before the file is looked up.
    if (!Object::IsPlaceholderClass(classID))
        return false;
    // Reported once: the file remembers the object as refused.
    SerializedObjectIdentifier identifier;
    if (SerializedFile* file = FindObjectFileInternal(instanceID, identifier))
    {
        if (file->IsRefused(identifier.localIdentifierInFile))
            return true;
        file->RefuseObject(identifier.localIdentifierInFile);
    }
    QUELT_LOG("The object " + std::to_string(instanceID) + " in '" + PathIDToPathNameInternal(fileIndex) +
                  "' is of the class " + Object::ClassIDToString(classID) + " (" + std::to_string(classID) +
                  "), which this player can not load; it stays unloaded.",
              kPersistentManagerSource, kLogModeError, instanceID);
    return true;
}

bool PersistentManager::IsObjectAvailable(SInt32 instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    // A queued object counts as available without a look at its file.
    if (FindInActivationQueue(instanceID))
        return true;
    SerializedObjectIdentifier identifier;
    SerializedFile* file = FindObjectFileInternal(instanceID, identifier);
    if (file == nullptr || !file->IsAvailable(identifier.localIdentifierInFile) ||
        file->IsRefused(identifier.localIdentifierInFile))
        return false;
    const int classID = file->GetClassID(identifier.localIdentifierInFile);
    const Object::RTTI* rtti = Object::ClassIDToRTTI(classID);
    // Data on disk is not enough: a class without type information, an abstract class or a
    // placeholder cannot be made into an object.
    return rtti != nullptr && !rtti->isAbstract && !rtti->isPlaceholder;
}

Object* PersistentManager::ReadObject(SInt32 instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    // An object that a thread has loaded must be taken from the queue, as reading it again would
    // produce a second object with the same ID. If its entry is not completed yet, the result is
    // null.
    if (FindInActivationQueue(instanceID))
        return LoadFromActivationQueue(instanceID);

    SerializedObjectIdentifier identifier;
    SerializedFile* file = FindObjectFileInternal(instanceID, identifier);
    if (file == nullptr)
        return nullptr;
    const int fileIndex = identifier.serializedFileIndex;
    const SInt32 localID = identifier.localIdentifierInFile;
    if (file->IsAvailable(localID) &&
        RefusePlaceholderClass(file->GetClassID(localID), instanceID, fileIndex))
        return nullptr;

    Object* object = nullptr;
    // References in the data are resolved against the active file, so push and pop have to enclose
    // the read.
    PushActiveFile(fileIndex);
    file->ReadObject(localID, instanceID, kCreateObjectDefault, true, nullptr, nullptr, object);
    PopActiveFile();
    // Waking comes after the pop, so whatever it resolves or loads starts from the caller's active
    // file and not from this one.
    if (object != nullptr)
        AwakeFromLoadQueue::PersistentManagerAwakeSingleObject(*object, nullptr, kDidLoadFromDisk, false,
                                                               nullptr);
    return object;
}

bool PersistentManager::ReloadFromDisk(Object* object)
{
    if (object == nullptr)
        return false;
    Mutex::AutoLock lock(m_Mutex);
    const SInt32 instanceID = object->GetInstanceID();
    SerializedObjectIdentifier identifier;
    // This look-up needs no file. It separates an object without any identity from one whose file
    // or data is gone, which gets its own message below.
    if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
    {
        QUELT_LOG("Trying to reload asset from disk that is not stored on disk", kPersistentManagerSource,
                  kLogModeError, instanceID);
        return false;
    }
    const int fileIndex = identifier.serializedFileIndex;
    SerializedFile* file = FindObjectFileInternal(instanceID, identifier);
    const SInt32 localID = identifier.localIdentifierInFile;
    if (file == nullptr || !file->IsAvailable(localID))
    {
        QUELT_LOG("Trying to reload asset but can't find object on disk", kPersistentManagerSource,
                  kLogModeError, instanceID);
        return false;
    }
    if (RefusePlaceholderClass(file->GetClassID(localID), instanceID, fileIndex))
        return false;
    // The data must describe an object of this class; another class's bytes would be misread.
    if (file->GetClassID(localID) != object->GetClassID())
    {
        QUELT_LOG("Trying to reload asset but the object on disk is of another class",
                  kPersistentManagerSource, kLogModeError, instanceID);
        return false;
    }
    PushActiveFile(fileIndex);
    const bool whole =
        file->ReadObject(localID, instanceID, kCreateObjectDefault, true, nullptr, nullptr, object);
    PopActiveFile();
    // A cut read has been reported by the reader; the object is not woken as if it were whole.
    if (!whole)
        return false;
    AwakeFromLoadQueue::PersistentManagerAwakeSingleObject(*object, nullptr, kDidLoadFromDisk, false,
                                                           nullptr);
    return true;
}

void PersistentManager::MakeObjectUnpersistent(SInt32 instanceID, UnpersistMode unpersistMode)
{
    Object* object = Object::IDToPointerThreadSafe(instanceID);
    // A loaded object that is not persistent has nothing to undo. With no loaded object the work
    // goes on, since the ID may still have an identity to remove.
    if (object != nullptr && !object->IsPersistent())
        return;
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    // Has to come before Remove, because the file is found through the identity that Remove
    // deletes.
    if (unpersistMode != kDontDestroyFromFile)
        if (SerializedFile* file = FindObjectFileInternal(instanceID, identifier))
            file->DestroyObject(identifier.localIdentifierInFile);
    m_Remapper.Remove(instanceID);
    if (object != nullptr)
        object->SetIsPersistent(false);
}

void PersistentManager::DoneLoadingManagers()
{
    {
        Mutex::AutoLock lock(m_Mutex);
        // If the highest ID is still below 10000, the next generated one is 10002. A higher value
        // stays as it is.
        m_Remapper.RaiseHighestMemoryID(kManagersDoneHighestMemoryID);
    }
    // Called after the inner block has released m_Mutex, so that work does not run under this
    // function's lock.
    Object::DoneLoadingManagers();
}

// ---- writing ---------------------------------------------------------------------------------------------

bool PersistentManager::WriteFileInternal(const std::string& pathName, const std::vector<Object*>& objects,
                                          SerializedFile& file)
{
    // The caller must hold m_Mutex, as WriteFile and WriteFileToMemory do, because the tables and
    // m_WriteTarget are shared state.
    const int fileIndex = InsertPathNameInternal(pathName, true);
    // Tried before DestroyStream, so a writer that cannot start leaves the open stream as it was.
    if (fileIndex < 0 || !file.InitializeWrite(0))
        return false;
    // The tables of the index describe the file being written from here on; the file on disk rebuilds
    // them when it is opened.
    DestroyStream(fileIndex);
    {
        Mutex::AutoLock fileSetLock(m_MemoryLoadedOrCachedPathsMutex);
        m_MemoryLoadedOrCachedPaths.erase(pathName);
    }
    // At the start the file knows only itself, as number 0.
    // InstanceIDToLocalSerializedObjectIdentifierInternal adds the others when a reference to them
    // is written.
    m_GlobalToLocalNameSpace[fileIndex][fileIndex] = 0;
    m_LocalToGlobalNameSpace[fileIndex][0] = fileIndex;

    // From here until the reset below, new externals go into this file. Target and index are set
    // together because the index is compared with the active file.
    m_WriteTarget = &file;
    m_WriteTargetIndex = fileIndex;
    PushActiveFile(fileIndex);
    bool success = true;
    for (Object* object : objects)
    {
        SerializedObjectIdentifier identifier;
        // An object is stored under the local ID of its identity, so it must already have one in
        // this very file, for instance from GetInstanceIDFromPathAndFileID. A null entry fails in
        // the same way and is logged with ID 0.
        if (object == nullptr ||
            !m_Remapper.InstanceIDToSerializedObjectIdentifier(object->GetInstanceID(), identifier) ||
            identifier.serializedFileIndex != fileIndex)
        {
            QUELT_LOG("Can not write an object into '" + pathName + "': it has no identity in that file.",
                      kPersistentManagerSource, kLogModeError,
                      object != nullptr ? object->GetInstanceID() : 0);
            success = false;
            break;
        }
        if (!file.WriteObject(*object, identifier.localIdentifierInFile))
        {
            success = false;
            break;
        }
    }
    // Reached after a failure too: the loop breaks and does not return, so the active file, the
    // write target and the tables are reset in either case.
    PopActiveFile();
    m_WriteTarget = nullptr;
    m_WriteTargetIndex = -1;
    m_GlobalToLocalNameSpace[fileIndex].clear();
    m_LocalToGlobalNameSpace[fileIndex].clear();
    return success;
}

bool PersistentManager::WriteFile(const std::string& pathName, const std::vector<Object*>& objects,
                                  const std::string& destination)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedFile file;
    // The destination is written only after all objects have been written into the file object; a
    // failure before that does not touch it.
    return WriteFileInternal(pathName, objects, file) && file.WriteFile(destination);
}

bool PersistentManager::WriteFileToMemory(const std::string& pathName, const std::vector<Object*>& objects,
                                          std::vector<UInt8>& out)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedFile file;
    return WriteFileInternal(pathName, objects, file) && file.WriteToMemory(out);
}

// ---- the activation queue ------------------------------------------------------------------------------

ThreadedAwakeData* PersistentManager::CreateThreadActivationQueueEntry(SInt32 instanceID)
{
    Mutex::AutoLock lock(m_IntegrationMutex);
    m_ThreadedObjectActivationQueue.emplace_back(instanceID);
    m_ActivationQueueLength.fetch_add(1, std::memory_order_release);
    // List nodes do not move when others are added or erased, so the loading code can keep this
    // pointer until LoadFromActivationQueue erases the entry or the manager is destroyed.
    return &m_ThreadedObjectActivationQueue.back();
}

void PersistentManager::SetupThreadActivationQueueObject(ThreadedAwakeData& data, TypeTree* oldType,
                                                         bool didTypeTreeChange)
{
    // An entry without an object is completed as well, so that LoadFromActivationQueue can drop it
    // and need not report it as unfinished.
    if (data.object != nullptr)
    {
        data.oldType = oldType;
        data.didTypeTreeChange = didTypeTreeChange;
        data.object->AwakeFromLoadThreaded();
    }
    // Has to be the last step. The release store pairs with the acquire load in
    // LoadFromActivationQueue, so a thread that sees true also sees the object and all that was
    // written to it before.
    data.completed.store(true, std::memory_order_release);
}

// Ends the threaded load of one object: takes it out of the queue, registers its ID and wakes it.
// Returns null if the ID is not queued, if its entry is not completed or if the entry has no
// object. An entry that is not completed stays in the queue for a later call.
Object* PersistentManager::LoadFromActivationQueue(SInt32 instanceID)
{
    Object* object = nullptr;
    {
        Mutex::AutoLock lock(m_IntegrationMutex);
        auto found = std::find_if(
            m_ThreadedObjectActivationQueue.begin(), m_ThreadedObjectActivationQueue.end(),
            [instanceID](const ThreadedAwakeData& data) { return data.instanceID == instanceID; });
        if (found == m_ThreadedObjectActivationQueue.end())
            return nullptr;
        if (!found->completed.load(std::memory_order_acquire))
        {
            QUELT_LOG(
                "Internal thread activation error. Activating object that has not been fully thread loaded.",
                kPersistentManagerSource, kLogModeError, instanceID);
            return nullptr;
        }
        // Copied out first, because the erase destroys the entry.
        object = found->object;
        m_ThreadedObjectActivationQueue.erase(found);
        m_ActivationQueueLength.fetch_sub(1, std::memory_order_release);
        // Registered before the lock is released, so a thread that takes this lock does not find
        // the object gone from the queue and not yet registered.
        if (object != nullptr)
            Object::RegisterInstanceID(object);
    }
    // Waking runs without m_IntegrationMutex, so loading threads can add entries in the meantime.
    if (object != nullptr)
        AwakeFromLoadQueue::PersistentManagerAwakeSingleObject(*object, nullptr, kDidLoadThreaded, false,
                                                               nullptr);
    return object;
}

bool PersistentManager::FindInActivationQueue(SInt32 instanceID)
{
    Mutex::AutoLock lock(m_IntegrationMutex);
    // These IDs count as found even when the queue has no entry for them. LoadFromActivationQueue
    // searches the queue alone and returns null for such an ID.
    if (m_OnDemandThreadLoadedObjects.count(instanceID) != 0)
        return true;
    for (const ThreadedAwakeData& data : m_ThreadedObjectActivationQueue)
    {
        if (data.instanceID == instanceID)
            return true;
    }
    return false;
}

Object* PersistentManager::GetFromActivationQueue(SInt32 instanceID)
{
    Mutex::AutoLock lock(m_IntegrationMutex);
    for (const ThreadedAwakeData& data : m_ThreadedObjectActivationQueue)
    {
        // Hands out the object without removing or waking it, and without asking whether its entry
        // is completed. Null means either no entry or an entry that has no object.
        if (data.instanceID == instanceID)
            return data.object;
    }
    return nullptr;
}

bool PersistentManager::HasThreadedObjectsToIntegrate()
{
    // Reads the counter without the lock, so it is cheap to ask often. The answer may be out of
    // date when it is used; LoadFromActivationQueue searches again under the lock.
    return m_ActivationQueueLength.load(std::memory_order_acquire) != 0;
}
