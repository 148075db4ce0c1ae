/*
 * Moves bytes between the transfers and a `CacheBase` store through one locked block at a time.
 * Reader and writer share a scheme: a cursor runs between the block's start and end pointers,
 * GetPosition derives the absolute position from it, and SetPosition swaps the locked block when a
 * position falls in another one. A request that does not fit the block goes to UpdateReadCache or
 * UpdateWriteCache, which handle one block crossing; longer requests are cut into pieces first.
 * Failure is sticky in both classes and is tested on the slow paths, so the in-block path stays a
 * single comparison.
 */
#include "Runtime/Serialize/CacheWrap.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <climits>

namespace
{
// Saturates at INT_MAX, so a huge position cannot turn into a negative index, which the callers
// would take for "no block locked".
int BlockIndex(size_t position, size_t cacheSize)
{
    const size_t block = position / cacheSize;
    return block > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(block);
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// CachedReader

void CachedReader::InitRead(CacheBase& store, size_t position, size_t size)
{
    // A block still locked by an earlier read is not released here: its store may be gone already.
    m_Store = &store;
    m_CacheSize = std::max<size_t>(store.GetCacheSize(), 1);
    m_StartBound = position;
    // Saturates instead of wrapping: position 16 with size SIZE_MAX would otherwise give an end
    // bound of 15.
    m_EndBound = size > SIZE_MAX - position ? SIZE_MAX : position + size;
    m_OutOfBounds = false;
    m_ActiveResourceImage = nullptr;

    // The block is locked directly, because m_Block may still name a block of an earlier read and
    // SetPosition would unlock that one in the new store. The bounds and the block size must be
    // set by now, since LockBlock clips with them.
    m_Block = BlockIndex(position, m_CacheSize);
    LockBlock(m_Block);
    // Where SetPosition refuses the position (past the data), the reader stays at the block start.
    m_Cursor = m_BlockStart;
    SetPosition(position);
}

void CachedReader::InitResourceImages(const ResourceImageGroup& group)
{
    m_ResourceImageGroup = group;
}

void CachedReader::LockBlock(int block)
{
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    m_Store->LockReadCacheBlock(block, &begin, &end);
    // Every block, not just the first, ends at the end bound: a read past the object's range always takes
    // the checked path.
    const size_t blockStart = static_cast<size_t>(block) * m_CacheSize;
    const size_t length = static_cast<size_t>(end - begin);
    // With blocks of 256 bytes and an end bound of 600, block 2 starts at 512 and keeps 88 bytes.
    // A block that starts at or past the bound keeps none.
    const size_t allowed = m_EndBound > blockStart ? m_EndBound - blockStart : 0;
    m_BlockStart = begin;
    m_BlockEnd = begin + std::min(length, allowed);
}

size_t CachedReader::GetPosition() const
{
    if (m_Block < 0)
        return m_DetachedPosition;
    // A cursor at the block's end gives the first position of the next block while the old block
    // is still locked: a used-up block 0 of 256 bytes answers 256.
    return static_cast<size_t>(m_Cursor - m_BlockStart) + static_cast<size_t>(m_Block) * m_CacheSize;
}

bool CachedReader::OutOfBoundsError(size_t position, size_t count)
{
    if (m_OutOfBounds)
        return true;
    if (m_Store == nullptr)
    {
        m_OutOfBounds = true;
        return true;
    }

    // Tested by subtraction, because position + count could wrap to a small number and pass the
    // checks. Ending exactly at the file length or the end bound is allowed, so the end position
    // with a count of 0 is valid.
    const bool overflows = count > SIZE_MAX - position;
    const size_t last = overflows ? SIZE_MAX : position + count;
    const bool failures[3] = {last > m_Store->GetFileLength(), last > m_EndBound, position < m_StartBound};
    for (bool failed : failures)
    {
        if (!failed)
            continue;
        const std::string message =
            "The file '" + m_Store->GetPathName() +
            "' is corrupted! Remove it and launch quelt again!\n[Position out of bounds!]";
        QUELT_LOG(message, __FILE__, kLogModeDuplicateRegistration);
        m_OutOfBounds = true;
    }
    if (m_OutOfBounds)
    {
        // Freeze: no later read may take bytes from the block, so every result from now on is zero.
        if (m_BlockEnd - m_Cursor > 0)
            m_BlockEnd = m_Cursor;
    }
    return m_OutOfBounds;
}

void CachedReader::SetPosition(size_t position)
{
    if (OutOfBoundsError(position, 0))
        return;
    const int block = BlockIndex(position, m_CacheSize);
    if (block != m_Block)
    {
        // The old block is released before the next is locked, so the reader holds one lock at a
        // time. After End the index is -1 and there is nothing to release.
        if (m_Block != -1)
            m_Store->UnlockCacheBlock(m_Block);
        m_Block = block;
        LockBlock(block);
    }
    // The bounds check keeps the offset within the (clipped) block, so the cursor stays inside it.
    const size_t offset = position - static_cast<size_t>(block) * m_CacheSize;
    m_Cursor = m_BlockStart + std::min(offset, static_cast<size_t>(m_BlockEnd - m_BlockStart));
}

void CachedReader::UpdateReadCache(void* buffer, size_t count)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    const size_t position = GetPosition();
    if (OutOfBoundsError(position, count))
    {
        memset(out, 0, count);
        return;
    }

    // Looks like a move to the same place, but it matters when the cursor stands at the block's
    // end: position 256 with block 0 of 256 bytes locked belongs to block 1, which is locked here.
    SetPosition(position);
    const size_t first = std::min(count, BytesInBlock());
    if (first > 0)
        memcpy(out, m_Cursor, first);
    if (first == count)
    {
        m_Cursor += count;
        return;
    }

    // Moves to the position after the read, which locks the block holding the rest. With blocks of
    // 256 bytes, 4 bytes at 254 take 2 from block 0; moving to 258 locks block 1, and its first 2
    // bytes go to out + 2. The cursor is then already in its final place. This works only while
    // count is at most one block.
    SetPosition(position + count);
    const size_t blockStart = static_cast<size_t>(m_Block) * m_CacheSize;
    const size_t from = std::max(position + first, blockStart);
    const size_t inBlock = static_cast<size_t>(m_BlockEnd - m_BlockStart);
    size_t copied = 0;
    if (from >= blockStart && from - blockStart < inBlock)
    {
        copied = std::min(position + count - from, inBlock - (from - blockStart));
        memcpy(out + (from - position), m_BlockStart + (from - blockStart), copied);
    }
    // Bytes neither block held (impossible inside the bounds, kept for safety) read as zero.
    const size_t filledEnd = from - position + copied;
    if (first < from - position)
        memset(out + first, 0, from - position - first);
    if (filledEnd < count)
        memset(out + filledEnd, 0, count - filledEnd);
}

void CachedReader::Read(void* buffer, size_t count)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    if (BytesInBlock() >= count)
    {
        // With no block locked the cursor is null, and memcpy must not be given a null pointer
        // even for 0 bytes.
        if (count > 0)
            memcpy(out, m_Cursor, count);
        m_Cursor += count;
        return;
    }

    const size_t position = GetPosition();
    // The whole range is checked before any byte is copied, so a read that would end outside gives
    // zeros throughout, not a partly filled buffer.
    if (OutOfBoundsError(position, count))
    {
        memset(out, 0, count);
        return;
    }

    size_t done = 0;
    if (position % m_CacheSize != 0)
    {
        // Reads up to the next block boundary, so that the direct run starts on one. With blocks
        // of 256 bytes, 600 bytes at 250 split into 6 here, a direct run of 512 from 256, and 82
        // for the loop at the end.
        done = std::min(count, m_CacheSize - position % m_CacheSize);
        UpdateReadCache(out, done);
    }

    const size_t runStart = position + done;
    const size_t runEnd = std::min(m_Store->GetFileLength(), position + count);
    if (runEnd > runStart)
    {
        const size_t whole = (runEnd - runStart) / m_CacheSize * m_CacheSize;
        if (whole > 0)
        {
            // DirectRead fills the caller's buffer and leaves the cursor alone, so SetPosition has
            // to follow before the tail is read.
            m_Store->DirectRead(out + done, runStart, whole);
            done += whole;
            SetPosition(runStart + whole);
        }
    }

    while (done < count)
    {
        const size_t piece = std::min(count - done, m_CacheSize);
        UpdateReadCache(out + done, piece);
        done += piece;
    }
}

void CachedReader::Skip(size_t count)
{
    if (BytesInBlock() >= count)
        m_Cursor += count;
    else
    {
        const size_t position = GetPosition();
        // Saturates so that a huge count ends in the bounds error instead of wrapping back into
        // the range.
        SetPosition(count > SIZE_MAX - position ? SIZE_MAX : position + count);
    }
}

void CachedReader::Align4Read()
{
    // Counted from the start bound: a file inside a download's stream may begin at any offset of the
    // store, and its writer aligned from the file's own start (objects start aligned in it).
    const size_t position = GetPosition();
    // With a start bound of 10, position 15 is 5 bytes in and needs 3 bytes of padding, which
    // leads to 18. Padding that would pass the end bound goes through SetPosition and is reported
    // there.
    const size_t from = position >= m_StartBound ? position - m_StartBound : 0;
    const size_t padding = ((from + 3) & ~static_cast<size_t>(3)) - from;
    if (padding == 0)
        return;
    if (padding <= BytesInBlock())
        m_Cursor += padding;
    else
        SetPosition(position + padding);
}

size_t CachedReader::End()
{
    // Taken while the block is still attached, since the pointers it is computed from are cleared
    // below.
    const size_t position = GetPosition();
    OutOfBoundsError(position, 0);
    if (m_Block != -1 && m_Store != nullptr)
        m_Store->UnlockCacheBlock(m_Block);
    m_Block = -1;
    m_Cursor = m_BlockStart = m_BlockEnd = nullptr;
    m_DetachedPosition = position;
    return position;
}

size_t CachedReader::GetBytesLeft() const
{
    if (m_OutOfBounds)
        return 0;
    const size_t position = GetPosition();
    return position < m_EndBound ? m_EndBound - position : 0;
}

bool CachedReader::CheckCount(int64_t count, size_t minElementSize)
{
    const size_t elementSize = std::max<size_t>(minElementSize, 1);
    const size_t left = GetBytesLeft();
    // Divides instead of multiplying, so a large count cannot overflow: with 100 bytes left and
    // 12-byte elements, 8 fit and 9 are refused.
    if (!m_OutOfBounds && count >= 0 && static_cast<uint64_t>(count) <= left / elementSize)
        return true;

    // The bytes the count stands for pass the end bound (or the count is negative): report it the way a
    // read of those bytes would.
    const uint64_t wanted = count < 0 ? UINT64_MAX : static_cast<uint64_t>(count);
    const size_t bytes =
        wanted > SIZE_MAX / elementSize ? SIZE_MAX : static_cast<size_t>(wanted) * elementSize;
    // The refused count is turned back into bytes (9 * 12 = 108 of the 100 left), so the shared
    // check fails, logs and freezes the reader. A negative count becomes SIZE_MAX bytes.
    OutOfBoundsError(GetPosition(), bytes);
    return false;
}

void CachedReader::SetActiveResourceImage(ResourceImageSlot slot)
{
    m_ActiveResourceImage =
        (slot >= 0 && slot < kResourceImageCount) ? m_ResourceImageGroup.resourceImages[slot] : nullptr;
}

void CachedReader::GetStreamingInfo(uint32_t offset, uint32_t size, StreamingInfo& out) const
{
    out.offset = offset;
    out.size = size;
    out.path = m_ActiveResourceImage != nullptr ? m_ActiveResourceImage->GetPath() : std::string();
}

const uint8_t* CachedReader::FetchResourceImageData(uint32_t offset, uint32_t size) const
{
    const ResourceImage* image = m_ActiveResourceImage;
    // Added in 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32 bits and seem to
    // be inside.
    const bool inside = image != nullptr && image->GetSize() >= 0 &&
                        static_cast<uint64_t>(offset) + size <= static_cast<uint64_t>(image->GetSize());
    if (!inside)
    {
        const std::string path = m_Store != nullptr ? m_Store->GetPathName() : std::string();
        ErrorString("Resource image for '" + path + "' couldn't be loaded!");
        return nullptr;
    }
    // Gives an empty request a non-null address, because null is the answer for failure.
    static const uint8_t kNoBytes = 0;
    if (image->GetData() == nullptr)
        return &kNoBytes; // an empty image, asked for 0 bytes at offset 0
    return image->GetData() + offset;
}

// ---------------------------------------------------------------------------------------------------
// CachedWriter

void CachedWriter::InitWrite(CacheBase& store)
{
    m_Store = &store;
    m_CacheSize = std::max<size_t>(store.GetCacheSize(), 1);
    // Reset before LockBlock, which may set it again at once.
    m_Failed = false;
    m_Block = 0;
    LockBlock(0);
    m_Cursor = m_BlockStart;
}

void CachedWriter::LockBlock(int block)
{
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    m_Store->LockWriteCacheBlock(block, &begin, &end);
    // A short block counts as failure, because SetPosition and UpdateWriteCache use the full block
    // size without clipping. Null pointers leave no bytes in the block, which sends each later
    // non-empty write to the slow path, where it is dropped.
    if (begin == nullptr || static_cast<size_t>(end - begin) < m_CacheSize)
    {
        m_Failed = true;
        begin = end = nullptr;
    }
    m_BlockStart = begin;
    m_BlockEnd = end;
}

size_t CachedWriter::GetPosition() const
{
    if (m_Block < 0)
        return m_DetachedPosition;
    return static_cast<size_t>(m_Cursor - m_BlockStart) + static_cast<size_t>(m_Block) * m_CacheSize;
}

void CachedWriter::SetPosition(size_t position)
{
    if (m_Store == nullptr)
        return;
    const int block = BlockIndex(position, m_CacheSize);
    if (block != m_Block)
    {
        if (m_Block != -1)
            m_Store->UnlockCacheBlock(m_Block);
        m_Block = block;
        LockBlock(block);
    }
    if (m_BlockStart == nullptr)
    {
        m_Cursor = nullptr;
        return;
    }
    m_Cursor = m_BlockStart + (position - static_cast<size_t>(block) * m_CacheSize);
}

void CachedWriter::UpdateWriteCache(const void* data, size_t count)
{
    if (m_Failed || m_Store == nullptr)
        return;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    const size_t position = GetPosition();
    const size_t first = std::min(count, BytesInBlock());
    // Must come before SetPosition, which may release this block.
    if (first > 0)
        memcpy(m_Cursor, in, first);

    // Done even when the data fits exactly: with blocks of 256 bytes, 4 bytes at 252 fill block 0
    // and the move to 256 locks block 1. For 4 bytes at 254, 2 go into block 0 and the copy below
    // puts the other 2 at the start of block 1.
    SetPosition(position + count);
    if (m_Failed || first == count)
        return;
    const size_t blockStart = static_cast<size_t>(m_Block) * m_CacheSize;
    const size_t from = std::max(position + first, blockStart);
    memcpy(m_BlockStart + (from - blockStart), in + (from - position), position + count - from);
}

void CachedWriter::Write(const void* data, size_t count)
{
    if (m_Store == nullptr)
        return;
    // An exact fit is left to the slow path, which moves on to the next block.
    if (BytesInBlock() > count)
    {
        memcpy(m_Cursor, data, count);
        m_Cursor += count;
        return;
    }
    const uint8_t* in = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < count && !m_Failed)
    {
        // At most one block per piece, since UpdateWriteCache can cross only one boundary.
        const size_t piece = std::min(count - done, m_CacheSize);
        UpdateWriteCache(in + done, piece);
        done += piece;
    }
}

void CachedWriter::Align4Write()
{
    // Position 5 gets three zero bytes. The failure test also ends the loop: a failed writer drops
    // the bytes, so its position would never reach a multiple of 4.
    while (!m_Failed && m_Store != nullptr && GetPosition() % 4 != 0)
        Write(static_cast<uint8_t>(0));
}

bool CachedWriter::CompleteWriting()
{
    const size_t position = GetPosition();
    // The lock is released even after a failure, and before the store is asked to finish its data.
    if (m_Block != -1 && m_Store != nullptr)
        m_Store->UnlockCacheBlock(m_Block);
    m_Block = -1;
    m_Cursor = m_BlockStart = m_BlockEnd = nullptr;
    m_DetachedPosition = position;
    if (m_Store == nullptr || m_Failed)
        return false;
    return m_Store->CompleteWriting(position);
}
