// Textures from pictures: the "picture" field of Texture2D descriptions (AssetBuilders.h).
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/ImageOperations.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tools/DataBuilder/AssetBuilders.h"
#include "Tools/DataBuilder/BuilderClassRegistry.h"
#include "Tools/DataBuilder/PictureDecoding.h"

#include <algorithm>
#include <cstring>

namespace
{
const struct
{
    const char* name;
    TextureFormat format;
} kPictureFormats[] = {{"Alpha8", kTexFormatAlpha8}, {"ARGB4444", kTexFormatARGB4444},
                       {"RGB24", kTexFormatRGB24},   {"RGBA32", kTexFormatRGBA32},
                       {"ARGB32", kTexFormatARGB32}, {"RGB565", kTexFormatRGB565}};

// The largest side a texture holds (Texture2D::InitTexture).
constexpr int kMaxTextureSide = 10000;

// The stored fields that a picture fills itself.
const char* const kPictureSetFields[] = {"m_Width",  "m_Height",     "m_CompleteImageSize", "m_TextureFormat",
                                         "m_MipMap", "m_ImageCount", "m_TextureDimension",  "image data"};

bool FindFormat(const std::string& name, TextureFormat& format)
{
    for (const auto& entry : kPictureFormats)
        if (name == entry.name)
        {
            format = entry.format;
            return true;
        }
    return false;
}

// Fills the texture's storage: level 0 from the picture, the lower levels halved from it in RGBA32,
// each level converted into the texture's format.
void StorePicture(Texture2D& texture, const DecodedPicture& picture, TextureFormat format, bool mipMaps)
{
    const int width = picture.width, height = picture.height;
    texture.InitTexture(width, height, format, mipMaps ? Texture2D::kMipmapMask : 0, 1);
    std::vector<uint8_t> chain(
        static_cast<size_t>(CalculateImageMipMapSize(width, height, kTexFormatRGBA32)) + 4);
    std::memcpy(chain.data(), picture.rgba.data(), picture.rgba.size());
    if (mipMaps)
        CreateMipMap(chain.data(), width, height, 1, 4, kTexFormatRGBA32);
    const int levels = mipMaps ? CalculateMipMapCount3D(width, height, 1) : 1;
    for (int level = 0; level < levels; ++level)
    {
        const int w = std::max(width >> level, 1), h = std::max(height >> level, 1);
        ImageReference source(w, h, w * 4, kTexFormatRGBA32,
                              chain.data() + CalculateMipMapOffset(width, height, kTexFormatRGBA32, level));
        ImageReference destination(w, h, GetRowBytesFromWidthAndFormat(w, format), format,
                                   texture.GetRawImageData() +
                                       CalculateMipMapOffset(width, height, format, level));
        destination.BlitImage(source, ImageReference::kBlitCopy);
    }
}

void FillPicture(Object& object, JSONRead& transfer)
{
    if (!transfer.EnterField("picture"))
        return;
    if (!transfer.BeginComposite())
    {
        transfer.LeaveField();
        return;
    }
    std::string path, bytes, formatName = "RGBA32";
    bool mipMaps = true;
    bool read = false;
    if (transfer.EnterField("file"))
    {
        read = transfer.ReadProjectFile("file", "picture", path, bytes);
        transfer.LeaveField();
    }
    else
        transfer.ReportError("a picture names its \"file\"");
    if (transfer.EnterField("format"))
    {
        transfer.ReadValue(formatName);
        transfer.LeaveField();
    }
    if (transfer.EnterField("mipMaps"))
    {
        transfer.ReadValue(mipMaps);
        transfer.LeaveField();
    }
    transfer.EndComposite();

    TextureFormat format = kTexFormatRGBA32;
    DecodedPicture picture;
    std::string error;
    if (!FindFormat(formatName, format))
        transfer.ReportError("unknown texture format \"" + formatName +
                             "\" (Alpha8, ARGB4444, RGB24, RGBA32, ARGB32 or RGB565)");
    else if (read && !DecodePicture(bytes, picture, error))
        transfer.ReportError("the picture \"" + path + "\" cannot be decoded: " + error);
    else if (read && (picture.width > kMaxTextureSide || picture.height > kMaxTextureSide))
        transfer.ReportError("the picture \"" + path + "\" is " + std::to_string(picture.width) + " x " +
                             std::to_string(picture.height) + " pixels; a texture holds at most " +
                             std::to_string(kMaxTextureSide) + " on a side");
    else if (read)
        StorePicture(static_cast<Texture2D&>(object), picture, format, mipMaps);
    transfer.LeaveField();

    for (const char* field : kPictureSetFields)
    {
        if (transfer.EnterField(field))
        {
            transfer.LeaveField();
            transfer.ReportError(std::string("\"picture\" sets \"") + field +
                                 "\" itself: leave that field out");
        }
    }
}
} // namespace

void RegisterTextureBuilderFields()
{
    RegisterBuilderExtraFields(ClassID(Texture2D), &FillPicture);
}
