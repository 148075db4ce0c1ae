// Runtime/GUI/GUIStyle.h
// The native style record every GUI control draws and measures through: eight looks (normal, hover,
// active, focused and their on-state twins), the nine-slice border, padding, margin and overflow, the
// font and text settings. The managed style keeps one record and refills it after every change; the
// record itself never changes while drawing or measuring.
//
// Drawing chooses a look, draws its background as a nine-slice texture (grown by the overflow), then
// places text and image inside the padding by alignment, image position and content offset, clipping
// to the content rectangle when it overflows and the style clips. Text comes from the cached text
// layouts; layouts hold glyphs with their baseline on the line's pen position, so text is drawn one
// ascent below the top of its rectangle. Text-field operations (cursor positions, cursor, selection,
// composition underline) use the same record.
//
// GUI-wide state shared by all styles: the tint colours, the enabled flag, the default font (the
// current skin's) and the three GUI materials. Main thread only, inside the GUI pass.
#pragma once
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GUI/UTF16String.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class Font;
class Texture;
class Texture2D;
class TextMeshGenerator2;
namespace Quelt
{
class Material;
}

struct GUIStyleState
{
    PPtr<Texture2D> background; // a look is usable only when this resolves
    ColorRGBAf textColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
};

struct RectOffset
{
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;

    // Grows the rectangle by the offsets.
    Rectf Add(const Rectf& r) const
    {
        return Rectf(r.x - left, r.y - top, r.width + left + right, r.height + top + bottom);
    }
    // Shrinks the rectangle by the offsets.
    Rectf Remove(const Rectf& r) const
    {
        return Rectf(r.x + left, r.y + top, r.width - left - right, r.height - top - bottom);
    }
};

enum ImagePositionKind
{
    kImageLeft = 0,
    kImageAbove = 1,
    kImageOnly = 2,
    kTextOnly = 3
};

class GUIStyle
{
public:
    GUIStyle() = default;

    // ---- the record (filled from the managed style) ----
    GUIStyleState m_Normal, m_Hover, m_Active, m_Focused, m_OnNormal, m_OnHover, m_OnActive, m_OnFocused;
    RectOffset m_Border, m_Margin, m_Padding, m_Overflow;
    PPtr<Font> m_Font;
    int m_Alignment = 0; // text anchor 0-8
    bool m_WordWrap = false;
    int m_Clipping = 1;      // 0 overflow, 1 clip
    int m_ImagePosition = 0; // ImagePositionKind
    Vector2f m_ContentOffset = Vector2f(0.0f, 0.0f);
    Vector2f m_ClipOffset = Vector2f(0.0f, 0.0f);
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    int m_FontSize = 0;
    int m_FontStyle = 0;

    // ---- drawing ----
    void Draw(const Rectf& rect, const UTF16String& text, Texture* image, bool isHover, bool isActive,
              bool on, bool hasKeyboardFocus) const;

    // ---- measuring ----
    Vector2f CalcSize(const UTF16String& text, Texture* image) const;
    float CalcHeight(const UTF16String& text, Texture* image, float width) const;
    void CalcMinMaxWidth(const UTF16String& text, Texture* image, float* minWidth, float* maxWidth) const;
    // Line spacing of the current font at the style's font size.
    float GetLineHeight() const;

    // ---- text fields ----
    Vector2f GetCursorPixelPosition(const Rectf& r, const UTF16String& text, Texture* image, int index) const;
    int GetCursorStringIndex(const Rectf& r, const UTF16String& text, Texture* image,
                             const Vector2f& point) const;
    void DrawCursor(const Rectf& r, const UTF16String& text, Texture* image, int index,
                    const ColorRGBAf& cursorColor) const;
    void DrawWithTextSelection(const Rectf& rect, const UTF16String& text, Texture* image, bool isHover,
                               bool isActive, bool on, bool hasKeyboardFocus, bool drawSelectionAsComposition,
                               int first, int last, const ColorRGBAf& cursorColor,
                               const ColorRGBAf& selectionColor) const;

    // ---- steps shared by the operations above ----
    const GUIStyleState& GetGuiStyleState(bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const;
    Rectf ClampRect(const Rectf& rect) const;
    void DrawBackground(const Rectf& r, const GUIStyleState& state) const;
    void DrawContent(const Rectf& r, const UTF16String& text, Texture* image,
                     const GUIStyleState& state) const;
    void RenderText(const Rectf& textRect, TextMeshGenerator2& layout, const ColorRGBAf& color) const;
    // The style's text layout for a rectangle, or null (image-only with word wrap, no font).
    TextMeshGenerator2* GetGenerator(const Rectf& r, const UTF16String& text, Texture* image) const;
    // The style's font, else the default font, else the built-in "Arial.ttf"; null (with a log
    // line) when even that cannot be loaded.
    Font* GetCurrentFont() const;
    void DrawTextSelection(const Rectf& r, const UTF16String& text, Texture* image, int first, int last,
                           const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const;
    void DrawTextUnderline(const Rectf& r, const UTF16String& text, Texture* image, int first, int last,
                           const GUIStyleState& state) const;

    // ---- GUI-wide state ----
    static void SetColor(const ColorRGBAf& color);
    static void SetBackgroundColor(const ColorRGBAf& color);
    static void SetContentColor(const ColorRGBAf& color);
    static const ColorRGBAf& GetColor();
    static const ColorRGBAf& GetBackgroundColor();
    static const ColorRGBAf& GetContentColor();
    static void SetEnabled(bool enabled);
    static bool GetEnabled();
    // Null stores the built-in "Arial.ttf" (none when it cannot be loaded).
    static void SetDefaultFont(Font* font);
    static Font* GetDefaultFont();
    // The GUI materials, made on first use and kept for the run: plain blit, alpha blend with the
    // clip texture (backgrounds, images, cursors, selections), and text.
    static Quelt::Material* GetGUIBlitMaterial();
    static Quelt::Material* GetGUIBlendMaterial();
    static Quelt::Material* GetGUITextMaterial();
    // A nine-slice rectangle with the blend material; borders truncated to whole pixels.
    static void DrawClippedTexture(const Rectf& rect, Texture* texture, float left, float right, float top,
                                   float bottom, const ColorRGBAf& color);

    // ---- the clip rectangle (kept by the device side of GUI clipping) ----
    // Keeps the rectangle and writes its texture matrix; an empty rectangle maps everything outside
    // the opaque interior (nothing is drawn) instead of producing an infinite matrix.
    static void SetGUIClipRect(const Rectf& rect);
    static const Rectf& GetGUIClipRect();
    // The clip texture once built (null before).
    static Texture2D* GetGUIClipTexture();
    static Matrix4x4f CalculateGUIClipTextureMatrix(const Rectf& rect);
};
