/*
 * Checks the UTF-8 to UTF-16 conversion at three levels: into a vector, into a caller's buffer
 * with a unit count, and in the core routine that advances source and target pointers. The levels
 * differ in what a failure leaves behind. The two wrappers hand back no units for illegal input,
 * while the core keeps what it converted so far and stops at the start of the sequence it could
 * not convert.
 */
#include "Runtime/Utilities/UTF8.h"

#include <gtest/gtest.h>

namespace
{
struct WrapperCase
{
    const char* name;
    std::string utf8;
    bool ok;
    std::vector<unsigned short> units;
};

struct CoreCase
{
    const char* name;
    std::vector<uint8_t> source;
    size_t targetRoom;
    ConversionFlags flags;
    ConversionResult result;
    size_t sourceConsumed;
    std::vector<uint16_t> units;
};
} // namespace

TEST(ConvertUTF8toUTF16, StringFormConvertsOrRefusesIllegalInput)
{
    // The emoji is U+1F600: less 0x10000 that is 0xF600, whose upper ten bits 0x3D give 0xD83D and
    // whose lower ten bits 0x200 give 0xDE00. A sequence cut off by the end of the input is
    // dropped and still counts as success, unlike a malformed one.
    const WrapperCase cases[] = {
        {"ascii", "Hi!", true, {'H', 'i', '!'}},
        {"two-byte e-acute", "\xC3\xA9", true, {0x00E9}},
        {"three-byte euro", "\xE2\x82\xAC", true, {0x20AC}},
        {"four-byte emoji", "\xF0\x9F\x98\x80", true, {0xD83D, 0xDE00}},
        {"largest code point", "\xF4\x8F\xBF\xBF", true, {0xDBFF, 0xDFFF}},
        {"encoded surrogate", "\xED\xA0\x80", false, {}},
        {"overlong C0 80", "\xC0\x80", false, {}},
        {"overlong E0", "\xE0\x80\x80", false, {}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false, {}},
        {"lead F5", "\xF5\x80\x80\x80", false, {}},
        {"stray trailing byte", "a\x80", false, {}},
        {"bad trailing byte", "\xC3\x41", false, {}},
        {"five-byte form", "\xF8\x88\x80\x80\x80", false, {}},
        {"truncated final sequence", "ab\xC3", true, {'a', 'b'}},
        {"truncated four-byte", "x\xF0\x9F\x98", true, {'x'}},
        {"empty", "", true, {}},
    };
    for (const WrapperCase& c : cases)
    {
        // Starts with a leftover unit, so the comparison also proves that old contents are
        // discarded, even on failure or empty input.
        std::vector<unsigned short> output{0xBEEF};
        EXPECT_EQ(ConvertUTF8toUTF16(c.utf8, output), c.ok) << c.name;
        EXPECT_EQ(output, c.units) << c.name;
    }
}

TEST(ConvertUTF8toUTF16, PointerFormReportsTheUnitsWritten)
{
    const char text[] = "a\xC3\xA9\xF0\x9F\x98\x80";
    // One unit per input byte is always enough: sequences of one to three bytes give one unit, and
    // four bytes give two.
    unsigned short output[sizeof(text)];
    int count = -1;
    // sizeof includes the terminating zero, hence the - 1. The 7 bytes hold one letter, one
    // accented letter and one surrogate pair, so 4 units.
    EXPECT_TRUE(ConvertUTF8toUTF16(text, static_cast<int>(sizeof(text) - 1), output, count));
    ASSERT_EQ(count, 4);
    EXPECT_EQ(output[1], 0x00E9);
    EXPECT_EQ(output[3], 0xDE00);

    const char illegal[] = "ok\xC0\x80";
    // The valid "ok" in front of the illegal bytes is not reported either; the count falls back to
    // 0.
    EXPECT_FALSE(ConvertUTF8toUTF16(illegal, 4, output, count));
    EXPECT_EQ(count, 0);
}

TEST(ConvertUTF8toUTF16, CoreStopsOnTheFirstUnconvertedSequence)
{
    // With room for 2 units, 'a' takes one and the pair needs two, so the second stays unused
    // instead of receiving half a pair. An encoded surrogate is refused even with the lenient
    // flag.
    const CoreCase cases[] = {
        {"complete", {'a', 0xC3, 0xA9}, 8, strictConversion, conversionOK, 3, {'a', 0xE9}},
        {"source exhausted", {'a', 0xE2, 0x82}, 8, strictConversion, sourceExhausted, 1, {'a'}},
        {"no room for one unit", {'a', 'b'}, 1, strictConversion, targetExhausted, 1, {'a'}},
        {"no room for a pair",
         {'a', 0xF0, 0x9F, 0x98, 0x80},
         2,
         lenientConversion,
         targetExhausted,
         1,
         {'a'}},
        {"illegal", {'a', 0xED, 0xA0, 0x80}, 8, lenientConversion, sourceIllegal, 1, {'a'}},
    };
    for (const CoreCase& c : cases)
    {
        std::vector<uint16_t> target(c.targetRoom, 0);
        const uint8_t* source = c.source.data();
        uint16_t* out = target.data();
        EXPECT_EQ(ConvertUTF8toUTF16(&source, c.source.data() + c.source.size(), &out,
                                     target.data() + target.size(), c.flags),
                  c.result)
            << c.name;
        EXPECT_EQ(static_cast<size_t>(source - c.source.data()), c.sourceConsumed) << c.name;
        // `out` was moved past the last unit written, so it marks the end of the result.
        EXPECT_EQ(std::vector<uint16_t>(target.data(), out), c.units) << c.name;
    }
}
