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
    return m_Font != nullptr ? m_Font : GetDefaultTextFont();
}

float TextMeshGenerator::Advance(unsigned character) const
{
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

float TextMeshGenerator::CalculateLineLength(int start, int& nextStart) const
{
    const int length = static_cast<int>(m_Text.size());
    if (start >= length || m_Text[start] == kNewline)
    {
        nextStart = start + 1;
        return 0.0f;
    }
    float committed = 0.0f, pending = 0.0f;
    int i = start;
    for (; i < length && m_Text[i] != kNewline; ++i)
    {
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
    const float columns[3] = {0.0f, -block.width * 0.5f, -block.width};
    const float rows[3] = {0.0f, block.height * 0.5f, block.height};
    block.x0 = columns[anchor % 3];
    block.y0 = rows[anchor / 3];
    return block;
}

void TextMeshGenerator::PrimeFont()
{
    GetFont()->CacheFontForText(m_Text.data(), static_cast<int>(m_Text.size()), m_FontSize,
                                static_cast<unsigned>(m_FontStyle));
}

namespace
{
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
    return Vector3f(std::floor(vertex.x + 0.5f), std::floor(vertex.y + 0.5f), vertex.z);
}

void TextMeshGenerator::Generate(Vertex* vertices, uint16_t* indices, int& vertexCount, int& indexCount,
                                 AABB& box)
{
    PrimeFont();
    const Block block = MeasureBlock();
    box = BlockBox(block.x0, block.y0, block.width, block.height, m_OffsetZ);
    vertexCount = 0;
    indexCount = 0;
    Font& font = *GetFont();
    const bool round = m_PixelCorrect && !font.GetGridFont();
    const bool kerning = !font.GetKerningValues().empty();
    const float lineHeight = CalculateLineHeight();
    Vector3f pen(block.x0, block.y0, m_OffsetZ);

    auto whitespace = [&](const Vector3f& at)
    {
        const Vector3f position = RoundVertex(at, round);
        for (int k = 0; k < 4; ++k)
            vertices[vertexCount + k] = Vertex{position, Vector2f(0.0f, 0.0f)};
        vertexCount += 4;
    };

    const int length = static_cast<int>(m_Text.size());
    bool lineStart = true;
    for (int i = 0; i < length; ++i)
    {
        const uint16_t c = m_Text[i];
        if (lineStart)
        {
            int next = i;
            const float lineWidth = CalculateLineLength(i, next);
            if (m_Alignment == 1)
                pen.x += (block.width - lineWidth) * 0.5f;
            else if (m_Alignment == 2)
                pen.x += block.width - lineWidth;
            lineStart = false;
        }
        if (c == kSpace)
        {
            whitespace(pen);
            pen.x += Advance(kSpace);
        }
        else if (c == kTab)
        {
            pen.x = block.x0 + CalculateTabPosition(pen.x - block.x0);
            whitespace(pen);
        }
        else if (c == kNewline)
        {
            pen = Vector3f(block.x0, pen.y - lineHeight, m_OffsetZ);
            whitespace(pen);
            lineStart = true;
        }
        else
        {
            Rectf vert, uv;
            bool flipped = false;
            font.GetCharacterRenderInfo(c, m_FontSize, static_cast<unsigned>(m_FontStyle), vert, uv, flipped);
            vert.x *= m_CharacterSize;
            vert.y *= m_CharacterSize;
            vert.width *= m_CharacterSize;
            vert.height *= m_CharacterSize;
            if (kerning && i > 0)
            {
                if (const float* value = FindKerningValue(font, m_Text[i - 1], c))
                    pen.x += m_CharacterSize * *value;
            }
            const float left = pen.x + vert.x, right = left + vert.width;
            const float bottom = pen.y + vert.y, top = bottom + vert.height;
            Vertex* quad = vertices + vertexCount;
            quad[0] = Vertex{RoundVertex(Vector3f(left, bottom, m_OffsetZ), round),
                             Vector2f(uv.x, uv.y + uv.height)};
            quad[1] = Vertex{RoundVertex(Vector3f(right, bottom, m_OffsetZ), round),
                             Vector2f(uv.x + uv.width, uv.y + uv.height)};
            quad[2] =
                Vertex{RoundVertex(Vector3f(right, top, m_OffsetZ), round), Vector2f(uv.x + uv.width, uv.y)};
            quad[3] = Vertex{RoundVertex(Vector3f(left, top, m_OffsetZ), round), Vector2f(uv.x, uv.y)};
            if (flipped)
                std::swap(quad[0].uv, quad[2].uv);
            const uint16_t b = static_cast<uint16_t>(vertexCount);
            const uint16_t triangles[6] = {static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2), b,
                                           static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3), b};
            std::copy(triangles, triangles + 6, indices + indexCount);
            vertexCount += 4;
            indexCount += 6;
            pen.x += Advance(c);
            if (round)
                pen.x = std::floor(pen.x + 0.5f);
        }
    }
}
