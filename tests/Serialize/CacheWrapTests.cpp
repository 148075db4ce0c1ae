/*
 * Runs the cached reader and writer against block stores and checks the bytes, the positions, the
 * locks taken and the log lines. The usual path is InitRead or InitWrite over a store, then moves
 * and typed or bulk reads and writes, then End or CompleteWriting. A reader that leaves its
 * object's bounds freezes: later reads yield zeros and the position stays put. Tests over
 * RecordingStore call End before the store is destroyed, because its destructor fails the test if
 * a block is still locked.
 */
#include "Runtime/Serialize/CacheWrap.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <set>

namespace
{
// The tail of the reader's log line. Tests match it alone to count violations, or put the file's
// path in front to check that the right file is named.
const char* const kCorrupted = "is corrupted! Remove it and launch quelt again!\n[Position out of bounds!]";

// A store over a byte vector with a small block size that records what the reader or writer asks of it.
class RecordingStore : public CacheBase
{
public:
    // Taking the vector by value lets a test pass its own bytes and still keep them as the
    // expected data. A store that isn't writable answers write locks with null pointers.
    RecordingStore(std::vector<uint8_t> data, size_t blockSize, bool writable = false)
        : m_Data(std::move(data)), m_BlockSize(blockSize), m_Writable(writable)
    {
    }
    ~RecordingStore() override { EXPECT_TRUE(locked.empty()) << "a block was left locked"; }

    void LockReadCacheBlock(int block, uint8_t** begin, uint8_t** end) override
    {
        // The lock is recorded before the range check, so a lock answered with null pointers
        // counts too and needs its own unlock.
        readLocks.push_back(block);
        locked.insert(block);
        const size_t start = static_cast<size_t>(block) * m_BlockSize;
        // A negative block turns into a huge start in size_t, so its sign is tested by itself.
        // With 64 bytes in blocks of 16, block 3 starts at 48 and is served, while block 4 starts
        // at 64 and gets null pointers.
        if (block < 0 || start >= m_Data.size())
        {
            *begin = *end = nullptr;
            return;
        }
        *begin = m_Data.data() + start;
        *end = *begin + std::min(m_BlockSize, m_Data.size() - start);
    }
    void LockWriteCacheBlock(int block, uint8_t** begin, uint8_t** end) override
    {
        writeLocks.push_back(block);
        locked.insert(block);
        if (!m_Writable)
        {
            *begin = *end = nullptr;
            return;
        }
        // The store grows by whole blocks: with a block size of 16, locking block 1 makes it 32
        // bytes long. The resize may move the bytes, so pointers from an earlier lock must not be
        // used afterwards.
        const size_t needed = (static_cast<size_t>(block) + 1) * m_BlockSize;
        if (m_Data.size() < needed)
            m_Data.resize(needed);
        *begin = m_Data.data() + static_cast<size_t>(block) * m_BlockSize;
        *end = *begin + m_BlockSize;
    }
    void UnlockCacheBlock(int block) override
    {
        // Erasing through the iterator gives back one lock. Erasing by value would drop all locks
        // on the block at once and hide a missing unlock.
        auto found = locked.find(block);
        ASSERT_NE(found, locked.end()) << "unlock of block " << block << " that is not locked";
        locked.erase(found);
    }
    bool CompleteWriting(size_t size) override
    {
        // Cuts off the unused rest of the last locked block, for example from 32 bytes to the 16
        // that were written.
        m_Data.resize(size);
        return m_Writable;
    }
    size_t GetFileLength() const override { return m_Data.size(); }
    void DirectRead(void* buffer, size_t position, size_t size) override
    {
        directReads.emplace_back(position, size);
        // A failed ASSERT returns from the function, so memcpy doesn't run past the vector when a
        // test asks for too much.
        ASSERT_LE(position + size, m_Data.size());
        memcpy(buffer, m_Data.data() + position, size);
    }
    size_t GetCacheSize() const override { return m_BlockSize; }
    std::string GetPathName() const override { return "recording"; }

    const std::vector<uint8_t>& Data() const { return m_Data; }

    std::vector<int> readLocks;
    std::vector<int> writeLocks;
    // A multiset, because one block may be locked several times at once and each of those locks
    // has to be given back.
    std::multiset<int> locked;
    // Pairs of position and size, in the order the reads came.
    std::vector<std::pair<size_t, size_t>> directReads;

private:
    std::vector<uint8_t> m_Data;
    size_t m_BlockSize;
    bool m_Writable;
};

// Builds the value with the lowest byte first, at any alignment: 01 02 00 00 gives 0x0201, or 513.
// The top byte is widened to unsigned before its shift, since a byte of 128 or more shifted by 24
// doesn't fit an int. Four bytes must exist from the given offset.
uint32_t LittleEndian(const std::vector<uint8_t>& bytes, size_t at)
{
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
           (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

TEST(CachedReader, AFourByteReadStartingOnTheLastByteOfABlockTakesThreeFromTheNext)
{
    const std::vector<uint8_t> bytes = PatternBytes(64);
    RecordingStore store(bytes, 16);
    CachedReader reader;
    reader.InitRead(store, 0, 64);
    reader.SetPosition(15);
    uint32_t value = 0;
    // Byte 15 comes from block 0 and bytes 16 to 18 from block 1.
    reader.Read(value);
    EXPECT_EQ(value, LittleEndian(bytes, 15));
    EXPECT_EQ(reader.GetPosition(), 19u);
    // One lock for each block: moving to 15 stays inside block 0 and doesn't lock it again.
    EXPECT_EQ(store.readLocks, (std::vector<int>{0, 1}));
    EXPECT_EQ(reader.End(), 19u);
    EXPECT_FALSE(reader.IsOutOfBounds());
}

TEST(CachedReader, ABoolIsOneByteAndAnyNonZeroByteIsTrue)
{
    RecordingStore store({0, 1, 2, 0xFF}, 16);
    LogCapture log;
    CachedReader reader;
    reader.InitRead(store, 0, 4);
    // Each starting value is the opposite of the expected one, so a read that leaves its target
    // untouched fails the test.
    bool values[5] = {true, false, false, false, true};
    for (bool& value : values)
        reader.Read(value);
    EXPECT_FALSE(values[0]);
    EXPECT_TRUE(values[1]);
    EXPECT_TRUE(values[2]);
    EXPECT_TRUE(values[3]);
    EXPECT_FALSE(values[4]); // past the end: read as 0
    reader.End();
}

TEST(CachedReader, WholeBlocksOfALongReadComeStraightFromTheStore)
{
    const size_t B = 16;
    const std::vector<uint8_t> bytes = PatternBytes(10 * B);
    RecordingStore store(bytes, B);
    CachedReader reader;
    reader.InitRead(store, 0, bytes.size());
    // Starts at 14, so that the first two bytes finish block 0 before the whole blocks begin.
    reader.SetPosition(B - 2);

    // 58 bytes from 14 end at 72, which is 8 bytes into block 4.
    std::vector<uint8_t> buffer(3 * B + 10);
    reader.Read(buffer.data(), buffer.size());
    EXPECT_EQ(buffer, std::vector<uint8_t>(bytes.begin() + B - 2, bytes.begin() + B - 2 + buffer.size()));
    // 2 bytes through block 0, 3 x B bytes directly, 8 bytes through block 4.
    EXPECT_EQ(store.directReads, (std::vector<std::pair<size_t, size_t>>{{B, 3 * B}}));
    EXPECT_EQ(store.readLocks.back(), 4);
    EXPECT_EQ(reader.GetPosition(), B - 2 + buffer.size());

    // One more small read shows that the reader's place inside block 4 agrees with its position
    // after the direct read.
    uint8_t next = 0;
    reader.Read(next);
    EXPECT_EQ(next, bytes[B - 2 + buffer.size()]);
    reader.End();
}

TEST(CachedReader, AnObjectFourBytesShortLogsOnceAndReadsZeros)
{
    // The object claims 8 bytes but its class reads 12: the last read passes the end bound.
    const std::vector<uint8_t> bytes = PatternBytes(64);
    RecordingStore store(bytes, 16);
    LogCapture log;
    CachedReader reader;
    // The object covers bytes 4 to 11, and its end bound is 12.
    reader.InitRead(store, 4, 8);
    // Filled with ones so that the zeros expected later must have been written by the reads.
    uint32_t values[4] = {1, 1, 1, 1};
    for (uint32_t& value : values)
        reader.Read(value);
    EXPECT_EQ(values[0], LittleEndian(bytes, 4));
    EXPECT_EQ(values[1], LittleEndian(bytes, 8));
    EXPECT_EQ(values[2], 0u);
    EXPECT_EQ(values[3], 0u);
    EXPECT_TRUE(reader.IsOutOfBounds());
    // The failed reads didn't advance, so the end is where the second value stopped.
    EXPECT_EQ(reader.End(), 12u);
    // The third read logs the violation. The fourth finds the reader frozen and adds nothing.
    EXPECT_EQ(log.Count(std::string("The file 'recording' ") + kCorrupted), 1);
    EXPECT_EQ(log.Size(), 1u);
}

TEST(CachedReader, OneViolationMayLogOneLinePerFailedTestButOnlyOnce)
{
    const std::vector<uint8_t> bytes = PatternBytes(10);
    RecordingStore store(bytes, 16);
    LogCapture log;
    CachedReader reader;
    // The object is [2, 10) and the store is 10 bytes long, so both limits fall at the same place
    // and one long read breaks both.
    reader.InitRead(store, 2, 8);
    std::vector<uint8_t> buffer(16, 0xEE);
    reader.Read(buffer.data(), buffer.size()); // passes both the store's length and the end bound
    // The whole buffer is zeroed, although 8 of the 16 bytes existed: a read that fails doesn't
    // deliver a part.
    EXPECT_EQ(buffer, std::vector<uint8_t>(16, 0));
    EXPECT_EQ(log.Count(kCorrupted), 2);

    uint8_t byte = 0xEE;
    reader.Read(byte); // still inside the object, but the reader is frozen
    EXPECT_EQ(byte, 0);
    reader.Skip(1);
    reader.SetPosition(3);
    // Still 2, where the failed read began. Neither the skip nor the new position moved a frozen
    // reader, though both targets lie inside the object.
    EXPECT_EQ(reader.GetPosition(), 2u);
    reader.End();
    EXPECT_EQ(log.Size(), 2u);
}

TEST(CachedReader, EveryBlockEndsAtTheObjectsEndBound)
{
    // The object [0, 20) ends inside block 1: reading on from its end is caught at once.
    const std::vector<uint8_t> bytes = PatternBytes(64);
    RecordingStore store(bytes, 16);
    LogCapture log;
    CachedReader reader;
    reader.InitRead(store, 0, 20);
    reader.SetPosition(16);
    uint32_t value = 0;
    reader.Read(value);
    EXPECT_EQ(value, LittleEndian(bytes, 16));
    EXPECT_FALSE(reader.IsOutOfBounds());
    // Block 1 reaches to byte 32 in the store, so without the cut at 20 this read would return
    // bytes 20 to 23, which belong to whatever follows the object.
    reader.Read(value);
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(reader.IsOutOfBounds());
    reader.End();
}

TEST(CachedReader, PositionsOutsideTheObjectAreOutOfBounds)
{
    const std::vector<uint8_t> bytes = PatternBytes(64);
    const struct
    {
        size_t start;
        size_t size;
        size_t position;
        bool outOfBounds;
    } cases[] = {
        {8, 8, 4, true},    // before the start bound
        {8, 8, 8, false},   // the first byte
        {8, 8, 16, false},  // one past the last byte: allowed as a position
        {8, 8, 17, true},   // past the end bound
        {0, 100, 65, true}, // inside the bounds but past the store
    };
    for (const auto& c : cases)
    {
        // Each case gets a new store and reader, because a reader that went out of bounds stays
        // frozen and would spoil the next case.
        RecordingStore store(bytes, 16);
        LogCapture log;
        CachedReader reader;
        reader.InitRead(store, c.start, c.size);
        reader.SetPosition(c.position);
        EXPECT_EQ(reader.IsOutOfBounds(), c.outOfBounds) << c.start << " " << c.size << " " << c.position;
        reader.End();
    }
}

TEST(CachedReader, InitReadPastTheEndOfTheStoreReadsZerosWithoutCrashing)
{
    RecordingStore store(PatternBytes(64), 16);
    LogCapture log;
    CachedReader reader;
    reader.InitRead(store, 1000, 10);
    // The violation is already known after InitRead, before a read is tried.
    EXPECT_TRUE(reader.IsOutOfBounds());
    uint32_t value = 7;
    reader.Read(value);
    EXPECT_EQ(value, 0u);
    // 40 bytes are more than two blocks, so the request is long enough for the direct path. That
    // path must be refused as well, or the store's own range check fails the test.
    std::vector<uint8_t> buffer(40, 0xEE);
    reader.Read(buffer.data(), buffer.size());
    EXPECT_EQ(buffer, std::vector<uint8_t>(40, 0));
    reader.Align4Read();
    reader.End();
    // The exact number of lines is left open here; at least one must name the corruption.
    EXPECT_GE(log.Count(kCorrupted), 1);
}

TEST(CachedReader, ReadsBeforeInitReadYieldZeros)
{
    // With no store attached, reading, skipping and ending must all still work, and the targets
    // must be zeroed rather than left as they were.
    CachedReader reader;
    uint16_t value = 5;
    reader.Read(value);
    EXPECT_EQ(value, 0);
    uint8_t buffer[3] = {1, 2, 3};
    reader.Read(buffer, 3);
    EXPECT_EQ(buffer[2], 0);
    reader.Skip(4);
    EXPECT_TRUE(reader.IsOutOfBounds());
    reader.End();
}

TEST(CachedReader, Align4ReadMovesToTheNextMultipleOfFour)
{
    // A position rounds up to a multiple of four and a multiple stays where it is. 13 and 15 both
    // go to 16, which is the first byte of the next block.
    const std::pair<size_t, size_t> cases[] = {{0, 0}, {1, 4}, {3, 4}, {4, 4}, {13, 16}, {15, 16}, {16, 16}};
    for (const auto& [from, to] : cases)
    {
        RecordingStore store(PatternBytes(64), 16);
        CachedReader reader;
        reader.InitRead(store, 0, 64);
        reader.SetPosition(from);
        reader.Align4Read();
        EXPECT_EQ(reader.GetPosition(), to) << from;
        reader.End();
    }
}

// A file inside a stream (a download's memory blocks) begins at any offset: its writer aligned from
// the file's start, so the reader counts from the start bound, not from the store's first byte.
TEST(CachedReader, Align4ReadCountsFromTheStartBound)
{
    // The distance from the start bound of 3 is what gets rounded. Position 4 is 1 byte in, which
    // rounds to 4 and gives 7; position 18 is 15 in, which rounds to 16 and gives 19. Counted from
    // the store's first byte, 4 would have stayed at 4.
    const std::pair<size_t, size_t> cases[] = {{3, 3}, {4, 7}, {6, 7}, {7, 7}, {8, 11}, {18, 19}, {19, 19}};
    for (const auto& [from, to] : cases)
    {
        RecordingStore store(PatternBytes(64), 16);
        CachedReader reader;
        reader.InitRead(store, 3, 40);
        reader.SetPosition(from);
        reader.Align4Read();
        EXPECT_EQ(reader.GetPosition(), to) << from;
        EXPECT_FALSE(reader.IsOutOfBounds()) << from;
        reader.End();
    }
}

TEST(CachedReader, AlignAtTheUnalignedEndOfTheDataIsCaught)
{
    RecordingStore store(PatternBytes(10), 16);
    LogCapture log;
    CachedReader reader;
    reader.InitRead(store, 0, 10);
    reader.SetPosition(10);
    // 10 would round up to 12, past the end bound of 10. The move is refused and the position
    // stays at 10.
    reader.Align4Read();
    EXPECT_TRUE(reader.IsOutOfBounds());
    EXPECT_EQ(reader.End(), 10u);
}

TEST(CachedReader, SkipMovesWithinAndAcrossBlocks)
{
    const std::vector<uint8_t> bytes = PatternBytes(64);
    RecordingStore store(bytes, 16);
    CachedReader reader;
    reader.InitRead(store, 0, 64);
    reader.Skip(3);
    // 3 + 30 = 33, the second byte of block 2, so this skip passes over block 1 entirely.
    reader.Skip(30);
    uint8_t byte = 0;
    reader.Read(byte);
    EXPECT_EQ(byte, bytes[33]);
    // The one-byte read left the reader at 34, so this lands on 64, one past the last byte, which
    // is allowed as a position.
    reader.Skip(30);
    EXPECT_EQ(reader.GetPosition(), 64u);
    EXPECT_FALSE(reader.IsOutOfBounds());
    LogCapture log;
    reader.Skip(1);
    EXPECT_TRUE(reader.IsOutOfBounds());
    reader.End();
}

TEST(CachedReader, CheckCountRefusesMoreThanTheBytesLeft)
{
    // With 16 bytes left, 4 elements of 4 bytes just fit and 5 need 20. INT64_MAX x 8 overflows 64
    // bits, so a check that simply multiplied could wrap and accept it.
    const struct
    {
        int64_t count;
        size_t elementSize;
        bool accepted;
    } cases[] = {
        {0, 4, true},   {4, 4, true},           {5, 4, false},         {16, 1, true}, {17, 1, false},
        {-1, 1, false}, {0x7FFFFFFF, 4, false}, {INT64_MAX, 8, false}, {16, 0, true}, // a size of 0 counts as
                                                                                      // 1
    };
    for (const auto& c : cases)
    {
        RecordingStore store(PatternBytes(64), 16);
        LogCapture log;
        CachedReader reader;
        reader.InitRead(store, 8, 20);
        // The object is [8, 28) and the reader now stands at 12, which leaves 16 bytes.
        reader.Skip(4);
        EXPECT_EQ(reader.GetBytesLeft(), 16u);
        EXPECT_EQ(reader.CheckCount(c.count, c.elementSize), c.accepted) << c.count << " x " << c.elementSize;
        EXPECT_EQ(reader.IsOutOfBounds(), !c.accepted);
        EXPECT_EQ(log.Count(kCorrupted) > 0, !c.accepted);
        if (!c.accepted)
        {
            // A refused count leaves nothing to read, so a loop that runs while bytes are left
            // comes to an end.
            EXPECT_EQ(reader.GetBytesLeft(), 0u);
        }
        reader.End();
    }
}

TEST(CachedReader, ReadsAFileThroughTheFileStore)
{
    TempDirectory dir;
    const std::vector<uint8_t> bytes = PatternBytes(70000);
    WriteTestFile(dir / "data", bytes);
    // The file needs five blocks of 16384 but the store may keep two, so blocks have to be dropped
    // on the way.
    FileCacherRead store(dir / "data", 16384, 2);
    CachedReader reader;
    reader.InitRead(store, 100, 69000);
    std::vector<uint8_t> out;
    // Small values, a long run that spans whole blocks, then small values again.
    for (int i = 0; i < 30; ++i)
    {
        uint16_t value = 0;
        reader.Read(value);
        // The low byte goes first, which restores the file's byte order from a little-endian
        // value.
        out.push_back(static_cast<uint8_t>(value));
        out.push_back(static_cast<uint8_t>(value >> 8));
    }
    std::vector<uint8_t> run(50000);
    reader.Read(run.data(), run.size());
    out.insert(out.end(), run.begin(), run.end());
    // 60 bytes came from the small values and 50000 from the run, so 18940 remain to be read one
    // at a time.
    while (reader.GetBytesLeft() > 0)
    {
        uint8_t byte = 0;
        reader.Read(byte);
        out.push_back(byte);
    }
    // End gives a position in the store, not in the object: 100 + 69000.
    EXPECT_EQ(reader.End(), 69100u);
    EXPECT_FALSE(reader.IsOutOfBounds());
    EXPECT_EQ(out, std::vector<uint8_t>(bytes.begin() + 100, bytes.begin() + 69100));
    EXPECT_LE(store.GetCachedBlockCount(), 2u);
}

TEST(CachedReader, AMissingFileIsReportedAsCorruptNotCrashed)
{
    TempDirectory dir;
    LogCapture log;
    FileCacherRead store(dir / "missing", 16384, 2);
    CachedReader reader;
    reader.InitRead(store, 0, 12);
    uint32_t value = 9;
    reader.Read(value);
    EXPECT_EQ(value, 0u);
    reader.End();
    // The missing file has length 0, so the object can't fit. One line with the full path is
    // expected for InitRead and Read together.
    EXPECT_EQ(log.Count("The file '" + (dir / "missing") + "' " + kCorrupted), 1);
}

TEST(CachedWriter, WritingExactlyOneBlockLocksTheNextBlockOnTheLastByte)
{
    RecordingStore store({}, 16, true);
    CachedWriter writer;
    writer.InitWrite(store);
    // Three values make 12 bytes, which still fit into block 0.
    for (uint32_t i = 0; i < 3; ++i)
        writer.Write(i);
    EXPECT_EQ(store.writeLocks, (std::vector<int>{0}));
    writer.Write(uint32_t(3));
    // The fourth value fills the block, and the next one is locked at once instead of at the next
    // write.
    EXPECT_EQ(store.writeLocks, (std::vector<int>{0, 1}));
    EXPECT_EQ(writer.GetPosition(), 16u);
    EXPECT_TRUE(writer.CompleteWriting());
    // Locking block 1 had grown the store to 32 bytes; completing cut it back to those written.
    EXPECT_EQ(store.Data().size(), 16u);
    EXPECT_EQ(LittleEndian(store.Data(), 12), 3u);
}

TEST(CachedWriter, RoundTripsThroughAVectorWithAlignmentAndLongRuns)
{
    std::vector<uint8_t> vector;
    const std::vector<uint8_t> run = PatternBytes(1000);
    {
        MemoryCacher store(&vector, 0);
        CachedWriter writer;
        writer.InitWrite(store);
        writer.Write(uint8_t(0xAB));
        writer.Align4Write();
        EXPECT_EQ(writer.GetPosition(), 4u);
        // A position that is already aligned gets no padding.
        writer.Align4Write();
        EXPECT_EQ(writer.GetPosition(), 4u);
        writer.Write(uint16_t(0x1234));
        // The run starts at 6 and ends at 1006, so neither it nor the float after it is aligned to
        // four.
        writer.Write(run.data(), run.size());
        writer.Write(-1.5f);
        EXPECT_EQ(writer.GetPosition(), 4u + 2 + 1000 + 4);
        EXPECT_TRUE(writer.CompleteWriting());
        EXPECT_EQ(writer.GetPosition(), vector.size());
    }
    EXPECT_EQ(vector.size(), 1010u);
    EXPECT_EQ((std::vector<uint8_t>(vector.begin(), vector.begin() + 4)),
              (std::vector<uint8_t>{0xAB, 0, 0, 0}));

    MemoryCacher store(&vector, vector.size());
    CachedReader reader;
    // The reads must follow the order of the writes, with Align4Read at the place where
    // Align4Write padded, or the later values shift.
    reader.InitRead(store, 0, vector.size());
    uint8_t first = 0;
    reader.Read(first);
    reader.Align4Read();
    uint16_t second = 0;
    reader.Read(second);
    std::vector<uint8_t> readRun(1000);
    reader.Read(readRun.data(), readRun.size());
    float last = 0;
    reader.Read(last);
    EXPECT_EQ(reader.End(), vector.size());
    EXPECT_EQ(first, 0xAB);
    EXPECT_EQ(second, 0x1234);
    EXPECT_EQ(readRun, run);
    EXPECT_EQ(last, -1.5f);
    EXPECT_FALSE(reader.IsOutOfBounds());
}

TEST(CachedWriter, SetPositionOverwritesEarlierBytes)
{
    std::vector<uint8_t> vector;
    MemoryCacher store(&vector, 0);
    CachedWriter writer;
    writer.InitWrite(store);
    const std::vector<uint8_t> zeros(600, 0);
    writer.Write(zeros.data(), zeros.size());
    writer.SetPosition(254);
    writer.Write(uint32_t(0xDDCCBBAA)); // crosses from block 0 into block 1
    // Goes back to the end of the data before completing, so that the position equals the intended
    // length of 600 rather than 258.
    writer.SetPosition(600);
    EXPECT_TRUE(writer.CompleteWriting());
    ASSERT_EQ(vector.size(), 600u);
    EXPECT_EQ(LittleEndian(vector, 254), 0xDDCCBBAAu);
    // The bytes on both sides of the four overwritten ones must keep their zeros.
    EXPECT_EQ(vector[253], 0);
    EXPECT_EQ(vector[258], 0);
}

TEST(CachedWriter, AReadOnlyStoreMakesTheWriterFailWithoutCrashing)
{
    uint8_t block[16] = {};
    uint8_t* blocks[1] = {block};
    MemoryCacherReadBlocks store(blocks, 16);
    CachedWriter writer;
    writer.InitWrite(store);
    // The store refuses the write lock, so the writer has no block to write into. The small write,
    // the long run and the alignment must each cope with that.
    writer.Write(uint32_t(1));
    const std::vector<uint8_t> bytes(300, 1);
    writer.Write(bytes.data(), bytes.size());
    writer.Align4Write();
    EXPECT_TRUE(writer.HasFailed());
    EXPECT_FALSE(writer.CompleteWriting());
    // The caller's memory stays untouched.
    EXPECT_EQ(block[0], 0);

    // A writer that was never given a store must also accept writes and report the failure on
    // completion.
    CachedWriter unused;
    unused.Write(uint8_t(1));
    unused.Write(bytes.data(), bytes.size());
    EXPECT_FALSE(unused.CompleteWriting());
}

TEST(CachedWriter, ABlockStoreIsReusedForOneObjectAfterAnother)
{
    BlockMemoryCacher store(nullptr);
    for (uint32_t object = 0; object < 2; ++object)
    {
        // The second object is shorter than the first, 104 bytes with its number against 704, so
        // blocks of the first one are left over when it is written.
        const std::vector<uint8_t> payload = PatternBytes(object == 0 ? 700 : 100, object);
        CachedWriter writer;
        writer.InitWrite(store);
        writer.Write(object);
        writer.Write(payload.data(), payload.size());
        ASSERT_TRUE(writer.CompleteWriting());
        const size_t length = writer.GetPosition();
        EXPECT_EQ(store.GetFileLength(), length);

        CachedReader reader;
        reader.InitRead(store, 0, length);
        uint32_t readObject = 99;
        reader.Read(readObject);
        std::vector<uint8_t> readPayload(payload.size());
        reader.Read(readPayload.data(), readPayload.size());
        EXPECT_EQ(reader.End(), length);
        EXPECT_EQ(readObject, object);
        EXPECT_EQ(readPayload, payload);
    }
    // 104 / 256 is 0 in integer division, so one block remains. The others that the 704-byte
    // object needed are gone.
    EXPECT_EQ(store.GetBlockCount(), 104 / 256 + 1u);
}

TEST(ResourceImages, ImagesBesideAFileAreOpenedWhenPresent)
{
    TempDirectory dir;
    const std::string path = dir / "level0";
    WriteTestFile(path, std::string("serialized"));
    const std::vector<uint8_t> image = PatternBytes(32);
    WriteTestFile(path + ".resourceImage", image);
    WriteTestFile(path + ".streamingResourceImage", PatternBytes(64));

    ResourceImageGroup group = OpenResourceImagesBeside(path);
    // No file with this image was written, so its slot stays null.
    EXPECT_EQ(group.resourceImages[kGPUResourceImage], nullptr);
    ASSERT_NE(group.resourceImages[kResourceImage], nullptr);
    ASSERT_NE(group.resourceImages[kStreamingResourceImage], nullptr);
    EXPECT_EQ(group.resourceImages[kResourceImage]->GetSize(), 32);
    EXPECT_EQ(group.resourceImages[kStreamingResourceImage]->GetSize(), 0); // stays on disk
    EXPECT_EQ(group.resourceImages[kStreamingResourceImage]->GetPath(), path + ".streamingResourceImage");

    FileCacherRead store(path, 16384, 2);
    CachedReader reader;
    reader.InitRead(store, 0, 10);
    reader.InitResourceImages(group);
    LogCapture log;

    // No image selected: the fetch is refused.
    EXPECT_EQ(reader.FetchResourceImageData(0, 4), nullptr);
    reader.SetActiveResourceImage(kResourceImage);
    // 8 + 24 is exactly the image's 32 bytes. One byte more is refused below.
    const uint8_t* data = reader.FetchResourceImageData(8, 24);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(data, data + 24), std::vector<uint8_t>(image.begin() + 8, image.end()));
    EXPECT_EQ(reader.FetchResourceImageData(8, 25), nullptr);
    // In 32 bits 0xFFFFFFFF + 2 wraps to 1, which would look like a range inside the image.
    EXPECT_EQ(reader.FetchResourceImageData(0xFFFFFFFF, 2), nullptr); // offset + size overflows 32 bits
    // Three refusals: no image selected, one byte too many and the wrapped offset. The line names
    // the serialized file, not the image.
    EXPECT_EQ(log.Count("Resource image for '" + path + "' couldn't be loaded!"), 3);

    reader.SetActiveResourceImage(kGPUResourceImage); // the file has none there
    EXPECT_EQ(reader.GetActiveResourceImage(), nullptr);
    reader.SetActiveResourceImage(kStreamingResourceImage);
    StreamingInfo info;
    // For the streaming image the caller gets the place of the data, as path, offset and size,
    // instead of a pointer to bytes.
    reader.GetStreamingInfo(12, 40, info);
    EXPECT_EQ(info.offset, 12u);
    EXPECT_EQ(info.size, 40u);
    EXPECT_EQ(info.path, path + ".streamingResourceImage");
    reader.ClearActiveResourceImage();
    EXPECT_EQ(reader.GetActiveResourceImage(), nullptr);
    reader.End();

    // The group is deleted after the reader has ended, since the reader was using its images.
    // Deleting also clears the pointers.
    DeleteResourceImages(group);
    EXPECT_EQ(group.resourceImages[kResourceImage], nullptr);
}
} // namespace
