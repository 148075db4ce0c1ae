// libFuzzer target for loading bitmap fonts (glyph tables, grid fonts, per-character widths, kerning
// pairs): the input is a serialized file, and every font in it is read and woken as the player loads
// one (which builds its glyph lookup tables), then used as the text drawers use it: glyphs, widths and
// line spacing are asked for a spread of character codes, sizes and styles, a 3-D text mesh is laid
// out, and GUI text layouts are built with and without word wrap and their cursor positions taken.
// No input may crash, read out of bounds, leak, hang or hit undefined behaviour. The font's texture is
// not in the file: references read resolve to nothing.
#include "fuzz/SerializedFileInput.h"

#include "Runtime/Filters/Mesh/MeshRegistration.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/TextMeshGenerator.h"
#include "Runtime/GUI/TextMeshGenerator2.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Letters, digits, a tab, a newline, Latin-1 and a few wider code points (UTF-8 for the 3-D text).
const char kText[] = "The quick brown fox\tjumps over 13 lazy dogs.\nZo\xC3\xAB \xC3\xA6 \xE2\x82\xAC "
                     "\xE6\xBC\xA2\xE5\xAD\x97!";
const unsigned kCharacters[] = {0,   9,   10,  32,  48,  65,   97,     126,
                                127, 128, 200, 255, 256, 8364, 0xFFFF, 0x10000};
const float kWrapWidths[] = {0.0f, 1.0f, 64.0f, 1000.0f};

void RegisterFontAssetClasses()
{
    RegisterMeshClasses();
    RegisterFontClasses();
}

std::vector<uint16_t> UTF16(const std::string& text)
{
    TextMeshGenerator generator;
    generator.SetText(text);
    return generator.m_Text;
}

void AskForGlyphs(Font& font)
{
    for (unsigned character : kCharacters)
    {
        for (const int size : {0, 12})
        {
            for (const unsigned style : {0u, 1u})
            {
                Rectf vert, uv;
                bool flipped = false;
                font.GetCharacterRenderInfo(character, size, style, vert, uv, flipped);
                font.GetCharacterWidth(character, size, style);
                font.HasCharacter(character, size, style);
                font.HasCharacterInTexture(character, size, style);
            }
        }
        font.GetGlyphNo(character);
    }
    font.GetTabWidth();
    font.GetLineSpacing(0);
    font.GetLineSpacing(20);
    font.GetPixelScale();
}

void LayOutTextMesh(Font& font, const std::vector<uint16_t>& text)
{
    TextMeshGenerator generator;
    generator.SetFont(&font);
    generator.m_Text = text;
    generator.m_Anchor = 4;
    generator.m_Alignment = 1;
    generator.m_TabSize = 4.0f;
    generator.m_LineSpacing = 1.0f;
    std::vector<TextMeshGenerator::Vertex> vertices(text.size() * 4);
    std::vector<uint16_t> indices(text.size() * 6);
    int vertexCount = 0;
    int indexCount = 0;
    AABB box;
    generator.Generate(vertices.data(), indices.data(), vertexCount, indexCount, box);
    generator.CalculateBoundingBox(box);
}

void LayOutGUIText(Font& font, const std::vector<uint16_t>& text)
{
    const UTF16String units(text.data(), static_cast<int>(text.size()));
    const Rectf rect(0.0f, 0.0f, 200.0f, 100.0f);
    for (float wrapWidth : kWrapWidths)
    {
        TextMeshGenerator2& layout = TextMeshGenerator2::Get(units, &font, 0, wrapWidth, 16.0f);
        layout.GetTextOffset(rect);
        layout.GetCursorPosition(rect, static_cast<int>(text.size()) / 2);
        layout.GetCursorIndexAtPosition(rect, Vector2f(37.0f, 11.0f));
    }
    TextMeshGenerator2::Flush();
}

void UseFont(Object& object)
{
    Font& font = static_cast<Font&>(object);
    static const std::vector<uint16_t> s_Text = UTF16(kText);
    font.CacheFontForText(s_Text.data(), static_cast<int>(s_Text.size()));
    AskForGlyphs(font);
    LayOutTextMesh(font, s_Text);
    LayOutGUIText(font, s_Text);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartSerializedFileInputOnce(&RegisterFontAssetClasses);
    ForEachLoadedObject(data, size, ClassID(Font), &UseFont);
    return 0;
}
