// The built-in font "Arial.ttf" as the data builder bakes it from a Debian font with FreeType: its
// font, glyph texture and material load from the built-in resources and agree with each other.
#include "tests/Content/ContentTestSupport.h"

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tools/DataBuilder/FontBaking.h"

#include <gtest/gtest.h>

// Loads the font, its texture and its material by name from the built-in resources, checks that
// they refer to one another, then follows one glyph's rectangle down to its texels. The second
// test calls the baker directly with paths it has to refuse and needs no loaded content. Where
// loading failed, the null check on the font ends the first test and prints the load error.
TEST(BuiltinFont, TheBakedFontHasPrintableGlyphsInsideItsTexture)
{
    Font* font = static_cast<Font*>(LoadBuiltinResource("Arial.ttf", "Font"));
    ASSERT_NE(font, nullptr) << ContentLoadError();
    // The cast down to Texture2D is unchecked; the comparison below ties the pointer to an object
    // whose class LoadBuiltinResource has compared by name.
    Texture2D* texture = static_cast<Texture2D*>(static_cast<Texture*>(font->GetTexture()));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(static_cast<Texture*>(font->GetTexture()), LoadBuiltinResource("Arial.ttf", "Texture2D"));
    Quelt::Material* material = font->GetMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material, LoadBuiltinResource("Arial.ttf", "Material"));
    EXPECT_EQ(material->GetTexture(Vorlex::FastPropertyName("_MainTex")), texture);

    EXPECT_FALSE(font->GetGridFont());
    EXPECT_EQ(font->GetFontSize(), 16);
    EXPECT_GT(font->GetLineSpacing(), 16.0f);
    // 33 to 126 is printable ASCII without the space, which has nothing to draw.
    for (unsigned c = 33; c <= 126; ++c)
    {
        ASSERT_TRUE(font->HasCharacter(c)) << c;
        EXPECT_GT(font->GetCharacterWidth(c), 0.0f) << c;
    }
    EXPECT_GT(font->GetCharacterWidth('W'), font->GetCharacterWidth('i'));
    EXPECT_GT(font->GetTabWidth(), 0.0f);

    // The glyph of 'O' covers pixels of its rectangle and its outer ring is inside the picture.
    Rectf vert, uv;
    bool flipped;
    font->GetCharacterRenderInfo('O', 0, 0, vert, uv, flipped);
    ASSERT_EQ(texture->GetDataWidth(), 256);
    const int w = texture->GetDataWidth(), h = texture->GetDataHeight();
    // The uv values are fractions of the texture size. Adding 0.5 before truncating rounds to the
    // nearest texel edge, so 41.999 gives 42 and not 41.
    const int x0 = static_cast<int>(uv.x * w + 0.5f), y0 = static_cast<int>(uv.y * h + 0.5f);
    const int x1 = static_cast<int>((uv.x + uv.width) * w + 0.5f),
              y1 = static_cast<int>((uv.y + uv.height) * h + 0.5f);
    EXPECT_EQ(x1 - x0, static_cast<int>(vert.width));
    // The quad's height is negative while the texture rows count upwards: 12 rows of texels go
    // with a vert.height of -12.
    EXPECT_EQ(y1 - y0, -static_cast<int>(vert.height));
    const uint8_t* pixels = texture->GetRawImageData();
    int covered = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            covered += pixels[y * w + x] > 128;
    EXPECT_GT(covered, 10);
}

TEST(BuiltinFont, BakingRefusesFontPathsOutsideTheSystemFontFolder)
{
    // The third path starts with an ordinary folder name, so looking for ".." only at the start
    // would let it through.
    for (const char* path : {"/etc/passwd", "../../etc/passwd", "truetype/../../../etc/passwd", ""})
    {
        FontBakeRequest request;
        request.systemFont = path;
        BakedFont baked;
        std::string error;
        EXPECT_FALSE(BakeFont(request, baked, error)) << path;
        EXPECT_NE(error.find("relative path inside /usr/share/fonts/"), std::string::npos) << error;
    }
    FontBakeRequest missing;
    // Relative and without "..", this path gets past the folder rule and has to fail at reading,
    // hence the other message.
    missing.systemFont = "truetype/none/NoSuchFont.ttf";
    BakedFont baked;
    std::string error;
    EXPECT_FALSE(BakeFont(missing, baked, error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}
