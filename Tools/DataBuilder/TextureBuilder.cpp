// Textures from pictures: the "picture" field of Texture2D descriptions (AssetBuilders.h).
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/ImageOperations.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Tools/DataBuilder/AssetBuilders.h"
#include "Tools/DataBuilder/BuilderClassRegistry.h"
#include "Tools/DataBuilder/PictureDecoding.h"

#include <algorithm>
#include <cstring>

namespace
{
// The formats a description may name. The error message in FillPicture spells out the same list
// and has to follow a change here.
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

// Matches the exact spelling, case included. `format` is left untouched when the name is unknown.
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

// Fills the texture's storage: each image (a cubemap's face, a volume's slice) a band of the picture,
// the first at its top; level 0 from the band, the lower levels halved from it in RGBA32, each level
// converted into the texture's format.
// False when the texture refuses the size (a cubemap's or volume's sides not powers of two).
bool StorePicture(Texture2D& texture, const DecodedPicture& picture, TextureFormat format, bool mipMaps,
                  int images)
{
    // The division must leave no remainder, which FillPicture checks beforehand. A 64 x 384
    // cubemap picture gives six images of 64 x 64.
    const int width = picture.width, height = picture.height / images;
    // The image count is compared as well, because the loop below writes `images` complete images
    // into the storage and must not run past what the texture set up.
    if (!texture.InitTexture(width, height, format, mipMaps ? Texture2D::kMipmapMask : 0, images) ||
        texture.GetImageCount() != images)
        return false;
    const size_t bandBytes = static_cast<size_t>(width) * height * 4;
    // One RGBA32 mip chain, reused for each band in turn. The sizes are widened to size_t before
    // multiplying so that large pictures do not overflow an int.
    std::vector<uint8_t> chain(
        static_cast<size_t>(CalculateImageMipMapSize(width, height, kTexFormatRGBA32)) + 4);
    const int levels = mipMaps ? CalculateMipMapCount3D(width, height, 1) : 1;
    for (int image = 0; image < images; ++image)
    {
        // The picture's rows are stored bottom first: the top band comes last.
        std::memcpy(chain.data(), picture.rgba.data() + bandBytes * (images - 1 - image), bandBytes);
        // Builds the lower levels behind level 0 in the same buffer, so the band has to be copied
        // in first.
        if (mipMaps)
            CreateMipMap(chain.data(), width, height, 1, 4, kTexFormatRGBA32);
        // The images lie one behind the other in the texture, each taking the complete size of its
        // own mip chain.
        uint8_t* stored =
            texture.GetRawImageData() + static_cast<size_t>(texture.GetCompleteImageSize()) * image;
        for (int level = 0; level < levels; ++level)
        {
            // Sides are halved per level but stop at 1: an 8 x 2 image has 1 x 1 at level 3, where
            // 2 >> 3 alone would be 0.
            const int w = std::max(width >> level, 1), h = std::max(height >> level, 1);
            // Source and destination have the same size in pixels but different formats, so each
            // offset and row length is calculated for its own format and the blit only converts
            // pixels.
            ImageReference source(w, h, w * 4, kTexFormatRGBA32,
                                  chain.data() +
                                      CalculateMipMapOffset(width, height, kTexFormatRGBA32, level));
            ImageReference destination(w, h, GetRowBytesFromWidthAndFormat(w, format), format,
                                       stored + CalculateMipMapOffset(width, height, format, level));
            destination.BlitImage(source, ImageReference::kBlitCopy);
        }
    }
    return true;
}

// Reads the whole "picture" object first and judges it afterwards in one chain, so at most one
// problem of the picture itself is reported there. Every EnterField that succeeds is paired with a
// LeaveField, on the early return too. Without a "picture" field the object is left alone.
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
    // A cubemap's six faces or a volume's slices are bands of one picture.
    const bool cube = object.IsDerivedFrom(ClassID(Cubemap));
    const bool volume = object.IsDerivedFrom(ClassID(Texture3D));
    int images = cube ? Cubemap::kFaceCount : 1;
    // Stays false when the file is not named or not read. The checks of the picture's content are
    // then skipped, so they add no second error to the one about the file.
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
    // After an error the count is put back to a usable value, because it is a divisor further
    // down. The power of two test clears the lowest set bit: 8 & 7 is 0 and passes, 6 & 5 is 4 and
    // is refused.
    if (transfer.EnterField("slices"))
    {
        transfer.ReadValue(images);
        transfer.LeaveField();
        if (!volume)
        {
            transfer.ReportError("only a Texture3D picture has \"slices\"");
            images = cube ? Cubemap::kFaceCount : 1;
        }
        else if (images < 1 || (images & (images - 1)) != 0)
        {
            transfer.ReportError("\"slices\" is a power of two");
            images = 1;
        }
    }
    transfer.EndComposite();

    TextureFormat format = kTexFormatRGBA32;
    DecodedPicture picture;
    std::string error;
    // Each test relies on those before it: decoding happens inside the second condition and fills
    // `picture`, and the remainder is tested before the height is divided. For a cubemap of 64 x
    // 384, 384 % 6 is 0 and 384 / 6 equals the width, so StorePicture runs; with a height of 390
    // the faces would be 65 high and the picture is refused as not square.
    if (!FindFormat(formatName, format))
        transfer.ReportError("unknown texture format \"" + formatName +
                             "\" (Alpha8, ARGB4444, RGB24, RGBA32, ARGB32 or RGB565)");
    else if (read && !DecodePicture(bytes, picture, error))
        transfer.ReportError("the picture \"" + path + "\" cannot be decoded: " + error);
    else if (read && (picture.width > kMaxTextureSide || picture.height > kMaxTextureSide))
        transfer.ReportError("the picture \"" + path + "\" is " + std::to_string(picture.width) + " x " +
                             std::to_string(picture.height) + " pixels; a texture holds at most " +
                             std::to_string(kMaxTextureSide) + " on a side");
    else if (read && picture.height % images != 0)
        transfer.ReportError("the picture \"" + path + "\" is " + std::to_string(picture.height) +
                             " pixels high, which is no whole number of " + std::to_string(images) +
                             (cube ? " faces" : " slices"));
    else if (read && cube && picture.width != picture.height / images)
        transfer.ReportError("the picture \"" + path + "\" holds no square faces: a cubemap's picture is " +
                             "six squares stacked, +X at the top");
    else if (read && !StorePicture(static_cast<Texture2D&>(object), picture, format, mipMaps, images))
        transfer.ReportError("the picture \"" + path + "\" gives " + std::to_string(picture.width) + " x " +
                             std::to_string(picture.height / images) +
                             " pixel images, which this texture refuses (a cubemap's or volume's sides are "
                             "powers of two)");
    transfer.LeaveField();

    // These fields stand beside "picture" in the description, so its field has to be left before
    // they are looked for. The loop runs even when the picture was refused, and names every field
    // that clashes.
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

// One handler serves all picture textures: FillPicture itself tells cubemaps and volumes from
// plain textures by the object's class.
void RegisterTextureBuilderFields()
{
    RegisterBuilderExtraFields(ClassID(Texture2D), &FillPicture);
}
