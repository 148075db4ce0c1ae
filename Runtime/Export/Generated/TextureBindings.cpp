// Native bodies of the Texture internal calls (table: Texture.bindings).
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Mono/MonoExportUtility.h"

// Both sizes go back through output, x from the horizontal size and y from the vertical.
void Texture_CUSTOM_Internal_GetTexelSize(Reference<Texture> mono, Vector2f& output)
{
    const Texture& texture = mono.GetReference();
    output = Vector2f(texture.GetTexelSizeX(), texture.GetTexelSizeY());
}

SInt32 Texture_CUSTOM_GetNativeTextureID(Reference<Texture> self)
{
    // The native handle is cast to the signed 32-bit integer that scripts receive.
    return (SInt32)self.GetReference().GetTextureID().m_ID;
}

SInt32 Texture_GetFilterMode(Reference<Texture> self)
{
    // This getter and the three below read the settings record afresh on each call; nothing is
    // cached here.
    return self.GetReference().GetSettings().m_FilterMode;
}

SInt32 Texture_GetAnisoLevel(Reference<Texture> self)
{
    return self.GetReference().GetSettings().m_Aniso;
}

float Texture_GetMipMapBias(Reference<Texture> self)
{
    return self.GetReference().GetSettings().m_MipBias;
}

SInt32 Texture_GetWrapMode(Reference<Texture> self)
{
    return self.GetReference().GetSettings().m_WrapMode;
}
