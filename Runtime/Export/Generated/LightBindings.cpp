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

SInt32 Light_GetType(Reference<Light> self)
{
    return self.GetReference().GetType();
}

void Light_SetType(Reference<Light> self, SInt32 value)
{
    self.GetReference().SetType(value);
}

void Light_GetColor(Reference<Light> self, ColorRGBAf& value)
{
    value = self.GetReference().GetColor();
}

void Light_SetColor(Reference<Light> self, ColorRGBAf& value)
{
    self.GetReference().SetColor(value);
}

float Light_GetIntensity(Reference<Light> self)
{
    return self.GetReference().GetIntensity();
}

void Light_SetIntensity(Reference<Light> self, float value)
{
    self.GetReference().SetIntensity(value);
}

float Light_GetRange(Reference<Light> self)
{
    return self.GetReference().GetRange();
}

void Light_SetRange(Reference<Light> self, float value)
{
    self.GetReference().SetRange(value);
}

float Light_GetSpotAngle(Reference<Light> self)
{
    return self.GetReference().GetSpotAngle();
}

void Light_SetSpotAngle(Reference<Light> self, float value)
{
    self.GetReference().SetSpotAngle(value);
}

MonoObject* Light_GetCookie(Reference<Light> self)
{
    return ObjectToMonoObject(self.GetReference().GetCookie());
}

void Light_SetCookie(Reference<Light> self, Reference<Texture> value)
{
    self.GetReference().SetCookie(value.GetPtr());
}

SInt32 Light_GetRenderMode(Reference<Light> self)
{
    return self.GetReference().GetRenderMode();
}

void Light_SetRenderMode(Reference<Light> self, SInt32 value)
{
    self.GetReference().SetRenderMode(value);
}

SInt32 Light_GetCullingMask(Reference<Light> self)
{
    return static_cast<SInt32>(self.GetReference().GetCullingMask());
}

void Light_SetCullingMask(Reference<Light> self, SInt32 value)
{
    self.GetReference().SetCullingMask(static_cast<UInt32>(value));
}

SInt32 Light_GetShadows(Reference<Light> self)
{
    return self.GetReference().GetShadows();
}

void Light_SetShadows(Reference<Light> self, SInt32 value)
{
    self.GetReference().SetShadows(value);
}

float Light_GetShadowStrength(Reference<Light> self)
{
    return self.GetReference().GetShadowStrength();
}

void Light_SetShadowStrength(Reference<Light> self, float value)
{
    self.GetReference().SetShadowStrength(value);
}

float Light_GetShadowBias(Reference<Light> self)
{
    return self.GetReference().GetShadowBias();
}

void Light_SetShadowBias(Reference<Light> self, float value)
{
    self.GetReference().SetShadowBias(value);
}

float Light_GetShadowSoftness(Reference<Light> self)
{
    return self.GetReference().GetShadowSoftness();
}

void Light_SetShadowSoftness(Reference<Light> self, float value)
{
    self.GetReference().SetShadowSoftness(value);
}

float Light_GetShadowSoftnessFade(Reference<Light> self)
{
    return self.GetReference().GetShadowSoftnessFade();
}

void Light_SetShadowSoftnessFade(Reference<Light> self, float value)
{
    self.GetReference().SetShadowSoftnessFade(value);
}

SInt32 Light_Get_Custom_PropPixelLightCount()
{
    QualitySettings* settings = GetQualitySettings();
    return settings != nullptr ? settings->GetCurrent().pixelLightCount : 0;
}

void Light_Set_Custom_PropPixelLightCount(SInt32 value)
{
    if (QualitySettings* settings = GetQualitySettings())
        settings->SetPixelLightCount(value);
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
