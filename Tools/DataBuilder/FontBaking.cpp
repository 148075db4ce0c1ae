/*
 * Renders a range of characters from a system font with FreeType and packs them into one coverage
 * picture with matching glyph metrics and kerning. The builder reaches it through two extra-field
 * fillers, one for Font and one for Texture2D. Each reads its own request and runs the whole bake
 * by itself, sharing no state. Font and texture therefore agree only while both descriptions give
 * the same request and the packing stays deterministic.
 */
#include "Tools/DataBuilder/FontBaking.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Materials/Material.h"
#include "Tools/DataBuilder/BuilderClassRegistry.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace
{
const char* const kSystemFontFolder = "/usr/share/fonts/";
const int kAtlasWidth = 256;
const int kPadding = 1;

// Checks the text part by part and does not touch the disk. "truetype/../x.ttf", "a//b" and "./x"
// are refused, as is an empty path, which is also what a request without "systemFont" yields.
bool SafeRelativePath(const std::string& path)
{
    if (path.empty() || path.front() == '/')
        return false;
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/'))
        if (part.empty() || part == "." || part == "..")
            return false;
    return true;
}

// Owns the FreeType library and face for one bake.
struct FreeTypeFace
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FreeTypeFace()
    {
        // The face goes before the library, because FT_Done_FreeType also frees the faces that
        // still belong to it.
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

// Returns false both when the field is absent and when it is not a composite; in the second case
// the reader has already recorded the error, so callers simply stop. Keys that are not given keep
// the defaults of FontBakeRequest. Every successful EnterField needs its LeaveField, on the
// failure path too.
bool ReadBakeRequest(JSONRead& transfer, const char* field, FontBakeRequest& request)
{
    if (!transfer.EnterField(field))
        return false;
    if (!transfer.BeginComposite())
    {
        transfer.LeaveField();
        return false;
    }
    const char* keys[] = {"size", "first", "last"};
    int* values[] = {&request.size, &request.first, &request.last};
    // The order of these reads matters when the request is written as an array of values:
    // systemFont, size, first, last.
    if (transfer.EnterField("systemFont"))
    {
        transfer.ReadValue(request.systemFont);
        transfer.LeaveField();
    }
    for (int i = 0; i < 3; ++i)
        if (transfer.EnterField(keys[i]))
        {
            transfer.ReadValue(*values[i]);
            transfer.LeaveField();
        }
    transfer.EndComposite();
    transfer.LeaveField();
    return true;
}

void FillFont(Object& object, JSONRead& transfer)
{
    FontBakeRequest request;
    if (!ReadBakeRequest(transfer, "bake", request))
        return;
    BakedFont baked;
    std::string error;
    if (!BakeFont(request, baked, error))
    {
        transfer.ReportError(error);
        return;
    }
    // The object is changed only after a successful bake, so a failed one leaves the values it
    // had.
    Font& font = static_cast<Font&>(object);
    font.m_GridFont = false;
    // Glyph indices are stored relative to this offset. With first = 32, the character 65 has
    // index 33.
    font.m_AsciiStartOffset = baked.first;
    font.m_CharacterRects = baked.glyphs;
    font.m_KerningValues = baked.kerning;
    font.m_LineSpacing = baked.lineSpacing;
    font.m_Ascent = baked.ascent;
    font.m_FontSize = baked.size;
    font.m_ConvertCase = 0;
}

void FillFontAtlas(Object& object, JSONRead& transfer)
{
    FontBakeRequest request;
    if (!ReadBakeRequest(transfer, "fontAtlas", request))
        return;
    BakedFont baked;
    std::string error;
    if (!BakeFont(request, baked, error))
    {
        transfer.ReportError(error);
        return;
    }
    Texture2D& texture = static_cast<Texture2D&>(object);
    // Alpha8 takes one byte per pixel, so the atlas of width times height bytes fits the image
    // data exactly and can be copied in one go, bottom row first on both sides.
    texture.InitTexture(baked.atlasWidth, baked.atlasHeight, kTexFormatAlpha8, 0, 1);
    std::memcpy(texture.GetRawImageData(), baked.atlas.data(), baked.atlas.size());
}
} // namespace

// Expects a fresh BakedFont: glyphs and kerning pairs are appended to what it holds.
bool BakeFont(const FontBakeRequest& request, BakedFont& baked, std::string& error)
{
    if (!SafeRelativePath(request.systemFont))
    {
        error = "a baked font's \"systemFont\" is a relative path inside " + std::string(kSystemFontFolder) +
                ", not \"" + request.systemFont + "\"";
        return false;
    }
    // The upper limit on last also keeps the character codes within the uint16_t of the kerning
    // pairs.
    if (request.size < 1 || request.size > 128 || request.first < 0 || request.last < request.first ||
        request.last > 0xFFFF)
    {
        error = "a baked font needs 1 <= size <= 128 and 0 <= first <= last <= 65535";
        return false;
    }
    const std::string path = kSystemFontFolder + request.systemFont;
    std::ifstream stream(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (!stream.good() && !stream.eof())
    {
        error = "the font file " + path + " cannot be read";
        return false;
    }
    if (bytes.empty())
    {
        error = "the font file " + path + " cannot be read (is fonts-dejavu-core installed?)";
        return false;
    }
    // FT_New_Memory_Face does not copy the data, so bytes must outlive the face. Being declared
    // earlier, it is destroyed after ft.
    FreeTypeFace ft;
    if (FT_Init_FreeType(&ft.library) != 0 ||
        FT_New_Memory_Face(ft.library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                           static_cast<FT_Long>(bytes.size()), 0, &ft.face) != 0 ||
        FT_Set_Pixel_Sizes(ft.face, 0, static_cast<FT_UInt>(request.size)) != 0)
    {
        error = "FreeType cannot open " + path + " at size " + std::to_string(request.size);
        return false;
    }

    // Rendered glyphs, then shelf-packed into rows of a 256-pixel-wide picture.
    struct Rendered
    {
        unsigned code;
        int width, height, left, top;
        float advance;
        std::vector<uint8_t> rows; // top row first
    };
    std::vector<Rendered> rendered;
    for (int code = request.first; code <= request.last; ++code)
    {
        const FT_UInt index = FT_Get_Char_Index(ft.face, static_cast<FT_ULong>(code));
        // Index 0 means that the face lacks the character. Such codes are skipped, so the glyph
        // list may have gaps and its positions must not be taken for character codes.
        if (index == 0 || FT_Load_Glyph(ft.face, index, FT_LOAD_RENDER) != 0)
            continue;
        // The slot belongs to the face and is overwritten by the next FT_Load_Glyph, hence the
        // copy into Rendered.
        const FT_GlyphSlot slot = ft.face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        Rendered r{static_cast<unsigned>(code),
                   static_cast<int>(bitmap.width),
                   static_cast<int>(bitmap.rows),
                   slot->bitmap_left,
                   slot->bitmap_top,
                   static_cast<float>(slot->advance.x) / 64.0f,
                   {}};
        // A wider glyph would not fit even on an empty row, which has 254 pixels between its
        // paddings.
        if (r.width > kAtlasWidth - 2 * kPadding)
            continue;
        // Rows are copied one by one because the pitch may exceed the width; the copy has no gaps.
        // A blank such as the space has no rows but stays in the list for its advance.
        r.rows.resize(static_cast<size_t>(r.width) * r.height);
        for (int y = 0; y < r.height; ++y)
            std::memcpy(&r.rows[static_cast<size_t>(y) * r.width], bitmap.buffer + y * bitmap.pitch,
                        static_cast<size_t>(r.width));
        rendered.push_back(std::move(r));
    }

    std::vector<std::pair<int, int>> positions; // x, y from the top of the picture
    int x = kPadding, y = kPadding, rowHeight = 0;
    for (const Rendered& r : rendered)
    {
        // At x = 250 a glyph 10 wide would need 261 pixels, so it opens a new row. If the row at y
        // = 1 was 12 high, the next one starts at y = 14.
        if (x + r.width + kPadding > kAtlasWidth)
        {
            x = kPadding;
            y += rowHeight + kPadding;
            rowHeight = 0;
        }
        positions.push_back({x, y});
        x += r.width + kPadding;
        rowHeight = std::max(rowHeight, r.height);
    }
    baked.atlasWidth = kAtlasWidth;
    // The last row's height has not been added to y yet. With y = 53 and a height of 12, 66 rows
    // are needed and the picture becomes 128 high.
    baked.atlasHeight = NextPowerOfTwo(y + rowHeight + kPadding);
    baked.atlas.assign(static_cast<size_t>(baked.atlasWidth) * baked.atlasHeight, 0);
    const float w = static_cast<float>(baked.atlasWidth), h = static_cast<float>(baked.atlasHeight);
    for (size_t i = 0; i < rendered.size(); ++i)
    {
        const Rendered& r = rendered[i];
        const int px = positions[i].first, top = positions[i].second;
        // The glyph's top row goes to the higher picture row (v grows upward).
        for (int row = 0; row < r.height; ++row)
        {
            // Packing counts from the top while the picture is stored bottom row first. In a
            // picture 128 high, a glyph packed at top = 1 has its first row at 126; if it is 12
            // high it ends at 115, which is why its uv starts at 115/128.
            const int pictureRow = baked.atlasHeight - 1 - (top + row);
            std::memcpy(&baked.atlas[static_cast<size_t>(pictureRow) * baked.atlasWidth + px],
                        &r.rows[static_cast<size_t>(row) * r.width], static_cast<size_t>(r.width));
        }
        Font::CharacterInfo info;
        info.index = r.code - static_cast<unsigned>(request.first);
        info.uv = Rectf(px / w, (baked.atlasHeight - top - r.height) / h, r.width / w, r.height / h);
        info.vert = Rectf(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.width),
                          -static_cast<float>(r.height));
        info.width = r.advance;
        baked.glyphs.push_back(info);
    }

    // Tries each ordered pair of rendered glyphs, so the cost grows with the square of the range.
    // Pairs without an adjustment are not stored.
    if (FT_HAS_KERNING(ft.face))
        for (const Rendered& a : rendered)
            for (const Rendered& b : rendered)
            {
                FT_Vector delta;
                if (FT_Get_Kerning(ft.face, FT_Get_Char_Index(ft.face, a.code),
                                   FT_Get_Char_Index(ft.face, b.code), FT_KERNING_DEFAULT, &delta) == 0 &&
                    delta.x != 0)
                    baked.kerning.push_back({{static_cast<uint16_t>(a.code), static_cast<uint16_t>(b.code)},
                                             static_cast<float>(delta.x) / 64.0f});
            }
    // The pairs are put in the order of Font's own comparison instead of the order in which they
    // were found.
    Font::KerningCompare less;
    std::stable_sort(baked.kerning.begin(), baked.kerning.end(),
                     [&](const auto& p, const auto& q) { return less(p.first, q.first); });

    // Face metrics are in 1/64 pixel as well, and valid for the size set above.
    baked.lineSpacing = static_cast<float>(ft.face->size->metrics.height) / 64.0f;
    baked.ascent = static_cast<float>(ft.face->size->metrics.ascender) / 64.0f;
    baked.size = request.size;
    baked.first = request.first;
    return true;
}

void RegisterFontBuilderFields()
{
    // Font is registered as a class here, while Texture2D only gets an extra field added.
    RegisterBuilderClass<Font>();
    RegisterBuilderExtraFields(ClassID(Font), &FillFont);
    RegisterBuilderExtraFields(ClassID(Texture2D), &FillFontAtlas);
}
