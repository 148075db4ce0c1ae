/*
 * Draws and measures GUI controls from a style record. Drawing snaps the rectangle to whole
 * pixels, picks a look from the interaction flags, paints its background, then sizes, aligns and
 * clips text and image inside the padding. Measuring takes text extents from the same generator
 * and lets fixed sizes override the result. The tints, enabled flag and default font are shared by
 * all styles and read during the call, so they have to be set before it.
 */
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUITextureDrawing.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace
{
ColorRGBAf s_GUIColor(1.0f, 1.0f, 1.0f, 1.0f);
ColorRGBAf s_GUIBackgroundColor(1.0f, 1.0f, 1.0f, 1.0f);
ColorRGBAf s_GUIContentColor(1.0f, 1.0f, 1.0f, 1.0f);
bool s_GUIEnabled = true;
PPtr<Font> s_DefaultFont;
PPtr<Font> s_BuiltinFont;
PPtr<Quelt::Material> kBlitMaterial, kBlendMaterial, kGUITextMaterial;

const float kTabSize = 16.0f;

ColorRGBAf Multiply(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// Only alpha is halved, so 0.8 becomes 0.4 and the hue stays.
ColorRGBAf HalvedWhenDisabled(ColorRGBAf color)
{
    if (!s_GUIEnabled)
        color.a *= 0.5f;
    return color;
}

// Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2, where std::round would give
// -3. Edges therefore snap the same way on both sides of zero.
float Snap(float v)
{
    return std::floor(v + 0.5f);
}

Texture2D* Resolve(const GUIStyleState& state)
{
    return state.background;
}

bool Usable(const GUIStyleState& state)
{
    return Resolve(state) != nullptr;
}

Font* LoadBuiltinFont()
{
    Font* font = s_BuiltinFont;
    // A failed load leaves the pointer null, so the next call tries again.
    if (font == nullptr)
    {
        font = GetBuiltinResource<Font>("Arial.ttf");
        s_BuiltinFont = font;
    }
    return font;
}

// A GUI material from a built-in shader, made once; the clip texture is made with it.
Quelt::Material* GUIMaterial(PPtr<Quelt::Material>& slot, const char* shaderName)
{
    // The slot is resolved on each call. A missing shader leaves it empty, so a later call can
    // still make the material.
    Quelt::Material* material = slot;
    if (material != nullptr)
        return material;
    Shader* shader = GetBuiltinResource<Shader>(shaderName);
    if (shader == nullptr)
        return nullptr;
    material = Quelt::Material::CreateMaterial(*shader, 13);
    slot = material;
    GUIClip::InitializeGUIClipTexture();
    return material;
}

// A null image measures zero, which the layout code below treats as no image.
float ImageWidth(Texture* image)
{
    return image != nullptr ? static_cast<float>(image->GetDataWidth()) : 0.0f;
}
float ImageHeight(Texture* image)
{
    return image != nullptr ? static_cast<float>(image->GetDataHeight()) : 0.0f;
}
} // namespace

// ---- GUI-wide state ----
void GUIStyle::SetColor(const ColorRGBAf& color)
{
    s_GUIColor = color;
}
void GUIStyle::SetBackgroundColor(const ColorRGBAf& color)
{
    s_GUIBackgroundColor = color;
}
void GUIStyle::SetContentColor(const ColorRGBAf& color)
{
    s_GUIContentColor = color;
}
const ColorRGBAf& GUIStyle::GetColor()
{
    return s_GUIColor;
}
const ColorRGBAf& GUIStyle::GetBackgroundColor()
{
    return s_GUIBackgroundColor;
}
const ColorRGBAf& GUIStyle::GetContentColor()
{
    return s_GUIContentColor;
}
void GUIStyle::SetEnabled(bool enabled)
{
    s_GUIEnabled = enabled;
}
bool GUIStyle::GetEnabled()
{
    return s_GUIEnabled;
}
void GUIStyle::SetDefaultFont(Font* font)
{
    s_DefaultFont = font != nullptr ? font : LoadBuiltinFont();
}
Font* GUIStyle::GetDefaultFont()
{
    return s_DefaultFont;
}

Quelt::Material* GUIStyle::GetGUIBlitMaterial()
{
    return GUIMaterial(kBlitMaterial, "Internal-GUITextureBlit.shader");
}
Quelt::Material* GUIStyle::GetGUIBlendMaterial()
{
    return GUIMaterial(kBlendMaterial, "Internal-GUITextureClip.shader");
}
Quelt::Material* GUIStyle::GetGUITextMaterial()
{
    return GUIMaterial(kGUITextMaterial, "Internal-GUITextureClipText.shader");
}

void GUIStyle::DrawClippedTexture(const Rectf& rect, Texture* texture, float left, float right, float top,
                                  float bottom, const ColorRGBAf& color)
{
    DrawGUITexture(rect, texture, static_cast<int>(left), static_cast<int>(right), static_cast<int>(top),
                   static_cast<int>(bottom), ColorRGBA32(color), GetGUIBlendMaterial());
}

// ---- steps ----
const GUIStyleState& GUIStyle::GetGuiStyleState(bool isHover, bool isActive, bool on,
                                                bool hasKeyboardFocus) const
{
    const GUIStyleState& hover = on ? m_OnHover : m_Hover;
    const GUIStyleState& active = on ? m_OnActive : m_Active;
    const GUIStyleState& focused = on ? m_OnFocused : m_Focused;
    // Later tests overwrite earlier ones, so their order is the priority: active beats focused,
    // focused beats hover. A look without a usable background does not replace the candidate; a
    // hovered, pressed control with no active background keeps its hover look.
    const GUIStyleState* candidate = nullptr;
    if (isHover && Usable(hover))
        candidate = &hover;
    if (hasKeyboardFocus)
    {
        // A focused control without a focused background borrows the hover look, even when the
        // pointer is elsewhere.
        if (Usable(focused))
            candidate = &focused;
        else if (Usable(hover))
            candidate = &hover;
    }
    // Being active counts only while the pointer is over the control; dragging off it falls back
    // to the focused or normal look.
    if (isActive && isHover && Usable(active))
        candidate = &active;
    // A disabled control shows no interaction, but the on-state below still applies.
    if (!s_GUIEnabled)
        candidate = nullptr;
    if (candidate != nullptr)
        return *candidate;
    // The plain normal look is the last resort and needs no background, since its text colour is
    // used either way.
    return on && Usable(m_OnNormal) ? m_OnNormal : m_Normal;
}

// Zero means not fixed. A fixed size replaces the given one in both directions: 50 turns a width
// of 20 or of 200 into 50. The position stays.
Rectf GUIStyle::ClampRect(const Rectf& rect) const
{
    Rectf r = rect;
    if (m_FixedWidth != 0.0f)
        r.width = m_FixedWidth;
    if (m_FixedHeight != 0.0f)
        r.height = m_FixedHeight;
    return r;
}

Font* GUIStyle::GetCurrentFont() const
{
    if (Font* own = m_Font)
        return own;
    if (Font* font = s_DefaultFont)
        return font;
    if (Font* font = LoadBuiltinFont())
        return font;
    LogString("Couldn't load default font or font material!");
    return nullptr;
}

TextMeshGenerator2* GUIStyle::GetGenerator(const Rectf& r, const UTF16String& text, Texture* image) const
{
    Font* font = GetCurrentFont();
    if (font == nullptr)
        return nullptr;
    // Without wrapping, neither rectangle nor image influences the layout.
    if (!m_WordWrap)
        return &TextMeshGenerator2::Get(text, font, m_Alignment, 0.0f, kTabSize, m_FontSize, m_FontStyle);
    const Rectf content = m_Padding.Remove(r);
    float width = content.width;
    if (m_ImagePosition == kImageOnly)
        return nullptr;
    // An image on the left narrows the wrap width by its scaled width. A 200 by 20 content box
    // with a 40 by 40 image gives k = 0.5, so the text wraps at 180. Testing both image sizes
    // first keeps zero out of the divisions.
    if (m_ImagePosition == kImageLeft && image != nullptr && image->GetDataWidth() > 0 &&
        image->GetDataHeight() > 0)
    {
        const float k = std::clamp(
            std::min(content.width / ImageWidth(image), content.height / ImageHeight(image)), 0.0f, 1.0f);
        width -= Snap(k * ImageWidth(image));
    }
    const bool ownFont = static_cast<Font*>(m_Font) != nullptr;
    return &TextMeshGenerator2::Get(text, font, m_Alignment, width, kTabSize, ownFont ? m_FontSize : 0,
                                    ownFont ? m_FontStyle : 0);
}

void GUIStyle::DrawBackground(const Rectf& r, const GUIStyleState& state) const
{
    Texture2D* background = Resolve(state);
    // A look without a background paints nothing here; its text and image are still drawn by
    // DrawContent.
    if (background == nullptr)
        return;
    const ColorRGBAf color = HalvedWhenDisabled(Multiply(s_GUIColor, s_GUIBackgroundColor));
    // The overflow enlarges only the painted area. Content is laid out from the original
    // rectangle, so changing the overflow does not move text.
    DrawClippedTexture(m_Overflow.Add(r), background, static_cast<float>(m_Border.left),
                       static_cast<float>(m_Border.right), static_cast<float>(m_Border.top),
                       static_cast<float>(m_Border.bottom), color);
}

void GUIStyle::RenderText(const Rectf& textRect, TextMeshGenerator2& layout, const ColorRGBAf& color) const
{
    Quelt::Material* material = GetGUITextMaterial();
    Font* font = layout.GetFont();
    if (material == nullptr || font == nullptr || device == nullptr)
        return;
    static const Vorlex::FastPropertyName kColor("_Color"), kMainTex("_MainTex");
    material->SetColor(kColor, color);
    Texture* glyphs = font->GetTexture();
    // A font with no texture of its own falls back to the one its material carries.
    if (glyphs == nullptr)
    {
        Quelt::Material* fontMaterial = font->GetMaterial();
        glyphs = fontMaterial != nullptr ? fontMaterial->GetTexture(kMainTex) : nullptr;
    }
    material->SetTexture(kMainTex, glyphs);

    // The view matrix is replaced for the glyphs, so the caller's matrices are kept here and put
    // back after the last pass; later draws depend on that.
    const Matrix4x4f savedView = device->GetViewMatrix();
    const Matrix4x4f savedWorld = device->GetWorldMatrix();
    const Vector2f origin = layout.GetTextOffset(textRect);
    const float pixelScale = font->GetGridFont() ? font->GetPixelScale() : 1.0f;
    // Layout glyphs sit on their line's baseline; move the block down by the ascent so the line's top
    // meets the rectangle's top.
    const float ascent = std::round(font->m_Ascent / pixelScale);
    // Scales glyph coordinates down by the pixel scale, then moves them to the text origin. With a
    // scale of 2, an origin y of 10 and m_Ascent 24, the ascent is 12 and a glyph point at y 8
    // lands at 4 + 10 + 12 = 26.
    Matrix4x4f view = Matrix4x4f::identity;
    view.Get(0, 0) = 1.0f / pixelScale;
    view.Get(1, 1) = 1.0f / pixelScale;
    view.Get(0, 3) = origin.x;
    view.Get(1, 3) = origin.y + ascent;
    device->SetViewMatrix(view.GetPtr());
    const int passes = material->GetPassCount();
    for (int pass = 0; pass < passes; ++pass)
        if (const Vorlex::ChannelAssigns* channels = material->SetPass(pass))
            layout.RenderRaw(*channels);
    device->SetViewMatrix(savedView.GetPtr());
    device->SetWorldMatrix(savedWorld.GetPtr());
}

void GUIStyle::DrawContent(const Rectf& r, const UTF16String& text, Texture* image,
                           const GUIStyleState& state) const
{
    const Rectf c = m_Padding.Remove(r);
    float tw = 0.0f, th = 0.0f;
    TextMeshGenerator2* layout = nullptr;
    // With no text to show the layout stays null and the text size zero, and the placement below
    // reads that as no text.
    if (m_ImagePosition != kImageOnly && text.length > 0)
    {
        layout = GetGenerator(r, text, image);
        if (layout != nullptr)
        {
            tw = layout->GetExtent().width;
            th = layout->GetExtent().height;
        }
    }
    float iw = 0.0f, ih = 0.0f;
    if (image != nullptr && m_ImagePosition != kTextOnly)
    {
        iw = ImageWidth(image);
        ih = ImageHeight(image);
    }
    auto scaleImage = [&](float k)
    {
        iw = Snap(k * iw);
        ih = Snap(k * ih);
    };
    float W = 0.0f, H = 0.0f;
    switch (m_ImagePosition)
    {
    // Text keeps its size and the image shrinks into what is left, never growing. In a 100 by 20
    // box with text 60 wide, a 64 by 32 image gets k = min(40 / 64, 20 / 32) = 0.625 and becomes
    // 40 by 20. If the text alone fills the width, k is 0 and the image disappears.
    case kImageLeft:
        if (iw > 0.0f)
            scaleImage(std::clamp(std::min((c.width - tw) / iw, c.height / ih), 0.0f, 1.0f));
        W = iw + tw;
        H = std::max(ih, th);
        break;
    // The same rule turned upright: the text height is taken off before the image is fitted, while
    // the full width is open to it.
    case kImageAbove:
        if (iw > 0.0f)
            scaleImage(std::clamp(std::min(c.width / iw, (c.height - th) / ih), 0.0f, 1.0f));
        W = std::max(iw, tw);
        H = ih + th;
        break;
    case kImageOnly:
        if (iw > 0.0f)
            scaleImage(std::min(std::min(c.width / iw, c.height / ih), 1.0f));
        W = iw;
        H = ih;
        break;
    // Text-only and unknown image positions both land here and ignore the image.
    default:
        W = tw;
        H = th;
        break;
    }
    // The anchor splits into a column (remainder by 3) and a row (quotient by 3), each giving 0,
    // 0.5 or 1 of the free space. Anchor 5 gives hx = 1 and vy = 0.5, the right edge at middle
    // height.
    const int anchor = std::clamp(m_Alignment, 0, 8);
    const float hx = (anchor % 3) * 0.5f, vy = (anchor / 3) * 0.5f;
    // Free space is negative when the block is larger than the box, so centred content sticks out
    // evenly: c.x 10, width 100 and W 120 give x0 = 0.
    const float x0 = Snap(c.x + (c.width - W) * hx + m_ContentOffset.x);
    const float y0 = Snap(c.y + (c.height - H) * vy + m_ContentOffset.y);
    const ColorRGBAf contentTint = Multiply(s_GUIColor, s_GUIContentColor);
    // Only text takes the look's own colour; the image gets just the shared tints.
    const ColorRGBAf textColor = HalvedWhenDisabled(Multiply(state.textColor, contentTint));
    const ColorRGBAf imageColor = HalvedWhenDisabled(contentTint);

    // A width left at zero marks a part as absent, and the drawing tests at the end rely on it.
    Rectf imageRect, textRect;
    switch (m_ImagePosition)
    {
    case kImageLeft:
        if (iw > 0.0f)
            imageRect = Rectf(x0, y0 + (H - ih) * 0.5f, iw, ih);
        // One pixel separates text from image; without an image the text starts at x0.
        if (tw > 0.0f)
            textRect = Rectf(iw > 0.0f ? x0 + iw + 1.0f : x0, y0 + (H - th) * 0.5f, tw, th);
        break;
    case kImageAbove:
        if (iw > 0.0f)
            imageRect = Rectf(Snap(x0 + (W - iw) * 0.5f), y0, iw, ih);
        if (tw > 0.0f)
            textRect = Rectf(Snap(x0 + (W - tw) * 0.5f), y0 + ih, tw, th);
        break;
    case kImageOnly:
        if (iw > 0.0f)
            imageRect = Rectf(Snap(x0 + (W - iw) * 0.5f), y0, iw, ih);
        break;
    default:
        if (tw > 0.0f)
            textRect = Rectf(x0, y0, tw, th);
        break;
    }

    // Only the sizes are compared, so content that fits is not clipped here even when an offset
    // moves it out of the box.
    const bool clip = m_Clipping == 1 && (W > c.width || H > c.height);
    Rectf saved;
    if (clip)
    {
        saved = GetGUIClipRect();
        Rectf area(c.x + m_ContentOffset.x + m_ClipOffset.x, c.y + m_ContentOffset.y + m_ClipOffset.y,
                   c.width, c.height);
        // Cutting to the clip already in force keeps this control inside its surrounding area, so
        // it has to happen before the new rectangle is set.
        area.Clamp(saved);
        SetGUIClipRect(area);
    }
    // Text goes first, so where the two overlap the image is painted over it.
    if (textRect.width != 0.0f && layout != nullptr)
        RenderText(textRect, *layout, textColor);
    if (imageRect.width != 0.0f)
        DrawClippedTexture(imageRect, image, 0.0f, 0.0f, 0.0f, 0.0f, imageColor);
    if (clip)
        SetGUIClipRect(saved);
}

void GUIStyle::Draw(const Rectf& rect, const UTF16String& text, Texture* image, bool isHover, bool isActive,
                    bool on, bool hasKeyboardFocus) const
{
    const Rectf clamped = ClampRect(rect);
    // Edges are snapped rather than sizes, so controls sharing an edge still meet. With x 10.4 and
    // width 20.3 the edges become 10 and 31, a width of 21, where rounding the width itself would
    // give 20.
    const float left = Snap(clamped.x), top = Snap(clamped.y);
    const float right = Snap(clamped.x + clamped.width), bottom = Snap(clamped.y + clamped.height);
    const Rectf r(left, top, right - left, bottom - top);
    const GUIStyleState& state = GetGuiStyleState(isHover, isActive, on, hasKeyboardFocus);
    DrawBackground(r, state);
    DrawContent(r, text, image, state);
}

// ---- measuring ----
float GUIStyle::GetLineHeight() const
{
    Font* font = GetCurrentFont();
    return font != nullptr ? font->GetLineSpacing(m_FontSize) : 0.0f;
}

Vector2f GUIStyle::CalcSize(const UTF16String& text, Texture* image) const
{
    // With both sizes fixed the content cannot matter, so no layout is requested.
    if (m_FixedWidth != 0.0f && m_FixedHeight != 0.0f)
        return Vector2f(m_FixedWidth, m_FixedHeight);
    float tw = 0.0f, th = 0.0f;
    if (text.length > 0 && m_ImagePosition != kImageOnly)
        if (TextMeshGenerator2* layout = GetGenerator(Rectf(), text, image))
        {
            tw = layout->GetExtent().width;
            th = layout->GetExtent().height;
        }
    float iw = 0.0f, ih = 0.0f;
    if (image != nullptr && m_ImagePosition != kTextOnly)
    {
        iw = ImageWidth(image);
        ih = ImageHeight(image);
    }
    Vector2f size;
    switch (m_ImagePosition)
    {
    // Images count at full size here; they are scaled down only when drawn into a smaller
    // rectangle.
    case kImageLeft:
        size = Vector2f(iw + tw, std::max(th, ih));
        break;
    case kImageAbove:
        size = Vector2f(std::max(tw, iw), th + ih);
        break;
    case kImageOnly:
        size = Vector2f(iw, ih);
        break;
    default:
        size = Vector2f(tw, th);
        break;
    }
    // An empty control keeps the height of one line, so a text field does not collapse when its
    // text is deleted.
    if (text.length == 0 && image == nullptr && m_ImagePosition != kImageOnly)
        size.y = GetLineHeight();
    // A fixed size is the outer size and gets no padding added. With 4 of padding on each side,
    // content 30 wide gives 38, while a fixed width of 50 gives 50.
    return Vector2f(m_FixedWidth != 0.0f ? m_FixedWidth : m_Padding.left + m_Padding.right + size.x,
                    m_FixedHeight != 0.0f ? m_FixedHeight : m_Padding.top + m_Padding.bottom + size.y);
}

float GUIStyle::CalcHeight(const UTF16String& text, Texture* image, float width) const
{
    if (m_FixedHeight != 0.0f)
        return m_FixedHeight;
    const float ih = ImageHeight(image);
    float th = 0.0f;
    // The width is the outer one; GetGenerator takes the padding off. The large height means that
    // only width limits an image beside wrapped text, unless the image is taller than the
    // remaining height.
    if (TextMeshGenerator2* layout = GetGenerator(Rectf(0.0f, 0.0f, width, 1000.0f), text, image))
        th = layout->GetExtent().height;
    float height;
    switch (m_ImagePosition)
    {
    case kImageLeft:
        height = std::max(th, ih);
        break;
    case kImageAbove:
        height = th + ih;
        break;
    case kImageOnly:
        height = ih;
        break;
    default:
        height = th;
        break;
    }
    return m_Padding.top + m_Padding.bottom + height;
}

void GUIStyle::CalcMinMaxWidth(const UTF16String& text, Texture* image, float* minWidth,
                               float* maxWidth) const
{
    float lo, hi;
    if (m_FixedWidth != 0.0f)
        lo = hi = m_FixedWidth;
    else
    {
        float tw = 0.0f;
        if (Font* font = GetCurrentFont())
        {
            const bool ownFont = static_cast<Font*>(m_Font) != nullptr;
            // A wrap width of 0 asks for the unwrapped width, even for a wrapping style, because
            // that is the most the text can use.
            tw = TextMeshGenerator2::Get(text, font, m_Alignment, 0.0f, kTabSize, ownFont ? m_FontSize : 0,
                                         ownFont ? m_FontStyle : 0)
                     .GetExtent()
                     .width;
        }
        hi = tw;
        // Wrapping text may shrink to 32 pixels, or to its own width if shorter: 200 gives 32 and
        // 200, while 20 gives 20 for both.
        lo = m_WordWrap ? std::min(tw, 32.0f) : tw;
        if (image != nullptr)
        {
            const float iw = ImageWidth(image);
            switch (m_ImagePosition)
            {
            case kImageLeft:
                lo += iw;
                hi += iw;
                break;
            case kImageAbove:
                lo = std::max(lo, iw);
                hi = std::max(hi, iw);
                break;
            case kImageOnly:
                // The text width measured above is dropped, since no text is shown.
                lo = hi = iw;
                break;
            default:
                break;
            }
        }
        lo += m_Padding.left + m_Padding.right;
        hi += m_Padding.left + m_Padding.right;
    }
    // Either pointer may be null when the caller wants just one of the values.
    if (minWidth != nullptr)
        *minWidth = lo;
    if (maxWidth != nullptr)
        *maxWidth = hi;
}
