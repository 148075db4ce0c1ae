/*
 * Turns downloaded bytes into loaded files, split between the feeding thread and one decompression
 * thread per stream. FeedDownloadData packs bytes into pooled buffers; RunDecompression takes them
 * from the front, parses the header out of the first and hands the rest to m_FileStream;
 * UpdateProgress compares the decoded count with the level table and loads the files. The two
 * threads meet at the buffer list, under m_BufferLock, and at atomic flags. m_Header is filled
 * before m_HeaderParsed is set and only read after that. An error ends the decoding and stops
 * further publishing.
 */
#include "Runtime/Misc/QueltWebStream.h"

#include "Runtime/Threads/Thread.h"

#include <algorithm>
#include <cstring>

namespace
{
const char* const kHeaderError = "Invalid Quelt Web File (Can't parse header).";
const char* const kLengthError = "Bad file length.";
constexpr char kSignature[] = "QueltWeb";

// Recursive because UpdateAllQueltWebStreams holds it while UpdateProgress locks it again, and
// Release holds it while the destructor does.
std::recursive_mutex s_StreamsMutex;
std::list<QueltWebStream*> s_Streams;
// Counts the streams alive. It is kept apart from s_Streams because a finished stream leaves the
// list before it is destroyed.
int s_StreamCount = 0;

// Up to 4 free download buffers kept for reuse.
class CacheDownloadBuffers
{
public:
    ~CacheDownloadBuffers()
    {
        for (uint8_t* buffer : m_Free)
            delete[] buffer;
    }
    // The contents are uninitialised or left from an earlier use; Buffer::size tells how many
    // bytes are valid. All buffers have the same size, so one can serve any stream.
    uint8_t* AllocateBuffer()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Free.empty())
            return new uint8_t[QueltWebStream::kBufferSize];
        uint8_t* buffer = m_Free.back();
        m_Free.pop_back();
        return buffer;
    }
    // Takes ownership. With 4 buffers already kept, a fifth is freed at once.
    void DeallocateBuffer(uint8_t* buffer)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Free.size() < 4)
            m_Free.push_back(buffer);
        else
            delete[] buffer;
    }

private:
    std::mutex m_Mutex;
    std::vector<uint8_t*> m_Free;
};

// Shared by all streams and both threads: buffers are taken while feeding and mostly given back by
// the decompression thread, hence the pool's own mutex.
CacheDownloadBuffers& Pool()
{
    static CacheDownloadBuffers pool;
    return pool;
}

// Bounds-checked cursor over the header bytes. Once ranOut is set it stays set and later reads
// give 0 or an empty string, so a caller can read several fields and check once.
struct HeaderReader
{
    const uint8_t* position;
    const uint8_t* end;
    bool ranOut = false;

    uint32_t ReadU32()
    {
        if (ranOut || end - position < 4)
        {
            ranOut = true;
            return 0;
        }
        const uint8_t* p = position;
        position += 4;
        // The bytes 00 00 01 02 give 258 on a machine of either byte order.
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    }
    std::string ReadString()
    {
        if (ranOut)
            return std::string();
        // The search stops at the end of the data, so an unterminated string sets ranOut instead
        // of reading on.
        const void* terminator = std::memchr(position, 0, end - position);
        if (terminator == nullptr)
        {
            ranOut = true;
            return std::string();
        }
        std::string text(reinterpret_cast<const char*>(position),
                         static_cast<const uint8_t*>(terminator) - position);
        position = static_cast<const uint8_t*>(terminator) + 1;
        return text;
    }
};
} // namespace

// Fields are stored as they are read, so the header may be partly filled unless the result is
// kStreamHeaderComplete.
StreamHeaderResult ParseStreamHeader(QueltWebStreamHeader& header, const uint8_t* start, const uint8_t* end)
{
    HeaderReader reader{start, end};
    const std::string signature = reader.ReadString();
    if (reader.ranOut)
    {
        // Not even the signature: a stream only when what arrived starts like one.
        const size_t have = static_cast<size_t>(end - start);
        // sizeof(kSignature) is 9, the terminating 0 included. Five bytes "Quelt" match as far as
        // they go and ask for more data; "QueltWebX" differs at the ninth byte and is refused.
        return std::memcmp(start, kSignature, std::min(have, sizeof(kSignature))) == 0
                   ? kStreamHeaderNeedsMoreData
                   : kNotAStream;
    }
    if (signature != kSignature)
        return kNotAStream;
    header.streamVersion = reader.ReadU32();
    header.versionString1 = reader.ReadString();
    header.versionString2 = reader.ReadString();
    header.field5 = reader.ReadU32();
    header.headerSize = reader.ReadU32();
    if (reader.ranOut)
        return kStreamHeaderNeedsMoreData;
    // Guarantees that a caller who skips headerSize bytes stays within the data.
    if (static_cast<size_t>(end - start) < header.headerSize)
        return kStreamHeaderNeedsMoreData;
    header.levelsNeeded = reader.ReadU32();
    // The count comes from the download, so it is checked before the loop uses it. The product is
    // taken in 64 bits: 536870912 pairs times 8 is 4294967296, which would wrap to 0 in 32 bits.
    const uint32_t levelCount = reader.ReadU32();
    if (reader.ranOut)
        return kStreamHeaderNeedsMoreData;
    if (header.levelsNeeded > levelCount)
        return kNotAStream;
    // Each pair needs 8 bytes: a count larger than what is left cannot be read.
    if (static_cast<uint64_t>(levelCount) * 8 > static_cast<uint64_t>(end - reader.position))
        return kStreamHeaderNeedsMoreData;
    // Lets the same header object be parsed again without doubling its table.
    header.levels.clear();
    for (uint32_t i = 0; i < levelCount; ++i)
    {
        const uint32_t first = reader.ReadU32();
        const uint32_t second = reader.ReadU32();
        header.levels.emplace_back(first, second);
    }
    header.field10 = header.streamVersion >= 2 ? reader.ReadU32() : 0;
    if (reader.ranOut)
        return kStreamHeaderNeedsMoreData;
    header.complete = true;
    return kStreamHeaderComplete;
}

// Defined here so that the header needs only a forward declaration and not Thread.h.
struct QueltWebStream::ThreadHolder
{
    Thread thread;
};

QueltWebStream::QueltWebStream(const char* cacheUrl, int cacheVersion)
    : m_Thread(std::make_unique<ThreadHolder>())
{
    if (cacheUrl != nullptr)
        m_FileStream = std::make_unique<CompressedFileStreamDiskCache>(cacheUrl, cacheVersion);
    else
        m_FileStream = std::make_unique<CompressedFileStreamMemory>();
    {
        std::lock_guard<std::recursive_mutex> lock(s_StreamsMutex);
        ++s_StreamCount;
        s_Streams.push_back(this);
    }
    // Started last: the thread uses m_FileStream as soon as a buffer is ready.
    m_Thread->thread.Run(&QueltWebStream::RunDecompressionThread, this);
}

// The thread must have ended before the file stream and the buffers go, since it uses both without
// further checks.
QueltWebStream::~QueltWebStream()
{
    {
        std::lock_guard<std::mutex> lock(m_BufferLock);
        // Set under the lock so that the thread cannot test the old value and then sleep through
        // the notification. The wait looks at m_Quit; SignalQuit ends the outer loop.
        m_Quit = true;
    }
    m_BufferReady.notify_all();
    m_Thread->thread.SignalQuit();
    m_Thread->thread.WaitForExit();
    m_FileStream.reset();
    // Buffers that were queued but not decoded when the stream was stopped early.
    for (Buffer& buffer : m_Buffers)
        Pool().DeallocateBuffer(buffer.data);
    m_Buffers.clear();
    std::lock_guard<std::recursive_mutex> lock(s_StreamsMutex);
    // Does nothing when UpdateProgress has already taken the stream off the list.
    s_Streams.remove(this);
    --s_StreamCount;
}

void QueltWebStream::Retain()
{
    std::lock_guard<std::recursive_mutex> lock(s_StreamsMutex);
    ++m_RefCount;
}

// May destroy the stream, so the caller must not use it afterwards. The mutex is not a member, so
// the guard can still unlock it after the delete.
void QueltWebStream::Release()
{
    std::lock_guard<std::recursive_mutex> lock(s_StreamsMutex);
    if (--m_RefCount <= 0)
        delete this;
}

void QueltWebStream::SetError(const char* error)
{
    const char* none = nullptr;
    m_Error.compare_exchange_strong(none, error, std::memory_order_acq_rel);
}

void QueltWebStream::SetThreadPriority(int priority)
{
    m_Thread->thread.SetPriority(static_cast<Thread::ThreadPriority>(priority));
}

// Copies the data, so the caller keeps its own memory. 200000 bytes on an empty list make one full
// buffer of 131072 and a second holding 68928; the thread is woken for the full one. The lock is
// taken anew for each piece, which lets the thread take buffers in between.
void QueltWebStream::FeedDownloadData(const uint8_t* data, size_t length, bool last)
{
    bool filled = false;
    while (length > 0)
    {
        std::lock_guard<std::mutex> lock(m_BufferLock);
        if (m_Buffers.empty() || m_Buffers.back().size == kBufferSize)
        {
            Buffer buffer;
            buffer.data = Pool().AllocateBuffer();
            m_Buffers.push_back(buffer);
        }
        Buffer& buffer = m_Buffers.back();
        const size_t piece = std::min(length, kBufferSize - buffer.size);
        std::memcpy(buffer.data + buffer.size, data, piece);
        buffer.size += piece;
        data += piece;
        length -= piece;
        filled |= buffer.size == kBufferSize;
    }
    if (last)
    {
        std::lock_guard<std::mutex> lock(m_BufferLock);
        // Stored under the lock for the same reason as m_Quit. A call with length 0 and `last` set
        // is enough to end the download.
        m_DownloadComplete.store(true, std::memory_order_release);
    }
    if (last || filled)
        m_BufferReady.notify_one();
}

void* QueltWebStream::RunDecompressionThread(void* stream)
{
    static_cast<QueltWebStream*>(stream)->RunDecompression();
    return nullptr;
}

void QueltWebStream::RunDecompression()
{
    while (!m_Thread->thread.IsQuitSignaled())
    {
        {
            std::unique_lock<std::mutex> lock(m_BufferLock);
            m_BufferReady.wait(lock,
                               [this]
                               {
                                   return m_Quit || m_DownloadComplete.load(std::memory_order_acquire) ||
                                          (!m_Buffers.empty() && m_Buffers.front().size == kBufferSize);
                               });
            if (m_Quit)
                return;
        }
        // Read once, before the buffers are drained: when it is true, everything fed up to the end
        // is already in the list, so an empty list afterwards means that all input was used.
        const bool complete = m_DownloadComplete.load(std::memory_order_acquire);
        for (;;)
        {
            Buffer buffer;
            {
                std::lock_guard<std::mutex> lock(m_BufferLock);
                // A partly filled front buffer stays queued until the download is complete,
                // because FeedDownloadData may still append to it. Once popped, a buffer belongs
                // to this thread alone and is decoded without the lock.
                if (m_Buffers.empty() || (m_Buffers.front().size < kBufferSize && !complete))
                    break;
                buffer = m_Buffers.front();
                m_Buffers.pop_front();
            }
            const uint8_t* data = buffer.data;
            size_t length = buffer.size;
            if (!m_HeaderParsed.load(std::memory_order_relaxed))
            {
                // The whole header must lie in the first buffer. A level needing no bytes would be
                // published before anything is decoded (with no files): such a table is refused.
                if (ParseStreamHeader(m_Header, data, data + length) != kStreamHeaderComplete ||
                    std::any_of(m_Header.levels.begin(), m_Header.levels.end(),
                                [](const std::pair<uint32_t, uint32_t>& level) { return level.second == 0; }))
                {
                    Pool().DeallocateBuffer(buffer.data);
                    SetError(kHeaderError);
                    m_DecompressionFinished.store(true, std::memory_order_release);
                    return;
                }
                // The release store pairs with the acquire load in UpdateProgress, so the main
                // thread sees the whole header and level table.
                m_HeaderParsed.store(true, std::memory_order_release);
                // The rest of the first buffer is already body data.
                data += m_Header.headerSize;
                length -= m_Header.headerSize;
            }
            m_FileStream->Feed(data, length);
            // Counts whole buffers, the header bytes included.
            m_CompressedBytesConsumed += static_cast<uint32_t>(buffer.size);
            Pool().DeallocateBuffer(buffer.data);
            if (const char* error = m_FileStream->GetError())
            {
                SetError(error);
                m_DecompressionFinished.store(true, std::memory_order_release);
                return;
            }
        }
        bool empty;
        {
            std::lock_guard<std::mutex> lock(m_BufferLock);
            empty = m_Buffers.empty();
        }
        // The input has ended. The size must match exactly and be above 0, so a truncated body
        // gets kLengthError, and so does an empty download, whose header was never parsed.
        if (empty && complete)
        {
            if (m_HeaderParsed.load(std::memory_order_relaxed) &&
                m_FileStream->GetDecompressed() == m_FileStream->GetTotalSize() &&
                m_FileStream->GetTotalSize() > 0)
            {
                m_FileStream->Finish();
                if (const char* error = m_FileStream->GetError())
                    SetError(error);
            }
            else
            {
                SetError(kLengthError);
            }
            // Set after the error, so a thread that sees the stream finished also sees why it
            // failed.
            m_DecompressionFinished.store(true, std::memory_order_release);
            return;
        }
    }
}

void QueltWebStream::UpdateProgress()
{
    if (GetError() != nullptr || !m_HeaderParsed.load(std::memory_order_acquire))
        return;
    // A stream into the cache publishes nothing: its bundle is loaded from the cache once written.
    if (m_FileStream->GetType() != CompressedFileStream::kMemory)
    {
        // There is nothing left to poll for, so the stream leaves the per-frame list.
        if (IsDecompressionFinished())
        {
            std::lock_guard<std::recursive_mutex> lock(s_StreamsMutex);
            s_Streams.remove(this);
        }
        return;
    }
    const size_t levelCount = m_Header.levels.size();
    if (static_cast<size_t>(m_LoadedLevels) >= levelCount)
        return;
    const uint32_t decompressed = m_FileStream->GetDecompressed();
    size_t ready = m_LoadedLevels;
    // With levels needing 100, 250 and 400 bytes and 260 decoded, ready stops at 2. Several levels
    // can become ready in one call and are loaded together.
    while (ready < levelCount && m_Header.levels[ready].second <= decompressed)
        ++ready;
    if (ready == static_cast<size_t>(m_LoadedLevels))
        return;
    if (!static_cast<CompressedFileStreamMemory&>(*m_FileStream).LoadFiles(false))
    {
        SetError(m_FileStream->GetError());
        return;
    }
    // Advanced only after LoadFiles succeeded, so GetLoadedLevels does not count a level whose
    // loading failed.
    m_LoadedLevels = static_cast<int>(ready);
    if (ready == levelCount)
    {
        std::lock_guard<std::recursive_mutex> lock(s_StreamsMutex);
        s_Streams.remove(this);
    }
}

void QueltWebStream::UpdateAllQueltWebStreams()
{
    std::lock_guard<std::recursive_mutex> lock(s_StreamsMutex);
    // A stream removes itself from the list when it is complete: walk a copy.
    const std::list<QueltWebStream*> streams = s_Streams;
    for (QueltWebStream* stream : streams)
        stream->UpdateProgress();
}

// Call it once the download has been marked complete: short of an error or a quit, the thread does
// not end before that, and this would keep waiting.
void QueltWebStream::WaitForThreadDecompression()
{
    m_Thread->thread.WaitForExit(false);
    UpdateProgress();
}

int QueltWebStream::GetStreamCount()
{
    std::lock_guard<std::recursive_mutex> lock(s_StreamsMutex);
    return s_StreamCount;
}
