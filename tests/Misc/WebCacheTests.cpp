// The download cache on a test folder of its own: the two information files, indexing a cache (bundle
// versions, expired bundles and caches deleted, "Temp" never a cache), eviction around a bundle in use,
// and the disk-cache back end decoding a stream into the cache.
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AsyncCachedQueltWebStream.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/CompressedFileStream.h"
#include "Runtime/Misc/QueltWebStream.h"
#include "Tools/DataBuilder/WebStreamWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
class WebCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Root = fs::path(testing::TempDir()) / ("web-cache-" + std::to_string(getpid()));
        fs::remove_all(m_Root);
        fs::create_directories(m_Root);
        CachingManager::SetPlatformCachePath(m_Root.string());
    }
    void TearDown() override
    {
        CachingManager::SetPlatformCachePath("");
        GetCachingManager().Dispose();
        fs::remove_all(m_Root);
    }

    static void WriteText(const fs::path& path, const std::string& text)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // A bundle folder with a file of `bytes` bytes and its information file of that last use.
    static void MakeBundle(const fs::path& folder, size_t bytes, long long lastUse)
    {
        WriteText(folder / "CAB-data", std::string(bytes, 'x'));
        WriteText(folder / "__info", "-1\n" + std::to_string(lastUse) + "\n1\nCAB-data\n");
    }

    fs::path m_Root;
};

long long Now()
{
    return static_cast<long long>(std::time(nullptr));
}
} // namespace

TEST_F(WebCacheTest, InformationFilesReadBackAndRefuseWhatIsMalformed)
{
    const fs::path folder = m_Root / "bundle";
    fs::create_directories(folder);
    const std::vector<std::string> names{"CAB-a", "CAB-b"};
    const size_t written = CachingManager::WriteInfoFile(folder.string(), names);
    EXPECT_EQ(written, fs::file_size(folder / "__info"));
    int lastUse = 0;
    std::vector<std::string> read;
    ASSERT_TRUE(CachingManager::ReadInfoFile(folder.string(), &lastUse, &read));
    EXPECT_EQ(read, names);
    EXPECT_NEAR(lastUse, Now(), 5);

    struct Case
    {
        const char* what;
        const char* text;
        bool withNames;
        bool readable;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"no lines", "", false, false, {}},
        {"first line not negative", "1\n100\n1\nCAB-a\n", true, false, {}},
        {"no time", "-1\n", false, false, {}},
        {"time only, no names asked", "-1\n100\n", false, true, {}},
        {"count past the names", "-1\n100\n3\nCAB-a\nCAB-b\n", true, false, {}},
        {"more names than the count", "-1\n100\n1\nCAB-a\nCAB-b\n", true, true, {"CAB-a"}},
    };
    for (const Case& c : cases)
    {
        WriteText(folder / "__info", c.text);
        std::vector<std::string> got;
        int time = 0;
        EXPECT_EQ(CachingManager::ReadInfoFile(folder.string(), &time, c.withNames ? &got : nullptr),
                  c.readable)
            << c.what;
        if (c.readable && c.withNames)
        {
            EXPECT_EQ(got, c.names) << c.what;
        }
        if (c.readable)
        {
            EXPECT_EQ(time, 100) << c.what;
        }
    }

    // A cache information file with only its expiration line is accepted; a format below 1 is not.
    Cache cache("Checked", 1000);
    WriteText(m_Root / "Checked" / "__info", "2000000000\n");
    int expiration = 0, oldest = 7;
    EXPECT_TRUE(cache.ReadCacheInfoFile(&expiration, &oldest));
    EXPECT_EQ(expiration, 2000000000);
    EXPECT_EQ(oldest, 7);
    WriteText(m_Root / "Checked" / "__info", "2000000000\n0\n5\n");
    EXPECT_FALSE(cache.ReadCacheInfoFile(&expiration, &oldest));
}

TEST_F(WebCacheTest, IndexingCountsLiveBundlesWithTheirVersionsAndDeletesExpiredOnes)
{
    const fs::path cacheFolder = m_Root / "Kept";
    MakeBundle(cacheFolder / "http%3A%2F%2Fhost%2Fa@7", 100, Now());
    MakeBundle(cacheFolder / "plain", 50, Now() - 10);
    MakeBundle(cacheFolder / "stale@2", 30, Now() - Cache::kMaxExpirationDelay - 100);
    // An expired cache and the downloads' folder.
    WriteText(m_Root / "Gone" / "__info", "1000\n1\n0\n");
    fs::create_directories(m_Root / "Temp" / "partial");

    std::vector<Cache*> caches = GetCachingManager().ReadCacheIndices(true);
    ASSERT_EQ(caches.size(), 1u);
    Cache& cache = *caches[0];
    EXPECT_EQ(cache.GetName(), "Kept");
    // Indexed on the cache's own thread: ready once it has listed the folder.
    cache.WaitUntilReady();
    EXPECT_TRUE(cache.IsReady());
    const std::vector<Cache::CachedFile> files = cache.GetCachedFiles();
    ASSERT_EQ(files.size(), 2u);
    // Least recently used first.
    EXPECT_EQ(fs::path(files[0].path).filename(), "plain");
    EXPECT_EQ(files[0].version, 0);
    EXPECT_EQ(files[1].version, 7);
    EXPECT_EQ(cache.GetBytesUsed(),
              static_cast<int64_t>(CachingManager::GetFolderSizeRecursive(files[0].path) +
                                   CachingManager::GetFolderSizeRecursive(files[1].path)));
    EXPECT_FALSE(fs::exists(cacheFolder / "stale@2"));
    EXPECT_FALSE(fs::exists(m_Root / "Gone"));
    EXPECT_TRUE(fs::exists(m_Root / "Temp" / "partial"));
    // The index wrote the cache's information: format 1, the oldest use.
    int expiration = 0, oldest = 0;
    EXPECT_TRUE(cache.ReadCacheInfoFile(&expiration, &oldest));
    EXPECT_EQ(oldest, files[0].lastUse);
    EXPECT_GT(expiration, Now());
    for (Cache* c : caches)
        delete c;
}

// The current cache and the index of caches are read once and kept; Reset (and Dispose) destroys them,
// and the next use reads the disk afresh.
TEST_F(WebCacheTest, ResetDropsTheCachesAndTheNextUseReadsTheDiskAgain)
{
    CachingManager& caching = GetCachingManager();
    Cache& first = caching.GetCurrentCache();
    EXPECT_TRUE(first.IsReady());
    EXPECT_EQ(first.GetBytesUsed(), 0);
    const fs::path folder = m_Root / first.GetName();
    MakeBundle(folder / "later@1", 500, Now());
    MakeBundle(m_Root / "Other" / "kept@1", 300, Now());
    const std::vector<CacheIndexEntry> index = caching.GetCacheIndices();
    ASSERT_EQ(index.size(), 2u);
    // Made before its folder was there, the current cache has not indexed it: it shows its own figures.
    EXPECT_EQ(index[0].name, first.GetName());
    EXPECT_EQ(index[0].bytesUsed, 0);
    EXPECT_EQ(index[1].name, "Other");
    MakeBundle(m_Root / "Other" / "kept@2", 300, Now());
    MakeBundle(m_Root / "Newer" / "kept@1", 300, Now());
    ASSERT_EQ(caching.GetCacheIndices().size(), 2u);

    caching.Reset();
    Cache& second = caching.GetCurrentCache();
    second.WaitUntilReady();
    EXPECT_EQ(second.GetCachedFiles().size(), 1u);
    const std::vector<CacheIndexEntry> again = caching.GetCacheIndices();
    ASSERT_EQ(again.size(), 3u);
    EXPECT_GT(again[0].bytesUsed, 500);
    EXPECT_EQ(again[0].bytesUsed, second.GetBytesUsed());
}

// The index's entry of the current cache is the current cache: a bundle it counts afterwards shows in
// the index, and its folder is indexed by one thread only (a second cache on it would delete the same
// expired bundle and write the same information file beside it).
TEST_F(WebCacheTest, IndexShowsTheCurrentCacheItself)
{
    const fs::path folder = m_Root / "Quelt Player Cache";
    MakeBundle(folder / "kept@1", 400, Now());
    MakeBundle(folder / "stale@1", 400, Now() - 2LL * Cache::kMaxExpirationDelay);
    MakeBundle(m_Root / "Other" / "kept@1", 200, Now());
    CachingManager& caching = GetCachingManager();
    Cache& current = caching.GetCurrentCache();
    ASSERT_EQ(current.GetName(), folder.filename());
    current.WaitUntilReady();
    const int64_t indexed = current.GetBytesUsed();
    EXPECT_FALSE(fs::exists(folder / "stale@1"));

    auto currentEntry = [&]
    {
        const std::vector<CacheIndexEntry> index = caching.GetCacheIndices();
        EXPECT_EQ(index.size(), 2u);
        const auto found =
            std::find_if(index.begin(), index.end(),
                         [&](const CacheIndexEntry& entry) { return entry.name == current.GetName(); });
        return found == index.end() ? CacheIndexEntry{} : *found;
    };
    EXPECT_EQ(currentEntry().bytesUsed, indexed);
    MakeBundle(folder / "downloaded@1", 1000, Now());
    current.AddToCache((folder / "downloaded@1").string(),
                       CachingManager::GetFolderSizeRecursive((folder / "downloaded@1").string()));
    EXPECT_GT(current.GetBytesUsed(), indexed + 1000);
    EXPECT_EQ(currentEntry().bytesUsed, current.GetBytesUsed());
}

// Reading the index does not wait for the caches' index threads: one stays held on a bundle whose
// information file is a pipe nobody writes to until the index has been read (or a long while passed).
TEST_F(WebCacheTest, IndexIsReadWithoutWaitingForIndexThreads)
{
    const fs::path held = m_Root / "Held" / "bundle@1";
    fs::create_directories(held);
    ASSERT_EQ(::mkfifo((held / "__info").c_str(), 0600), 0);
    std::mutex lock;
    std::condition_variable changed;
    bool read = false;
    bool releasedFirst = false;
    std::thread release(
        [&]
        {
            {
                std::unique_lock<std::mutex> guard(lock);
                if (!changed.wait_for(guard, std::chrono::seconds(20), [&] { return read; }))
                    releasedFirst = true;
            }
            // Opening the pipe for writing lets the index thread's read end (with nothing read).
            const int pipe = ::open((held / "__info").c_str(), O_WRONLY);
            if (pipe >= 0)
                ::close(pipe);
        });
    const std::vector<CacheIndexEntry> index = GetCachingManager().GetCacheIndices();
    {
        std::lock_guard<std::mutex> guard(lock);
        read = true;
    }
    changed.notify_one();
    release.join();
    EXPECT_FALSE(releasedFirst);
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0].name, "Held");
    EXPECT_EQ(index[0].bytesUsed, 0);
}

TEST_F(WebCacheTest, FreeSpaceEvictsTheOldestBundlesThatAreNotInUse)
{
    Cache cache("Small", 250);
    const fs::path folder = m_Root / "Small";
    MakeBundle(folder / "oldest", 100, Now() - 300);
    MakeBundle(folder / "older", 100, Now() - 200);
    MakeBundle(folder / "newest", 40, Now() - 100);
    ASSERT_TRUE(cache.ReadCacheIndex("Small", true));
    cache.WaitUntilReady();
    const int64_t used = cache.GetBytesUsed();
    ASSERT_GT(used, 240);
    // The oldest is in use: a reader holds a lock on its file.
    const int held = ::open((folder / "oldest" / "CAB-data").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    EXPECT_TRUE(cache.FreeSpace(50));
    EXPECT_TRUE(fs::exists(folder / "oldest"));
    EXPECT_FALSE(fs::exists(folder / "older"));
    EXPECT_TRUE(fs::exists(folder / "newest"));
    EXPECT_EQ(cache.GetCachedFiles().size(), 2u);
    // More than the cache can ever hold: the rest that is free goes, and it still does not fit.
    EXPECT_FALSE(cache.FreeSpace(1000));
    EXPECT_TRUE(fs::exists(folder / "oldest"));
    EXPECT_FALSE(fs::exists(folder / "newest"));
    ::close(held);
}

namespace
{
// The body of a stream of these files (everything after its header).
std::vector<uint8_t> CacheStreamBody(const std::vector<WebStreamFile>& files)
{
    std::vector<uint8_t> stream;
    std::string error;
    EXPECT_TRUE(WriteWebStream(files, {}, stream, error)) << error;
    QueltWebStreamHeader header;
    EXPECT_EQ(ParseStreamHeader(header, stream.data(), stream.data() + stream.size()), kStreamHeaderComplete);
    return std::vector<uint8_t>(stream.begin() + header.headerSize, stream.end());
}

void FeedCacheInPieces(CompressedFileStream& stream, const std::vector<uint8_t>& body, size_t piece)
{
    for (size_t at = 0; at < body.size(); at += piece)
        stream.Feed(body.data() + at, std::min(piece, body.size() - at));
}

std::vector<uint8_t> CacheTestPattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
    return bytes;
}

std::vector<uint8_t> CachedFileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

TEST_F(WebCacheTest, TheDiskBackEndDecodesAStreamIntoTheCurrentCache)
{
    // Files across several decoded pieces (262144 bytes of output each), one of them empty.
    const std::vector<WebStreamFile> files{
        {"CAB-first", CacheTestPattern(1000, 1)}, {"CAB-second", CacheTestPattern(600000, 2)}, {"empty", {}}};
    const std::vector<uint8_t> body = CacheStreamBody(files);
    Cache& cache = GetCachingManager().GetCurrentCache();
    const int64_t usedBefore = cache.GetBytesUsed();
    std::string cached;
    {
        CompressedFileStreamDiskCache stream("http://alice:s3cret@127.0.0.1/ships.stream", 3);
        const fs::path temp = stream.GetTempFolder();
        ASSERT_TRUE(fs::is_directory(temp));
        // The download in progress reads as in use.
        FeedCacheInPieces(stream, body, 4096);
        ASSERT_EQ(stream.GetError(), nullptr);
        ASSERT_EQ(stream.GetDecompressed(), stream.GetTotalSize());
        stream.Finish();
        ASSERT_EQ(stream.GetError(), nullptr);
        cached = stream.GetCachedFolder();
        EXPECT_FALSE(fs::exists(temp));
    }
    EXPECT_EQ(fs::path(cached).filename(), Cache::BundleFolderName("http://127.0.0.1/ships.stream", 3));
    EXPECT_EQ(fs::path(cached).parent_path(), m_Root / cache.GetName());
    EXPECT_EQ(fs::path(cached).filename().string().find("alice"), std::string::npos);
    for (const WebStreamFile& file : files)
        EXPECT_EQ(CachedFileBytes(fs::path(cached) / file.name), file.bytes) << file.name;
    EXPECT_FALSE(fs::exists(fs::path(cached) / "__lock"));
    std::vector<std::string> names;
    ASSERT_TRUE(CachingManager::ReadInfoFile(cached, nullptr, &names));
    EXPECT_EQ(names, (std::vector<std::string>{"CAB-first", "CAB-second", "empty"}));
    EXPECT_EQ(cache.GetBytesUsed() - usedBefore,
              static_cast<int64_t>(CachingManager::GetFolderSizeRecursive(cached)));
    const std::vector<Cache::CachedFile> indexed = cache.GetCachedFiles();
    ASSERT_EQ(indexed.size(), 1u);
    EXPECT_EQ(indexed[0].version, 3);
    // Held under the URL with or without its credentials, for that version only, while its information
    // file reads.
    EXPECT_TRUE(GetCachingManager().HoldsBundle("http://127.0.0.1/ships.stream", 3));
    EXPECT_TRUE(GetCachingManager().HoldsBundle("http://bob:other@127.0.0.1/ships.stream", 3));
    EXPECT_FALSE(GetCachingManager().HoldsBundle("http://127.0.0.1/ships.stream", 4));
    fs::remove(fs::path(cached) / "__info");
    EXPECT_FALSE(GetCachingManager().HoldsBundle("http://127.0.0.1/ships.stream", 3));
}

// The names of a cached bundle come from a file on disk: one that would leave its folder, or name a
// shipped data file, refuses the whole bundle before any file is registered.
TEST_F(WebCacheTest, ACachedBundleWithAnUnsafeNameIsRefused)
{
    const std::string url = "http://127.0.0.1/unsafe";
    const fs::path folder =
        m_Root / GetCachingManager().GetCurrentCache().GetName() / Cache::BundleFolderName(url, 1);
    fs::create_directories(folder);
    const std::vector<std::vector<std::string>> cases{
        {"CAB-one", "../outside"}, {"CAB-one", "sub/file"}, {"mainData"}, {"quelt default resources"}, {}};
    for (const std::vector<std::string>& names : cases)
    {
        ASSERT_GT(CachingManager::WriteInfoFile(folder.string(), names), 0u);
        // The loading thread's step, run here: refused before any file is registered.
        AsyncCachedQueltWebStream load(url, 1);
        load.Perform();
        EXPECT_EQ(load.GetError(), "Could not read __info file.") << names.size();
        EXPECT_FALSE(load.HasNameConflict());
        EXPECT_FALSE(load.DidSucceed());
    }
}

TEST_F(WebCacheTest, TheDiskBackEndRefusesWhatDoesNotFitAndLeavesNothingBehind)
{
    // The current cache is full of a bundle in use: the stream cannot make room, and destroying it
    // removes its temporary folder.
    Cache& current = GetCachingManager().GetCurrentCache();
    MakeBundle(m_Root / current.GetName() / "busy", 10, Now());
    const int held = ::open((m_Root / current.GetName() / "busy" / "CAB-data").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    current.AddToCache((m_Root / current.GetName() / "busy").string(),
                       static_cast<uint64_t>(current.GetBytesAllowed()));
    const std::vector<uint8_t> body = CacheStreamBody({{"CAB-big", CacheTestPattern(600000, 3)}});
    fs::path temp;
    {
        CompressedFileStreamDiskCache stream("http://127.0.0.1/big", 1);
        temp = stream.GetTempFolder();
        FeedCacheInPieces(stream, body, 65536);
        ASSERT_NE(stream.GetError(), nullptr);
        EXPECT_STREQ(stream.GetError(), "Not enough space in cache to write file.");
        stream.Finish();
        EXPECT_EQ(stream.GetCachedFolder(), "");
        EXPECT_TRUE(fs::exists(temp));
    }
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_TRUE(fs::exists(m_Root / current.GetName() / "busy"));
    ::close(held);
}
