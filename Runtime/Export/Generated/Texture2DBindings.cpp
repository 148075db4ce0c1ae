// Native bodies of the QueltEngine.Texture2D internal calls (table: Texture2D.bindings). Members that
// touch pixels first require a readable texture; those that read them also need the read permission.
// Raising skips native destructors, so every check comes before anything is allocated.
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/ImageDecoding.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureAtlas.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

#include <cmath>
#include <cstring>
#include <mono/metadata/object.h>
#include <vector>

namespace
{
// Shared gate for the bodies that touch pixels. Raising leaves the calling body at once, so code
// after this call can rely on a live texture with its pixels in memory.
Texture2D& ReadableTexture(Reference<Texture2D> self)
{
    Texture2D& texture = self.GetReference();
    if (!texture.IsReadable())
        RaiseMonoException(
            "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You "
            "can make the texture readable in the Texture Import Settings.",
            texture.GetName());
    return texture;
}

// Adds the read permission to the readable check and is used where pixels travel back to the
// script. Writers such as SetPixel and Apply call ReadableTexture alone, since they hand nothing
// out.
Texture2D& ReadableAndReadAllowedTexture(Reference<Texture2D> self)
{
    Texture2D& texture = ReadableTexture(self);
    if (!texture.GetReadAllowed())
        RaiseSecurityException("No read access to the texture data: %s", texture.GetName());
    return texture;
}

// Script floats into pixel coordinates: toward zero, saturating at the int range, NaN as 0.
int SaturatingTruncate(float value)
{
    if (std::isnan(value))
        return 0;
    // As a float, 2147483647 rounds to 2147483648, so this test catches every value too big for an
    // int. The next float below it, 2147483520, still casts exactly; without these guards the cast
    // would be undefined behaviour.
    if (value >= 2147483647.0f)
        return 2147483647;
    if (value <= -2147483648.0f)
        return (-2147483647 - 1);
    return (int)value;
}
} // namespace

void Texture2D_CUSTOM_Internal_Create(Reference<Texture2D> self, SInt32 width, SInt32 height, SInt32 format,
                                      MonoBoolean mipmap)
{
    auto* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    // Returning here leaves the managed object unbound.
    if (texture == nullptr)
        return;
    texture->Reset();
    if (!texture->InitTexture(width, height, (TextureFormat)format, mipmap ? Texture2D::kMipmapMask : 0, 1))
    {
        // The raise does not come back, so the half-made texture must be destroyed before it. The
        // wrapper is bound only after a successful init and therefore never points at this
        // destroyed object.
        DestroySingleObject(texture);
        RaiseMonoException("Failed to create texture because of invalid parameters.");
    }
    SetWrappedPtr(self.GetScriptingObject(), texture);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

void Texture2D_CUSTOM_SetPixel(Reference<Texture2D> self, SInt32 x, SInt32 y, ColorRGBAf& color)
{
    ReadableTexture(self).SetPixel(0, x, y, color);
}

void Texture2D_CUSTOM_GetPixel(Reference<Texture2D> self, SInt32 x, SInt32 y, ColorRGBAf& color)
{
    // Both checks finish before color is assigned, so a refused read leaves the caller's value as
    // it was. The leading 0 is the mip level.
    color = ReadableAndReadAllowedTexture(self).GetPixel(0, x, y);
}

void Texture2D_CUSTOM_GetPixelBilinear(Reference<Texture2D> self, float u, float v, ColorRGBAf& color)
{
    color = ReadableAndReadAllowedTexture(self).GetPixelBilinear(0, u, v);
}

MonoArray* Texture2D_CUSTOM_GetPixels(Reference<Texture2D> self, SInt32 x, SInt32 y, SInt32 blockWidth,
                                      SInt32 blockHeight, SInt32 mipLevel)
{
    Texture2D& texture = ReadableAndReadAllowedTexture(self);
    MonoClass* colorClass =
        GetEngineValueClass(&CommonMonoClasses::color, "Color", self.GetScriptingObject());
    // A negative side would pass the product test (-2 x 3 = -6): the native call gives its message.
    if (blockWidth < 0 || blockHeight < 0)
    {
        texture.GetPixels(x, y, blockWidth, blockHeight, mipLevel, nullptr);
        return CreateStructArray(nullptr, 0, colorClass);
    }
    // Widened before multiplying: 65536 x 65536 is 4294967296, which would not fit in 32 bits and
    // could slip past the size tests below.
    const int64_t count = (int64_t)blockWidth * blockHeight;
    if (count > 0x7FFFFFFF)
        return nullptr;
    // A rectangle the read refuses still gets its array of width x height colours, left as made, beside
    // the read's own message; but one larger than the texture's whole level 0 (so never inside any level;
    // up to 32 GB of colours) is refused before its array is made: the message, and an empty array.
    if (count > (int64_t)texture.GetDataWidth() * texture.GetDataHeight())
    {
        // Called only for its message; the null destination matches a request that is known to be
        // refused. On a 4 x 4 texture, 5 x 4 = 20 colours exceeds 16 and ends here, while 8 x 2 =
        // 16 passes this test and is left to the real read.
        texture.GetPixels(x, y, blockWidth, blockHeight, mipLevel, nullptr);
        return CreateStructArray(nullptr, 0, colorClass);
    }
    MonoArray* colors = mono_array_new(mono_domain_get(), colorClass, (uintptr_t)count);
    // A block with a zero side, such as 0 x 5, skips the read and returns an empty array.
    if (count > 0)
        texture.GetPixels(
            x, y, blockWidth, blockHeight, mipLevel,
            reinterpret_cast<ColorRGBAf*>(mono_array_addr_with_size(colors, sizeof(ColorRGBAf), 0)));
    return colors;
}

void Texture2D_CUSTOM_SetPixels(Reference<Texture2D> self, SInt32 x, SInt32 y, SInt32 blockWidth,
                                SInt32 blockHeight, MonoArray* colors, SInt32 mipLevel)
{
    Texture2D& texture = ReadableTexture(self);
    // The element count travels with the pointer because this body does not compare it with
    // blockWidth x blockHeight. With no elements the pointer stays null, so no address is taken
    // inside an empty array.
    const int count = mono_array_length_safe(colors);
    const ColorRGBAf* data =
        count > 0
            ? reinterpret_cast<const ColorRGBAf*>(mono_array_addr_with_size(colors, sizeof(ColorRGBAf), 0))
            : nullptr;
    texture.SetPixels(x, y, blockWidth, blockHeight, count, data, mipLevel, 0);
}

void Texture2D_CUSTOM_Apply(Reference<Texture2D> self, MonoBoolean updateMipmaps,
                            MonoBoolean makeNoLongerReadable)
{
    // Must precede the SetIsReadable(false) below, or a call that gives up readability would
    // refuse itself.
    Texture2D& texture = ReadableTexture(self);
    if (makeNoLongerReadable)
    {
        texture.SetIsReadable(false);
        texture.SetIsUnreloadable(true);
    }
    // Compressed formats take the first branch even when updateMipmaps is true, so their smaller
    // levels stay as they are. For other formats the flag alone decides.
    if (IsAnyCompressedTextureFormat(texture.GetTextureFormat()) || !updateMipmaps)
        texture.UpdateImageDataDontTouchMipmap();
    else
        texture.UpdateImageData();
}

MonoBoolean Texture2D_Resize(Reference<Texture2D> self, SInt32 width, SInt32 height, SInt32 format,
                             MonoBoolean hasMipMap)
{
    return self.GetReference().Resize(width, height, (TextureFormat)format, hasMipMap);
}

MonoBoolean Texture2D_CUSTOM_Internal_ResizeWH(Reference<Texture2D> self, SInt32 width, SInt32 height)
{
    // A texture that is not readable raises here instead of returning false; false can only come
    // from Resize itself.
    return ReadableTexture(self).Resize(width, height);
}

MonoBoolean Texture2D_CUSTOM_LoadImage(Reference<Texture2D> self, MonoArray* data)
{
    Texture2D& texture = self.GetReference();
    // Missing or empty data is passed on as a null pointer with length 0, the same input WWW's
    // texture getter uses to ask for the placeholder picture.
    const int length = mono_array_length_safe(data);
    const unsigned char* bytes =
        length > 0 ? reinterpret_cast<const unsigned char*>(mono_array_addr_with_size(data, 1, 0)) : nullptr;
    const TextureFormat format = texture.GetTextureFormat();
    // The format the texture has before the load decides the result: a DXT1, DXT3 or DXT5 texture
    // asks for compressed loading, any other format for uncompressed.
    const bool dxt = format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
    return LoadMemoryBufferIntoTexture(texture, bytes, (size_t)length,
                                       dxt ? kLoadImageCompressed : kLoadImageUncompressed);
}

MonoArray* Texture2D_CUSTOM_EncodeToPNG(Reference<Texture2D> self)
{
    Texture2D& texture = ReadableAndReadAllowedTexture(self);
    std::vector<uint8_t> file;
    // A failed encode gives null, not an empty array. On success the bytes are copied, because the
    // native vector dies with this call.
    if (!texture.EncodeToPNG(file))
        return nullptr;
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_byte_class(), file.size());
    std::memcpy(mono_array_addr(array, uint8_t, 0), file.data(), file.size());
    return array;
}

void Texture2D_CUSTOM_ReadPixels(Reference<Texture2D> self, Rectf& source, SInt32 destX, SInt32 destY,
                                 MonoBoolean recalculateMipMaps)
{
    Texture2D& texture = ReadableTexture(self);
    // One static flag for all textures, separate from the destination's own read permission. It is
    // tested before any screen pixel is copied.
    if (!Texture2D::s_ScreenReadAllowed)
        RaiseSecurityException(
            "Reading from the screen is not allowed when you have used a downloaded texture "
            "without proper crossdomain.xml authorization");
    // Without a device the read counts as not flipped.
    const bool flipped = device != nullptr && device->GetInvertProjectionMatrix();
    // Each source value is cut on its own: x 10.9 with width 5.9 becomes x 10 and width 5, and a
    // width of 1e10 becomes 2147483647. The destination is already in whole pixels.
    texture.ReadPixels(0, SaturatingTruncate(source.x), SaturatingTruncate(source.y),
                       SaturatingTruncate(source.width), SaturatingTruncate(source.height), destX, destY,
                       flipped, recalculateMipMaps);
}

MonoArray* Texture2D_CUSTOM_PackTextures(Reference<Texture2D> self, MonoArray* textures, SInt32 padding,
                                         SInt32 maximumAtlasSize, MonoBoolean makeNoLongerReadable)
{
    Texture2D& atlas = self.GetReference();
    const int count = mono_array_length_safe(textures);
    MonoClass* rectClass = GetEngineValueClass(&CommonMonoClasses::rect, "Rect", self.GetScriptingObject());
    // Every input keeps its slot, with null for one that is left out, so rects[i] describes
    // textures[i]. Three textures with an unreadable middle one give {A, null, C} and still three
    // rectangles.
    std::vector<Texture2D*> sources((size_t)count, nullptr);
    for (int i = 0; i < count; ++i)
    {
        Object* object = MonoObjectToObject(mono_array_get(textures, MonoObject*, i));
        // Null entries and objects of another type are skipped without a message; only a real
        // texture that may not be read logs an error.
        if (object == nullptr || !object->IsDerivedFrom(ClassID(Texture2D)))
            continue;
        auto* texture = static_cast<Texture2D*>(object);
        // Sources whose pixels scripts may not read are left out like unreadable ones: the atlas
        // would hand their pixels to the script.
        if (!texture->IsReadable() || !texture->GetReadAllowed())
        {
            ErrorString("Texture atlas needs textures to have Readable flag set!");
            continue;
        }
        sources[(size_t)i] = texture;
    }
    std::vector<Rectf> rects((size_t)count);
    // A failed pack returns null, so a script can tell it from a successful pack of zero textures,
    // which would give an empty array.
    if (!PackTextureAtlasSimple(&atlas, maximumAtlasSize, count, sources.data(), rects.data(), padding, true,
                                makeNoLongerReadable))
        return nullptr;
    return CreateStructArray(rects.data(), count, rectClass);
}
