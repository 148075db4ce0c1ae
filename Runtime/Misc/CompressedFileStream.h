// Runtime/Misc/CompressedFileStream.h
// The decoder side of a compressed web stream (QueltWebStream.h): the body after the stream header, in
// the LZMA SDK's stand-alone layout (5 property bytes, an 8-byte little-endian decompressed size, the
// compressed data), fed in pieces and decoded with the SDK's LzmaDec into a back end. The decompressed
// data starts with a directory of named files (big-endian u32 count, then per file a 0-ended name, a
// u32 offset and a u32 size), followed by the files' bytes.
//
// The disk-cache back end (CompressedFileStreamDiskCache) writes the files into a temporary folder of the
// download cache (CachingManager.h) and moves it into the current cache once complete; the stream of a
// download into the cache uses it, which only a cached request started through the cache makes
// (WWW::CreateCachedThroughCache, in-process tests: no download of the player goes through the cache).
// The memory back end keeps the decompressed bytes in 102400-byte
// blocks, each allocated when the decoded data reaches it (never for what the body only claims), from
// which the persistent manager reads the files in place; a file joins the directory only once all its
// bytes are decoded.
//
// Refusals (the first error sticks; every text is a constant):
//   * fewer than 13 body bytes, bad properties, or a decompressed size past 32 bits (the encoder's
//     "unknown" included), refused before anything is allocated: "Invalid Quelt Web File (Couldn't
//     Decode Properties).";
//   * a decompressed size past the setting QUELT_WEB_STREAM_MAX_BYTES (the environment, in bytes;
//     kDefaultMaxTotalSize when unset or not a number), refused before anything is allocated:
//     kTooLargeError;
//   * a decoder error: "Invalid Quelt Web File (Decompression Failure).";
//   * a directory that runs past its data, an entry whose offset + size wraps or lies past the total
//     size, or a name IsBundleFileNameAllowed refuses: "Invalid Quelt Web File (Can't read Directory).";
//   * blocks that cannot be allocated: kBlockAllocationError (with the console line of the size).
// The decoder's dictionary is never larger than the decompressed size (at least 4096 bytes), whatever
// the properties claim: no match can reach farther back, and a claim of 4 GiB allocates nothing.
//
// Threads: Feed runs on the stream's decompression thread only; the main thread reads the decompressed
// count (atomic, release/acquire) and LoadFiles parses the directory only from bytes below it.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// A stream's file name both back ends accept: not empty, no '/', '\\' or NUL, not "." or "..", and
// naming no shipped data file ("mainData", "level<n>", "sharedassets<n>.assets", their resource
// images) nor the built-in resources.
bool IsBundleFileNameAllowed(const std::string& name);

class CompressedFileStream
{
public:
    static constexpr size_t kOutputBufferSize = 262144;
    static constexpr const char* kBlockAllocationError =
        "Invalid Quelt Web File (Out of memory for its data).";
    static constexpr const char* kTooLargeError =
        "Invalid Quelt Web File (Its data is larger than the setting QUELT_WEB_STREAM_MAX_BYTES allows).";
    static constexpr uint32_t kDefaultMaxTotalSize = 268435456;

    // The largest decompressed size a stream may have: the setting, read at each call.
    static uint32_t GetMaxTotalSize();
    // Whether a body whose first `length` bytes are given claims a decompressed size past that (false
    // while its 13 header bytes are not all in).
    static bool ClaimsTooMuch(const uint8_t* body, size_t length);

    struct Data
    {
        uint32_t end = 0;           // end offset in the decompressed data
        uint8_t** blocks = nullptr; // the memory back end's block array
        int32_t start = 0;          // start offset in the decompressed data
    };
    typedef std::map<std::string, Data> Files;

    enum Type
    {
        kMemory = 0,
        kDiskCache = 1
    };

    CompressedFileStream();
    virtual ~CompressedFileStream();
    CompressedFileStream(const CompressedFileStream&) = delete;
    CompressedFileStream& operator=(const CompressedFileStream&) = delete;

    // The next piece of the body; nothing once an error is set.
    void Feed(const uint8_t* data, size_t length);
    // Frees the output buffer and the decoder.
    virtual void Finish();
    virtual Type GetType() const = 0;

    // Clears the directory and reads it from `data`; false (with the error set) when it runs past
    // `length` or an entry lies outside the total size.
    bool ParseDirectoryHeaders(const uint8_t* data, size_t length);

    const char* GetError() const { return m_Error.load(std::memory_order_acquire); }
    uint32_t GetTotalSize() const { return m_TotalSize.load(std::memory_order_acquire); }
    uint32_t GetDecompressed() const { return m_Decompressed.load(std::memory_order_acquire); }
    const Files& GetFiles() const { return m_Files; }
    Files::const_iterator begin() const { return m_Files.begin(); }
    Files::const_iterator end() const { return m_Files.end(); }

protected:
    // A decoded piece of `count` bytes, in the output buffer.
    virtual void ProcessDecompressedData(size_t count) = 0;
    // A directory entry: publishes it or leaves it out.
    virtual void AddFile(const std::string& name, uint32_t start, uint32_t end) = 0;
    // Keeps the first error.
    void SetError(const char* error);
    void ClearError() { m_Error.store(nullptr, std::memory_order_release); }
    const uint8_t* GetOutputBuffer() const { return m_Output; }

    Files m_Files; // by name: the order in which bundles take them

private:
    bool Init(const uint8_t*& data, size_t& length);
    void Decompress(const uint8_t* data, size_t length);

    struct Decoder;
    Decoder* m_Decoder = nullptr;
    uint8_t* m_Output = nullptr;
    std::atomic<uint32_t> m_TotalSize{0};
    std::atomic<uint32_t> m_Decompressed{0};
    std::atomic<const char*> m_Error{nullptr};
    bool m_Initialized = false;
};

class CompressedFileStreamMemory final : public CompressedFileStream
{
public:
    static constexpr size_t kBlockSize = 102400;

    ~CompressedFileStreamMemory() override;
    Type GetType() const override { return kMemory; }
    // (Re)reads the directory from block 0 below the decompressed count: true while no block exists yet,
    // else the parse's result. With `keepErrors`, an error caused by this parse is cleared again when
    // there was none before.
    bool LoadFiles(bool keepErrors);
    // The blocks (null before the first decoded piece) and their count.
    uint8_t** GetBlocks() const { return m_Blocks; }
    size_t GetBlockCount() const { return m_BlockCount; }
    // Copies `size` decompressed bytes from `offset` (below the decompressed count) out of the blocks.
    void Read(uint32_t offset, uint8_t* out, size_t size) const;

private:
    void ProcessDecompressedData(size_t count) override;
    void AddFile(const std::string& name, uint32_t start, uint32_t end) override;

    uint8_t** m_Blocks = nullptr;
    size_t m_BlockCount = 0;
    bool m_AllocationFailed = false;
};

// Writes a stream's files into "Temp/<GUID>" below the platform cache path, holding "__lock" there (with
// an exclusive lock, so the folder reads as in use) while it runs, and at Finish moves the folder into
// the current cache as BundleFolderName (URL, version), with the bundle information file, and counts
// it there. The directory must lie within the first decoded piece. Refusals (the first error sticks):
// "Not enough space in cache to write file." (nothing fits after evicting), "Couldn't write to cache
// file!" (a file could not be made; its bytes are skipped), "Couldn't write cache header file.",
// "Couldn't remove existing cached file.", "Couldn't move cache data into place.". A stream destroyed
// before it finished leaves no temporary folder behind. Its files hold no block array.
class CompressedFileStreamDiskCache final : public CompressedFileStream
{
public:
    CompressedFileStreamDiskCache(const std::string& url, int version);
    ~CompressedFileStreamDiskCache() override;
    Type GetType() const override { return kDiskCache; }
    void Finish() override;
    // The bundle's folder in the cache once finished ("" before).
    const std::string& GetCachedFolder() const { return m_CachedFolder; }
    const std::string& GetTempFolder() const { return m_TempFolder; }

private:
    struct PendingFile
    {
        std::string name;
        uint32_t start = 0;
        uint32_t end = 0;
        bool done = false;
    };

    void ProcessDecompressedData(size_t count) override;
    void AddFile(const std::string& name, uint32_t start, uint32_t end) override;
    void CloseOpenFile();

    std::string m_Url;
    int m_Version = 0;
    std::string m_TempFolder;
    std::string m_CachedFolder;
    int m_LockFile = -1;
    std::FILE* m_Open = nullptr;
    std::vector<PendingFile> m_Pending; // by start offset
    bool m_DirectoryRead = false;
    uint64_t m_BytesWritten = 0;
};
