// The font asset as the player loads it: fields written into a serialized file and read back (which
// wakes the font), then glyph lookups, widths, line spacing and the failure messages.
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/Filters/Mesh/MeshRegistration.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/GraphicsRegistration.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Misc/TimeManager.h"
#include "tests/Support/FileRoundTrip.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>

namespace
{
// These tests build a font in memory, set a few fields, pass it through a serialized file and
// question the copy that comes back, because loading is where stored values are put in order and
// lookups are prepared. The environment registers and initializes the object classes once for the
// whole test program, before a test can produce a font. Several tests change the same source
// afterwards and load it again, which gives a second font with just that difference. Expected
// widths and rectangles follow from the source's start offset, kerning factor and glyph records.
class FontEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The order matters: the limit on class IDs is set first, then each group of classes is
        // registered, and only then are the registered classes initialized. NewFont produces its
        // object by class ID, so it depends on all of this having run.
        Object::SetMaximumClassID(Object::kDefaultMaxClassID);
        RegisterBaseClassesClasses();
        RegisterGraphicsClasses();
        RegisterMiscTimeClasses();
        RegisterMaterialsClasses();
        RegisterMeshClasses();
        RegisterFontClasses();
        RegisterPlaceholderClasses();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        ManagerContext::InitializeClasses();
    }
    void TearDown() override { Object::CleanupAllClasses(); }
};

// The variable is never read; it exists so that its initializer adds the environment during static
// initialization, before the tests run. GoogleTest takes ownership of the environment, so it must
// not be deleted here.
[[maybe_unused]] ::testing::Environment* const gFontEnvironment =
    ::testing::AddGlobalTestEnvironment(new FontEnvironment);

// Reset gives the fields their defaults, so a test sets only what it is about. Those defaults are
// a grid font with start offset 0 and a kerning factor of 1, which several expected numbers below
// rely on.
Font& NewFont()
{
    Font* font = static_cast<Font*>(Object::Produce(ClassID(Font)));
    font->Reset();
    return *font;
}

// The index is a glyph number, not a character code: with a start offset of 32, index 33 belongs
// to 'A' (65). The height is negative because the quad extends from 0 down to -10.
Font::CharacterInfo Glyph(uint32_t index, float width, Rectf uv = Rectf(0, 0, 0.5f, 0.5f))
{
    Font::CharacterInfo info;
    info.index = index;
    info.width = width;
    info.uv = uv;
    info.vert = Rectf(0, 0, width, -10);
    return info;
}

void ExpectRect(const Rectf& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
}
} // namespace

TEST(Font, AGridFontMapsCharactersToCellsCountedFromTheTop)
{
    Font& source = NewFont();
    source.m_AsciiStartOffset = 32;
    FileRoundTrip files;
    Font* font = files.Load(source);
    ASSERT_NE(font, nullptr);
    // 'A' is 65, less the start offset of 32 gives 33.
    EXPECT_EQ(font->GetGlyphNo('A'), 33u);
    Rectf vert, uv;
    bool flipped = true;
    font->GetCharacterRenderInfo('A', 0, 0, vert, uv, flipped);
    // The default grid is 16 by 16, so cell 33 is column 1 of row 2 (2 * 16 + 1). Its left edge is
    // 1/16 = 0.0625, and its lower edge, with v growing upwards, is 1 - 3/16 = 0.8125.
    ExpectRect(uv, 0.0625f, 0.8125f, 0.0625f, 0.0625f);
    ExpectRect(vert, 0, 0, 1, -1);
    EXPECT_FALSE(flipped);
    EXPECT_TRUE(font->HasCharacter('A'));
    // 288 - 32 is 256, one past the last of the 256 cells (0 to 255).
    EXPECT_FALSE(font->HasCharacter(32 + 256));
    // Grid fonts ignore size and style without a message; advances are the kerning factor.
    LogCapture log;
    EXPECT_FLOAT_EQ(font->GetCharacterWidth('A', 12, 1), 1.0f);
    EXPECT_TRUE(log.Messages().empty());
}

TEST(Font, GridCountsOfZeroFromAFileAreKeptAtOne)
{
    Font& source = NewFont();
    source.m_FontCountX = 0;
    source.m_FontCountY = 0;
    FileRoundTrip files;
    Font* font = files.Load(source);
    ASSERT_NE(font, nullptr);
    Rectf vert, uv;
    bool flipped;
    font->GetCharacterRenderInfo(3, 0, 0, vert, uv, flipped);
    // A cell is one column's share of the texture, so one column gives the full width of 1. A
    // count left at zero would have no such share.
    EXPECT_FLOAT_EQ(uv.width, 1.0f);
    EXPECT_TRUE(font->HasCharacter(0));
    EXPECT_FALSE(font->HasCharacter(1));
    // No texture anywhere: the pixel scale is 1, with the message.
    LogCapture log;
    EXPECT_FLOAT_EQ(font->GetPixelScale(), 1.0f);
    EXPECT_TRUE(log.Contains("Unable to find texture for font"));
}

TEST(Font, GridCountsWhoseProductPassesThirtyTwoBitsStillHoldTheirCharacters)
{
    Font& source = NewFont();
    // 65536 * 65536 is 2^32, which is 0 in 32 bits; a cell count computed that way would hold no
    // character at all.
    source.m_FontCountX = 65536;
    source.m_FontCountY = 65536;
    FileRoundTrip files;
    Font* font = files.Load(source);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->HasCharacter('A'));
}

// Codes and offsets are whole ints from the file: a glyph number is their difference in unsigned
// arithmetic (wrapping), never an int that overflows.
TEST(Font, GlyphNumbersOfExtremeOffsetsWrapInsteadOfOverflowing)
{
    Font& source = NewFont();
    source.m_AsciiStartOffset = std::numeric_limits<int>::min();
    source.m_PerCharacterKerning = {{std::numeric_limits<int>::max(), 2.0f}, {'A', 3.0f}};
    source.m_Kerning = 0.5f;
    FileRoundTrip files;
    Font* font = files.Load(source);
    ASSERT_NE(font, nullptr);
    // 0x7FFFFFFF - 0x80000000 is -1, which is 0xFFFFFFFF in unsigned arithmetic.
    EXPECT_EQ(font->GetGlyphNo(0x7FFFFFFFu), 0xFFFFFFFFu);
    // The advance is the character's own kerning value times the font's factor: 2.0 * 0.5 = 1.0
    // here, and 3.0 * 0.5 = 1.5 for 'A'.
    EXPECT_FLOAT_EQ(font->GetCharacterWidth(0x7FFFFFFFu), 1.0f);
    EXPECT_FLOAT_EQ(font->GetCharacterWidth('A'), 1.5f);
    source.m_ConvertCase = 1;
    source.m_AsciiStartOffset = std::numeric_limits<int>::max();
    Font* converting = files.Load(source);
    ASSERT_NE(converting, nullptr);
    // 0x80 is the byte -128: -128 - (2^31 - 1) wraps to 2^31 - 127.
    EXPECT_EQ(converting->GetGlyphNo(0x80), 0x7FFFFF81u);
}

// The size is stored as a float: any float a file holds becomes an int without undefined behaviour.
TEST(Font, StoredSizesBecomeIntsTruncatedAndHeldWithinAnInt)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Truncation is toward zero, so -12.9 becomes -12 and not -13. The limits are not symmetric:
    // 2147483648 is one more than the largest int and has to be held back, while -2147483648 is
    // exactly the smallest int and fits. NaN has no nearest int and becomes 0.
    const std::pair<float, int> cases[] = {{16.0f, 16},
                                           {12.9f, 12},
                                           {-12.9f, -12},
                                           {nan, 0},
                                           {1e30f, std::numeric_limits<int>::max()},
                                           {infinity, std::numeric_limits<int>::max()},
                                           {2147483648.0f, std::numeric_limits<int>::max()},
                                           {-2147483648.0f, std::numeric_limits<int>::min()},
                                           {-infinity, std::numeric_limits<int>::min()}};
    for (const auto& [stored, kept] : cases)
        EXPECT_EQ(FontSizeFromStored(stored), kept) << stored;
    // The largest int is stored as 2^31, which no int holds.
    Font& source = NewFont();
    source.m_FontSize = std::numeric_limits<int>::max();
    FileRoundTrip files;
    Font* font = files.Load(source);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetFontSize(), std::numeric_limits<int>::max());
}

TEST(Font, ConvertingCaseCutsCodesToTheirLowByteFirst)
{
    Font& source = NewFont();
    source.m_ConvertCase = 1;
    FileRoundTrip files;
    Font* upper = files.Load(source);
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->GetGlyphNo('a'), upper->GetGlyphNo('A'));
    // 0x161 is cut to 0x61, which is 'a', and only then raised to 'A'. Converting before the cut
    // would miss it, as 0x161 is not an ASCII letter.
    EXPECT_EQ(upper->GetGlyphNo(0x100 + 'a'), static_cast<unsigned>('A'));
    source.m_ConvertCase = 2;
    Font* lower = files.Load(source);
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(lower->GetGlyphNo('Q'), static_cast<unsigned>('q'));
}

TEST(Font, GlyphTablesKeepTheLaterDirectRecordAndTheEarlierOverflowRecord)
{
    Font& source = NewFont();
    source.m_GridFont = false;
    source.m_AsciiStartOffset = 32;
    source.m_Kerning = 2.0f;
    source.m_FontSize = 16;
    // Two pairs of records share a number, one pair low and one high, to show that the two tables
    // settle duplicates in opposite ways. The last record carries the "no number" index and sits
    // at position 4.
    source.m_CharacterRects = {Glyph(33, 5), Glyph(33, 7), Glyph(300, 3), Glyph(300, 9),
                               Glyph(0xFFFFFFFFu, 4)};
    FileRoundTrip files;
    Font* font = files.Load(source);
    ASSERT_NE(font, nullptr);
    // 'A' is glyph 33, where the later width 7 wins: 7 * 2.0 = 14. Character 332 is glyph 300,
    // where the first width 3 stays: 3 * 2.0 = 6.
    EXPECT_FLOAT_EQ(font->GetCharacterWidth('A'), 14.0f);
    EXPECT_FLOAT_EQ(font->GetCharacterWidth(332), 6.0f);
    // The record without a number takes its position (4): character 36.
    EXPECT_FLOAT_EQ(font->GetCharacterWidth(36), 8.0f);
    Rectf vert, uv;
    bool flipped;
    font->GetCharacterRenderInfo(332, 0, 0, vert, uv, flipped);
    // The kerning factor scales the advance but not the quad, which keeps the recorded width of 3.
    ExpectRect(vert, 0, 0, 3, -10);
    // Below the start offset there is no glyph: nothing drawn, no advance.
    font->GetCharacterRenderInfo(20, 0, 0, vert, uv, flipped);
    // Character 20 lies below the offset of 32; its wrapped glyph number is huge and matches no
    // record.
    ExpectRect(uv, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(font->GetCharacterWidth(20), 0.0f);
    EXPECT_FALSE(font->HasCharacter(20));
    EXPECT_FALSE(font->HasCharacter('B'));
    EXPECT_TRUE(font->HasCharacter('A'));
    // No space glyph: a tab has no advance.
    EXPECT_FLOAT_EQ(font->GetTabWidth(), 0.0f);
}

TEST(Font, OnlyTheStoredSizeAsksWithoutComplaintAndSizeZeroGivesTheStoredLineSpacing)
{
    Font& source = NewFont();
    source.m_GridFont = false;
    source.m_FontSize = 16;
    source.m_LineSpacing = 20.0f;
    source.m_CharacterRects = {Glyph('x', 6)};
    FileRoundTrip files;
    Font* font = files.Load(source);
    ASSERT_NE(font, nullptr);
    {
        // The inner scope ends this capture before the next one starts, so the count of two below
        // covers only the two calls that ask for an override.
        LogCapture log;
        EXPECT_FLOAT_EQ(font->GetCharacterWidth('x', 0, 0), 6.0f);
        EXPECT_FLOAT_EQ(font->GetCharacterWidth('x', 16, 0), 6.0f);
        EXPECT_TRUE(log.Messages().empty());
    }
    LogCapture log;
    // The complaint does not change the answer: the width is still the stored 6, for another size
    // as well as for another style.
    EXPECT_FLOAT_EQ(font->GetCharacterWidth('x', 12, 0), 6.0f);
    EXPECT_FLOAT_EQ(font->GetCharacterWidth('x', 0, 2), 6.0f);
    EXPECT_EQ(log.Count("Font size and style overrides are only supported for dynamic fonts."), 2);
    EXPECT_FLOAT_EQ(font->GetLineSpacing(0), 20.0f);
    // The stored spacing is scaled by requested size over stored size: 20 * 32 / 16 = 40.
    EXPECT_FLOAT_EQ(font->GetLineSpacing(32), 40.0f);
    // A font made for size 0 keeps its stored spacing at every size instead of dividing by zero.
    source.m_FontSize = 0;
    Font* unsized = files.Load(source);
    ASSERT_NE(unsized, nullptr);
    EXPECT_FLOAT_EQ(unsized->GetLineSpacing(32), 20.0f);
}

TEST(Font, KerningPairsAreOrderedByTheirLowBytes)
{
    Font::KerningCompare less;
    // 0x141 has the low byte 0x41, so neither pair is less than the other. An ordered container
    // therefore treats the two as the same key.
    EXPECT_FALSE(less({0x41, 0x56}, {0x141, 0x56}));
    EXPECT_FALSE(less({0x141, 0x56}, {0x41, 0x56}));
    // 0x80 is a negative byte: it sorts before 0x41.
    EXPECT_TRUE(less({0x80, 0}, {0x41, 0}));
    Font& source = NewFont();
    source.m_KerningValues = {{{0x41, 0x56}, -1.5f}};
    FileRoundTrip files;
    Font* font = files.Load(source);
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(font->GetKerningValues().size(), 1u);
    EXPECT_FLOAT_EQ(font->GetKerningValues()[0].second, -1.5f);
}

TEST(Font, ADynamicFontLoadsButHasNoGlyphs)
{
    Font& source = NewFont();
    source.m_GridFont = false;
    // The field that selects upper or lower case also carries the mark of a dynamic font.
    source.m_ConvertCase = Font::kDynamicFont;
    source.m_CharacterRects = {Glyph('x', 6)};
    FileRoundTrip files;
    // The capture has to be open before the load, because the messages are logged while the font
    // is being loaded.
    LogCapture log;
    Font* font = files.Load(source);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(log.Contains("Font does not contain font names!"));
    EXPECT_TRUE(log.Contains("Dynamic Font Rendering is not supported on this platform!"));
    // No names were stored, so the font falls back to a single default name.
    ASSERT_EQ(font->GetFontNames().size(), 1u);
    EXPECT_EQ(font->GetFontNames()[0], "Arial");
    // The record for 'x' was in the file, yet a dynamic font does not answer from it.
    EXPECT_FALSE(font->HasCharacter('x'));
    EXPECT_FLOAT_EQ(font->GetCharacterWidth('x'), 0.0f);
    // Names are only for dynamic fonts.
    Font& plain = NewFont();
    // This font comes straight from Reset and is not dynamic, so the call is refused and the list
    // stays empty.
    plain.SetFontNames({"Other"});
    EXPECT_TRUE(log.Contains("Font.names can only be set for dynamic fonts."));
    EXPECT_TRUE(plain.GetFontNames().empty());
}
