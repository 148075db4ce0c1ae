// Native bodies of the Texture internal calls (table: Texture.bindings).
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Mono/MonoExportUtility.h"

SInt32 Texture_CUSTOM_Internal_GetWidth(Reference<Texture> mono)
{
    return mono.GetReference().GetDataWidth();
}

SInt32 Texture_CUSTOM_Internal_GetHeight(Reference<Texture> mono)
{
    return mono.GetReference().GetDataHeight();
}

void Texture_CUSTOM_Internal_GetTexelSize(Reference<Texture> mono, Vector2f& output)
{
    const Texture& texture = mono.GetReference();
    output = Vector2f(texture.GetTexelSizeX(), texture.GetTexelSizeY());
}

SInt32 Texture_CUSTOM_GetNativeTextureID(Reference<Texture> self)
{
    return (SInt32)self.GetReference().GetTextureID().m_ID;
}

SInt32 Texture_GetFilterMode(Reference<Texture> self)
{
    return self.GetReference().GetSettings().m_FilterMode;
}

void Texture_SetFilterMode(Reference<Texture> self, SInt32 value)
{
    self.GetReference().SetFilterMode(value);
}

SInt32 Texture_GetAnisoLevel(Reference<Texture> self)
{
    return self.GetReference().GetSettings().m_Aniso;
}

void Texture_SetAnisoLevel(Reference<Texture> self, SInt32 value)
{
    self.GetReference().SetAnisoLevel(value);
}

float Texture_GetMipMapBias(Reference<Texture> self)
{
    return self.GetReference().GetSettings().m_MipBias;
}

void Texture_SetMipMapBias(Reference<Texture> self, float value)
{
    self.GetReference().SetMipMapBias(value);
}

SInt32 Texture_GetWrapMode(Reference<Texture> self)
{
    return self.GetReference().GetSettings().m_WrapMode;
}

void Texture_SetWrapMode(Reference<Texture> self, SInt32 value)
{
    self.GetReference().SetWrapMode(value);
}

SInt32 Texture_Get_Custom_PropAnisotropicFiltering()
{
    return Texture::GetAnisoLimit();
}

void Texture_Set_Custom_PropAnisotropicFiltering(SInt32 value)
{
    Texture::SetAnisoLimit(value);
}

SInt32 Texture_Get_Custom_PropMasterTextureLimit()
{
    return Texture::GetMasterTextureLimit();
}

void Texture_Set_Custom_PropMasterTextureLimit(SInt32 value)
{
    Texture::SetMasterTextureLimit(value);
}
