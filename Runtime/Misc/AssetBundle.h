// Runtime/Misc/AssetBundle.h
// A downloaded bundle of assets (class 142): a multimap from lower-case asset path to the asset (with
// the run of its preload table that an asynchronous load needs), and the main asset. A bundle extracted
// from a web request (ExtractAssetBundle) holds a reference to the compressed web stream whose memory
// blocks its serialized files are read from; the reference, and the registration of those files with
// the persistent manager, go with the bundle however it is destroyed.
//
// ExtractAssetBundle registers the stream's files with the persistent manager in name order (byte-wise,
// whatever the order of the stream's directory) and answers the bundle the first of them holds (file ID
// 1), or for a bundle of streamed scenes a new empty one. Refusals, each logged as an error with null
// answered: no stream ("Failed to load asset bundle"), an empty directory or a first file (in name order)
// not named "BuildPlayer-..." or "CustomAssetBundle..." ("The quelt3d file is not a valid asset bundle."), a
// file already loaded ("... another asset bundle with the same files are already loaded"), and a file that
// does not register ("... not built with the right version or build target."; the files registered before it
// are unloaded again, so no file is left over blocks the stream may free). A second extraction from one
// stream answers the bundle of the first.
//
// A bundle from the download cache (AsyncCachedQueltWebStream.h) keeps instead the names of the cached files
// it registered; they too leave the persistent manager with the bundle. While it lives it holds a shared
// lock on its first file, so that the cache's eviction (which skips folders in use) never deletes files
// the persistent manager still reads.
// Main thread only; a bundle destroyed while the loading thread holds the persistent manager's lock leaves
// its files for UnloadPendingBundleFiles (the lock order: that lock before the object-creation lock).
#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <map>
#include <string>
#include <vector>

class QueltWebStream;
class WWW;

class AssetBundle : public NamedObject
{
    REGISTER_DERIVED_CLASS(AssetBundle, NamedObject)
    DECLARE_OBJECT_SERIALIZE(AssetBundle)

public:
    struct AssetInfo
    {
        SInt32 preloadIndex = 0;
        SInt32 preloadSize = 0;
        PPtr<Object> asset;

        static const char* GetTypeString() { return "AssetInfo"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(preloadIndex, "preloadIndex");
            transfer.Transfer(preloadSize, "preloadSize");
            transfer.Transfer(asset, "asset");
        }
    };
    typedef std::multimap<std::string, AssetInfo> Container;
    typedef std::pair<Container::const_iterator, Container::const_iterator> Range;

    AssetBundle(BaseAllocator* allocator, ObjectCreationMode mode);
    ~AssetBundle() override;

    Range GetAll() const { return Range(m_Container.begin(), m_Container.end()); }
    // The entries whose key equals the path lower-cased.
    Range GetPathRange(const std::string& path) const;
    const AssetInfo& GetMainAsset() const { return m_MainAsset; }
    const std::vector<PPtr<Object>>& GetPreloadTable() const { return m_PreloadTable; }

    // Takes a reference to the stream (dropping one held before).
    void SetStream(QueltWebStream* stream);
    QueltWebStream* GetStream() const { return m_Stream; }
    // The cached files this bundle registered (empty for a bundle of a stream), and the descriptor that
    // holds its folder in use (closed with the bundle; -1 for none).
    void SetCachedFiles(const std::vector<std::string>& names, int folderLock);
    const std::vector<std::string>& GetCachedFiles() const { return m_CachedFiles; }

    // The data builder's way in: adds an entry under the lower-cased path.
    void AddAsset(const std::string& path, Object* asset);
    void SetMainAsset(Object* asset);

    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }

private:
    std::vector<PPtr<Object>> m_PreloadTable;
    AssetInfo m_MainAsset;
    Container m_Container;
    QueltWebStream* m_Stream = nullptr;
    std::vector<std::string> m_CachedFiles;
    int m_CachedFolderLock = -1;
};

template <class TransferFunction> void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferSetVersion(transfer, 2);
    transfer.Transfer(m_PreloadTable, "m_PreloadTable");
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_MainAsset, "m_MainAsset");
}

// The bundle of a finished request, or null (logged).
AssetBundle* ExtractAssetBundle(WWW& request);
// The same for a decoded stream (null: "Failed to load asset bundle"); `url` names it in the messages.
AssetBundle* ExtractAssetBundle(QueltWebStream* stream, const std::string& url);
// Destroys the bundle's objects and unloads its files (UnloadAssetBundle: every file of its stream).
void UnloadAssetBundleFiles(AssetBundle& bundle, bool unloadAllLoadedObjects);
// The files of bundles destroyed while another thread held the persistent manager's lock (a destructor
// runs under the object-creation lock and never waits for it): unloaded now, with their streams released.
// Main thread, holding neither lock; the web-stream frame step and the bundle loads call it.
void UnloadPendingBundleFiles();
