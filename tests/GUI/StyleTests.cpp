// The native style record over a small authored font (letters 10 pixels wide, lines 20 apart): which
// look a control draws with, measuring with padding, fixed sizes, word wrap and images, and the cursor
// positions of text fields. No device: drawing itself is proven by the player's reference images.
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Graphics/Texture2D.h"
#include "tests/GUI/TestFont.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Makes a texture from its size alone: no texel is written, because the style tests use a texture
// only as a background that is set or not set, or as an image whose width and height are measured.
Texture2D* MakeTexture(int width, int height)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    texture->Reset();
    texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1);
    return texture;
}

// The font and the two textures are made once and shared by the tests. The style is a member, so
// each test starts from a freshly constructed one and may change it freely.
class StyleTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Font = MakeTestFont();
        s_Background = MakeTexture(8, 8);
        s_Image = MakeTexture(40, 30);
    }
    void SetUp() override
    {
        m_Style.m_Font = s_Font;
        // The enabled flag is static, shared by all styles, so it is set here and again in
        // TearDown; a test that ends with it off would otherwise change which look later tests
        // get.
        GUIStyle::SetEnabled(true);
    }
    void TearDown() override
    {
        GUIStyle::SetEnabled(true);
        // Empties the static layout cache, so that no layout made over one test's text is still
        // there for the next.
        TextMeshGenerator2::Flush();
    }

    // Widens each char to one 16-bit unit, which is right for the plain ASCII used here. The
    // returned string only points at the units.
    static UTF16String Text(const std::string& text)
    {
        // Holds the units for the rest of the run. When the outer vector grows, its inner vectors
        // are moved and keep their buffers, so strings handed out earlier stay valid.
        static std::vector<std::vector<uint16_t>> keep;
        keep.emplace_back(text.begin(), text.end());
        return UTF16String(keep.back().data(), static_cast<int>(keep.back().size()));
    }

    static Font* s_Font;
    static Texture2D* s_Background;
    static Texture2D* s_Image;
    GUIStyle m_Style;
};
Font* StyleTest::s_Font = nullptr;
Texture2D* StyleTest::s_Background = nullptr;
Texture2D* StyleTest::s_Image = nullptr;
} // namespace

TEST_F(StyleTest, TheLookIsChosenFromTheFlagsAmongTheLooksThatHaveABackground)
{
    GUIStyle& s = m_Style;
    s.m_Normal.background = s_Background;
    s.m_Hover.background = s_Background;
    s.m_Hover.textColor = ColorRGBAf(0, 1, 0, 1);
    s.m_Active.background = s_Background;
    s.m_OnNormal.background = s_Background;
    // onHover and focused have a colour but no background: they are never chosen.
    s.m_OnHover.textColor = ColorRGBAf(1, 0, 0, 1);
    s.m_Focused.textColor = ColorRGBAf(1, 0, 0, 1);
    struct Case
    {
        bool hover, active, on, focus, enabled;
        // A pointer, because the looks are told apart by address: normal, active and on-normal
        // share one background, and comparing contents could confuse them.
        const GUIStyleState* expected;
        const char* what;
    } cases[] = {
        {false, false, false, false, true, &s.m_Normal, "plain"},
        {true, false, false, false, true, &s.m_Hover, "hovered"},
        {true, true, false, false, true, &s.m_Active, "pressed over it"},
        {false, true, false, false, true, &s.m_Normal, "pressed but the pointer is elsewhere"},
        {false, false, false, true, true, &s.m_Hover, "keyboard focus without a focused look uses hover"},
        {true, false, true, false, true, &s.m_OnNormal, "on and hovered without an on-hover look"},
        {true, true, false, false, false, &s.m_Normal, "disabled"},
        {true, false, true, false, false, &s.m_OnNormal, "disabled and on"},
    };
    for (const Case& c : cases)
    {
        // Enabled is not an argument of the lookup but static state, so each row sets it before
        // asking. The disabled rows also pass hover, which must then have no effect.
        GUIStyle::SetEnabled(c.enabled);
        EXPECT_EQ(&s.GetGuiStyleState(c.hover, c.active, c.on, c.focus), c.expected) << c.what;
    }
    // Disabled and on, without an on look: the normal look.
    s.m_OnNormal.background = nullptr;
    GUIStyle::SetEnabled(false);
    EXPECT_EQ(&s.GetGuiStyleState(false, false, true, false), &s.m_Normal);
}

TEST_F(StyleTest, CalcSizeAddsPaddingAndAnEmptyTextIsOneLineHigh)
{
    // Left, right, top, bottom. The four values differ, so the sums 2 + 3 = 5 across and 4 + 5 = 9
    // down show which pair goes to which axis.
    m_Style.m_Padding = RectOffset{2, 3, 4, 5};
    const Vector2f word = m_Style.CalcSize(Text("Ab"), nullptr);
    EXPECT_FLOAT_EQ(word.x, 20.0f + 5.0f);
    EXPECT_FLOAT_EQ(word.y, 20.0f + 9.0f);
    // No letters leave only the 5 pixels of padding in width, while the height still counts one
    // line of 20.
    const Vector2f empty = m_Style.CalcSize(Text(""), nullptr);
    EXPECT_FLOAT_EQ(empty.x, 5.0f);
    EXPECT_FLOAT_EQ(empty.y, 20.0f + 9.0f);
    // An image left of the text adds its width; the taller of the two sets the height.
    const Vector2f withImage = m_Style.CalcSize(Text("Ab"), s_Image);
    EXPECT_FLOAT_EQ(withImage.x, 40.0f + 20.0f + 5.0f);
    EXPECT_FLOAT_EQ(withImage.y, 30.0f + 9.0f);
    // Stacked, the heights add up instead of the taller one winning: 30 + 20 + 9 = 59.
    m_Style.m_ImagePosition = kImageAbove;
    EXPECT_FLOAT_EQ(m_Style.CalcSize(Text("Ab"), s_Image).y, 30.0f + 20.0f + 9.0f);
    // The image is still passed in, but no longer counts: the width falls back to 25.
    m_Style.m_ImagePosition = kTextOnly;
    EXPECT_FLOAT_EQ(m_Style.CalcSize(Text("Ab"), s_Image).x, 20.0f + 5.0f);
}

TEST_F(StyleTest, FixedSizesWinOnlyWhereTheyAreSet)
{
    m_Style.m_FixedWidth = 100.0f;
    const Vector2f onlyWidth = m_Style.CalcSize(Text("Ab"), nullptr);
    EXPECT_FLOAT_EQ(onlyWidth.x, 100.0f);
    // The height was not fixed, so it is still measured: one line of 20, without padding.
    EXPECT_FLOAT_EQ(onlyWidth.y, 20.0f);
    m_Style.m_FixedHeight = 7.0f;
    const Vector2f both = m_Style.CalcSize(Text("Ab"), nullptr);
    EXPECT_FLOAT_EQ(both.x, 100.0f);
    // A fixed size replaces the measured one even when it is smaller: 7 wins over the line of 20.
    EXPECT_FLOAT_EQ(both.y, 7.0f);
    // Only the size is replaced, here by a larger width and height; the position (1, 2) stays.
    const Rectf clamped = m_Style.ClampRect(Rectf(1, 2, 3, 4));
    EXPECT_EQ(clamped, Rectf(1, 2, 100, 7));
    float lo = 0, hi = 0;
    // Six letters measure 60, but with a fixed width both bounds become 100, which leaves a layout
    // no room to stretch or shrink the control.
    m_Style.CalcMinMaxWidth(Text("Abcdef"), nullptr, &lo, &hi);
    EXPECT_FLOAT_EQ(lo, 100.0f);
    EXPECT_FLOAT_EQ(hi, 100.0f);
}

TEST_F(StyleTest, AWrappingStyleMayShrinkTo32PixelsAndMeasuresHeightAtTheGivenWidth)
{
    m_Style.m_WordWrap = true;
    m_Style.m_Padding = RectOffset{1, 1, 0, 0};
    float lo = 0, hi = 0;
    m_Style.CalcMinMaxWidth(Text("Abcdefghijklmnopqrst"), nullptr, &lo, &hi);
    // Twenty letters on one line are 200 wide, plus 1 pixel of padding on each side. The lower
    // bound is 32 plus the same padding.
    EXPECT_FLOAT_EQ(hi, 200.0f + 2.0f);
    EXPECT_FLOAT_EQ(lo, 32.0f + 2.0f);
    m_Style.CalcMinMaxWidth(Text("Ab"), nullptr, &lo, &hi);
    // A text narrower than 32 has its own width as the lower bound: 20 + 2, so both bounds are
    // equal.
    EXPECT_FLOAT_EQ(lo, 20.0f + 2.0f);
    EXPECT_FLOAT_EQ(hi, 20.0f + 2.0f);
    // Two words of 50 pixels in 72 pixels (70 inside the padding) take two lines.
    EXPECT_FLOAT_EQ(m_Style.CalcHeight(Text("Abcde Fghij"), nullptr, 72.0f), 40.0f);
    // The whole text is 50 + 5 + 50 = 105 wide and fits in the 198 pixels inside the padding, so
    // it stays on one line.
    EXPECT_FLOAT_EQ(m_Style.CalcHeight(Text("Abcde Fghij"), nullptr, 200.0f), 20.0f);
    // Image only: there is no text layout at all.
    m_Style.m_ImagePosition = kImageOnly;
    // Callers have to expect null here. The cursor query below must cope with it too, and answers
    // x 0.
    EXPECT_EQ(m_Style.GetGenerator(Rectf(0, 0, 100, 100), Text("Ab"), nullptr), nullptr);
    EXPECT_FLOAT_EQ(m_Style.GetCursorPixelPosition(Rectf(0, 0, 100, 100), Text("Ab"), nullptr, 1).x, 0.0f);
}

TEST_F(StyleTest, CursorPositionsIncludeTheContentAndClipOffsetsAndTheIndexLookupUndoesThem)
{
    m_Style.m_Padding = RectOffset{3, 0, 4, 0};
    m_Style.m_ContentOffset = Vector2f(5, 0);
    m_Style.m_ClipOffset = Vector2f(-2, 1);
    const Rectf r(10, 20, 200, 40);
    const Vector2f p = m_Style.GetCursorPixelPosition(r, Text("Abc"), nullptr, 2);
    // Rectangle 10, left padding 3, two letters 20, content offset 5 and clip offset -2 make 36.
    // Down, 20 + 4 + 0 + 1 make 25.
    EXPECT_FLOAT_EQ(p.x, 10 + 3 + 20 + 5 - 2);
    EXPECT_FLOAT_EQ(p.y, 20 + 4 + 0 + 1);
    // The point (37, 30) lies 21 across and 5 down in the text once the offsets are taken off. The
    // nearest slot of the first line is at 20, which is index 2.
    EXPECT_EQ(m_Style.GetCursorStringIndex(r, Text("Abc"), nullptr, Vector2f(p.x + 1, p.y + 5)), 2);
}

TEST_F(StyleTest, WithoutAFontOfItsOwnAStyleUsesTheDefaultFont)
{
    // Made apart from the fixture's style, which SetUp has already given a font.
    GUIStyle plain;
    // The default font is static and stays set after this test; the fixture's own style does not
    // depend on it.
    GUIStyle::SetDefaultFont(s_Font);
    EXPECT_EQ(plain.GetCurrentFont(), s_Font);
    EXPECT_FLOAT_EQ(plain.GetLineHeight(), 20.0f);
}
