/*
 * Checks the bit-level wire format of BitStream and the text forms of SystemAddress and
 * TransportGUID. The stream tests write values, compare the packed bytes with literals or with an
 * independently built bit list, then read the values back through a second stream made from those
 * bytes. Reads must repeat the types and order of the writes. A further test drives reads past the
 * end of short buffers and expects zero or empty results plus a lasting failure flag.
 */
#include "Platform/Network/BitStream.h"
#include "Platform/Network/NetworkAddress.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Copies the used bytes into a vector so gtest can compare and print them. The byte count is
// rounded up, so 17 bits give three bytes and the unused low bits of the last one take part in
// each comparison.
std::vector<uint8_t> Bytes(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}
} // namespace

TEST(BitStream, NumbersTravelInNetworkByteOrderAtAnyBitPosition)
{
    BitStream aligned;
    aligned.WriteUInt16(0x0102);
    aligned.WriteUInt32(0x03040506);
    aligned.WriteUInt64(0x0708090A0B0C0D0Eull);
    EXPECT_EQ(Bytes(aligned), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));

    // One bit first shifts everything by one, most significant bit first.
    BitStream shifted;
    // The sequence is 1, then 1000 0000 0000 0001. Regrouped in eights it reads 1100 0000, 0000
    // 0000 and a lone 1 at the top of the third byte, hence C0 00 80.
    shifted.Write1();
    shifted.WriteUInt16(0x8001);
    EXPECT_EQ(shifted.GetNumberOfBitsUsed(), 17u);
    EXPECT_EQ(Bytes(shifted), (std::vector<uint8_t>{0xC0, 0x00, 0x80}));

    BitStream mixed;
    // This single bit pushes the values after it off the byte boundaries, so the round trip
    // exercises the unaligned paths.
    mixed.Write0();
    mixed.WriteInt32(-5);
    mixed.WriteFloat(1.5f);
    mixed.Write1();
    mixed.WriteString("view");
    mixed.WriteUInt8(200);
    mixed.WriteUInt64(0xFFFFFFFF00000001ull);

    BitStream reading(mixed.GetData(), mixed.GetNumberOfBytesUsed());
    EXPECT_FALSE(reading.ReadBit());
    EXPECT_EQ(reading.ReadInt32(), -5);
    // Exact equality is fine here because 1.5 has an exact binary form and its bits travel
    // unchanged.
    EXPECT_EQ(reading.ReadFloat(), 1.5f);
    EXPECT_TRUE(reading.ReadBit());
    EXPECT_EQ(reading.ReadString(), "view");
    EXPECT_EQ(reading.ReadUInt8(), 200);
    EXPECT_EQ(reading.ReadUInt64(), 0xFFFFFFFF00000001ull);
    EXPECT_FALSE(reading.Failed());
}

TEST(BitStream, LittleEndianBitFieldsGoLowByteFirstRightAligned)
{
    struct Case
    {
        // The value must fit in the given number of bits, or the read below could not return it
        // whole.
        uint32_t value;
        unsigned bits;
        std::vector<uint8_t> expected;
    };
    // In the last row 29 bits split into three whole bytes of FF and five remaining ones, which
    // land at the top of the fourth byte: 1111 1000, or F8.
    const Case cases[] = {
        {0x5, 4, {0x50}},           // four bits, then padding
        {0x3FFF, 14, {0xFF, 0xFC}}, // a whole low byte, then the six high bits
        {0x1234, 16, {0x34, 0x12}}, // two whole bytes, low first
        {0x1FFFFFFF, 29, {0xFF, 0xFF, 0xFF, 0xF8}},
    };
    for (const Case& c : cases)
    {
        BitStream stream;
        stream.WriteBitsLittleEndian(c.value, c.bits);
        EXPECT_EQ(Bytes(stream), c.expected) << c.value;
        BitStream reading(stream.GetData(), stream.GetNumberOfBytesUsed());
        EXPECT_EQ(reading.ReadBitsLittleEndian(c.bits), c.value);
        EXPECT_FALSE(reading.Failed());
    }
}

// Mixed writes at every bit position, in a stream used before (a reset keeps its bytes), give the bytes
// of writing each value bit by bit, most significant first; reading gives the values back.
TEST(BitStream, WritesAtAnyBitPositionMatchBitByBitPacking)
{
    std::vector<bool> bits;
    // The reference model: appends the low count bits of value, highest first, so value 5 with
    // count 3 adds 1, 0, 1. It shares no code with BitStream.
    const auto expect = [&bits](uint64_t value, unsigned count)
    {
        for (unsigned bit = count; bit > 0; --bit)
            bits.push_back((value >> (bit - 1)) & 1);
    };
    // The fixed seed repeats the same sequence on every run. It carries over between rounds, so a
    // failing round is reached only by running those before it.
    uint32_t seed = 12345;
    const auto next = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    BitStream stream;
    for (int round = 0; round < 200; ++round)
    {
        // Ones first, so that stale bytes past a shorter message would show.
        stream.Reset();
        // Twelve words leave 48 bytes of ones in the buffer. A write that merges into old bits
        // instead of replacing them would then differ from the model.
        for (int i = 0; i < 12; ++i)
            stream.WriteUInt32(0xFFFFFFFFu);
        stream.Reset();
        bits.clear();
        struct Written
        {
            // The number picks the same case in the write and read switches. A new kind needs a
            // case in both and a larger modulus below.
            int kind;
            uint64_t value;
        };
        std::vector<Written> written;
        for (int op = 0; op < 10; ++op)
        {
            // The full 64 bits are kept, and each kind narrows them with the same cast when
            // writing and when comparing.
            const uint64_t value = (uint64_t(next()) << 32) | next();
            const int kind = int(next() % 7);
            written.push_back({kind, value});
            switch (kind)
            {
            case 0:
                stream.WriteBit(value & 1);
                expect(value & 1, 1);
                break;
            case 1:
                stream.WriteUInt8(uint8_t(value));
                expect(uint8_t(value), 8);
                break;
            case 2:
                stream.WriteUInt16(uint16_t(value));
                expect(uint16_t(value), 16);
                break;
            case 3:
                stream.WriteUInt32(uint32_t(value));
                expect(uint32_t(value), 32);
                break;
            case 4:
                stream.WriteUInt64(value);
                expect(value, 64);
                break;
            case 5:
            {
                const uint8_t bytes[3] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16)};
                stream.WriteBytes(bytes, 3);
                expect(bytes[0], 8);
                expect(bytes[1], 8);
                expect(bytes[2], 8);
                break;
            }
            case 6:
                // A view ID's field: low byte first, then the high bits right-aligned.
                stream.WriteBitsLittleEndian(uint32_t(value), 14);
                // For 0x1234 the model gets 0x34 in eight bits, then 0x12 in six.
                expect(uint8_t(value), 8);
                expect((value >> 8) & 0x3F, 6);
                break;
            }
        }
        ASSERT_EQ(stream.GetNumberOfBitsUsed(), bits.size());
        // Packs the model into zeroed bytes, so padding is expected to be zero. Bit 9, for
        // example, sets 0x40 in byte 1.
        std::vector<uint8_t> packed((bits.size() + 7) / 8, 0);
        for (size_t i = 0; i < bits.size(); ++i)
            if (bits[i])
                packed[i / 8] |= uint8_t(0x80u >> (i % 8));
        ASSERT_EQ(Bytes(stream), packed) << "round " << round;

        BitStream reading(stream.GetData(), stream.GetNumberOfBytesUsed());
        for (const Written& w : written)
            switch (w.kind)
            {
            case 0:
                EXPECT_EQ(reading.ReadBit(), bool(w.value & 1));
                break;
            case 1:
                EXPECT_EQ(reading.ReadUInt8(), uint8_t(w.value));
                break;
            case 2:
                EXPECT_EQ(reading.ReadUInt16(), uint16_t(w.value));
                break;
            case 3:
                EXPECT_EQ(reading.ReadUInt32(), uint32_t(w.value));
                break;
            case 4:
                EXPECT_EQ(reading.ReadUInt64(), w.value);
                break;
            case 5:
            {
                uint8_t bytes[3];
                reading.ReadBytes(bytes, 3);
                EXPECT_EQ(bytes[2], uint8_t(w.value >> 16));
                break;
            }
            case 6:
                EXPECT_EQ(reading.ReadBitsLittleEndian(14), uint32_t(w.value) & 0x3FFF);
                break;
            }
        EXPECT_FALSE(reading.Failed());
    }

    // Another stream appended at an odd position, padding bits and all.
    BitStream prefix;
    // The prefix holds 17 bits. Two bits plus 17 make 19, aligning moves to 24, and the last byte
    // ends at 32. Copying the prefix as three whole bytes would end at 40 instead.
    prefix.Write1();
    prefix.WriteUInt16(0xA5C3);
    BitStream joined;
    joined.WriteBit(false);
    joined.WriteBit(true);
    joined.WriteStream(prefix);
    joined.AlignWriteToByte();
    joined.WriteUInt8(0x7E);
    EXPECT_EQ(joined.GetNumberOfBitsUsed(), 32u);
    EXPECT_EQ(Bytes(joined), (std::vector<uint8_t>{0x74, 0xB8, 0x60, 0x7E}));
}

TEST(BitStream, ReadsPastTheEndFailForGoodAndYieldZero)
{
    const uint8_t three[] = {0xAA, 0xBB, 0xCC};
    BitStream stream(three, sizeof(three));
    EXPECT_EQ(stream.ReadUInt32(), 0u); // four bytes from three
    EXPECT_TRUE(stream.Failed());
    // Sticky: a read that would fit now still fails.
    EXPECT_EQ(stream.ReadUInt8(), 0);
    EXPECT_TRUE(stream.Failed());

    // Counts and lengths are checked against what is left before anything is sized from them.
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        // A plain function pointer is enough because the lambdas capture nothing.
        bool (*read)(BitStream&);
    };
    // The wide count claims two elements of four bytes, eight in all, with only seven left, so it
    // is refused although the number 2 itself is small.
    const Case cases[] = {
        {"count above the bytes left",
         {0xFF, 0xFF, 0xFF, 0xFF, 1, 2},
         [](BitStream& s) { return s.ReadCount(1) == 0; }},
        {"count of wide elements",
         {0, 0, 0, 2, 1, 2, 3, 4, 5, 6, 7},
         [](BitStream& s) { return s.ReadCount(4) == 0; }},
        {"string longer than the data",
         {0x10, 0x00, 'a'},
         [](BitStream& s) { return s.ReadString().empty(); }},
        {"bytes beyond the end",
         {1, 2},
         [](BitStream& s)
         {
             // The nines prove that a failed read overwrites the output with zeros. Even the first
             // byte is cleared, although data for it was available.
             uint8_t out[4] = {9, 9, 9, 9};
             s.ReadBytes(out, 4);
             return out[0] == 0 && out[3] == 0;
         }},
        {"bit field past the end", {0xFF}, [](BitStream& s) { return s.ReadBitsLittleEndian(14) == 0; }},
        {"skip past the end",
         {0xFF},
         [](BitStream& s)
         {
             // A skip returns no value, so this case relies on the Failed check in the loop.
             s.IgnoreBits(9);
             return true;
         }},
    };
    for (const Case& c : cases)
    {
        BitStream reading(c.bytes.data(), c.bytes.size());
        EXPECT_TRUE(c.read(reading)) << c.what;
        EXPECT_TRUE(reading.Failed()) << c.what;
    }

    // The exact fit: two elements of four bytes use all eight bytes left, so the limit itself is
    // accepted.
    const uint8_t counted[] = {0, 0, 0, 2, 1, 2, 3, 4, 5, 6, 7, 8};
    BitStream fits(counted, sizeof(counted));
    EXPECT_EQ(fits.ReadCount(4), 2u);
    EXPECT_FALSE(fits.Failed());
}

TEST(NetworkAddress, TextFormsParseOnlyDottedNumbers)
{
    struct Case
    {
        const char* text;
        bool ok;
        uint32_t address;
        uint16_t port;
    };
    const Case cases[] = {
        {"127.0.0.1", true, 0x7F000001u, 7},
        {"10.1.2.3:25000", true, 0x0A010203u, 25000},
        {"255.255.255.255:65535", true, 0xFFFFFFFFu, 65535},
        {"256.0.0.1", false, 0, 0},
        {"1.2.3", false, 0, 0},
        {"1.2.3.4:65536", false, 0, 0},
        {"1.2.3.4:", false, 0, 0},
        {"1.2.3.4x", false, 0, 0},
        {"localhost", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SystemAddress address;
        // The 7 is the port used when the text names none. A colon with no digits after it is an
        // error and does not fall back to 7.
        EXPECT_EQ(address.FromString(c.text, 7), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_EQ(address.binaryAddress, c.address) << c.text;
            EXPECT_EQ(address.port, c.port) << c.text;
        }
        else
            EXPECT_TRUE(address.IsUnassigned()) << c.text;
    }
    EXPECT_EQ(SystemAddress(0x7F000001u, 25000).ToString(), "127.0.0.1:25000");
    EXPECT_EQ(SystemAddress(0xC0A80001u, 1).ToString(false), "192.168.0.1");

    TransportGUID guid;
    EXPECT_TRUE(guid.FromString("18446744073709551614"));
    EXPECT_EQ(guid.ToString(), "18446744073709551614");
    EXPECT_FALSE(guid.FromString("18446744073709551616")); // past 64 bits
    EXPECT_FALSE(guid.FromString("12a"));
    // Still the first number, so neither failed parse changed the stored value.
    EXPECT_EQ(guid.value, 18446744073709551614ull);
}
