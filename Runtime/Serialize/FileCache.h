// Runtime/Serialize/FileCache.h
// Block stores: data seen as numbered blocks of one fixed size, locked while in use.
//
// - `CacheBase`: the interface the cached reader and writer work through.
// - `FileCacherRead`: a file read through a small LRU cache of blocks (16384 bytes for serialized files).
// - `MemoryCacherReadBlocks`: caller-owned 102400-byte memory blocks (serialized files held in memory).
// - `MemoryCacher`: a growable byte vector in 256-byte blocks (copies of objects to and from vectors).
// - `BlockMemoryCacher`: a growable list of 256-byte blocks from an allocator (cloning).
// - `OpenFilesCache` (`gOpenFilesCache`): at most five files open at once for all file stores together.
//
// Contract shared by every store: a locked read block is valid from begin to end; end - begin is the block
// size except for the last block, which ends at the data's length. Asking for a block at or past the
// end of the data gives an empty block (begin == end), never memory outside the data. Read-only stores
// give an empty block for writing. No store and not the open-files cache take locks: callers serialize
// access (the persistent manager does so for serialized files).
#pragma once
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/File.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CacheBase
{
public:
    virtual ~CacheBase() = default;

    // Locks block `block` for reading; `*begin`..`*end` are its bytes.
    virtual void LockReadCacheBlock(int block, uint8_t** begin, uint8_t** end) = 0;
    // Locks block `block` for writing, growing the store as needed; read-only stores give begin == end.
    virtual void LockWriteCacheBlock(int block, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(int block) = 0;
    // Ends writing at `size` bytes; true on success (read-only stores: false).
    virtual bool CompleteWriting(size_t size) = 0;
    // The data's length in bytes.
    virtual size_t GetFileLength() const = 0;
    // Copies `size` bytes at `position` straight into `buffer`, around the block cache. Bytes past the end
    // of the data are zero-filled.
    virtual void DirectRead(void* buffer, size_t position, size_t size) = 0;
    // Writes a header and closes the underlying file; no store of this system does that: false.
    virtual bool WriteHeaderAndCloseFile(const void* data, size_t position, size_t size);
    // The block size in bytes.
    virtual size_t GetCacheSize() const = 0;
    // A name for messages.
    virtual std::string GetPathName() const = 0;
};

// Copies `size` bytes of the store's data at `position` into `buffer`, locking one block at a time.
// Bytes past the end of the data are zero-filled.
void ReadFileCache(CacheBase& store, void* buffer, size_t position, size_t size);

class FileCacherRead : public CacheBase
{
public:
    // `path` is made absolute; its length is taken now (0 when it cannot be opened). The file itself is
    // opened lazily, at the first block or direct read, through the open-files cache.
    FileCacherRead(const std::string& path, size_t cacheSize, size_t maxCachedBlocks);
    // Frees every block and takes the file out of the open-files cache.
    ~FileCacherRead() override;
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    void LockReadCacheBlock(int block, uint8_t** begin, uint8_t** end) override;
    void LockWriteCacheBlock(int block, uint8_t** begin, uint8_t** end) override;
    // Decrements the block's lock count; at 0, with more blocks cached than the limit, frees one.
    void UnlockCacheBlock(int block) override;
    bool CompleteWriting(size_t) override { return false; }
    size_t GetFileLength() const override { return m_FileSize; }
    // Logs "m_FileSize - position < size" (out-of-bounds mode) when the run passes the end, then reads
    // what exists.
    void DirectRead(void* buffer, size_t position, size_t size) override;
    size_t GetCacheSize() const override { return m_CacheSize; }
    std::string GetPathName() const override { return m_Path; }
    // Does nothing: the store is read-only.
    void Resize(size_t) {}

    // For tests and diagnostics: how many blocks are cached now.
    size_t GetCachedBlockCount() const { return m_Blocks.size(); }
    bool IsBlockCached(int block) const { return m_Blocks.count(block) != 0; }

private:
    struct CacheBlock
    {
        std::unique_ptr<uint8_t[]> data;
        int block = 0;
        int lockCount = 0;
        uint32_t lastUsed = 0;
    };

    // Frees the least recently used unlocked block; false when every block is locked.
    bool FreeSingleCache();
    // Bytes of block `block` that lie inside the file.
    size_t BlockLength(int block) const;

    std::map<int, CacheBlock> m_Blocks;
    size_t m_CacheSize;
    size_t m_MaxCachedBlocks;
    size_t m_FileSize;
    uint32_t m_UseCounter = 0;
    std::string m_Path;
    File m_File;
};

class MemoryCacherReadBlocks : public CacheBase
{
public:
    static constexpr size_t kBlockSize = 102400;

    // `blocks` (not owned) holds ceil(length / 102400) pointers to blocks of 102400 bytes (the last one
    // may be shorter, ending at `length`).
    MemoryCacherReadBlocks(uint8_t** blocks, size_t length) : m_Blocks(blocks), m_Length(length) {}

    void LockReadCacheBlock(int block, uint8_t** begin, uint8_t** end) override;
    void LockWriteCacheBlock(int block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(int) override {}
    bool CompleteWriting(size_t) override { return false; }
    size_t GetFileLength() const override { return m_Length; }
    void DirectRead(void* buffer, size_t position, size_t size) override;
    size_t GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "none"; }

private:
    uint8_t** m_Blocks;
    size_t m_Length;
};

class MemoryCacher : public CacheBase
{
public:
    static constexpr size_t kBlockSize = 256;

    // Reads the first `length` bytes of `vector` (not owned; clamped to its size) or writes into it.
    MemoryCacher(std::vector<uint8_t>* vector, size_t length);

    void LockReadCacheBlock(int block, uint8_t** begin, uint8_t** end) override;
    // Grows the vector to at least (block + 1) x 256 bytes; it never shrinks here.
    void LockWriteCacheBlock(int block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(int) override { --m_LockCount; }
    // Resizes the vector to `size` and takes that as the length.
    bool CompleteWriting(size_t size) override;
    size_t GetFileLength() const override { return m_Length; }
    void DirectRead(void* buffer, size_t position, size_t size) override;
    size_t GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }

private:
    std::vector<uint8_t>* m_Vector;
    size_t m_Length;
    int m_LockCount = 0;
};

class BlockMemoryCacher : public CacheBase
{
public:
    static constexpr size_t kBlockSize = 256;

    // Blocks and the block list come from `allocator` (null: the default allocator).
    explicit BlockMemoryCacher(BaseAllocator* allocator);
    // Returns every block to the allocator.
    ~BlockMemoryCacher() override;
    BlockMemoryCacher(const BlockMemoryCacher&) = delete;
    BlockMemoryCacher& operator=(const BlockMemoryCacher&) = delete;

    void LockReadCacheBlock(int block, uint8_t** begin, uint8_t** end) override;
    // Grows the list to at least block + 1 blocks; a block the allocator cannot give yields begin == end.
    void LockWriteCacheBlock(int block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(int) override { --m_LockCount; }
    // Takes `size` as the length and keeps size / 256 + 1 blocks.
    bool CompleteWriting(size_t size) override;
    size_t GetFileLength() const override { return m_Length; }
    void DirectRead(void* buffer, size_t position, size_t size) override;
    size_t GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }

    size_t GetBlockCount() const { return m_Blocks.size(); }

private:
    // Frees blocks from the end down to index `count`, or appends fresh blocks up to `count`; false when
    // the allocator gave no memory.
    bool ResizeBlocks(size_t count);

    BaseAllocator* m_Allocator;
    size_t m_Length = 0;
    int m_LockCount = 0;
    std::vector<uint8_t*, virtual_allocator<uint8_t*>> m_Blocks;
};

// Keeps at most five `File`s open for all file stores together; the least recently used one is closed
// when a sixth is needed, and its store reopens it transparently at its next read.
class OpenFilesCache
{
public:
    static constexpr int kMaxOpenFiles = 5;

    // Makes `file` open for reading (opening `path` silently when it is not open); logs
    // "Could not open file <path> for read" when that fails.
    void OpenCached(File* file, const std::string& path);
    // Closes `file` and frees its slot when it holds one.
    void ForceClose(File* file);

    // For tests: whether `file` holds a slot.
    bool IsCached(const File* file) const;

private:
    File* m_Files[kMaxOpenFiles] = {};
    uint32_t m_TimeStamps[kMaxOpenFiles] = {};
    uint32_t m_Counter = 0;
};

extern OpenFilesCache gOpenFilesCache;
