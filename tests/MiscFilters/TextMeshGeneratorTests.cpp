// The 3-D text layout over the small test font: the block's lines, width and anchor, glyph quads
// with their uv and indices, whitespace slots, kerning, alignment, tab stops, rounding, and the clip of
// a text too long for 16-bit indices.
#include "Runtime/GUI/TextMeshGenerator.h"
#include "tests/MiscFilters/MiscFiltersTestSupport.h"
#include "tests/Support/LogCapture.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
struct Layout
{
    std::vector<TextMeshGenerator::Vertex> vertices;
    std::vector<uint16_t> indices;
    AABB box;
};

TextMeshGenerator Generator(const std::string& text, int anchor = 0, int alignment = 0)
{
    TextMeshGenerator generator;
    generator.SetFont(&TestFont());
    generator.SetText(text);
    generator.m_LineSpacing = 1.0f;
    generator.m_TabSize = 16.0f;
    generator.m_Anchor = static_cast<int16_t>(anchor);
    generator.m_Alignment = static_cast<int16_t>(alignment);
    return generator;
}

Layout Generate(TextMeshGenerator generator)
{
    Layout layout;
    layout.vertices.resize(generator.m_Text.size() * 4);
    layout.indices.resize(generator.m_Text.size() * 6);
    int vertexCount = -1, indexCount = -1;
    generator.Generate(layout.vertices.data(), layout.indices.data(), vertexCount, indexCount, layout.box);
    layout.vertices.resize(static_cast<size_t>(vertexCount));
    layout.indices.resize(static_cast<size_t>(indexCount));
    return layout;
}

// The left edge of the quad of the glyph at unit `unit` (its first corner's x).
float GlyphLeft(const Layout& layout, int unit)
{
    return layout.vertices[static_cast<size_t>(unit) * 4].position.x;
}
} // namespace

TEST(TextMeshGenerator, TheBlockCountsLinesAndTheAnchorPlacesIt)
{
    const struct
    {
        const char* text;
        int anchor;
        Vector3f min, max;
    } cases[] = {
        {"", 0, Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
        {"AB", 0, Vector3f(0, -20, 0), Vector3f(20, 0, 0)},
        {"A\n", 0, Vector3f(0, -20, 0), Vector3f(10, 0, 0)},
        {"A\nB", 0, Vector3f(0, -40, 0), Vector3f(10, 0, 0)},
        {"AB\nC", 4, Vector3f(-10, -20, 0), Vector3f(10, 20, 0)},
        {"AB\nC", 8, Vector3f(-20, 0, 0), Vector3f(0, 40, 0)},
        {"AB", 2, Vector3f(-20, -20, 0), Vector3f(0, 0, 0)},
        // Anchors outside 0..8 act as the upper left.
        {"AB", 12, Vector3f(0, -20, 0), Vector3f(20, 0, 0)},
    };
    for (const auto& c : cases)
    {
        TextMeshGenerator generator = Generator(c.text, c.anchor);
        AABB box;
        generator.CalculateBoundingBox(box);
        EXPECT_EQ(box.GetMin(), c.min) << c.text << " anchor " << c.anchor;
        EXPECT_EQ(box.GetMax(), c.max) << c.text << " anchor " << c.anchor;
        EXPECT_EQ(Generate(generator).box, box) << c.text;
    }
}

TEST(TextMeshGenerator, GlyphsAreQuadsWithTheirUvAndTwoTrianglesEach)
{
    const Layout layout = Generate(Generator("AB"));
    ASSERT_EQ(layout.vertices.size(), 8u);
    const float corners[4][4] = {
        {1, -16, 0.25f, 0.5625f}, {9, -16, 0.375f, 0.5625f}, {9, -2, 0.375f, 0.5f}, {1, -2, 0.25f, 0.5f}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(layout.vertices[k].position, Vector3f(corners[k][0], corners[k][1], 0)) << k;
        EXPECT_FLOAT_EQ(layout.vertices[k].uv.x, corners[k][2]) << k;
        EXPECT_FLOAT_EQ(layout.vertices[k].uv.y, corners[k][3]) << k;
    }
    EXPECT_EQ(GlyphLeft(layout, 1), 11.0f);
    EXPECT_EQ(layout.indices, (std::vector<uint16_t>{1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4}));

    // A flipped glyph exchanges the uv of its first and third corners.
    const Layout flipped = Generate(Generator("F"));
    EXPECT_FLOAT_EQ(flipped.vertices[0].uv.x, 0.375f);
    EXPECT_FLOAT_EQ(flipped.vertices[0].uv.y, 0.5f);
    EXPECT_FLOAT_EQ(flipped.vertices[2].uv.x, 0.25f);
    EXPECT_FLOAT_EQ(flipped.vertices[2].uv.y, 0.5625f);
}

TEST(TextMeshGenerator, PenPositionsOfWhitespaceKerningAlignmentAndTabs)
{
    const struct
    {
        const char* text;
        int alignment;
        int unit;
        float left;
    } cases[] = {
        {"A B", 0, 2, 16},     // a space advances 5 and owns four vertices at the pen
        {"AV", 0, 1, 8},       // kerned by -3
        {"AB\nC", 1, 3, 6},    // centred: the short line moves by half the difference
        {"AB\nC", 2, 3, 11},   // right: by all of it
        {"A  \nBC", 1, 0, 6},  // trailing spaces do not count towards the line's width
        {"A\tB", 0, 2, 17},    // a tab moves to the next stop, 16
        {"A\tB\tC", 0, 4, 33}, // the pen at 26 moves to 32
        {"AB\tC", 0, 3, 33},   // 20 is not a stop of 16: the next one is 32
    };
    for (const auto& c : cases)
    {
        const Layout layout = Generate(Generator(c.text, 0, c.alignment));
        EXPECT_EQ(layout.vertices.size(), std::string(c.text).size() * 4) << c.text;
        EXPECT_EQ(GlyphLeft(layout, c.unit), c.left) << c.text;
    }
    // A pen exactly on a stop moves on to the next one.
    TextMeshGenerator generator = Generator("");
    EXPECT_EQ(generator.CalculateTabPosition(32.0f), 48.0f);
    EXPECT_EQ(generator.CalculateTabPosition(-1.0f), 0.0f);
    // The space writes no indices: its four vertices sit at the pen on the baseline.
    const Layout spaced = Generate(Generator("A B"));
    EXPECT_EQ(spaced.indices.size(), 12u);
    for (int k = 4; k < 8; ++k)
        EXPECT_EQ(spaced.vertices[k].position, Vector3f(10, 0, 0));
    int next = 0;
    EXPECT_EQ(Generator("A\tB").CalculateLineLength(0, next), 26.0f);
    EXPECT_EQ(next, 4);
}

TEST(TextMeshGenerator, PixelCorrectRoundsPositionsAndThePen)
{
    TextMeshGenerator generator = Generator("AA");
    generator.m_CharacterSize = 0.55f;
    generator.m_PixelCorrect = true;
    const Layout layout = Generate(generator);
    // 0.55 -> 1, 0.55 + 4.4 -> 5; the pen 5.5 -> 6, the second glyph 6.55 -> 7.
    EXPECT_EQ(layout.vertices[0].position.x, 1.0f);
    EXPECT_EQ(layout.vertices[1].position.x, 5.0f);
    EXPECT_EQ(GlyphLeft(layout, 1), 7.0f);
    EXPECT_EQ(layout.vertices[0].position.y, std::floor(-16.0f * 0.55f + 0.5f));
}

// A GUI text draws its quads without the box, measuring the block only where its size places them:
// they are Generate's quads for every anchor, alignment, rounding and scale (glyphs, kerning, a glyph
// the font lacks, whitespace, lines), and a size the font reports as an override is reported as often.
TEST(TextMeshGenerator, QuadsDrawnWithoutTheBoxAreGeneratesQuads)
{
    const struct
    {
        const char* text;
        int anchor, alignment;
        bool pixelCorrect;
        float scale;
        int fontSize;
    } cases[] = {
        {"AV B", 0, 0, false, 1.0f, 0},     {"AB\nC", 4, 1, false, 1.0f, 0},
        {"AB\nC", 8, 2, true, 0.55f, 0},    {"A\tB  \nCF", 2, 0, true, 1.0f, 0},
        {"AB\nCD\n", 3, 0, false, 0.1f, 0}, {"A\xD0\x96V", 0, 0, true, 1.0f, 0},
        {"AV\nB", 0, 1, true, 1.0f, 12},    {"AV\nB", 7, 0, false, 1.0f, 12},
    };
    for (const auto& c : cases)
    {
        TextMeshGenerator generator = Generator(c.text, c.anchor, c.alignment);
        generator.m_PixelCorrect = c.pixelCorrect;
        generator.m_CharacterSize = c.scale;
        generator.m_FontSize = c.fontSize;
        LogCapture generateLog;
        const Layout full = Generate(generator);
        const size_t generateReports = generateLog.Size();
        LogCapture quadsLog;
        Layout quads;
        quads.vertices.resize(generator.m_Text.size() * 4);
        quads.indices.resize(generator.m_Text.size() * 6);
        int vertexCount = -1, indexCount = -1;
        generator.GenerateQuads(quads.vertices.data(), quads.indices.data(), vertexCount, indexCount);
        ASSERT_EQ(static_cast<size_t>(vertexCount), full.vertices.size()) << c.text;
        ASSERT_EQ(static_cast<size_t>(indexCount), full.indices.size()) << c.text;
        for (int k = 0; k < vertexCount; ++k)
        {
            EXPECT_EQ(quads.vertices[k].position, full.vertices[k].position) << c.text << " vertex " << k;
            EXPECT_EQ(quads.vertices[k].uv, full.vertices[k].uv) << c.text << " vertex " << k;
        }
        quads.indices.resize(static_cast<size_t>(indexCount));
        EXPECT_EQ(quads.indices, full.indices) << c.text;
        EXPECT_EQ(quadsLog.Size(), generateReports) << c.text;
        EXPECT_EQ(generateReports != 0, c.fontSize != 0) << c.text;
    }
}

TEST(TextMeshGenerator, ATextTooLongForSixteenBitIndicesIsClippedWithOneLine)
{
    LogCapture log;
    TextMeshGenerator generator = Generator(std::string(TextMeshGenerator::kMaxCharacters + 1, 'A'));
    EXPECT_EQ(generator.m_Text.size(), static_cast<size_t>(TextMeshGenerator::kMaxCharacters));
    EXPECT_EQ(log.Size(), 1u);
    const Layout layout = Generate(generator);
    EXPECT_EQ(layout.vertices.size(), 4u * TextMeshGenerator::kMaxCharacters);
    EXPECT_EQ(layout.indices.back(), 4u * TextMeshGenerator::kMaxCharacters - 4u);

    Generator(std::string(TextMeshGenerator::kMaxCharacters, 'A'));
    EXPECT_EQ(log.Size(), 1u) << "a text that fits is not clipped";
}
