/*
 * Pins down the byte-level string helpers: comparison without case, case mapping, prefix and
 * suffix checks, bounded formatting and integer conversion. Comparison results are reduced to
 * their sign, so a table row states only the order of two strings and not the distance between
 * them. Bytes above 127 turn up in several inputs because case handling must leave them as they
 * are.
 */
#include "Runtime/Utilities/StringUtilities.h"

#include <gtest/gtest.h>

namespace
{
struct CompareCase
{
    const char* a;
    const char* b;
    int sign; // -1, 0 or 1
};

// Each comparison yields 0 or 1, so 7 gives 1 - 0 = 1, -7 gives 0 - 1 = -1, and 0 stays 0.
int Sign(int value)
{
    return (value > 0) - (value < 0);
}
} // namespace

TEST(StrICmp, IgnoresAsciiCaseOnlyAndOrdersHighBytesFirst)
{
    const CompareCase cases[] = {
        {"Level01", "lEVEL01", 0}, {"", "", 0},       {"a", "B", -1}, {"B", "a", 1},
        {"\xE9", "a", -1},                                            // bytes 128-255 count as negative
        {"\xC9", "\xE9", -1},                                         // no case mapping outside ASCII
        {"abc", "ab", 1},          {"ab", "abc", -1}, {"[", "a", -1}, // '[' sits between the cases: compared
                                                                      // lowered
    };
    for (const CompareCase& c : cases)
        EXPECT_EQ(Sign(StrICmp(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
    // The exact result is checked here, not just the sign: '\xE9' as a signed byte is -23 and 'a'
    // is 97, which makes -120.
    EXPECT_EQ(StrICmp("\xE9", "a"), static_cast<signed char>('\xE9') - 'a');
    EXPECT_EQ(StrICmp(std::string("MESH"), std::string("mesh")), 0);
}

TEST(CaseMapping, MapsOnlyAsciiLetters)
{
    // The literal is split after \xE9 because a hex escape swallows every hex digit behind it;
    // written together, the 1 would become part of the escape.
    EXPECT_EQ(ToUpper(std::string("ab{z}\xE9"
                                  "1")),
              "AB{Z}\xE9"
              "1");
    EXPECT_EQ(ToLower(std::string("Resources/TEX\xC9.png")), "resources/tex\xC9.png");
    std::string text = "mixed Case";
    ToUpperInplace(text);
    EXPECT_EQ(text, "MIXED CASE");
    // '{' comes directly after 'z' and '@' directly before 'A', so these two catch a letter range
    // that is one too wide.
    EXPECT_EQ(ToUpper('{'), '{');
    EXPECT_EQ(ToLower('@'), '@');
}

TEST(BeginsWith, ComparesTheLeadingBytes)
{
    EXPECT_TRUE(BeginsWith(std::string("level12"), std::string("level")));
    EXPECT_TRUE(BeginsWith(std::string("level"), std::string("level")));
    EXPECT_TRUE(BeginsWith(std::string("level"), std::string("")));
    // A text shorter than the prefix does not match, even though all its bytes agree.
    EXPECT_FALSE(BeginsWith(std::string("lev"), std::string("level")));
    EXPECT_FALSE(BeginsWith(std::string("Level"), std::string("level")));
    EXPECT_TRUE(BeginsWith("assets/x", "assets/"));
    EXPECT_FALSE(BeginsWith("as", "assets/"));
}

TEST(EndsWith, ComparesTheTrailingBytes)
{
    EXPECT_TRUE(EndsWith("sharedassets1.assets", ".assets"));
    EXPECT_TRUE(EndsWith(".assets", ".assets"));
    EXPECT_TRUE(EndsWith("level", ""));
    EXPECT_FALSE(EndsWith("assets", ".assets"));
    EXPECT_FALSE(EndsWith("x.Assets", ".assets"));
}

TEST(Format, CutsOutputAt10239Bytes)
{
    // The 15000 'a' alone exceed the limit, so no 'b' reaches the result.
    const std::string expanded =
        Format("%s%s", std::string(15000, 'a').c_str(), std::string(5000, 'b').c_str());
    EXPECT_EQ(expanded.size(), 10239u);
    EXPECT_EQ(expanded, std::string(10239, 'a'));
    EXPECT_EQ(Format("level%d", 3), "level3");
    EXPECT_EQ(Format("%s", std::string(10239, 'c').c_str()).size(), 10239u);
}

TEST(IntToString, FormatsOneIntegerIntoAtMost254Bytes)
{
    EXPECT_EQ(IntToString(-42), "-42");
    EXPECT_EQ(IntToString(7, "%03d"), "007");
    // Padding to 300 characters exceeds the limit; the result is cut, not refused.
    EXPECT_EQ(IntToString(1, "%300d").size(), 254u);
}

TEST(StringToInt, FollowsTheStandardDecimalConversion)
{
    // Conversion stops at the first byte that is no digit, and text without digits gives 0, so a
    // caller cannot tell "abc" from "0".
    const std::pair<const char*, int> cases[] = {
        {"42", 42}, {"  -17", -17}, {"+8", 8}, {"12abc", 12}, {"abc", 0}, {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringToInt(c.first), c.second) << c.first;
}

TEST(Append, JoinsTwoStrings)
{
    EXPECT_EQ(Append(std::string("Cube"), std::string("(Clone)")), "Cube(Clone)");
    EXPECT_EQ(Append("a", std::string("b")), "ab");
    EXPECT_EQ(Append(std::string("a"), ""), "a");
}
