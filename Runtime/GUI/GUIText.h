// Runtime/GUI/GUIText.h
// `GUIText` (class 132): a string shown in screen space with a bitmap font, drawn by every camera's
// GUI layer with the other elements. The transform's x and y place the text's anchor point in
// viewport units (0 to 1 from the lower-left corner); the pixel offset moves it in pixels.
// - Pixel correct (the default): the anchor point is snapped to a whole pixel and the font's units are
//   pixels (a grid font's cell spans its cell width in pixels); the transform's scale takes no part.
// - Otherwise: the text is laid out at character size 0.1 (1 for a grid font) and drawn at 0.05 times
//   the transform's scale in viewport units.
// The text is laid out again on every draw and rectangle query (TextMeshGenerator) straight into the
// device's dynamic buffer; nothing derived is kept. A null font is the built-in "Arial.ttf", a null
// material the font's default material (that font's when the text has none).
//
// The font's glyphs sit on the baseline (the builder bakes them so): drawing lowers them by the font's
// ascent, so that the drawn text lies in the block its screen rectangle and hit tests measure, as the
// GUI styles draw text (fonts without an ascent, such as grid fonts, are not moved).
//
// Limits: at most TextMeshGenerator::kMaxCharacters UTF-16 units are laid out (16-bit vertex indices);
// a longer text is clipped, with one console line per different text set or loaded, and is kept whole in
// "m_Text". Anchors outside 0..8 and alignments outside 0..2 lay out as 0.
// Screen rectangles are measured in the given camera's pixel viewport (the window for a null camera),
// as drawing and the layer's hit tests measure. Main thread only.
#pragma once
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GUI/GUIElement.h"
#include "Runtime/Math/Vector2.h"

#include <string>
#include <utility>

class Font;
class TextMeshGenerator;
namespace Quelt
{
class Material;
}

class GUIText : public GUIElement
{
    REGISTER_DERIVED_CLASS(GUIText, GUIElement)
    DECLARE_OBJECT_SERIALIZE(GUIText)
public:
    GUIText(BaseAllocator* allocator, ObjectCreationMode mode) : GUIElement(allocator, mode) {}

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    void RenderGUIElement() override;
    Rectf GetScreenRect(const Camera* camera) override;

    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text);
    // "m_Font" when it resolves, else the default font (null when that cannot be loaded).
    Font* GetFont() const;
    void SetFont(PPtr<Font> font) { m_Font = font; }
    // The drawing material (GetFontAndMaterial); null when none can be had.
    Quelt::Material* GetMaterial() const { return GetFontAndMaterial().second; }
    // Null clears the text's own material.
    void SetMaterial(Quelt::Material* material) { m_Material = material; }
    // The font and material used for drawing and measuring: the text's own, the font's default
    // material, then the default font's. (null, null), with a log line, when the default is needed
    // and missing.
    std::pair<Font*, Quelt::Material*> GetFontAndMaterial() const;

    SInt16 GetAnchor() const { return m_Anchor; }
    void SetAnchor(SInt16 anchor) { m_Anchor = anchor; }
    SInt16 GetAlignment() const { return m_Alignment; }
    void SetAlignment(SInt16 alignment) { m_Alignment = alignment; }
    const Vector2f& GetPixelOffset() const { return m_PixelOffset; }
    void SetPixelOffset(const Vector2f& offset) { m_PixelOffset = offset; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size) { m_TabSize = size; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    int GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int style) { m_FontStyle = style; }
    bool GetPixelCorrect() const { return m_PixelCorrect; }
    void SetPixelCorrect(bool pixelCorrect) { m_PixelCorrect = pixelCorrect; }

    // Copies the settings and the (clipped) text into a fresh generator.
    void Configure(TextMeshGenerator& generator, Font* font);

    static void InitializeClass() {}
    static void CleanupClass() {}

private:
    std::string m_Text;
    SInt16 m_Anchor = 0;
    SInt16 m_Alignment = 0;
    Vector2f m_PixelOffset = Vector2f(0.0f, 0.0f);
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    PPtr<Font> m_Font;
    PPtr<Quelt::Material> m_Material;
    int m_FontSize = 0;
    int m_FontStyle = 0;
    bool m_PixelCorrect = true;
    // Whether the clipping of the current text was reported (once per different text set, or load).
    bool m_ClipReported = false;
};

template <class TransferFunction> void GUIText::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferSetVersion(transfer, 3);
    transfer.Transfer(m_Text, "m_Text");
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_PixelOffset, "m_PixelOffset");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
}
