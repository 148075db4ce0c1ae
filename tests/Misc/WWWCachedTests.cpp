// The cached asset-bundle request. As the player makes it, it fails at once; made through the cache
// (the flag only tests set), it downloads a bundle's stream from a local server into a test folder's
// cache, loads the bundle from there, keeps the folder in use while the bundle lives, refuses a second
// bundle of the same files, and takes the bundle from the cache the next time without a request.
#include "MiscTestSupport.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/QueltWebStream.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Tools/DataBuilder/WebStreamWriter.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Answers GETs on 127.0.0.1 with the body registered for the path (404 otherwise), one request per
// connection, and counts the requests per path.
class CachedBundleServer
{
public:
    explicit CachedBundleServer(std::map<std::string, std::vector<uint8_t>> bodies)
        : m_Bodies(std::move(bodies))
    {
        m_Socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(m_Socket, 8) != 0 ||
            ::getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_Port = ntohs(address.sin_port);
        m_Thread = std::thread([this] { Serve(); });
    }
    ~CachedBundleServer()
    {
        m_Stop = true;
        ::shutdown(m_Socket, SHUT_RDWR);
        ::close(m_Socket);
        if (m_Thread.joinable())
            m_Thread.join();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_Port); }
    int Requests(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Requests[path];
    }

private:
    void Serve()
    {
        while (!m_Stop)
        {
            const int client = ::accept(m_Socket, nullptr, nullptr);
            if (client < 0)
                return;
            std::string request;
            char piece[4096];
            while (request.find("\r\n\r\n") == std::string::npos)
            {
                const ssize_t got = ::recv(client, piece, sizeof(piece), 0);
                if (got <= 0)
                    break;
                request.append(piece, static_cast<size_t>(got));
            }
            const size_t start = request.find(' ') + 1;
            const std::string path = request.substr(start, request.find(' ', start) - start);
            std::vector<uint8_t> body;
            bool found = false;
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                ++m_Requests[path];
                auto it = m_Bodies.find(path);
                found = it != m_Bodies.end();
                if (found)
                    body = it->second;
            }
            const std::string head = std::string(found ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                                     "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                                     std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
            (void)::send(client, head.data(), head.size(), MSG_NOSIGNAL);
            (void)::send(client, body.data(), body.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }

    std::map<std::string, std::vector<uint8_t>> m_Bodies;
    std::map<std::string, int> m_Requests;
    std::mutex m_Mutex;
    int m_Socket = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
};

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
        delete m_OwnManager;
        CachingManager::SetPlatformCachePath("");
        GetCachingManager().GetCurrentCache().CleanCache();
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

    // Moves the web requests on, as the frame loop does, until the request is done (ten seconds at most).
    static bool RunUntilDone(WWW& request)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!request.IsDone() && std::chrono::steady_clock::now() < limit)
        {
            UpdateWebRequests();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return request.IsDone();
    }

    fs::path CacheFolder() const { return m_Root / GetCachingManager().GetCurrentCache().GetName(); }

    fs::path m_Root;
    PersistentManager* m_OwnManager = nullptr;
};

const char kReadAfterError[] =
    "You are trying to load data from a www stream which had the following error when "
    "downloading.\n";
} // namespace

TEST_F(WWWCachedTest, ThePlayersRequestFailsAtOnceWithNoBundle)
{
    WWW* request = WWW::CreateCached("http://alice:s3cret@127.0.0.1:1/ships", 1);
    request->Retain();
    EXPECT_TRUE(request->IsDone());
    EXPECT_STREQ(request->GetError(), "Caching is not supported on this platform.");
    EXPECT_EQ(request->GetType(), WWW::kCachedRequest);
    EXPECT_EQ(request->GetUrl(), "http://127.0.0.1:1/ships");
    {
        LogCapture log;
        EXPECT_FALSE(request->HasDownloadedOrMayBlock());
        EXPECT_EQ(ExtractAssetBundle(*request), nullptr);
        EXPECT_EQ(log.Count(std::string(kReadAfterError) + "Caching is not supported on this platform."), 2);
    }
    request->Release();
    // Nothing was asked of the cache: no folder made.
    EXPECT_FALSE(fs::exists(CacheFolder()));
    EXPECT_FALSE(GetCachingManager().IsCached("http://127.0.0.1:1/ships", 1));
}

TEST_F(WWWCachedTest, ThroughTheCacheABundleIsDownloadedOnceAndLoadedFromTheCache)
{
    CachedBundleServer server({{"/ships", BundleStream()}});
    const std::string plain = server.Base() + "/ships";
    const std::string withCredentials = "http://alice:s3cret@" + plain.substr(7);

    // Not cached: downloaded into the cache (its folder named without the credentials), then loaded.
    WWW* first = WWW::CreateCached(withCredentials.c_str(), 3, true);
    first->Retain();
    ASSERT_TRUE(RunUntilDone(*first));
    ASSERT_EQ(first->GetError(), nullptr) << first->GetError();
    EXPECT_EQ(first->GetUrl(), plain);
    EXPECT_EQ(first->GetProgress(), 1.0f);
    AssetBundle* bundle = ExtractAssetBundle(*first);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(ExtractAssetBundle(*first), bundle);
    EXPECT_EQ(server.Requests("/ships"), 1);
    const fs::path folder = CacheFolder() / Cache::URLToPath(plain, 3);
    EXPECT_TRUE(fs::exists(folder / "CAB-cached"));
    EXPECT_TRUE(GetCachingManager().HoldsBundle(plain, 3));
    EXPECT_FALSE(GetCachingManager().HoldsBundle(plain, 4));
    EXPECT_FALSE(GetCachingManager().IsCached(plain, 3));
    for (const auto& entry : fs::directory_iterator(CacheFolder()))
        EXPECT_EQ(entry.path().filename().string().find("s3cret"), std::string::npos) << entry.path();

    // The folder is in use while the bundle reads from it: eviction would skip it.
    EXPECT_TRUE(IsFileOrDirectoryInUse(folder.string()));

    // A second bundle of the same files while the first is loaded: refused with its error.
    WWW* second = WWW::CreateCached(plain.c_str(), 3, true);
    second->Retain();
    ASSERT_TRUE(RunUntilDone(*second));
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

    // Once the bundle is gone its folder is free, and the next request takes it from the cache at its
    // first check, with no request to the server.
    DestroySingleObject(bundle);
    EXPECT_FALSE(IsFileOrDirectoryInUse(folder.string()));
    WWW* third = WWW::CreateCached(plain.c_str(), 3, true);
    third->Retain();
    EXPECT_TRUE(third->IsDone());
    EXPECT_EQ(third->GetError(), nullptr);
    AssetBundle* again = ExtractAssetBundle(*third);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(server.Requests("/ships"), 1);
    third->Release();
    ASSERT_NE(again, nullptr);
    DestroySingleObject(again);

    // Cancelled after its cache load, its bundle never handed out: the bundle is unloaded with it.
    WWW* cancelled = WWW::CreateCached(plain.c_str(), 3, true);
    cancelled->Retain();
    EXPECT_TRUE(cancelled->IsDone());
    EXPECT_TRUE(IsFileOrDirectoryInUse(folder.string()));
    cancelled->Cancel();
    EXPECT_FALSE(IsFileOrDirectoryInUse(folder.string()));
    EXPECT_EQ(ExtractAssetBundle(*cancelled), nullptr);
    cancelled->Release();
}

TEST_F(WWWCachedTest, ThroughTheCacheWhatIsNoStreamIsFetchedAgainPlainlyAndAnErrorEndsIt)
{
    const std::string text = "no stream at all";
    CachedBundleServer server({{"/text", std::vector<uint8_t>(text.begin(), text.end())}});

    // Data the cache cannot take: fetched a second time without the cache; it is no bundle.
    WWW* plain = WWW::CreateCached((server.Base() + "/text").c_str(), 1, true);
    plain->Retain();
    ASSERT_TRUE(RunUntilDone(*plain));
    EXPECT_EQ(plain->GetError(), nullptr);
    EXPECT_EQ(server.Requests("/text"), 2);
    EXPECT_EQ(ExtractAssetBundle(*plain), nullptr);
    EXPECT_FALSE(GetCachingManager().HoldsBundle(server.Base() + "/text", 1));
    plain->Release();

    // A failed download ends the request with its error.
    WWW* missing = WWW::CreateCached((server.Base() + "/missing").c_str(), 1, true);
    missing->Retain();
    ASSERT_TRUE(RunUntilDone(*missing));
    ASSERT_NE(missing->GetError(), nullptr);
    EXPECT_NE(std::string(missing->GetError()).find("404"), std::string::npos) << missing->GetError();
    EXPECT_EQ(server.Requests("/missing"), 1);
    missing->Release();
}
