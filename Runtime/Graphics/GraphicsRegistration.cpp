/*
 * Connects the texture classes to the rest of the runtime: one function registers the classes and
 * the shader hooks, the other installs texture callbacks into the quality settings, the preload
 * manager and the reload pointer.
 */
#include "Runtime/Graphics/GraphicsRegistration.h"

#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"

int RegisterClass_Texture();
int RegisterClass_Texture2D();
int RegisterClass_Cubemap();
int RegisterClass_Texture3D();

void RegisterGraphicsClasses()
{
    RegisterClass_Texture();
    RegisterClass_Texture2D();
    RegisterClass_Cubemap();
    RegisterClass_Texture3D();
    InstallTextureShaderHooks();
}

namespace
{
bool ReloadTextureFromDisk(Object* object)
{
    // Reports failure instead of crashing when no persistent manager exists or the object is null.
    PersistentManager* persistent = GetPersistentManager();
    return persistent != nullptr && object != nullptr && persistent->ReloadFromDisk(object);
}
} // namespace

void InstallTextureHooks()
{
    // The table is read, changed and written back, so entries installed by other code survive; the
    // preload table below is handled the same way.
    QualitySettingsHooks quality = GetQualitySettingsHooks();
    quality.setAnisoLimit = &Texture::SetAnisoLimit;
    quality.setMasterTextureLimit = &Texture::SetMasterTextureLimit;
    SetQualitySettingsHooks(quality);

    PreloadManagerHooks preload = GetPreloadManagerHooks();
    preload.integrateLoadedTextures = &Texture2D::IntegrateLoadedImmediately;
    SetPreloadManagerHooks(preload);

    gReloadTextureFromDisk = &ReloadTextureFromDisk;
}
