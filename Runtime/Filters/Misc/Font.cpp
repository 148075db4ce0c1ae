/*
 * Answers glyph rectangle and advance queries from tables that AwakeFromLoad derives from the
 * loaded records, so the records must be awakened before they can be found. Each query turns a
 * character code into a glyph number, then takes one of two paths: a grid font computes its cell,
 * while other fonts go through FindGlyph to a stored record. Dynamic fonts drop their records when
 * awakened or renamed, which leaves their tables empty. The end of the file connects the class and
 * the text layout caches to the level loader and the frame loop.
 */
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <limits>

IMPLEMENT_CLASS(Font)
IMPLEMENT_OBJECT_SERIALIZE(Font)

int Font::s_FrameCount = 0;

namespace
{
const char* const kSource = "Runtime/Filters/Misc/Font";
}

// The direct table gets its full size here because lookups index it without a bounds check, even
// before the first CacheRects.
Font::Font(BaseAllocator* allocator, ObjectCreationMode mode)
    : NamedObject(allocator, mode), m_DirectGlyphs(kDirectGlyphCount)
{
}

// Only stored fields change here; the derived lookup tables keep their content until AwakeFromLoad
// rebuilds them.
void Font::Reset()
{
    Super::Reset();
    m_AsciiStartOffset = 0;
    m_FontCountX = 16;
    m_FontCountY = 16;
    m_Kerning = 1.0f;
    m_LineSpacing = 0.1f;
    m_PerCharacterKerning.clear();
    m_ConvertCase = 0;
    m_DefaultMaterial = PPtr<Quelt::Material>();
    m_CharacterRects.clear();
    m_Texture = PPtr<Texture>();
    m_KerningValues.clear();
}

// Repairs the grid counts, then rebuilds the width table and the glyph tables. A dynamic font goes
// on to empty its glyph tables again through ResetCachedTexture.
void Font::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Grid arithmetic divides by the counts.
    m_FontCountX = std::max(m_FontCountX, 1);
    m_FontCountY = std::max(m_FontCountY, 1);

    m_CharacterWidths.clear();
    for (const auto& pair : m_PerCharacterKerning)
    {
        // In unsigned arithmetic: both numbers come from the file, and their difference may not fit an int.
        const unsigned glyph = static_cast<unsigned>(pair.first) - static_cast<unsigned>(m_AsciiStartOffset);
        // Inserting at the lower bound keeps the table sorted for the binary search in
        // GetCharacterWidth. Of several entries for one glyph the first stays. With a start offset
        // of 32, code 65 is stored as glyph 33.
        auto at =
            std::lower_bound(m_CharacterWidths.begin(), m_CharacterWidths.end(), glyph,
                             [](const std::pair<unsigned, float>& e, unsigned key) { return e.first < key; });
        if (at == m_CharacterWidths.end() || at->first != glyph)
            m_CharacterWidths.insert(at, {glyph, pair.second});
    }
    CacheRects();
    // Text meshes rebuild through their own class once it exists; nothing else holds glyph layouts.

    if (IsDynamic())
    {
        if (m_FontNames.empty())
        {
            QUELT_LOG("Font does not contain font names!", kSource, kLogModeError);
            m_FontNames.push_back("Arial");
        }
        SetupDynamicFont();
        ResetCachedTexture();
    }
}

// Rebuilds both glyph tables from m_CharacterRects. Pointers handed out earlier by FindGlyph must
// not be kept across this call.
void Font::CacheRects()
{
    // Slots without a record keep width 0, which HasCharacterInTexture reads as a missing glyph.
    m_DirectGlyphs.assign(kDirectGlyphCount, CharacterInfo());
    m_OverflowGlyphs.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& info = m_CharacterRects[i];
        // The position is written back into the record itself, so a later rebuild sees it as an
        // explicit index.
        if (info.index == 0xFFFFFFFFu)
            info.index = static_cast<uint32_t>(i);
        AddRectToCache(info);
    }
}

void Font::AddRectToCache(const CharacterInfo& info)
{
    // A small glyph number with its own size or style must not take the slot of the stored glyph,
    // so it goes to the sorted overflow table.
    if (info.index < kDirectGlyphCount && info.size == 0 && info.style == 0)
    {
        m_DirectGlyphs[info.index] = info;
        return;
    }
    auto at = std::lower_bound(m_OverflowGlyphs.begin(), m_OverflowGlyphs.end(), info);
    // The lower bound is never less than the new record, so if the new record is not less than it
    // either, the keys are equal and the insert is skipped.
    if (at == m_OverflowGlyphs.end() || info < *at)
        m_OverflowGlyphs.insert(at, info);
}

void Font::SetupDynamicFont()
{
    QUELT_LOG("Dynamic Font Rendering is not supported on this platform!", kSource, kLogModeError);
}

// Empties the glyph records and tables, then tells whether a texture is present. A cache size
// above 4096 on either side is logged and fails the call.
bool Font::ResetCachedTexture()
{
    // The records must go first, since CacheRects would otherwise fill the tables from them again.
    m_CharacterRects.clear();
    CacheRects();
    if (m_CacheWidth > 4096 || m_CacheHeight > 4096)
    {
        QUELT_LOG(
            "Failed to generate dynamic font texture, because all the needed characters do not fit onto a "
            "single texture. Try using less text or a smaller font size.",
            kSource, kLogModeError);
        // With both sides held at the limit, the next call passes the size check.
        m_CacheWidth = std::min(m_CacheWidth, 4096);
        m_CacheHeight = std::min(m_CacheHeight, 4096);
        return false;
    }
    // No glyph is ever rendered into the cache texture here, so there is nothing to clear in it.
    return static_cast<Texture*>(m_Texture) != nullptr;
}

// The text, size and style are not looked at. Only a dynamic font without a texture goes through
// the reset; every other font answers true at once.
bool Font::CacheFontForText(const uint16_t*, int, int, unsigned)
{
    if (IsDynamic() && static_cast<Texture*>(m_Texture) == nullptr)
        return ResetCachedTexture();
    return true;
}

void Font::SetFontNames(const std::vector<std::string>& names)
{
    if (!IsDynamic())
    {
        QUELT_LOG("Font.names can only be set for dynamic fonts.", kSource, kLogModeError);
        return;
    }
    m_FontNames = names;
    SetupDynamicFont();
    ResetCachedTexture();
}

// Glyphs in the direct table give a non-null record even when their slot is empty; null means that
// no overflow record has the key.
const Font::CharacterInfo* Font::FindGlyph(unsigned character, int size, unsigned style) const
{
    // Asking for the stored size by its number is the same as asking for 0, so it is not reported
    // as an override below.
    if (size == m_FontSize)
        size = 0;
    if (!IsDynamic() && (size != 0 || style != 0))
    {
        QUELT_LOG("Font size and style overrides are only supported for dynamic fonts.", kSource,
                  kLogModeError);
        // After the report the lookup goes on with the stored glyph, so the text still has a
        // layout.
        size = 0;
        style = 0;
    }
    const unsigned glyph = GetGlyphNo(character);
    if (glyph < kDirectGlyphCount && size == 0 && style == 0)
        return &m_DirectGlyphs[glyph];
    CharacterInfo key;
    key.index = glyph;
    key.size = size;
    key.style = style;
    auto at = std::lower_bound(m_OverflowGlyphs.begin(), m_OverflowGlyphs.end(), key);
    // The lower bound may be the next larger key, so equality is checked before its address is
    // returned.
    return at != m_OverflowGlyphs.end() && !(key < *at) ? &*at : nullptr;
}

void Font::GetCharacterRenderInfo(unsigned character, int size, unsigned style, Rectf& vert, Rectf& uv,
                                  bool& flipped) const
{
    if (m_GridFont)
    {
        const unsigned glyph = GetGlyphNo(character);
        // In a 16 by 16 grid glyph 33 falls in column 1, row 2. Row 0 is at the top of the
        // texture, where v is 1, so this cell's top is 0.875 and its uv rectangle starts at
        // (0.0625, 0.8125) with sides of 0.0625.
        const int column = static_cast<int16_t>(glyph % static_cast<unsigned>(CountX()));
        const int row = static_cast<int16_t>(glyph / static_cast<unsigned>(CountX()));
        const float w = 1.0f / static_cast<float>(CountX());
        const float h = 1.0f / static_cast<float>(CountY());
        const float top = 1.0f - static_cast<float>(row) * h;
        const float x = static_cast<float>(column) * w;
        // Every grid glyph covers the same unit quad; the negative height makes it extend down
        // from the pen.
        vert = Rectf(0.0f, 0.0f, 1.0f, -1.0f);
        uv = Rectf(x, top - h, (w + x) - x, top - (top - h));
        flipped = false;
        return;
    }
    const CharacterInfo* info = FindGlyph(character, size, style);
    if (info == nullptr)
    {
        vert = Rectf();
        uv = Rectf();
        flipped = false;
        return;
    }
    vert = info->vert;
    uv = info->uv;
    flipped = info->flipped;
}

float Font::GetCharacterWidth(unsigned character, int size, unsigned style) const
{
    if (m_GridFont)
    {
        const unsigned glyph = GetGlyphNo(character);
        auto at =
            std::lower_bound(m_CharacterWidths.begin(), m_CharacterWidths.end(), glyph,
                             [](const std::pair<unsigned, float>& e, unsigned key) { return e.first < key; });
        if (at != m_CharacterWidths.end() && at->first == glyph)
            return at->second * m_Kerning;
        // A grid glyph without an entry has a width factor of 1, so its advance is m_Kerning
        // alone.
        return m_Kerning;
    }
    const CharacterInfo* info = FindGlyph(character, size, style);
    return info ? info->width * m_Kerning : 0.0f;
}

void Font::GetCharacterLayout(unsigned character, int size, unsigned style, Rectf& vert, Rectf& uv,
                              bool& flipped, float& width) const
{
    if (m_GridFont)
    {
        // The grid path needs no glyph record, so nothing is saved by merging the two queries
        // here.
        GetCharacterRenderInfo(character, size, style, vert, uv, flipped);
        width = GetCharacterWidth(character, size, style);
        return;
    }
    LayoutOf(FindGlyph(character, size, style), vert, uv, flipped, width);
}

float Font::GetTabWidth() const
{
    // A grid font may give the tab code its own width factor; other fonts use the advance of a
    // space.
    return GetCharacterWidth(m_GridFont ? 9u : 32u, 0, 0);
}

float Font::GetLineSpacing(int size) const
{
    // Size 0 means the stored size, and a stored size of 0 cannot be divided by. Otherwise spacing
    // grows in proportion: 0.1 at stored size 16 becomes 0.2 at size 32.
    if (size == 0 || m_FontSize == 0)
        return m_LineSpacing;
    return static_cast<float>(size) * m_LineSpacing / static_cast<float>(m_FontSize);
}

float Font::GetPixelScale() const
{
    if (!m_GridFont)
        return 1.0f;
    Texture* texture = m_Texture;
    // A font without its own texture falls back to the main texture of its default material.
    if (texture == nullptr)
        if (Quelt::Material* material = m_DefaultMaterial)
            texture = material->GetTexture(Vorlex::FastPropertyName("_MainTex"));
    if (texture == nullptr)
    {
        QUELT_LOG("Unable to find texture for font", kSource, kLogModeError, GetInstanceID());
        return 1.0f;
    }
    // A 256-pixel texture with 16 columns has 16-pixel cells, giving a scale of 0.0625. The
    // integer division yields 0 when there are more columns than pixels.
    const int cell = texture->GetDataWidth() / CountX();
    if (cell < 1)
    {
        // A cell under one pixel wide has no pixel scale; drawing goes on at scale 1.
        QUELT_LOG("Unable to find texture for font", kSource, kLogModeError, GetInstanceID());
        return 1.0f;
    }
    return 1.0f / static_cast<float>(cell);
}

bool Font::HasCharacterInTexture(unsigned character, int size, unsigned style) const
{
    if (m_GridFont)
        // The grid's cell count in 64 bits: two stored counts of 65,536 would wrap an unsigned product.
        return GetGlyphNo(character) < static_cast<uint64_t>(CountX()) * static_cast<uint64_t>(CountY());
    const CharacterInfo* info = FindGlyph(character, size, style);
    if (info == nullptr)
        return false;
    const unsigned glyph = GetGlyphNo(character);
    // Comparing addresses tells a direct slot, which exists even when empty, from an overflow
    // record, which exists only if it was added.
    if (glyph < kDirectGlyphCount && info == &m_DirectGlyphs[glyph])
        return info->width != 0.0f;
    return true;
}

bool Font::HasCharacter(unsigned character, int size, unsigned style) const
{
    return !IsDynamic() && HasCharacterInTexture(character, size, style);
}

int FontSizeFromStored(float stored)
{
    if (std::isnan(stored))
        return 0;
    // 2^31 is the first float above every int; -2^31 is an int.
    if (stored >= 2147483648.0f)
        return std::numeric_limits<int>::max();
    if (stored <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int>(stored);
}

void RegisterFontClasses()
{
    RegisterClass_Font();
}

void InstallFontHooks()
{
    // Each hook table is read, changed and stored whole, so the entries already set in it are
    // kept.
    LevelLoadingHooks levels = GetLevelLoadingHooks();
    levels.flushTextMeshes = &TextMeshGenerator2::Flush;
    SetLevelLoadingHooks(levels);

    // Unused GUI text layouts are freed early in each frame; the frame counter ends it.
    PlayerLoopHooks loop = GetPlayerLoopHooks();
    loop.garbageCollectTextMeshes = &TextMeshGenerator2::GarbageCollect;
    loop.incrementFontFrameCount = &Font::IncrementFrameCount;
    SetPlayerLoopHooks(loop);
}
