// Native bodies of the QueltEngine.Light internal calls (table: Light.bindings). Each instance member
// reads or writes one setting of the light through its setter (which keeps intensity within [0, 8],
// range at 0 or above and the spot angle within [1, 179], and drops the cached vertex-light data).
// GetLights of a layer outside 0..31 answers an empty array.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Mono/MonoExportUtility.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

#include <vector>

SInt32 Light_Get_Custom_PropPixelLightCount()
{
    QualitySettings* settings = GetQualitySettings();
    return settings != nullptr ? settings->GetCurrent().pixelLightCount : 0;
}

MonoArray* Light_CUSTOM_GetLights(SInt32 type, SInt32 layer)
{
    std::vector<Object*> lights;
    RenderSettings* settings = GetRenderSettings();
    if (settings != nullptr && layer >= 0 && layer <= 31)
    {
        const UInt32 mask = 1u << layer;
        for (const LightManager::LightInfo& info : settings->GetLightManager().GetLights())
        {
            const Light* light = info.m_Light;
            if (light != nullptr && light->GetType() == type && (light->GetCullingMask() & mask) != 0)
                lights.push_back(info.m_Light);
        }
    }
    return ContainerToMonoObjectArray(lights, ClassID(Light));
}
