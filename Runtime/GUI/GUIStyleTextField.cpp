// The text-field operations of the native style record: cursor positions, the cursor, selections and
// the composition underline.
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/GUITextureDrawing.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"

#include <algorithm>
#include <cmath>

namespace
{
ColorRGBAf Multiply(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// A solid fill is the white texture tinted with the colour, drawn with the blend material so that
// it obeys GUI clipping.
void DrawSolid(const Rectf& rect, const ColorRGBAf& color)
{
    DrawGUITexture(rect, builtintex::GetWhiteTexture(), ColorRGBA32(color), GUIStyle::GetGUIBlendMaterial());
}

// The content rectangle cut to the clip rectangle and moved by the offsets; it becomes the clip
// rectangle when the style clips (the saved one is restored by the caller).
Rectf BeginTextClip(const GUIStyle& style, const Rectf& r, bool& clipped, Rectf& saved)
{
    Rectf c = style.m_Padding.Remove(r);
    // The saved rectangle is filled only when this flag is set, so callers must test the flag
    // before restoring.
    clipped = style.m_Clipping == 1;
    if (clipped)
    {
        saved = GUIStyle::GetGUIClipRect();
        c.Clamp(saved);
        c.x += style.m_ContentOffset.x + style.m_ClipOffset.x;
        c.y += style.m_ContentOffset.y + style.m_ClipOffset.y;
        GUIStyle::SetGUIClipRect(c);
    }
    return c;
}
} // namespace

Vector2f GUIStyle::GetCursorPixelPosition(const Rectf& r, const UTF16String& text, Texture* image,
                                          int index) const
{
    TextMeshGenerator2* layout = GetGenerator(r, text, image);
    if (layout == nullptr)
        return Vector2f(0.0f, 0.0f);
    // Both offsets are included in the result. The drawing methods below subtract m_ClipOffset
    // again, so a change here has to be matched there.
    return layout->GetCursorPosition(m_Padding.Remove(r), index) + m_ContentOffset + m_ClipOffset;
}

int GUIStyle::GetCursorStringIndex(const Rectf& r, const UTF16String& text, Texture* image,
                                   const Vector2f& point) const
{
    TextMeshGenerator2* layout = GetGenerator(r, text, image);
    if (layout == nullptr)
        return 0;
    // Removes the offsets that GetCursorPixelPosition adds, so a point obtained there leads back
    // to the same place in the layout.
    return layout->GetCursorIndexAtPosition(m_Padding.Remove(r), point - m_ContentOffset - m_ClipOffset);
}

void GUIStyle::DrawCursor(const Rectf& r, const UTF16String& text, Texture* image, int index,
                          const ColorRGBAf& cursorColor) const
{
    if (!GetEnabled())
        return;
    // DrawContent places glyphs by the content offset alone, so the clip offset comes off to line
    // the cursor up with them.
    const Vector2f p = GetCursorPixelPosition(r, text, image, index) - m_ClipOffset;
    Font* font = GetCurrentFont();
    const float lineSpacing = font != nullptr ? font->GetLineSpacing(m_FontSize) : 0.0f;
    DrawSolid(Rectf(p.x, p.y, 1.0f, lineSpacing), Multiply(cursorColor, GetColor()));
}

void GUIStyle::DrawTextSelection(const Rectf& r, const UTF16String& text, Texture* image, int first, int last,
                                 const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const
{
    if (!GetEnabled())
        return;
    Font* font = GetCurrentFont();
    const float L = font != nullptr ? font->GetLineSpacing(m_FontSize) : 0.0f;
    bool clipped = false;
    Rectf saved;
    const Rectf c = BeginTextClip(*this, r, clipped, saved);
    // Equal ends mean there is no selection, only a cursor one pixel wide.
    if (first == last)
    {
        Vector2f p = GetCursorPixelPosition(r, text, image, first) - m_ClipOffset;
        // A cursor after the last character that touches the right edge moves back one pixel to
        // stay inside: with r.x 0 and width 100, 100 becomes 99.
        if (first == text.length && p.x >= r.x + r.width)
            p.x -= 1.0f;
        DrawSolid(Rectf(p.x, p.y, 1.0f, L), Multiply(cursorColor, GetColor()));
    }
    else
    {
        const ColorRGBAf color = Multiply(selectionColor, GetColor());
        // The selection may run backwards, so the ends are ordered first: 7 to 3 draws the same as
        // 3 to 7.
        const Vector2f a = GetCursorPixelPosition(r, text, image, std::min(first, last)) - m_ClipOffset;
        const Vector2f b = GetCursorPixelPosition(r, text, image, std::max(first, last)) - m_ClipOffset;
        if (a.y == b.y)
            DrawSolid(Rectf(a.x, a.y, b.x - a.x + 1.0f, L), color);
        else
        {
            // A selection over several lines takes three pieces: the first line from its start to
            // the right edge, a full-width block for the lines between, and the last line up to
            // its end. With L 16, a.y 0 and b.y 48 the block covers 16 to 48. For neighbouring
            // lines its height is 0.
            DrawSolid(Rectf(a.x, a.y, c.x + c.width - a.x, L), color);
            DrawSolid(Rectf(c.x, a.y + L, c.width, b.y - a.y - L), color);
            // A selection ending right at the start of a line has nothing to mark there.
            if (b.x != c.x)
                DrawSolid(Rectf(c.x, b.y, b.x - c.x + 1.0f, L), color);
        }
    }
    if (clipped)
        SetGUIClipRect(saved);
}

void GUIStyle::DrawTextUnderline(const Rectf& r, const UTF16String& text, Texture* image, int first, int last,
                                 const GUIStyleState& state) const
{
    if (!GetEnabled())
        return;
    Font* font = GetCurrentFont();
    const float L = font != nullptr ? font->GetLineSpacing(m_FontSize) : 0.0f;
    bool clipped = false;
    Rectf saved;
    const Rectf c = BeginTextClip(*this, r, clipped, saved);
    const ColorRGBAf color = Multiply(Multiply(state.textColor, GetColor()), GetContentColor());
    const Vector2f a = GetCursorPixelPosition(r, text, image, std::min(first, last));
    const Vector2f b = GetCursorPixelPosition(r, text, image, std::max(first, last));
    // The line is 3 percent of the line spacing but at least one pixel, and its lower edge sits at
    // 95 percent. With L 16 the thickness is 1 and the drop 14.2.
    const float thickness = std::max(1.0f, 0.03f * L);
    const float drop = 0.95f * L - thickness;
    float x = a.x - m_ClipOffset.x, y = a.y - m_ClipOffset.y;
    const float end = b.y - m_ClipOffset.y;
    // Each turn underlines one line to the right edge; the line holding the end is drawn after the
    // loop. With L 16, a.y 0 and b.y 32 it draws at 0 and 16, leaving 32 for the last. The
    // tolerance keeps a tiny rounding difference from adding a line.
    while (y < end - 0.01f)
    {
        DrawSolid(Rectf(x, y + drop, c.x + c.width - x + 1.0f, thickness), color);
        y += std::ceil(L);
        // Lines after the first start at the left edge of the content.
        x = c.x;
    }
    DrawSolid(Rectf(x, y + drop, (b.x - m_ClipOffset.x) - x + 1.0f, thickness), color);
    if (clipped)
        SetGUIClipRect(saved);
}

void GUIStyle::DrawWithTextSelection(const Rectf& rect, const UTF16String& text, Texture* image, bool isHover,
                                     bool isActive, bool on, bool hasKeyboardFocus,
                                     bool drawSelectionAsComposition, int first, int last,
                                     const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const
{
    Rectf r = ClampRect(rect);
    r = Rectf(std::floor(r.x + 0.5f), std::floor(r.y + 0.5f), std::floor(r.width + 0.5f),
              std::floor(r.height + 0.5f));
    const GUIStyleState& state = GetGuiStyleState(isHover, isActive, on, hasKeyboardFocus);
    DrawBackground(r, state);
    // Selection and underline go between background and content, so the glyphs are painted over
    // the highlight.
    if (hasKeyboardFocus)
    {
        if (drawSelectionAsComposition)
        {
            DrawTextUnderline(r, text, image, first, last, state);
            // Passing the same index twice draws just the cursor, at the end of the composition.
            DrawTextSelection(r, text, image, last, last, cursorColor, selectionColor);
        }
        else
            DrawTextSelection(r, text, image, first, last, cursorColor, selectionColor);
    }
    DrawContent(r, text, image, state);
}
