// Native bodies of the QueltEngine.Cubemap internal calls (table: Cubemap.bindings). Faces are the
// images 0 to 5 of the native cubemap; a face outside them, or a mip level outside 0 to 31, is refused
// with a message before any pixel is touched (a level shifts the face's side).
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

#include <algorithm>
#include <mono/metadata/object.h>

namespace
{
// The level is used as a right shift of a 32-bit int, and shifting by 32 or more is undefined, so
// 31 is the highest level let through.
constexpr int kMaxMipLevel = 31;

// Logs and returns false rather than raising, so callers must stop themselves. The face is tested
// first: when both arguments are bad, only the face is reported.
bool CheckFaceAndLevel(const Cubemap& cubemap, int face, int mipLevel, const char* call)
{
    if (face < 0 || face >= Cubemap::kFaceCount)
    {
        ErrorStringObject(Format("%s called on an undefined image (valid values are 0 - 5", call),
                          cubemap.GetInstanceID());
        return false;
    }
    if (mipLevel < 0 || mipLevel > kMaxMipLevel)
    {
        ErrorStringObject("Invalid mip level", cubemap.GetInstanceID());
        return false;
    }
    return true;
}
} // namespace

void Cubemap_CUSTOM_Internal_Create(Reference<Cubemap> self, SInt32 size, SInt32 format, MonoBoolean mipmap)
{
    auto* cubemap = static_cast<Cubemap*>(Object::Produce(ClassID(Cubemap)));
    if (cubemap == nullptr)
        return;
    cubemap->Reset();
    // Size serves as both width and height, and kFaceCount images are asked for.
    if (!cubemap->InitTexture(size, size, (TextureFormat)format, mipmap ? Texture2D::kMipmapMask : 0,
                              Cubemap::kFaceCount))
    {
        // Destroyed before the raise, since nothing after the raise runs and no wrapper refers to
        // the object yet.
        DestroySingleObject(cubemap);
        RaiseMonoException("Failed to create texture because of invalid parameters.");
    }
    SetWrappedPtr(self.GetScriptingObject(), cubemap);
    cubemap->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

MonoArray* Cubemap_CUSTOM_GetPixels(Reference<Cubemap> self, SInt32 face, SInt32 mipLevel)
{
    Cubemap& cubemap = self.GetReference();
    // Looked up ahead of the check because the refused path needs the class too, to return an
    // empty Color array instead of null.
    MonoClass* colorClass =
        GetEngineValueClass(&CommonMonoClasses::color, "Color", self.GetScriptingObject());
    if (!CheckFaceAndLevel(cubemap, face, mipLevel, "GetPixels"))
        return CreateStructArray(nullptr, 0, colorClass);
    // Halves the side once per level, never below 1: a side of 64 gives 8 at level 3, and at level
    // 7 the shift gives 0, which becomes 1.
    const int side = std::max(cubemap.GetDataWidth() >> mipLevel, 1);
    MonoArray* colors = mono_array_new(mono_domain_get(), colorClass, (uintptr_t)side * side);
    // Pixels are written straight into the managed array's storage, so the managed Color must keep
    // the layout of ColorRGBAf.
    cubemap.GetPixels(0, 0, side, side, mipLevel,
                      reinterpret_cast<ColorRGBAf*>(mono_array_addr_with_size(colors, sizeof(ColorRGBAf), 0)),
                      face);
    return colors;
}

void Cubemap_CUSTOM_SetPixels(Reference<Cubemap> self, MonoArray* colors, SInt32 face, SInt32 mipLevel)
{
    Cubemap& cubemap = self.GetReference();
    if (!CheckFaceAndLevel(cubemap, face, mipLevel, "SetPixels"))
        return;
    const int side = std::max(cubemap.GetDataWidth() >> mipLevel, 1);
    const int count = mono_array_length_safe(colors);
    // The address of element 0 is taken only when there is one; otherwise SetPixels receives a
    // null pointer with the count.
    const ColorRGBAf* data =
        count > 0
            ? reinterpret_cast<const ColorRGBAf*>(mono_array_addr_with_size(colors, sizeof(ColorRGBAf), 0))
            : nullptr;
    cubemap.SetPixels(0, 0, side, side, count, data, mipLevel, face);
}

// SetPixels above calls neither of these updates itself; the flag picks which one runs.
void Cubemap_CUSTOM_Apply(Reference<Cubemap> self, MonoBoolean updateMipmaps)
{
    Cubemap& cubemap = self.GetReference();
    if (updateMipmaps)
        cubemap.UpdateImageData();
    else
        cubemap.UpdateImageDataDontTouchMipmap();
}
