// Texture upload and readback on the device: each texture is drawn as a full-screen square with
// nearest filtering and read back from the 64x64 surface.
#include "tests/Graphics/GraphicsTestFixture.h"

#include "Runtime/GfxDevice/opengles/TextureUploadGLES.h"
#include "Runtime/Graphics/Image/Image.h"
#include "tests/Support/TextSearch.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

class TextureUploadTest : public GraphicsDeviceTest
{
protected:
    // Binds the texture with nearest filtering and draws it over the whole surface in white.
    void DrawTexture(TextureID texture, bool mipMapped = false)
    {
        m_Device->SetTextureParams(texture, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, mipMapped);
        m_Device->SetTexture(0, texture, kTexDim2D);
        ClearTo(0, 0, 0);
        DrawImmediateQuad(0, 1, 1, 1);
    }

    // Captures console output (the upload warnings) while `run` executes.
    template <class Function> std::string Console(Function run)
    {
        FILE* file = std::tmpfile();
        FILE* previous = SetConsoleFile(file);
        run();
        SetConsoleFile(previous);
        std::string text;
        std::rewind(file);
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), file))
            text += buffer;
        std::fclose(file);
        return text;
    }
};

TEST_F(TextureUploadTest, UploadFormatsFollowTheTableAndTheCapabilities)
{
    struct Case
    {
        TextureFormat format;
        TextureFormat upload;
    };
    const Case cases[] = {{kTexFormatARGB32, kTexFormatRGBA32},  {kTexFormatRGB24Alt, kTexFormatRGB24},
                          {kTexFormatAlpha16, kTexFormatAlpha8}, {kTexFormatARGBFloat, kTexFormatRGBA32},
                          {kTexFormatRGB565, kTexFormatRGB565},  {kTexFormatETC_RGB4, kTexFormatRGBA32}};
    for (const Case& c : cases)
    {
        bool compressed = true;
        bool decompress = true;
        EXPECT_EQ(GetUploadFormat(c.format, compressed, decompress), c.upload) << c.format;
        EXPECT_FALSE(compressed);
        EXPECT_EQ(decompress, c.format == kTexFormatETC_RGB4);
    }
    // ETC1 is decoded even where GL has the extension.
    gGraphicsCaps.supportsTextureFormat[kTexFormatETC_RGB4] = true;
    bool compressed = false;
    bool decompress = false;
    EXPECT_EQ(GetUploadFormat(kTexFormatETC_RGB4, compressed, decompress), kTexFormatRGBA32);
    EXPECT_TRUE(decompress);
}

TEST_F(TextureUploadTest, ConvertedFormatsDrawTheirColours)
{
    struct Case
    {
        TextureFormat format;
        std::vector<uint8_t> pixel;
        uint8_t r, g, b;
    };
    const Case cases[] = {
        {kTexFormatRGBA32, {10, 200, 30, 255}, 10, 200, 30},
        {kTexFormatARGB32, {255, 10, 20, 30}, 10, 20, 30},    // converted to RGBA32 first
        {kTexFormatARGB4444, {0x23, 0xF1}, 0x11, 0x22, 0x33}, // 0xF123 is sent as 0x123F
        {kTexFormatRGB24, {40, 50, 60}, 40, 50, 60},
        {kTexFormatRGB565, {0x00, 0xF8}, 255, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        const TextureID texture = m_Device->CreateTextureID();
        m_Device->UploadTexture2D(texture, kTexDim2D, c.pixel.data(), 1, 1, c.format, 1, true, 0, 0);
        DrawTexture(texture);
        EXPECT_PIXEL_NEAR(Pixel(32, 32), c.r, c.g, c.b, 1);
        m_Device->DeleteTexture(texture);
    }
}

TEST_F(TextureUploadTest, MasterTextureLimitSkipsTheLargestLevels)
{
    // 8x8 with four levels, each one solid colour.
    const uint8_t colours[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    std::vector<uint8_t> chain;
    for (int level = 0, size = 8; level < 4; ++level, size /= 2)
        for (int i = 0; i < size * size; ++i)
            chain.insert(chain.end(), colours[level], colours[level] + 4);
    const TextureID texture = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(texture, kTexDim2D, chain.data(), 8, 8, kTexFormatRGBA32, 4, true, 1, 0);
    // GL level 0 is now the 4x4 source level; drawing without mips shows it.
    DrawTexture(texture);
    EXPECT_PIXEL_NEAR(Pixel(32, 32), 0, 255, 0, 1);
    // Three levels were sent: the chain is complete for mip-mapped sampling down to 1x1.
    DrawTexture(texture, true);
    EXPECT_PIXEL_NEAR(Pixel(32, 32), 0, 255, 0, 1);
}

TEST_F(TextureUploadTest, ETC1IsAlwaysDecodedInSoftware)
{
    // One block, base colour 0x88 grey on both halves, every pixel +2.
    const uint8_t block[8] = {0x88, 0x88, 0x88, 0x00, 0x00, 0x00, 0x00, 0x00};
    const TextureID texture = m_Device->CreateTextureID();
    const std::string console = Console(
        [&]
        { m_Device->UploadTexture2D(texture, kTexDim2D, block, 1, 1, kTexFormatETC_RGB4, 1, true, 0, 0); });
    EXPECT_EQ(Occurrences(console, "WARNING: ETC texture format is not supported, decompressing texture\n"),
              1u);
    DrawTexture(texture);
    EXPECT_PIXEL_NEAR(Pixel(32, 32), 0x8A, 0x8A, 0x8A, 1);
}

TEST_F(TextureUploadTest, NarrowDecodedLevelsKeepTheirRows)
{
    // 2x2 DXT1: c0 red, c1 blue; the top row of the block (pixels 4, 5) is blue.
    const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x05, 0x00, 0x00};
    const TextureID texture = m_Device->CreateTextureID();
    // Force the software path even where GL takes DXT1.
    gGraphicsCaps.supportsTextureFormat[kTexFormatDXT1] = false;
    const std::string console = Console(
        [&] { m_Device->UploadTexture2D(texture, kTexDim2D, block, 2, 2, kTexFormatDXT1, 1, true, 0, 0); });
    EXPECT_EQ(Occurrences(console, "swapping DXT channels\n"), 0u);
    DrawTexture(texture);
    EXPECT_PIXEL_NEAR(Pixel(16, 16), 255, 0, 0, 1);
    EXPECT_PIXEL_NEAR(Pixel(16, 48), 0, 0, 255, 1);
}

TEST_F(TextureUploadTest, UnsupportedCompressedFormatsAreDecodedWithAWarning)
{
    // (Sending DXT through GL is not checked here: llvmpipe lists DXT1 but its OpenGL ES 1.1
    // context refuses compressed S3TC uploads.)
    const uint8_t dxt1[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    // DXT3 where it does not: decoded in software, with the warning. Opaque explicit alpha, red colour.
    uint8_t dxt3[16];
    std::memset(dxt3, 0xFF, 8);
    std::memcpy(dxt3 + 8, dxt1, 8);
    gGraphicsCaps.supportsTextureFormat[kTexFormatDXT3] = false;
    const TextureID texture = m_Device->CreateTextureID();
    const std::string console = Console(
        [&] { m_Device->UploadTexture2D(texture, kTexDim2D, dxt3, 4, 4, kTexFormatDXT3, 1, true, 0, 0); });
    EXPECT_EQ(Occurrences(console, "WARNING: DXT texture format is not supported, decompressing texture\n"),
              1u);
    // The channel-swap line is printed for each decoded level, yet red stays red: nothing is reversed.
    EXPECT_EQ(Occurrences(console, "swapping DXT channels\n"), 1u);
    DrawTexture(texture);
    EXPECT_PIXEL_NEAR(Pixel(32, 32), 255, 0, 0, 1);
}

TEST_F(TextureUploadTest, WrongDimensionsAndUnsupportedFormatsAreRefused)
{
    const uint8_t pixel[4] = {1, 2, 3, 4};
    const TextureID texture = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(texture, kTexDimCUBE, pixel, 1, 1, kTexFormatRGBA32, 1, true, 0, 0);
    EXPECT_TRUE(LoggedError("Incorrect texture dimension! (dimension = 4)"));
    m_Device->UploadTextureCube(texture, pixel, 4, 1, kTexFormatRGBA32, 1);
    EXPECT_TRUE(LoggedError("Cube textures are not supported by OpenGLES!"));
    m_Device->UploadTexture3D(texture, pixel, 1, 1, 1, kTexFormatRGBA32, 1);
    EXPECT_TRUE(LoggedError("3D textures are not supported by OpenGLES!"));
}

TEST_F(TextureUploadTest, SubRectanglesAreConvertedLikeWholeLevels)
{
    std::vector<uint8_t> black(2 * 2 * 4, 0);
    const TextureID texture = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(texture, kTexDim2D, black.data(), 2, 2, kTexFormatRGBA32, 1, true, 0, 0);
    const uint8_t argb[4] = {255, 0, 200, 0}; // one ARGB32 pixel, green 200
    m_Device->UploadTextureSubData2D(texture, argb, 0, 1, 1, 1, 1, kTexFormatARGB32);
    DrawTexture(texture);
    EXPECT_PIXEL_NEAR(Pixel(48, 48), 0, 200, 0, 1);
    EXPECT_PIXEL_NEAR(Pixel(16, 16), 0, 0, 0, 1);
}

TEST_F(TextureUploadTest, ReadbackFillsOnlyTheDestinationRectangle)
{
    ClearTo(1.0f, 0.0f, 0.0f);
    // RGB24 goes through the RGBA32 buffer (the read format is RGBA here).
    Image rgb(4, 4, kTexFormatRGB24);
    std::memset(rgb.GetImageData(), 7, 4 * 4 * 3);
    ASSERT_TRUE(m_Device->ReadbackImage(rgb, 0, 0, 2, 2, 1, 1));
    EXPECT_EQ(GetImagePixel(rgb.GetImageData(), 4, 4, kTexFormatRGB24, 0, 1, 1), ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(GetImagePixel(rgb.GetImageData(), 4, 4, kTexFormatRGB24, 0, 2, 2), ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(GetImagePixel(rgb.GetImageData(), 4, 4, kTexFormatRGB24, 0, 3, 1), ColorRGBA32(7, 7, 7, 255));
    EXPECT_EQ(GetImagePixel(rgb.GetImageData(), 4, 4, kTexFormatRGB24, 0, 1, 3), ColorRGBA32(7, 7, 7, 255));

    // RGBA32 rows narrower than the image, and a rectangle reaching past its corner.
    Image rgba(4, 4, kTexFormatRGBA32);
    std::memset(rgba.GetImageData(), 7, 4 * 4 * 4 + 4);
    ASSERT_TRUE(m_Device->ReadbackImage(rgba, 0, 0, 8, 8, 2, 2));
    EXPECT_EQ(GetImagePixel(rgba.GetImageData(), 4, 4, kTexFormatRGBA32, 0, 3, 3),
              ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(GetImagePixel(rgba.GetImageData(), 4, 4, kTexFormatRGBA32, 0, 1, 3), ColorRGBA32(7, 7, 7, 7));
    EXPECT_EQ(rgba.GetImageData()[64], 7); // the slack pixel after the image

    Image unsupported(2, 2, kTexFormatRGB565);
    EXPECT_FALSE(m_Device->ReadbackImage(unsupported, 0, 0, 2, 2, 0, 0));
}
