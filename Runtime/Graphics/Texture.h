// `Texture` (abstract): the base of every texture object. It owns the device texture ID
// (created with the object) and the sampler settings, keeps the list of texture environments bound
// to it (they add and remove themselves; the texture pushes mip-bias and UV-scale changes to them),
// and holds the two global controls of the quality settings: the master texture limit (how many of
// the largest mip levels every upload skips) and the anisotropic filtering mode.
//
// `TextureSettings` ("GLTextureSettings") is the serialized sampler state: filter mode, anisotropic
// level, mip bias and wrap mode.
#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/TexEnv.h"

class ImageReference;

struct TextureSettings
{
    TextureFilterMode m_FilterMode = kTexFilterBilinear;
    int m_Aniso = 1;
    float m_MipBias = 0.0f;
    TextureWrapMode m_WrapMode = kTexWrapRepeat;

    void Reset() { *this = TextureSettings(); }
    // Clamps the filter mode to 0-2 and the wrap mode to 0-1.
    void CheckConsistency();
    // Sends filter, wrap and anisotropic level to the device when the texture exists there. The
    // level is 1 for aniso 0 or point filtering, else aniso kept within the user limits.
    void Apply(TextureID texture, TextureDimension dimension, bool hasMipMap) const;

    // Logs "gUserMinAniso < 1" / "gUserMaxAniso > 16" for such values but stores them anyway.
    static void SetAnisoLimits(int minAniso, int maxAniso);

    static const char* GetTypeString() { return "GLTextureSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode", kNoTransferFlags);
        transfer.Transfer(m_Aniso, "m_Aniso", kNoTransferFlags);
        transfer.Transfer(m_MipBias, "m_MipBias", kNoTransferFlags);
        transfer.Transfer(m_WrapMode, "m_WrapMode", kNoTransferFlags);
    }
};

// The effective anisotropic limits (1 and 16 at start).
extern int gUserMinAniso;
extern int gUserMaxAniso;

class Texture : public NamedObject
{
    REGISTER_DERIVED_CLASS(Texture, NamedObject)
    DECLARE_OBJECT_SERIALIZE(Texture)
public:
    Texture(BaseAllocator* allocator, ObjectCreationMode mode);
    // Unlinks every bound texture environment.
    ~Texture() override;

    virtual TextureDimension GetDimension() const = 0;
    // Fills `destination` (its size and format) from image `imageIndex`; false when impossible.
    virtual bool ExtractImage(ImageReference* destination, int imageIndex = 0) const = 0;
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual TextureID GetUnscaledTextureID() const { return m_TexID; }
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }
    // Settings to the device, then the mip bias to the bound environments.
    virtual void ApplySettings();
    virtual bool HasMipMap() const { return false; }
    virtual void Reload() = 0;

    void CheckConsistency() override { m_TextureSettings.CheckConsistency(); }
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }

    TextureID GetTextureID() const { return m_TexID; }
    const TextureSettings& GetSettings() const { return m_TextureSettings; }
    TextureSettings& GetSettings() { return m_TextureSettings; }
    // Each stores and applies, unless the value is unchanged.
    void SetFilterMode(TextureFilterMode mode);
    void SetWrapMode(TextureWrapMode mode);
    void SetAnisoLevel(int level);
    // Always stores and applies.
    void SetMipMapBias(float bias);

    float GetUVScaleX() const { return m_UVScaleX; }
    float GetUVScaleY() const { return m_UVScaleY; }
    void SetUVScale(float x, float y);
    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }
    void SetTexelSize(float x, float y)
    {
        m_TexelSizeX = x;
        m_TexelSizeY = y;
    }

    void NotifyMipBiasChanged();
    void NotifyUVScaleChanged();
    Vorlex::TexEnvUserList& GetTexEnvUsers() { return m_TexEnvUsers; }

    // Changing the limit reloads every loaded texture (nothing when unchanged).
    static void SetMasterTextureLimit(int limit);
    static int GetMasterTextureLimit();
    // 0 off, 1 per texture, 2 forced on; changing it re-applies every texture's settings.
    static void SetAnisoLimit(int mode);
    static int GetAnisoLimit();

protected:
    TextureSettings m_TextureSettings;
    TextureID m_TexID;
    float m_UVScaleX = 1.0f;
    float m_UVScaleY = 1.0f;
    float m_TexelSizeX = 1.0f;
    float m_TexelSizeY = 1.0f;
    Vorlex::TexEnvUserList m_TexEnvUsers;
};

template <class TransferFunction> void Texture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// Fills the shader runtime's texture hooks (texture info, user lists, default textures). Idempotent.
void InstallTextureShaderHooks();
