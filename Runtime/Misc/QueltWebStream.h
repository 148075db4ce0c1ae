// Runtime/Misc/QueltWebStream.h
// A compressed web stream: a download whose bytes begin with "QueltWeb". A big-endian header (below),
// then one LZMA body decoded by a CompressedFileStream (CompressedFileStream.h) on a decompression
// thread of the stream's own. The web request feeds the stream as data arrives (FeedDownloadData, into
// pooled 131072-byte buffers); once per frame UpdateAllQueltWebStreams publishes the files of every
// level whose bytes are all decoded.
//
// Header (u32 big-endian, strings 0-ended): "QueltWeb", stream version, two version strings, a stored
// u32, the header size (the body's offset), levels needed, level count, the level table (pairs of u32:
// stored, decompressed bytes needed), and with a stream version of 2 or more one more stored u32.
//
// Errors (constant texts; the first sticks): "Invalid Quelt Web File (Can't parse header)." when the
// first buffer does not hold the whole header or its level table holds a level of 0 decompressed bytes
// (it would be published before anything is decoded), "Bad file length." when the download ended before
// the total size was decoded, and the file stream's.
//
// Threads: the main thread feeds, publishes and destroys; the decompression thread decodes, and waits
// (without polling) while no full buffer, no end of the download and no quit is there. The buffer list
// is guarded by its lock; the reference count and the stream list by one recursive mutex.
#pragma once
#include "Runtime/Misc/CompressedFileStream.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct QueltWebStreamHeader
{
    uint32_t streamVersion = 0;
    std::string versionString1;
    std::string versionString2;
    uint32_t field5 = 0;
    uint32_t headerSize = 0;
    uint32_t field10 = 0;
    uint32_t levelsNeeded = 0;
    std::vector<std::pair<uint32_t, uint32_t>> levels;
    bool complete = false;
};

enum StreamHeaderResult
{
    kStreamHeaderComplete = 0,
    kStreamHeaderNeedsMoreData = 1,
    kNotAStream = 2
};

// Reads the header from [start, end).
StreamHeaderResult ParseStreamHeader(QueltWebStreamHeader& header, const uint8_t* start, const uint8_t* end);

class QueltWebStream
{
public:
    static constexpr size_t kBufferSize = 131072;

    // Without a URL the memory back end, whose files are published as their levels complete; with one
    // the disk-cache back end, which writes the files into the download cache under the URL and version
    // (nothing is published). Starts the decompression thread. The count starts at 0: the creator
    // retains.
    QueltWebStream(const char* cacheUrl, int cacheVersion);
    QueltWebStream(const QueltWebStream&) = delete;
    QueltWebStream& operator=(const QueltWebStream&) = delete;

    void Retain();
    void Release();

    // Main thread: queues download bytes; `last` marks the download complete.
    void FeedDownloadData(const uint8_t* data, size_t length, bool last);
    // Main thread: publishes the files of newly complete levels.
    void UpdateProgress();
    static void UpdateAllQueltWebStreams();
    // Waits for the decompression thread to end, then publishes.
    void WaitForThreadDecompression();
    void SetThreadPriority(int priority);

    const char* GetError() const { return m_Error.load(std::memory_order_acquire); }
    CompressedFileStream& GetFileStream() { return *m_FileStream; }
    int GetLoadedLevels() const { return m_LoadedLevels; }
    bool IsDecompressionFinished() const { return m_DecompressionFinished.load(std::memory_order_acquire); }
    const QueltWebStreamHeader& GetHeader() const { return m_Header; }
    int GetBundleInstanceID() const { return m_BundleInstanceID; }
    void SetBundleInstanceID(int instanceID) { m_BundleInstanceID = instanceID; }

    // Streams alive (tests).
    static int GetStreamCount();

private:
    struct Buffer
    {
        size_t size = 0;
        uint8_t* data = nullptr;
    };

    ~QueltWebStream();
    static void* RunDecompressionThread(void* stream);
    void RunDecompression();
    void SetError(const char* error);

    int m_LoadedLevels = 0;
    int m_RefCount = 0;
    int m_BundleInstanceID = 0;
    uint32_t m_CompressedBytesConsumed = 0;
    std::atomic<bool> m_HeaderParsed{false};
    std::atomic<bool> m_DownloadComplete{false};
    std::atomic<bool> m_DecompressionFinished{false};
    std::atomic<const char*> m_Error{nullptr};
    QueltWebStreamHeader m_Header;
    struct ThreadHolder;
    std::unique_ptr<ThreadHolder> m_Thread;
    std::unique_ptr<CompressedFileStream> m_FileStream;
    std::list<Buffer> m_Buffers;
    std::mutex m_BufferLock;
    // Wakes the decompression thread when a buffer fills, the download completes or it must quit.
    std::condition_variable m_BufferReady;
    bool m_Quit = false; // under m_BufferLock
};
