// Runtime/Camera/Light.h
// `Light` (class 108): a fixed-function vertex light. While enabled on an active game object it is
// registered with the light manager of the level's render settings (LightManager.h); the render loop
// asks the manager which lights touch each object and hands each chosen light to the device as a
// cached `GfxVertexLight` record, recomputed only after a change. The light may draw a halo (Halo.h)
// and own a lens flare source (Flare.h), both set up while it is enabled and active; its shadow settings
// are stored only (no shadows are drawn). Main thread only.
#pragma once
#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include <vector>

class Texture;
class Flare;

// Flares are a later area's assets: the light keeps its reference by this tag, which serializes as
// PPtr<Flare>.
struct FlareReferenceTag
{
    static int GetClassIDStatic() { return ClassID(Flare); }
    static const char* GetClassStringStatic() { return "Flare"; }
};

enum LightType : int // int-based, as data and scripts may hold any number
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2
};

enum LightRenderMode : int
{
    kLightRenderAuto = 0,
    kLightRenderImportant = 1,
    kLightRenderNotImportant = 2
};

// A light's shadow type, stored and read back (this player draws no shadows). Int-based: data and scripts
// may hold any number.
enum LightShadows : int
{
    kShadowNone = 0,
    kShadowHard = 1,
    kShadowSoft = 2
};

// Whether the light lights objects whose lightmaps hold it (baked lights only; else real time always).
enum LightmappingMode : int
{
    kLightmappingRealtimeOnly = 0,
    kLightmappingForObjectsWithoutLightmaps = 1,
    kLightmappingBakedOnly = 2
};

struct ShadowSettings
{
    LightShadows m_Type = kShadowNone;
    SInt32 m_Resolution = -1;
    float m_Strength = 1.0f;
    SInt32 m_Projection = 1;
    float m_Bias = 0.05f;
    float m_Softness = 4.0f;
    float m_SoftnessFade = 1.0f;

    static const char* GetTypeString() { return "ShadowSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Type, "m_Type", 0);
        transfer.Transfer(m_Resolution, "m_Resolution", 0);
        transfer.Transfer(m_Strength, "m_Strength", 0);
        transfer.Transfer(m_Projection, "m_Projection", 0);
        transfer.Transfer(m_Bias, "m_Bias", 0);
        transfer.Transfer(m_Softness, "m_Softness", 0);
        transfer.Transfer(m_SoftnessFade, "m_SoftnessFade", 0);
    }
};

class Light : public Behaviour
{
    REGISTER_DERIVED_CLASS(Light, Behaviour)
    DECLARE_OBJECT_SERIALIZE(Light)
public:
    Light(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Light() override;
    static void InitializeClass();
    static void CleanupClass() {}

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    LightType GetType() const { return m_Type; }
    void SetType(LightType type);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color);
    float GetIntensity() const { return m_Intensity; }
    void SetIntensity(float intensity); // kept within [0, 8]
    float GetRange() const { return m_Range; }
    void SetRange(float range); // not above 0 becomes 0
    // The light's flare asset (null: none); a different one is set up at once while the light is
    // enabled and active.
    Flare* GetFlare() const;
    void SetFlare(Flare* flare);
    bool GetDrawHalo() const { return m_DrawHalo; }
    void SetDrawHalo(bool draw)
    {
        m_DrawHalo = draw;
        SetupHalo();
    }
    float GetSpotAngle() const { return m_SpotAngle; }
    void SetSpotAngle(float angle); // kept within [1, 179]
    Texture* GetCookie() const;
    void SetCookie(Texture* cookie);
    LightShadows GetShadows() const { return m_Shadows.m_Type; }
    void SetShadows(LightShadows type) { m_Shadows.m_Type = type; }
    // Stored and read back for scripts; this player draws no shadows.
    float GetShadowStrength() const { return m_Shadows.m_Strength; }
    void SetShadowStrength(float value) { m_Shadows.m_Strength = value; }
    float GetShadowBias() const { return m_Shadows.m_Bias; }
    void SetShadowBias(float value) { m_Shadows.m_Bias = value; }
    float GetShadowSoftness() const { return m_Shadows.m_Softness; }
    void SetShadowSoftness(float value) { m_Shadows.m_Softness = value; }
    float GetShadowSoftnessFade() const { return m_Shadows.m_SoftnessFade; }
    void SetShadowSoftnessFade(float value) { m_Shadows.m_SoftnessFade = value; }
    LightRenderMode GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(LightRenderMode mode);
    UInt32 GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(UInt32 mask) { m_CullingMask.m_Bits = mask; }
    // m_Lightmapping when the light is baked, else real time only.
    LightmappingMode GetLightmappingForRender() const
    {
        return m_ActuallyLightmapped ? m_Lightmapping : kLightmappingRealtimeOnly;
    }
    void SetLightmapping(LightmappingMode mode) { m_Lightmapping = mode; }
    void SetActuallyLightmapped(bool baked) { m_ActuallyLightmapped = baked; }
    const ShadowSettings& GetShadowSettings() const { return m_Shadows; }

    const Matrix4x4f& GetWorldToLocalNoScale() const { return m_WorldToLocalNoScale; }
    float GetCotanHalfSpotAngle() const { return m_CotanHalfSpotAngle; }
    Vector3f GetWorldPosition() const;
    Vector3f GetWorldForward() const;
    int GetLightManagerHandle() const { return m_LightManagerHandle; }
    // The render settings went away with their manager: the light is no longer registered there.
    void ForgetLightManagerHandle() { m_LightManagerHandle = -1; }

    void ComputeGfxLight(GfxVertexLight& light) const;
    // Hands the (cached) device record to the device as light `number`.
    void SetupVertexLight(int number);

    static float CalcQuadFac(float range) { return 25.0f / (range * range); }
    float AttenuateApprox(float squaredDistance) const
    {
        return 1.0f / (1.0f + 25.0f / (m_Range * m_Range) * squaredDistance);
    }
    static float AttenuateNormalized(float x);

    // The light's halo from the render settings' halo strength, while the light draws one and is
    // enabled and active; else its halo goes.
    void SetupHalo();
    // The light's flare source with the render settings' flare strength, while the light has a
    // flare and is enabled and active; else its source goes.
    void SetupFlare();

private:
    void OnTransformChanged(int);
    void CacheWorldToLocal();
    void Precalc();

    LightType m_Type = kLightPoint;
    ColorRGBAf m_Color{1, 1, 1, 1};
    float m_Intensity = 1.0f;
    float m_Range = 10.0f;
    float m_SpotAngle = 30.0f;
    float m_CookieSize = 10.0f;
    ShadowSettings m_Shadows;
    PPtr<Texture> m_Cookie;
    bool m_DrawHalo = false;
    bool m_ActuallyLightmapped = false;
    PPtr<FlareReferenceTag> m_Flare;
    LightRenderMode m_RenderMode = kLightRenderAuto;
    BitField m_CullingMask{~0u};
    LightmappingMode m_Lightmapping = kLightmappingForObjectsWithoutLightmaps;

    Matrix4x4f m_WorldToLocalNoScale;
    float m_CotanHalfSpotAngle = 0.0f;
    int m_LightManagerHandle = -1;
    GfxVertexLight m_CachedGfxLight;
    bool m_GfxLightValid = false;
    HaloHandle m_HaloHandle;
    int m_FlareHandle = -1;
};

// For scripts that light their own drawing: the render settings' ambient with red, green and blue
// halved (alpha kept), then the non-null lights in order as device lights 0, 1, ... (at most the
// device's light count; later entries are ignored); the device's remaining lights are switched off.
void SetupVertexLights(const std::vector<Light*>& lights);
// Every loaded light's halo set up again (after the render settings' halo or flare strength changed).
void ApplyFlareAndHaloStrength();

template <class TransferFunction> void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferSetVersion(transfer, 3);
    transfer.Transfer(m_Type, "m_Type", 0);
    transfer.Transfer(m_Color, "m_Color", 0);
    transfer.Transfer(m_Intensity, "m_Intensity", 0);
    transfer.Transfer(m_Range, "m_Range", 0);
    transfer.Transfer(m_SpotAngle, "m_SpotAngle", 0);
    transfer.Transfer(m_CookieSize, "m_CookieSize", 0);
    transfer.Transfer(m_Shadows, "m_Shadows", 0);
    transfer.Transfer(m_Cookie, "m_Cookie", 0);
    transfer.Transfer(m_DrawHalo, "m_DrawHalo", 0);
    transfer.Transfer(m_ActuallyLightmapped, "m_ActuallyLightmapped", 0);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    transfer.Transfer(m_Flare, "m_Flare", 0);
    transfer.Transfer(m_RenderMode, "m_RenderMode", 0);
    transfer.Transfer(m_CullingMask, "m_CullingMask", 0);
    transfer.Transfer(m_Lightmapping, "m_Lightmapping", 0);
}
