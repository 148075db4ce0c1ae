// Runtime/Filters/Misc/Font.h
// `Font` (class 128): a bitmap font. It maps character codes to glyphs - rectangles of its texture with
// the quad each covers relative to the pen and its advance - or, for a grid font, to the cells of a
// regular grid over the texture. It also carries line spacing, an advance factor, per-character width
// factors (grid fonts), kerning pairs, the texture and a default material.
//
// Awakening builds the lookup tables: glyph numbers 0..255 (at the stored size and style) index a
// 256-slot table, every other glyph is found by binary search; a later record for the same slot
// replaces an earlier one, while of two overflow records with the same key the earlier one stays.
// Queries allocate nothing. Dynamic fonts (convert case -2) load, report that they are unsupported and
// have no glyphs. Counts read from a file are kept at least 1, so grid arithmetic never divides by zero.
// Main thread only.
#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Rect.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class Texture;

// The stored font size (a float) as the int the font keeps: truncated toward zero, not-a-number as 0,
// and values beyond an int held at its limits (a file may hold any float).
int FontSizeFromStored(float stored);

namespace Quelt
{
class Material;
}

class Font : public NamedObject
{
    REGISTER_DERIVED_CLASS(Font, NamedObject)
    DECLARE_OBJECT_SERIALIZE(Font)
public:
    enum
    {
        kDynamicFont = -2,
        kDirectGlyphCount = 256
    };

    struct CharacterInfo
    {
        uint32_t index = 0xFFFFFFFFu; // glyph number; 0xFFFFFFFF: the record's position in the array
        Rectf uv;                     // texture coordinates
        Rectf vert;                   // the quad relative to the pen, in font units
        float width = 0.0f;           // advance in font units
        int size = 0;                 // not serialized
        uint32_t style = 0;           // not serialized
        bool flipped = false;         // not serialized

        bool operator<(const CharacterInfo& other) const
        {
            if (index != other.index)
                return index < other.index;
            if (size != other.size)
                return size < other.size;
            return style < other.style;
        }
        template <class TransferFunction> void Transfer(TransferFunction& transfer);
        static const char* GetTypeString() { return "CharacterInfo"; }
    };

    typedef std::pair<uint16_t, uint16_t> KerningPair;
    typedef std::vector<std::pair<KerningPair, float>> KerningValues;
    // The stored order of the kerning table: the low bytes of the codes, taken as signed bytes.
    struct KerningCompare
    {
        bool operator()(const KerningPair& a, const KerningPair& b) const
        {
            const int8_t a1 = static_cast<int8_t>(a.first & 0xFF), b1 = static_cast<int8_t>(b.first & 0xFF);
            if (a1 != b1)
                return a1 < b1;
            return static_cast<int8_t>(a.second & 0xFF) < static_cast<int8_t>(b.second & 0xFF);
        }
    };

    Font(BaseAllocator* allocator, ObjectCreationMode mode);

    // Frames counted by the frame loop (the dynamic-font cache's clock).
    static int s_FrameCount;
    static void IncrementFrameCount() { ++s_FrameCount; }

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // ---- glyph queries (size 0 and style 0 ask for the font as stored) ----
    unsigned GetGlyphNo(unsigned character) const
    {
        if (m_ConvertCase == 1 || m_ConvertCase == 2)
        {
            int c = static_cast<int8_t>(character & 0xFF);
            if (m_ConvertCase == 1 && c >= 'a' && c <= 'z')
                c &= ~0x20;
            else if (m_ConvertCase == 2 && c >= 'A' && c <= 'Z')
                c |= 0x20;
            return static_cast<unsigned>(c) - static_cast<unsigned>(m_AsciiStartOffset);
        }
        return character - static_cast<unsigned>(m_AsciiStartOffset);
    }
    void GetCharacterRenderInfo(unsigned character, int size, unsigned style, Rectf& vert, Rectf& uv,
                                bool& flipped) const;
    float GetCharacterWidth(unsigned character, int size = 0, unsigned style = 0) const;
    // GetCharacterRenderInfo and GetCharacterWidth in one glyph lookup (one override report).
    void GetCharacterLayout(unsigned character, int size, unsigned style, Rectf& vert, Rectf& uv,
                            bool& flipped, float& width) const;
    // The same for a font that is not a grid font, asked as stored (size 0, style 0, nothing to report):
    // inline, for the text layouts' inner loop.
    void GetStoredCharacterLayout(unsigned character, Rectf& vert, Rectf& uv, bool& flipped,
                                  float& width) const
    {
        const unsigned glyph = GetGlyphNo(character);
        LayoutOf(glyph < kDirectGlyphCount ? &m_DirectGlyphs[glyph] : FindGlyph(character, 0, 0), vert, uv,
                 flipped, width);
    }
    // Whether glyph lookups with this size and style report an override: a font that is neither a grid
    // font nor dynamic reports every size but 0 and its own, and every style but 0, at each lookup.
    bool ReportsOverride(int size, unsigned style) const
    {
        return !m_GridFont && !IsDynamic() && ((size != 0 && size != m_FontSize) || style != 0);
    }
    float GetTabWidth() const;
    float GetLineSpacing(int size = 0) const;
    // Grid fonts: one over the cell width in pixels (1 with an error when no texture is found).
    float GetPixelScale() const;
    bool HasCharacter(unsigned character, int size = 0, unsigned style = 0) const;
    bool HasCharacterInTexture(unsigned character, int size = 0, unsigned style = 0) const;
    // True when the text's glyphs can be drawn (this system renders no glyphs at run time).
    bool CacheFontForText(const uint16_t* text, int length, int size = 0, unsigned style = 0);
    // Dynamic fonts only; logs and changes nothing for other fonts.
    void SetFontNames(const std::vector<std::string>& names);

    // ---- serialized fields ----
    PPtr<Texture> GetTexture() const { return m_Texture; }
    void SetTexture(PPtr<Texture> texture) { m_Texture = texture; }
    PPtr<Quelt::Material> GetMaterial() const { return m_DefaultMaterial; }
    void SetMaterial(PPtr<Quelt::Material> material) { m_DefaultMaterial = material; }
    bool GetGridFont() const { return m_GridFont; }
    const KerningValues& GetKerningValues() const { return m_KerningValues; }
    int GetFontSize() const { return m_FontSize; }
    const std::vector<std::string>& GetFontNames() const { return m_FontNames; }
    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }

    // Fields set directly by the data builder and tests before awakening.
    int m_AsciiStartOffset = 0;
    int m_FontCountX = 16;
    int m_FontCountY = 16;
    float m_Kerning = 1.0f;
    float m_LineSpacing = 0.1f;
    std::vector<std::pair<int, float>> m_PerCharacterKerning;
    int m_ConvertCase = 0;
    PPtr<Quelt::Material> m_DefaultMaterial;
    std::vector<CharacterInfo> m_CharacterRects;
    PPtr<Texture> m_Texture;
    KerningValues m_KerningValues;
    bool m_GridFont = true;
    std::vector<uint8_t> m_FontData;
    int m_FontSize = 0;
    float m_Ascent = 0.0f;
    unsigned m_DefaultStyle = 0;
    std::vector<std::string> m_FontNames;

private:
    // Normalises size and style for fonts that are not grid fonts (logging overrides on static fonts)
    // and finds the glyph record; null when the glyph is missing.
    const CharacterInfo* FindGlyph(unsigned character, int size, unsigned style) const;
    // A glyph record's rectangles and advance; all zero for a missing glyph.
    void LayoutOf(const CharacterInfo* info, Rectf& vert, Rectf& uv, bool& flipped, float& width) const
    {
        if (info == nullptr)
        {
            vert = Rectf();
            uv = Rectf();
            flipped = false;
            width = 0.0f;
            return;
        }
        vert = info->vert;
        uv = info->uv;
        flipped = info->flipped;
        width = info->width * m_Kerning;
    }
    void CacheRects();
    void AddRectToCache(const CharacterInfo& info);
    bool ResetCachedTexture();
    void SetupDynamicFont();
    int CountX() const { return m_FontCountX > 0 ? m_FontCountX : 1; }
    int CountY() const { return m_FontCountY > 0 ? m_FontCountY : 1; }

    std::vector<std::pair<unsigned, float>> m_CharacterWidths; // sorted by glyph number
    std::vector<CharacterInfo> m_DirectGlyphs;                 // kDirectGlyphCount records
    std::vector<CharacterInfo> m_OverflowGlyphs;               // sorted, no duplicate keys
    int m_CacheWidth = 256;
    int m_CacheHeight = 256;
};

template <class TransferFunction> void Font::CharacterInfo::Transfer(TransferFunction& transfer)
{
    TransferSetVersion(transfer, 2);
    transfer.Transfer(index, "index");
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    transfer.Transfer(width, "width");
}

template <class TransferFunction> void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferSetVersion(transfer, 3);
    transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(m_FontCountX, "m_FontCountX");
    transfer.Transfer(m_FontCountY, "m_FontCountY");
    transfer.Transfer(m_Kerning, "m_Kerning");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_PerCharacterKerning, "m_PerCharacterKerning");
    transfer.Transfer(m_ConvertCase, "m_ConvertCase");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_CharacterRects, "m_CharacterRects");
    transfer.Transfer(m_Texture, "m_Texture");
    transfer.Transfer(m_KerningValues, "m_KerningValues");
    transfer.Transfer(m_GridFont, "m_GridFont");
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    transfer.Transfer(m_FontData, "m_FontData");
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    float fontSize = static_cast<float>(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize");
    if (TransferIsReading(transfer))
        m_FontSize = FontSizeFromStored(fontSize);
    transfer.Transfer(m_Ascent, "m_Ascent");
    transfer.Transfer(m_DefaultStyle, "m_DefaultStyle");
    transfer.Transfer(m_FontNames, "m_FontNames");
}

// Records Font's class callbacks; every executable calls it before RegisterPlaceholderClasses.
void RegisterFontClasses();
// The text layouts' entry of the level loader's table (a load drops every cached layout) and the frame
// loop's layout collection and font frame counter. Fills only those; the player's start-up calls it.
void InstallFontHooks();
