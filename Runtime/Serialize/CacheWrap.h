// Runtime/Serialize/CacheWrap.h
// The cached reader and writer through which the streamed transfer kinds read and write bytes. Both
// see their data as fixed-size blocks of a `CacheBase` store (FileCache.h) and keep the current block
// locked, so the common typed read or write is one comparison and one copy inside that block; only
// block crossings call into the store.
//
// `CachedReader` reads one object's byte range [start bound, end bound) and checks every access that
// leaves the current block against that range and the store's length. The first violation logs
//   "The file '<store path>' is corrupted! Remove it and launch quelt again!\n[Position out of bounds!]"
// (out-of-bounds log mode), sets a sticky out-of-bounds flag and freezes the reader: every later read
// yields zero bytes and the position no longer moves. Reads never touch memory outside the store's data.
// Readers of counts ask `CheckCount` (or `GetBytesLeft`) before reserving anything for a count read from
// the stream. A reader also carries the resource images of its serialized file (ResourceImage.h).
//
// `CachedWriter` writes from position 0 into a writable store, growing it block by block.
//
// Lifecycle: reader: InitRead, [InitResourceImages], reads, End (releases the block; the destructor does
// not). Writer: InitWrite, writes, CompleteWriting. One thread at a time; the stores take no locks.
#pragma once
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/ResourceImage.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

class CachedReader
{
public:
    CachedReader() = default;
    CachedReader(const CachedReader&) = delete;
    CachedReader& operator=(const CachedReader&) = delete;

    // Reads [position, position + size) of `store`: locks the block of `position` and sets the position.
    void InitRead(CacheBase& store, size_t position, size_t size);
    // Copies the serialized file's three images (any may be null).
    void InitResourceImages(const ResourceImageGroup& group);

    // Moves to `position` (bounds-checked; a violation freezes the reader where it is).
    void SetPosition(size_t position);
    // The absolute position in the store.
    size_t GetPosition() const;

    // One trivially copyable value in native byte order; zero when out of bounds. A bool is one byte, and any
    // non-zero byte reads as true (a corrupt byte never becomes an invalid bool).
    template <class T> void Read(T& value)
    {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= 16, "typed reads are of small values");
        if constexpr (std::is_same_v<T, bool>)
        {
            uint8_t byte = 0;
            Read(byte);
            value = byte != 0;
        }
        else if (BytesInBlock() >= sizeof(T))
        {
            memcpy(&value, m_Cursor, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
            UpdateReadCache(&value, sizeof(T));
    }
    // `count` bytes; runs that span whole blocks are read straight from the store. Zero-filled when the
    // range is out of bounds.
    void Read(void* buffer, size_t count);
    void Skip(size_t count);
    // Moves to the next multiple of 4 counted from the start bound (InitRead's position); an aligned
    // position does not move.
    void Align4Read();
    // Bounds-checks the position, releases the block and returns the position.
    size_t End();

    // The sticky out-of-bounds flag.
    bool IsOutOfBounds() const { return m_OutOfBounds; }
    size_t GetStartBound() const { return m_StartBound; }
    size_t GetEndBound() const { return m_EndBound; }
    // Bytes between the position and the end bound; 0 once out of bounds.
    size_t GetBytesLeft() const;
    // True when `count` elements of at least `minElementSize` bytes each (at least 1) can lie before the end
    // bound. Otherwise (a negative count included) reports the out-of-bounds error and answers false, so
    // that the caller reserves nothing and leaves its container empty.
    bool CheckCount(int64_t count, size_t minElementSize);

    CacheBase* GetCacheBase() const { return m_Store; }

    // Selects the image of `slot` from the group (null when the file has none there).
    void SetActiveResourceImage(ResourceImageSlot slot);
    void ClearActiveResourceImage() { m_ActiveResourceImage = nullptr; }
    ResourceImage* GetActiveResourceImage() const { return m_ActiveResourceImage; }
    // Fills `out` with `offset`, `size` and the active image's path (empty with no active image).
    void GetStreamingInfo(uint32_t offset, uint32_t size, StreamingInfo& out) const;
    // The active image's bytes at `offset`; null (after logging
    // "Resource image for '<store path>' couldn't be loaded!") with no active image or when
    // [offset, offset + size) is not inside the image.
    const uint8_t* FetchResourceImageData(uint32_t offset, uint32_t size) const;

private:
    size_t BytesInBlock() const
    {
        const ptrdiff_t bytes = m_BlockEnd - m_Cursor;
        return bytes > 0 ? static_cast<size_t>(bytes) : 0;
    }
    // Locks `block` and clips its end to the end bound.
    void LockBlock(int block);
    // The slow path of a read of `count` <= block size bytes that may cross into the next block.
    void UpdateReadCache(void* buffer, size_t count);
    // Checks [position, position + count) against the store and the bounds; logs and sets the flag on the
    // first violation. True when the reader is out of bounds.
    bool OutOfBoundsError(size_t position, size_t count);

    uint8_t* m_Cursor = nullptr;
    uint8_t* m_BlockStart = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    CacheBase* m_Store = nullptr;
    int m_Block = -1;
    size_t m_CacheSize = 0;
    size_t m_StartBound = 0;
    size_t m_EndBound = 0;
    // The position while no block is locked (before InitRead, after End).
    size_t m_DetachedPosition = 0;
    bool m_OutOfBounds = false;
    ResourceImage* m_ActiveResourceImage = nullptr;
    ResourceImageGroup m_ResourceImageGroup;
};

class CachedWriter
{
public:
    CachedWriter() = default;
    CachedWriter(const CachedWriter&) = delete;
    CachedWriter& operator=(const CachedWriter&) = delete;

    // Starts writing at position 0 of `store`. A store that gives no full block for writing (a read-only
    // store, an exhausted allocator) makes the writer fail: writes are dropped and CompleteWriting is false.
    void InitWrite(CacheBase& store);

    template <class T> void Write(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= 16, "typed writes are of small values");
        // Strict: a write that fills the block moves on to the next block at once.
        if (BytesInBlock() > sizeof(T))
        {
            memcpy(m_Cursor, &value, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
            UpdateWriteCache(&value, sizeof(T));
    }
    void Write(const void* data, size_t count);
    void SetPosition(size_t position);
    size_t GetPosition() const;
    // Writes zero bytes until the position is a multiple of 4.
    void Align4Write();
    // Releases the block and ends the store's data at the position; the store's result (false when failed).
    bool CompleteWriting();

    bool HasFailed() const { return m_Failed; }
    CacheBase* GetCacheBase() const { return m_Store; }

private:
    size_t BytesInBlock() const
    {
        const ptrdiff_t bytes = m_BlockEnd - m_Cursor;
        return bytes > 0 ? static_cast<size_t>(bytes) : 0;
    }
    void LockBlock(int block);
    // Writes `count` <= block size bytes that may cross into the next block.
    void UpdateWriteCache(const void* data, size_t count);

    uint8_t* m_Cursor = nullptr;
    uint8_t* m_BlockStart = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    int m_Block = -1;
    CacheBase* m_Store = nullptr;
    size_t m_CacheSize = 0;
    size_t m_DetachedPosition = 0;
    bool m_Failed = false;
};
