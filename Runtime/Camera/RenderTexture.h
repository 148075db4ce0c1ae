// Runtime/Camera/RenderTexture.h
// `RenderTexture`: a texture that cameras and image effects draw into. It describes the target (size,
// colour format, depth buffer, cube or flat, mip maps, power-of-two rule) and makes the device's render
// surfaces for it on demand (Create, or the first SetActive); its description can change only while it
// has no surfaces. One render texture, or the screen (null), is the active target at any time.
//
// Every awakened render texture is listed, so ReleaseAll (level loads) and SetEnabled(false) can free
// all their surfaces. Failures are logged and answered with false; a failed Create leaves the texture
// without surfaces. Main thread only.
#pragma once
#include "Runtime/GfxDevice/opengles/RenderTextureGLES.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace Vorlex
{
class TexEnv;
}

class RenderTexture : public Texture
{
    REGISTER_DERIVED_CLASS(RenderTexture, Texture)
    DECLARE_OBJECT_SERIALIZE(RenderTexture)
public:
    enum
    {
        kFlagDontSetViewport = 1 // SetActive leaves the viewport alone
    };

    RenderTexture(BaseAllocator* allocator, ObjectCreationMode mode);
    // Releases the surfaces and leaves the list.
    ~RenderTexture() override;

    // Texture
    TextureDimension GetDimension() const override { return m_IsCubemap ? kTexDimCUBE : kTexDim2D; }
    bool ExtractImage(ImageReference*, int = 0) const override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipMap; }
    void Reload() override {}
    // Depth targets get no anisotropic filtering; then the settings go to both texture IDs.
    void ApplySettings() override;

    // Object
    void Reset() override;
    // Sides at least 1, rounded to powers of two when asked, a cube made square, clamp where repeat
    // cannot work; then listed and the texel size updated.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    int GetRuntimeMemorySize() const override { return (int)sizeof(RenderTexture); }

    // Whether the device can render into textures and they are switched on.
    static bool IsEnabled();
    // Off makes the screen the target and releases every render texture first.
    static void SetEnabled(bool enabled);
    static RenderTexture* GetActive();
    // Makes the texture (null: the screen) the target at a cube face (-1 flat), creating its surfaces
    // when missing; one that cannot be created counts as the screen. False when the target did not
    // change. Unless kFlagDontSetViewport, the viewport becomes the texture, or the render manager's
    // current viewport on the screen.
    static bool SetActive(RenderTexture* texture, int face = -1, unsigned flags = 0);
    // The screen becomes the target, then every listed texture is released.
    static void ReleaseAll();

    // (Re)creates the surfaces; false with a logged reason, or silently while render textures are off.
    bool Create();
    bool IsCreated() const { return m_ColorSurface.IsValid() || m_DepthSurface.IsValid(); }
    // Destroys both surfaces; releasing the active texture makes the screen the target.
    void Release();
    // Copies the rectangle of the current framebuffer into the texture (clipped to it), creating the
    // surfaces first when it has none.
    void GrabPixels(int x, int y, int width, int height);
    // Publishes the texture as the global texture `name` with an identity matrix; the environment.
    Vorlex::TexEnv* SetGlobalProperty(Vorlex::FastPropertyName name);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetColorFormat() const { return m_ColorFormat; }
    int GetDepthFormat() const { return m_DepthFormat; }
    bool GetMipMap() const { return m_MipMap; }
    bool GetIsCubemap() const { return m_IsCubemap; }
    bool GetIsPowerOfTwo() const { return m_IsPowerOfTwo; }
    // The description setters refuse (logging) once surfaces exist.
    void SetWidth(int width);
    void SetHeight(int height);
    // The device's default format replaces kRTFormatDefault.
    void SetColorFormat(int format);
    void SetDepthFormat(int format);
    // Stored only where the device can mip-map render textures.
    void SetMipMap(bool mipMap);
    void SetIsCubemap(bool cubemap);
    // Recreates existing surfaces with the new rule.
    void SetIsPowerOfTwo(bool powerOfTwo);
    // UV scale (1, 1) to the bound environments; texel size 1 / size.
    void UpdateTexelSize();

    RenderSurfaceHandle GetColorSurface() const { return m_ColorSurface; }
    RenderSurfaceHandle GetDepthSurface() const { return m_DepthSurface; }
    TextureID GetSecondaryTextureID() const { return m_SecondaryTexID; }

private:
    void DestroySurfaces();
    void Link();
    void Unlink();

    int m_Width = 256;
    int m_Height = 256;
    int m_ColorFormat = kRTFormatARGB32;
    int m_DepthFormat = 2;
    bool m_IsPowerOfTwo = false;
    bool m_IsCubemap = false;
    bool m_MipMap = false;
    TextureID m_SecondaryTexID;
    RenderSurfaceHandle m_ColorSurface;
    RenderSurfaceHandle m_DepthSurface;
    int m_ColorBytes = 0;
    int m_DepthBytes = 0;
    bool m_Listed = false;
    bool m_HasDepthTexture = false;
};

// The nearest power of two of a side: P / 2 when side - P / 2 < P - side (P the next power of two at or
// above it), else P.
int ClosestPowerOfTwo(int side);

template <class TransferFunction> void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width", kNoTransferFlags);
    transfer.Transfer(m_Height, "m_Height", kNoTransferFlags);
    transfer.Transfer(m_DepthFormat, "m_DepthFormat", kNoTransferFlags);
    transfer.Transfer(m_ColorFormat, "m_ColorFormat", kNoTransferFlags);
    transfer.Transfer(m_IsPowerOfTwo, "m_IsPowerOfTwo", kNoTransferFlags);
    transfer.Transfer(m_IsCubemap, "m_IsCubemap", kNoTransferFlags);
    transfer.Transfer(m_MipMap, "m_MipMap", kNoTransferFlags);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings", kNoTransferFlags);
}
