/*
 * Loads a cached asset bundle in two steps. Perform reads the list of file names, registers them
 * with the persistent manager as one all-or-nothing set, and finds or creates the bundle object.
 * IntegrateMainThread then wakes that object and publishes its instance ID. The steps communicate
 * through m_Bundle, which stays null after a failure, while m_Registered tracks the files that a
 * failed load must take back.
 */
#include "Runtime/Misc/AsyncCachedQueltWebStream.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/CompressedFileStream.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

AsyncCachedQueltWebStream::AsyncCachedQueltWebStream(const std::string& url, int version)
    : m_Url(url), m_Version(version)
{
}

AsyncCachedQueltWebStream::~AsyncCachedQueltWebStream() = default;

// Uses the manager without a null check, so Perform calls it only after its own check. Clearing
// the list makes a second call do nothing.
void AsyncCachedQueltWebStream::UnloadRegistered()
{
    PersistentManager& manager = *GetPersistentManager();
    for (const std::string& name : m_Registered)
        manager.UnloadStream(name);
    m_Registered.clear();
}

void AsyncCachedQueltWebStream::Perform()
{
    SetProgress(1.0f);
    std::string user, password;
    const std::string shownUrl = SplitUrlCredentials(m_Url, &user, &password);
    const std::string folder =
        GetCachingManager().GetCurrentCache().GetFolder(Cache::BundleFolderName(m_Url, m_Version), false);
    if (folder.empty())
    {
        m_Error = "Cannot find cache folder for " + shownUrl;
        return;
    }
    int lastUse = 0;
    std::vector<std::string> names;
    // The names come from a file on disk: each must be a plain name inside the folder.
    if (!CachingManager::ReadInfoFile(folder, &lastUse, &names) || names.empty() ||
        !std::all_of(names.begin(), names.end(), IsBundleFileNameAllowed))
    {
        m_Error = "Could not read __info file.";
        return;
    }
    CachingManager::WriteInfoFile(folder, names);

    PersistentManager* persistentManager = GetPersistentManager();
    if (persistentManager == nullptr)
    {
        m_Error = "Cannot load cached AssetBundle.";
        return;
    }
    PersistentManager& manager = *persistentManager;
    // One lock spans both the loaded check and the registration, so no other thread can claim a
    // name between them.
    manager.Lock();
    for (const std::string& name : names)
    {
        if (manager.IsStreamLoaded(name))
        {
            // The rollback comes before Unlock, so other threads never see a partial set: if the
            // third of three names is refused, the first two are unloaded here.
            UnloadRegistered();
            manager.Unlock();
            m_NameConflict = true;
            m_Error =
                "Cannot load cached AssetBundle. A file of the same name is already loaded from another "
                "AssetBundle.";
            return;
        }
        if (!manager.LoadCachedFile(name, AppendPathName(folder, name)))
        {
            UnloadRegistered();
            manager.Unlock();
            m_Error = "Cannot load cached AssetBundle.";
            return;
        }
        // Recorded only after registration succeeds, so a rollback never unloads a conflicting
        // file that belongs to another bundle.
        m_Registered.push_back(name);
    }
    manager.Unlock();

    // The bundle object of the first file (file ID 1); a bundle of streamed scenes has none and gets a
    // new one. The class is asked first: resolving file ID 1 of a streamed scene would load one of the
    // scene's objects ahead of its level load.
    AssetBundle* bundle = nullptr;
    if (manager.GetClassIDFromPathAndFileID(names.front(), 1) == ClassID(AssetBundle))
    {
        Object* first =
            InstanceIDToObjectThreadSafe(manager.GetInstanceIDFromPathAndFileID(names.front(), 1));
        if (first != nullptr && first->IsDerivedFrom(ClassID(AssetBundle)))
            bundle = static_cast<AssetBundle*>(first);
    }
    if (bundle == nullptr)
    {
        bundle = static_cast<AssetBundle*>(
            Object::Produce(ClassID(AssetBundle), 0, nullptr, kCreateObjectFromNonMainThread));
        bundle->Reset();
        bundle->AwakeFromLoadThreaded();
    }
    // The folder reads as in use while the bundle lives (the eviction tries an exclusive lock).
    const int folderLock = ::open(AppendPathName(folder, names.front()).c_str(), O_RDONLY | O_CLOEXEC);
    // If the open fails, the load still succeeds: the bundle receives -1, which it treats as
    // holding no lock. Otherwise the bundle owns the descriptor, and closing it ends the shared
    // lock.
    if (folderLock >= 0)
        ::flock(folderLock, LOCK_SH);
    bundle->SetCachedFiles(names, folderLock);
    // The bundle now answers for unloading these files, so this operation forgets them.
    m_Registered.clear();
    m_Bundle = bundle;
}

void AsyncCachedQueltWebStream::IntegrateMainThread()
{
    if (PersistentManager* manager = GetPersistentManager())
        manager->IntegrateAllThreadedObjects();
    if (m_Bundle != nullptr)
    {
        // A bundle created by Perform may still lack an ID; it needs one before waking, and
        // because DidSucceed takes 0 as failure.
        if (m_Bundle->GetInstanceID() == 0)
            Object::AllocateAndAssignInstanceID(m_Bundle);
        m_Bundle->AwakeFromLoad(kDidLoadFromCachedAssetBundle);
        PreventCleanupInPlaymodeWorkaround(m_Bundle);
        m_BundleInstanceID = m_Bundle->GetInstanceID();
        m_Bundle = nullptr;
    }
    // Reached after a failed Perform as well, so the operation still finishes, with
    // m_BundleInstanceID left at 0.
    Finish();
}
