/*
 * Checks the block stores that lie beneath the cached reader and writer, and the shared cache of
 * open files behind the file store. The stores keep one contract: a lock yields a begin and an
 * end, a block past the data yields an empty range, and a lock is paired with an unlock. Writable
 * stores grow as blocks are locked, until CompleteWriting fixes the length. The cache of open
 * files is global and has five slots, so the least recently used file is closed to make room and
 * reopened when it is needed again.
 */
#include "Runtime/Serialize/FileCache.h"

#include "Runtime/Utilities/LinearAllocator.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
// Returns a copy made while the block is locked, because the store may drop the block as soon as
// it is unlocked. An empty range gives an empty vector.
std::vector<uint8_t> BlockBytes(CacheBase& store, int block)
{
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    store.LockReadCacheBlock(block, &begin, &end);
    std::vector<uint8_t> bytes(begin, end);
    store.UnlockCacheBlock(block);
    return bytes;
}

TEST(FileCacherRead, BlocksHoldTheFileAndTheLastOneEndsAtItsLength)
{
    TempDirectory dir;
    const std::vector<uint8_t> bytes = PatternBytes(20000);
    WriteTestFile(dir / "data", bytes);

    FileCacherRead store(dir / "data", 16384, 4);
    EXPECT_EQ(store.GetFileLength(), 20000u);
    EXPECT_EQ(store.GetCacheSize(), 16384u);
    EXPECT_EQ(store.GetPathName(), dir / "data");

    EXPECT_EQ(BlockBytes(store, 0), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 16384));
    EXPECT_EQ(BlockBytes(store, 1), std::vector<uint8_t>(bytes.begin() + 16384, bytes.end()));
    // 20000 - 16384: the last block ends with the file and isn't padded to the block size.
    EXPECT_EQ(BlockBytes(store, 1).size(), 3616u);
    // Past the end: an empty block, never bytes outside the file.
    EXPECT_TRUE(BlockBytes(store, 2).empty());
    EXPECT_TRUE(BlockBytes(store, -1).empty());
}

TEST(FileCacherRead, LockedBlocksStayUntilUnlockedThenTheUnlockedOneGoes)
{
    TempDirectory dir;
    WriteTestFile(dir / "data", PatternBytes(4 * 100));
    FileCacherRead store(dir / "data", 100, 2);

    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    // The limit is two blocks, but a locked block can't be dropped while its pointers are in use,
    // so the third lock goes over the limit.
    for (int block = 0; block < 3; ++block)
        store.LockReadCacheBlock(block, &begin, &end);
    EXPECT_EQ(store.GetCachedBlockCount(), 3u); // every block is locked, so none could go

    store.UnlockCacheBlock(1);
    // The first unlock brings the cache back to its limit by dropping the block just released.
    EXPECT_EQ(store.GetCachedBlockCount(), 2u);
    EXPECT_FALSE(store.IsBlockCached(1));
    EXPECT_TRUE(store.IsBlockCached(0));
    EXPECT_TRUE(store.IsBlockCached(2));

    // Unlocking a block that is not locked changes nothing.
    store.UnlockCacheBlock(1);
    store.UnlockCacheBlock(7);
    EXPECT_EQ(store.GetCachedBlockCount(), 2u);
    // Gives back the two remaining locks before the store is destroyed.
    store.UnlockCacheBlock(0);
    store.UnlockCacheBlock(2);
}

TEST(FileCacherRead, TheLeastRecentlyUsedUnlockedBlockMakesRoom)
{
    TempDirectory dir;
    WriteTestFile(dir / "data", PatternBytes(4 * 100));
    FileCacherRead store(dir / "data", 100, 2);
    // BlockBytes unlocks again, so these blocks stay cached but may be dropped.
    BlockBytes(store, 0);
    BlockBytes(store, 1);
    BlockBytes(store, 0); // block 1 is now the oldest
    // The order of use is now 1, 0, so block 1 goes. Had the second use of block 0 not counted,
    // block 0 would have gone instead.
    BlockBytes(store, 2);
    EXPECT_TRUE(store.IsBlockCached(0));
    EXPECT_FALSE(store.IsBlockCached(1));
    EXPECT_TRUE(store.IsBlockCached(2));
}

TEST(FileCacherRead, DirectReadPastTheEndLogsAndReturnsWhatExists)
{
    TempDirectory dir;
    const std::vector<uint8_t> bytes = PatternBytes(50);
    WriteTestFile(dir / "data", bytes);
    FileCacherRead store(dir / "data", 16, 2);
    LogCapture log;

    std::vector<uint8_t> buffer(20, 0xEE);
    // Bytes 10 to 29 lie inside the 50-byte file, so nothing is logged.
    store.DirectRead(buffer.data(), 10, 20);
    EXPECT_EQ(buffer, std::vector<uint8_t>(bytes.begin() + 10, bytes.begin() + 30));
    EXPECT_EQ(log.Size(), 0u);

    store.DirectRead(buffer.data(), 40, 20);
    // From position 40 there are 10 bytes left and 20 are wanted, which makes the logged condition
    // true.
    EXPECT_EQ(log.Count("m_FileSize - position < size"), 1);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 10),
              std::vector<uint8_t>(bytes.begin() + 40, bytes.end()));
    // The part of the buffer beyond the file is zeroed, not left with the bytes of the earlier
    // read.
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 10, buffer.end()), std::vector<uint8_t>(10, 0));

    // 50 - 1000 wraps to a huge number in unsigned arithmetic, so the bytes left can't reveal this
    // case by themselves.
    store.DirectRead(buffer.data(), 1000, 4); // wholly past the end
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 4), std::vector<uint8_t>(4, 0));
}

TEST(FileCacherRead, AFileThatVanishedBeforeItsFirstReadReadsAsZerosWithMessages)
{
    TempDirectory dir;
    WriteTestFile(dir / "gone", PatternBytes(40));
    // The length is taken now, while the file exists, but the file is opened at the first read.
    // Removing it in between therefore makes the open fail.
    FileCacherRead store(dir / "gone", 16, 2);
    ASSERT_EQ(unlink((dir / "gone").c_str()), 0);
    LogCapture log;
    // The known length of 40 still makes block 1 a full block of 16 bytes, and it is filled with
    // zeros.
    EXPECT_EQ(BlockBytes(store, 1), std::vector<uint8_t>(16, 0));
    EXPECT_EQ(log.Count("Could not open file " + (dir / "gone") + " for read"), 1);
    EXPECT_EQ(log.Count("Reading failed because the file was not opened"), 1);
}

TEST(FileCacherRead, AMissingFileReadsAsEmpty)
{
    TempDirectory dir;
    LogCapture log;
    FileCacherRead store(dir / "missing", 16, 2);
    // A missing file has length 0, so even block 0 lies past the end.
    EXPECT_EQ(store.GetFileLength(), 0u);
    EXPECT_TRUE(BlockBytes(store, 0).empty());
    uint8_t byte = 0xEE;
    store.DirectRead(&byte, 0, 1);
    EXPECT_EQ(byte, 0);
    uint8_t* begin = &byte;
    uint8_t* end = &byte;
    store.LockWriteCacheBlock(0, &begin, &end);
    EXPECT_EQ(begin, end);
    // A store made for reading can't complete a write, whatever the size.
    EXPECT_FALSE(store.CompleteWriting(1));
}

TEST(OpenFilesCache, TheSixthFileEvictsTheLeastRecentlyUsedAndReadingItAgainEvictsTheNext)
{
    TempDirectory dir;
    File files[6];
    std::string paths[6];
    for (int i = 0; i < 6; ++i)
    {
        paths[i] = dir / ("f" + std::to_string(i));
        WriteTestFile(paths[i], std::string("x"));
        // Opening file 5 needs a sixth slot, so file 0, used longest ago, is closed.
        gOpenFilesCache.OpenCached(&files[i], paths[i]);
    }
    EXPECT_FALSE(files[0].IsOpen());
    for (int i = 1; i < 6; ++i)
        EXPECT_TRUE(files[i].IsOpen()) << i;

    // The order of use was 1, 2, 3, 4, 5, so reopening file 0 closes file 1.
    gOpenFilesCache.OpenCached(&files[0], paths[0]);
    EXPECT_TRUE(files[0].IsOpen());
    EXPECT_FALSE(files[1].IsOpen());

    // Using a cached file refreshes it: file 2 survives the next eviction, file 3 goes.
    gOpenFilesCache.OpenCached(&files[2], paths[2]);
    // After file 2 was used again the order is 3, 4, 5, 0, 2, and opening file 1 closes file 3.
    gOpenFilesCache.OpenCached(&files[1], paths[1]);
    EXPECT_TRUE(files[2].IsOpen());
    EXPECT_FALSE(files[3].IsOpen());

    // The cache outlives this test and knows the files by their addresses, so they are taken out
    // while the array still exists.
    for (File& file : files)
    {
        gOpenFilesCache.ForceClose(&file);
        EXPECT_FALSE(gOpenFilesCache.IsCached(&file));
        EXPECT_FALSE(file.IsOpen());
    }
}

TEST(OpenFilesCache, StoresReadCorrectlyAfterTheirFileWasEvicted)
{
    TempDirectory dir;
    std::vector<std::unique_ptr<FileCacherRead>> stores;
    for (int i = 0; i < 7; ++i)
    {
        // The expected bytes are rebuilt below from the same arguments, so the two calls must stay
        // alike.
        WriteTestFile(dir / ("f" + std::to_string(i)), PatternBytes(64, static_cast<size_t>(i) * 7));
        stores.push_back(std::make_unique<FileCacherRead>(dir / ("f" + std::to_string(i)), 16, 1));
    }
    LogCapture log;
    // With a one-block cache every block read goes to the file; seven files take turns in five slots.
    for (int block = 0; block < 4; ++block)
    {
        // The files are the inner loop on purpose. Six others are read between two blocks of the
        // same file, more than the five slots hold, so its handle has been closed by its next
        // turn.
        for (int i = 0; i < 7; ++i)
        {
            const std::vector<uint8_t> expected = PatternBytes(64, static_cast<size_t>(i) * 7);
            EXPECT_EQ(BlockBytes(*stores[i], block),
                      std::vector<uint8_t>(expected.begin() + block * 16, expected.begin() + block * 16 + 16))
                << "file " << i << " block " << block;
        }
    }
    EXPECT_EQ(log.Size(), 0u);
    // Destroying a store frees its slot; the others keep working.
    stores[3].reset();
    std::vector<uint8_t> direct(8);
    stores[4]->DirectRead(direct.data(), 8, 8);
    const std::vector<uint8_t> expected = PatternBytes(64, 4 * 7);
    EXPECT_EQ(direct, std::vector<uint8_t>(expected.begin() + 8, expected.begin() + 16));
}

TEST(MemoryCacher, WritingGrowsByBlocksAndCompleteWritingCutsToTheLength)
{
    std::vector<uint8_t> vector;
    MemoryCacher store(&vector, 0);
    EXPECT_EQ(store.GetPathName(), "MemoryStream");
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    store.LockWriteCacheBlock(0, &begin, &end);
    EXPECT_EQ(end - begin, 256);
    memset(begin, 1, 256);
    store.UnlockCacheBlock(0);
    // Locking block 1 grows the vector to 512 bytes, which may move it, so begin is fetched anew
    // instead of being advanced from block 0.
    store.LockWriteCacheBlock(1, &begin, &end);
    // 256 + 44 = 300, the length given to CompleteWriting.
    memset(begin, 2, 44);
    store.UnlockCacheBlock(1);
    EXPECT_EQ(vector.size(), 512u);
    EXPECT_TRUE(store.CompleteWriting(300));
    EXPECT_EQ(vector.size(), 300u);
    EXPECT_EQ(store.GetFileLength(), 300u);

    EXPECT_EQ(BlockBytes(store, 1), std::vector<uint8_t>(44, 2));
    EXPECT_TRUE(BlockBytes(store, 2).empty());
    std::vector<uint8_t> buffer(8, 0xEE);
    store.DirectRead(buffer.data(), 296, 8); // 4 bytes exist, 4 are past the end
    EXPECT_EQ(buffer, (std::vector<uint8_t>{2, 2, 2, 2, 0, 0, 0, 0}));
}

TEST(MemoryCacher, ALengthBeyondTheVectorIsClampedToIt)
{
    std::vector<uint8_t> vector = PatternBytes(10);
    MemoryCacher store(&vector, 1000);
    // The store trusts the vector's size over the length it was given, so block 0 ends at 10 and
    // doesn't run beyond the vector's memory.
    EXPECT_EQ(store.GetFileLength(), 10u);
    EXPECT_EQ(BlockBytes(store, 0), vector);
}

TEST(MemoryCacherReadBlocks, BlocksComeFromTheCallerAndThePathIsNone)
{
    const size_t length = MemoryCacherReadBlocks::kBlockSize + 1000;
    const std::vector<uint8_t> bytes = PatternBytes(length);
    // The two parts are copied into separate vectors, so they aren't adjacent in memory and a read
    // across the border has to change blocks.
    std::vector<uint8_t> first(bytes.begin(), bytes.begin() + MemoryCacherReadBlocks::kBlockSize);
    std::vector<uint8_t> second(bytes.begin() + MemoryCacherReadBlocks::kBlockSize, bytes.end());
    uint8_t* blocks[2] = {first.data(), second.data()};
    MemoryCacherReadBlocks store(blocks, length);

    EXPECT_EQ(store.GetPathName(), "none");
    EXPECT_EQ(BlockBytes(store, 1), second);
    EXPECT_TRUE(BlockBytes(store, 2).empty()); // never reads past the caller's array

    std::vector<uint8_t> buffer(2000);
    // Takes the last 1000 bytes of the first block and all 1000 of the second.
    store.DirectRead(buffer.data(), MemoryCacherReadBlocks::kBlockSize - 1000, 2000);
    EXPECT_EQ(buffer, std::vector<uint8_t>(bytes.begin() + MemoryCacherReadBlocks::kBlockSize - 1000,
                                           bytes.begin() + MemoryCacherReadBlocks::kBlockSize + 1000));
    // Four bytes exist before the end, and the other four must come back as zeros.
    store.DirectRead(buffer.data(), length - 4, 8);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 4, buffer.begin() + 8), std::vector<uint8_t>(4, 0));

    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    store.LockWriteCacheBlock(0, &begin, &end);
    // An empty range is how this store refuses a write lock.
    EXPECT_EQ(begin, end);
    EXPECT_FALSE(store.CompleteWriting(10));
}

TEST(BlockMemoryCacher, BlocksComeFromTheAllocatorAndCompleteWritingKeepsOneBlockMore)
{
    // The cacher uses the temporary allocator, which uses the linear one. Declared in this order,
    // they are destroyed in reverse, so none outlives what it depends on.
    ForwardLinearAllocator linear(4096);
    TemporaryAllocator temporary(&linear);
    BlockMemoryCacher store(&temporary);
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    // Locking block 3 first also creates blocks 0 to 2, hence the count of four below.
    store.LockWriteCacheBlock(3, &begin, &end);
    EXPECT_EQ(end - begin, 256);
    memset(begin, 7, 256);
    store.UnlockCacheBlock(3);
    EXPECT_EQ(store.GetBlockCount(), 4u);
    EXPECT_TRUE(linear.block_count() >= 1u);

    EXPECT_TRUE(store.CompleteWriting(512));
    // 512 / 256 + 1 = 3: a block more is kept even when the length ends exactly on a block border.
    EXPECT_EQ(store.GetBlockCount(), 3u);
    EXPECT_EQ(store.GetFileLength(), 512u);
    EXPECT_EQ(BlockBytes(store, 1).size(), 256u);
    // Block 2 still has memory, but it starts at the length of 512 and so holds no data.
    EXPECT_TRUE(BlockBytes(store, 2).empty());
}

TEST(BlockMemoryCacher, DirectReadCrossesBlocks)
{
    BlockMemoryCacher store(nullptr);
    const std::vector<uint8_t> bytes = PatternBytes(700);
    for (int block = 0; block < 3; ++block)
    {
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        store.LockWriteCacheBlock(block, &begin, &end);
        // The counts are 256, 256 and 188, so the last block is filled only in part.
        const size_t count = std::min<size_t>(256, 700 - block * 256);
        memcpy(begin, bytes.data() + block * 256, count);
        store.UnlockCacheBlock(block);
    }
    EXPECT_TRUE(store.CompleteWriting(700));
    std::vector<uint8_t> buffer(600);
    // Bytes 50 to 649 take 206 from block 0, 256 from block 1 and 138 from block 2.
    store.DirectRead(buffer.data(), 50, 600);
    EXPECT_EQ(buffer, std::vector<uint8_t>(bytes.begin() + 50, bytes.begin() + 650));
    // 690 + 20 passes the length of 700, so ten bytes are real and ten are zeros, although block 2
    // has room for more.
    store.DirectRead(buffer.data(), 690, 20);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 10),
              std::vector<uint8_t>(bytes.begin() + 690, bytes.end()));
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 10, buffer.begin() + 20), std::vector<uint8_t>(10, 0));

    // ReadFileCache goes through the blocks the same way.
    std::vector<uint8_t> viaBlocks(600);
    ReadFileCache(store, viaBlocks.data(), 50, 600);
    EXPECT_EQ(viaBlocks, std::vector<uint8_t>(bytes.begin() + 50, bytes.begin() + 650));
}

} // namespace
