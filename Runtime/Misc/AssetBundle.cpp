#include "Runtime/Misc/AssetBundle.h"

#include "Runtime/Misc/CompressedFileStream.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/QueltWebStream.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unistd.h>
#include <vector>

IMPLEMENT_CLASS(AssetBundle)
IMPLEMENT_OBJECT_SERIALIZE(AssetBundle)

namespace
{
const char* const kBundleSource = "Runtime/Misc/AssetBundleUtility";

// The names of the stream's published files, in name order (byte-wise): the first decides what the
// bundle is, and they register in that order.
std::vector<std::string> FileNames(QueltWebStream& stream)
{
    std::vector<std::string> names;
    for (const auto& entry : stream.GetFileStream().GetFiles())
        names.push_back(entry.first);
    return names;
}
} // namespace

AssetBundle::AssetBundle(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode)
{
    SetHideFlags(4);
}

namespace
{
// What a destroyed bundle leaves to take out of the persistent manager: its files, the stream whose
// blocks they read (one reference) and the lock that keeps its cache folder in use.
struct BundleFilesToUnload
{
    std::vector<std::string> names;
    QueltWebStream* stream = nullptr;
    int folderLock = -1;
};

std::mutex s_PendingUnloadsMutex;
std::vector<BundleFilesToUnload> s_PendingUnloads;

// The files leave the manager first; only then do their blocks and their folder go.
void UnloadNow(PersistentManager* manager, const BundleFilesToUnload& files)
{
    if (manager != nullptr)
    {
        for (const std::string& name : files.names)
            manager->UnloadStream(name);
    }
    if (files.stream != nullptr)
        files.stream->Release();
    if (files.folderLock >= 0)
        ::close(files.folderLock);
}
} // namespace

void UnloadPendingBundleFiles()
{
    std::vector<BundleFilesToUnload> pending;
    {
        std::lock_guard<std::mutex> lock(s_PendingUnloadsMutex);
        pending.swap(s_PendingUnloads);
    }
    PersistentManager* manager = GetPersistentManager();
    for (const BundleFilesToUnload& files : pending)
    {
        if (manager != nullptr)
            manager->Lock();
        UnloadNow(manager, files);
        if (manager != nullptr)
            manager->Unlock();
    }
}

AssetBundle::~AssetBundle()
{
    BundleFilesToUnload files;
    files.names = m_CachedFiles;
    files.folderLock = m_CachedFolderLock;
    // The files registered for this bundle read the stream's blocks: they leave with it, whichever way
    // the bundle is destroyed.
    if (m_Stream != nullptr && m_Stream->GetBundleInstanceID() == GetInstanceID())
    {
        const std::vector<std::string> streamFiles = FileNames(*m_Stream);
        files.names.insert(files.names.end(), streamFiles.begin(), streamFiles.end());
        m_Stream->SetBundleInstanceID(0);
    }
    files.stream = m_Stream;
    // A destructor runs under the object-creation lock, which comes after the persistent manager's lock:
    // it never waits for that lock. When another thread holds it, the files go at the next main-thread
    // step (UnloadPendingBundleFiles).
    PersistentManager* manager = GetPersistentManager();
    if (files.names.empty() || manager == nullptr || manager->GetMainMutex().TryLock())
    {
        UnloadNow(files.names.empty() ? nullptr : manager, files);
        if (!files.names.empty() && manager != nullptr)
            manager->Unlock();
        return;
    }
    std::lock_guard<std::mutex> lock(s_PendingUnloadsMutex);
    s_PendingUnloads.push_back(files);
}

AssetBundle::Range AssetBundle::GetPathRange(const std::string& path) const
{
    return m_Container.equal_range(ToLower(path));
}

void AssetBundle::SetStream(QueltWebStream* stream)
{
    if (stream != nullptr)
        stream->Retain();
    if (m_Stream != nullptr)
        m_Stream->Release();
    m_Stream = stream;
}

void AssetBundle::SetCachedFiles(const std::vector<std::string>& names, int folderLock)
{
    if (m_CachedFolderLock >= 0)
        ::close(m_CachedFolderLock);
    m_CachedFiles = names;
    m_CachedFolderLock = folderLock;
}

void AssetBundle::AddAsset(const std::string& path, Object* asset)
{
    AssetInfo info;
    info.asset = PPtr<Object>(asset);
    m_Container.insert(std::make_pair(ToLower(path), info));
}

void AssetBundle::SetMainAsset(Object* asset)
{
    m_MainAsset.asset = PPtr<Object>(asset);
}

AssetBundle* ExtractAssetBundle(WWW& request)
{
    if (!request.HasDownloadedOrMayBlock())
        return nullptr;
    request.BlockUntilDone();
    if (request.GetType() == WWW::kCachedRequest)
        return request.GetCachedAssetBundle();
    return ExtractAssetBundle(request.GetQueltWebStream(), request.GetUrl());
}

// The bundle object of a bundle's first file (file ID 1), or a new, empty bundle for a bundle of
// streamed scenes. The class is asked first: resolving file ID 1 of a streamed scene would load one of
// the scene's objects ahead of its level load.
static AssetBundle* BundleOfFirstFile(PersistentManager& manager, const std::string& firstName)
{
    Object* first = nullptr;
    if (manager.GetClassIDFromPathAndFileID(firstName, 1) == ClassID(AssetBundle))
        first = PPtr<Object>::FromInstanceID(manager.GetInstanceIDFromPathAndFileID(firstName, 1));
    if (first != nullptr && first->IsDerivedFrom(ClassID(AssetBundle)))
        return static_cast<AssetBundle*>(first);
    AssetBundle* bundle = static_cast<AssetBundle*>(Object::Produce(ClassID(AssetBundle)));
    bundle->Reset();
    bundle->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return bundle;
}

AssetBundle* ExtractAssetBundle(QueltWebStream* stream, const std::string& url)
{
    UnloadPendingBundleFiles();
    if (stream == nullptr)
    {
        QUELT_LOG("Failed to load asset bundle", kBundleSource, kLogModeError);
        return nullptr;
    }
    // A stream that failed never publishes a directory.
    const std::vector<std::string> names =
        stream->GetError() == nullptr ? FileNames(*stream) : std::vector<std::string>();
    if (names.empty())
    {
        QUELT_LOG("The quelt3d file is not a valid asset bundle.", kBundleSource, kLogModeError);
        return nullptr;
    }
    if (stream->GetBundleInstanceID() != 0)
    {
        Object* existing = Object::IDToPointer(stream->GetBundleInstanceID());
        if (existing != nullptr && existing->IsDerivedFrom(ClassID(AssetBundle)))
            return static_cast<AssetBundle*>(existing);
    }
    if (!BeginsWith(names.front(), "BuildPlayer-") && !BeginsWith(names.front(), "CustomAssetBundle"))
    {
        QUELT_LOG("The quelt3d file is not a valid asset bundle.", kBundleSource, kLogModeError);
        return nullptr;
    }

    PersistentManager& manager = *GetPersistentManager();
    const CompressedFileStream::Files& files = stream->GetFileStream().GetFiles();
    manager.Lock();
    for (const std::string& name : names)
    {
        if (manager.IsStreamLoaded(name))
        {
            manager.Unlock();
            const std::string message =
                "The asset bundle '" + url +
                "' can't be loaded because another asset bundle with the same files are "
                "already loaded";
            QUELT_LOG(message.c_str(), kBundleSource, kLogModeError);
            return nullptr;
        }
    }
    std::vector<std::string> registered;
    for (const std::string& name : names)
    {
        const CompressedFileStream::Data& data = files.find(name)->second;
        if (!manager.LoadMemoryBlockStream(name, data.blocks, data.start, static_cast<int>(data.end)))
        {
            // Files registered over blocks the stream frees with its last reference are not left behind.
            for (const std::string& done : registered)
                manager.UnloadStream(done);
            manager.Unlock();
            const std::string message =
                "The asset bundle '" + url +
                "' can't be loaded because it was not built with the right version or "
                "build target.";
            QUELT_LOG(message.c_str(), kBundleSource, kLogModeError);
            return nullptr;
        }
        registered.push_back(name);
    }
    manager.Unlock();

    AssetBundle* bundle = BundleOfFirstFile(manager, names.front());
    bundle->SetStream(stream);
    stream->SetBundleInstanceID(bundle->GetInstanceID());
    PreventCleanupInPlaymodeWorkaround(bundle);
    return bundle;
}

PreloadLevelOperation* PreloadLevelOperation::LoadAssetBundle(AssetBundle& bundle, const std::string& name)
{
    const AssetBundle::AssetInfo* info = nullptr;
    if (name.empty())
    {
        info = &bundle.GetMainAsset();
    }
    else
    {
        const AssetBundle::Range range = bundle.GetPathRange(name);
        if (range.first != range.second)
            info = &range.first->second;
    }
    PreloadLevelOperation* operation = new PreloadLevelOperation();
    operation->m_LoadingMode = kLoadAssetBundle;
    const std::vector<PPtr<Object>>& table = bundle.GetPreloadTable();
    const bool alive = info != nullptr && Object::IDToPointer(info->asset.GetInstanceID()) != nullptr;
    if (info == nullptr || alive || info->preloadSize <= 0)
    {
        operation->Finish();
        return operation;
    }
    // A run past the table (damaged data) loads what lies inside it.
    const size_t begin = static_cast<size_t>(std::max<SInt32>(info->preloadIndex, 0));
    const size_t end = std::min(table.size(), begin + static_cast<size_t>(info->preloadSize));
    for (size_t i = begin; i < end; ++i)
        operation->m_PreloadList.push_back(table[i].GetInstanceID());
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

void UnloadAssetBundleFiles(AssetBundle& bundle, bool unloadAllLoadedObjects)
{
    PreloadManager& preload = GetPreloadManager();
    preload.LockPreloading();
    QueltWebStream* stream = bundle.GetStream();
    const bool cached = !bundle.GetCachedFiles().empty();
    if (!cached && (stream == nullptr || stream->GetFileStream().GetType() != CompressedFileStream::kMemory))
    {
        ErrorString("Resource file has already been unloaded.");
        preload.UnlockPreloading();
        return;
    }
    // The bundle holds the stream, and may be its last holder: the blocks stay until the files are out.
    if (stream != nullptr)
        stream->Retain();
    const std::vector<std::string> names = cached ? bundle.GetCachedFiles() : FileNames(*stream);
    PersistentManager& manager = *GetPersistentManager();
    const SInt32 bundleID = bundle.GetInstanceID();
    for (const std::string& name : names)
    {
        if (unloadAllLoadedObjects)
            DestroyAllAtPath(name);
        else
            manager.RemoveObjectsFromPath(name);
    }
    // The bundle may have gone with its file's objects; otherwise it goes now, without loading.
    if (Object* left = Object::IDToPointer(bundleID))
    {
        LockObjectCreation();
        delete_object_internal(left);
        UnlockObjectCreation();
    }
    manager.Lock();
    for (const std::string& name : names)
        manager.UnloadStream(name);
    manager.Unlock();
    if (stream != nullptr)
        stream->Release();
    preload.UnlockPreloading();
}
