// The cached asset-bundle request. As the player makes it, it is refused at once and reaches neither the
// cache nor the network. Started through the cache (the cache's own flow), it downloads a bundle's stream
// from a local server into a test folder's cache, loads the bundle from there on the loading thread,
// keeps the folder in use while the bundle lives, refuses a second bundle of the same files, takes the
// bundle from the cache the next time without a request, and downloads again when the cached files
// cannot be loaded.
#include "MiscTestSupport.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/CompressedFileStream.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/QueltWebStream.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Tools/DataBuilder/WebStreamWriter.h"
#include "tests/Support/ConsoleCapture.h"
#include "tests/Support/LoopbackWebServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
class WWWCachedTest : public MiscTest::ManagersTest
{
protected:
    void SetUp() override
    {
        ManagersTest::SetUp();
        m_Root = fs::path(testing::TempDir()) / ("www-cached-" + std::to_string(getpid()));
        fs::remove_all(m_Root);
        fs::create_directories(m_Root);
        CachingManager::SetPlatformCachePath(m_Root.string());
        if (GetPersistentManager() == nullptr)
            m_OwnManager = new PathNamePersistentManager(0, 2);
    }
    void TearDown() override
    {
        ReleasePreloadManager();
        delete m_OwnManager;
        CachingManager::SetPlatformCachePath("");
        GetCachingManager().Dispose();
        fs::remove_all(m_Root);
        ManagersTest::TearDown();
    }

    // A web stream of one serialized file, "CAB-cached", holding an asset bundle as its object 1.
    static std::vector<uint8_t> BundleStream()
    {
        PersistentManager& manager = *GetPersistentManager();
        const std::string source = "cached-bundle-source";
        Object* bundle =
            Object::Produce(ClassID(AssetBundle), manager.GetInstanceIDFromPathAndFileID(source, 1));
        bundle->Reset();
        std::vector<UInt8> file;
        EXPECT_TRUE(manager.WriteFileToMemory(source, {bundle}, file));
        UnloadObject(bundle);
        std::vector<uint8_t> stream;
        std::string error;
        EXPECT_TRUE(WriteWebStream({{"CAB-cached", std::vector<uint8_t>(file.begin(), file.end())}}, {},
                                   stream, error))
            << error;
        return stream;
    }

    // Moves the web requests and the loading on, as the frame loop does, until the request is done (ten
    // seconds at most); answers the frames it took.
    static int RunUntilDone(WWW& request)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int frames = 0;
        while (!request.IsDone() && std::chrono::steady_clock::now() < limit)
        {
            UpdateWebRequests();
            GetPreloadManager().UpdatePreloading();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ++frames;
        }
        return request.IsDone() ? frames : -1;
    }

    fs::path CacheFolder() const { return m_Root / GetCachingManager().GetCurrentCache().GetName(); }

    fs::path m_Root;
    PersistentManager* m_OwnManager = nullptr;
};

const char kReadAfterError[] =
    "You are trying to load data from a www stream which had the following error when "
    "downloading.\n";
} // namespace

// This platform's answers, with the cache holding the URL's bundle and counting it: the player's request
// is done at once with its error and no bundle, makes no download and no cache load; the caching API says
// "not cached", "<unsupported>", and cleaning the cache by name changes nothing; a plain request asked to
// write into the cache keeps its stream in memory.
TEST_F(WWWCachedTest, ThePlayersRequestIsRefusedAtOnceAndTheCachingAnswersAreThePlatforms)
{
    LoopbackWebServer server({{"/ships", BundleStream()}});
    const std::string url = server.Base() + "/ships";
    const fs::path folder = CacheFolder() / Cache::BundleFolderName(url, 2);
    fs::create_directories(folder);
    std::ofstream(folder / "CAB-cached", std::ios::binary) << std::string(100, 'c');
    ASSERT_GT(CachingManager::WriteInfoFile(folder.string(), {"CAB-cached"}), 0u);
    CachingManager& caching = GetCachingManager();
    caching.Reset(); // the next use indexes the folder
    Cache& cache = caching.GetCurrentCache();
    cache.WaitUntilReady();
    const int64_t used = cache.GetBytesUsed();
    ASSERT_GT(used, 100);
    ASSERT_TRUE(caching.HoldsBundle(url, 2));

    EXPECT_FALSE(caching.IsCached(url, 2));
    EXPECT_EQ(Cache::URLToPath(url, 2), "<unsupported>");
    EXPECT_TRUE(caching.CleanCache(cache.GetName()));
    EXPECT_EQ(cache.GetBytesUsed(), used);
    EXPECT_EQ(cache.GetCachedFiles().size(), 1u);

    ConsoleCapture console;
    const int requestsBefore = GetWWWCount();
    WWW* request = WWW::CreateCached(url.c_str(), 2);
    request->Retain();
    EXPECT_TRUE(request->IsDone());
    EXPECT_STREQ(request->GetError(), "Caching is not supported on this platform.");
    EXPECT_EQ(request->GetProgress(), 0.0f);
    EXPECT_EQ(GetWWWCount(), requestsBefore + 1) << "no inner download";
    {
        LogCapture log;
        EXPECT_FALSE(request->HasDownloadedOrMayBlock());
        EXPECT_EQ(ExtractAssetBundle(*request), nullptr);
        EXPECT_EQ(log.Count(std::string(kReadAfterError) + "Caching is not supported on this platform."), 2);
    }
    UpdateWebRequests();
    GetPreloadManager().UpdatePreloading();
    EXPECT_EQ(console.Text().find("starting www download"), std::string::npos);
    EXPECT_EQ(console.Text().find("loading from cache"), std::string::npos);
    EXPECT_FALSE(GetPersistentManager()->IsStreamLoaded("CAB-cached"));
    request->Release();
    EXPECT_EQ(GetWWWCount(), requestsBefore);

    WWW* plain = WWW::Create(url.c_str(), nullptr, -1, WWW::Headers(), true, 3);
    plain->Retain();
    ASSERT_GE(RunUntilDone(*plain), 0);
    EXPECT_EQ(server.Requests("/ships"), 1) << "only the plain request asked";
    EXPECT_FALSE(plain->IsCachedDownload());
    ASSERT_NE(plain->GetQueltWebStream(), nullptr);
    EXPECT_EQ(plain->GetQueltWebStream()->GetFileStream().GetType(), CompressedFileStream::kMemory);
    plain->GetQueltWebStream()->WaitForThreadDecompression();
    EXPECT_FALSE(caching.HoldsBundle(url, 3));
    plain->Release();
}

TEST_F(WWWCachedTest, ABundleIsDownloadedIntoTheCacheOnceAndLoadedFromItOnTheLoadingThread)
{
    LoopbackWebServer server({{"/ships", BundleStream()}});
    const std::string plain = server.Base() + "/ships";
    const std::string withCredentials = "http://alice:s3cret@" + plain.substr(7);

    // Not cached: downloaded into the cache (its folder named without the credentials), then loaded.
    ConsoleCapture console;
    WWW* first = WWW::CreateCachedThroughCache(withCredentials.c_str(), 3);
    first->Retain();
    EXPECT_FALSE(first->IsDone());
    ASSERT_GE(RunUntilDone(*first), 0);
    ASSERT_EQ(first->GetError(), nullptr) << first->GetError();
    EXPECT_EQ(first->GetUrl(), plain);
    EXPECT_EQ(first->GetProgress(), 1.0f);
    AssetBundle* bundle = ExtractAssetBundle(*first);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(ExtractAssetBundle(*first), bundle);
    EXPECT_EQ(bundle->GetCachedFiles(), std::vector<std::string>{"CAB-cached"});
    EXPECT_EQ(server.Requests("/ships"), 1);
    EXPECT_NE(console.Text().find("starting www download: " + plain + "\n"), std::string::npos);
    EXPECT_NE(console.Text().find("loading from cache: " + plain + "\n"), std::string::npos);
    EXPECT_EQ(console.Text().find("s3cret"), std::string::npos);
    const fs::path folder = CacheFolder() / Cache::BundleFolderName(plain, 3);
    EXPECT_TRUE(fs::exists(folder / "CAB-cached"));
    EXPECT_TRUE(GetCachingManager().HoldsBundle(plain, 3));
    EXPECT_TRUE(GetCachingManager().HoldsBundle(withCredentials, 3));
    EXPECT_FALSE(GetCachingManager().HoldsBundle(plain, 4));
    for (const auto& entry : fs::directory_iterator(CacheFolder()))
        EXPECT_EQ(entry.path().filename().string().find("s3cret"), std::string::npos) << entry.path();

    // The folder is in use while the bundle reads from it: eviction would skip it.
    EXPECT_TRUE(IsFileOrDirectoryInUse(folder.string()));

    // A second bundle of the same files while the first is loaded: refused with its error.
    WWW* second = WWW::CreateCachedThroughCache(plain.c_str(), 3);
    second->Retain();
    ASSERT_GE(RunUntilDone(*second), 0);
    EXPECT_STREQ(second->GetError(),
                 "Cannot load cached AssetBundle. A file of the same name is already loaded "
                 "from another AssetBundle.");
    {
        LogCapture log;
        EXPECT_EQ(ExtractAssetBundle(*second), nullptr);
        EXPECT_EQ(log.Count(kReadAfterError), 1);
    }
    second->Release();
    first->Release();
    EXPECT_NE(Object::IDToPointer(bundle->GetInstanceID()), nullptr) << "handed out: the request leaves it";

    // Once the bundle is gone its folder is free, and the next request takes it from the cache, on the
    // loading thread, with no request to the server.
    DestroySingleObject(bundle);
    EXPECT_FALSE(IsFileOrDirectoryInUse(folder.string()));
    WWW* third = WWW::CreateCachedThroughCache(plain.c_str(), 3);
    third->Retain();
    EXPECT_FALSE(third->IsDone());
    ASSERT_GE(RunUntilDone(*third), 0);
    EXPECT_EQ(third->GetError(), nullptr);
    EXPECT_EQ(third->GetProgress(), 1.0f);
    AssetBundle* again = ExtractAssetBundle(*third);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(server.Requests("/ships"), 1);
    third->Release();
    ASSERT_NE(again, nullptr);
    DestroySingleObject(again);

    // Cancelled after its cache load, its bundle never handed out: the bundle is unloaded with it.
    WWW* cancelled = WWW::CreateCachedThroughCache(plain.c_str(), 3);
    cancelled->Retain();
    ASSERT_GE(RunUntilDone(*cancelled), 0);
    EXPECT_TRUE(IsFileOrDirectoryInUse(folder.string()));
    cancelled->Cancel();
    EXPECT_FALSE(IsFileOrDirectoryInUse(folder.string()));
    EXPECT_EQ(ExtractAssetBundle(*cancelled), nullptr);
    cancelled->Release();
}

// Cached files that no longer load (damaged on disk) are downloaded again into the cache, replacing the
// damaged copy, and the bundle comes from the repaired cache.
TEST_F(WWWCachedTest, ACachedBundleThatNoLongerLoadsIsDownloadedAgain)
{
    LoopbackWebServer server({{"/ships", BundleStream()}});
    const std::string url = server.Base() + "/ships";
    WWW* first = WWW::CreateCachedThroughCache(url.c_str(), 1);
    first->Retain();
    ASSERT_GE(RunUntilDone(*first), 0);
    AssetBundle* bundle = ExtractAssetBundle(*first);
    ASSERT_NE(bundle, nullptr);
    first->Release();
    DestroySingleObject(bundle);

    const fs::path folder = CacheFolder() / Cache::BundleFolderName(url, 1);
    std::ofstream(folder / "CAB-cached", std::ios::binary | std::ios::trunc) << "no serialized file";
    WWW* second = WWW::CreateCachedThroughCache(url.c_str(), 1);
    second->Retain();
    ASSERT_GE(RunUntilDone(*second), 0);
    EXPECT_EQ(second->GetError(), nullptr);
    EXPECT_EQ(server.Requests("/ships"), 2);
    AssetBundle* downloaded = ExtractAssetBundle(*second);
    ASSERT_NE(downloaded, nullptr);
    EXPECT_EQ(downloaded->GetCachedFiles(), std::vector<std::string>{"CAB-cached"});
    second->Release();
    DestroySingleObject(downloaded);
}

TEST_F(WWWCachedTest, WhatIsNoStreamIsFetchedAgainPlainlyAndAnErrorEndsIt)
{
    const std::string text = "no stream at all";
    LoopbackWebServer server({{"/text", std::vector<uint8_t>(text.begin(), text.end())}});

    // Data the cache cannot take: fetched a second time without the cache; it is no bundle.
    WWW* plain = WWW::CreateCachedThroughCache((server.Base() + "/text").c_str(), 1);
    plain->Retain();
    ASSERT_GE(RunUntilDone(*plain), 0);
    EXPECT_EQ(plain->GetError(), nullptr);
    EXPECT_EQ(server.Requests("/text"), 2);
    EXPECT_EQ(ExtractAssetBundle(*plain), nullptr);
    EXPECT_FALSE(GetCachingManager().HoldsBundle(server.Base() + "/text", 1));
    plain->Release();

    // A failed download ends the request with its error.
    WWW* missing = WWW::CreateCachedThroughCache((server.Base() + "/missing").c_str(), 1);
    missing->Retain();
    ASSERT_GE(RunUntilDone(*missing), 0);
    ASSERT_NE(missing->GetError(), nullptr);
    EXPECT_NE(std::string(missing->GetError()).find("404"), std::string::npos) << missing->GetError();
    EXPECT_EQ(server.Requests("/missing"), 1);
    missing->Release();
}
