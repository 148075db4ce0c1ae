/*
 * Turns an LZMA-compressed web bundle, fed in pieces, into named files held in memory or in the
 * disk cache. The first Feed reads the header through Init and sets up the decoder; Decompress
 * then fills one shared output buffer over and over and hands its content to the back end's
 * ProcessDecompressedData. The decompressed data starts with a directory, which
 * ParseDirectoryHeaders checks and passes to the back end's AddFile entry by entry. The
 * decompressed count is both the progress and the position at which a back end stores the next
 * piece. The first error stays and stops further decoding. The disk back end needs a call to
 * Finish to move its temporary folder into the cache; destroying it before that discards the
 * folder.
 */
#include "Runtime/Misc/CompressedFileStream.h"

#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <lzma/LzmaDec.h>
#include <new>
#include <sys/file.h>
#include <unistd.h>

namespace
{
// The LZMA header has 5 property bytes followed by the uncompressed size as 8 little-endian bytes,
// 13 in all; compressed data follows directly.
constexpr size_t kBodyHeaderSize = LZMA_PROPS_SIZE + 8;
const char* const kPropertiesError = "Invalid Quelt Web File (Couldn't Decode Properties).";
const char* const kDecompressionError = "Invalid Quelt Web File (Decompression Failure).";
const char* const kDirectoryError = "Invalid Quelt Web File (Can't read Directory).";

void* SzAlloc(void*, size_t size)
{
    return std::malloc(size);
}

void SzFree(void*, void* address)
{
    std::free(address);
}

// The LZMA functions take their memory through this callback table. What LzmaDec_Allocate obtained
// with it must be released with the same table, as Finish does.
ISzAlloc s_Allocator = {&SzAlloc, &SzFree};

// Big-endian reading with a sticky failure.
// True for a run of decimal digits (at least one).
bool AllDigits(const std::string& text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The shipped data files a bundle's file would stand in for: "mainData", "level<n>",
// "sharedassets<n>.assets" (and their resource images after a dot) and the built-in resources.
bool NamesShippedDataFile(const std::string& name)
{
    // Cutting at the first dot catches resource images too: "sharedassets3.assets.resS" gives
    // "sharedassets3". A name without a dot is kept whole.
    const std::string stem = name.substr(0, name.find('.'));
    // The prefix comparison must come first: it fails for a stem shorter than five characters, for
    // which substr(5) would throw. "level12" matches, while "level" and "levels" do not, as
    // AllDigits wants at least one digit and nothing else.
    if (stem == "mainData" || (stem.compare(0, 5, "level") == 0 && AllDigits(stem.substr(5))))
        return true;
    if (stem.compare(0, 12, "sharedassets") == 0 && AllDigits(stem.substr(12)))
        return true;
    return name == "quelt default resources";
}
} // namespace

bool IsBundleFileNameAllowed(const std::string& name)
{
    // The explicit length 3 keeps the zero byte in the set of forbidden characters; without it the
    // string would end at that byte. A name with an embedded zero would be cut short once passed
    // on as a C string.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        return false;
    return !NamesShippedDataFile(name);
}

// The environment is read anew on each call, so a changed setting applies to the next stream.
// Unset, empty, malformed or larger than 32 bits gives the default, while "0" is a valid limit
// that refuses any non-empty stream.
uint32_t CompressedFileStream::GetMaxTotalSize()
{
    const char* text = std::getenv("QUELT_WEB_STREAM_MAX_BYTES");
    if (text == nullptr || *text == '\0')
        return kDefaultMaxTotalSize;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    // strtoull accepts a minus sign and wraps the value around instead of failing, hence the
    // separate test. The end pointer rejects trailing characters, so "100k" falls back to the
    // default.
    if (errno != 0 || *end != '\0' || text[0] == '-' || value > UINT32_MAX)
        return kDefaultMaxTotalSize;
    return static_cast<uint32_t>(value);
}

// Answers from the header alone, without a decoder or an allocation. False does not mean the
// header is valid: a short header or a size beyond 32 bits also gives false and is left for Init
// to refuse. A claim equal to the limit is accepted.
bool CompressedFileStream::ClaimsTooMuch(const uint8_t* body, size_t length)
{
    if (length < kBodyHeaderSize)
        return false;
    for (size_t i = LZMA_PROPS_SIZE + 4; i < kBodyHeaderSize; ++i)
        if (body[i] != 0)
            return false; // past 32 bits: refused as bad properties
    const uint8_t* size = body + LZMA_PROPS_SIZE;
    const uint32_t total =
        uint32_t(size[0]) | (uint32_t(size[1]) << 8) | (uint32_t(size[2]) << 16) | (uint32_t(size[3]) << 24);
    return total > GetMaxTotalSize();
}

namespace
{
// Reads the directory from a bounded buffer. After the first failure further reads return 0 or an
// empty string and the position stays put, so a caller can read several fields and test the flag
// once.
struct DirectoryReader
{
    const uint8_t* data;
    size_t length;
    size_t position = 0;
    bool failed = false;

    uint32_t ReadU32()
    {
        // The position never passes the length, so the subtraction cannot wrap. Comparing position
        // + 4 with the length instead could overflow.
        if (failed || length - position < 4)
        {
            failed = true;
            return 0;
        }
        const uint8_t* p = data + position;
        position += 4;
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    }

    std::string ReadString()
    {
        if (failed)
            return std::string();
        // The search is limited to the bytes left, so a name without its terminating zero fails
        // instead of running past the buffer.
        const void* terminator = std::memchr(data + position, 0, length - position);
        if (terminator == nullptr)
        {
            failed = true;
            return std::string();
        }
        const size_t size = static_cast<const uint8_t*>(terminator) - (data + position);
        std::string text(reinterpret_cast<const char*>(data + position), size);
        position += size + 1;
        return text;
    }
};
} // namespace

struct CompressedFileStream::Decoder
{
    CLzmaDec state;
};

CompressedFileStream::CompressedFileStream() = default;

// Inside a destructor this runs the base class's Finish, so only the decoder and the buffer are
// released. It does not complete a back end's work, such as moving a cached bundle into place.
CompressedFileStream::~CompressedFileStream()
{
    Finish();
}

// The exchange succeeds only while no error is set, so the first cause is kept and later
// consequences do not replace it. Only the pointer is stored: pass string literals or other text
// that outlives the stream.
void CompressedFileStream::SetError(const char* error)
{
    const char* none = nullptr;
    m_Error.compare_exchange_strong(none, error, std::memory_order_acq_rel);
}

// May be called repeatedly, since the pointers are cleared. With the decoder gone, a later Feed
// returns without doing anything.
void CompressedFileStream::Finish()
{
    if (m_Decoder != nullptr)
    {
        LzmaDec_Free(&m_Decoder->state, &s_Allocator);
        delete m_Decoder;
        m_Decoder = nullptr;
    }
    delete[] m_Output;
    m_Output = nullptr;
}

// Advances data and length past the header, so the caller goes on with the compressed bytes. The
// whole header must be in the first piece: it is not collected over several calls, and a shorter
// piece is an error.
bool CompressedFileStream::Init(const uint8_t*& data, size_t& length)
{
    // Set before the checks, so that a later Feed can never take body bytes for a header.
    m_Initialized = true;
    if (length < kBodyHeaderSize)
    {
        SetError(kPropertiesError);
        return false;
    }
    // Only 32-bit sizes exist: a size past them (the encoder's "unknown" among them) would make the
    // back end allocate blocks for 4 GiB.
    for (size_t i = LZMA_PROPS_SIZE + 4; i < kBodyHeaderSize; ++i)
    {
        if (data[i] != 0)
        {
            SetError(kPropertiesError);
            return false;
        }
    }
    const uint8_t* size = data + LZMA_PROPS_SIZE;
    const uint32_t total =
        uint32_t(size[0]) | (uint32_t(size[1]) << 8) | (uint32_t(size[2]) << 16) | (uint32_t(size[3]) << 24);
    // The claim is the sender's: past the setting, nothing is allocated for it (the dictionary below is
    // as large as the claim).
    if (total > GetMaxTotalSize())
    {
        SetError(kTooLargeError);
        return false;
    }
    // No match reaches farther back than the data is long: a dictionary larger than the total size
    // (up to 4 GiB as the properties may claim) is never needed, so the decoder gets at most that.
    uint8_t properties[LZMA_PROPS_SIZE];
    std::memcpy(properties, data, LZMA_PROPS_SIZE);
    const uint32_t dictionary = uint32_t(properties[1]) | (uint32_t(properties[2]) << 8) |
                                (uint32_t(properties[3]) << 16) | (uint32_t(properties[4]) << 24);
    // 4096 is the smallest dictionary LZMA uses. For example, with a total of 100000 and a claimed
    // dictionary of 8388608, the property bytes 1 to 4 become A0 86 01 00, which is 100000 in
    // little-endian order.
    const uint32_t needed = std::max<uint32_t>(total, 4096);
    if (dictionary > needed)
    {
        for (int i = 0; i < 4; ++i)
            properties[1 + i] = static_cast<uint8_t>(needed >> (8 * i));
    }
    m_Decoder = new Decoder();
    // Clears the state's pointers; LzmaDec_Allocate looks at them to release earlier buffers and
    // would otherwise act on indeterminate values.
    LzmaDec_Construct(&m_Decoder->state);
    // Any result but SZ_OK, a failed memory allocation included, is reported as bad properties.
    if (LzmaDec_Allocate(&m_Decoder->state, properties, LZMA_PROPS_SIZE, &s_Allocator) != SZ_OK)
    {
        delete m_Decoder;
        m_Decoder = nullptr;
        SetError(kPropertiesError);
        return false;
    }
    LzmaDec_Init(&m_Decoder->state);
    // Published only after the header has been accepted, so a refused stream does not show the
    // size it claimed.
    m_TotalSize.store(total, std::memory_order_release);
    m_Output = new uint8_t[kOutputBufferSize];
    data += kBodyHeaderSize;
    length -= kBodyHeaderSize;
    return true;
}

void CompressedFileStream::Feed(const uint8_t* data, size_t length)
{
    if (GetError() != nullptr)
        return;
    if (!m_Initialized && !Init(data, length))
        return;
    if (m_Decoder == nullptr)
        return;
    Decompress(data, length);
}

// Each round decodes at most one buffer and passes it on, until the input is used up, the total is
// reached or an error is set. Input may be split anywhere, as the decoder keeps its state between
// calls.
void CompressedFileStream::Decompress(const uint8_t* data, size_t length)
{
    while (length > 0 && GetError() == nullptr)
    {
        const uint32_t total = GetTotalSize();
        const uint32_t done = GetDecompressed();
        const size_t remainder = total - done;
        if (remainder == 0)
            return; // input after the total size is ignored
        // Both sizes go in as capacities and come back as the bytes produced and consumed. With a
        // buffer of B bytes and a total of 2B + 10, ample input gives rounds of B, B and 10 bytes.
        SizeT outSize = std::min(kOutputBufferSize, remainder);
        SizeT inSize = length;
        ELzmaStatus status;
        // When the rest fits the buffer, the decoder is told that the stream ends there, so a
        // match reaching beyond the claimed size is an error instead of being carried over.
        const ELzmaFinishMode finish = remainder <= kOutputBufferSize ? LZMA_FINISH_END : LZMA_FINISH_ANY;
        if (LzmaDec_DecodeToBuf(&m_Decoder->state, m_Output, &outSize, data, &inSize, finish, &status) !=
            SZ_OK)
        {
            SetError(kDecompressionError);
            return;
        }
        data += inSize;
        length -= inSize;
        if (outSize > 0)
        {
            // The back end runs before the count is advanced: it takes GetDecompressed as the
            // position of this piece, and the count must not cover bytes that are not stored yet.
            ProcessDecompressedData(outSize);
            if (GetError() != nullptr)
                return;
            m_Decompressed.store(done + static_cast<uint32_t>(outSize), std::memory_order_release);
        }
        // Without progress on either side another round would do the same again, so the loop would
        // not end.
        if (inSize == 0 && outSize == 0)
            return;
    }
}

// Expects the start of the decompressed data: a big-endian count, then for each entry a
// zero-terminated name, an offset and a size. Offsets count from the start of that data, directory
// included. It starts from an empty file set, so it can be repeated as more data arrives, and on
// failure it leaves the set empty. An excessive count ends at the first entry that cannot be read.
bool CompressedFileStream::ParseDirectoryHeaders(const uint8_t* data, size_t length)
{
    m_Files.clear();
    DirectoryReader reader{data, length};
    const uint32_t count = reader.ReadU32();
    const uint64_t total = GetTotalSize();
    for (uint32_t i = 0; i < count && !reader.failed; ++i)
    {
        const std::string name = reader.ReadString();
        const uint64_t offset = reader.ReadU32();
        const uint64_t size = reader.ReadU32();
        if (reader.failed)
            break;
        // Computed in 64 bits: an entry that wraps, or lies past the data, is no file of this stream;
        // nor is a name that leaves the bundle's folder or stands for a shipped data file.
        if (offset + size > total || !IsBundleFileNameAllowed(name))
        {
            reader.failed = true;
            break;
        }
        AddFile(name, static_cast<uint32_t>(offset), static_cast<uint32_t>(offset + size));
    }
    if (reader.failed)
    {
        m_Files.clear();
        SetError(kDirectoryError);
        return false;
    }
    return true;
}

// ---- the memory back end ---------------------------------------------------------------------------

CompressedFileStreamMemory::~CompressedFileStreamMemory()
{
    // The pointer array is zero-initialised, so blocks that were never reached are null, which
    // delete[] ignores.
    for (size_t i = 0; m_Blocks != nullptr && i < m_BlockCount; ++i)
        delete[] m_Blocks[i];
    delete[] m_Blocks;
}

void CompressedFileStreamMemory::ProcessDecompressedData(size_t count)
{
    if (m_Blocks == nullptr && !m_AllocationFailed)
    {
        // The array of block pointers is sized for the claim (bounded by the setting) once, as the
        // persistent manager keeps its address; the blocks themselves come as the data reaches them.
        const size_t blockCount = GetTotalSize() / kBlockSize + 1;
        m_Blocks = new (std::nothrow) uint8_t*[blockCount]();
        if (m_Blocks == nullptr)
        {
            printf_console("Could not allocate decompress buffer blocks array (size %d)\n",
                           int(GetTotalSize()));
            m_AllocationFailed = true;
        }
        else
            m_BlockCount = blockCount;
    }
    // Nothing is written into a block that is missing: the stream fails instead.
    if (m_AllocationFailed)
    {
        SetError(kBlockAllocationError);
        return;
    }
    size_t position = GetDecompressed();
    const uint8_t* source = GetOutputBuffer();
    // A piece may cross block borders: 30 bytes arriving 10 bytes before the end of a block are
    // copied as 10 into it and 20 into the next.
    while (count > 0)
    {
        const size_t block = position / kBlockSize;
        const size_t offset = position % kBlockSize;
        const size_t piece = std::min(count, kBlockSize - offset);
        if (m_Blocks[block] == nullptr)
        {
            m_Blocks[block] = new (std::nothrow) uint8_t[kBlockSize];
            if (m_Blocks[block] == nullptr)
            {
                printf_console("Could not allocate small decompress buffer block (size %d)\n",
                               int(kBlockSize));
                m_AllocationFailed = true;
                SetError(kBlockAllocationError);
                return;
            }
        }
        std::memcpy(m_Blocks[block] + offset, source, piece);
        source += piece;
        position += piece;
        count -= piece;
    }
}

// A file is listed only once its last byte has been decompressed, so LoadFiles has to run again to
// pick up later ones. The entry refers to the stream's blocks without copying them and must not be
// used after the stream is destroyed. A repeated name replaces the earlier entry.
void CompressedFileStreamMemory::AddFile(const std::string& name, uint32_t start, uint32_t end)
{
    if (end > GetDecompressed())
        return;
    Data data;
    data.end = end;
    data.blocks = m_Blocks;
    data.start = static_cast<int32_t>(start);
    m_Files[name] = data;
}

bool CompressedFileStreamMemory::LoadFiles(bool keepErrors)
{
    // Nothing has been decompressed yet, which does not count as a failure.
    if (m_Blocks == nullptr)
        return true;
    const bool hadError = GetError() != nullptr;
    // Blocks are not contiguous, so the directory is parsed from the first one alone and must fit
    // in it.
    const size_t length = std::min<size_t>(GetDecompressed(), kBlockSize);
    const bool parsed = ParseDirectoryHeaders(m_Blocks[0], length);
    // With keepErrors, a directory that cannot be read yet does not end the stream: the error this
    // call has set is removed so that Feed goes on, while an earlier error stays. The result is
    // false either way.
    if (!parsed && keepErrors && !hadError)
        ClearError();
    return parsed;
}

// The range is not checked against the decompressed count; the caller must ask only for bytes that
// have arrived, as with the entries AddFile lists. Without blocks the output is left untouched.
void CompressedFileStreamMemory::Read(uint32_t offset, uint8_t* out, size_t size) const
{
    size_t position = offset;
    while (size > 0 && m_Blocks != nullptr)
    {
        const size_t block = position / kBlockSize;
        const size_t inBlock = position % kBlockSize;
        const size_t piece = std::min(size, kBlockSize - inBlock);
        std::memcpy(out, m_Blocks[block] + inBlock, piece);
        out += piece;
        position += piece;
        size -= piece;
    }
}

// ---- the disk-cache back end ---------------------------------------------------------------------------

CompressedFileStreamDiskCache::CompressedFileStreamDiskCache(const std::string& url, int version)
    : m_Url(url), m_Version(version)
{
    // A failure is not reported here: the empty path becomes an error when the first data arrives.
    m_TempFolder = GetCachingManager().GetTempFolder();
    if (!m_TempFolder.empty())
    {
        m_LockFile =
            ::open(AppendPathName(m_TempFolder, "__lock").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The lock belongs to the open descriptor, so it lasts until the file is closed. LOCK_NB
        // makes the call return at once instead of waiting.
        if (m_LockFile >= 0)
            ::flock(m_LockFile, LOCK_EX | LOCK_NB);
    }
}

// After a successful Finish the folder path is empty and the lock closed, so nothing is deleted.
// Otherwise the partly written folder goes, after its files have been closed.
CompressedFileStreamDiskCache::~CompressedFileStreamDiskCache()
{
    CloseOpenFile();
    if (m_LockFile >= 0)
        ::close(m_LockFile);
    if (!m_TempFolder.empty() && IsDirectoryCreated(m_TempFolder))
        DeleteFileOrDirectory(m_TempFolder);
}

void CompressedFileStreamDiskCache::CloseOpenFile()
{
    if (m_Open != nullptr)
        std::fclose(m_Open);
    m_Open = nullptr;
}

// Unlike the memory back end, takes entries whose data has not arrived, as the directory is parsed
// once, with the first piece.
void CompressedFileStreamDiskCache::AddFile(const std::string& name, uint32_t start, uint32_t end)
{
    Data data;
    data.start = static_cast<int32_t>(start);
    data.end = end;
    m_Files[name] = data;
}

// The first piece makes room in the cache, reads the directory, which must lie wholly within that
// piece, and sorts the files by start. This and later pieces are then cut along the file borders
// and written out.
void CompressedFileStreamDiskCache::ProcessDecompressedData(size_t count)
{
    if (GetError() != nullptr)
        return;
    const uint64_t total = GetTotalSize();
    const uint64_t position = GetDecompressed();
    if (!m_DirectoryRead)
    {
        Cache& cache = GetCachingManager().GetCurrentCache();
        // With 52428800 bytes allowed and 50000000 used, 2428800 are left, so a bundle of 5000000
        // makes FreeSpace evict older ones first.
        if (cache.GetBytesAllowed() - cache.GetBytesUsed() < static_cast<int64_t>(total) &&
            !cache.FreeSpace(total))
        {
            SetError("Not enough space in cache to write file.");
            return;
        }
        if (m_TempFolder.empty())
        {
            SetError("Couldn't write to cache file!");
            return;
        }
        if (!ParseDirectoryHeaders(GetOutputBuffer(), count))
            return;
        for (const auto& entry : m_Files)
            m_Pending.push_back(
                PendingFile{entry.first, static_cast<uint32_t>(entry.second.start), entry.second.end});
        // The set is not ordered by position, but writing needs stream order. After sorting,
        // comparing neighbours is enough to find overlaps: 100-300 and 250-400 are refused,
        // 100-300 and 300-400 are accepted.
        std::sort(m_Pending.begin(), m_Pending.end(),
                  [](const PendingFile& a, const PendingFile& b) { return a.start < b.start; });
        // Files are written one after the other: entries that overlap would lose bytes.
        for (size_t i = 1; i < m_Pending.size(); ++i)
            if (m_Pending[i].start < m_Pending[i - 1].end)
            {
                SetError(kDirectoryError);
                return;
            }
        m_DirectoryRead = true;
    }
    count = static_cast<size_t>(std::min<uint64_t>(count, total - position));
    const uint64_t pieceEnd = position + count;
    for (PendingFile& file : m_Pending)
    {
        // A file starting exactly at the end of this piece waits for the next one, unless it is
        // empty: it is created now, as no further piece may come after the end of the data.
        if (file.done || file.start > pieceEnd || (file.start == pieceEnd && file.end > file.start))
            continue;
        // The part of the file inside this piece. For a file at 800-1500 and pieces of 1000 bytes,
        // the first piece gives 800-1000 and leaves the file open; the second gives 1000-1500,
        // read from the buffer's start, and closes it.
        const uint64_t from = std::max<uint64_t>(file.start, position);
        const uint64_t to = std::min<uint64_t>(file.end, pieceEnd);
        if (to < from)
            continue;
        // Files are written in start order, one open at a time: the open one is this file.
        if (m_Open == nullptr)
        {
            m_Open = std::fopen(AppendPathName(m_TempFolder, file.name).c_str(), "wb");
            if (m_Open == nullptr)
            {
                SetError("Couldn't write to cache file!");
                file.done = true;
                continue;
            }
        }
        // An empty file gets this far only to be created on disk; it has no bytes to write.
        if (to > from)
        {
            const uint8_t* bytes = GetOutputBuffer() + (from - position);
            if (std::fwrite(bytes, 1, static_cast<size_t>(to - from), m_Open) != to - from)
                SetError("Couldn't write to cache file!");
            m_BytesWritten += to - from;
        }
        if (to == file.end)
        {
            CloseOpenFile();
            file.done = true;
        }
        else
            break; // the rest of this file comes with the next piece
    }
}

// Builds the bundle in the temporary folder and then renames it, so its final path appears with
// the information file already in it. A failure on the way leaves the folder path set, and the
// destructor then removes the folder.
void CompressedFileStreamDiskCache::Finish()
{
    if (GetError() != nullptr)
        return;
    CloseOpenFile();
    Cache& cache = GetCachingManager().GetCurrentCache();
    // Creates the cache's own folder when needed, since the rename requires an existing parent.
    if (cache.GetFolder("", true).empty())
    {
        SetError("Couldn't move cache data into place.");
        return;
    }
    // The names in name order: the first decides what the bundle is, as for a bundle from memory.
    std::vector<std::string> names;
    for (const auto& entry : m_Files)
        names.push_back(entry.first);
    const size_t infoSize = CachingManager::WriteInfoFile(m_TempFolder, names);
    if (infoSize == 0)
    {
        SetError("Couldn't write cache header file.");
        return;
    }
    m_BytesWritten += infoSize;
    // Only the path is wanted, so the folder is not created; an earlier copy of the same URL and
    // version is removed next, because rename does not replace a folder that has content.
    const std::string target = cache.GetFolder(Cache::BundleFolderName(m_Url, m_Version), false);
    if (IsDirectoryCreated(target) && !DeleteFileOrDirectory(target))
    {
        SetError("Couldn't remove existing cached file.");
        return;
    }
    // The lock file is closed and deleted before the rename, or it would end up among the bundle's
    // files.
    if (m_LockFile >= 0)
        ::close(m_LockFile);
    m_LockFile = -1;
    DeleteFileOrDirectory(AppendPathName(m_TempFolder, "__lock"));
    if (std::rename(m_TempFolder.c_str(), target.c_str()) != 0)
    {
        SetError("Couldn't move cache data into place.");
        return;
    }
    // The folder now belongs to the cache; an empty path keeps the destructor from treating it as
    // temporary.
    m_TempFolder.clear();
    m_CachedFolder = target;
    std::string user, password;
    printf_console("%s cached to %s\n", SplitUrlCredentials(m_Url, &user, &password).c_str(), target.c_str());
    // Done after the rename, as the cache records the folder under its final path. The size is the
    // sum of the file bytes and the information file.
    cache.AddToCache(target, m_BytesWritten);
    CompressedFileStream::Finish();
}
