/*
 * Implements the block stores and the bookkeeping of open files behind them. A reader locks a
 * numbered block, copies from the pointers it gets and unlocks it; ReadFileCache runs that cycle
 * over a byte range for whatever store it is given. The file store loads missing blocks from disk
 * and asks gOpenFilesCache to have its File open before it reads, since another store's request
 * may have closed it. Memory stores hand out pointers into memory they own or borrow. In the
 * writable ones, CompleteWriting sets the length that later reads are cut to.
 */
#include "Runtime/Serialize/FileCache.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <climits>
#include <cstring>

OpenFilesCache gOpenFilesCache;

namespace
{
// Bytes of block `block` of a store of `length` bytes in blocks of `blockSize`; 0 at or past the end.
size_t BlockBytes(int block, size_t blockSize, size_t length)
{
    // A negative number has to be caught before the cast below, which would turn it into a huge
    // unsigned value.
    if (block < 0)
        return 0;
    const size_t start = static_cast<size_t>(block) * blockSize;
    if (start >= length)
        return 0;
    // The last block is cut to what is left. With 256-byte blocks and 600 bytes of data, block 2
    // starts at 512 and has 88 bytes.
    return std::min(blockSize, length - start);
}

void EmptyBlock(uint8_t** begin, uint8_t** end)
{
    *begin = nullptr;
    *end = nullptr;
}
} // namespace

bool CacheBase::WriteHeaderAndCloseFile(const void*, size_t, size_t)
{
    return false;
}

void ReadFileCache(CacheBase& store, void* buffer, size_t position, size_t size)
{
    // Must come first: with position and size both 0, last - 1 below would wrap round to the
    // largest size_t.
    if (size == 0)
        return;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    const size_t blockSize = store.GetCacheSize();
    const size_t last = position + size;
    size_t filled = 0;
    // Runs from the block with the first wanted byte to the one with the last. For position 250
    // and size 20 in 256-byte blocks, last is 270, so block 0 gives 6 bytes and block 1 gives 14.
    // The INT_MAX test keeps the number valid for the int parameter.
    for (size_t block = position / blockSize; block <= (last - 1) / blockSize && block <= INT_MAX; ++block)
    {
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        store.LockReadCacheBlock(static_cast<int>(block), &begin, &end);
        const size_t blockStart = block * blockSize;
        const size_t blockEnd = blockStart + static_cast<size_t>(end - begin);
        const size_t from = std::max(position, blockStart);
        const size_t to = std::min(last, blockEnd);
        if (to > from)
        {
            memcpy(out + (from - position), begin + (from - blockStart), to - from);
            // Blocks come in ascending order without gaps, so the copied bytes form one run from
            // the start of the buffer and a single count describes them.
            filled = to - position;
        }
        // Unlocked after the copy, because a store may free an unlocked block and begin would then
        // dangle.
        store.UnlockCacheBlock(static_cast<int>(block));
        if (blockEnd < blockStart + blockSize)
            break; // the data ends in this block
    }
    if (filled < size)
        memset(out + filled, 0, size - filled);
}

// ---------------------------------------------------------------------------------------------------
// FileCacherRead

FileCacherRead::FileCacherRead(const std::string& path, size_t cacheSize, size_t maxCachedBlocks)
    : m_CacheSize(cacheSize == 0 ? 1 : cacheSize), m_MaxCachedBlocks(maxCachedBlocks),
      m_FileSize(static_cast<size_t>(::GetFileLength(path))), m_Path(PathToAbsolutePath(path))
{
}

FileCacherRead::~FileCacherRead()
{
    m_Blocks.clear();
    // The open-files cache holds a plain pointer to m_File, so its slot must be emptied before
    // this member is destroyed.
    gOpenFilesCache.ForceClose(&m_File);
}

size_t FileCacherRead::BlockLength(int block) const
{
    return BlockBytes(block, m_CacheSize, m_FileSize);
}

// Finds the block in the map or loads it, then stamps and locks it. A number past the end of the
// file gets a cached entry too, with begin equal to end, so the matching unlock finds a count to
// lower.
void FileCacherRead::LockReadCacheBlock(int block, uint8_t** begin, uint8_t** end)
{
    if (block < 0)
    {
        EmptyBlock(begin, end);
        return;
    }

    auto found = m_Blocks.find(block);
    if (found == m_Blocks.end())
    {
        // Makes room before loading. When every cached block is locked nothing is freed and the
        // map grows past its limit; UnlockCacheBlock brings it back down.
        if (m_Blocks.size() >= m_MaxCachedBlocks)
            FreeSingleCache();

        CacheBlock fresh;
        // Zeroed, so that bytes a failed or short read leaves behind are never uninitialised memory.
        fresh.data.reset(new uint8_t[m_CacheSize]());
        fresh.block = block;
        const size_t length = BlockLength(block);
        if (length >= 1)
        {
            gOpenFilesCache.OpenCached(&m_File, m_Path);
            m_File.Read(static_cast<int>(static_cast<size_t>(block) * m_CacheSize), fresh.data.get(),
                        static_cast<int>(length));
        }
        found = m_Blocks.emplace(block, std::move(fresh)).first;
    }

    CacheBlock& cached = found->second;
    // FreeSingleCache compares these stamps to find the block that has gone unused longest. Locks
    // nest: a block locked twice can be freed only after two unlocks.
    cached.lastUsed = ++m_UseCounter;
    ++cached.lockCount;
    *begin = cached.data.get();
    *end = cached.data.get() + BlockLength(block);
}

void FileCacherRead::LockWriteCacheBlock(int, uint8_t** begin, uint8_t** end)
{
    EmptyBlock(begin, end);
}

void FileCacherRead::UnlockCacheBlock(int block)
{
    auto found = m_Blocks.find(block);
    // An unlock without a matching lock is ignored, so the count cannot fall below zero. Negative
    // numbers end here as well, since they never get an entry.
    if (found == m_Blocks.end() || found->second.lockCount <= 0)
        return;
    // Trims only above the limit, so blocks within it stay cached after use. The one freed is the
    // oldest unlocked block, which need not be this one.
    if (--found->second.lockCount == 0 && m_Blocks.size() > m_MaxCachedBlocks)
        FreeSingleCache();
}

bool FileCacherRead::FreeSingleCache()
{
    auto oldest = m_Blocks.end();
    for (auto it = m_Blocks.begin(); it != m_Blocks.end(); ++it)
    {
        // Ascending block order, so on equal stamps the lowest block number wins.
        if (it->second.lockCount == 0 &&
            (oldest == m_Blocks.end() || it->second.lastUsed < oldest->second.lastUsed))
            oldest = it;
    }
    if (oldest == m_Blocks.end())
        return false;
    m_Blocks.erase(oldest);
    return true;
}

void FileCacherRead::DirectRead(void* buffer, size_t position, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t available = size;
    // Testing position first keeps the subtraction from wrapping, and position + size is never
    // formed. In a 100-byte file, position 90 and size 20 leave 10 bytes to read and 10 to zero.
    if (position > m_FileSize || m_FileSize - position < size)
    {
        QUELT_LOG("m_FileSize - position < size", __FILE__, kLogModeDuplicateRegistration);
        available = position < m_FileSize ? m_FileSize - position : 0;
    }

    size_t read = 0;
    if (available > 0 && position <= static_cast<size_t>(INT_MAX))
    {
        gOpenFilesCache.OpenCached(&m_File, m_Path);
        const int count = static_cast<int>(std::min(available, static_cast<size_t>(INT_MAX)));
        const int got = m_File.Read(static_cast<int>(position), out, count);
        // A failed read counts as 0 bytes and a short one as what arrived; the rest of the buffer
        // is zeroed below.
        read = got > 0 ? static_cast<size_t>(got) : 0;
    }
    if (read < size)
        memset(out + read, 0, size - read);
}

// ---------------------------------------------------------------------------------------------------
// MemoryCacherReadBlocks

void MemoryCacherReadBlocks::LockReadCacheBlock(int block, uint8_t** begin, uint8_t** end)
{
    const size_t length = BlockBytes(block, kBlockSize, m_Length);
    if (length == 0 || m_Blocks == nullptr)
    {
        EmptyBlock(begin, end);
        return;
    }
    *begin = m_Blocks[block];
    *end = *begin + length;
}

void MemoryCacherReadBlocks::LockWriteCacheBlock(int, uint8_t** begin, uint8_t** end)
{
    EmptyBlock(begin, end);
}

void MemoryCacherReadBlocks::DirectRead(void* buffer, size_t position, size_t size)
{
    // Goes through the block interface because a run may cross from one caller-owned block into
    // another, and these need not be adjacent in memory.
    ReadFileCache(*this, buffer, position, size);
}

// ---------------------------------------------------------------------------------------------------
// MemoryCacher

MemoryCacher::MemoryCacher(std::vector<uint8_t>* vector, size_t length)
    : m_Vector(vector), m_Length(std::min(length, vector->size()))
{
}

void MemoryCacher::LockReadCacheBlock(int block, uint8_t** begin, uint8_t** end)
{
    ++m_LockCount;
    // The vector may have been changed since construction; never hand out bytes it does not hold.
    const size_t length = BlockBytes(block, kBlockSize, std::min(m_Length, m_Vector->size()));
    if (length == 0)
    {
        EmptyBlock(begin, end);
        return;
    }
    *begin = m_Vector->data() + static_cast<size_t>(block) * kBlockSize;
    *end = *begin + length;
}

// Hands out a full 256 bytes whatever the length is; block 2 needs a vector of 3 x 256 = 768
// bytes. Growing may move the vector's storage, so pointers from earlier locks must not be used
// after it. m_Length does not change here, so added bytes become readable only after
// CompleteWriting.
void MemoryCacher::LockWriteCacheBlock(int block, uint8_t** begin, uint8_t** end)
{
    ++m_LockCount;
    if (block < 0)
    {
        EmptyBlock(begin, end);
        return;
    }
    const size_t needed = (static_cast<size_t>(block) + 1) * kBlockSize;
    if (m_Vector->size() < needed)
        m_Vector->resize(needed);
    *begin = m_Vector->data() + static_cast<size_t>(block) * kBlockSize;
    *end = *begin + kBlockSize;
}

bool MemoryCacher::CompleteWriting(size_t size)
{
    // Cuts off the unused tail of the last block: 600 written bytes leave a vector of 768, which
    // becomes 600 here.
    m_Vector->resize(size);
    m_Length = size;
    return true;
}

void MemoryCacher::DirectRead(void* buffer, size_t position, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    const size_t length = std::min(m_Length, m_Vector->size());
    size_t available = 0;
    if (position < length)
        available = std::min(size, length - position);
    if (available > 0)
        memcpy(out, m_Vector->data() + position, available);
    if (available < size)
        memset(out + available, 0, size - available);
}

// ---------------------------------------------------------------------------------------------------
// BlockMemoryCacher

BlockMemoryCacher::BlockMemoryCacher(BaseAllocator* allocator)
    : m_Allocator(allocator ? allocator : &g_DefaultAllocator),
      m_Blocks(virtual_allocator<uint8_t*>(m_Allocator))
{
    m_Blocks.reserve(256);
}

BlockMemoryCacher::~BlockMemoryCacher()
{
    ResizeBlocks(0);
}

// Growing may reallocate the list of pointers but never moves the blocks themselves, so pointers
// from earlier locks stay valid while blocks are added.
bool BlockMemoryCacher::ResizeBlocks(size_t count)
{
    while (m_Blocks.size() > count)
    {
        m_Allocator->Deallocate(m_Blocks.back());
        m_Blocks.pop_back();
    }
    // Growing at least twofold keeps block-by-block writing from reallocating the list at each
    // step.
    if (m_Blocks.capacity() < count)
        m_Blocks.reserve(std::max(count, m_Blocks.capacity() * 2));
    while (m_Blocks.size() < count)
    {
        uint8_t* block = static_cast<uint8_t*>(m_Allocator->Allocate(kBlockSize));
        if (block == nullptr)
            return false;
        m_Blocks.push_back(block);
    }
    return true;
}

void BlockMemoryCacher::LockWriteCacheBlock(int block, uint8_t** begin, uint8_t** end)
{
    ++m_LockCount;
    // The larger count is passed so that locking a low block does not make ResizeBlocks free the
    // higher ones.
    if (block < 0 || !ResizeBlocks(std::max(m_Blocks.size(), static_cast<size_t>(block) + 1)))
    {
        EmptyBlock(begin, end);
        return;
    }
    *begin = m_Blocks[block];
    *end = *begin + kBlockSize;
}

void BlockMemoryCacher::LockReadCacheBlock(int block, uint8_t** begin, uint8_t** end)
{
    ++m_LockCount;
    const size_t length = BlockBytes(block, kBlockSize, m_Length);
    if (length == 0 || static_cast<size_t>(block) >= m_Blocks.size())
    {
        EmptyBlock(begin, end);
        return;
    }
    *begin = m_Blocks[block];
    *end = *begin + length;
}

bool BlockMemoryCacher::CompleteWriting(size_t size)
{
    m_Length = size;
    // 600 bytes keep 600 / 256 + 1 = 3 blocks; exactly 512 bytes also keep 3, the last one unused.
    ResizeBlocks(size / kBlockSize + 1);
    // Blocks the allocator could not give leave the length covering only what exists.
    m_Length = std::min(m_Length, m_Blocks.size() * kBlockSize);
    return true;
}

void BlockMemoryCacher::DirectRead(void* buffer, size_t position, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < size)
    {
        const size_t at = position + done;
        const size_t block = at / kBlockSize;
        const size_t offset = at % kBlockSize;
        if (at >= m_Length || block >= m_Blocks.size())
            break;
        // Stops at the nearest of three ends: the block's, the request's and the data's. With 600
        // bytes of data, reading 200 from position 500 takes 12 from block 1 and 88 from block 2,
        // and the last 100 are zeroed.
        const size_t piece = std::min({kBlockSize - offset, size - done, m_Length - at});
        memcpy(out + done, m_Blocks[block] + offset, piece);
        done += piece;
    }
    if (done < size)
        memset(out + done, 0, size - done);
}

// ---------------------------------------------------------------------------------------------------
// OpenFilesCache

void OpenFilesCache::OpenCached(File* file, const std::string& path)
{
    ++m_Counter;
    for (int i = 0; i < kMaxOpenFiles; ++i)
    {
        if (m_Files[i] == file)
        {
            m_TimeStamps[i] = m_Counter;
            return;
        }
    }

    // Free slots carry stamp 0, below the stamps given to files at the start of counting, so they
    // are used up before an open file is closed.
    int oldest = 0;
    for (int i = 1; i < kMaxOpenFiles; ++i)
    {
        if (m_TimeStamps[i] < m_TimeStamps[oldest])
            oldest = i;
    }
    if (m_Files[oldest] != nullptr)
        m_Files[oldest]->Close();
    m_Files[oldest] = file;
    m_TimeStamps[oldest] = m_Counter;

    if (!file->Open(path, File::kReadPermission, File::kSilentReturnOnOpenFail))
        ErrorString("Could not open file " + path + " for read");
}

void OpenFilesCache::ForceClose(File* file)
{
    for (int i = 0; i < kMaxOpenFiles; ++i)
    {
        if (m_Files[i] == file)
        {
            file->Close();
            // Slot and stamp are reset together, so that the search in OpenCached takes this slot
            // as a free one.
            m_Files[i] = nullptr;
            m_TimeStamps[i] = 0;
        }
    }
}

bool OpenFilesCache::IsCached(const File* file) const
{
    for (File* cached : m_Files)
    {
        if (cached == file)
            return true;
    }
    return false;
}
