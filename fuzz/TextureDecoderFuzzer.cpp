// libFuzzer target for the software texture decoders and pixel readers. The input's first five bytes
// choose the format (from the valid list), the level's width and height (1-64) and the size of the
// decoded destination (1-68 each way); the rest is the level's pixel data, cut or zero-padded to
// exactly the level's size in its own heap block, so that any read past the level is caught.
// Compressed levels are decoded in full; every level is also read back pixel by pixel, bilinearly and
// as one block.
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
const TextureFormat kFormats[] = {kTexFormatAlpha8,      kTexFormatARGB4444,    kTexFormatRGB24,
                                  kTexFormatRGBA32,      kTexFormatARGB32,      kTexFormatARGBFloat,
                                  kTexFormatRGB565,      kTexFormatRGB24Alt,    kTexFormatAlpha16,
                                  kTexFormatDXT1,        kTexFormatDXT3,        kTexFormatDXT5,
                                  kTexFormatPVRTC_RGB2,  kTexFormatPVRTC_RGBA2, kTexFormatPVRTC_RGB4,
                                  kTexFormatPVRTC_RGBA4, kTexFormatETC_RGB4};
constexpr size_t kHeaderSize = 5;

void SilenceOnce()
{
    static bool s_Silenced = false;
    if (s_Silenced)
        return;
    s_Silenced = true;
    // Unsupported formats are logged on every read; keep the fuzzer's output readable.
    static FILE* s_Null = std::fopen("/dev/null", "w");
    if (s_Null != nullptr)
        SetConsoleFile(s_Null);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SilenceOnce();
    if (size < kHeaderSize)
        return 0;
    const TextureFormat format = kFormats[data[0] % (sizeof(kFormats) / sizeof(kFormats[0]))];
    const int width = 1 + data[1] % 64;
    const int height = 1 + data[2] % 64;
    const int destinationWidth = 1 + data[3] % 68;
    const int destinationHeight = 1 + data[4] % 68;

    const int levelSize = CalculateImageSize(width, height, format);
    if (levelSize <= 0)
        return 0;
    std::unique_ptr<uint8_t[]> level(new uint8_t[size_t(levelSize)]);
    const size_t given = std::min(size - kHeaderSize, size_t(levelSize));
    std::memcpy(level.get(), data + kHeaderSize, given);
    std::memset(level.get() + given, 0, size_t(levelSize) - given);

    if (IsAnyCompressedTextureFormat(format))
    {
        std::vector<uint32_t> destination(size_t(destinationWidth) * size_t(destinationHeight));
        DecodeCompressedLevel(format, width, height, level.get(), destinationWidth, destinationHeight,
                              destination.data());
        DecompressNativeTextureFormat(format, width, height, level.get(), destinationWidth, destinationHeight,
                                      destination.data());
    }

    // Reads, with coordinates around and past the edges under both wrap modes.
    for (int wrapMode = 0; wrapMode < 2; ++wrapMode)
    {
        for (int y = -1; y <= height; y += std::max(1, height / 4))
            for (int x = -1; x <= width; x += std::max(1, width / 4))
                GetImagePixel(level.get(), width, height, format, wrapMode, x, y);
        GetImagePixelBilinear(level.get(), width, height, format, wrapMode, 0.37f, 0.81f);
        GetImagePixelBilinear(level.get(), width, height, format, wrapMode, -1.5f, 2.25f);
    }
    std::vector<ColorRGBAf> block(size_t(width) * size_t(height));
    GetImagePixelBlock(level.get(), width, height, format, 0, 0, width, height, block.data());
    return 0;
}
