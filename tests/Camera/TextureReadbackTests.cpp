// Texture pixel access and reading the screen back into a texture on the real device: image indices
// and mip levels checked, formats refused, and read rectangles clipped on every side of the texture.
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Camera/CameraTestSupport.h"
#include "tests/Support/LogCapture.h"

#include <GLES/gl.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace
{
// Checks a texture's pixel access and the copying of screen pixels into it by ReadPixels,
// including the refusals, which show up as logged errors. The fixture starts capturing the log
// once the device is up, hands out textures filled with blue and paints the screen in other
// colours, so a texture pixel tells whether it was written and from which part of the screen.
// Errors pile up in one log for the length of a test, so counts of them are running totals.
const ColorRGBAf kBlue(0, 0, 1, 1);
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

class TextureReadbackTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // The capture begins after the base set-up, so errors logged while the device starts are
        // not counted by Logged().
        m_Log.emplace();
    }
    void TearDown() override
    {
        // Teardown runs in reverse: the capture ends first, then the textures go before the base
        // class tears down.
        m_Log.reset();
        for (Texture2D* texture : m_Textures)
            DestroySingleObject(texture);
        CameraTest::TearDown();
    }
    Texture2D& MakeTexture(int width, int height, TextureFormat format, bool mipMaps = false,
                           const ColorRGBAf& fill = kBlue)
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
        texture->Reset();
        texture->SetName("Probe");
        // A failed InitTexture marks the test as failed but does not stop it, since EXPECT is used
        // in a method that returns a value.
        EXPECT_TRUE(texture->InitTexture(width, height, format, mipMaps ? Texture2D::kMipmapMask : 0, 1));
        m_Textures.push_back(texture);
        // Compressed textures stay unfilled, because per-pixel writes are refused for such formats
        // and would put an error of their own in the log.
        if (!IsAnyCompressedTextureFormat(format))
        {
            std::vector<ColorRGBAf> colors(size_t(width) * height, fill);
            texture->SetPixels(0, 0, width, height, (int)colors.size(), colors.data(), 0);
        }
        return *texture;
    }
    // The left half of the screen red, the right half green.
    void PaintHalves()
    {
        const float red[4] = {1, 0, 0, 1};
        const float green[4] = {0, 1, 0, 1};
        // Clear honours the scissor, which is how one screen gets two colours. It is switched off
        // at the end so that later clears cover the whole screen again.
        m_Device->SetScissor(true);
        m_Device->SetScissorRect(0, 0, kSize / 2, kSize);
        m_Device->Clear(kGfxClearColor, red, 1, 0);
        m_Device->SetScissorRect(kSize / 2, 0, kSize / 2, kSize);
        m_Device->Clear(kGfxClearColor, green, 1, 0);
        m_Device->SetScissor(false);
    }
    static ::testing::AssertionResult ColorIs(const ColorRGBAf& c, float r, float g, float b)
    {
        // The tolerance of 0.01 is wider than one 8-bit step (1/255, about 0.004), so rounding in
        // the texture or the screen passes. Alpha is not compared.
        if (std::fabs(c.r - r) < 0.01f && std::fabs(c.g - g) < 0.01f && std::fabs(c.b - b) < 0.01f)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "(" << c.r << ", " << c.g << ", " << c.b << ")";
    }
    // The errors logged since SetUp.
    std::vector<std::string> Logged() const { return m_Log->MessagesOf(LogType_Error); }
    bool WasLogged(const std::string& text) const { return m_Log->CountExactly(text, LogType_Error) > 0; }

    std::vector<Texture2D*> m_Textures;
    std::optional<LogCapture> m_Log;
};
} // namespace

TEST_F(TextureReadbackTest, PixelReadsCheckTheImageIndexAndTheMipLevel)
{
    Texture2D& texture = MakeTexture(300, 300, kTexFormatARGB32, true);
    texture.SetPixel(0, 3, 4, ColorRGBAf(1, 0, 0, 1));
    EXPECT_TRUE(ColorIs(texture.GetPixel(0, 3, 4), 1, 0, 0));
    EXPECT_TRUE(ColorIs(texture.GetPixel(0, 5, 5), 0, 0, 1));
    EXPECT_TRUE(Logged().empty());

    // Image 1 does not exist in a plain 2D texture: the read logs an error and yields white, which
    // differs from both the blue fill and the red pixel.
    EXPECT_TRUE(ColorIs(texture.GetPixel(1, 3, 4), 1, 1, 1));
    EXPECT_TRUE(WasLogged("GetPixel called on an undefined image (valid values are 0 - 0"));

    ColorRGBAf pixel;
    // A side of 300 halves, rounding down, as 300, 150, 75, 37, 18, 9, 4, 2, 1: nine levels, 0 to
    // 8, so 9 is the first invalid one.
    for (int level = 0; level <= 8; ++level)
        EXPECT_TRUE(texture.GetPixels(0, 0, 1, 1, level, &pixel)) << level;
    EXPECT_FALSE(texture.GetPixels(0, 0, 1, 1, 9, &pixel));
    EXPECT_TRUE(WasLogged("Invalid mip level"));

    Texture2D& compressed = MakeTexture(8, 8, kTexFormatDXT5);
    compressed.SetPixel(0, 1, 1, ColorRGBAf(1, 1, 1, 1));
    EXPECT_TRUE(WasLogged("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"));
}

TEST_F(TextureReadbackTest, ResizeRefusesUnreadableTexturesAndCompressedFormats)
{
    Texture2D& texture = MakeTexture(8, 8, kTexFormatARGB32);
    EXPECT_FALSE(texture.Resize(16, 16, kTexFormatDXT1, false));
    EXPECT_TRUE(WasLogged("Can't resize to a compressed texture format"));
    EXPECT_TRUE(texture.Resize(16, 4));
    EXPECT_EQ(texture.GetDataWidth(), 16);
    EXPECT_EQ(texture.GetDataHeight(), 4);
    // The same two-argument Resize succeeded just above, so the refusal that follows comes from
    // the readable flag alone.
    texture.SetIsReadable(false);
    EXPECT_FALSE(texture.Resize(32, 32));
    EXPECT_TRUE(WasLogged("Texture is not readable."));
}

TEST_F(TextureReadbackTest, ReadPixelsClipsTheSourceAndTheDestination)
{
    PaintHalves();
    struct Case
    {
        const char* what;
        int x, width, destX;
        // Clipping on the source side does not shift the destination: x -10 with width 40 loses 10
        // columns, and the remaining 30 land in 5 to 34. Clipping on the destination side does
        // shift the source: destX -3 drops 3 columns, so column 0 shows screen column 13.
        int firstWritten, lastWritten; // texture columns that receive pixels (none when first > last)
        int screenXOfFirst;
        bool refused = false; // with one error
    } cases[] = {
        {"negative x reads from column 0", -10, 40, 5, 5, 34, 0},
        {"destination past the right edge keeps 4 columns", 20, 10, 60, 60, 63, 20},
        {"negative destination drops the columns left of the texture", 10, 10, -3, 0, 6, 13},
        // Coordinates near the int range, whose sums overflowed.
        {"the largest width is clipped to the texture", 20, kIntMax, 60, 60, 63, 20},
        {"the smallest x and width leave nothing", kIntMin, kIntMin, 0, 1, 0, 0},
        {"the smallest destination leaves nothing", 10, 10, kIntMin, 1, 0, 0},
        {"a destination past the largest width leaves nothing", 10, kIntMax, kIntMax, 1, 0, 0},
        {"a source beyond the pixel coordinates is refused", kIntMax - 5, 10, 0, 1, 0, 0, true},
    };
    // The log is not cleared between cases, so each one compares its size with the refusals so
    // far; a clipped case must add no error.
    int refusals = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh blue texture for each case keeps columns written by an earlier one from passing
        // as this one's.
        Texture2D& texture = MakeTexture(64, 4, kTexFormatARGB32);
        // Just the horizontal values vary; the read covers the full height of 4 rows, so checking
        // row 1 is enough.
        texture.ReadPixels(0, c.x, 0, c.width, 4, c.destX, 0, false, false);
        refusals += c.refused;
        EXPECT_EQ(Logged().size(), static_cast<size_t>(refusals));
        for (int column = 0; column < 64; ++column)
        {
            const ColorRGBAf pixel = texture.GetPixel(0, column, 1);
            if (column < c.firstWritten || column > c.lastWritten)
                EXPECT_TRUE(ColorIs(pixel, 0, 0, 1)) << "column " << column << " untouched";
            else
            {
                // For destX -3, column 6 maps to 13 + 6 = screen column 19.
                const int screenX = c.screenXOfFirst + (column - c.firstWritten);
                const bool red = screenX < kSize / 2;
                EXPECT_TRUE(ColorIs(pixel, red ? 1.f : 0.f, red ? 0.f : 1.f, 0)) << "column " << column;
            }
        }
    }
    for (const std::string& message : Logged())
        EXPECT_EQ(message, "ReadPixels: the rectangle lies beyond the range of pixel coordinates");
}

TEST_F(TextureReadbackTest, ReadPixelsRefusesOtherFormatsAndFlipsWhenAsked)
{
    Texture2D& rgba = MakeTexture(8, 8, kTexFormatRGBA32);
    // RGBA32 is refused here although SetPixel's own error message lists it as supported: the two
    // methods accept different formats.
    rgba.ReadPixels(0, 0, 0, 8, 8, 0, 0, false, false);
    EXPECT_TRUE(WasLogged("Unsupported image format - the texture needs to be ARGB32 or RGB24"));
    Texture2D& one = MakeTexture(8, 8, kTexFormatRGB24);
    one.ReadPixels(1, 0, 0, 8, 8, 0, 0, false, false);
    EXPECT_TRUE(WasLogged("ReadPixels called on undefined image 1 (valid values are 0 - 0"));

    // A screen with a red bottom row: read flipped, it lands in the top row.
    const float black[4] = {0, 0, 0, 1};
    const float red[4] = {1, 0, 0, 1};
    // The black clear comes before the scissor is enabled; afterwards it would reach just the
    // scissor rectangle.
    m_Device->Clear(kGfxClearColor, black, 1, 0);
    m_Device->SetScissor(true);
    m_Device->SetScissorRect(0, 0, kSize, 1);
    m_Device->Clear(kGfxClearColor, red, 1, 0);
    m_Device->SetScissor(false);
    Texture2D& flipped = MakeTexture(4, 4, kTexFormatRGB24);
    flipped.ReadPixels(0, 0, 0, 4, 4, 0, 0, true, false);
    // Flipping a height of 4 sends screen row 0 to texture row 3 and screen row 3 to texture row
    // 0, hence red above and black below.
    EXPECT_TRUE(ColorIs(flipped.GetPixel(0, 1, 3), 1, 0, 0));
    EXPECT_TRUE(ColorIs(flipped.GetPixel(0, 1, 0), 0, 0, 0));
}
