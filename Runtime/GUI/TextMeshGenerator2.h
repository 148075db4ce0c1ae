// Runtime/GUI/TextMeshGenerator2.h
// The GUI's cached text layouts. `Get` answers the layout of exactly this text, font, anchor, wrap
// width, tab size, font size and style, building it once: textured glyph quads in a hidden mesh (four
// vertices per character slot plus one slot for the end of the text; six indices per glyph), the pen
// position of every slot (top of its line, left edge) and the block's extent. Coordinates are GUI
// pixels, x right and y down; glyph metrics are rounded to whole pixels; lines may be word-wrapped.
// An entry unused (not found by Get, not drawn) for 6 frames is freed by GarbageCollect at the start of
// a frame; Flush frees all (a font that rebuilds its texture, a level load, shutdown).
// Text beyond 16,382 units is not laid out (16-bit indices). Main thread only.
#pragma once
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GUI/UTF16String.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

#include <vector>

class Font;
class Mesh;
namespace Vorlex
{
class ChannelAssigns;
}

// Horizontal alignment (0 left, 1 centre, 2 right) of each of the nine text anchors.
extern const int kTextAnchorToAlignment[9];

class TextMeshGenerator2
{
public:
    // An anchor of 9 finds an entry of any anchor (and builds one with anchor 0). A null font is the
    // built-in "Arial.ttf"; size and style overrides on a font that is not dynamic are dropped with a
    // warning.
    static TextMeshGenerator2& Get(const UTF16String& text, Font* font, int anchor, float wrapWidth,
                                   float tabSize, int fontSize = 0, int fontStyle = 0);
    static void Flush();
    static void GarbageCollect();
    static size_t GetCacheSize();

    ~TextMeshGenerator2();
    TextMeshGenerator2(const TextMeshGenerator2&) = delete;
    TextMeshGenerator2& operator=(const TextMeshGenerator2&) = delete;

    // Where the block's anchor origin falls in `rect`, in whole pixels.
    Vector2f GetTextOffset(const Rectf& rect) const;
    // The pen position of a slot (clamped to 0 .. length) placed in `rect`.
    Vector2f GetCursorPosition(const Rectf& rect, int index) const;
    // The slot nearest to `point` in the block placed in `rect`.
    int GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& point) const;
    // Stamps the entry as used this frame (drawing does it).
    void MarkUsed();
    // Draws the glyph mesh with whatever matrices and pass the device holds, and marks the entry used.
    void RenderRaw(const Vorlex::ChannelAssigns& channels);

    Font* GetFont() const;
    const Rectf& GetExtent() const { return m_Extent; }
    const std::vector<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    // The glyph mesh, made again first when a script destroyed it.
    Mesh* GetMesh();
    int GetLastUsedFrame() const { return m_LastUsedFrame; }
    int GetAnchor() const { return m_Anchor; }

private:
    TextMeshGenerator2(const UTF16String& text, Font* font, int anchor, float wrapWidth, float tabSize,
                       int fontSize, int fontStyle);
    void Generate();
    void FixLineOffset(float lineWidth, int firstSlot, int lastSlot);
    void OffsetCharacters(const Vector2f& offset, int firstSlot, int lastSlot);
    int ComparePositions(int slot, int last, const Vector2f& point, float lineHeight) const;

    float m_WrapWidth;
    int m_Anchor;
    float m_TabSize;
    PPtr<Font> m_Font;
    int m_FontSize;
    int m_FontStyle;
    Rectf m_Extent;
    UTF16String m_Text;
    std::vector<Vector2f> m_CursorPositions;
    PPtr<Mesh> m_Mesh; // hidden, made by Generate; null once a script destroyed it
    int m_LastUsedFrame = 0;
};
