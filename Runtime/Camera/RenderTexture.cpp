/*
 * Manages textures that can be drawn into, from their description to the device surfaces behind
 * them. Awaking corrects the loaded description and lists the texture; SetActive then creates
 * surfaces on first use, points the device at them and records the active target. The list, the
 * active pointer and the on/off switch are shared by all render textures. Most description setters
 * refuse once surfaces exist, because the surfaces were built from the old values, so a size or
 * format change has to come before Create or after Release.
 */
#include "Runtime/Camera/RenderTexture.h"

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <vector>

IMPLEMENT_CLASS(RenderTexture)
IMPLEMENT_OBJECT_SERIALIZE(RenderTexture)

namespace
{
const char* const kSourceFile = "Runtime/Camera/RenderTexture";

// Null stands for the screen. The pointer does not own the texture; Release clears it, and the
// destructor calls Release, so it does not outlive its texture.
RenderTexture* gActiveRenderTexture = nullptr;
bool gIsRenderTexEnabled = true;

// Every awakened render texture.
std::vector<RenderTexture*>& RenderTextures()
{
    // Built on first use, so it is ready whatever order static objects are initialized in.
    static std::vector<RenderTexture*> s_List;
    return s_List;
}

// A power of two has a single bit set, so clearing the lowest set bit leaves zero: 64 & 63 is 0,
// but 96 & 95 is 64. The first test keeps out 0, which would otherwise pass.
bool IsPowerOfTwoSide(int side)
{
    return side > 0 && (side & (side - 1)) == 0;
}
} // namespace

// For 5 the candidates are 4 and 8, at distances 1 and 3, so 4 wins. For 6 both are 2 away, and a
// tie goes to the upper one, 8.
int ClosestPowerOfTwo(int side)
{
    const int upper = NextPowerOfTwo(side);
    const int lower = upper / 2;
    return side - lower < upper - side ? lower : upper;
}

RenderTexture::RenderTexture(BaseAllocator* allocator, ObjectCreationMode mode) : Texture(allocator, mode)
{
    if (device != nullptr)
        m_SecondaryTexID = device->CreateTextureID();
    // A new texture is not marked power of two, and AwakeFromLoad does not allow repeat wrapping
    // for such textures.
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
}

RenderTexture::~RenderTexture()
{
    Release();
    Unlink();
}

void RenderTexture::Reset()
{
    Super::Reset();
    m_Width = 256;
    m_Height = 256;
    m_ColorFormat = kRTFormatARGB32;
    m_DepthFormat = 2;
    m_IsPowerOfTwo = false;
    m_IsCubemap = false;
    m_MipMap = false;
    m_TextureSettings.Reset();
    // Set after the settings reset so that clamp holds whatever wrap mode the reset left.
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
}

// The m_Listed flag keeps the texture in the list once, even when it awakes several times.
void RenderTexture::Link()
{
    if (m_Listed)
        return;
    RenderTextures().push_back(this);
    m_Listed = true;
}

void RenderTexture::Unlink()
{
    if (!m_Listed)
        return;
    std::vector<RenderTexture*>& list = RenderTextures();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    m_Listed = false;
}

// The steps build on each other. Sides are raised to at least 1 before rounding, and rounding
// comes before the cube step, which copies the final width over the height: a 100 by 60
// power-of-two cube becomes 128 by 64, then 128 by 128.
void RenderTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    if (m_IsPowerOfTwo)
    {
        m_Width = ClosestPowerOfTwo(m_Width);
        m_Height = ClosestPowerOfTwo(m_Height);
    }
    if (IsDepthRTFormat(m_ColorFormat))
        m_MipMap = false;
    if (m_IsCubemap)
        m_Height = m_Width;
    if ((!m_IsPowerOfTwo && m_TextureSettings.m_WrapMode == kTexWrapRepeat) || IsDepthRTFormat(m_ColorFormat))
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
    Link();
    UpdateTexelSize();
}

void RenderTexture::UpdateTexelSize()
{
    SetUVScale(1.0f, 1.0f);
    // SetWidth and SetHeight store any value, so a zero side must be kept out of the division; the
    // previous texel size then stays. A 256 by 128 texture gets (1/256, 1/128).
    if (m_Width != 0 && m_Height != 0)
        SetTexelSize(1.0f / static_cast<float>(m_Width), 1.0f / static_cast<float>(m_Height));
}

void RenderTexture::ApplySettings()
{
    if (IsDepthRTFormat(m_ColorFormat) || m_HasDepthTexture)
        m_TextureSettings.m_Aniso = 0;
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap());
    if (m_HasDepthTexture)
        m_TextureSettings.Apply(m_SecondaryTexID, kTexDim2D, false);
    NotifyMipBiasChanged();
}

// ---- enabling and the active target ---------------------------------------------------------------

bool RenderTexture::IsEnabled()
{
    return gGraphicsCaps.hasRenderToTexture && gIsRenderTexEnabled;
}

// Switching back on recreates nothing; each texture gets surfaces again when it is next created or
// made active.
void RenderTexture::SetEnabled(bool enabled)
{
    if (!enabled)
        ReleaseAll();
    gIsRenderTexEnabled = enabled;
}

RenderTexture* RenderTexture::GetActive()
{
    return gActiveRenderTexture;
}

// Both handles stay default-constructed for the screen, which is also where a texture ends up when
// its creation fails or render textures are off.
bool RenderTexture::SetActive(RenderTexture* texture, int face, unsigned flags)
{
    if (device == nullptr)
        return false;
    RenderSurfaceHandle color, depth;
    if (IsEnabled() && texture != nullptr)
    {
        if (!texture->IsCreated())
            texture->Create();
        if (texture->IsCreated())
        {
            color = texture->m_ColorSurface;
            depth = texture->m_DepthSurface;
        }
        else
            texture = nullptr;
    }
    else
        texture = nullptr;

    if (!device->SetRenderTarget(color, depth, face))
        return false;
    // Recorded only after the device accepted the target, so a refusal leaves the active pointer
    // as it was.
    gActiveRenderTexture = texture;

    if ((flags & kFlagDontSetViewport) == 0)
    {
        if (texture != nullptr)
            device->SetViewport(0, 0, texture->m_Width, texture->m_Height);
        else if (RenderManager* manager = GetRenderManager())
        {
            int viewport[4];
            // The flip works on a copy, so the viewport stored in the render manager keeps its own
            // orientation. Without a manager the device viewport stays unchanged.
            std::copy(manager->GetCurrentViewPort(), manager->GetCurrentViewPort() + 4, viewport);
            FlipScreenRectIfNeeded(*device, viewport);
            device->SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        }
    }
    // Rendering to the screen never inverts the projection; rendering to a texture does so only
    // when the device does not use OpenGL texture coordinates.
    device->SetInvertProjectionMatrix(texture != nullptr ? !device->UsesOpenGLTextureCoords() : false);
    return true;
}

void RenderTexture::ReleaseAll()
{
    // The screen is made active first, because Release logs an error for a texture that is still
    // the active target.
    SetActive(nullptr, -1, 0);
    // Releasing never changes the list, but copy it so a texture destroyed meanwhile cannot matter.
    const std::vector<RenderTexture*> list = RenderTextures();
    for (RenderTexture* texture : list)
        texture->Release();
}

// ---- surfaces -------------------------------------------------------------------------------------

void RenderTexture::DestroySurfaces()
{
    if (device == nullptr)
        return;
    device->DestroyRenderSurface(m_ColorSurface, m_ColorBytes);
    device->DestroyRenderSurface(m_DepthSurface, m_DepthBytes);
    m_ColorBytes = 0;
    m_DepthBytes = 0;
}

// Checks run from the description to the device limits, and each failure returns before any
// surface is made. The size may be changed on the way, so callers should read it back afterwards.
bool RenderTexture::Create()
{
    if (!IsEnabled() || device == nullptr)
        return false;
    // Old surfaces go before the checks, so a failed recreation does not leave surfaces that
    // disagree with the description.
    DestroySurfaces();

    if (m_IsPowerOfTwo && (!IsPowerOfTwoSide(m_Width) || !IsPowerOfTwoSide(m_Height)))
    {
        QUELT_LOG("RenderTexture.Create failed: width or height is not a power of two", kSourceFile,
                  kLogModeError);
        return false;
    }
    if (m_Width <= 0 || m_Height <= 0)
    {
        QUELT_LOG("RenderTexture.Create failed: width & height must be larger than 0", kSourceFile,
                  kLogModeError);
        return false;
    }
    if (m_IsCubemap && (!m_IsPowerOfTwo || m_Width != m_Height))
    {
        QUELT_LOG("RenderTexture.Create failed: cube maps must be power of two and width must match height",
                  kSourceFile, kLogModeError);
        return false;
    }

    const unsigned maxSize = static_cast<unsigned>(gGraphicsCaps.maxRenderTextureSize);
    // Either side too large would leave the device an incomplete surface that reports success.
    if (static_cast<unsigned>(m_Width) > maxSize || static_cast<unsigned>(m_Height) > maxSize)
    {
        // Only power-of-two textures are shrunk to fit; other sizes are refused.
        if (!m_IsPowerOfTwo)
        {
            QUELT_LOG("RenderTexture.Create failed: requested size is too large.", kSourceFile,
                      kLogModeError);
            return false;
        }
        // The halving below never goes under 4, so with a limit of 3 or less it would loop
        // forever.
        if (maxSize <= 3)
        {
            QUELT_LOG("RenderTexture.Create failed: maxRenderTextureSize is too small", kSourceFile,
                      kLogModeError);
            return false;
        }
        // Both sides halve together until both fit, keeping powers of two and square cubes. With a
        // limit of 1024, 4096 by 16 becomes 2048 by 8, then 1024 by 4. The floor of 4 can change
        // the proportions of narrow textures.
        while (static_cast<unsigned>(m_Width) > maxSize || static_cast<unsigned>(m_Height) > maxSize)
        {
            m_Width = std::max(m_Width / 2, 4);
            m_Height = std::max(m_Height / 2, 4);
        }
    }

    // The range test comes first because the format is used as an index into the support table.
    if (m_ColorFormat < 0 || m_ColorFormat >= kRenderTextureFormatCount ||
        !gGraphicsCaps.supportsRenderTextureFormat[m_ColorFormat])
    {
        QUELT_LOG("RenderTexture.Create failed: format unsupported.", kSourceFile, kLogModeError);
        return false;
    }

    // This device renders no depth into textures, so the colour surface always takes the texture ID and
    // the depth buffer is a renderbuffer.
    m_HasDepthTexture = false;
    m_ColorSurface = device->CreateRenderColorSurface(m_TexID, m_Width, m_Height, m_ColorFormat,
                                                      m_IsPowerOfTwo, m_IsCubemap, m_MipMap, m_ColorBytes);
    m_DepthSurface = device->CreateRenderDepthSurface(TextureID(), m_Width, m_Height, m_DepthFormat,
                                                      m_IsPowerOfTwo, m_DepthBytes);
    // One valid surface is enough, the same rule IsCreated uses.
    if (!m_ColorSurface.IsValid() && !m_DepthSurface.IsValid())
    {
        QUELT_LOG("RenderTexture.Create failed", kSourceFile, kLogModeError);
        return false;
    }
    ApplySettings();
    // Needed again here because the size may have been halved above.
    UpdateTexelSize();
    return true;
}

// Also runs from the destructor and for textures that have no surfaces. Only the active one logs
// an error and clears the active pointer.
void RenderTexture::Release()
{
    if (gActiveRenderTexture == this)
    {
        QUELT_LOG("Releasing render texture that is set to be RenderTexture.active!", kSourceFile,
                  kLogModeError);
        gActiveRenderTexture = nullptr;
    }
    DestroySurfaces();
}

void RenderTexture::GrabPixels(int x, int y, int width, int height)
{
    if (device == nullptr)
        return;
    // A texture with only a depth surface is left alone, since there is no colour surface to copy
    // into and Create would destroy the depth surface.
    if (!m_ColorSurface.IsValid())
    {
        if (m_DepthSurface.IsValid())
            return;
        if (!Create() || !m_ColorSurface.IsValid())
            return;
    }
    // The part left of or below zero is cut from the size: x = -10 with width 100 becomes x = 0
    // with width 90. A rectangle that lies wholly outside ends with a size of zero or less and is
    // dropped below.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, m_Width);
    height = std::min(height, m_Height);
    if (width <= 0 || height <= 0)
        return;
    device->GrabIntoRenderTexture(m_ColorSurface, m_DepthSurface, x, y, width, height);
}

// Returns null when there is no global property sheet or it has no environment for the name. The
// matrix is cleared so that a transform set earlier under this name does not affect the texture.
Vorlex::TexEnv* RenderTexture::SetGlobalProperty(Vorlex::FastPropertyName name)
{
    if (Vorlex::g_GlobalProperties == nullptr)
        return nullptr;
    Vorlex::g_GlobalProperties->SetTexture(name, this);
    Vorlex::TexEnv* environment = Vorlex::g_GlobalProperties->GetTexEnv(name);
    if (environment != nullptr)
        environment->ClearMatrix();
    return environment;
}

// ---- description ----------------------------------------------------------------------------------

void RenderTexture::SetWidth(int width)
{
    if (IsCreated())
    {
        QUELT_LOG("Resizing of render texture that is loaded not supported!", kSourceFile, kLogModeError);
        return;
    }
    m_Width = width;
    UpdateTexelSize();
}

void RenderTexture::SetHeight(int height)
{
    if (IsCreated())
    {
        QUELT_LOG("Resizing of render texture that is loaded not supported!", kSourceFile, kLogModeError);
        return;
    }
    m_Height = height;
    UpdateTexelSize();
}

void RenderTexture::SetColorFormat(int format)
{
    if (IsCreated())
    {
        QUELT_LOG("Changing format of render texture that is loaded not supported!", kSourceFile,
                  kLogModeError);
        return;
    }
    // The default is resolved when set, so m_ColorFormat holds a real format that Create can look
    // up. Without a device it becomes ARGB32.
    if (format == kRTFormatDefault)
        format = device != nullptr ? device->GetDefaultRTFormat() : kRTFormatARGB32;
    m_ColorFormat = format;
    if (IsDepthRTFormat(format))
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDepthFormat(int format)
{
    if (IsCreated())
    {
        QUELT_LOG("Setting depth of render texture that is loaded not supported!", kSourceFile,
                  kLogModeError);
        return;
    }
    m_DepthFormat = format;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    // The request is reduced to what the device supports before the comparison, so asking for mip
    // maps where they are unsupported counts as no change when they are already off, and logs
    // nothing.
    mipMap = mipMap && gGraphicsCaps.hasRenderTextureMipmaps;
    if (mipMap == m_MipMap)
        return;
    if (IsCreated())
    {
        QUELT_LOG("Setting mipmap mode of render texture that is loaded not supported!", kSourceFile,
                  kLogModeError);
        return;
    }
    m_MipMap = mipMap;
}

void RenderTexture::SetIsCubemap(bool cubemap)
{
    if (IsCreated())
    {
        QUELT_LOG("Setting cubemap mode of render texture that is loaded not supported!", kSourceFile,
                  kLogModeError);
        return;
    }
    m_IsCubemap = cubemap;
}

void RenderTexture::SetIsPowerOfTwo(bool powerOfTwo)
{
    if (powerOfTwo == m_IsPowerOfTwo)
        return;
    m_IsPowerOfTwo = powerOfTwo;
    if (IsCreated())
    {
        // Unlike the other setters this one rebuilds the surfaces, so what was drawn is lost.
        // Create does not round sides: a 100-wide texture switched to power of two fails there and
        // stays without surfaces.
        Release();
        Create();
    }
}
