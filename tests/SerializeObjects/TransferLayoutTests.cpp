// The streamed binary layout, byte for byte: field order, alignment, counts, math types, references,
// blobs; and the reader's refusal of counts that cannot fit.
#include "tests/SerializeObjects/SerializeTestSupport.h"

#include "Runtime/Utilities/File.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
typedef std::vector<UInt8> Bytes;

// A bool, optionally Align, then an SInt32.
struct BoolThenInt
{
    bool m_Flag = true;
    // Four different bytes, so the expected 78 56 34 12 fixes both the position of the word and
    // its order, low byte first.
    SInt32 m_Value = 0x12345678;
    // Not streamed, so the data doesn't say whether padding is there. Writer and reader must be
    // given the same setting: a reader without it would take the int from offset 1 of an aligned
    // stream instead of offset 4.
    bool m_AlignBetween = false;
    static const char* GetTypeString() { return "BoolThenInt"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Flag, "m_Flag");
        if (m_AlignBetween)
            transfer.Align();
        transfer.Transfer(m_Value, "m_Value");
    }
};

TEST(TransferLayout, AlignDecidesWhetherPaddingFollowsABool)
{
    BoolThenInt packed;
    EXPECT_EQ(WriteValue(packed), (Bytes{0x01, 0x78, 0x56, 0x34, 0x12}));

    BoolThenInt aligned;
    aligned.m_AlignBetween = true;
    Bytes bytes = WriteValue(aligned);
    EXPECT_EQ(bytes, (Bytes{0x01, 0x00, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12}));

    BoolThenInt back;
    back.m_AlignBetween = true;
    // The defaults equal the values written, so a read that did nothing would pass if these two
    // weren't changed first.
    back.m_Flag = false;
    back.m_Value = 0;
    const ReadResult result = ReadValue(bytes, back);
    EXPECT_TRUE(back.m_Flag);
    EXPECT_EQ(back.m_Value, 0x12345678);
    // All 8 bytes are consumed, the three padding bytes included.
    EXPECT_EQ(result.position, bytes.size());
}

// A byte before a field moves the field off the 4-byte grid; alignment is measured from the start of
// the store, not of the field.
template <class T> struct ByteThen
{
    UInt8 m_Lead = 0xEE;
    // Decides whether m_Lead takes part at all. Like m_AlignBetween it is not in the stream, so
    // the test sets it on the reading side too.
    bool m_HasLead = false;
    T m_Field{};
    static const char* GetTypeString() { return "ByteThen"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if (m_HasLead)
            transfer.Transfer(m_Lead, "m_Lead");
        // With the lead byte the field starts at offset 1. Nothing aligns before it, so a count
        // word can itself lie off the 4-byte grid.
        transfer.Transfer(m_Field, "m_Field");
    }
};

struct StringCase
{
    const char* text;
    bool lead;
    Bytes expected;
};

TEST(TransferLayout, StringsAreCountBytesThenAlign)
{
    // Padding is counted from the start of the store. "ab" after a lead byte takes 1 + 4 + 2 = 7
    // bytes, so one zero follows; counted from the field it would take 6 and need two. "abcd"
    // alone ends at 8 and gets none, while an empty string after a lead byte ends at 5 and is
    // still padded to 8.
    const StringCase cases[] = {
        {"", false, {0, 0, 0, 0}},
        {"a", false, {1, 0, 0, 0, 'a', 0, 0, 0}},
        {"abcd", false, {4, 0, 0, 0, 'a', 'b', 'c', 'd'}},
        {"ab", true, {0xEE, 2, 0, 0, 0, 'a', 'b', 0}},
        {"", true, {0xEE, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const StringCase& c : cases)
    {
        SCOPED_TRACE(std::string("\"") + c.text + "\" lead " + (c.lead ? "yes" : "no"));
        ByteThen<std::string> value;
        value.m_HasLead = c.lead;
        value.m_Field = c.text;
        Bytes bytes = WriteValue(value);
        EXPECT_EQ(bytes, c.expected);

        ByteThen<std::string> back;
        back.m_HasLead = c.lead;
        const ReadResult result = ReadValue(bytes, back);
        EXPECT_EQ(back.m_Field, c.text);
        // The reader steps over the padding as well, even for an empty string after a lead byte,
        // where it must end at 8 and not at 5.
        EXPECT_EQ(result.position, bytes.size());
        EXPECT_FALSE(result.outOfBounds);
    }
}

struct ShortsThenByte
{
    // One element, -2, streams as FE FF and leaves the position at 4 + 2 = 6.
    std::vector<SInt16> m_Shorts{-2};
    UInt8 m_After = 7;
    static const char* GetTypeString() { return "ShortsThenByte"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Shorts, "m_Shorts");
        // Lands at offset 6, right behind the short. If vectors of SInt16 were aligned it would
        // move to offset 8.
        transfer.Transfer(m_After, "m_After");
    }
};

TEST(TransferLayout, ByteVectorsAlignAndOtherVectorsDoNot)
{
    ByteThen<std::vector<UInt8>> bytesField;
    bytesField.m_Field = {9};
    // Count and one byte end at 5; the three zeros bring the vector to 8.
    EXPECT_EQ(WriteValue(bytesField), (Bytes{1, 0, 0, 0, 9, 0, 0, 0}));

    // An SInt16 vector with an odd count ends off the grid and nothing pads it.
    ShortsThenByte shorts;
    EXPECT_EQ(WriteValue(shorts), (Bytes{1, 0, 0, 0, 0xFE, 0xFF, 7}));
}

TEST(TransferLayout, ContainersOfStructsMapsSetsAndPairs)
{
    // Listed out of key order on purpose of the check below: std::map sorts, so key 1 streams
    // first. An entry takes 4 bytes of key, 4 of string count, 1 character and 3 of padding, which
    // makes 4 + 2 * 12 = 28 bytes.
    std::map<SInt32, std::string> map{{2, "b"}, {1, "a"}};
    Bytes mapBytes = WriteValue(map);
    // Count, then entries in key order, each key then value.
    EXPECT_EQ(mapBytes, (Bytes{2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0,   0, 'a', 0,
                               0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 'b', 0, 0,   0}));
    // Key 5 is not in the stream, so the comparison holds only if reading replaces the old
    // contents instead of merging into them.
    std::map<SInt32, std::string> mapBack{{5, "stale"}};
    ReadValue(mapBytes, mapBack);
    EXPECT_EQ(mapBack, map);

    std::set<UInt16> set{3, 1};
    Bytes setBytes = WriteValue(set);
    EXPECT_EQ(setBytes, (Bytes{2, 0, 0, 0, 1, 0, 3, 0}));
    std::set<UInt16> setBack;
    ReadValue(setBytes, setBack);
    EXPECT_EQ(setBack, set);

    // A pair is its two members with no padding: 2 + 1 = 3 bytes. The second pair therefore starts
    // at the odd offset 7 and the whole takes 4 + 3 + 3 = 10 bytes.
    std::vector<std::pair<SInt16, bool>> pairs{{-1, true}, {2, false}};
    Bytes pairBytes = WriteValue(pairs);
    EXPECT_EQ(pairBytes, (Bytes{2, 0, 0, 0, 0xFF, 0xFF, 1, 2, 0, 0}));
    std::vector<std::pair<SInt16, bool>> pairsBack;
    ReadValue(pairBytes, pairsBack);
    EXPECT_EQ(pairsBack, pairs);
}

TEST(TransferLayout, MatrixStreamsRowByRowFromColumnMajorMemory)
{
    Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix.GetPtr()[i] = static_cast<float>(i);
    Bytes bytes = WriteValue(matrix);
    // Fatal on mismatch, because the loop below copies from fixed offsets up to byte 64.
    ASSERT_EQ(bytes.size(), 64u);
    // Each memory slot holds its own index, so a streamed value names the slot it came from.
    // Stream element i comes from slot (i % 4) * 4 + i / 4; for i = 6 that is 2 * 4 + 1 = 9.
    const int expectedOrder[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    for (int i = 0; i < 16; ++i)
    {
        float streamed = 0;
        std::memcpy(&streamed, bytes.data() + i * 4, 4);
        EXPECT_EQ(streamed, static_cast<float>(expectedOrder[i])) << "stream element " << i;
    }
    Matrix4x4f back;
    ReadValue(bytes, back);
    // Compared in memory order, so the reader has to undo the reordering the writer did.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(back.GetPtr()[i], static_cast<float>(i));
}

TEST(TransferLayout, MathTypesHaveTheirFixedStreamSizes)
{
    Vector2f vector2;
    Vector3f vector3;
    Vector4f vector4;
    Quaternionf rotation;
    AABB bounds;
    Rectf rect;
    ColorRGBAf color;
    // Only sizes are compared, so the contents of these values don't matter. The numbers leave no
    // room for a count or padding: three 4-byte floats give exactly 12.
    EXPECT_EQ(WriteValue(vector2).size(), 8u);
    EXPECT_EQ(WriteValue(vector3).size(), 12u);
    EXPECT_EQ(WriteValue(vector4).size(), 16u);
    EXPECT_EQ(WriteValue(rotation).size(), 16u);
    EXPECT_EQ(WriteValue(bounds).size(), 24u);
    EXPECT_EQ(WriteValue(rect).size(), 16u);
    EXPECT_EQ(WriteValue(color).size(), 16u);

    // The 32-bit colour moves its channel bytes as they lie in memory.
    ColorRGBA32 color32(1, 2, 3, 4);
    EXPECT_EQ(WriteValue(color32), (Bytes{1, 2, 3, 4}));
}

TEST(TransferLayout, MemoryCopyReferencesCarryTheInstanceIDAndZero)
{
    PPtr<Object> reference = PPtr<Object>::FromInstanceID(-12);
    Bytes bytes = WriteValue(reference);
    // -12 is 0xFFFFFFF4, low byte first; the second word is zero.
    EXPECT_EQ(bytes, (Bytes{0xF4, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));

    // The reader takes "m_FileID" and ignores "m_PathID".
    bytes[4] = 0x55;
    PPtr<Object> back;
    ReadValue(bytes, back);
    EXPECT_EQ(back.GetInstanceID(), -12);

    ImmediatePtr<Object> immediate;
    ReadValue(bytes, immediate);
    // Reading stores the ID without looking for an object, so no object with that ID has to exist
    // here.
    EXPECT_FALSE(immediate.IsResolved());
    EXPECT_EQ(immediate.GetInstanceID(), -12);
}

TEST(TransferLayout, FileReferencesAreConvertedToFileLocalPairs)
{
    // Pairs instance ID 40 with file index 2 and local identifier 17. It has to stay in scope for
    // the write and the read, which convert in opposite directions.
    ScopedReferenceConversion conversion({{40, {2, 17}}});
    PPtr<Object> reference = PPtr<Object>::FromInstanceID(40);
    Bytes bytes = WriteValue(reference, kReadWriteFromSerializedFile);
    EXPECT_EQ(bytes, (Bytes{2, 0, 0, 0, 17, 0, 0, 0}));

    PPtr<Object> back;
    // The flag must match the one used for writing. Without it the first word would be taken as
    // the instance ID, giving 2 instead of 40.
    ReadValue(bytes, back, kReadWriteFromSerializedFile);
    EXPECT_EQ(back.GetInstanceID(), 40);
}

// A blob: its count, then its bytes and Align.
struct Blob
{
    bool m_Lead = false;
    std::vector<UInt8> m_Data;
    // Makes Transfer pass a null destination even though the blob has bytes, and keeps m_Data from
    // being resized.
    bool m_ReadIntoNull = false;
    static const char* GetTypeString() { return "Blob"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if (m_Lead)
        {
            UInt8 lead = 0xEE;
            transfer.Transfer(lead, "m_Lead");
        }
        unsigned size = static_cast<unsigned>(m_Data.size());
        // Passed by address because it works both ways: the writer streams it, the reader
        // overwrites it with the count found. The code below relies on the new value when reading.
        transfer.TransferTypeless(&size, "m_Data");
        // Must come before data() is taken below, since resizing can move the storage. When a
        // count is refused, the size has to come back as 0 for m_Data to end up empty.
        if (TransferIsReading(transfer) && !m_ReadIntoNull)
            m_Data.resize(size);
        // The condition groups as (m_ReadIntoNull || m_Data.empty()) ? nullptr : data(). A null
        // pointer with a nonzero size means skip that many bytes.
        transfer.TransferTypelessData(size, m_ReadIntoNull || m_Data.empty() ? nullptr : m_Data.data());
    }
};

TEST(TransferLayout, TypelessBlobs)
{
    Blob blob;
    blob.m_Data = {1, 2, 3};
    Bytes bytes = WriteValue(blob);
    EXPECT_EQ(bytes, (Bytes{3, 0, 0, 0, 1, 2, 3, 0}));

    Blob back;
    ReadValue(bytes, back);
    EXPECT_EQ(back.m_Data, blob.m_Data);

    // A null destination skips the bytes (and the padding).
    Blob skipped;
    skipped.m_ReadIntoNull = true;
    // 4 count bytes, 3 skipped bytes and 1 of padding.
    EXPECT_EQ(ReadValue(bytes, skipped).position, 8u);

    // The writer aligns even after an empty blob; the reader of an empty blob reads nothing more, so at an
    // unaligned position it stays unaligned.
    Blob emptyAfterByte;
    emptyAfterByte.m_Lead = true;
    Bytes emptyBytes = WriteValue(emptyAfterByte);
    // Lead byte and count end at 5; the writer's Align adds three zeros. The read below stops at 5
    // and leaves them unread.
    EXPECT_EQ(emptyBytes, (Bytes{0xEE, 0, 0, 0, 0, 0, 0, 0}));
    Blob emptyBack;
    emptyBack.m_Lead = true;
    EXPECT_EQ(ReadValue(emptyBytes, emptyBack).position, 5u);
}

// ---- counts that cannot fit -----------------------------------------------------------------------------

// A count word followed by `payload` bytes.
Bytes CountThen(SInt32 count, size_t payload)
{
    // Fills the buffer with the payload byte, then lays the count over the first four.
    Bytes bytes(4 + payload, 0x41);
    std::memcpy(bytes.data(), &count, 4);
    return bytes;
}

TEST(TransferReadFailures, CountsLargerThanTheBytesLeftLeaveTheContainerEmpty)
{
    struct CountCase
    {
        const char* what;
        SInt32 count;
        size_t payload;
    };
    // Huge counts would need gigabytes if anything were reserved for them before the check.
    const CountCase cases[] = {{"one too many", 5, 4}, {"huge", 0x7FFFFFFF, 8}, {"negative", -1, 8}};
    // The containers start out filled in each block, so finding them empty shows that a refused
    // count clears old contents and doesn't just leave them alone.
    for (const CountCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        {
            ScopedLogCapture log;
            Bytes bytes = CountThen(c.count, c.payload);
            std::string text = "stale";
            EXPECT_TRUE(ReadValue(bytes, text).outOfBounds);
            EXPECT_TRUE(text.empty());
            EXPECT_GE(log.Count("[Position out of bounds!]"), 1);
        }
        {
            ScopedLogCapture log;
            // Elements are 4 bytes here, so the payload is scaled to keep "one too many" exact: 5
            // ints need 20 bytes and 16 are left.
            Bytes bytes = CountThen(c.count, c.payload * 4);
            std::vector<SInt32> numbers{1, 2};
            EXPECT_TRUE(ReadValue(bytes, numbers).outOfBounds);
            EXPECT_TRUE(numbers.empty());
        }
        {
            ScopedLogCapture log;
            Bytes bytes = CountThen(c.count, c.payload);
            // A string needs at least its 4-byte count, so 5 of them cannot fit in 4 bytes. The
            // map below needs 8 bytes an entry.
            std::vector<std::string> strings{"x"};
            EXPECT_TRUE(ReadValue(bytes, strings).outOfBounds);
            EXPECT_TRUE(strings.empty());
            std::map<SInt32, SInt32> map{{1, 1}};
            EXPECT_TRUE(ReadValue(bytes, map).outOfBounds);
            EXPECT_TRUE(map.empty());
        }
        {
            ScopedLogCapture log;
            Bytes bytes = CountThen(c.count, c.payload);
            Blob blob;
            blob.m_Data = {1};
            EXPECT_TRUE(ReadValue(bytes, blob).outOfBounds);
            EXPECT_TRUE(blob.m_Data.empty());
        }
    }
}

TEST(TransferReadFailures, ElementsStopAtTheFirstOutOfBoundsRead)
{
    // Two strings announced; the second one's bytes are cut off.
    std::vector<std::string> strings{"abcd", "efghijkl"};
    Bytes bytes = WriteValue(strings);
    // The full stream is 4 + (4 + 4) + (4 + 8) = 24 bytes. Cut to 20, the outer count of 2 still
    // fits, but the second string announces 8 characters with only 4 left, so the failure comes
    // inside an element.
    bytes.resize(bytes.size() - 4);
    ScopedLogCapture log;
    std::vector<std::string> back;
    EXPECT_TRUE(ReadValue(bytes, back).outOfBounds);
    // Leaves open whether the element that failed stays in the vector; only the first one's value
    // is fixed.
    ASSERT_LE(back.size(), 2u);
    EXPECT_EQ(back.front(), "abcd");
    EXPECT_EQ(log.Count("[Position out of bounds!]") >= 1, true);
}
} // namespace

namespace
{
// Two float vectors; the first is read from the active resource image when one is selected.
struct ImageArrays
{
    std::vector<float> m_FromImage;
    std::vector<float> m_Inline;
    static const char* GetTypeString() { return "ImageArrays"; }
    // Takes the concrete reader and not a template parameter, because selecting an image goes
    // through its cached reader. The type can therefore only be read, and the test builds its
    // bytes by hand.
    void Transfer(StreamedBinaryRead<false>& transfer)
    {
        // Must stand directly before the array it is meant for: the next array read uses up the
        // selection, and m_Inline then comes from the stream again.
        transfer.GetCachedReader().SetActiveResourceImage(kResourceImage);
        transfer.Transfer(m_FromImage, "m_FromImage");
        transfer.Transfer(m_Inline, "m_Inline");
    }
};

TEST(TransferLayout, ArraysFromTheActiveResourceImage)
{
    const float imageFloats[4] = {0.0f, 1.5f, 2.5f, 3.5f};
    // The process ID keeps test runs going on at the same time from sharing a file.
    const std::string path = "/tmp/quelt-transfer-image-" + std::to_string(getpid());
    ASSERT_TRUE(WriteBytesToFile(imageFloats, sizeof(imageFloats), path));
    ResourceImage image(path, false);
    ResourceImageGroup group;
    // Holds a plain pointer to the local image, which must outlive the reads in the loop.
    group.resourceImages[kResourceImage] = &image;

    struct ImageCase
    {
        UInt32 count;
        UInt32 offset;
        std::vector<float> expected;
    };
    // The image has 16 bytes. Three floats from offset 4 end exactly at 16 and fit; from offset 8
    // they would end at 20. 0x40000001 floats are 0x100000004 bytes, which cut to 32 bits is 4 and
    // would seem to fit, so that case catches a size check done in 32 bits.
    const ImageCase cases[] = {{3, 4, {1.5f, 2.5f, 3.5f}}, {0, 0, {}}, {3, 8, {}}, {0x40000001, 0, {}}};
    for (const ImageCase& c : cases)
    {
        SCOPED_TRACE(c.offset);
        // ri_size, ri_offset, then an inline vector of one float.
        Bytes bytes;
        const float inlineValue = 9.0f;
        const SInt32 one = 1;
        // Appends the four 4-byte fields in stream order, 16 bytes in all. An image array puts a
        // size and an offset where an inline one has its count and elements.
        for (const void* field : {static_cast<const void*>(&c.count), static_cast<const void*>(&c.offset),
                                  static_cast<const void*>(&one), static_cast<const void*>(&inlineValue)})
            bytes.insert(bytes.end(), static_cast<const UInt8*>(field), static_cast<const UInt8*>(field) + 4);

        ScopedLogCapture log;
        MemoryCacher store(&bytes, bytes.size());
        StreamedBinaryRead<false> stream;
        stream.GetCachedReader().InitRead(store, 0, bytes.size());
        // Has to happen before Transfer, which selects an image from this group.
        stream.GetCachedReader().InitResourceImages(group);
        ImageArrays arrays;
        stream.Transfer(arrays, "Base");
        // A range outside the image gives an empty array, yet the inline vector below must still
        // read correctly, so the failure may not throw the stream position off.
        EXPECT_EQ(arrays.m_FromImage, c.expected);
        // The selection applies to one array only.
        EXPECT_EQ(arrays.m_Inline, std::vector<float>{9.0f});
        EXPECT_EQ(stream.GetCachedReader().GetActiveResourceImage(), nullptr);
        EXPECT_EQ(stream.GetCachedReader().End(), bytes.size());
        // Widened before multiplying, so the huge count doesn't wrap here and get counted as
        // fitting.
        const bool fits = uint64_t(c.offset) + uint64_t(c.count) * 4 <= sizeof(imageFloats);
        // Groups as (count == 0 || fits) ? 0 : 1, so one message is expected for each of the two
        // ranges that don't fit.
        EXPECT_EQ(log.Count("couldn't be loaded"), c.count == 0 || fits ? 0 : 1);
    }
    // Failed EXPECT checks don't end the test, so the file is removed after them too.
    std::remove(path.c_str());
}
} // namespace
