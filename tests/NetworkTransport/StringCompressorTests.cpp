// The string compressor: texts round-trip whole, shorter than plain bytes for ordinary words, cut at the
// limit when too long, and a damaged stream never decodes past its end.
#include "Platform/Network/StringCompressor.h"

#include <gtest/gtest.h>

#include <string>

// Each case encodes into one BitStream and decodes from a second one built over its bytes, so only
// the written data links the two sides. EncodeString's result tells whether the text went in
// whole, and DecodeString's whether the stream held up.
TEST(StringCompressor, TextsRoundTripAndOrdinaryWordsTakeFewerBitsThanTheirBytes)
{
    std::string everyByte;
    // An int counter, since a uint8_t would wrap from 255 to 0 and never end the loop.
    for (int b = 0; b < 256; ++b)
        everyByte.push_back(char(b));
    const std::string texts[] = {"", "hello world", "h\xc3\xa9llo", everyByte, std::string(4095, 'q')};
    for (const std::string& text : texts)
    {
        BitStream stream;
        EXPECT_TRUE(StringCompressor::EncodeString(text, stream));
        // Reads back as 0xA5 only if decoding consumed exactly the bits that encoding wrote.
        stream.WriteUInt8(0xA5); // what follows is read in place
        BitStream in(stream.GetData(), stream.GetNumberOfBytesUsed());
        std::string out = "stale";
        ASSERT_TRUE(StringCompressor::DecodeString(out, in)) << text.size();
        EXPECT_EQ(out, text);
        EXPECT_EQ(in.ReadUInt8(), 0xA5);
        EXPECT_FALSE(in.Failed());
    }
    BitStream words;
    StringCompressor::EncodeString("the state of the game", words);
    // 16 bits plus 21 characters at 8 bits: the stream must stay under 184.
    EXPECT_LT(words.GetNumberOfBitsUsed(), 16u + 21u * 8u);
}

TEST(StringCompressor, LongTextsAreCutAndDamagedStreamsFail)
{
    BitStream stream;
    // False reports the cut, yet the stream still decodes, to the first 4095 characters' length.
    EXPECT_FALSE(StringCompressor::EncodeString(std::string(5000, 'e'), stream));
    BitStream in(stream.GetData(), stream.GetNumberOfBytesUsed());
    std::string out;
    ASSERT_TRUE(StringCompressor::DecodeString(out, in));
    EXPECT_EQ(out.size(), 4095u);

    BitStream cut;
    StringCompressor::EncodeString("hello world", cut);
    BitStream shortened(cut.GetData(), cut.GetNumberOfBytesUsed() - 1);
    BitStream atLimit;
    atLimit.WriteUInt16(4096);
    // 4,800 bits follow, more than the 4,096 announced.
    for (int i = 0; i < 600; ++i)
        atLimit.WriteUInt8(0);
    BitStream pastBits;
    pastBits.WriteUInt16(65535);
    pastBits.WriteUInt8(0);
    BitStream noCount;
    // One byte cannot fill the 16-bit field read first.
    noCount.WriteUInt8(1);
    for (BitStream* damaged : {&shortened, &atLimit, &pastBits, &noCount})
    {
        BitStream read(damaged->GetData(), damaged->GetNumberOfBytesUsed());
        std::string text = "kept";
        EXPECT_FALSE(StringCompressor::DecodeString(text, read));
        EXPECT_TRUE(read.Failed());
        // Failure clears the caller's old text.
        EXPECT_TRUE(text.empty());
    }
}
