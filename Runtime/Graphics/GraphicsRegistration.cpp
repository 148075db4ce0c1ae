#include "Runtime/Graphics/GraphicsRegistration.h"

#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"

int RegisterClass_Texture();
int RegisterClass_Texture2D();

void RegisterGraphicsClasses()
{
    RegisterClass_Texture();
    RegisterClass_Texture2D();
    InstallTextureShaderHooks();
}
