/*
 * Draws a string over the current camera's viewport and measures the rectangle it covers, laying
 * the text out afresh for each of the two. Both paths resolve a font, borrow one shared UTF-16
 * buffer, fill a TextMeshGenerator through Configure and place the result from the transform and
 * the pixel offset. Drawing writes glyph quads into the device's dynamic buffer and runs the
 * passes of the material's first subshader; measuring maps the generator's bounding box to pixels.
 * The placement arithmetic stands in both paths, so a change to one needs the same change in the
 * other, or the rectangle drifts from the picture.
 */
#include "Runtime/GUI/GUIText.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/TextLayoutShared.h"
#include "Runtime/GUI/TextMeshGenerator.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/UTF8.h"

#include <cmath>
#include <vector>

IMPLEMENT_CLASS_HAS_INIT(GUIText)
IMPLEMENT_OBJECT_SERIALIZE(GUIText)

namespace
{
// Viewport units per layout unit of a text that is not pixel correct, times the transform's scale.
constexpr float kGUITextUnitScale = 0.05f;
// Position and first texture coordinate, no colour.
constexpr UInt32 kGUITextChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);

// The transform's world position, and its world scale when `scale` is asked for (a pixel-correct text
// has no use for it).
void GUITextPlacement(const Quelt::Component& component, Vector3f& position, Vector3f* scale)
{
    // Set first, so that a component without a transform still gets a usable placement: the
    // viewport's lower-left corner at unit scale.
    position = Vector3f(0.0f, 0.0f, 0.0f);
    if (scale != nullptr)
        *scale = Vector3f(1.0f, 1.0f, 1.0f);
    if (const Transform* transform = component.QueryComponent<Transform>())
    {
        position = transform->GetPosition();
        if (scale != nullptr)
            *scale = transform->GetWorldScaleLossy();
    }
}

// UTF-8 to UTF-16 as ConvertUTF8toUTF16 converts it, with a direct path for a text all of ASCII (each
// byte is its unit), the usual GUI text, which is converted again at every draw.
void ConvertToUnits(const std::string& text, std::vector<uint16_t>& units)
{
    // One unit per byte is right for the direct path only. At the first byte of 0x80 or more the
    // whole text goes to the converter instead: "é" is two bytes in UTF-8 but one unit, so copying
    // bytes would give two wrong units.
    units.resize(text.size());
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (bytes[i] >= 0x80)
        {
            ConvertUTF8toUTF16(text, units);
            return;
        }
        units[i] = bytes[i];
    }
}

// The UTF-16 units of the text being laid out, lent to each draw's and each measure's generator so that
// they allocate nothing; a very long text's storage is let go after its use.
class LentUnits
{
public:
    explicit LentUnits(TextMeshGenerator& generator) : m_Generator(generator)
    {
        // A swap moves storage and copies nothing, but the previous text's units come along with
        // the capacity, which is why Configure clears the vector before it converts.
        m_Generator.m_Text.swap(Kept());
    }
    // Both users declare this object after the generator, so it is destroyed first and the storage
    // goes back on each return path while the generator still exists.
    ~LentUnits()
    {
        constexpr size_t kKeptUnits = 64 * 1024;
        m_Generator.m_Text.swap(Kept());
        // Capacity is tested because it is what holds memory, whatever the size of the last text:
        // 64 * 1024 units are 128 KiB. Swapping with a temporary frees the storage, where clear()
        // would keep it.
        if (Kept().capacity() > kKeptUnits)
            std::vector<uint16_t>().swap(Kept());
    }
    LentUnits(const LentUnits&) = delete;
    LentUnits& operator=(const LentUnits&) = delete;

private:
    static std::vector<uint16_t>& Kept()
    {
        static std::vector<uint16_t> s_Units;
        return s_Units;
    }
    TextMeshGenerator& m_Generator;
};

// The pixel the anchor point of a pixel-correct text sits on, in a viewport of that size.
Vector2f GUITextPixelPosition(const Vector3f& position, const Vector2f& offset, float width, float height)
{
    // The offset is added before rounding, so its fraction counts. floor(v + 0.5) takes halves
    // upward, for negative values too: width 801 at position 0.5 gives 400.5, hence 401, and -2.5
    // gives -2, where std::round would give -3.
    return Vector2f(std::floor(offset.x + width * position.x + 0.5f),
                    std::floor(offset.y + height * position.y + 0.5f));
}
} // namespace

void GUIText::Reset()
{
    // Of this class's own fields only the layout settings go back to their defaults; text, font,
    // material, font size and style keep their values.
    Super::Reset();
    m_Anchor = 0;
    m_Alignment = 0;
    m_PixelOffset = Vector2f(0.0f, 0.0f);
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelCorrect = true;
}

void GUIText::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Loading fills "m_Text" through Transfer and so bypasses SetText; the flag has to be cleared
    // here for a loaded text that is too long to be reported.
    Super::AwakeFromLoad(mode);
    m_ClipReported = false;
}

void GUIText::SetText(const std::string& text)
{
    // The same text set again (a script refreshing it every frame) is not reported again.
    if (text == m_Text)
        return;
    m_Text = text;
    m_ClipReported = false;
}

Font* GUIText::GetFont() const
{
    // Looks at the font alone and logs nothing, so it can return a font where GetFontAndMaterial,
    // for want of a material, returns a null pair.
    Font* font = m_Font;
    return font != nullptr ? font : GetDefaultTextFont();
}

std::pair<Font*, Quelt::Material*> GUIText::GetFontAndMaterial() const
{
    Font* font = m_Font;
    Quelt::Material* material = m_Material;
    if (font != nullptr && material == nullptr)
        material = font->GetMaterial();
    // Either half may be missing alone: a text whose own font has no material keeps that font and
    // borrows the default font's material, and a text with only a material keeps it and borrows
    // the font.
    if (font == nullptr || material == nullptr)
    {
        Font* defaultFont = GetDefaultTextFont();
        if (defaultFont == nullptr)
        {
            QUELT_LOG("Couldn't load default font!", __FILE__, kLogModeLog);
            return {nullptr, nullptr};
        }
        Quelt::Material* defaultMaterial = defaultFont->GetMaterial();
        // Tested even when only the font was missing, so the result is both pointers or neither;
        // GetScreenRect relies on that when it checks just the font.
        if (defaultMaterial == nullptr)
        {
            QUELT_LOG("Couldn't load default font material!", __FILE__, kLogModeLog);
            return {nullptr, nullptr};
        }
        if (font == nullptr)
            font = defaultFont;
        if (material == nullptr)
            material = defaultMaterial;
    }
    return {font, material};
}

void GUIText::Configure(TextMeshGenerator& generator, Font* font)
{
    generator.SetFont(font);
    // Converted here rather than by the generator, so that a long text is reported once, not on
    // every draw.
    generator.m_Text.clear();
    ConvertToUnits(m_Text, generator.m_Text);
    // A unit can take four vertices, and 16383 * 4 = 65532 still fits a 16-bit index. The cut is
    // made on the generator's copy, after conversion, because the limit counts units and not UTF-8
    // bytes.
    if (generator.m_Text.size() > static_cast<size_t>(TextMeshGenerator::kMaxCharacters))
    {
        generator.m_Text.resize(TextMeshGenerator::kMaxCharacters);
        if (!m_ClipReported)
        {
            m_ClipReported = true;
            QUELT_LOG("GUIText is longer than 16383 characters: only the first 16383 are shown", __FILE__,
                      kLogModeWarning, GetInstanceID());
        }
    }
    generator.m_OffsetZ = 0.0f;
    generator.m_Alignment = m_Alignment;
    generator.m_Anchor = m_Anchor;
    const bool gridFont = font != nullptr && font->GetGridFont();
    // The smaller size applies only when the text is neither pixel correct nor set in a grid font;
    // a null font counts as not a grid font.
    generator.m_CharacterSize = !m_PixelCorrect && !gridFont ? 0.1f : 1.0f;
    generator.m_LineSpacing = m_LineSpacing;
    // The tab size counts tab widths of the font: 4 with a tab width of 8 gives 32 layout units,
    // and a null font gives 0.
    generator.m_TabSize = m_TabSize * (font != nullptr ? font->GetTabWidth() : 0.0f);
    generator.m_PixelCorrect = m_PixelCorrect;
    generator.m_FontSize = m_FontSize;
    generator.m_FontStyle = m_FontStyle;
}

void GUIText::RenderGUIElement()
{
    // The tests from here to the dynamic buffer run before any layout, so a text that cannot be
    // drawn costs no conversion and claims no chunk.
    if (m_Text.empty() || device == nullptr)
        return;
    const auto [font, material] = GetFontAndMaterial();
    if (font == nullptr || material == nullptr)
        return;
    RenderManager* manager = GetRenderManager();
    Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
    Shader* shader = material->GetShader();
    Vorlex::IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (camera == nullptr || parsed == nullptr || parsed->GetSubShaderCount() == 0)
        return;
    DynamicVBO* vbo = device->GetDynamicVBO();
    if (vbo == nullptr)
        return;

    TextMeshGenerator generator;
    const LentUnits lent(generator);
    Configure(generator, font);
    // Read after Configure, so it is the clipped count of units and not the byte length of
    // "m_Text".
    const size_t units = generator.m_Text.size();
    if (units == 0)
        return;
    void* vertexMemory = nullptr;
    void* indexMemory = nullptr;
    // The real quad count is known only after layout, so the upper bound is claimed: 10 units ask
    // for 40 vertices and 60 indices. GenerateQuads then reports what it wrote, and ReleaseChunk
    // is given those counts.
    if (!vbo->GetChunk(kGUITextChannels, static_cast<UInt32>(units * 4), static_cast<UInt32>(units * 6),
                       DynamicVBO::kDrawIndexedTriangles, &vertexMemory, &indexMemory))
        return;
    int vertexCount = 0, indexCount = 0;
    generator.GenerateQuads(static_cast<TextMeshGenerator::Vertex*>(vertexMemory),
                            static_cast<UInt16*>(indexMemory), vertexCount, indexCount);
    // Comes before the test for an empty result, so that a claimed chunk is released on that path
    // as well.
    vbo->ReleaseChunk(static_cast<UInt32>(vertexCount), static_cast<UInt32>(indexCount));
    if (indexCount == 0)
        return;

    const Rectf viewport = camera->GetScreenViewportRect();
    Vector3f position, scale;
    GUITextPlacement(*this, position, m_PixelCorrect ? nullptr : &scale);
    DeviceMVPMatricesState saved;
    Matrix4x4f view;
    if (!m_PixelCorrect)
    {
        Matrix4x4f projection;
        // With both axes running from 0 to 1, the transform's position can serve as a coordinate
        // unchanged.
        projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device->SetProjectionMatrix(projection, true);
        // A viewport without width or height would divide the offset by zero; 1 stands in for it.
        const float vw = viewport.width > 0.0f ? viewport.width : 1.0f;
        const float vh = viewport.height > 0.0f ? viewport.height : 1.0f;
        // The block's top is the line's top; glyphs sit on the baseline, one ascent below it.
        const float ascent = font->m_Ascent * generator.m_CharacterSize * kGUITextUnitScale * scale.y;
        // Pixels become viewport units here: an offset of 40 in a viewport 800 wide moves the text
        // by 0.05.
        view.SetTranslate(
            Vector3f(position.x + m_PixelOffset.x / vw, position.y + m_PixelOffset.y / vh - ascent, 0.0f));
        view.Scale(Vector3f(kGUITextUnitScale * scale.x, kGUITextUnitScale * scale.y, 1.0f));
    }
    else
    {
        LoadPixelMatrix(Rectf(0.0f, 0.0f, viewport.width, viewport.height), *device, true, false);
        const Vector2f pixel = GUITextPixelPosition(position, m_PixelOffset, viewport.width, viewport.height);
        const float pixelScale = font->GetPixelScale();
        // Rounded on its own so that the baseline stays on a whole pixel: an ascent of 25 at pixel
        // scale 2 is 12.5, rounded to 13, and an anchor at y 300 puts the baseline at 287.
        const float ascent = std::round(font->m_Ascent / pixelScale);
        view.SetTranslate(Vector3f(pixel.x, pixel.y - ascent, 0.0f));
        view.Scale(Vector3f(1.0f / pixelScale, 1.0f / pixelScale, 1.0f));
    }
    device->SetViewMatrix(view.GetPtr());
    const int passes = parsed->GetSubShader(0).GetTotalPassCount();
    for (int pass = 0; pass < passes; ++pass)
    {
        // A pass that yields no channel assignment is skipped and the later ones still run. The
        // chunk was filled once and is drawn again for each pass; DrawChunk takes triangles, hence
        // the division by 3.
        if (const Vorlex::ChannelAssigns* channels = material->SetPassWithShader(pass, shader, 0))
            vbo->DrawChunk(*channels, static_cast<UInt32>(indexCount / 3));
    }
}

Rectf GUIText::GetScreenRect(const Camera* camera)
{
    if (m_Text.empty())
        return Rectf();
    // Asks for the pair rather than calling GetFont, so a text that cannot be drawn for want of a
    // material measures as empty too.
    Font* font = GetFontAndMaterial().first;
    if (font == nullptr)
        return Rectf();
    TextMeshGenerator generator;
    const LentUnits lent(generator);
    Configure(generator, font);
    AABB box;
    generator.CalculateBoundingBox(box);
    const Vector3f centre = box.GetCenter();
    const Vector3f extent = box.GetExtent();

    // The camera's own viewport, as drawing and the layer's hit tests use; the window without one.
    Rectf viewport;
    if (camera != nullptr)
        viewport = camera->GetScreenViewportRect();
    else if (RenderManager* manager = GetRenderManager())
        viewport = manager->GetZeroBaseWindowRect();
    // Only the size is taken; the viewport's origin is not added, so the rectangle is relative to
    // the viewport's own corner.
    const float width = viewport.width;
    const float height = viewport.height;

    Vector3f position, scale;
    GUITextPlacement(*this, position, m_PixelCorrect ? nullptr : &scale);
    if (!m_PixelCorrect)
    {
        const float kx = kGUITextUnitScale * scale.x;
        const float ky = kGUITextUnitScale * scale.y;
        const float offsetX = width > 0.0f ? m_PixelOffset.x / width : 0.0f;
        const float offsetY = height > 0.0f ? m_PixelOffset.y / height : 0.0f;
        // Works in viewport units and turns to pixels at the end. With position 0.5, scale 1, no
        // offset, centre and extent 4 and width 800: cx is 0.5 + 4 * 0.05 = 0.7, the left edge
        // (0.7 - 0.2) * 800 = 400 and the width 2 * 0.2 * 800 = 320.
        const float cx = position.x + offsetX + centre.x * kx;
        const float cy = position.y + offsetY + centre.y * ky;
        return Rectf((cx - extent.x * kx) * width, (cy - extent.y * ky) * height,
                     2.0f * extent.x * kx * width, 2.0f * extent.y * ky * height);
    }
    const float pixelScale = font->GetPixelScale();
    const Vector2f pixel = GUITextPixelPosition(position, m_PixelOffset, width, height);
    // The extent is half the size, hence the doubling. A pixel of 401 with centre and extent 30 at
    // pixel scale 2 gives left 401 + 15 - 15 = 401 and width 30.
    return Rectf(pixel.x + centre.x / pixelScale - extent.x / pixelScale,
                 pixel.y + centre.y / pixelScale - extent.y / pixelScale, 2.0f * extent.x / pixelScale,
                 2.0f * extent.y / pixelScale);
}
