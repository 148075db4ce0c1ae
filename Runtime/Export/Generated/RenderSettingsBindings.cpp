// Native bodies of the QueltEngine.RenderSettings internal calls (table: RenderSettings.bindings): the
// render settings of the current level, whose fog setters apply the fog again. Without the manager
// getters answer zeros and setters do nothing.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Mono/MonoExportUtility.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

MonoBoolean RenderSettings_Get_Custom_PropFog()
{
    RenderSettings* settings = GetRenderSettings();
    return settings != nullptr && settings->GetUseFog();
}

void RenderSettings_Set_Custom_PropFog(MonoBoolean value)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetUseFog(value != 0);
}

SInt32 RenderSettings_Get_Custom_PropFogMode()
{
    RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->GetFogMode() : 0;
}

void RenderSettings_Set_Custom_PropFogMode(SInt32 value)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetFogMode(value);
}

void RenderSettings_CUSTOM_INTERNAL_get_fogColor(ColorRGBAf& value)
{
    RenderSettings* settings = GetRenderSettings();
    value = settings != nullptr ? settings->GetFogColor() : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
}

void RenderSettings_CUSTOM_INTERNAL_set_fogColor(ColorRGBAf& value)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetFogColor(value);
}

float RenderSettings_Get_Custom_PropFogDensity()
{
    RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->GetFogDensity() : 0.0f;
}

void RenderSettings_Set_Custom_PropFogDensity(float value)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetFogDensity(value);
}

float RenderSettings_Get_Custom_PropFogStartDistance()
{
    RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->GetLinearFogStart() : 0.0f;
}

void RenderSettings_Set_Custom_PropFogStartDistance(float value)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetLinearFogStart(value);
}

float RenderSettings_Get_Custom_PropFogEndDistance()
{
    RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->GetLinearFogEnd() : 0.0f;
}

void RenderSettings_Set_Custom_PropFogEndDistance(float value)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetLinearFogEnd(value);
}

void RenderSettings_CUSTOM_INTERNAL_get_ambientLight(ColorRGBAf& value)
{
    RenderSettings* settings = GetRenderSettings();
    value = settings != nullptr ? settings->GetAmbientLight() : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
}

void RenderSettings_CUSTOM_INTERNAL_set_ambientLight(ColorRGBAf& value)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetAmbientLight(value);
}

float RenderSettings_Get_Custom_PropHaloStrength()
{
    RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->GetHaloStrength() : 0.0f;
}

void RenderSettings_Set_Custom_PropHaloStrength(float value)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetHaloStrength(value);
}

float RenderSettings_Get_Custom_PropFlareStrength()
{
    RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->GetFlareStrength() : 0.0f;
}

void RenderSettings_Set_Custom_PropFlareStrength(float value)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetFlareStrength(value);
}

MonoObject* RenderSettings_Get_Custom_PropSkybox()
{
    RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? ObjectToMonoObject(settings->GetSkyboxMaterial()) : nullptr;
}

void RenderSettings_Set_Custom_PropSkybox(Reference<Quelt::Material> value)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetSkyboxMaterial(value.GetPtr());
}
