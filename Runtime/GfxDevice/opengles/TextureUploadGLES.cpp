#include "Runtime/GfxDevice/opengles/TextureUploadGLES.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESDispatch.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"
#include "Runtime/Utilities/LogAssert.h"

#include <GLES/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifndef GL_COMPRESSED_RGB_S3TC_DXT1_EXT
#define GL_COMPRESSED_RGB_S3TC_DXT1_EXT 0x83F0
#endif
#ifndef GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT3_EXT 0x83F2
#endif
#ifndef GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif
#ifndef GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG
#define GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG 0x8C00
#define GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG 0x8C01
#define GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG 0x8C02
#define GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG 0x8C03
#endif
#ifndef GL_TEXTURE_MAX_LEVEL_APPLE
#define GL_TEXTURE_MAX_LEVEL_APPLE 0x813D
#endif

namespace
{
const char* const kSourceFile = "Runtime/GfxDevice/opengles/TexturesGLES";

struct UploadFormatRow
{
    int internalFormat;
    int pixelFormat;
    int type;
    int fallback; // 0 = RGBA32
};

// One row per format code 0-35.
const UploadFormatRow kTextureFormatTable[36] = {
    {0, 0, 0, 0},
    {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 0},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0},
    {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 0},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 0},
    {-1, -1, -1, 4},
    {0, 0, 0, 4},
    {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 0},
    {-1, -1, -1, 3},
    {-1, -1, -1, 1},
    {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, -1, -1, 0},
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, -1, -1, 0},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, -1, -1, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, -1, -1, 0},
    {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, -1, -1, 0},
    {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, -1, -1, 0},
    {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, -1, -1, 0},
    {-1, -1, -1, 0},
    {0, 0, 0, 0},
};

const UploadFormatRow& Row(TextureFormat format)
{
    return kTextureFormatTable[format < 36 ? format : 0];
}

bool IsSupported(TextureFormat format)
{
    return format < (TextureFormat)kTextureFormatCount && gGraphicsCaps.supportsTextureFormat[format];
}

bool IsDXTFormat(TextureFormat format)
{
    return format >= kTexFormatDXT1 && format <= kTexFormatDXT5;
}

// 16-bit ARGB words (alpha on top) become GL's RGBA 4444 (alpha at the bottom).
void RotateARGB4444(const uint8_t* source, uint8_t* destination, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i)
    {
        const uint16_t v = (uint16_t)(source[2 * i] | (source[2 * i + 1] << 8));
        const uint16_t rotated = (uint16_t)((v << 4) | (v >> 12));
        destination[2 * i] = (uint8_t)rotated;
        destination[2 * i + 1] = (uint8_t)(rotated >> 8);
    }
}

// Decodes one block-compressed level into RGBA32 pixels, width x height with rows of `width`.
// `scratch` holds max(width, 4) x max(height, 4) pixels.
void DecodeLevel(TextureFormat format, const uint8_t* source, int width, int height, uint32_t* scratch)
{
    const int paddedWidth = std::max(width, 4);
    const int paddedHeight = std::max(height, 4);
    DecodeCompressedLevel(format, width, height, source, paddedWidth, paddedHeight, scratch);
    // GL reads rows of exactly `width` pixels; drop the padding of levels narrower than a block.
    if (paddedWidth != width)
    {
        for (int y = 1; y < height; ++y)
            std::memmove(&scratch[(size_t)y * width], &scratch[(size_t)y * paddedWidth], (size_t)width * 4);
    }
}

bool SendLevel(bool compressed, TextureFormat uploadFormat, int level, int width, int height,
               const void* data)
{
    const UploadFormatRow& row = Row(uploadFormat);
    if (row.internalFormat <= 0)
    {
        char message[64];
        std::snprintf(message, sizeof(message), "Format not supported: %d!", (int)uploadFormat);
        QUELT_LOG(message, kSourceFile, kLogModeError);
        return false;
    }
    if (compressed)
        gGL.CompressedTexImage2D(GL_TEXTURE_2D, level, (GLenum)row.internalFormat, width, height, 0,
                                 CalculateImageSize(width, height, uploadFormat), data);
    else
        gGL.TexImage2D(GL_TEXTURE_2D, level, row.internalFormat, width, height, 0, (GLenum)row.pixelFormat,
                       (GLenum)row.type, data);
    return true;
}
} // namespace

void GetUncompressedTextureFormat(TextureFormat format, int& internalFormat, int& pixelFormat, int& type)
{
    const UploadFormatRow& row = Row(format);
    internalFormat = row.internalFormat;
    pixelFormat = row.pixelFormat;
    type = row.type;
}

TextureFormat GetUploadFormat(TextureFormat format, bool& uploadCompressed, bool& decompress)
{
    uploadCompressed = IsAnyCompressedTextureFormat(format);
    decompress = false;
    if (Row(format).internalFormat > 0 && IsSupported(format))
        return format;
    if (uploadCompressed)
    {
        uploadCompressed = false;
        decompress = true;
    }
    const TextureFormat uploadFormat =
        Row(format).fallback != 0 ? (TextureFormat)Row(format).fallback : kTexFormatRGBA32;
    if (decompress)
    {
        if (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4)
            printf_console("WARNING: PVRTC texture format is not supported, decompressing texture\n");
        else if (IsDXTFormat(format))
            printf_console("WARNING: DXT texture format is not supported, decompressing texture\n");
        else if (format == kTexFormatETC_RGB4)
            printf_console("WARNING: ETC texture format is not supported, decompressing texture\n");
    }
    return uploadFormat;
}

void UploadTexture2DGLES(GfxDevice& device, TextureID texture, TextureDimension dimension,
                         const uint8_t* data, int width, int height, TextureFormat format, int mipCount, bool,
                         int masterTextureLimit)
{
    if (dimension != kTexDim2D)
    {
        char message[64];
        std::snprintf(message, sizeof(message), "Incorrect texture dimension! (dimension = %d)",
                      (int)dimension);
        QUELT_LOG(message, kSourceFile, kLogModeError);
        return;
    }
    bool compressed = false;
    bool decompress = false;
    const TextureFormat uploadFormat = GetUploadFormat(format, compressed, decompress);
    device.SetTexture(0, texture, kTexDim2D);
    gGL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);

    const int skip = std::max(0, std::min(mipCount - 1, masterTextureLimit));
    if (gGraphicsCaps.hasMipMaxLevel)
        gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL_APPLE, mipCount - 1);
    const int maxLevel = (int)(std::log((double)std::max(gGraphicsCaps.maxTextureSize, 1)) / std::log(2.0));

    std::vector<uint8_t> scratch; // sized by the first (largest) level that needs it
    const uint8_t* source = data;
    for (int j = 0; j < mipCount; ++j)
    {
        const int level = j - skip;
        const size_t sourceSize = (size_t)CalculateImageSize(width, height, format);
        const bool passOver =
            j < skip || width > gGraphicsCaps.maxTextureSize || height > gGraphicsCaps.maxTextureSize;
        if (!passOver)
        {
            const void* upload = source;
            if (decompress)
            {
                const size_t needed = (size_t)std::max(width, 4) * std::max(height, 4) * 4;
                if (scratch.size() < needed)
                    scratch.resize(needed);
                DecodeLevel(format, source, width, height, reinterpret_cast<uint32_t*>(scratch.data()));
                // The line is kept for DXT3 and DXT5, but no bytes are reversed: the decoder already
                // gives R, G, B, A.
                if (format == kTexFormatDXT3 || format == kTexFormatDXT5)
                    printf_console("swapping DXT channels\n");
                upload = scratch.data();
            }
            else if (uploadFormat != format)
            {
                const size_t needed = (size_t)CalculateImageSize(width, height, uploadFormat) +
                                      GetBytesFromTextureFormat(uploadFormat);
                if (scratch.size() < needed)
                    scratch.resize(needed);
                ImageReference destination(width, height, GetRowBytesFromWidthAndFormat(width, uploadFormat),
                                           uploadFormat, scratch.data());
                const ImageReference sourceImage(width, height, GetRowBytesFromWidthAndFormat(width, format),
                                                 format, const_cast<uint8_t*>(source));
                destination.BlitImage(sourceImage);
                upload = scratch.data();
            }
            else if (format == kTexFormatARGB4444)
            {
                if (scratch.size() < sourceSize)
                    scratch.resize(sourceSize);
                RotateARGB4444(source, scratch.data(), (size_t)width * height);
                upload = scratch.data();
            }
            if (level <= maxLevel && !SendLevel(compressed, uploadFormat, level, width, height, upload))
                return;
        }
        source += sourceSize;
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }
}

void UploadTextureSubData2DGLES(GfxDevice& device, TextureID texture, const uint8_t* data, int mipLevel,
                                int x, int y, int width, int height, TextureFormat format)
{
    bool compressed = false;
    bool decompress = false;
    const TextureFormat uploadFormat = GetUploadFormat(format, compressed, decompress);
    if (IsAnyCompressedTextureFormat(format))
    {
        // Compressed rectangles have no GL pixel format on this device.
        char message[64];
        std::snprintf(message, sizeof(message), "Format not supported: %d!", (int)format);
        QUELT_LOG(message, kSourceFile, kLogModeError);
        return;
    }
    device.SetTexture(0, texture, kTexDim2D);
    gGL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<uint8_t> temporary;
    const void* upload = data;
    if (uploadFormat != format)
    {
        temporary.resize((size_t)CalculateImageSize(width, height, uploadFormat) +
                         GetBytesFromTextureFormat(uploadFormat));
        ImageReference destination(width, height, GetRowBytesFromWidthAndFormat(width, uploadFormat),
                                   uploadFormat, temporary.data());
        const ImageReference source(width, height, GetRowBytesFromWidthAndFormat(width, format), format,
                                    const_cast<uint8_t*>(data));
        destination.BlitImage(source);
        upload = temporary.data();
    }
    else if (format == kTexFormatARGB4444)
    {
        temporary.resize((size_t)width * height * 2);
        RotateARGB4444(data, temporary.data(), (size_t)width * height);
        upload = temporary.data();
    }
    const UploadFormatRow& row = Row(uploadFormat);
    gGL.TexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, (GLenum)row.pixelFormat, (GLenum)row.type,
                      upload);
}

bool ReadbackTextureGLES(ImageReference& image, int left, int bottom, int width, int height, int destX,
                         int destY)
{
    const TextureFormat format = image.GetFormat();
    if (format != kTexFormatRGBA32 && format != kTexFormatAlpha8 && format != kTexFormatRGB24 &&
        format != kTexFormatARGB32)
        return false;
    gGL.PixelStorei(GL_PACK_ALIGNMENT, 1);
    // Only the part of the rectangle that lands inside the image is read.
    if (destX < 0)
    {
        left -= destX;
        width += destX;
        destX = 0;
    }
    if (destY < 0)
    {
        bottom -= destY;
        height += destY;
        destY = 0;
    }
    width = std::min(width, image.GetWidth() - destX);
    height = std::min(height, image.GetHeight() - destY);
    if (width <= 0 || height <= 0 || !image.GetImageData())
        return true;

    ImageReference destination = image.ClipImage(destX, destY, width, height);
    // GL packs rows tightly: read in place only when the image rows are exactly that long.
    const bool rowsContiguous = destination.GetRowBytes() == GetRowBytesFromWidthAndFormat(width, format);
    bool direct = false;
    GLenum readFormat = GL_RGBA;
    GLenum readType = GL_UNSIGNED_BYTE;
    if (format == kTexFormatRGBA32)
        direct = rowsContiguous;
    else
    {
        GLint implementationFormat = 0;
        GLint implementationType = 0;
        gGL.GetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT_OES, &implementationFormat);
        gGL.GetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE_OES, &implementationType);
        const UploadFormatRow& row = Row(format);
        if (implementationFormat == row.pixelFormat && implementationType == row.type && rowsContiguous)
        {
            direct = true;
            readFormat = (GLenum)implementationFormat;
            readType = (GLenum)implementationType;
        }
    }
    if (direct)
    {
        gGL.ReadPixels(left, bottom, width, height, readFormat, readType, destination.GetImageData());
        return true;
    }
    std::vector<uint8_t> temporary((size_t)width * height * 4 + 4);
    gGL.ReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, temporary.data());
    const ImageReference read(width, height, width * 4, kTexFormatRGBA32, temporary.data());
    destination.BlitImage(read);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The device's entry points

void GfxDevice::UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int width,
                                int height, uint32_t format, int mipCount, bool uploadIsNew,
                                int masterTextureLimit, int)
{
    UploadTexture2DGLES(*this, texture, dimension, data, width, height, format, mipCount, uploadIsNew,
                        masterTextureLimit);
}

void GfxDevice::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int mipLevel, int x, int y,
                                       int width, int height, uint32_t format)
{
    UploadTextureSubData2DGLES(*this, texture, data, mipLevel, x, y, width, height, format);
}

void GfxDevice::UploadTextureCube(TextureID, const uint8_t*, int, int, uint32_t, int)
{
    QUELT_LOG("Cube textures are not supported by OpenGLES!", kSourceFile, kLogModeError);
}

void GfxDevice::UploadTexture3D(TextureID, const uint8_t*, int, int, int, uint32_t, int)
{
    QUELT_LOG("3D textures are not supported by OpenGLES!", kSourceFile, kLogModeError);
}

bool GfxDevice::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                              int destY)
{
    return ReadbackTextureGLES(image, left, bottom, width, height, destX, destY);
}
