/*
 * Stores a volume as a Texture2D with one image per slice. InitTexture passes the depth as the
 * image count, and CountMipmaps and UploadTexture read it back from there as the third side.
 * Without a device or pixels, an upload does nothing and leaves the uploaded flag unchanged.
 */
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(Texture3D)
IMPLEMENT_OBJECT_SERIALIZE(Texture3D)

namespace
{
const char* const kTexture3DSourceFile = "Runtime/Graphics/Texture3D";

bool IsPowerOfTwoVolumeSide(int value)
{
    // A power of two shares no bit with its predecessor: 8 & 7 is 0, but 12 & 11 is 8. Zero would
    // pass that test, hence the first condition.
    return value > 0 && (value & (value - 1)) == 0;
}
} // namespace

Texture3D::Texture3D(BaseAllocator* allocator, ObjectCreationMode mode) : Texture2D(allocator, mode) {}

bool Texture3D::InitTexture(int width, int height, TextureFormat format, int flags, int depth)
{
    if (!IsPowerOfTwoVolumeSide(width) || !IsPowerOfTwoVolumeSide(height) || !IsPowerOfTwoVolumeSide(depth))
    {
        QUELT_LOG("Texture has non-power of two size", kTexture3DSourceFile, kLogModeError, GetInstanceID());
        return false;
    }
    return Texture2D::InitTexture(width, height, format, flags, depth);
}

int Texture3D::CountMipmaps() const
{
    return m_MipMap ? CalculateMipMapCount3D(GetGLWidth(), GetGLHeight(), m_ImageCount) : 1;
}

void Texture3D::UploadTexture(bool)
{
    if (device == nullptr || m_ImageData == nullptr)
        return;
    device->UploadTexture3D(m_TexID, m_ImageData, GetGLWidth(), GetGLHeight(), m_ImageCount, m_TextureFormat,
                            CountMipmaps());
    ApplySettings();
    m_Uploaded = true;
}
