/*
 * Keeps cached bundles in folders below a platform cache path, counts the space they take, and
 * deletes expired ones or those in the way of new data. CachingManager creates the caches on
 * demand, and each Cache fills its set of rows by walking its folder on an index thread. m_Lock
 * guards the rows and the byte count, while m_Ready both reports a finished index and tells a
 * running thread to stop. Two kinds of "__info" file steer this: a cache folder's holds the
 * expiration time, a bundle folder's the time of last use.
 */
#include "Runtime/Misc/CachingManager.h"

#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AsyncCachedQueltWebStream.h"
#include "Runtime/Misc/DeviceInfo.h"
#include "Runtime/Misc/PlatformPaths.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/QueltGUID.h"
#include "Runtime/Utilities/StringUtilities.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace
{
const char* const kCacheName = "Quelt Player Cache";
const char* const kInfoFileName = "__info";
const char* const kTempFolderName = "Temp";

std::string s_PlatformCachePath;
bool s_PlatformCachePathSet = false;

// The environment value counts only when the whole text is a non-negative decimal number in range.
// "100MB" or an overflowing number falls back to the default, while "0" is accepted as it stands.
int64_t BytesAllowedSetting()
{
    const char* text = std::getenv("QUELT_CACHE_MAX_SPACE");
    if (text == nullptr || *text == '\0')
        return CachingManager::kDefaultBytesAllowed;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 0)
        return CachingManager::kDefaultBytesAllowed;
    return value;
}

int Now()
{
    return static_cast<int>(std::time(nullptr));
}

bool IsFolder(const std::string& path)
{
    std::error_code error;
    // The error_code overload does not throw for a missing or unreadable path; such a path simply
    // counts as no folder.
    return !path.empty() && std::filesystem::is_directory(path, error);
}

// The lines of a small text file ("" lines kept); false when it cannot be read.
bool ReadLines(const std::string& path, std::vector<std::string>& lines)
{
    // Binary mode keeps a carriage return in the line, and ParseInteger then refuses that line as
    // a number.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream text;
    text << in.rdbuf();
    std::string all = text.str();
    size_t start = 0;
    // A final newline adds no empty line: "5\n" gives one line and "5\n\n" gives two.
    while (start < all.size())
    {
        const size_t end = all.find('\n', start);
        lines.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

// A whole decimal line (an optional sign, then digits).
bool ParseInteger(const std::string& line, long long& value)
{
    if (line.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(line.c_str(), &end, 10);
    return errno == 0 && end != line.c_str() && *end == '\0';
}

// The version after the last "@" of the folder's last component; 0 without one.
int VersionOfFolder(const std::string& folder)
{
    const std::string name = std::filesystem::path(folder).filename().string();
    const size_t at = name.rfind('@');
    long long version = 0;
    if (at == std::string::npos || !ParseInteger(name.substr(at + 1), version))
        return 0;
    return static_cast<int>(version);
}
} // namespace

Cache::Cache(const std::string& name, int64_t bytesAllowed) : m_Name(name), m_BytesAllowed(bytesAllowed)
{
    m_ExpirationTime = Now() + m_ExpirationDelay;
}

Cache::~Cache()
{
    // Ready also tells a running index thread to stop.
    m_Ready.store(true, std::memory_order_release);
    // The thread works on this object, so it must have ended before the members are destroyed.
    m_IndexThread.WaitForExit();
}

void Cache::WaitUntilReady()
{
    // Unlike the destructor, this leaves m_Ready alone, so the index runs to its end instead of
    // being cut short.
    m_IndexThread.WaitForExit(false);
}

void* Cache::RunIndexThread(void* cache)
{
    static_cast<Cache*>(cache)->ReadCacheIndexThreaded();
    return nullptr;
}

int64_t Cache::GetBytesUsed() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return static_cast<int64_t>(m_BytesUsed);
}

// Both branches restart the clock at now plus the new delay; they differ only in whether the info
// file is written. Folders indexed later are also judged by the new delay.
void Cache::SetExpirationDelay(int seconds)
{
    if (seconds > kMaxExpirationDelay)
    {
        ErrorString(Format("Cache expiration may not be higher then %d", kMaxExpirationDelay).c_str());
        seconds = kMaxExpirationDelay;
    }
    m_ExpirationDelay = seconds;
    // Only a cache that exists on disk is rewritten: setting the delay makes no folder. The index thread
    // writes the file too: it is left to it while it runs.
    if (IsFolder(GetFolder("", false)) && IsReady())
        WriteCacheInfoFile(true);
    else
        m_ExpirationTime = Now() + seconds;
}

// Forgets the rows and the byte count only; the folders stay on disk. ReadCacheIndex relies on
// this to start from an empty set before it counts them again.
bool Cache::CleanCache()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_BytesUsed = 0;
    m_Files.clear();
    return true;
}

std::string Cache::GetFolder(const std::string& subPath, bool create) const
{
    return CachingManager::GetCachingManagerPath(subPath.empty() ? m_Name : AppendPathName(m_Name, subPath),
                                                 create);
}

// The lines are the expiration time, a version of at least 1 and the oldest use. Nothing is stored
// until the lines have passed their checks, so on failure the caller's values stand, and
// ReadCacheIndex uses that to supply its defaults.
bool Cache::ReadCacheInfoFile(int* expiration, int* oldest) const
{
    std::vector<std::string> lines;
    if (!ReadLines(AppendPathName(GetFolder("", false), kInfoFileName), lines) || lines.empty())
        return false;
    long long first = 0, version = 0, last = 0;
    if (!ParseInteger(lines[0], first))
        return false;
    // Only the expiration line: accepted.
    if (lines.size() >= 2 && !lines[1].empty())
    {
        if (!ParseInteger(lines[1], version) || version < 1 || lines.size() < 3 ||
            !ParseInteger(lines[2], last))
            return false;
        if (oldest != nullptr)
            *oldest = static_cast<int>(last);
    }
    if (expiration != nullptr)
        *expiration = static_cast<int>(first);
    return true;
}

bool Cache::WriteCacheInfoFile(bool updateExpiration)
{
    if (updateExpiration)
        m_ExpirationTime = Now() + m_ExpirationDelay;
    unsigned oldest = 0;
    {
        // The lock covers only the look at the set, not the file write. The first row is taken as
        // the least recently used; an empty cache writes 0.
        std::lock_guard<std::mutex> lock(m_Lock);
        if (!m_Files.empty())
            oldest = static_cast<unsigned>(m_Files.begin()->lastUse);
    }
    const std::string folder = GetFolder("", true);
    if (folder.empty())
        return false;
    const std::string text = Format("%u\n%d\n%u\n", static_cast<unsigned>(m_ExpirationTime), 1, oldest);
    return WriteBytesToFile(text.data(), static_cast<int>(text.size()),
                            AppendPathName(folder, kInfoFileName));
}

// Reads the info file on the calling thread, so the expiration time is known on return, and leaves
// the slow folder walk to the index thread. The byte count may therefore still be growing when
// this returns.
bool Cache::ReadCacheIndex(const std::string& name, bool rebuild)
{
    // A thread still indexing is stopped first: one index thread per cache.
    m_Ready.store(true, std::memory_order_release);
    m_IndexThread.WaitForExit();
    m_Name = name;
    const int now = Now();
    int oldest = now;
    int expiration = now + m_ExpirationDelay;
    ReadCacheInfoFile(&expiration, &oldest);
    m_ExpirationTime = expiration;
    // Without a forced rebuild, the walk is worthwhile only if the cache is still valid but its
    // oldest bundle may have expired. With a delay of 100 at time 1000 and expiration 1050, an
    // oldest use of 850 starts the thread and 950 does not. A missing info file makes the oldest
    // use equal to now, so it starts nothing.
    if (!rebuild && !(now < expiration && oldest < now - m_ExpirationDelay))
        return true;
    // This must come before the thread starts: the thread reads true as the order to stop and
    // would return at its first entry.
    m_Ready.store(false, std::memory_order_release);
    CleanCache();
    m_IndexThread.Run(&Cache::RunIndexThread, this);
    // A thread that could not be made leaves the cache empty and ready.
    if (!m_IndexThread.IsRunning())
        m_Ready.store(true, std::memory_order_release);
    return true;
}

void Cache::ReadCacheIndexThreaded()
{
    std::set<std::string> contents;
    GetFolderContentsAtPath(GetFolder("", false), contents);
    for (const std::string& entry : contents)
    {
        // Returning here leaves the info file as it was, so an index that was cut short does not
        // record its own oldest use.
        if (IsReady())
            return; // asked to stop
        if (IsFolder(entry))
            AddToCache(entry, CachingManager::GetFolderSizeRecursive(entry));
    }
    // Indexing does not count as use, so the expiration time is kept. The write must precede
    // setting m_Ready, because SetExpirationDelay writes the same file itself once the cache is
    // ready.
    WriteCacheInfoFile(false);
    m_Ready.store(true, std::memory_order_release);
}

void Cache::AddToCache(const std::string& folder, uint64_t size)
{
    int lastUse = 0;
    // A folder without a readable info file keeps last use 0, which is exempt from expiry: it is
    // counted, not deleted. With a delay of 100 at time 1000, a last use of 899 is deleted and 900
    // is kept.
    CachingManager::ReadInfoFile(folder, &lastUse, nullptr);
    if (lastUse > 0 && lastUse < Now() - m_ExpirationDelay)
    {
        DeleteFileOrDirectory(folder);
        return;
    }
    std::lock_guard<std::mutex> lock(m_Lock);
    m_BytesUsed += size;
    CachedFile file;
    file.path = folder;
    file.size = static_cast<uint32_t>(size);
    file.version = VersionOfFolder(folder);
    file.lastUse = lastUse;
    m_Files.insert(file);
}

// Removes bundles from the front of the set until the request fits, and answers whether it does.
// With 100 allowed, 90 used and 30 requested, dropping a first bundle of 25 leaves 35 free, so the
// walk stops there. The lock is held throughout, so an index thread waits to add its rows.
bool Cache::FreeSpace(uint64_t bytes)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // The subtraction is signed because more may be used than is allowed; unsigned, the negative
    // remainder would look like a huge free space.
    auto fits = [&]
    { return m_BytesAllowed - static_cast<int64_t>(m_BytesUsed) >= static_cast<int64_t>(bytes); };
    for (auto it = m_Files.begin(); it != m_Files.end() && !fits();)
    {
        const bool gone = !IsFolder(it->path);
        // A folder that has already vanished just loses its row, which corrects the count. The
        // in-use test must come before the deletion, and a deletion that fails keeps the row too.
        if (gone || (!IsFileOrDirectoryInUse(it->path) && DeleteFileOrDirectory(it->path)))
        {
            // The count is unsigned, so the amount taken off is capped to stop it wrapping below
            // zero.
            m_BytesUsed -= std::min<uint64_t>(m_BytesUsed, it->size);
            it = m_Files.erase(it);
        }
        else
            ++it; // in use: kept
    }
    return fits();
}

std::vector<Cache::CachedFile> Cache::GetCachedFiles() const
{
    // Callers get a copy made under the lock, so they can walk it while the index thread goes on
    // inserting.
    std::lock_guard<std::mutex> lock(m_Lock);
    return std::vector<CachedFile>(m_Files.begin(), m_Files.end());
}

std::string Cache::URLToPath(const std::string&, int)
{
    return "<unsupported>";
}

// Gives a bundle and version one folder name: "a/b.x" with version 2 becomes "a%2Fb%2Ex@2".
// Credentials split off the address are dropped, so they neither reach the disk in the name nor
// give the same bundle a second folder. An "@" in the address becomes "%40", which leaves the last
// "@" as the separator that VersionOfFolder looks for.
std::string Cache::BundleFolderName(const std::string& url, int version)
{
    std::string user, password;
    const std::string plain = SplitUrlCredentials(url, &user, &password);
    std::string path;
    static const char kHex[] = "0123456789ABCDEF";
    // The bytes must be unsigned: where char is signed, a non-ASCII byte would be negative and c
    // >> 4 would index outside kHex.
    for (unsigned char c : plain)
    {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_';
        if (kept)
            path += static_cast<char>(c);
        else
        {
            path += '%';
            path += kHex[c >> 4];
            path += kHex[c & 15];
        }
    }
    return path + "@" + std::to_string(version);
}

Cache& CachingManager::GetCurrentCache()
{
    if (m_Current == nullptr)
    {
        m_Current = new Cache(kCacheName, BytesAllowedSetting());
        // Bundles cached by earlier runs count against the space (and expired ones go); a cache not on
        // disk yet is not made by being asked about.
        if (IsFolder(m_Current->GetFolder("", false)))
            m_Current->ReadCacheIndex(kCacheName, true);
    }
    return *m_Current;
}

CachingManager::~CachingManager()
{
    Dispose();
}

bool CachingManager::IsCached(const std::string&, int)
{
    return false;
}

// Looks at the disk and not at the rows, so the answer does not depend on how far the index thread
// has come. A folder without a readable info file counts as not held.
bool CachingManager::HoldsBundle(const std::string& url, int version)
{
    const std::string folder = GetCurrentCache().GetFolder(Cache::BundleFolderName(url, version), false);
    int lastUse = 0;
    return !folder.empty() && IsDirectoryCreated(folder) && ReadInfoFile(folder, &lastUse, nullptr);
}

bool CachingManager::CleanCache(const std::string&)
{
    return true;
}

AsyncCachedQueltWebStream* CachingManager::LoadCached(const std::string& url, int version)
{
    // Made here, on the main thread, before the loading thread reads its folder; the files of bundles
    // destroyed meanwhile leave the persistent manager first.
    GetCurrentCache();
    UnloadPendingBundleFiles();
    AsyncCachedQueltWebStream* load = new AsyncCachedQueltWebStream(url, version);
    GetPreloadManager().AddToQueue(load);
    return load;
}

std::vector<CacheIndexEntry> CachingManager::GetCacheIndices()
{
    // The current cache stands for its own folder (ReadCacheIndices leaves that folder to it): a second
    // cache on it would index it beside the current one's thread, both deleting the same expired
    // bundles and writing the same "__info", and would show figures the current cache no longer has.
    Cache& current = GetCurrentCache();
    // The list is built once and kept until Dispose, so a cache folder that appears later is not
    // reported before then.
    if (m_CacheIndex == nullptr)
        m_CacheIndex = new std::vector<Cache*>(ReadCacheIndices(true));
    std::vector<CacheIndexEntry> entries;
    auto add = [&entries](const Cache& cache) {
        entries.push_back(CacheIndexEntry{cache.GetName(), cache.GetBytesUsed(), cache.GetExpirationTime()});
    };
    if (IsFolder(current.GetFolder("", false)))
        add(current);
    // Figures as indexed so far: the main thread never waits for an index thread.
    for (const Cache* cache : *m_CacheIndex)
        add(*cache);
    return entries;
}

// Deleting a cache stops its index thread and waits for it. The pointers are reset so that a
// second call, such as the destructor's, does nothing and a later GetCurrentCache starts afresh.
void CachingManager::Dispose()
{
    if (m_CacheIndex != nullptr)
    {
        for (Cache* cache : *m_CacheIndex)
            delete cache;
        delete m_CacheIndex;
        m_CacheIndex = nullptr;
    }
    delete m_Current;
    m_Current = nullptr;
}

// Makes a Cache for each other folder below the root and hands ownership to the caller. Expired
// caches are deleted together with their folders.
std::vector<Cache*> CachingManager::ReadCacheIndices(bool rebuild)
{
    std::vector<Cache*> caches;
    const std::string root = GetPlatformCachePath();
    std::set<std::string> contents;
    if (!IsFolder(root))
        return caches;
    GetFolderContentsAtPath(root, contents);
    for (const std::string& entry : contents)
    {
        const std::string name = std::filesystem::path(entry).filename().string();
        if (name == kTempFolderName || !IsFolder(entry) ||
            (m_Current != nullptr && name == m_Current->GetName()))
            continue;
        Cache* cache = new Cache(name, BytesAllowedSetting());
        cache->ReadCacheIndex(name, rebuild);
        // This needs no wait for the index thread, as ReadCacheIndex has already set the time. A
        // folder without an info file gets now plus the delay and so is normally kept.
        if (cache->GetExpirationTime() >= Now())
            caches.push_back(cache);
        else
        {
            // Its index thread stops before its folder goes.
            delete cache;
            DeleteFileOrDirectory(entry);
        }
    }
    return caches;
}

// Each call makes a new folder with its own GUID below "Temp", a name that ReadCacheIndices skips
// so that it is not taken for a cache.
std::string CachingManager::GetTempFolder()
{
    QueltGUID guid;
    guid.Init();
    return GetCachingManagerPath(AppendPathName(kTempFolderName, GUIDToString(guid)), true);
}

void CachingManager::SetPlatformCachePath(const std::string& path)
{
    s_PlatformCachePath = path;
    // An empty path clears the override, and GetPlatformCachePath goes back to the persistent data
    // path.
    s_PlatformCachePathSet = !path.empty();
}

std::string CachingManager::GetPlatformCachePath()
{
    if (s_PlatformCachePathSet)
        return s_PlatformCachePath;
    const std::string persistent = systeminfo::GetPersistentDataPath();
    return persistent.empty() ? std::string() : AppendPathName(persistent, "Quelt");
}

// An empty result means that there is no cache root or that the folder could not be made, so
// callers must test for it. Without create, the path is returned whether or not it exists.
std::string CachingManager::GetCachingManagerPath(const std::string& subPath, bool create)
{
    const std::string root = GetPlatformCachePath();
    if (root.empty())
        return std::string();
    const std::string path = subPath.empty() ? root : AppendPathName(root, subPath);
    if (create && !CreateDirectoryRecursive(path))
        return std::string();
    return path;
}

// Stamps the bundle as used now and answers the number of bytes written, or 0 on failure. Names
// "a" and "b" at time 1000 give the lines -1, 1000, 2, a, b. The negative first line sets it apart
// from a cache's info file, which starts with an unsigned time.
size_t CachingManager::WriteInfoFile(const std::string& folder, const std::vector<std::string>& names)
{
    std::string text = Format("%i\n%i\n%i\n", -1, Now(), static_cast<int>(names.size()));
    for (const std::string& name : names)
        text += name + "\n";
    if (!WriteBytesToFile(text.data(), static_cast<int>(text.size()), AppendPathName(folder, kInfoFileName)))
        return 0;
    return text.size();
}

bool CachingManager::ReadInfoFile(const std::string& folder, int* lastUse, std::vector<std::string>* names)
{
    std::vector<std::string> lines;
    if (!ReadLines(AppendPathName(folder, kInfoFileName), lines) || lines.empty())
        return false;
    long long marker = 0, time = 0, count = 0;
    if (!ParseInteger(lines[0], marker) || marker >= 0 || lines.size() < 2 || !ParseInteger(lines[1], time))
        return false;
    if (lastUse != nullptr)
        *lastUse = static_cast<int>(time);
    // A caller that wants only the time is content with the first two lines. For the others, the
    // last use has already been stored even if the name list then proves unreadable.
    if (names == nullptr)
        return true;
    // The size test comes first because lines.size() - 3 is unsigned and would wrap for a shorter
    // file. A count of 2 needs at least five lines; surplus lines are ignored.
    if (lines.size() < 4 || !ParseInteger(lines[2], count) || count < 0 ||
        static_cast<size_t>(count) > lines.size() - 3)
        return false;
    names->assign(lines.begin() + 3, lines.begin() + 3 + count);
    return true;
}

uint64_t CachingManager::GetFolderSizeRecursive(const std::string& path)
{
    if (!IsFolder(path))
        return 0;
    uint64_t size = 0;
    std::error_code error;
    // The error_code overloads keep an entry that vanishes during the walk from throwing, which
    // would otherwise end the index thread's function with an exception.
    for (auto it = std::filesystem::recursive_directory_iterator(path, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
    {
        if (it->is_regular_file(error))
            size += it->file_size(error);
    }
    return size;
}

CachingManager& GetCachingManager()
{
    // Built on first use and not deleted here, so its destructor does not run at exit; Dispose is
    // what stops the index threads and frees the caches.
    static CachingManager* s_Manager = new CachingManager();
    return *s_Manager;
}
