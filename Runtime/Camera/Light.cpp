/*
 * Keeps a light's stored settings and everything derived from them in step: its entry in the light
 * manager, its halo, its flare source and the record the device receives. Setters store a value,
 * mark the record stale where it depends on that value, and call Precalc, which refreshes the spot
 * cotangent, halo and flare. The record is rebuilt lazily by SetupVertexLight, so several changes
 * between two draws cost one rebuild. Registration comes first: until AddToManager has obtained a
 * handle, SetupHalo and SetupFlare remove their effects instead of creating them.
 */
#include "Runtime/Camera/Light.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/LightAttenuation.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include <algorithm>
#include <cmath>
#include <vector>

IMPLEMENT_CLASS_HAS_INIT(Light)
IMPLEMENT_OBJECT_SERIALIZE(Light)

namespace
{
const char* const kLightSource = "Runtime/Camera/Light";
}

Light::Light(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}

Light::~Light()
{
    // Halo, flare source and manager entry each refer to this light by handle, so all three must
    // go before the object does. The manager entry holds a raw pointer, which would dangle.
    m_HaloHandle.Remove();
    if (m_FlareHandle != -1)
        FlareManager::Get().DeleteFlare(m_FlareHandle);
    if (m_LightManagerHandle != -1)
    {
        if (RenderSettings* settings = GetRenderSettings())
            settings->GetLightManager().RemoveLight(this, m_LightManagerHandle);
    }
}

void Light::InitializeClass()
{
    Quelt::GameObject::RegisterMessageHandler(
        ClassID(Light), kTransformChanged, &MessageCallbackWithData<Light, int, &Light::OnTransformChanged>,
        kMessagePlainValue);
}

void Light::Reset()
{
    // The values repeat the member initialisers in Light.h; change both together.
    Behaviour::Reset();
    m_Type = kLightPoint;
    m_Color = ColorRGBAf(1, 1, 1, 1);
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_SpotAngle = 30.0f;
    m_CookieSize = 10.0f;
    m_Shadows = ShadowSettings();
    m_DrawHalo = false;
    m_RenderMode = kLightRenderAuto;
    m_CullingMask.m_Bits = ~0u;
    m_Lightmapping = kLightmappingForObjectsWithoutLightmaps;
    m_GfxLightValid = false;
}

void Light::CacheWorldToLocal()
{
    // CullLights uses this matrix to test spot lights, so it must be refreshed whenever the
    // transform changes. Without a Transform the last matrix stays.
    if (Transform* transform = QueryComponent<Transform>())
        m_WorldToLocalNoScale = transform->GetWorldToLocalMatrixNoScale();
}

void Light::AddToManager()
{
    // The handle must be set before SetupHalo and SetupFlare run, as both treat -1 as "not
    // registered" and would remove their effect. With no render settings the light gets no handle
    // here.
    if (RenderSettings* settings = GetRenderSettings())
        m_LightManagerHandle = settings->GetLightManager().AddLight(this);
    CacheWorldToLocal();
    SetupHalo();
    SetupFlare();
}

void Light::RemoveFromManager()
{
    // Halo and flare go even when the light holds no manager handle, so the early return comes
    // after them. Both handles end at -1, which keeps a second call or the destructor from
    // releasing them again.
    m_HaloHandle.Remove();
    if (m_FlareHandle != -1)
        FlareManager::Get().DeleteFlare(m_FlareHandle);
    m_FlareHandle = -1;
    if (m_LightManagerHandle == -1)
        return;
    if (RenderSettings* settings = GetRenderSettings())
        settings->GetLightManager().RemoveLight(this, m_LightManagerHandle);
    m_LightManagerHandle = -1;
}

void Light::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeFromLoad(mode);
    // Data changed in place on a live light: the matrix and the manager's box must follow the new
    // values. A load from disk skips this block.
    if ((mode & kDidLoadFromDisk) == 0 && GetEnabled() && IsActive())
    {
        CacheWorldToLocal();
        if (m_LightManagerHandle != -1)
        {
            if (RenderSettings* settings = GetRenderSettings())
                settings->GetLightManager().LightHasMoved(this, m_LightManagerHandle);
        }
    }
    m_GfxLightValid = false;
    Precalc();
}

void Light::OnTransformChanged(int)
{
    // An unregistered light only marks its record stale, since AddToManager caches the matrix and
    // sets up halo and flare itself. For a registered one, Precalc is needed because halo and
    // flare store a world position or direction.
    if (m_LightManagerHandle != -1)
    {
        CacheWorldToLocal();
        if (RenderSettings* settings = GetRenderSettings())
            settings->GetLightManager().LightHasMoved(this, m_LightManagerHandle);
        Precalc();
    }
    m_GfxLightValid = false;
}

void Light::CheckConsistency()
{
    // A point light takes only a cube map and the other types only a texture that is not one; a
    // mismatch drops the reference silently. A spot light also refuses a non-square texture, such
    // as 256 by 128, and logs it. This method does not mark the device record stale, so callers do
    // that where needed.
    Texture* cookie = m_Cookie;
    if (cookie != nullptr)
    {
        const bool cube = cookie->GetDimension() == kTexDimCUBE;
        if ((m_Type == kLightPoint) != cube)
            m_Cookie = PPtr<Texture>();
        else if (m_Type == kLightSpot && cookie->GetDataWidth() != cookie->GetDataHeight())
        {
            QUELT_LOG("Spotlight cookies must be square (width and height must be equal)", kLightSource,
                      kLogModeError, GetInstanceID());
            m_Cookie = PPtr<Texture>();
        }
    }
    m_Range = std::max(m_Range, 0.0f);
    m_SpotAngle = std::clamp(m_SpotAngle, 1.0f, 179.0f);
    m_CookieSize = std::max(m_CookieSize, 0.0f);
    m_Shadows.m_Bias = std::clamp(m_Shadows.m_Bias, 0.0f, 10.0f);
    m_Shadows.m_Softness = std::clamp(m_Shadows.m_Softness, 1.0f, 8.0f);
    m_Shadows.m_SoftnessFade = std::clamp(m_Shadows.m_SoftnessFade, 0.1f, 5.0f);
}

void Light::Precalc()
{
    // Half the full cone angle, in radians: 30 degrees gives cot(15°), about 3.73. The [1, 179]
    // clamp in CheckConsistency keeps the sine above zero.
    const float half = m_SpotAngle * 0.5f * kPI / 180.0f;
    m_CotanHalfSpotAngle = std::cos(half) / std::sin(half);
    SetupHalo();
    SetupFlare();
}

Flare* Light::GetFlare() const
{
    return dynamic_pptr_cast<Flare*>(Object::IDToPointer(m_Flare.GetInstanceID()));
}

void Light::SetFlare(Flare* flare)
{
    const int id = flare != nullptr ? flare->GetInstanceID() : 0;
    if (id == m_Flare.GetInstanceID())
        return;
    // The new id must be stored first, because SetupFlare reads the asset back through GetFlare.
    m_Flare.SetInstanceID(id);
    SetupFlare();
}

void Light::SetupFlare()
{
    Flare* flare = GetFlare();
    // One failed condition is enough to give up the source, so this method serves both to create
    // and to remove it and can be called after any change.
    if (flare == nullptr || !GetEnabled() || !IsActive() || m_LightManagerHandle == -1)
    {
        if (m_FlareHandle != -1)
            FlareManager::Get().DeleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
        return;
    }
    FlareManager& manager = FlareManager::Get();
    if (m_FlareHandle == -1)
        m_FlareHandle = manager.AddFlare();
    RenderSettings* settings = GetRenderSettings();
    const float strength = settings != nullptr ? settings->GetFlareStrength() : 1.0f;
    Transform* transform = QueryComponent<Transform>();
    const bool directional = m_Type == kLightDirectional;
    Vector3f position(0.0f, 0.0f, 0.0f);
    // For a directional light this argument carries the world forward direction, not a place.
    if (transform != nullptr)
        position = directional ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f))
                               : transform->GetPosition();
    const int layer = GetGameObjectPtr() != nullptr ? GetGameObject().GetLayer() : 0;
    const ColorRGBAf color(m_Color.r * m_Intensity, m_Color.g * m_Intensity, m_Color.b * m_Intensity,
                           m_Color.a * m_Intensity);
    // The layer becomes a one-bit mask, layer 5 giving 32. A layer outside 0 to 31 gives an empty
    // mask, which also avoids an undefined shift.
    manager.UpdateFlare(m_FlareHandle, flare, position, directional, strength, color,
                        layer >= 0 && layer < 32 ? 1u << layer : 0u, 6u);
}

void Light::SetupHalo()
{
    if (!m_DrawHalo || !GetEnabled() || !IsActive() || m_LightManagerHandle == -1)
    {
        m_HaloHandle.Remove();
        return;
    }
    RenderSettings* settings = GetRenderSettings();
    const float strength = settings != nullptr ? settings->GetHaloStrength() : 0.5f;
    // Alpha dims the colour channels here, as does intensity. With strength 0.5, intensity 1 and
    // alpha 1, a red of 0.5 gives 63.75 and is rounded to 64.
    const float scale = strength * m_Intensity * m_Color.a;
    auto channel = [scale](float value)
    {
        const float scaled = value * scale * 255.0f;
        // Saturating, NaN giving 0.
        return static_cast<UInt8>(scaled >= 255.0f ? 255
                                                   : (scaled > 0.0f ? static_cast<int>(scaled + 0.5f) : 0));
    };
    const ColorRGBA32 color(channel(m_Color.r), channel(m_Color.g), channel(m_Color.b), channel(m_Color.a));
    Transform* transform = QueryComponent<Transform>();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    const int layer = GetGameObjectPtr() != nullptr ? GetGameObject().GetLayer() : 0;
    // The size follows the range: strength 0.5 and range 10 give 5.
    m_HaloHandle.Update(position, color, strength * m_Range, layer >= 0 && layer < 32 ? 1u << layer : 0u);
}

void ApplyFlareAndHaloStrength()
{
    std::vector<Object*> lights;
    // The search is by class, so disabled lights may be among the results; the two setup methods
    // then just remove what those lights should not show.
    Object::FindObjectsOfType(ClassID(Light), &lights);
    for (Object* object : lights)
    {
        static_cast<Light*>(object)->SetupHalo();
        static_cast<Light*>(object)->SetupFlare();
    }
}

void Light::SetType(LightType type)
{
    m_Type = type;
    m_GfxLightValid = false;
    Precalc();
}

void Light::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    m_GfxLightValid = false;
    Precalc();
}

void Light::SetIntensity(float intensity)
{
    m_Intensity = std::clamp(intensity, 0.0f, 8.0f);
    m_GfxLightValid = false;
    Precalc();
}

void Light::SetRange(float range)
{
    // Written as a comparison so that NaN also becomes 0; std::max(range, 0.0f) would let NaN
    // through.
    m_Range = range > 0.0f ? range : 0.0f;
    m_GfxLightValid = false;
    Precalc();
}

void Light::SetSpotAngle(float angle)
{
    m_SpotAngle = angle;
    // Clamps the angle before Precalc divides by its sine. It also checks the cookie and the other
    // ranges again.
    CheckConsistency();
    m_GfxLightValid = false;
    Precalc();
}

Texture* Light::GetCookie() const
{
    return m_Cookie;
}

void Light::SetCookie(Texture* cookie)
{
    if (PPtr<Texture>(cookie) == m_Cookie)
        return;
    m_Cookie = cookie;
    // May drop the cookie just set, for example a flat texture given to a point light. The device
    // record does not use the cookie, so it stays valid.
    CheckConsistency();
    Precalc();
}

void Light::SetRenderMode(LightRenderMode mode)
{
    m_RenderMode = mode;
    m_GfxLightValid = false;
}

Vector3f Light::GetWorldPosition() const
{
    Transform* transform = QueryComponent<Transform>();
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

Vector3f Light::GetWorldForward() const
{
    Transform* transform = QueryComponent<Transform>();
    return transform != nullptr ? transform->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
}

void Light::ComputeGfxLight(GfxVertexLight& light) const
{
    // Indexing from r relies on the four channels lying next to each other in r, g, b, a order.
    for (int i = 0; i < 4; ++i)
        light.color[i] = (&m_Color.r)[i] * m_Intensity;
    switch (m_Type)
    {
    case kLightDirectional:
        // A w of 0 marks a direction and a w of 1, used below, a position. The spot angle of -1
        // means no cone, and zero attenuation means no fall-off with distance.
        light.position = Vector4f(GetWorldForward(), 0.0f);
        light.spotDirection = Vector3f(1, 0, 0);
        light.spotAngle = -1.0f;
        light.quadAtten = 0.0f;
        break;
    case kLightPoint:
        light.position = Vector4f(GetWorldPosition(), 1.0f);
        light.spotDirection = Vector3f(1, 0, 0);
        light.spotAngle = -1.0f;
        // Range 10 gives 25 / 100 = 0.25, so by the formula of AttenuateApprox the light is down
        // to 1/26 at its range.
        light.quadAtten = CalcQuadFac(m_Range);
        break;
    case kLightSpot:
        light.position = Vector4f(GetWorldPosition(), 1.0f);
        light.spotDirection = GetWorldForward();
        light.spotAngle = m_SpotAngle;
        light.quadAtten = CalcQuadFac(m_Range);
        break;
    default:
        // Only the colour has been written by now; the other fields keep what the caller's record
        // held.
        QUELT_LOG("Unsupported light type", kLightSource, kLogModeError, GetInstanceID());
        break;
    }
}

void Light::SetupVertexLight(int number)
{
    // The record is computed on first use after a change, even when there is no device. The number
    // must be below the device's light count; both SetupVertexLights functions see to that.
    if (!m_GfxLightValid)
    {
        ComputeGfxLight(m_CachedGfxLight);
        m_GfxLightValid = true;
    }
    if (device != nullptr)
        device->SetLight(number, m_CachedGfxLight);
}

float Light::AttenuateNormalized(float x)
{
    return LightAttenuateNormalized(x);
}

void SetupVertexLights(const std::vector<Light*>& lights)
{
    if (device == nullptr)
        return;
    // Without render settings the ambient is black with alpha 1.
    ColorRGBAf ambient(0, 0, 0, 1);
    if (RenderSettings* settings = GetRenderSettings())
        ambient = settings->GetAmbientLight();
    const float halved[4] = {ambient.r * 0.5f, ambient.g * 0.5f, ambient.b * 0.5f, ambient.a};
    device->SetAmbient(halved);
    // Empty entries take no number: the lights given are numbered from 0 without gaps.
    int number = 0;
    for (Light* light : lights)
    {
        // Tested before the entry is looked at, so number never passes the device's limit. For a
        // list of A, null, B the lights become 0 and 1, and DisableLights gets 2.
        if (number >= gGraphicsCaps.maxLights)
            break;
        if (light != nullptr)
            light->SetupVertexLight(number++);
    }
    device->DisableLights(number);
}
