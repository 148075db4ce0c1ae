// Texture formats and images: size arithmetic, views, pixel access, the imaging kit's blits, and
// the building blocks textures use. No GL here.
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/ImageOperations.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Checks the texture format arithmetic, the pixel readers and writers, the blits between images
// and the block decoders, all on small buffers in memory. Expected values are mostly worked out by
// hand; for bilinear scaling a slow reference filter in this file computes them. Tests that expect
// a refusal use this fixture, whose log capture lets them compare the message, and they also check
// that the pixels were left alone. Many buffers are prefilled or carry a guard element at the end,
// so that a write outside the intended area shows.
class ImageTest : public ::testing::Test
{
protected:
    const std::vector<std::string>& Logged() const { return m_Log.Messages(); }
    bool WasLogged(const std::string& text) const { return m_Log.ContainsExactly(text); }

    LogCapture m_Log;
};

// A 4x1 RGBA32 row of distinct colours.
std::vector<uint8_t> Row4()
{
    // Red alone identifies the column, (column + 1) * 10, so most tests compare just that channel.
    return {10, 0, 0, 255, 20, 0, 0, 255, 30, 0, 0, 255, 40, 0, 0, 255};
}

// A DXT1 block with c0 = pure red, c1 = pure blue; pixel i uses the 2-bit index indices[i].
std::vector<uint8_t> DXT1Block(const int indices[16])
{
    // Pixel 0 takes the lowest two bits and the rows follow one another, so pixel (x, y) has index
    // y * 4 + x.
    uint32_t bits = 0;
    for (int i = 0; i < 16; ++i)
        bits |= (uint32_t)indices[i] << (2 * i);
    // The two colours are 565 values stored low byte first: 0xF800 is red and 0x001F is blue. As
    // the first is numerically larger, the block is in four-colour mode, where index 2 is two
    // thirds red and one third blue.
    return {0x00,
            0xF8,
            0x1F,
            0x00,
            (uint8_t)bits,
            (uint8_t)(bits >> 8),
            (uint8_t)(bits >> 16),
            (uint8_t)(bits >> 24)};
}
} // namespace

TEST(TextureFormatTest, LevelSizesFollowTheFormatRules)
{
    struct Case
    {
        int width, height;
        TextureFormat format;
        int bytes;
    };
    // Block formats round each side up: DXT1 at 5x5 needs 2x2 blocks of 8 bytes, 32 in all. PVRTC
    // has a smallest size, 8x8 at four bits and 16x8 at two bits, and both come to 32 bytes even
    // for a single pixel.
    const Case cases[] = {
        {1, 1, kTexFormatPVRTC_RGB4, 32},
        {1, 1, kTexFormatPVRTC_RGB2, 32},
        {1, 1, kTexFormatETC_RGB4, 8},
        {1, 1, kTexFormatDXT5, 16},
        {5, 5, kTexFormatDXT1, 32},
        {3, 2, kTexFormatRGB24, 18},
        {16, 8, kTexFormatPVRTC_RGBA2, 32},
        {2, 2, kTexFormatARGBFloat, 64},
        {4, 4, kTexFormatAlpha8, 16},
        // ETC1 levels hold whole blocks, as many as the decoder reads.
        {6, 6, kTexFormatETC_RGB4, 32},
        {5, 3, kTexFormatETC_RGB4, 16},
        {8, 8, kTexFormatETC_RGB4, 32},
        // Sides a damaged file gives saturate rather than overflow (the reader then refuses the size).
        {1835363909, 1, kTexFormatRGB565, 2147483647},
        {65536, 65536, kTexFormatARGB32, 2147483647},
        {2147483647, 2147483647, kTexFormatDXT5, 2147483647},
        {2147483647, 2147483647, kTexFormatPVRTC_RGB4, 2147483647},
        {2147483647, 2147483647, kTexFormatPVRTC_RGBA2, 2147483647},
        {1024, 1024, kTexFormatPVRTC_RGBA4, 524288},
        {1024, 1023, kTexFormatPVRTC_RGB2, 261888},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(CalculateImageSize(c.width, c.height, c.format), c.bytes);
    }
}

TEST(TextureFormatTest, MipChainsCoverEveryLevelDownToOnePixel)
{
    EXPECT_EQ(CalculateMipMapCount3D(256, 256, 1), 9);
    // The longer side decides: 300 halves to 150, 75, 37, 18, 9, 4, 2 and 1, nine levels, while
    // the shorter side stays at 1 once it gets there.
    EXPECT_EQ(CalculateMipMapCount3D(300, 20, 1), 9);
    EXPECT_EQ(CalculateMipMapCount3D(1, 1, 1), 1);
    EXPECT_EQ(CalculateMipMapCount3D(0, 0, 0), 0);
    // The nine levels hold 87381 pixels together, at four bytes each.
    EXPECT_EQ(CalculateImageMipMapSize(256, 256, kTexFormatRGBA32), 349524);
    // 256x1: levels 256, 128, ... 1, each one row high.
    EXPECT_EQ(CalculateImageMipMapSize(256, 1, kTexFormatAlpha8), 511);
    // Level 2 starts after levels 0 and 1, at 256 + 64 = 320 bytes.
    EXPECT_EQ(CalculateMipMapOffset(8, 8, kTexFormatRGBA32, 2), 8 * 8 * 4 + 4 * 4 * 4);
}

TEST(TextureFormatTest, FormatPredicates)
{
    EXPECT_EQ(GetBytesFromTextureFormat(kTexFormatARGBFloat), 16);
    // Block-compressed formats have no whole number of bytes per pixel, so they report 0.
    EXPECT_EQ(GetBytesFromTextureFormat(kTexFormatDXT1), 0);
    EXPECT_EQ(GetBytesFromTextureFormat(kTexFormatETC_RGB4), 0);
    EXPECT_TRUE(IsValidTextureFormat(34));
    EXPECT_FALSE(IsValidTextureFormat(13));
    EXPECT_FALSE(IsValidTextureFormat(0));
    EXPECT_TRUE(IsAnyCompressedTextureFormat(kTexFormatPVRTC_RGB2));
    EXPECT_FALSE(IsAnyCompressedTextureFormat(kTexFormatAlpha16));
}

TEST_F(ImageTest, ViewsOverFormatsWithoutLayoutHoldNoDataAndIgnoreOperations)
{
    uint8_t buffer[64];
    std::memset(buffer, 7, sizeof(buffer));
    for (TextureFormat format : {kTexFormatAlpha16, kTexFormatDXT1, kTexFormatETC_RGB4, kTexFormatPVRTC_RGB4})
    {
        SCOPED_TRACE(format);
        ImageReference view(4, 4, 8, format, buffer);
        // A null data pointer marks a view that cannot be used. The operations below must notice
        // it and return, although the caller did pass a real buffer.
        EXPECT_EQ(view.GetImageData(), nullptr);
        view.FlipImageY();
        view.ClearImage(ColorRGBA32(1, 2, 3, 4));
        Image source(4, 4, kTexFormatRGBA32);
        view.BlitImage(source);
    }
    ImageReference empty(0, 4, 0, kTexFormatRGBA32, buffer);
    EXPECT_EQ(empty.GetImageData(), nullptr);
    // Checked once at the end: no operation on any of the views may have touched the buffer.
    for (uint8_t b : buffer)
        EXPECT_EQ(b, 7);
}

TEST_F(ImageTest, PixelReadsWrapOutsideCoordinates)
{
    const std::vector<uint8_t> row = Row4();
    EXPECT_EQ(GetImagePixel(row.data(), 4, 1, kTexFormatRGBA32, 0, -1, 0).r, 40); // repeat: last column
    EXPECT_EQ(GetImagePixel(row.data(), 4, 1, kTexFormatRGBA32, 1, -1, 0).r, 10); // clamp: first column
    // Column 5 of 4 repeats to column 1.
    EXPECT_EQ(GetImagePixel(row.data(), 4, 1, kTexFormatRGBA32, 0, 5, 0).r, 20);
    // Negative multiples of the size must give 0, not the size itself, and -5 wraps to 3. A size
    // of 0 gives 0 instead of dividing by it.
    EXPECT_EQ(RepeatInt(-4, 4), 0);
    EXPECT_EQ(RepeatInt(-5, 4), 3);
    EXPECT_EQ(RepeatInt(7, 0), 0);
    EXPECT_EQ(TextureWrap(9, 4, 1), 3);

    // Channel orders of the readable formats.
    const uint8_t argb[4] = {1, 2, 3, 4};
    EXPECT_EQ(GetImagePixel(argb, 1, 1, kTexFormatARGB32, 0, 0, 0), ColorRGBA32(2, 3, 4, 1));
    EXPECT_EQ(GetImagePixel(argb, 1, 1, kTexFormatRGB24, 0, 0, 0), ColorRGBA32(1, 2, 3, 255));
    // Alpha8 reads as white with the stored alpha here, whereas a blit from Alpha8 to RGBA32 gives
    // black.
    EXPECT_EQ(GetImagePixel(argb, 1, 1, kTexFormatAlpha8, 0, 0, 0), ColorRGBA32(255, 255, 255, 1));
    // RGB565 is not readable through this function: it answers opaque white and logs the message
    // checked next.
    EXPECT_EQ(GetImagePixel(argb, 1, 1, kTexFormatRGB565, 0, 0, 0), ColorRGBA32(255, 255, 255, 255));
    EXPECT_TRUE(WasLogged("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or DXT"));
}

TEST_F(ImageTest, BilinearSamplesHaveNoHalfPixelShift)
{
    const std::vector<uint8_t> row = Row4();
    EXPECT_NEAR(GetImagePixelBilinear(row.data(), 4, 1, kTexFormatRGBA32, 1, 0.0f, 0.0f).r, 10 / 255.0f,
                1e-6);
    // The sample position is u * width, so 0.125 * 4 = 0.5 lies midway between columns 0 and 1,
    // and (10 + 20) / 2 = 15. With pixel centres at half positions, u = 0 would not return column
    // 0 exactly.
    EXPECT_NEAR(GetImagePixelBilinear(row.data(), 4, 1, kTexFormatRGBA32, 1, 0.125f, 0.0f).r, 15 / 255.0f,
                1e-6);
    // u = 1 lands on column 4: clamped to the last column, or wrapped to column 0.
    EXPECT_NEAR(GetImagePixelBilinear(row.data(), 4, 1, kTexFormatRGBA32, 1, 1.0f, 0.0f).r, 40 / 255.0f,
                1e-6);
    EXPECT_NEAR(GetImagePixelBilinear(row.data(), 4, 1, kTexFormatRGBA32, 0, 1.0f, 0.0f).r, 10 / 255.0f,
                1e-6);
}

TEST_F(ImageTest, RectangleReadsReportTheLastViolatedBound)
{
    const std::vector<uint8_t> row = Row4();
    ColorRGBAf out[8];
    // This rectangle starts left of the image and also ends at -2 + 8 = 6, past column 4. The
    // right-hand violation is the one left last in the log.
    EXPECT_FALSE(GetImagePixelBlock(row.data(), 4, 1, kTexFormatRGBA32, -2, 0, 8, 1, out));
    EXPECT_EQ(Logged().back(), "Texture rectangle is out of bounds (-2 + 8 > 4)");
    EXPECT_FALSE(GetImagePixelBlock(row.data(), 4, 1, kTexFormatRGBA32, 0, 0, 0, 1, out));
    EXPECT_EQ(Logged().back(), "Width and height must be positive");
    ASSERT_TRUE(GetImagePixelBlock(row.data(), 4, 1, kTexFormatRGBA32, 1, 0, 2, 1, out));
    EXPECT_NEAR(out[0].r, 20 / 255.0f, 1e-6);
    EXPECT_NEAR(out[1].r, 30 / 255.0f, 1e-6);
}

TEST_F(ImageTest, RectangleWritesCheckEverythingBeforeWriting)
{
    std::vector<uint8_t> pixels(2 * 2 * 4, 0);
    const ColorRGBAf colors[4] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1),
                                  ColorRGBAf(1, 1, 1, 0.5f)};
    struct Case
    {
        TextureFormat format;
        int x, blockWidth, colorCount;
        const char* error;
    };
    // Each row breaks one condition and is otherwise acceptable. In the bounds row, x = 1 plus
    // width 2 passes the image width of 2.
    const Case failures[] = {
        {kTexFormatDXT1, 0, 2, 4, "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"},
        {kTexFormatRGBA32, 0, 0, 4, "Width and height must be positive"},
        {kTexFormatRGBA32, 0, 2, 3, "Array size must be at least width*height"},
        {kTexFormatRGBA32, 1, 2, 4, "Texture rectangle is out of bounds"},
        {kTexFormatRGB565, 0, 2, 4,
         "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"},
    };
    for (const Case& c : failures)
    {
        SCOPED_TRACE(c.error);
        EXPECT_FALSE(
            SetImagePixelBlock(pixels.data(), 2, 2, c.format, c.x, 0, c.blockWidth, 2, c.colorCount, colors));
        EXPECT_EQ(Logged().back(), c.error);
        // The buffer started as zeros, so any other byte means something was written before the
        // checks had finished.
        for (uint8_t b : pixels)
            ASSERT_EQ(b, 0);
    }
    ASSERT_TRUE(SetImagePixelBlock(pixels.data(), 2, 2, kTexFormatARGB32, 0, 0, 2, 2, 4, colors));
    // Bytes 12 to 15 are the fourth pixel. Its alpha of 0.5 becomes 127.5 and is stored as 128.
    const uint8_t expectedLast[4] = {128, 255, 255, 255}; // A, R, G, B with 0.5 rounding up
    EXPECT_EQ(std::memcmp(&pixels[12], expectedLast, 4), 0);
}

TEST_F(ImageTest, ClippingClampsTheRectangleToTheImage)
{
    Image image(4, 4, kTexFormatRGBA32);
    // The rectangle covers the whole image, so the view starts at the first pixel with the full
    // size.
    const ImageReference inside = image.ClipImage(-5, -5, 10, 10);
    EXPECT_EQ(inside.GetWidth(), 4);
    EXPECT_EQ(inside.GetHeight(), 4);
    EXPECT_EQ(inside.GetImageData(), image.GetImageData());
    // Starting past the right edge leaves a width of 0, while the height is clamped on its own to
    // 4.
    const ImageReference beyond = image.ClipImage(10, 0, 5, 5);
    EXPECT_EQ(beyond.GetWidth(), 0);
    EXPECT_EQ(beyond.GetHeight(), 4);
    const ImageReference corner = image.ClipImage(1, 2, 10, 10);
    EXPECT_EQ(corner.GetWidth(), 3);
    EXPECT_EQ(corner.GetHeight(), 2);
    // One pixel in is 4 bytes and two rows down is 2 * 16. The view shares the image's memory, so
    // it keeps the full row length of 16 although it is 3 pixels wide.
    EXPECT_EQ(corner.GetImageData(), image.GetImageData() + 4 + 2 * 16);
    EXPECT_EQ(corner.GetRowBytes(), 16);

    // Clipping an empty reference must give another empty one.
    const ImageReference none = ImageReference().ClipImage(0, 0, 2, 2);
    EXPECT_EQ(none.GetWidth(), 0);
    EXPECT_EQ(none.GetRowBytes(), 0);
}

TEST_F(ImageTest, PaddingRepeatsTheLastUsedColumnAndRow)
{
    Image image(4, 4, kTexFormatAlpha8);
    uint8_t* p = image.GetImageData();
    std::memset(p, 0, 16);
    const uint8_t content[2][3] = {{1, 2, 3}, {4, 5, 6}};
    for (int y = 0; y < 2; ++y)
        std::memcpy(p + y * 4, content[y], 3);
    // The used area is 3x2. Column 3 copies column 2, and the lower rows copy row 1 with its
    // padding, so the corner repeats the 6.
    PadImageBorder(image, 3, 2);
    const uint8_t expected[16] = {1, 2, 3, 3, 4, 5, 6, 6, 4, 5, 6, 6, 4, 5, 6, 6};
    EXPECT_EQ(std::memcmp(p, expected, 16), 0);
}

TEST_F(ImageTest, BlitsConvertScaleAndFilter)
{
    // ARGB32 -> RGBA32 reorders the channels; Alpha8 -> RGBA32 gives black colour with its alpha.
    uint8_t argb[4] = {9, 1, 2, 3};
    Image rgba(1, 1, kTexFormatRGBA32);
    // The stored order is A, R, G, B: 9 is the alpha and moves to the end.
    rgba.BlitImage(ImageReference(1, 1, 4, kTexFormatARGB32, argb));
    EXPECT_EQ(GetImagePixel(rgba.GetImageData(), 1, 1, kTexFormatRGBA32, 0, 0, 0), ColorRGBA32(1, 2, 3, 9));
    uint8_t alpha = 77;
    rgba.BlitImage(ImageReference(1, 1, 1, kTexFormatAlpha8, &alpha));
    EXPECT_EQ(GetImagePixel(rgba.GetImageData(), 1, 1, kTexFormatRGBA32, 0, 0, 0), ColorRGBA32(0, 0, 0, 77));

    // RGB565 keeps full channels full.
    uint8_t white[3] = {255, 255, 255};
    Image rgb565(1, 1, kTexFormatRGB565);
    rgb565.BlitImage(ImageReference(1, 1, 3, kTexFormatRGB24, white));
    // All sixteen bits set: 31, 63 and 31 are the full values of the three channels.
    EXPECT_EQ(rgb565.GetImageData()[0], 0xFF);
    EXPECT_EQ(rgb565.GetImageData()[1], 0xFF);

    // Nearest upscale 4 -> 8 repeats each source pixel twice.
    std::vector<uint8_t> row = Row4();
    const ImageReference source(4, 1, 16, kTexFormatRGBA32, row.data());
    Image wide(8, 1, kTexFormatRGBA32);
    wide.BlitImage(source, ImageReference::kBlitScale);
    const int nearest[8] = {10, 10, 20, 20, 30, 30, 40, 40};
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(wide.GetImageData()[x * 4], nearest[x]) << x;

    // Bilinear upscale 4 -> 7 lines up the end pixels: 10, 15, 20, ... 40.
    Image smooth(7, 1, kTexFormatRGBA32);
    // The step is (4 - 1) / (7 - 1) = 0.5 source pixels, so every second output pixel falls
    // between two columns.
    smooth.BlitImage(source, ImageReference::kBlitBilinearScale);
    for (int x = 0; x < 7; ++x)
        EXPECT_NEAR(smooth.GetImageData()[x * 4], 10 + 5 * x, 1) << x;

    // Copy mode touches only the overlap.
    Image big(6, 1, kTexFormatRGBA32);
    std::memset(big.GetImageData(), 0, 24);
    // Without a mode the pixels are copied unscaled. Column 3, at byte 12, comes from the source;
    // column 4, at byte 16, lies beyond it and keeps its zero.
    big.BlitImage(source);
    EXPECT_EQ(big.GetImageData()[12], 40);
    EXPECT_EQ(big.GetImageData()[16], 0);
}

TEST_F(ImageTest, FloatImagesCannotBeConvertedOrCleared)
{
    Image floats(1, 1, kTexFormatARGBFloat);
    Image bytes(1, 1, kTexFormatRGBA32);
    std::memset(bytes.GetImageData(), 5, 4);
    bytes.BlitImage(floats);
    EXPECT_TRUE(WasLogged("Float blitting is not supported in the standalone player"));
    // The refused blit must leave the destination's old bytes in place.
    EXPECT_EQ(bytes.GetImageData()[0], 5);
    floats.ClearImage(ColorRGBA32(1, 1, 1, 1));
    EXPECT_TRUE(WasLogged("Clearing float images not supported in player"));
}

TEST_F(ImageTest, ClearFlipAndReformat)
{
    Image image(2, 2, kTexFormatRGBA32);
    image.ClearImage(ColorRGBA32(1, 2, 3, 4));
    // This flag limits the clear to alpha, so the colour 1, 2, 3 of the first clear survives and
    // the 9s are ignored.
    image.ClearImage(ColorRGBA32(9, 9, 9, 200), ImageReference::kClearAlpha);
    EXPECT_EQ(GetImagePixel(image.GetImageData(), 2, 2, kTexFormatRGBA32, 0, 1, 1),
              ColorRGBA32(1, 2, 3, 200));

    // Marks one pixel in row 0 so that the flip can be seen: the 50 must move to row 1.
    image.GetRowPtr(0)[0] = 50;
    image.FlipImageY();
    EXPECT_EQ(image.GetRowPtr(1)[0], 50);
    EXPECT_EQ(image.GetRowPtr(0)[0], 1);

    image.ReformatImage(4, 4, kTexFormatRGB24, ImageReference::kBlitScale);
    EXPECT_EQ(image.GetRowBytes(), 12);
    // Row 3 of the enlarged image comes from source row 1, which holds the marked pixel. RGB24
    // stores no alpha, so it reads back as 255.
    EXPECT_EQ(GetImagePixel(image.GetImageData(), 4, 4, kTexFormatRGB24, 0, 0, 3),
              ColorRGBA32(50, 2, 3, 255));
}

TEST_F(ImageTest, MipGenerationAveragesTwoByTwo)
{
    // The chain is 16 + 4 + 1 = 21 bytes with the levels packed one after another, so level 1
    // starts at byte 16 and level 2 at byte 20.
    const int chain = CalculateImageMipMapSize(4, 4, kTexFormatAlpha8);
    std::vector<uint8_t> data(chain, 0);
    const uint8_t level0[16] = {0, 100, 10, 10, 100, 200, 10, 10, 50, 50, 0, 0, 50, 50, 0, 255};
    std::memcpy(data.data(), level0, 16);
    CreateMipMap(data.data(), 4, 4, 1, 1, kTexFormatAlpha8);
    // The top left four pixels are 0, 100, 100 and 200, averaging 100. The bottom right four are
    // 0, 0, 0 and 255, averaging 63.75.
    EXPECT_NEAR(data[16], 100, 1);
    EXPECT_NEAR(data[17], 10, 1);
    EXPECT_NEAR(data[18], 50, 1);
    EXPECT_NEAR(data[19], 64, 1);
    // Built from level 1, so the rounding of two levels adds up and the tolerance is wider.
    EXPECT_NEAR(data[20], (100 + 10 + 50 + 64) / 4, 2);
}

TEST_F(ImageTest, CompressedCopiesMoveWholeBlockRows)
{
    // 8x4 DXT1 (two blocks) into 12x8 (three blocks per row, two rows).
    std::vector<uint8_t> source(16, 0xAB);
    std::vector<uint8_t> destination(48, 0xCD);
    // The final argument asks for the rest to be cleared: 16 bytes of source blocks land in the
    // first row, and its third block and the whole second row become 0.
    BlitCopyCompressedImage(kTexFormatDXT1, source.data(), 8, 4, destination.data(), 12, 8, true);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(destination[i], 0xAB) << i;
    for (int i = 16; i < 48; ++i)
        EXPECT_EQ(destination[i], 0) << i;

    // A wider source never writes past the destination row.
    std::vector<uint8_t> narrow(8 + 8, 0xCD);
    BlitCopyCompressedImage(kTexFormatDXT1, source.data(), 8, 4, narrow.data(), 4, 4, false);
    EXPECT_EQ(narrow[8], 0xCD);

    const int indices[16] = {0};
    const std::vector<uint8_t> dxt1 = DXT1Block(indices);
    std::vector<uint8_t> dxt5(16, 0);
    // DXT5 adds an alpha half to each block. DXT1 has none to give here, so the result must decode
    // as opaque.
    BlitCopyCompressedDXT1ToDXT5(dxt1.data(), 4, 4, dxt5.data(), 4, 4);
    EXPECT_EQ(GetImagePixel(dxt5.data(), 4, 4, kTexFormatDXT5, 0, 2, 2), ColorRGBA32(255, 0, 0, 255));
}

TEST_F(ImageTest, DXTPixelsAreDecodedFromTheirBlocks)
{
    int indices[16] = {0};
    indices[5] = 1;  // pixel (1, 1): c1, blue
    indices[15] = 2; // pixel (3, 3): 2/3 red + 1/3 blue
    const std::vector<uint8_t> block = DXT1Block(indices);
    EXPECT_EQ(GetImagePixel(block.data(), 4, 4, kTexFormatDXT1, 0, 0, 0), ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(GetImagePixel(block.data(), 4, 4, kTexFormatDXT1, 0, 1, 1), ColorRGBA32(0, 0, 255, 255));
    // Two thirds of 255 is 170 and one third is 85.
    EXPECT_EQ(GetImagePixel(block.data(), 4, 4, kTexFormatDXT1, 0, 3, 3), ColorRGBA32(170, 0, 85, 255));
    ColorRGBAf out[4];
    ASSERT_TRUE(GetImagePixelBlock(block.data(), 4, 4, kTexFormatDXT1, 0, 0, 2, 2, out));
    // The block is returned row by row, so entry 3 of a 2x2 read is pixel (1, 1), the blue one.
    EXPECT_EQ(ColorRGBA32(out[3]), ColorRGBA32(0, 0, 255, 255));
}

TEST(TextureDecompressionTest, ETC1BlocksDecodeBothModes)
{
    // Individual mode, no flip: left half base 0x88.., right half 0x44..; table 0; all indices 0 (+2).
    const uint8_t individual[8] = {0x84, 0x84, 0x84, 0x00, 0x00, 0x00, 0x00, 0x00};
    uint8_t pixels[16][4];
    DecodeETC1Block(individual, pixels);
    // A 4-bit base repeats its digit, so 8 becomes 0x88. The decoded pixels are in row order,
    // which puts entry 3 at the right end of the top row, inside the right half.
    EXPECT_EQ(pixels[0][0], 0x88 + 2);
    EXPECT_EQ(pixels[3][0], 0x44 + 2);
    EXPECT_EQ(pixels[0][3], 255);

    // Differential mode, flip: top base R 5-bit 16 (0x84), bottom R 16 - 1 = 15 (0x7B); table 1 for the
    // second half; every pixel index 3 (-large): -8 top, -17 bottom.
    const uint8_t differential[8] = {0x87, 0x80, 0x80, 0x07, 0xFF, 0xFF, 0xFF, 0xFF};
    DecodeETC1Block(differential, pixels);
    EXPECT_EQ(pixels[0][0], 0x84 - 8);
    EXPECT_EQ(pixels[15][0], 0x7B - 17);

    // The native decoder: ETC1 only, and clipped to the destination.
    std::vector<uint32_t> destination(4 * 4, 0);
    EXPECT_TRUE(
        DecompressNativeTextureFormat(kTexFormatETC_RGB4, 1, 1, individual, 4, 4, destination.data()));
    // Red sits in the lowest byte and alpha in the highest, and 0x8A is 0x88 + 2.
    EXPECT_EQ(destination[0], 0xFF000000u | (0x8A) | (0x8A << 8) | (0x8A << 16));
    std::vector<uint32_t> untouched(16, 7);
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatDXT1, 4, 4, individual, 4, 4, untouched.data()));
    EXPECT_EQ(untouched[0], 7u);

    // 6x6: four blocks into a 6x6 destination; the outer blocks' extra pixels are dropped.
    std::vector<uint8_t> blocks(4 * 8, 0);
    // One word more than the 36 pixels serves as a guard: a decoder writing whole 4x4 blocks would
    // run over it.
    std::vector<uint32_t> six(36 + 1, 0x12345678u);
    EXPECT_TRUE(DecompressNativeTextureFormat(kTexFormatETC_RGB4, 6, 6, blocks.data(), 6, 6, six.data()));
    EXPECT_EQ(six[36], 0x12345678u);
}

namespace
{
// Bilinear scaling as the kit's header describes it, channel by channel through the public pixel
// codec: the reference for the byte-channel path that whole pictures take at upload.
std::vector<uint8_t> ReferenceBilinear(const std::vector<uint8_t>& source, int sw, int sh, int dw, int dh,
                                       TextureFormat textureFormat)
{
    // Reading and writing go through the format's own codec, so the filter itself works on four
    // RGBA bytes for any format.
    const PixelFormat format = GetProphecyPixelFormat(textureFormat);
    const int bytes = format.BytesPerPixel();
    auto axis = [](int s, int d, int i)
    {
        if (s > d)
        {
            // Shrinking samples at pixel centres, in 16.16 fixed point. From 9 to 4 the step is
            // 2.25, and the first position is 1.125 - 0.5 = 0.625. Positions before the first
            // pixel are raised to 0.
            const int step = (int)(((int64_t)s << 16) / d);
            return std::max(step / 2 - 0x8000 + i * step, 0);
        }
        // Enlarging lines up the end pixels instead, and a single output pixel takes position 0 to
        // avoid dividing by zero. The step is truncated: from 5 to 8 it is 37449, so the last
        // position is 262143, just short of column 4.
        return d <= 1 ? 0 : i * (int)(((int64_t)(s - 1) << 16) / (d - 1));
    };
    std::vector<uint8_t> out((size_t)dw * dh * bytes);
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
        {
            const int fx = axis(sw, dw, x), fy = axis(sh, dh, y);
            const int x0 = std::min(fx >> 16, sw - 1), y0 = std::min(fy >> 16, sh - 1);
            // At the right and bottom edges the neighbour is the edge pixel itself, which keeps
            // the reads inside the source.
            const int x1 = std::min(x0 + 1, sw - 1), y1 = std::min(y0 + 1, sh - 1);
            const int tx = fx & 0xFFFF, ty = fy & 0xFFFF;
            uint8_t p[4][4], result[4];
            // The order is top left, top right, bottom left, bottom right, as the weighting below
            // expects.
            const int corners[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
            for (int k = 0; k < 4; ++k)
                ReadPixelRGBA(format, &source[((size_t)corners[k][1] * sw + corners[k][0]) * bytes], p[k]);
            for (int c = 0; c < 4; ++c)
            {
                const int64_t top = (int64_t)p[0][c] * (0x10000 - tx) + (int64_t)p[1][c] * tx;
                const int64_t bottom = (int64_t)p[2][c] * (0x10000 - tx) + (int64_t)p[3][c] * tx;
                // The two 16-bit weights multiply to a scale of 2^32, which is why the sums need
                // 64 bits. Adding 2^31 before the shift rounds to the nearest value.
                result[c] = (uint8_t)((top * (0x10000 - ty) + bottom * ty + ((int64_t)1 << 31)) >> 32);
            }
            WritePixelRGBA(format, &out[((size_t)y * dw + x) * bytes], result);
        }
    return out;
}
} // namespace

TEST_F(ImageTest, BilinearScalingOfEveryFormatMatchesTheChannelByChannelFilter)
{
    struct Case
    {
        TextureFormat format;
        int sw, sh, dw, dh;
    };
    const Case cases[] = {
        {kTexFormatRGBA32, 5, 3, 8, 8},
        {kTexFormatRGBA32, 9, 7, 4, 4},
        {kTexFormatRGB24, 7, 5, 16, 8},
        {kTexFormatRGB24, 30, 20, 8, 4},
        {kTexFormatAlpha8, 6, 6, 4, 16},
        {kTexFormatARGB32, 3, 9, 8, 2},
        {kTexFormatRGB565, 5, 5, 8, 8},
        {kTexFormatARGB4444, 9, 3, 4, 4},
        {kTexFormatRGBA32, 1, 1, 4, 4},
        // Rows whose byte count is not a multiple of four, and a picture-sized upscale.
        {kTexFormatRGB24, 7, 5, 5, 9},
        {kTexFormatAlpha8, 11, 3, 7, 5},
        {kTexFormatRGBA32, 96, 64, 128, 128},
    };
    for (const Case& c : cases)
    {
        const int bytes = GetProphecyPixelFormat(c.format).BytesPerPixel();
        std::vector<uint8_t> pixels((size_t)c.sw * c.sh * bytes);
        // A fixed seed gives the same pixels in every run, so a failure can be repeated.
        uint32_t seed = 12345;
        for (uint8_t& byte : pixels)
            byte = (uint8_t)((seed = seed * 1103515245u + 12345u) >> 16);
        const ImageReference source(c.sw, c.sh, c.sw * bytes, c.format, pixels.data());
        Image scaled(c.dw, c.dh, c.format);
        scaled.BlitImage(source, ImageReference::kBlitBilinearScale);
        const std::vector<uint8_t> expected = ReferenceBilinear(pixels, c.sw, c.sh, c.dw, c.dh, c.format);
        // Compared byte for byte with no tolerance, so a faster scaling path must round exactly
        // like the reference. The comparison also needs the image's rows to be packed without
        // padding, even 15-byte ones.
        EXPECT_EQ(std::vector<uint8_t>(scaled.GetImageData(), scaled.GetImageData() + expected.size()),
                  expected)
            << "format " << c.format << " " << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
    }
}
