// Runtime/Misc/WWW.h
// The native side of the scripts' web request: a `WWW` fetches a URL (GET, or POST with a body and
// extra header fields) through the web layer (Platform/Web/WebTransfer.h) and keeps the received bytes,
// the final response's raw header block, progress, estimated time and error. The transfer moves on in
// the frame loop's web-stream step (UpdateWebRequests); every step runs on the main thread, outside
// scripts.
//
// Reference counted: the scripts' object holds one reference, every coroutine wait one more. The last
// Release frees a finished request; an unfinished one stops its transfer first (so no step can reach
// it afterwards) and is freed with it. Cancel stops an unfinished transfer at once: the request is then
// done, with the error "WWW request was cancelled".
//
// Failures are not thrown: the request becomes done with `GetError` set. A final status of 400 or more
// gives its status line as the error, the body readable; a body cut short, a refused connection, a
// rejected certificate or credential, more than 10 redirects or a header holding CR or LF give the web
// layer's text. Neither the URL kept for `GetUrl` nor any error holds the URL's user or password; those
// go to the transfer only as credentials for the server's challenge.
//
// A compressed web stream in the body whose claimed decompressed size is past the setting
// QUELT_WEB_STREAM_MAX_BYTES ends the request at once with CompressedFileStream::kTooLargeError as error.
//
// Progress is whole-number: 0 until all expected bytes are in, then 1 (0 while the length is unknown).
// Main thread only, except Retain and Release, which are guarded.
#pragma once
#include "Runtime/BaseClasses/BaseObject.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct WebTransfer;
class QueltWebStream;
class AssetBundle;

class WWW
{
public:
    typedef std::map<std::string, std::string> Headers;
    enum Type
    {
        kPlainRequest = 1,
        kCachedRequest = 2
    };

    // A plain request: POST when `postData` is given with a length above 0 (the headers apply then
    // only), else GET. `postLength` is -1 without post data. This platform ignores the cache flag and
    // version: no request of the player writes into the download cache.
    static WWW* Create(const char* url, const char* postData, int postLength, const Headers& headers,
                       bool cached = false, int cacheVersion = 0);
    // The scripts' request for an asset bundle through the download cache (WWWCached). This platform
    // routes no download through the cache: the request is done at once with the error "Caching is not
    // supported on this platform.", reading its bundle logs that error and gives none, and it never
    // touches the cache or the network. Only its asset bundle is readable.
    static WWW* CreateCached(const char* url, int version);
    // The same request started without that refusal, running the cache's own flow: in-process tests only
    // (the player and the bindings never make it). The bundle of the URL and version comes from the
    // current cache when it holds it (loaded on the loading thread), else it is downloaded into the cache
    // ("starting www download: URL") and loaded from there ("loading from cache: URL"); while the cache is
    // not ready, or when it cannot take the download, the download is used as it is. Done once its bundle
    // is loaded or its download (not through the cache) has finished; it waits on the preload manager's
    // frame step.
    static WWW* CreateCachedThroughCache(const char* url, int version);

    void Retain();
    // The last reference deletes the request (an unfinished one's destructor stops its transfer).
    void Release();
    virtual const uint8_t* GetData() = 0;
    virtual const uint8_t* GetPartialData() = 0;
    virtual size_t GetSize() = 0;
    virtual size_t GetPartialSize() = 0;
    virtual float GetETA() = 0;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    virtual void Cancel() = 0;
    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual float GetUploadProgress() = 0;
    // Null when there is no failure.
    virtual const char* GetError() = 0;
    virtual std::string GetUrl() = 0;
    virtual std::string GetResponseHeaders() { return m_ResponseHeaders; }
    virtual bool HasDownloadedOrMayBlock() = 0;
    virtual void BlockUntilDone() = 0;
    virtual int GetSecurityPolicy() { return 1; }
    virtual Type GetType() = 0;
    virtual QueltWebStream* GetQueltWebStream() { return m_Stream; }
    // Whether the download goes into the download cache (only the inner download of a request made
    // through CreateCachedThroughCache).
    bool IsCachedDownload() const { return m_CacheDownload; }
    // A cached request's bundle (once done; null on failure); null for a plain request.
    virtual AssetBundle* GetCachedAssetBundle() { return nullptr; }
    // Stores the priority and applies it to the stream's decompression thread.
    virtual void SetThreadPriority(int priority);
    int GetThreadPriority() const { return m_ThreadPriority; }

    // Calls `function` (object, userData) on the main thread once the request is done, polled once per
    // frame after Update by a delayed call aimed at `object`; `cleanup` (may be null) runs on userData
    // when the wait ends: after the call, on a cancel, or when the object is gone. The wait holds a
    // reference.
    typedef void DoneFunction(Object* object, void* userData);
    typedef void CleanupFunction(void* userData);
    void CallWhenDone(DoneFunction* function, Object* object, void* userData, CleanupFunction* cleanup);
    // The delayed call's callback (a coroutine stop cancels it by this name).
    static void DelayCallback(Object* object, void* payload);

protected:
    virtual ~WWW() = default;
    // After every data delivery and at the end: once the data shows a complete stream header, a
    // QueltWebStream is made and fed every byte from then on; data of another kind never gets one.
    // Answers the refusal that must end the request, or null: a stream body that claims a decompressed
    // size past the setting's limit (CompressedFileStream::kTooLargeError), seen as soon as its size is in.
    const char* FeedQueltWebStream(bool last);

    QueltWebStream* m_Stream = nullptr; // holds one reference
    bool m_CacheDownload = false;
    std::string m_CacheUrl;
    int m_CacheVersion = 0;
    bool m_HeaderDecided = false;
    size_t m_BodyOffset = 0;     // where the stream's body begins in the data
    bool m_ClaimChecked = false; // the body's claimed size was read
    size_t m_BytesFed = 0;
    int m_ThreadPriority = 2;
    std::string m_ResponseHeaders;

private:
    std::mutex m_CountMutex;
    int m_Count = 0;
};

// Removes "user:password@" after "://" (or from the start when there is none) and reads them (at most
// 255 characters each); answers the URL without them. The credentials end at the last "@" before the
// path, query or fragment, so a raw "@" in the password leaves none of it in the URL.
std::string SplitUrlCredentials(const std::string& url, std::string* user, std::string* password);

// Estimated seconds left: elapsed at least 0.1 s; infinite with nothing received.
float CalculateEta(uint64_t received, uint64_t expected, double startTime);

// The frame loop's web-stream step: moves every transfer on, then publishes the streams' files.
void UpdateWebRequests();
// Requests alive (tests and the leak check).
int GetWWWCount();
