// Runtime/GUI/TextMeshGenerator.h
// One-shot layout of a text in object space for 3-D text (x right, y up, every vertex on the plane
// z = offset z). Its user sets the fields, then asks for the text block's box or for the glyph quads,
// written into arrays the user provides: 4 vertices for every UTF-16 unit (space, tab and newline write
// four equal vertices at the pen and no indices) and 6 indices per glyph. Lines break at newlines only;
// each line sits in the widest one by the alignment, and the anchor places the whole block relative to
// the origin. Glyphs come from a bitmap font, the built-in "Arial.ttf" when none is set.
//
// Vertex indices are 16 bits, so SetText keeps at most kMaxCharacters units (4 x 16,383 vertices stay
// within a mesh's 65,535) and logs one line when it clips. Main thread only.
#pragma once
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <string>
#include <vector>

class Font;

class TextMeshGenerator
{
public:
    static constexpr int kMaxCharacters = 16383;

    struct Vertex
    {
        Vector3f position;
        Vector2f uv;
    };

    // Zero fields, character scale 1.
    TextMeshGenerator() = default;

    // UTF-8 in (a text holding an illegal sequence converts to the empty text).
    void SetText(const std::string& utf8);
    // Null stores the built-in font.
    void SetFont(Font* font);
    Font* GetFont() const;

    // Line spacing x the font's line spacing at the font size x the character scale.
    float CalculateLineHeight() const;
    // The next tab stop strictly after x.
    float CalculateTabPosition(float x) const;
    // The width of the line starting at `start` (trailing spaces and tabs and kerning not counted);
    // `nextStart` is the index just past its newline (the text length + 1 at the end).
    float CalculateLineLength(int start, int& nextStart) const;
    void CalculateBoundingBox(AABB& box);
    // Needs room for 4 vertices and 6 indices per unit of the text.
    void Generate(Vertex* vertices, uint16_t* indices, int& vertexCount, int& indexCount, AABB& box);
    // The same quads without the box, for a caller that draws them only: the block is measured only
    // where its size places them.
    void GenerateQuads(Vertex* vertices, uint16_t* indices, int& vertexCount, int& indexCount);
    // With the flag, x and y rounded to whole units; z unchanged.
    static Vector3f RoundVertex(const Vector3f& vertex, bool round);

    float m_OffsetZ = 0.0f;
    int16_t m_Alignment = 0; // 0 left, 1 centre, 2 right
    int16_t m_Anchor = 0;    // 0..8 upper left to lower right, row by row; others act as 0
    float m_CharacterSize = 1.0f;
    float m_LineSpacing = 0.0f;
    float m_TabSize = 0.0f; // distance between stops, in layout units
    bool m_PixelCorrect = false;
    int m_FontSize = 0;
    int m_FontStyle = 0;
    std::vector<uint16_t> m_Text;

private:
    struct Block
    {
        float width = 0.0f;
        float height = 0.0f;
        float x0 = 0.0f;
        float y0 = 0.0f;
    };
    Block MeasureBlock() const;
    void WriteQuads(const Block& block, Vertex* vertices, uint16_t* indices, int& vertexCount,
                    int& indexCount) const;
    template <bool kStored, bool kRound>
    void WriteQuadsOf(const Block& block, const Font& font, Vertex* vertices, uint16_t* indices,
                      int& vertexCount, int& indexCount) const;
    void PrimeFont();
    float Advance(unsigned character) const;

    Font* m_Font = nullptr;
};
