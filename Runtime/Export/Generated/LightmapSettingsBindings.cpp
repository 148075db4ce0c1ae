// Native bodies of the QueltEngine.LightmapSettings internal calls (table: LightmapSettings.bindings).
// The list crosses as textures, far then near for each lightmap; a texture that is missing or not a
// Texture2D stores none. Without the manager the list is empty and setting changes nothing.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoUtility.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

#include <mono/metadata/object.h>
#include <vector>

MonoArray* LightmapSettings_CUSTOM_INTERNAL_GetLightmapTextures()
{
    std::vector<Object*> textures;
    if (LightmapSettings* settings = GetLightmapSettings())
    {
        for (const LightmapData& data : settings->GetLightmaps())
        {
            textures.push_back(static_cast<Texture2D*>(data.m_Lightmap));
            textures.push_back(static_cast<Texture2D*>(data.m_IndirectLightmap));
        }
    }
    return ContainerToMonoObjectArray(textures, ClassID(Texture2D));
}

void LightmapSettings_CUSTOM_INTERNAL_SetLightmapTextures(MonoArray* textures)
{
    LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return;
    const int count = mono_array_length_safe(textures) / 2;
    std::vector<LightmapData> lightmaps(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        lightmaps[i].m_Lightmap = static_cast<Texture2D*>(
            ResolveWrapper(mono_array_get(textures, MonoObject*, 2 * i), ClassID(Texture2D)));
        lightmaps[i].m_IndirectLightmap = static_cast<Texture2D*>(
            ResolveWrapper(mono_array_get(textures, MonoObject*, 2 * i + 1), ClassID(Texture2D)));
    }
    settings->SetLightmaps(lightmaps);
}

SInt32 LightmapSettings_Get_Custom_PropLightmapsMode()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? settings->GetLightmapsMode() : 0;
}
