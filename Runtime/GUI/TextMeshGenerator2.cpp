/*
 * Lays out text with y growing downward into hidden meshes and caches the results, one entry for
 * each combination of text, font and layout settings. Get finds an entry or builds one through
 * Generate, which fills the mesh, the cursor positions and the extent in one pass, wrapping words
 * as it goes. Lines are stored relative to x = 0 by their alignment, and GetTextOffset supplies
 * the shift into a given rectangle for cursor queries. A reference from Get is valid only until
 * Flush or GarbageCollect removes its entry.
 */
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/DrawUtil.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/TextLayoutShared.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <memory>

// The column of each anchor: 0 left, 1 centre, 2 right.
const int kTextAnchorToAlignment[9] = {0, 1, 2, 0, 1, 2, 0, 1, 2};

namespace
{
// One slot more than the units is needed for the text's end: 16383 slots of 4 vertices make 65532,
// which 16-bit indices can still address.
const int kMaxLayoutUnits = 16382;
const int kUnusedFramesBeforeRelease = 6;

// Never destroyed at exit: by then the object system has freed the layouts' meshes, so entries still
// cached (nothing flushed them) must not destroy them again.
std::vector<std::unique_ptr<TextMeshGenerator2>>& s_Generators =
    *new std::vector<std::unique_ptr<TextMeshGenerator2>>();

float Round(float v)
{
    return std::floor(v + 0.5f);
}
} // namespace

TextMeshGenerator2& TextMeshGenerator2::Get(const UTF16String& text, Font* font, int anchor, float wrapWidth,
                                            float tabSize, int fontSize, int fontStyle)
{
    if (font == nullptr)
        font = GetDefaultTextFont();
    bool droppedOverride = false;
    // Size and style are zeroed before the search, so requests that differ only in them share one
    // entry for such a font. The warning waits until an entry is really built and does not repeat
    // on every hit.
    if (font != nullptr && !font->IsDynamic())
    {
        droppedOverride = fontSize != 0 || fontStyle != 0;
        fontSize = 0;
        fontStyle = 0;
    }
    const int fontID = font ? font->GetInstanceID() : 0;
    for (const std::unique_ptr<TextMeshGenerator2>& entry : s_Generators)
    {
        TextMeshGenerator2& g = *entry;
        // Anchor 9 accepts an entry with any anchor; if none matches, the new entry gets anchor 0.
        // Widths and tab sizes must be exactly equal, and the text is compared last.
        if (g.m_Font.GetInstanceID() == fontID && g.m_WrapWidth == wrapWidth && g.m_TabSize == tabSize &&
            g.m_FontSize == fontSize && g.m_FontStyle == fontStyle && (anchor == 9 || g.m_Anchor == anchor) &&
            g.m_Text == text)
        {
            g.m_LastUsedFrame = GetFrameCountOrZero();
            return g;
        }
    }
    if (droppedOverride)
        QUELT_LOG("Font size and style overrides are only supported for dynamic fonts.", __FILE__,
                  kLogModeWarning);
    // The vector holds pointers, so its growth does not move the generators and earlier references
    // survive further calls of Get.
    s_Generators.push_back(std::unique_ptr<TextMeshGenerator2>(new TextMeshGenerator2(
        text, font, anchor == 9 ? 0 : anchor, wrapWidth, tabSize, fontSize, fontStyle)));
    s_Generators.back()->Generate();
    return *s_Generators.back();
}

TextMeshGenerator2::TextMeshGenerator2(const UTF16String& text, Font* font, int anchor, float wrapWidth,
                                       float tabSize, int fontSize, int fontStyle)
    : m_WrapWidth(wrapWidth), m_Anchor(anchor), m_TabSize(tabSize), m_Font(font), m_FontSize(fontSize),
      m_FontStyle(fontStyle), m_Text(text)
{
}

// The entry owns its mesh. One that was destroyed elsewhere reads as null and is skipped.
TextMeshGenerator2::~TextMeshGenerator2()
{
    if (Mesh* mesh = m_Mesh)
        DestroySingleObject(mesh);
}

Font* TextMeshGenerator2::GetFont() const
{
    Font* font = m_Font;
    return font ? font : GetDefaultTextFont();
}

Mesh* TextMeshGenerator2::GetMesh()
{
    // A script can find the hidden glyph mesh and destroy it: the entry lays its text out again when
    // its quads are next needed (measuring reads only the extent and the cursor positions).
    Mesh* mesh = m_Mesh;
    if (mesh == nullptr)
    {
        Generate();
        mesh = m_Mesh;
    }
    return mesh;
}

void TextMeshGenerator2::MarkUsed()
{
    m_LastUsedFrame = GetFrameCountOrZero();
}

void TextMeshGenerator2::RenderRaw(const Vorlex::ChannelAssigns& channels)
{
    MarkUsed();
    // Still null when no font is found, because Generate then returns before it makes a mesh.
    if (Mesh* mesh = GetMesh())
        DrawUtil::DrawMeshRaw(channels, *mesh, 0);
}

void TextMeshGenerator2::Flush()
{
    s_Generators.clear();
}

void TextMeshGenerator2::GarbageCollect()
{
    const int frame = GetFrameCountOrZero();
    // Runs backwards so that erasing does not disturb the indices still to visit. An entry last
    // used in frame 10 goes in frame 16.
    for (size_t i = s_Generators.size(); i-- > 0;)
        if (frame - s_Generators[i]->m_LastUsedFrame >= kUnusedFramesBeforeRelease)
            s_Generators.erase(s_Generators.begin() + static_cast<std::ptrdiff_t>(i));
}

size_t TextMeshGenerator2::GetCacheSize()
{
    return s_Generators.size();
}

// Both slot ends are inclusive, and a last slot below the first moves nothing. Vertices and cursor
// positions must move together, or the caret would leave its glyph.
void TextMeshGenerator2::OffsetCharacters(const Vector2f& offset, int firstSlot, int lastSlot)
{
    Mesh* mesh = m_Mesh;
    if (mesh == nullptr)
        return;
    Mesh::Vertices& vertices = mesh->GetVertices();
    for (int slot = firstSlot; slot <= lastSlot; ++slot)
    {
        for (int v = 0; v < 4; ++v)
        {
            vertices[slot * 4 + v].x += offset.x;
            vertices[slot * 4 + v].y += offset.y;
        }
        m_CursorPositions[slot] += offset;
    }
}

// A line is laid out from x = 0 and shifted once when it is finished; a second call for the same
// slots would shift it twice. A right-aligned line then ends at 0, and a centred one 41 wide moves
// by Round(-20.5) = -20.
void TextMeshGenerator2::FixLineOffset(float lineWidth, int firstSlot, int lastSlot)
{
    const int alignment = kTextAnchorToAlignment[std::clamp(m_Anchor, 0, 8)];
    if (alignment == 2)
        OffsetCharacters(Vector2f(-lineWidth, 0.0f), firstSlot, lastSlot);
    else if (alignment == 1)
        OffsetCharacters(Vector2f(Round(-lineWidth * 0.5f), 0.0f), firstSlot, lastSlot);
}

// Slot i holds unit i and slot n the end of the text. Glyphs are written where the pen stands, and
// those of a word that proves too long for the line are moved afterwards rather than laid out
// again.
void TextMeshGenerator2::Generate()
{
    Font* font = GetFont();
    if (font == nullptr)
        return;
    font->CacheFontForText(m_Text.text, m_Text.length, m_FontSize, m_FontStyle);
    const int n = std::min(m_Text.length, kMaxLayoutUnits);

    Mesh* mesh = m_Mesh;
    if (mesh == nullptr)
    {
        mesh = ProduceHiddenMesh();
        m_Mesh = mesh;
    }
    else
        mesh->Clear();
    Mesh::Vertices& vertices = mesh->GetVertices();
    Mesh::UVs& uvs = mesh->GetUV();
    // Slots start as empty quads at the origin; only glyph slots receive indices.
    vertices.assign(static_cast<size_t>(4 * (n + 1)), Vector3f(0.0f, 0.0f, 0.0f));
    uvs.assign(static_cast<size_t>(4 * (n + 1)), Vector2f());
    m_CursorPositions.assign(static_cast<size_t>(n + 1), Vector2f());
    std::vector<uint16_t> indices;
    indices.reserve(static_cast<size_t>(6 * n));

    const float lineHeight = Round(font->GetLineSpacing(m_FontSize));
    const bool wrapping = m_WrapWidth != 0.0f;
    float penX = 0.0f, penY = 0.0f;
    // `lineWidth` reaches to the last visible character and `pending` holds the blanks after it.
    // `lastWordEndX` is where the blanks before the current word begin, `wordStartX` where that
    // word begins.
    float lineWidth = 0.0f, widest = 0.0f, pending = 0.0f, wordWidth = 0.0f, lastWordEndX = 0.0f,
          wordStartX = 0.0f;
    int lineStart = 0, wordStart = 0;
    auto pinVertices = [&](int slot, float x, float y)
    {
        for (int v = 0; v < 4; ++v)
            vertices[slot * 4 + v] = Vector3f(x, y, 0.0f);
    };

    // The extra pass at n closes the last line through the newline branch. The empty text thus has
    // the height of one line, and a closing newline adds another.
    for (int i = 0; i <= n; ++i)
    {
        m_CursorPositions[i] = Vector2f(penX, penY);
        const uint16_t c = i < n ? m_Text.text[i] : 0;
        if (i == n || c == '\n')
        {
            pinVertices(i, penX, penY);
            penY += lineHeight;
            // Comes after the pin, so that the newline's own slot moves with its line. Trailing
            // spaces are not in `lineWidth` and do not affect the alignment.
            FixLineOffset(lineWidth, lineStart, i);
            widest = std::max(widest, lineWidth);
            lineWidth = 0.0f;
            pending = 0.0f;
            penX = 0.0f;
            lineStart = wordStart = i + 1;
            continue;
        }
        if (c == ' ')
        {
            wordWidth = 0.0f;
            pinVertices(i, penX, penY);
            // Only the first space of a run marks the end of the word before it.
            if (pending == 0.0f)
                lastWordEndX = penX;
            wordStart = i + 1;
            const float space = font->GetCharacterWidth(' ', m_FontSize, m_FontStyle);
            penX += space;
            pending += space;
            wordStartX = penX;
            continue;
        }
        if (c == '\t')
        {
            if (pending == 0.0f)
                lastWordEndX = penX;
            const float stop = CalculateTabStop(penX, m_TabSize);
            // A stop beyond the wrap width starts a new line at its first stop: with stops 40
            // apart, a width of 100 and the pen at 90, the stop would be 120, so the pen goes to
            // 40 one line down.
            if (wrapping && stop > m_WrapWidth)
            {
                FixLineOffset(lineWidth, lineStart, i - 1);
                widest = std::max(widest, lineWidth);
                penY += lineHeight;
                penX = m_TabSize;
                lineWidth = m_TabSize;
                pending = 0.0f;
                lineStart = wordStart = i + 1;
                pinVertices(i, penX, penY);
            }
            else
            {
                penX = stop;
                // Unlike trailing spaces, a tab counts towards the line's width even when nothing
                // follows it.
                lineWidth = stop;
                pending = 0.0f;
                wordWidth = 0.0f;
                wordStartX = stop;
                wordStart = i + 1;
                pinVertices(i, stop, penY);
            }
            continue;
        }

        Rectf vert, uv;
        bool flipped = false;
        font->GetCharacterRenderInfo(c, m_FontSize, m_FontStyle, vert, uv, flipped);
        const float vx = Round(vert.x), vy = Round(vert.y), vw = Round(vert.width), vh = Round(vert.height);
        const float advance = Round(font->GetCharacterWidth(c, m_FontSize, m_FontStyle));
        if (!font->GetKerningValues().empty() && i > 0)
            if (const float* kerning = FindKerningValue(*font, m_Text.text[i - 1], c))
                penX += *kerning;
        const int b = 4 * i;
        // The font's rectangle has y upward and the layout y downward, so its y values are
        // subtracted.
        vertices[b + 0] = Vector3f(penX + vx, penY - vy, 0.0f);
        vertices[b + 1] = Vector3f(penX + vx + vw, penY - vy, 0.0f);
        vertices[b + 2] = Vector3f(penX + vx + vw, penY - (vy + vh), 0.0f);
        vertices[b + 3] = Vector3f(penX + vx, penY - (vy + vh), 0.0f);
        uvs[b + 0] = Vector2f(uv.x, uv.y + uv.height);
        uvs[b + 1] = Vector2f(uv.x + uv.width, uv.y + uv.height);
        uvs[b + 2] = Vector2f(uv.x + uv.width, uv.y);
        uvs[b + 3] = Vector2f(uv.x, uv.y);
        if (flipped)
            std::swap(uvs[b + 0], uvs[b + 2]);
        const uint16_t base = static_cast<uint16_t>(b);
        const uint16_t quad[6] = {static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2), base,
                                  static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3), base};
        indices.insert(indices.end(), quad, quad + 6);

        if (wrapping && penX + advance > m_WrapWidth)
        {
            // The word began with the line, so moving it whole would gain nothing; it is broken
            // before this character instead.
            if (wordStart == lineStart)
            {
                wordStart = i;
                wordWidth = 0.0f;
                lastWordEndX = wordStartX = penX;
            }
            // The old line is aligned without the word, then the word moves to the next line,
            // including the glyph just written. With a wrap width of 100, a word begun at 70 and
            // the pen at 95, an advance of 10 overflows: the word shifts left by 70, and the pen
            // continues from 25.
            FixLineOffset(lastWordEndX, lineStart, wordStart - 1);
            OffsetCharacters(Vector2f(-wordStartX, lineHeight), wordStart, i);
            widest = std::max(widest, lineWidth);
            lineWidth = wordWidth;
            pending = 0.0f;
            penY += lineHeight;
            penX -= wordStartX;
            wordStartX = 0.0f;
            lineStart = wordStart;
        }
        penX += advance;
        lineWidth += pending + advance;
        wordWidth += advance;
        pending = 0.0f;
    }

    const float width = Round(widest);
    const int alignment = kTextAnchorToAlignment[std::clamp(m_Anchor, 0, 8)];
    const float x = alignment == 0 ? 0.0f : alignment == 1 ? -Round(widest * 0.5f) : -width;
    // `penY` was moved past the last line by the closing pass, so it is the full height.
    m_Extent = Rectf(x, 0.0f, width, penY);
    mesh->SetTrianglesComplex(indices.empty() ? nullptr : indices.data(),
                              static_cast<unsigned>(indices.size()), 0, Mesh::kSetTrianglesIndices16);
    mesh->SetChannelsDirty(true, false);
}

// Picks the rectangle's left edge, middle or right edge, since the lines are already aligned
// around x = 0. Vertically the layout starts at 0, so its height matters: 40 high in a rectangle
// at y = 10 with height 100, the middle row gives 10 + 30 = 40.
Vector2f TextMeshGenerator2::GetTextOffset(const Rectf& r) const
{
    const int column = std::clamp(m_Anchor, 0, 8) % 3;
    const int row = std::clamp(m_Anchor, 0, 8) / 3;
    const float x = column == 0   ? Round(r.x)
                    : column == 1 ? Round(r.x + r.width / 2.0f)
                                  : Round(r.x + r.width);
    const float y = row == 0   ? Round(r.y)
                    : row == 1 ? Round(r.y + (r.height - m_Extent.height) / 2.0f)
                               : Round(r.y + r.height - m_Extent.height);
    return Vector2f(x, y);
}

Vector2f TextMeshGenerator2::GetCursorPosition(const Rectf& rect, int index) const
{
    if (m_CursorPositions.empty())
        return GetTextOffset(rect);
    // An index past the end answers the position after the last unit.
    index = std::clamp(index, 0, static_cast<int>(m_CursorPositions.size()) - 1);
    return m_CursorPositions[index] + GetTextOffset(rect);
}

// Answers -1 when the slot lies before the point, 1 when after it and 0 on a hit. The line decides
// first, then the midpoints to the neighbours: with carets at 0, 10 and 20, slot 1 takes x from 5
// to 15.
int TextMeshGenerator2::ComparePositions(int slot, int last, const Vector2f& p, float lineHeight) const
{
    const Vector2f& c = m_CursorPositions[slot];
    if (p.y - lineHeight >= c.y)
        return -1;
    if (p.y < c.y)
        return 1;
    const Vector2f& right = m_CursorPositions[slot < last ? slot + 1 : slot];
    // A neighbour on another line counts as very far away, so the outer slots of a line also take
    // points well beyond its ends.
    const float rightX = right.y == c.y ? right.x : 10000.0f;
    if ((rightX + c.x) / 2.0f < p.x)
        return -1;
    const Vector2f& left = m_CursorPositions[slot > 0 ? slot - 1 : slot];
    const float leftX = left.y == c.y ? left.x : -10000.0f;
    return p.x < (leftX + c.x) / 2.0f ? 1 : 0;
}

int TextMeshGenerator2::GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& point) const
{
    if (m_CursorPositions.empty())
        return 0;
    const Vector2f p = point - GetTextOffset(rect);
    Font* font = GetFont();
    // Must be rounded as in Generate, or the lines searched would drift from those laid out.
    const float lineHeight = font ? Round(font->GetLineSpacing(m_FontSize)) : 0.0f;
    const int last = static_cast<int>(m_CursorPositions.size()) - 1;
    int low = 0, high = last;
    while (low <= high)
    {
        const int mid = (low + high) / 2;
        const int order = ComparePositions(mid, last, p, lineHeight);
        if (order < 0)
            low = mid + 1;
        else if (order > 0)
            high = mid - 1;
        else
            return mid;
    }
    // Without a hit, `high` is the last slot before the point, or -1 when the point precedes them
    // all.
    return high < 0 ? 0 : high;
}
