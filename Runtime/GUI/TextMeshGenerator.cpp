/*
 * Turns a text into textured glyph quads, with y growing upward. Both generate calls have the font
 * cache the text's characters first, then place the block by its anchor and walk the text with a
 * pen that writes vertices and indices. Measuring and writing share the helpers for advance, tabs
 * and line height, so a change to one of them moves the box and the quads together. The public
 * fields are read afresh at each call, so they must be set beforehand.
 */
#include "Runtime/GUI/TextMeshGenerator.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/TextLayoutShared.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/UTF8.h"

#include <algorithm>
#include <cmath>

namespace
{
const uint16_t kNewline = 10, kTab = 9, kSpace = 32;
}

void TextMeshGenerator::SetText(const std::string& utf8)
{
    m_Text.clear();
    ConvertUTF8toUTF16(utf8, m_Text);
    // The limit counts UTF-16 units, so a character stored as a surrogate pair uses two of them.
    if (m_Text.size() > static_cast<size_t>(kMaxCharacters))
    {
        m_Text.resize(kMaxCharacters);
        QUELT_LOG("Text is longer than 16383 characters: only the first 16383 are laid out", __FILE__,
                  kLogModeWarning);
    }
}

void TextMeshGenerator::SetFont(Font* font)
{
    m_Font = font != nullptr ? font : GetDefaultTextFont();
}

Font* TextMeshGenerator::GetFont() const
{
    // Resolved at each call, because m_Font is null until SetFont has stored a font, and SetFont
    // itself stores null when the built-in one is not found.
    return m_Font != nullptr ? m_Font : GetDefaultTextFont();
}

float TextMeshGenerator::Advance(unsigned character) const
{
    // The result already includes the character scale; callers must not multiply by it again.
    return GetFont()->GetCharacterWidth(character, m_FontSize, static_cast<unsigned>(m_FontStyle)) *
           m_CharacterSize;
}

float TextMeshGenerator::CalculateLineHeight() const
{
    return m_LineSpacing * GetFont()->GetLineSpacing(m_FontSize) * m_CharacterSize;
}

float TextMeshGenerator::CalculateTabPosition(float x) const
{
    return CalculateTabStop(x, m_TabSize);
}

// Keeps two sums: `committed` reaches to the end of the last visible character, `pending` holds
// the blanks since then. The next glyph moves `pending` into `committed`, so inner blanks count
// and trailing ones drop out.
float TextMeshGenerator::CalculateLineLength(int start, int& nextStart) const
{
    const int length = static_cast<int>(m_Text.size());
    // An empty line still moves `nextStart` on by one, without which the loop in MeasureBlock
    // would never end.
    if (start >= length || m_Text[start] == kNewline)
    {
        nextStart = start + 1;
        return 0.0f;
    }
    float committed = 0.0f, pending = 0.0f;
    int i = start;
    for (; i < length && m_Text[i] != kNewline; ++i)
    {
        // A tab replaces the pending blanks by the distance to its stop: with stops 40 apart, 50
        // committed and 10 pending, the stop after 60 is 80, so `pending` becomes 30.
        const uint16_t c = m_Text[i];
        if (c == kSpace)
            pending += Advance(kSpace);
        else if (c == kTab)
            pending = CalculateTabPosition(committed + pending) - committed;
        else
        {
            committed += pending + Advance(c);
            pending = 0.0f;
        }
    }
    nextStart = i + 1;
    return committed;
}

// Takes the widest line and counts lines until the start index reaches the text's end. A closing
// newline therefore adds no line: "a\n" has one line, "a\n\nb" three, and the empty text none,
// with height 0.
TextMeshGenerator::Block TextMeshGenerator::MeasureBlock() const
{
    Block block;
    int lines = 0;
    const int length = static_cast<int>(m_Text.size());
    for (int start = 0; start < length; ++lines)
    {
        int next = start;
        block.width = std::max(block.width, CalculateLineLength(start, next));
        start = next;
    }
    block.height = CalculateLineHeight() * static_cast<float>(lines);
    const int anchor = m_Anchor >= 0 && m_Anchor <= 8 ? m_Anchor : 0;
    // The start is the block's upper left corner. Anchor 5 is column 2, row 1: x0 = -width and y0
    // = height / 2, so the block ends at x = 0 and is centred vertically on the origin.
    const float columns[3] = {0.0f, -block.width * 0.5f, -block.width};
    const float rows[3] = {0.0f, block.height * 0.5f, block.height};
    block.x0 = columns[anchor % 3];
    block.y0 = rows[anchor / 3];
    return block;
}

// Uses the same size and style as the later glyph lookups, and has to run before the block is
// measured or any quad is written.
void TextMeshGenerator::PrimeFont()
{
    GetFont()->CacheFontForText(m_Text.data(), static_cast<int>(m_Text.size()), m_FontSize,
                                static_cast<unsigned>(m_FontStyle));
}

namespace
{
// The block hangs down from (x0, y0), hence the subtraction for the lower edge. The box is passed
// as centre and half size and has no depth.
AABB BlockBox(float x0, float y0, float width, float height, float z)
{
    const Vector3f min(x0, y0 - height, z), max(x0 + width, y0, z);
    return AABB((min + max) * 0.5f, (max - min) * 0.5f);
}
} // namespace

void TextMeshGenerator::CalculateBoundingBox(AABB& box)
{
    PrimeFont();
    const Block block = MeasureBlock();
    box = BlockBox(block.x0, block.y0, block.width, block.height, m_OffsetZ);
}

Vector3f TextMeshGenerator::RoundVertex(const Vector3f& vertex, bool round)
{
    if (!round)
        return vertex;
    // Halves go up, also below zero: 2.5 becomes 3 and -2.5 becomes -2.
    return Vector3f(std::floor(vertex.x + 0.5f), std::floor(vertex.y + 0.5f), vertex.z);
}

void TextMeshGenerator::Generate(Vertex* vertices, uint16_t* indices, int& vertexCount, int& indexCount,
                                 AABB& box)
{
    PrimeFont();
    const Block block = MeasureBlock();
    // The box comes from advances and line heights alone, so a glyph rectangle that reaches beyond
    // them is not covered.
    box = BlockBox(block.x0, block.y0, block.width, block.height, m_OffsetZ);
    WriteQuads(block, vertices, indices, vertexCount, indexCount);
}

void TextMeshGenerator::GenerateQuads(Vertex* vertices, uint16_t* indices, int& vertexCount, int& indexCount)
{
    PrimeFont();
    // The block's size places the block by any anchor but upper left and the lines by centre or right
    // alignment; measuring also makes the font's override reports, which come at every lookup.
    const Font& font = *GetFont();
    // When measuring is skipped the block stays all zero, which is the very start that the upper
    // left anchor gives; left alignment never reads the width.
    Block block;
    if ((m_Anchor >= 1 && m_Anchor <= 8) || m_Alignment == 1 || m_Alignment == 2 ||
        font.ReportsOverride(m_FontSize, static_cast<unsigned>(m_FontStyle)))
        block = MeasureBlock();
    WriteQuads(block, vertices, indices, vertexCount, indexCount);
}

void TextMeshGenerator::WriteQuads(const Block& block, Vertex* vertices, uint16_t* indices, int& vertexCount,
                                   int& indexCount) const
{
    const Font& font = *GetFont();
    // A font that is not a grid font asked as stored (which reports no override) is read straight from
    // its glyph table; the loop is made for each case, so that a glyph pays for none of the others.
    const bool stored =
        !font.GetGridFont() && (m_FontSize == 0 || m_FontSize == font.GetFontSize()) && m_FontStyle == 0;
    // Grid fonts are never rounded, even with m_PixelCorrect set.
    const bool round = m_PixelCorrect && !font.GetGridFont();
    if (stored)
        round ? WriteQuadsOf<true, true>(block, font, vertices, indices, vertexCount, indexCount)
              : WriteQuadsOf<true, false>(block, font, vertices, indices, vertexCount, indexCount);
    else
        round ? WriteQuadsOf<false, true>(block, font, vertices, indices, vertexCount, indexCount)
              : WriteQuadsOf<false, false>(block, font, vertices, indices, vertexCount, indexCount);
}

// Each unit takes four vertices in text order, so unit i starts at vertex 4 * i and a caller can
// find its quad without a table. Blanks keep that numbering by writing vertices that no index
// refers to.
template <bool kStored, bool kRound>
void TextMeshGenerator::WriteQuadsOf(const Block& block, const Font& font, Vertex* vertices,
                                     uint16_t* indices, int& vertexCount, int& indexCount) const
{
    const bool kerning = !font.GetKerningValues().empty();
    // A font that reports size or style overrides does so at every lookup: then each line is measured
    // again and each glyph's rectangles and advance are looked up apart, as the layout is specified;
    // otherwise a left-aligned line is not measured again and each glyph is looked up once.
    const bool reported = !kStored && font.ReportsOverride(m_FontSize, static_cast<unsigned>(m_FontStyle));
    const bool measureLines = m_Alignment == 1 || m_Alignment == 2 || reported;
    const float lineHeight = CalculateLineHeight();
    // Kept in locals: the compiler cannot tell the vertex stores from this generator's fields.
    const float scale = m_CharacterSize;
    const bool scaled = scale != 1.0f;
    const float z = m_OffsetZ;
    const uint16_t* text = m_Text.data();
    const int length = static_cast<int>(m_Text.size());
    int vertexEnd = 0, indexEnd = 0;
    Vector3f pen(block.x0, block.y0, z);

    auto whitespace = [&](const Vector3f& at)
    {
        const Vector3f position = RoundVertex(at, kRound);
        for (int k = 0; k < 4; ++k)
            vertices[vertexEnd + k] = Vertex{position, Vector2f(0.0f, 0.0f)};
        vertexEnd += 4;
    };

    bool lineStart = true;
    for (int i = 0; i < length; ++i)
    {
        const uint16_t c = text[i];
        if (lineStart && measureLines)
        {
            int next = i;
            const float lineWidth = CalculateLineLength(i, next);
            if (m_Alignment == 1)
                pen.x += (block.width - lineWidth) * 0.5f;
            else if (m_Alignment == 2)
                pen.x += block.width - lineWidth;
        }
        lineStart = false;
        // The first test settles ordinary characters at once. Control codes other than tab and
        // newline are looked up as glyphs too.
        if (c > kSpace || (c != kSpace && c != kTab && c != kNewline))
        {
            Rectf vert, uv;
            bool flipped = false;
            float width = 0.0f;
            if (kStored)
                font.GetStoredCharacterLayout(c, vert, uv, flipped, width);
            else if (reported)
                font.GetCharacterRenderInfo(c, m_FontSize, static_cast<unsigned>(m_FontStyle), vert, uv,
                                            flipped);
            else
                font.GetCharacterLayout(c, m_FontSize, static_cast<unsigned>(m_FontStyle), vert, uv, flipped,
                                        width);
            if (scaled)
            {
                // Only the rectangle is scaled here; `width` stays unscaled until the pen moves,
                // and kerning is scaled where it is added.
                vert.x *= scale;
                vert.y *= scale;
                vert.width *= scale;
                vert.height *= scale;
            }
            if (kerning && i > 0)
            {
                // The shift stays in the pen, so it moves the rest of the line as well as this
                // glyph.
                if (const float* value = FindKerningValue(font, text[i - 1], c))
                    pen.x += scale * *value;
            }
            float left = pen.x + vert.x, right = left + vert.width;
            float bottom = pen.y + vert.y, top = bottom + vert.height;
            if (kRound) // each corner rounded as RoundVertex rounds it, each edge once
            {
                left = std::floor(left + 0.5f);
                right = std::floor(right + 0.5f);
                bottom = std::floor(bottom + 0.5f);
                top = std::floor(top + 0.5f);
            }
            Vertex* quad = vertices + vertexEnd;
            // Corners run lower left, lower right, upper right, upper left; the lower ones take
            // the far v edge of the texture rectangle.
            quad[0] = Vertex{Vector3f(left, bottom, z), Vector2f(uv.x, uv.y + uv.height)};
            quad[1] = Vertex{Vector3f(right, bottom, z), Vector2f(uv.x + uv.width, uv.y + uv.height)};
            quad[2] = Vertex{Vector3f(right, top, z), Vector2f(uv.x + uv.width, uv.y)};
            quad[3] = Vertex{Vector3f(left, top, z), Vector2f(uv.x, uv.y)};
            // Exchanging corners 0 and 2 mirrors the texture across the diagonal through 1 and 3,
            // which turns a glyph that lies on its side in the texture.
            if (flipped)
                std::swap(quad[0].uv, quad[2].uv);
            // Fits 16 bits as long as m_Text holds no more than SetText keeps: the last possible
            // quad starts at 16382 * 4 = 65528.
            const uint16_t b = static_cast<uint16_t>(vertexEnd);
            uint16_t* triangle = indices + indexEnd;
            triangle[0] = static_cast<uint16_t>(b + 1);
            triangle[1] = static_cast<uint16_t>(b + 2);
            triangle[2] = b;
            triangle[3] = static_cast<uint16_t>(b + 2);
            triangle[4] = static_cast<uint16_t>(b + 3);
            triangle[5] = b;
            vertexEnd += 4;
            indexEnd += 6;
            // Advance is scaled already, while the looked-up width is not.
            pen.x += reported ? Advance(c) : width * scale;
            if (kRound)
                pen.x = std::floor(pen.x + 0.5f);
        }
        else if (c == kSpace)
        {
            whitespace(pen);
            pen.x += Advance(kSpace);
        }
        else if (c == kTab)
        {
            // Stops count from the block's left edge, not from the aligned start of the line. The
            // tab's vertices sit at the stop, whereas a space's sit where it begins.
            pen.x = block.x0 + CalculateTabPosition(pen.x - block.x0);
            whitespace(pen);
        }
        else
        {
            // The newline's vertices land at the start of the next line, before that line's
            // alignment shift, which the next unit applies.
            pen = Vector3f(block.x0, pen.y - lineHeight, z);
            whitespace(pen);
            lineStart = true;
        }
    }
    vertexCount = vertexEnd;
    indexCount = indexEnd;
}
