/*
 * Applies sampler settings to device textures and spreads global quality changes over the loaded
 * textures. A setter stores its value and calls ApplySettings, which is virtual so that a derived
 * class can cover further device textures; the base version sends the settings to the device and
 * then the mip bias to the bound environments. The shader runtime reads textures through the hooks
 * installed here.
 */
#include "Runtime/Graphics/Texture.h"

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Shaders/ShaderRuntimeHooks.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <vector>

IMPLEMENT_ABSTRACT_CLASS(Texture)
IMPLEMENT_OBJECT_SERIALIZE(Texture)

int gUserMinAniso = 1;
int gUserMaxAniso = 16;

namespace
{
const char* const kSourceFile = "Runtime/Graphics/Texture";

int gTextureBaseLevel = 0;
int gAnisoSetting = 1;

// The pointers are not owned, so no texture may be deleted while a caller walks the list.
std::vector<Texture*> AllTextures()
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(ClassID(Texture), &objects);
    std::vector<Texture*> textures;
    for (Object* object : objects)
        textures.push_back(static_cast<Texture*>(object));
    return textures;
}

void FillTextureInfo(const Texture* texture, Vorlex::ShaderTextureInfo& out)
{
    // The reset comes before the null test, so a null texture yields the defaults instead of
    // whatever the caller's struct held.
    out = Vorlex::ShaderTextureInfo();
    if (!texture)
        return;
    out.textureID = texture->GetTextureID();
    out.dimension = texture->GetDimension();
    out.texelSizeX = texture->GetTexelSizeX();
    out.texelSizeY = texture->GetTexelSizeY();
    out.glWidth = texture->GetGLWidth();
    out.glHeight = texture->GetGLHeight();
    out.uvScaleX = texture->GetUVScaleX();
    out.uvScaleY = texture->GetUVScaleY();
    out.mipBias = texture->GetSettings().m_MipBias;
}

Vorlex::TexEnvUserList* TextureUsers(Texture* texture)
{
    return texture ? &texture->GetTexEnvUsers() : nullptr;
}
} // namespace

void InstallTextureShaderHooks()
{
    // Starts from the current table, so that hooks set by other code stay in place.
    Vorlex::ShaderRuntimeHooks hooks = Vorlex::GetShaderRuntimeHooks();
    hooks.getTextureInfo = &FillTextureInfo;
    hooks.getTextureUsers = &TextureUsers;
    hooks.getDefaultTexture = &builtintex::GetDefaultTexture;
    Vorlex::SetShaderRuntimeHooks(hooks);
}

// ---------------------------------------------------------------------------------------------
// TextureSettings

void TextureSettings::CheckConsistency()
{
    m_FilterMode = std::clamp(m_FilterMode, kTexFilterNearest, kTexFilterTrilinear);
    m_WrapMode = std::clamp(m_WrapMode, kTexWrapRepeat, kTexWrapClamp);
}

void TextureSettings::Apply(TextureID texture, TextureDimension dimension, bool hasMipMap) const
{
    if (!device || !device->IsTextureCreated(texture))
        return;
    // Aniso 4 becomes 9 under the limits 9 and 16, and 1 under the limits 1 and 1. Aniso 0 and
    // point filtering bypass the limits, so they stay at 1 even when filtering is forced on.
    int aniso = 1;
    if (m_Aniso != 0 && m_FilterMode != kTexFilterNearest)
    {
        aniso = m_Aniso;
        if (aniso < gUserMinAniso)
            aniso = gUserMinAniso;
        else if (aniso > gUserMaxAniso)
            aniso = gUserMaxAniso;
    }
    device->SetTextureParams(texture, dimension, m_FilterMode, m_WrapMode, aniso, hasMipMap);
}

void TextureSettings::SetAnisoLimits(int minAniso, int maxAniso)
{
    gUserMinAniso = minAniso;
    gUserMaxAniso = maxAniso;
    if (minAniso <= 0)
        QUELT_LOG("gUserMinAniso < 1", kSourceFile, kLogModeError);
    if (maxAniso > 16)
        QUELT_LOG("gUserMaxAniso > 16", kSourceFile, kLogModeError);
}

// ---------------------------------------------------------------------------------------------
// Texture

Texture::Texture(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode)
{
    // Without a device the ID keeps its default value, and TextureSettings::Apply returns early
    // for the same reason.
    if (device)
        m_TexID = device->CreateTextureID();
}

Texture::~Texture()
{
    m_TexEnvUsers.clear();
}

void Texture::ApplySettings()
{
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap());
    NotifyMipBiasChanged();
}

void Texture::SetFilterMode(TextureFilterMode mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetWrapMode(TextureWrapMode mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetMipMapBias(float bias)
{
    m_TextureSettings.m_MipBias = bias;
    ApplySettings();
}

void Texture::SetUVScale(float x, float y)
{
    m_UVScaleX = x;
    m_UVScaleY = y;
    NotifyUVScaleChanged();
}

void Texture::NotifyMipBiasChanged()
{
    for (auto& node : m_TexEnvUsers)
        node.GetData()->SetMipBias(m_TextureSettings.m_MipBias);
}

void Texture::NotifyUVScaleChanged()
{
    for (auto& node : m_TexEnvUsers)
        node.GetData()->SetUVScale(m_UVScaleX, m_UVScaleY);
}

void Texture::SetMasterTextureLimit(int limit)
{
    if (limit == gTextureBaseLevel)
        return;
    // Stored before the reloads, because the uploads they trigger read it through
    // GetMasterTextureLimit.
    gTextureBaseLevel = limit;
    for (Texture* texture : AllTextures())
        texture->Reload();
}

int Texture::GetMasterTextureLimit()
{
    return gTextureBaseLevel;
}

void Texture::SetAnisoLimit(int mode)
{
    if (mode == gAnisoSetting)
        return;
    gAnisoSetting = mode;
    // Mode 0 gives the limits 1 and 1, mode 1 gives 1 and 16, mode 2 gives 9 and 16. They must be
    // in place before the loop, since each ApplySettings clamps against them.
    TextureSettings::SetAnisoLimits(mode == 2 ? 9 : 1, mode == 0 ? 1 : 16);
    for (Texture* texture : AllTextures())
        texture->ApplySettings();
}

int Texture::GetAnisoLimit()
{
    return gAnisoSetting;
}
