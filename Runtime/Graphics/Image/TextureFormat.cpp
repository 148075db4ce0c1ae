#include "Runtime/Graphics/Image/TextureFormat.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace
{
const int kTextureByteTable[13] = {0, 1, 2, 3, 4, 4, 16, 2, 3, 2, 0, 0, 0};

// Sizes of absurd sides (a damaged file's) saturate instead of overflowing: every caller compares them
// with the bytes it holds, so a saturated size is refused there.
int Saturated(int64_t value)
{
    return (int)std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

// a * b for factors of at least 0, saturated instead of overflowing: two sides of 2^31 - 1 and a factor of
// four pass 2^64.
int64_t SaturatedProduct(int64_t a, int64_t b)
{
    int64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<int64_t>::max() : product;
}

// The whole bytes of `width` x `height` pixels of `bitsPerPixel` bits.
int PackedBytes(int64_t width, int64_t height, int bitsPerPixel)
{
    const int64_t bits = SaturatedProduct(SaturatedProduct(width, bitsPerPixel), height);
    return Saturated(bits / 8 + (bits % 8 != 0 ? 1 : 0));
}
} // namespace

int GetBytesFromTextureFormat(TextureFormat format)
{
    return format < 13 ? kTextureByteTable[format] : 0;
}

bool IsValidTextureFormat(TextureFormat format)
{
    return (format >= 1 && format <= 12) || (format >= 30 && format <= 34);
}

bool IsAnyCompressedTextureFormat(TextureFormat format)
{
    return (format >= 10 && format <= 12) || (format >= 30 && format <= 34);
}

bool CheckImageFormatValid(int width, int height, TextureFormat format)
{
    return width > 0 && height > 0 && format >= 1 && format <= 8;
}

int GetRowBytesFromWidthAndFormat(int width, TextureFormat format)
{
    return Saturated((int64_t)width * GetBytesFromTextureFormat(format));
}

int CalculateImageSize(int width, int height, TextureFormat format)
{
    const int64_t blocksX = ((int64_t)width + 3) / 4;
    const int64_t blocksY = ((int64_t)height + 3) / 4;
    const int64_t w = width, h = height;
    switch (format)
    {
    case kTexFormatDXT1:
        return Saturated(blocksX * blocksY * 8);
    case kTexFormatDXT3:
    case kTexFormatDXT5:
        return Saturated(blocksX * blocksY * 16);
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        return PackedBytes(std::max<int64_t>(w, 8), std::max<int64_t>(h, 8), 4);
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
        return PackedBytes(std::max<int64_t>(w, 16), std::max<int64_t>(h, 8), 2);
    case kTexFormatETC_RGB4:
        // Whole 8-byte blocks, as the decoder reads them: four bits a pixel would come short of that
        // for sides that are not multiples of 4 (a 6x6 level holds four blocks, 32 bytes, not 18).
        return Saturated(blocksX * blocksY * 8);
    default:
        return Saturated((int64_t)GetRowBytesFromWidthAndFormat(width, format) * h);
    }
}

int CalculateMipMapCount3D(int width, int height, int depth)
{
    const unsigned largest = (unsigned)std::max(std::max(width, height), std::max(depth, 0));
    int count = 0;
    for (unsigned v = largest; v != 0; v >>= 1)
        ++count;
    return count;
}

int CalculateMipMapOffset(int width, int height, TextureFormat format, int level)
{
    int64_t offset = 0;
    for (int i = 0; i < level; ++i)
    {
        const int shift = std::min(i, 31);
        offset += CalculateImageSize(std::max(width >> shift, 1), std::max(height >> shift, 1), format);
    }
    return Saturated(offset);
}

int CalculateImageMipMapSize(int width, int height, TextureFormat format)
{
    return CalculateMipMapOffset(width, height, format, CalculateMipMapCount3D(width, height, 1));
}
