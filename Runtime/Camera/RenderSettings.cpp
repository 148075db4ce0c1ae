/*
 * Keeps the scene-wide look and pushes it to the places drawing reads it from. Fog values and the
 * halo texture are published as built-in shader parameters when settings awake or a setter runs,
 * while ambient light waits until SetupAmbient hands it to the device. Publishing needs the global
 * device; without one the values are just stored. Lights depend on this object too: awaking
 * registers those that have no handle and then refreshes their halo and flare strengths.
 */
#include "Runtime/Camera/RenderSettings.h"
#include "External/vorlex/VorlexRuntime.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Shaders/TexEnv.h"
#include <algorithm>
#include <cmath>

IMPLEMENT_CLASS_HAS_INIT(RenderSettings)
IMPLEMENT_OBJECT_SERIALIZE(RenderSettings)

namespace
{
// Does nothing without a device or when the name is not a built-in vector, so a value set before
// the device exists reaches shaders only when it is applied again.
void SetBuiltinVector(const char* name, const Vector4f& value)
{
    int index = -1;
    if (device != nullptr && IsVectorBuiltinParam(name, &index))
        device->GetBuiltinParamValues().SetVectorParam(index, value);
}

Vector4f Splat(float value)
{
    return Vector4f(value, value, value, value);
}
} // namespace

RenderSettings::RenderSettings(BaseAllocator* allocator, ObjectCreationMode mode)
    : LevelGameManager(allocator, mode)
{
}

void RenderSettings::InitializeClass()
{
    // The built-in textures need the device; the player makes them itself when it has none yet.
    if (device != nullptr)
        builtintex::GenerateBuiltinTextures();
}

// Restores the same defaults as the field initializers but publishes nothing; the shader values
// follow at the next AwakeFromLoad or setter call.
void RenderSettings::Reset()
{
    LevelGameManager::Reset();
    m_AmbientLight = ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f);
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_Fog = false;
    m_FogMode = kFogExp2;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_FogDensity = 0.01f;
}

void RenderSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    LevelGameManager::AwakeFromLoad(mode);
    ApplyFog();
    ApplyHaloTexture();
    if (device != nullptr)
        device->DisableLights(0);
    // Lights kept across a level load lost their registration with the previous settings.
    if (GetRenderSettings() == this)
    {
        // Only the current settings object adopts lights. A light that counts as added but has
        // handle -1 is in no light manager, so AddToManager runs again for it; the others are left
        // alone to avoid registering them twice.
        std::vector<Object*> lights;
        Object::FindObjectsOfType(ClassID(Light), &lights);
        for (Object* object : lights)
        {
            Light* light = static_cast<Light*>(object);
            if (light->IsAddedToManager() && light->GetLightManagerHandle() == -1)
                light->AddToManager();
        }
        // Runs after the loop so that lights registered just now are refreshed as well.
        ApplyFlareAndHaloStrength();
    }
}

void RenderSettings::CheckConsistency()
{
    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
}

void RenderSettings::SetHaloStrength(float strength)
{
    m_HaloStrength = strength;
    ApplyFlareAndHaloStrength();
}

void RenderSettings::SetFlareStrength(float strength)
{
    m_FlareStrength = strength;
    ApplyFlareAndHaloStrength();
}

void RenderSettings::ApplyFog()
{
    SetBuiltinVector("quelt_FogStart", Splat(m_LinearFogStart));
    SetBuiltinVector("quelt_FogEnd", Splat(m_LinearFogEnd));
    SetBuiltinVector("quelt_FogDensity", Splat(m_FogDensity));
    SetBuiltinVector("quelt_FogColor", Vector4f(m_FogColor.r, m_FogColor.g, m_FogColor.b, m_FogColor.a));
    // The four vectors are published even with fog off; this mode alone switches fog off, so
    // m_FogMode survives until fog is enabled again.
    Vorlex::g_GlobalFogMode = m_Fog ? m_FogMode : kFogDisabled;
}

void RenderSettings::ApplyHaloTexture()
{
    Texture* texture = m_HaloTexture;
    if (texture == nullptr)
        texture = builtintex::GetHaloTexture();
    int index = -1;
    if (texture == nullptr || device == nullptr || !IsTexEnvBuiltinParam("_HaloFalloff", &index))
        return;
    // InitFromTexture fills the texel size, which is then published as a separate shader vector.
    Vector4f texelSize;
    GetBuiltinTexEnvParam(index).InitFromTexture(texture, &texelSize);
    int texelIndex = -1;
    if (IsVectorBuiltinParam("_HaloFalloff_TexelSize", &texelIndex))
        device->GetBuiltinParamValues().SetVectorParam(texelIndex, texelSize);
}

void RenderSettings::SetupAmbient() const
{
    if (device == nullptr)
        return;
    // Every channel is halved: the default ambient (0.2, 0.2, 0.2, 1) reaches the device as (0.1,
    // 0.1, 0.1, 0.5).
    const float ambient[4] = {m_AmbientLight.r * 0.5f, m_AmbientLight.g * 0.5f, m_AmbientLight.b * 0.5f,
                              m_AmbientLight.a * 0.5f};
    device->SetAmbient(ambient);
}

// With density 0.01 and distance 100 the exponent is -1, giving 1 - 0.368 = 0.632. The linear
// start and end play no part here.
float RenderSettings::CalcFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0f;
    return 1.0f - std::exp(-(m_FogDensity * m_FogDensity * distance * distance));
}

void RenderSettings::SetUseFog(bool fog)
{
    m_Fog = fog;
    ApplyFog();
}

void RenderSettings::SetFogMode(FogMode mode)
{
    m_FogMode = mode;
    ApplyFog();
}

void RenderSettings::SetFogColor(const ColorRGBAf& color)
{
    m_FogColor = color;
    ApplyFog();
}

void RenderSettings::SetFogDensity(float density)
{
    m_FogDensity = density;
    ApplyFog();
}

void RenderSettings::SetLinearFogStart(float start)
{
    m_LinearFogStart = start;
    ApplyFog();
}

void RenderSettings::SetLinearFogEnd(float end)
{
    m_LinearFogEnd = end;
    ApplyFog();
}

void RenderSettings::SetAmbientLight(const ColorRGBAf& color)
{
    m_AmbientLight = color;
    ApplyFog();
}
