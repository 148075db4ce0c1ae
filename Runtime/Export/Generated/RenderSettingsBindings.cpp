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
    // The && stops at a null manager, so GetUseFog() is not called on it and the answer is false.
    return settings != nullptr && settings->GetUseFog();
}

SInt32 RenderSettings_Get_Custom_PropFogMode()
{
    RenderSettings* settings = GetRenderSettings();
    // The fallback is the named mode, not a bare number, so that without a manager the mode agrees
    // with the false that the fog getter gives.
    return settings != nullptr ? settings->GetFogMode() : kFogDisabled;
}

// The colour goes back through the reference, not as a return value. Both branches assign it, so
// the caller's variable never keeps its old contents.
void RenderSettings_CUSTOM_INTERNAL_get_fogColor(ColorRGBAf& value)
{
    RenderSettings* settings = GetRenderSettings();
    // The fallback has alpha 0 too: it is transparent black, not opaque black.
    value = settings != nullptr ? settings->GetFogColor() : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
}

float RenderSettings_Get_Custom_PropFogDensity()
{
    RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->GetFogDensity() : 0.0f;
}

float RenderSettings_Get_Custom_PropFogStartDistance()
{
    RenderSettings* settings = GetRenderSettings();
    // Without a manager both the start and the end distance read 0, so a script that divides by
    // their difference must expect a zero range.
    return settings != nullptr ? settings->GetLinearFogStart() : 0.0f;
}

float RenderSettings_Get_Custom_PropFogEndDistance()
{
    RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->GetLinearFogEnd() : 0.0f;
}

void RenderSettings_CUSTOM_INTERNAL_get_ambientLight(ColorRGBAf& value)
{
    RenderSettings* settings = GetRenderSettings();
    // Follows the same rule as the fog colour: the output is written in either case, with all four
    // components 0 when there is no manager.
    value = settings != nullptr ? settings->GetAmbientLight() : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
}

float RenderSettings_Get_Custom_PropHaloStrength()
{
    RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->GetHaloStrength() : 0.0f;
}

float RenderSettings_Get_Custom_PropFlareStrength()
{
    RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? settings->GetFlareStrength() : 0.0f;
}

MonoObject* RenderSettings_Get_Custom_PropSkybox()
{
    RenderSettings* settings = GetRenderSettings();
    // The null test covers the manager only. The material pointer is passed on as it comes, and
    // the script receives its managed wrapper, not a copy of the material.
    return settings != nullptr ? ObjectToMonoObject(settings->GetSkyboxMaterial()) : nullptr;
}
