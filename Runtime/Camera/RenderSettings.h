// Runtime/Camera/RenderSettings.h
// `RenderSettings` (class 104, level manager of slot 18): the scene-wide look: fog (published as
// built-in shader values and the global fog mode that passes without their own fog read), ambient light
// (handed to the device before each object draws), halo and flare strengths, the halo falloff texture
// (bound as the built-in "_HaloFalloff"), a spot cookie and the scene's skybox material. It owns the
// level's light manager; lights kept across a level load register again with the new settings when
// those awake. Main thread only.
#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/Color.h"

class RenderSettings : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(RenderSettings, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE(RenderSettings)
public:
    RenderSettings(BaseAllocator* allocator, ObjectCreationMode mode);
    static void InitializeClass();
    static void CleanupClass() {}

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;

    void ApplyFog();
    void ApplyHaloTexture();
    void SetupAmbient() const;
    // 0 with fog off, else 1 - exp(-(density^2 distance^2)).
    float CalcFogFactor(float distance) const;

    bool GetUseFog() const { return m_Fog; }
    void SetUseFog(bool fog);
    FogMode GetFogMode() const { return m_FogMode; }
    void SetFogMode(FogMode mode);
    const ColorRGBAf& GetFogColor() const { return m_FogColor; }
    void SetFogColor(const ColorRGBAf& color);
    float GetFogDensity() const { return m_FogDensity; }
    void SetFogDensity(float density);
    float GetLinearFogStart() const { return m_LinearFogStart; }
    void SetLinearFogStart(float start);
    float GetLinearFogEnd() const { return m_LinearFogEnd; }
    void SetLinearFogEnd(float end);
    const ColorRGBAf& GetAmbientLight() const { return m_AmbientLight; }
    void SetAmbientLight(const ColorRGBAf& color);
    float GetHaloStrength() const { return m_HaloStrength; }
    // Both strength setters refresh every light's halo and flare, which are scaled by them.
    void SetHaloStrength(float strength);
    float GetFlareStrength() const { return m_FlareStrength; }
    void SetFlareStrength(float strength);
    Quelt::Material* GetSkyboxMaterial() const { return m_SkyboxMaterial; }
    void SetSkyboxMaterial(Quelt::Material* material) { m_SkyboxMaterial = material; }

    LightManager& GetLightManager() { return m_LightManager; }

private:
    LightManager m_LightManager;
    ColorRGBAf m_AmbientLight{0.2f, 0.2f, 0.2f, 1.0f};
    float m_HaloStrength = 0.5f;
    float m_FlareStrength = 1.0f;
    bool m_Fog = false;
    FogMode m_FogMode = kFogExp2;
    ColorRGBAf m_FogColor{0.5f, 0.5f, 0.5f, 1.0f};
    float m_LinearFogStart = 0.0f;
    float m_LinearFogEnd = 300.0f;
    float m_FogDensity = 0.01f;
    PPtr<Texture2D> m_SpotCookie;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Quelt::Material> m_SkyboxMaterial;
};

template <class TransferFunction> void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Fog, "m_Fog", kSimpleFieldFlag);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor", kSimpleFieldFlag);
    transfer.Transfer(m_FogMode, "m_FogMode", kSimpleFieldFlag);
    transfer.Transfer(m_FogDensity, "m_FogDensity", kSimpleFieldFlag);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", kSimpleFieldFlag);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", kSimpleFieldFlag);
    transfer.Transfer(m_AmbientLight, "m_AmbientLight", kSimpleFieldFlag);
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", kSimpleFieldFlag);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength", 0);
    transfer.Transfer(m_FlareStrength, "m_FlareStrength", 0);
    transfer.Transfer(m_HaloTexture, "m_HaloTexture", 0);
    transfer.Transfer(m_SpotCookie, "m_SpotCookie", 0);
}
