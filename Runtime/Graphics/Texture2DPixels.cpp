// Pixel access of Texture2D: single pixels, bilinear samples, rectangles, mip rebuilding and resizing,
// on the pixels the texture keeps in memory.
#include "Runtime/Graphics/PNGEncoding.h"
#include "Runtime/Graphics/Texture2D.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{
const char* const kSourceFile = "Runtime/Graphics/Texture2D";
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);

// Each level halves the side, rounding down, and the result stays at 1 or more: 5 gives 2 at level
// 1, and 16 gives 1 at level 4 and beyond. The shift is capped at 31 because shifting a 32-bit int
// by 32 or more is undefined.
int LevelSide(int side, int level)
{
    return std::max(side >> std::min(level, 31), 1);
}

// Logs under the name of the calling method and answers false, so the caller can fall back without
// touching memory outside the stored images.
bool IsImageIndexValid(int image, int count, const char* call, int instanceID)
{
    if (image >= 0 && image < count)
        return true;
    char text[128];
    std::snprintf(text, sizeof(text), "%s called on an undefined image (valid values are 0 - %d", call,
                  count - 1);
    QUELT_LOG(text, kSourceFile, kLogModeError, instanceID);
    return false;
}
} // namespace

// The view points into m_ImageData, so writes through it change the texture itself, and it must
// not be used after the storage is replaced. The caller passes a valid image and level; on false,
// out is left as it was.
bool Texture2D::GetWriteImageReference(ImageReference* out, int image, int mipLevel)
{
    if (m_ImageData == nullptr || IsAnyCompressedTextureFormat(m_TextureFormat))
        return false;
    const int width = LevelSide(m_Width, mipLevel);
    const int height = LevelSide(m_Height, mipLevel);
    // The cast makes the product a size_t, so the offset of a late image in a large texture is not
    // computed in int.
    uint8_t* data = m_ImageData + (size_t)image * m_CompleteImageSize +
                    CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mipLevel);
    *out = ImageReference(width, height, GetRowBytesFromWidthAndFormat(width, m_TextureFormat),
                          m_TextureFormat, data);
    return true;
}

// The test is on the pixels, not on the flag: an unreadable texture that still holds its pixels
// passes. m_IsReadable only picks which reason is logged.
bool Texture2D::CheckHasPixelData() const
{
    if (m_ImageData != nullptr)
        return true;
    const std::string name = GetName();
    const std::string text =
        m_IsReadable
            ? "Texture '" + name + "' has no data"
            : "Texture '" + name +
                  "' is not readable, the texture memory can not be accessed from scripts. You can make "
                  "the texture readable in the Texture Import Settings.";
    QUELT_LOG(text, kSourceFile, kLogModeError, GetInstanceID());
    return false;
}

// Pixels come back with 8 bits per channel, so the result moves in steps of 1/255: a stored 51
// reads as 0.2.
ColorRGBAf Texture2D::GetPixel(int image, int x, int y) const
{
    if (!CheckHasPixelData() || !IsImageIndexValid(image, m_ImageCount, "GetPixel", GetInstanceID()))
        return kWhite;
    const uint8_t* data = m_ImageData + (size_t)image * m_CompleteImageSize;
    const ColorRGBA32 pixel =
        GetImagePixel(data, m_Width, m_Height, m_TextureFormat, m_TextureSettings.m_WrapMode, x, y);
    return ColorRGBAf(pixel.r / 255.0f, pixel.g / 255.0f, pixel.b / 255.0f, pixel.a / 255.0f);
}

ColorRGBAf Texture2D::GetPixelBilinear(int image, float u, float v) const
{
    if (!CheckHasPixelData() || !IsImageIndexValid(image, m_ImageCount, "GetPixelBilinear", GetInstanceID()))
        return kWhite;
    const uint8_t* data = m_ImageData + (size_t)image * m_CompleteImageSize;
    return GetImagePixelBilinear(data, m_Width, m_Height, m_TextureFormat, m_TextureSettings.m_WrapMode, u,
                                 v);
}

// Writes level 0 in memory only. Smaller levels keep their old content until RebuildMipMap, and
// the device sees the change only after an upload.
void Texture2D::SetPixel(int image, int x, int y, const ColorRGBAf& color)
{
    if (!CheckHasPixelData() || !IsImageIndexValid(image, m_ImageCount, "SetPixel", GetInstanceID()))
        return;
    ImageReference view;
    if (GetWriteImageReference(&view, image, 0))
        SetImagePixel(view, x, y, m_TextureSettings.m_WrapMode, color);
    else if (IsAnyCompressedTextureFormat(m_TextureFormat))
        QUELT_LOG("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8", kSourceFile,
                  kLogModeError, GetInstanceID());
    else
        QUELT_LOG("Unable to retrieve image reference", kSourceFile, kLogModeError, GetInstanceID());
}

// The empty test comes first, so an empty rectangle succeeds even on a texture without pixels, and
// out is not written. The caller passes a valid image index and room for width x height colours.
bool Texture2D::GetPixels(int x, int y, int width, int height, int mipLevel, ColorRGBAf* out, int image) const
{
    if (width == 0 || height == 0)
        return true;
    if (!CheckHasPixelData())
        return false;
    // CalculateMipMapOffset would lead past the stored chain for a level the data does not hold,
    // so the level is checked before the address is formed.
    if (mipLevel < 0 || mipLevel >= CountDataMipmaps())
    {
        QUELT_LOG("Invalid mip level", kSourceFile, kLogModeError, GetInstanceID());
        return false;
    }
    const uint8_t* data = m_ImageData + (size_t)image * m_CompleteImageSize +
                          CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mipLevel);
    // The block is read against the sides of the chosen level, so x and y count pixels of that
    // level: level 2 of a 64 x 32 texture spans 16 x 8.
    return GetImagePixelBlock(data, LevelSide(m_Width, mipLevel), LevelSide(m_Height, mipLevel),
                              m_TextureFormat, x, y, width, height, out);
}

// Mirrors GetPixels: same early exit, same level check, and coordinates in pixels of the chosen
// level. Other levels are left alone, so a caller that writes level 0 has to call RebuildMipMap to
// carry the change down.
void Texture2D::SetPixels(int x, int y, int width, int height, int colorCount, const ColorRGBAf* colors,
                          int mipLevel, int image)
{
    if (width == 0 || height == 0)
        return;
    if (!CheckHasPixelData())
        return;
    if (mipLevel < 0 || mipLevel >= CountDataMipmaps())
    {
        QUELT_LOG("Invalid mip level", kSourceFile, kLogModeError, GetInstanceID());
        return;
    }
    uint8_t* data = m_ImageData + (size_t)image * m_CompleteImageSize +
                    CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mipLevel);
    SetImagePixelBlock(data, LevelSide(m_Width, mipLevel), LevelSide(m_Height, mipLevel), m_TextureFormat, x,
                       y, width, height, colorCount, colors);
}

// Without a mip chain there is no room behind level 0 to write to, so the call returns quietly.
// The depth passed on is 1, which gives each image its own 2-D chain, also when the images are
// slices of a volume.
void Texture2D::RebuildMipMap()
{
    if (m_ImageData == nullptr || !m_MipMap)
        return;
    if (IsAnyCompressedTextureFormat(m_TextureFormat))
    {
        QUELT_LOG("Rebuilding mipmaps of compressed textures is not supported", kSourceFile, kLogModeError,
                  GetInstanceID());
        return;
    }
    for (int image = 0; image < m_ImageCount; ++image)
        CreateMipMap(m_ImageData + (size_t)image * m_CompleteImageSize, m_Width, m_Height, 1,
                     GetBytesFromTextureFormat(m_TextureFormat), m_TextureFormat);
}

// Goes through the virtual InitTexture, so a derived class applies its own size rules; a Texture3D
// still refuses sides that are not powers of two. The result has one image, whatever the count was
// before.
bool Texture2D::Resize(int width, int height, TextureFormat format, bool mipMap)
{
    if (!m_IsReadable)
    {
        QUELT_LOG("Texture is not readable.", kSourceFile, kLogModeError, GetInstanceID());
        return false;
    }
    if (IsAnyCompressedTextureFormat(format))
    {
        QUELT_LOG("Can't resize to a compressed texture format", kSourceFile, kLogModeError, GetInstanceID());
        return false;
    }
    return InitTexture(width, height, format, mipMap ? kMipmapMask : 0, 1);
}

// The format is checked before the view is taken. Both accepted formats are uncompressed, so a
// view that fails afterwards means the texture keeps no pixels.
bool Texture2D::EncodeToPNG(std::vector<uint8_t>& buffer)
{
    if (m_TextureFormat != kTexFormatARGB32 && m_TextureFormat != kTexFormatRGB24)
    {
        QUELT_LOG("Unsupported image format - the texture needs to be ARGB32 or RGB24", kSourceFile,
                  kLogModeError, GetInstanceID());
        return false;
    }
    ImageReference image;
    if (!GetWriteImageReference(&image, 0, 0))
    {
        QUELT_LOG("Unable to retrieve image reference", kSourceFile, kLogModeError, GetInstanceID());
        return false;
    }
    if (!ConvertImageToPNGBuffer(image, buffer))
    {
        QUELT_LOG("Failed to encode to PNG", kSourceFile, kLogModeError, GetInstanceID());
        return false;
    }
    return true;
}
