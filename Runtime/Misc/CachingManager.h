// Runtime/Misc/CachingManager.h
// The download cache of asset bundles. The scripts' side: this platform routes no download through it.
// WWW.LoadFromCacheOrDownload (WWW::CreateCached) is done at once with the error "Caching is not
// supported on this platform." and no bundle; IsCached (Caching.IsVersionCached) answers false,
// CleanCache by name succeeds without doing anything, URLToPath yields "<unsupported>", and WWW::Create
// ignores its cache flag. The caching manager keeps the enabled flag (false at start; it gates nothing)
// and one current cache, made on first use (and indexed then when its folder exists, so that earlier
// runs' bundles count and expired ones are deleted): our name, the bytes it may use from the setting
// QUELT_CACHE_MAX_SPACE (the environment, in bytes; 52428800 when unset or not a number), expiring after
// the delay (at most 12960000 s, 150 days; longer is clamped with the error "Cache expiration may not be
// higher then 12960000"); the scripts read its state (ready, sizes, delay, index) through it.
//
// The cache's own flow, which only a cached request started through the cache runs
// (WWW::CreateCachedThroughCache, in-process tests): HoldsBundle is the real answer to whether the
// current cache holds a bundle, LoadCached loads one on the loading thread (AsyncCachedQueltWebStream),
// and a download into the cache decodes into it (CompressedFileStreamDiskCache), in the bundle folder
// BundleFolderName gives.
//
// The cache itself, on disk below the platform cache path (the persistent data path joined with
// "Quelt", or the folder SetPlatformCachePath gives): one folder per cache holding its information file
// "__info" (expiration time, format version 1, oldest last use: "%u\n%d\n%u\n") and one folder per
// cached bundle ("<BundleFolderName>", the version after a final "@"), each holding the bundle's files
// and its information file "__info" ("-1", the last-use time, the file count, the names in name order,
// one per line); downloads in progress write into "Temp/<GUID>" (CompressedFileStreamDiskCache). Indexing a
// cache sums its bundles' folder sizes, deleting bundles unused for longer than the delay; FreeSpace
// evicts the least recently used bundles that are not in use (IsFileOrDirectoryInUse).
//
// Threads: indexing runs on an index thread of the cache's own (ReadCacheIndexThreaded); the cache is
// ready (IsReady, release/acquire) once it has listed its folder, and until then a cached request of the
// cache's own flow downloads without writing into it. The lock guards bytes used and the bundle set (the
// index thread and the disk back end's decompression thread call AddToCache and FreeSpace). Destroying a
// cache stops and joins its index thread. Everything else is main-thread only, except the loading thread's
// reads of the current cache's folder (AsyncCachedQueltWebStream, made on the main thread first).
#pragma once
#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class AsyncCachedQueltWebStream;

class Cache
{
public:
    static constexpr int kMaxExpirationDelay = 12960000;

    struct CachedFile
    {
        std::string path; // the bundle folder
        uint32_t size = 0;
        int version = 0;
        int lastUse = 0; // seconds since 1970
        bool operator<(const CachedFile& other) const { return lastUse < other.lastUse; }
    };

    Cache(const std::string& name, int64_t bytesAllowed);
    // Asks a running index thread to stop (ready), and joins it.
    ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;
    const std::string& GetName() const { return m_Name; }
    // The index is complete (the index thread has listed the folder, or none was needed).
    bool IsReady() const { return m_Ready.load(std::memory_order_acquire); }
    // Waits for a running index thread to end (main thread; quick: it lists one folder).
    void WaitUntilReady();
    int64_t GetBytesAllowed() const { return m_BytesAllowed; }
    int64_t GetBytesUsed() const;
    int GetExpirationDelay() const { return m_ExpirationDelay.load(std::memory_order_relaxed); }
    int GetExpirationTime() const { return m_ExpirationTime.load(std::memory_order_relaxed); }
    // Clamps to 12960000 with its error, then rewrites the information file with a new expiration.
    void SetExpirationDelay(int seconds);
    // Forgets the indexed bundles (nothing on disk is deleted); true.
    bool CleanCache();

    // The cache's folder joined with `subPath` (created with `create`; "" when that fails).
    std::string GetFolder(const std::string& subPath, bool create) const;
    // Takes the name, reads the information file (expiration, oldest use) and, when rebuilding or when
    // the oldest bundle may have expired, forgets the indexed bundles and starts the index thread (not
    // ready until it has listed them); otherwise the cache is ready at once. True.
    bool ReadCacheIndex(const std::string& name, bool rebuild);
    // The index thread's work: AddToCache for every bundle folder (until asked to stop), then the
    // information file; sets ready.
    void ReadCacheIndexThreaded();
    // Counts a bundle folder of `size` bytes, or deletes it when its last use is older than the delay.
    void AddToCache(const std::string& folder, uint64_t size);
    // Deletes least recently used bundles not in use until `bytes` fit; whether they fit.
    bool FreeSpace(uint64_t bytes);
    bool WriteCacheInfoFile(bool updateExpiration);
    // Reads "__info" of the cache folder: false when missing or malformed.
    bool ReadCacheInfoFile(int* expiration, int* oldest) const;
    std::vector<CachedFile> GetCachedFiles() const;

    // This platform's answer for any URL and version: "<unsupported>" (no download goes through the
    // cache, so no URL has a folder in it).
    static std::string URLToPath(const std::string& url, int version);
    // The bundle folder's name of a URL and version in the cache's own flow: the URL without user and
    // password, every byte but letters, digits, '-' and '_' as %XX, then "@" and the version (never
    // empty, "." or "..").
    static std::string BundleFolderName(const std::string& url, int version);

private:
    static void* RunIndexThread(void* cache);

    std::string m_Name;
    int64_t m_BytesAllowed = 0;
    uint64_t m_BytesUsed = 0;
    std::atomic<int> m_ExpirationDelay{kMaxExpirationDelay};
    std::atomic<int> m_ExpirationTime{0};
    mutable std::mutex m_Lock;
    Thread m_IndexThread;
    std::atomic<bool> m_Ready{true};
    std::multiset<CachedFile> m_Files;
};

struct CacheIndexEntry
{
    std::string name;
    int64_t bytesUsed = 0;
    int expires = 0;
};

class CachingManager
{
public:
    static constexpr int64_t kDefaultBytesAllowed = 52428800;

    CachingManager() = default;
    // Dispose.
    ~CachingManager();
    CachingManager(const CachingManager&) = delete;
    CachingManager& operator=(const CachingManager&) = delete;

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    Cache& GetCurrentCache();
    // This platform's answers (no download goes through the cache): never cached; cleaning a named cache
    // does nothing and succeeds.
    bool IsCached(const std::string& url, int version);
    bool CleanCache(const std::string& name);
    // The cache's own flow: whether the current cache holds the bundle of the URL (credentials left out)
    // and version, its folder with a readable information file.
    bool HoldsBundle(const std::string& url, int version);
    // The cache's own flow: the load of the cached bundle of the URL and version on the loading thread
    // (queued; the caller holds the creator's reference). Main thread.
    AsyncCachedQueltWebStream* LoadCached(const std::string& url, int version);
    // The scripts' index: the current cache when its folder exists (made first; it stands for its own
    // folder), then every other cache on disk (ReadCacheIndices, rebuilding), read on the first call and
    // kept until Dispose. Figures as indexed so far: a cache whose index thread still runs (not ready)
    // shows the bundles listed until then; the main thread does not wait for it.
    std::vector<CacheIndexEntry> GetCacheIndices();
    // Destroys the caches of the index and the current cache (their index threads stop); the next use
    // makes them again. Reset does the same.
    void Dispose();
    void Reset() { Dispose(); }
    // Every cache folder below the platform cache path but "Temp" and the current cache's (which indexes
    // itself), indexed; caches whose expiration time has passed are deleted from disk and left out. The
    // caller owns the caches.
    std::vector<Cache*> ReadCacheIndices(bool rebuild);

    // A new folder "Temp/<GUID>" below the platform cache path, created ("" when that fails).
    std::string GetTempFolder();
    // Where the caches live: `path`, or "" for the persistent data path joined with "Quelt".
    static void SetPlatformCachePath(const std::string& path);
    static std::string GetPlatformCachePath();
    // The platform cache path joined with `subPath`, created with `create` ("" when that fails).
    static std::string GetCachingManagerPath(const std::string& subPath, bool create);
    // A bundle information file: the bytes written (0 on failure); read back with its last-use time
    // and, when `names` is given, the names (false when fewer than its count are present).
    static size_t WriteInfoFile(const std::string& folder, const std::vector<std::string>& names);
    static bool ReadInfoFile(const std::string& folder, int* lastUse, std::vector<std::string>* names);
    // 0 for what is no folder; else the sizes of its files and sub-folders.
    static uint64_t GetFolderSizeRecursive(const std::string& path);

private:
    bool m_Enabled = false;
    Cache* m_Current = nullptr;
    std::vector<Cache*>* m_CacheIndex = nullptr; // owned, with its caches; null until read
};

CachingManager& GetCachingManager();
