// The numbered pixel formats of textures and images, their sizes, and the size and mip-level
// arithmetic every texture, decoder, uploader and packer uses. Pure functions, no state.
//
// Sizes are bytes; rows are never padded (row bytes = width x bytes per pixel). Block-compressed
// formats measure by whole 4x4 blocks (PVRTC by its minimum sizes).
#pragma once

#include <cstdint>

typedef uint32_t TextureFormat;

enum : TextureFormat
{
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2, // 16-bit LE word: A 0xF000, R 0x0F00, G 0x00F0, B 0x000F
    kTexFormatRGB24 = 3,    // bytes R, G, B
    kTexFormatRGBA32 = 4,   // bytes R, G, B, A
    kTexFormatARGB32 = 5,   // bytes A, R, G, B
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7, // 16-bit LE word: R 0xF800, G 0x07E0, B 0x001F
    kTexFormatRGB24Alt = 8,
    kTexFormatAlpha16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34
};

// Bytes per pixel of the uncompressed formats 0-12 (0 for code 0 and the DXT codes, and for every
// code outside the table).
int GetBytesFromTextureFormat(TextureFormat format);
// 1-12 and 30-34.
bool IsValidTextureFormat(TextureFormat format);
// 10-12 and 30-34.
bool IsAnyCompressedTextureFormat(TextureFormat format);
// The formats an image view may point at: 1-8, with a positive size.
bool CheckImageFormatValid(int width, int height, TextureFormat format);
int GetRowBytesFromWidthAndFormat(int width, TextureFormat format);

// Size of one image level.
int CalculateImageSize(int width, int height, TextureFormat format);
// 1 + the index of the highest set bit of the largest side (0 when all are 0).
int CalculateMipMapCount3D(int width, int height, int depth);
// Sum of the sizes of levels 0 .. level - 1 (level i is max(w >> i, 1) x max(h >> i, 1)).
int CalculateMipMapOffset(int width, int height, TextureFormat format, int level);
// The size of the whole mip chain.
int CalculateImageMipMapSize(int width, int height, TextureFormat format);
