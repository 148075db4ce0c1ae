#include "Runtime/Graphics/Image/TextureFormat.h"

#include <algorithm>

namespace
{
const int kTextureByteTable[13] = {0, 1, 2, 3, 4, 4, 16, 2, 3, 2, 0, 0, 0};
}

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
    return width * GetBytesFromTextureFormat(format);
}

int CalculateImageSize(int width, int height, TextureFormat format)
{
    const int blocksX = (width + 3) / 4;
    const int blocksY = (height + 3) / 4;
    switch (format)
    {
    case kTexFormatDXT1:
        return blocksX * blocksY * 8;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
        return blocksX * blocksY * 16;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        return (std::max(width, 8) * 4 * std::max(height, 8) + 7) / 8;
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
        return (std::max(width, 16) * 2 * std::max(height, 8) + 7) / 8;
    case kTexFormatETC_RGB4:
        // Whole 8-byte blocks, as the decoder reads them: four bits a pixel would come short of that
        // for sides that are not multiples of 4 (a 6x6 level holds four blocks, 32 bytes, not 18).
        return blocksX * blocksY * 8;
    default:
        return GetRowBytesFromWidthAndFormat(width, format) * height;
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
    int offset = 0;
    for (int i = 0; i < level; ++i)
    {
        const int shift = std::min(i, 31);
        offset += CalculateImageSize(std::max(width >> shift, 1), std::max(height >> shift, 1), format);
    }
    return offset;
}

int CalculateImageMipMapSize(int width, int height, TextureFormat format)
{
    return CalculateMipMapOffset(width, height, format, CalculateMipMapCount3D(width, height, 1));
}
