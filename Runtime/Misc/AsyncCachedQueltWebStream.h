// Runtime/Misc/AsyncCachedQueltWebStream.h
// The load of a bundle from the download cache (CachingManager::LoadCached): a preload operation whose
// Perform runs on the loading thread and reads the bundle's folder in the current cache
// (BundleFolderName of the URL and version): its information file's names (each a plain name
// IsBundleFileNameAllowed accepts), rewritten to refresh its last use, are registered with the
// persistent manager as cached files, then the bundle object (file ID 1 of the first file when it is an
// AssetBundle, else a new one, for a bundle of streamed scenes) gets the cached-file record and a shared
// lock on its first file, so the cache's eviction skips its folder while the bundle lives. The
// main-thread step integrates the loaded objects and wakes the bundle (kDidLoadFromCachedAssetBundle);
// then the load is done.
//
// Failures (the load's error; DidSucceed is false): "Cannot find cache folder for " + the URL (no
// persistent data path), "Could not read __info file.", "Cannot load cached AssetBundle." (a file would
// not register; those registered before are taken back), and, with HasNameConflict, "Cannot load cached
// AssetBundle. A file of the same name is already loaded from another AssetBundle.".
#pragma once
#include "Runtime/Misc/PreloadManager.h"

#include <string>
#include <vector>

class AsyncCachedQueltWebStream : public PreloadManagerOperation
{
public:
    // `url` may hold credentials: they are left out of the folder's name and of the errors.
    AsyncCachedQueltWebStream(const std::string& url, int version);
    ~AsyncCachedQueltWebStream() override;

    void Perform() override;
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return true; }

    // Done, with a bundle.
    bool DidSucceed() { return IsDone() && m_BundleInstanceID != 0; }
    // Read once done.
    const std::string& GetError() const { return m_Error; }
    bool HasNameConflict() const { return m_NameConflict; }
    int GetBundleInstanceID() const { return m_BundleInstanceID; }

private:
    // Takes back the files registered so far; caller holds the persistent manager's lock.
    void UnloadRegistered();

    int m_BundleInstanceID = 0;
    AssetBundle* m_Bundle = nullptr; // built on the loading thread, until integrated
    std::string m_Url;
    std::string m_Error;
    int m_Version = 0;
    bool m_NameConflict = false;
    std::vector<std::string> m_Registered;
};
