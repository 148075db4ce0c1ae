#include "Runtime/Misc/WWW.h"

#include "Platform/Web/WebTransfer.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AsyncCachedQueltWebStream.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/QueltWebStream.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <chrono>
#include <thread>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace
{
int s_WWWCount = 0;

// The request on the web layer; its transfer's steps are the connection's delegate.
class iPhoneWWW final : public WWW, private WebTransferClient
{
public:
    iPhoneWWW(const char* url, const char* postData, int postLength, const Headers& headers)
    {
        ++s_WWWCount;
        m_StartTime = GetTimeSinceStartup();
        WebTransferRequest request;
        request.url = SplitUrlCredentials(url != nullptr ? url : "", &request.user, &request.password);
        m_Url = request.url;
        if (postData != nullptr && postLength > 0)
        {
            request.post = true;
            request.body.assign(postData, postData + postLength);
            request.headers.assign(headers.begin(), headers.end());
        }
        m_Transfer = StartWebTransfer(request, this);
    }

    ~iPhoneWWW() override
    {
        if (m_Transfer != nullptr)
            CancelWebTransfer(m_Transfer);
        if (m_Stream != nullptr)
        {
            m_Stream->FeedDownloadData(nullptr, 0, true);
            m_Stream->Release();
        }
        --s_WWWCount;
    }

    const uint8_t* GetData() override { return m_Data.data(); }
    const uint8_t* GetPartialData() override { return m_Data.data(); }
    size_t GetSize() override { return m_Data.size(); }
    size_t GetPartialSize() override { return m_Data.size(); }
    float GetETA() override { return m_Finished ? 0.0f : m_Eta; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}

    void Cancel() override
    {
        if (m_Finished)
            return;
        CancelWebTransfer(m_Transfer);
        m_Transfer = nullptr;
        OnFailed("WWW request was cancelled");
    }

    bool IsDone() override { return m_Finished; }
    float GetProgress() override
    {
        if (m_EstimatedSize <= 0)
            return 0.0f;
        return static_cast<float>(static_cast<int64_t>(m_Data.size()) / m_EstimatedSize);
    }
    float GetUploadProgress() override { return m_UploadFinished ? 1.0f : 0.0f; }
    const char* GetError() override { return m_HasError ? m_Error.c_str() : nullptr; }
    std::string GetUrl() override { return m_Url; }
    bool HasDownloadedOrMayBlock() override { return m_Finished; }
    void BlockUntilDone() override
    {
        if (m_Stream != nullptr)
            m_Stream->WaitForThreadDecompression();
    }
    Type GetType() override { return kPlainRequest; }

    // Makes this the cached request's download into the cache: a stream in its body gets the disk-cache
    // back end under the URL and version. Before any data arrives (it arrives in the frame loop).
    void WriteIntoCache(const std::string& url, int version)
    {
        m_CacheDownload = true;
        m_CacheUrl = url;
        m_CacheVersion = version;
    }

private:
    void OnResponse(const std::string& headerBlock, int64_t expectedLength) override
    {
        m_ResponseHeaders = headerBlock;
        m_EstimatedSize = expectedLength > 0 ? expectedLength : 0;
        m_UploadFinished = true;
    }

    bool OnData(const uint8_t* data, size_t size) override
    {
        m_Data.insert(m_Data.end(), data, data + size);
        m_Eta = CalculateEta(m_Data.size(), static_cast<uint64_t>(m_EstimatedSize), m_StartTime);
        if (const char* refusal = FeedQueltWebStream(false))
        {
            m_StopReason = refusal;
            return false;
        }
        return true;
    }

    void OnFinished() override
    {
        m_Transfer = nullptr;
        if (const char* refusal = FeedQueltWebStream(true))
        {
            OnFailed(refusal);
            return;
        }
        m_Finished = true;
    }

    void OnFailed(const std::string& error) override
    {
        m_Transfer = nullptr;
        m_Error = m_StopReason.empty() ? error : m_StopReason;
        m_HasError = true;
        m_Finished = true;
        // The stream's decompression ends (with "Bad file length.") instead of waiting for more.
        if (m_Stream != nullptr)
            m_Stream->FeedDownloadData(nullptr, 0, true);
    }

    WebTransfer* m_Transfer = nullptr;
    std::string m_StopReason; // why OnData stopped the transfer
    std::string m_Url;
    std::vector<uint8_t> m_Data;
    std::string m_Error;
    bool m_HasError = false;
    bool m_Finished = false;
    bool m_UploadFinished = false;
    float m_Eta = std::numeric_limits<float>::infinity();
    int64_t m_EstimatedSize = 0;
    double m_StartTime = 0.0;
};

const char* const kCachedSource = "Runtime/Misc/WWWCached";

// The download cache's request for an asset bundle. This platform routes no download through the
// cache: the player's requests fail at construction ("Caching is not supported on this platform.") and
// never reach the cache or the network. Started through the cache (in-process tests only), it takes the
// bundle from the current cache when it holds it (loaded on the loading thread,
// AsyncCachedQueltWebStream), else downloads it into the cache (when the cache is ready; otherwise
// plainly), then loads it from there. A download the cache could not take is fetched again plainly and
// its bundle extracted from memory. A cache load refused for a file of the same name ends the request
// with its error; any other failed load downloads again. The bytes are never readable (the bindings say
// so).
class WWWCached final : public WWW
{
public:
    enum class Start
    {
        kRefusedOnThisPlatform, // the player's request
        kThroughCache           // the cache's own flow (CreateCachedThroughCache)
    };

    WWWCached(const char* url, int version, Start start)
        : m_FullUrl(url != nullptr ? url : ""), m_Version(version)
    {
        ++s_WWWCount;
        std::string user;
        std::string password;
        m_Url = SplitUrlCredentials(m_FullUrl, &user, &password);
        m_CacheVersion = version;
        if (start == Start::kRefusedOnThisPlatform)
        {
            m_Error = "Caching is not supported on this platform.";
            m_Done = true;
            return;
        }
        CachingManager& caching = GetCachingManager();
        if (caching.HoldsBundle(m_FullUrl, m_Version))
            m_CacheLoad = caching.LoadCached(m_FullUrl, m_Version);
        else
            StartDownload(caching.GetCurrentCache().IsReady());
    }
    ~WWWCached() override
    {
        ReleaseInner();
        ReleaseCacheLoad();
        --s_WWWCount;
    }

    const uint8_t* GetData() override { return nullptr; }
    const uint8_t* GetPartialData() override { return nullptr; }
    size_t GetSize() override { return 0; }
    size_t GetPartialSize() override { return 0; }
    float GetETA() override
    {
        if (m_LoadingFromCache || CacheLoadSucceeded() || m_Inner == nullptr)
            return 0.0f;
        return m_Inner->GetETA();
    }
    void LockPartialData() override {}
    void UnlockPartialData() override {}

    void Cancel() override
    {
        if (m_Inner != nullptr)
            m_Inner->Cancel();
        if (m_CacheLoad != nullptr && !m_BundleHandedOut)
        {
            // A bundle nobody was given goes with the request.
            while (!m_CacheLoad->IsDone())
            {
                GetPreloadManager().UpdatePreloading();
                if (!m_CacheLoad->IsDone())
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (m_CacheLoad->DidSucceed())
                if (Object* bundle = Object::IDToPointer(m_CacheLoad->GetBundleInstanceID()))
                    UnloadAssetBundleFiles(static_cast<AssetBundle&>(*bundle), true);
        }
        m_Done = true;
    }

    bool IsDone() override
    {
        if (m_Done)
            return true;
        if (m_Inner == nullptr)
        {
            if (m_CacheLoad == nullptr || !m_CacheLoad->IsDone())
                return false;
            // The load stays for GetCachedAssetBundle.
            if (m_CacheLoad->DidSucceed())
                return true;
            if (m_CacheLoad->HasNameConflict())
            {
                m_Error = m_CacheLoad->GetError();
                m_Done = true;
            }
            else
                StartDownload(!m_LoadingFromCache && GetCachingManager().GetCurrentCache().IsReady());
            ReleaseCacheLoad();
            return m_Done;
        }
        if (!m_Inner->IsDone())
            return false;
        if (!m_Inner->IsCachedDownload())
        {
            if (const char* error = m_Inner->GetError())
            {
                m_Error = error;
                m_Done = true;
            }
            // Without an error the download stays for GetCachedAssetBundle.
            return true;
        }
        QueltWebStream* stream = m_Inner->GetQueltWebStream();
        if (m_Inner->GetError() == nullptr)
        {
            // The stream's thread writes the cache: its folder is in place once it has finished.
            if (stream != nullptr && !stream->IsDecompressionFinished())
                return false;
            const bool written = stream != nullptr && stream->GetError() == nullptr;
            ReleaseInner();
            if (written)
            {
                m_LoadingFromCache = true;
                printf_console("loading from cache: %s\n", m_Url.c_str());
                m_CacheLoad = GetCachingManager().LoadCached(m_FullUrl, m_Version);
            }
            else
                StartDownload(false);
            return false;
        }
        // The cache could not take the stream (no space, say): fetched again plainly.
        if (stream != nullptr && stream->GetError() != nullptr)
            StartDownload(false);
        else
        {
            m_Error = m_Inner->GetError();
            m_Done = true;
            ReleaseInner();
        }
        return m_Done;
    }

    AssetBundle* GetCachedAssetBundle() override
    {
        BlockUntilDone();
        if (!IsDone() || !m_Error.empty())
            return nullptr;
        if (m_Inner != nullptr && !m_Inner->IsCachedDownload())
            return ExtractAssetBundle(*m_Inner);
        if (!CacheLoadSucceeded())
            return nullptr;
        Object* bundle = Object::IDToPointer(m_CacheLoad->GetBundleInstanceID());
        if (bundle == nullptr || !bundle->IsDerivedFrom(ClassID(AssetBundle)))
            return nullptr;
        m_BundleHandedOut = true;
        return static_cast<AssetBundle*>(bundle);
    }

    float GetProgress() override
    {
        if (m_LoadingFromCache || CacheLoadSucceeded())
            return 1.0f;
        return m_Inner != nullptr ? m_Inner->GetProgress() : 0.0f;
    }
    float GetUploadProgress() override { return 0.0f; }
    const char* GetError() override
    {
        if (!m_Error.empty())
            return m_Error.c_str();
        return m_Inner != nullptr ? m_Inner->GetError() : nullptr;
    }
    std::string GetUrl() override { return m_Url; }
    bool HasDownloadedOrMayBlock() override
    {
        if (const char* error = GetError())
        {
            DebugStringToFile(
                std::string("You are trying to load data from a www stream which had the following "
                            "error when downloading.\n") +
                    error,
                0, kCachedSource, 263, kLogModeError);
            return false;
        }
        return m_Inner != nullptr ? m_Inner->HasDownloadedOrMayBlock() : true;
    }
    // Waits for what runs by itself (a stream's thread, the loading thread); a transfer moves on in the
    // frame loop, so a download still running is not waited for.
    void BlockUntilDone() override
    {
        while (!IsDone())
        {
            if (m_Inner != nullptr)
            {
                if (!m_Inner->HasDownloadedOrMayBlock())
                    return;
                m_Inner->BlockUntilDone();
            }
            else if (m_CacheLoad != nullptr)
                GetPreloadManager().UpdatePreloading();
            else
                return;
            if (!IsDone())
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    Type GetType() override { return kCachedRequest; }
    void SetThreadPriority(int priority) override
    {
        if (m_Inner != nullptr)
            m_Inner->SetThreadPriority(priority);
    }

private:
    bool CacheLoadSucceeded() { return m_CacheLoad != nullptr && m_CacheLoad->DidSucceed(); }

    void ReleaseInner()
    {
        if (m_Inner != nullptr)
            m_Inner->Release();
        m_Inner = nullptr;
    }

    void ReleaseCacheLoad()
    {
        if (m_CacheLoad != nullptr)
            m_CacheLoad->Release();
        m_CacheLoad = nullptr;
    }

    // `cache`: the download is written into the cache (WWW::Create would ignore the flag).
    void StartDownload(bool cache)
    {
        ReleaseInner();
        printf_console("starting www download: %s\n", m_Url.c_str());
        if (cache)
        {
            iPhoneWWW* download = new iPhoneWWW(m_FullUrl.c_str(), nullptr, 0, Headers());
            download->WriteIntoCache(m_FullUrl, m_Version);
            m_Inner = download;
        }
        else
            m_Inner = WWW::Create(m_FullUrl.c_str(), nullptr, 0, Headers());
        m_Inner->Retain();
        m_Inner->SetThreadPriority(GetThreadPriority());
    }

    std::string m_FullUrl; // with its credentials, for the download only
    std::string m_Url;
    int m_Version = 0;
    bool m_LoadingFromCache = false;
    bool m_Done = false;
    WWW* m_Inner = nullptr; // holds one reference
    std::string m_Error;
    AsyncCachedQueltWebStream* m_CacheLoad = nullptr; // holds the creator's reference
    bool m_BundleHandedOut = false;
};

struct WWWDelayCall
{
    WWW* request = nullptr;
    WWW::DoneFunction* function = nullptr;
    void* userData = nullptr;
    WWW::CleanupFunction* cleanup = nullptr;
    // The wait's identity: a record freed while its function runs may give its address to a new one.
    uint64_t serial = 0;
};

uint64_t s_LastDelayCallSerial = 0;

// Matches the wait whose serial `matchData` points at.
bool MatchesPayload(void* callUserData, void* matchData)
{
    return static_cast<WWWDelayCall*>(callUserData)->serial == *static_cast<const uint64_t*>(matchData);
}

void CleanupDelayCall(void* payload)
{
    WWWDelayCall* call = static_cast<WWWDelayCall*>(payload);
    if (call->request != nullptr)
        call->request->Release();
    if (call->cleanup != nullptr)
        call->cleanup(call->userData);
    delete call;
}
} // namespace

void WWW::Retain()
{
    std::lock_guard<std::mutex> lock(m_CountMutex);
    ++m_Count;
}

void WWW::Release()
{
    {
        std::lock_guard<std::mutex> lock(m_CountMutex);
        if (--m_Count > 0)
            return;
    }
    // An unfinished transfer stops with the last reference: no step reaches the request later.
    delete this;
}

WWW* WWW::Create(const char* url, const char* postData, int postLength, const Headers& headers,
                 bool /*cached*/, int /*cacheVersion*/)
{
    return new iPhoneWWW(url, postData, postLength, headers);
}

WWW* WWW::CreateCached(const char* url, int version)
{
    return new WWWCached(url, version, WWWCached::Start::kRefusedOnThisPlatform);
}

WWW* WWW::CreateCachedThroughCache(const char* url, int version)
{
    return new WWWCached(url, version, WWWCached::Start::kThroughCache);
}

void WWW::CallWhenDone(DoneFunction* function, Object* object, void* userData, CleanupFunction* cleanup)
{
    WWWDelayCall* call = new WWWDelayCall();
    call->request = this;
    Retain();
    call->function = function;
    call->userData = userData;
    call->cleanup = cleanup;
    call->serial = ++s_LastDelayCallSerial;
    CallDelayed(&WWW::DelayCallback, PPtr<Object>(object), 0.0f, call, -1.0f, &CleanupDelayCall,
                kRunDynamicFrameRate | kWaitForNextFrame);
}

void WWW::DelayCallback(Object* object, void* payload)
{
    WWWDelayCall* call = static_cast<WWWDelayCall*>(payload);
    if (call->request != nullptr && !call->request->IsDone())
        return;
    // Taken before the call: the function may destroy the object, and the record with it.
    const PPtr<Object> target(object);
    uint64_t serial = call->serial;
    call->function(object, call->userData);
    // A wait already cancelled (its object gone, its coroutines stopped) is not found again.
    CancelCallDelayed(target, &WWW::DelayCallback, &MatchesPayload, &serial);
}

std::string SplitUrlCredentials(const std::string& url, std::string* user, std::string* password)
{
    user->clear();
    password->clear();
    const size_t scheme = url.find("://");
    const size_t start = scheme != std::string::npos ? scheme + 3 : 0;
    // The authority ends at the path, query or fragment; credentials end at its last "@", so that a raw
    // "@" inside the password stays with the password (the host never holds one).
    const size_t authorityEnd = std::min(url.find_first_of("/?#", start), url.size());
    const size_t at = url.rfind('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
    if (at == std::string::npos || at < start || authorityEnd == start)
        return url;
    const std::string credentials = url.substr(start, at - start);
    const size_t colon = credentials.find(':');
    *user = credentials.substr(0, std::min<size_t>(colon, 255));
    if (colon != std::string::npos)
        *password = credentials.substr(colon + 1, 255);
    return url.substr(0, start) + url.substr(at + 1);
}

float CalculateEta(uint64_t received, uint64_t expected, double startTime)
{
    const double elapsed = std::max(0.1, GetTimeSinceStartup() - startTime);
    const float rate = static_cast<float>(static_cast<double>(received) / elapsed);
    const float left = expected > received ? static_cast<float>(expected - received) : 0.0f;
    if (rate == 0.0f)
        return std::numeric_limits<float>::infinity();
    return left / rate;
}

const char* WWW::FeedQueltWebStream(bool last)
{
    if (!m_HeaderDecided)
    {
        LockPartialData();
        QueltWebStreamHeader header;
        const uint8_t* data = GetPartialData();
        const StreamHeaderResult result = ParseStreamHeader(header, data, data + GetPartialSize());
        UnlockPartialData();
        if (result == kStreamHeaderComplete)
        {
            m_Stream = new QueltWebStream(m_CacheDownload ? m_CacheUrl.c_str() : nullptr, m_CacheVersion);
            m_Stream->SetThreadPriority(m_ThreadPriority);
            m_Stream->Retain();
            m_HeaderDecided = true;
            m_BodyOffset = header.headerSize;
        }
        else if (result == kNotAStream || last)
        {
            m_HeaderDecided = true;
        }
    }
    if (m_Stream == nullptr)
        return nullptr;
    LockPartialData();
    const size_t size = GetPartialSize();
    if (!m_ClaimChecked && size >= m_BodyOffset + 13)
    {
        m_ClaimChecked = true;
        if (CompressedFileStream::ClaimsTooMuch(GetPartialData() + m_BodyOffset, size - m_BodyOffset))
        {
            // The stream's thread refuses the same claim; it ends now instead of waiting for more.
            m_Stream->FeedDownloadData(GetPartialData() + m_BytesFed, size - m_BytesFed, true);
            m_BytesFed = size;
            UnlockPartialData();
            return CompressedFileStream::kTooLargeError;
        }
    }
    m_Stream->FeedDownloadData(GetPartialData() + m_BytesFed, size - m_BytesFed, last);
    m_BytesFed = size;
    UnlockPartialData();
    return nullptr;
}

void WWW::SetThreadPriority(int priority)
{
    m_ThreadPriority = priority;
    if (m_Stream != nullptr)
        m_Stream->SetThreadPriority(priority);
}

void UpdateWebRequests()
{
    PerformWebTransfers();
    QueltWebStream::UpdateAllQueltWebStreams();
    UnloadPendingBundleFiles();
}

int GetWWWCount()
{
    return s_WWWCount;
}
