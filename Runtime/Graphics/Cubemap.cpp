/*
 * Restricts Texture2D to six equal square faces and replaces its upload with a cube upload.
 * InitTexture validates the size and then lets the base class lay out the six images;
 * UploadTexture later passes that whole block to the device in one call.
 */
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(Cubemap)
IMPLEMENT_OBJECT_SERIALIZE(Cubemap)

namespace
{
const char* const kSourceFile = "Runtime/Graphics/Cubemap";

bool IsPowerOfTwoSide(int value)
{
    // A power of two has one bit set, so clearing its lowest bit leaves 0: 8 & 7 = 0, but 6 & 5 =
    // 4.
    return value > 0 && (value & (value - 1)) == 0;
}
} // namespace

Cubemap::Cubemap(BaseAllocator* allocator, ObjectCreationMode mode) : Texture2D(allocator, mode) {}

bool Cubemap::InitTexture(int width, int height, TextureFormat format, int flags, int)
{
    if (!IsPowerOfTwoSide(width) || !IsPowerOfTwoSide(height))
    {
        QUELT_LOG("Texture has non-power of two size", kSourceFile, kLogModeError, GetInstanceID());
        return false;
    }
    if (width != height)
    {
        QUELT_LOG("Cubemap faces must be square", kSourceFile, kLogModeError, GetInstanceID());
        return false;
    }
    return Texture2D::InitTexture(width, width, format, flags, kFaceCount);
}

void Cubemap::UploadTexture(bool)
{
    if (!gGraphicsCaps.hasCubeTextures || device == nullptr || m_ImageData == nullptr)
        return;
    if (GetGLWidth() != GetGLHeight() || m_ImageCount != kFaceCount)
        QUELT_LOG("GetGLWidth() != GetGLHeight() || m_ImageCount != 6", kSourceFile, kLogModeError,
                  GetInstanceID());
    device->UploadTextureCube(m_TexID, m_ImageData, m_CompleteImageSize, GetGLWidth(), m_TextureFormat,
                              CountMipmaps());
    // Clamping keeps filtering at a face's border from wrapping round to its opposite edge.
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    ApplySettings();
    m_Uploaded = true;
}
