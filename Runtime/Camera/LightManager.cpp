/*
 * Holds the registered lights and picks, for each object drawn, the ones that matter most to it. A
 * light's handle is its index in m_Lights, so entries are emptied and reused but never erased or
 * moved. CullLights filters by lightmapping, layer and shape, scores what is left and sorts it;
 * FindVertexLightsForObject keeps the top few, and SetupVertexLights hands such a list to the
 * device. The member search reuses one scratch list, so it must not be entered again while
 * running.
 */
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Utilities/StableSortSmall.h"
#include <algorithm>

namespace
{
// Importance added per render mode (auto, important, not important).
constexpr float kRenderModeSortBias[3] = {0.0f, 1000.0f, -1000.0f};

// A script may store any render mode: only the three known ones carry a bias.
float RenderModeBias(LightRenderMode mode)
{
    return mode >= 0 && mode < 3 ? kRenderModeSortBias[mode] : 0.0f;
}

bool BoxesOverlap(const AABB& a, const AABB& b)
{
    // Extents are half sizes. The comparison is strict, so boxes that only touch do not overlap:
    // half sizes 1 and 2 with centres 3 apart fail.
    const Vector3f d = a.GetCenter() - b.GetCenter();
    const Vector3f e = a.GetExtent() + b.GetExtent();
    return std::fabs(d.x) < e.x && std::fabs(d.y) < e.y && std::fabs(d.z) < e.z;
}

float SquaredDistanceToBox(const Vector3f& point, const AABB& box)
{
    // Adds up, per axis, how far the point lies beyond the box; inside it the result is 0. For a
    // box from -1 to 1 on each axis, the point (3, 2, 0) gives 4 + 1 = 5.
    const Vector3f minimum = box.GetMin(), maximum = box.GetMax();
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float p = (&point.x)[axis];
        const float low = (&minimum.x)[axis], high = (&maximum.x)[axis];
        const float outside = p < low ? low - p : (p > high ? p - high : 0.0f);
        sum += outside * outside;
    }
    return sum;
}

int MaxVertexLights()
{
    return std::min(gGraphicsCaps.maxLights, 8);
}
} // namespace

LightManager::~LightManager()
{
    // Lights that outlive the level (kept across a load) register again with the next render settings.
    for (LightInfo& info : m_Lights)
    {
        // Otherwise a surviving light would keep an index into a list that is gone and still count
        // as registered.
        if (info.m_Light != nullptr)
            info.m_Light->ForgetLightManagerHandle();
    }
}

// The entry must hold a light. The range is the half size, so range 10 makes a cube 20 wide.
// CullLights does not test the box of a directional light.
void LightManager::FillBox(LightInfo& info)
{
    const Light& light = *info.m_Light;
    if (light.GetType() == kLightDirectional)
        info.m_AABB = AABB(Vector3f(0, 0, 0), Vector3f(1000000.0f, 1000000.0f, 1000000.0f));
    else
    {
        const float range = light.GetRange();
        info.m_AABB = AABB(light.GetWorldPosition(), Vector3f(range, range, range));
    }
}

int LightManager::AddLight(Light* light)
{
    // The first emptied entry is reused, which keeps the list short and leaves the handles of
    // other lights unchanged.
    size_t index = 0;
    while (index < m_Lights.size() && m_Lights[index].m_Light != nullptr)
        ++index;
    if (index == m_Lights.size())
    {
        if (m_Lights.size() == m_Lights.capacity())
            m_Lights.reserve(std::max<size_t>(1, m_Lights.capacity() * 2));
        m_Lights.push_back(LightInfo());
    }
    m_Lights[index].m_Light = light;
    FillBox(m_Lights[index]);
    return static_cast<int>(index);
}

void LightManager::RemoveLight(Light* light, int handle)
{
    // The entry must still hold this very light, so an outdated handle cannot empty an entry since
    // given to another one.
    if (handle < 0 || static_cast<size_t>(handle) >= m_Lights.size() || m_Lights[handle].m_Light != light)
        return;
    m_Lights[handle].m_Light = nullptr;
}

void LightManager::LightHasMoved(Light* light, int handle)
{
    if (handle < 0 || static_cast<size_t>(handle) >= m_Lights.size() || m_Lights[handle].m_Light != light)
        return;
    FillBox(m_Lights[handle]);
}

int LightManager::CullLights(const AABB& worldBox, const AABB& localBox, const Matrix4x4f& matrix,
                             float invScale, UInt32 layerMask, std::vector<CulledLight>& culled,
                             bool lightmapped)
{
    // Results are appended: entries already in the list stay as they are, and only those from here
    // on are sorted and counted.
    const size_t start = culled.size();
    for (const LightInfo& info : m_Lights)
    {
        Light* light = info.m_Light;
        if (light == nullptr)
            continue;
        const LightmappingMode lightmapping = light->GetLightmappingForRender();
        // Baked-only lights are skipped for every object, the middle mode only for lightmapped
        // ones. A light that was not actually baked reports real time only and so passes both
        // tests.
        if (lightmapping == kLightmappingBakedOnly ||
            (lightmapped && lightmapping == kLightmappingForObjectsWithoutLightmaps))
            continue;
        if ((light->GetCullingMask() & layerMask) == 0)
            continue;
        const LightType type = light->GetType();
        if (type == kLightSpot)
        {
            // The cheap box test comes first, to spare most far objects the matrix and plane work
            // below.
            if (!BoxesOverlap(worldBox, info.m_AABB))
                continue;
            // The cone is tested as a pyramid with a square base: cot of the half angle scales x
            // and y, so a 90 degree spot gives 1. Its corners reach beyond the cone, so an object
            // there may pass though the cone misses it.
            const float t = light->GetCotanHalfSpotAngle();
            const float n = 0.0001f, f = light->GetRange();
            Matrix4x4f projection;
            for (int i = 0; i < 16; ++i)
                projection.GetPtr()[i] = 0.0f;
            projection.Get(0, 0) = t;
            projection.Get(1, 1) = t;
            projection.Get(2, 2) = (f + n) / (n - f);
            projection.Get(2, 3) = 2.0f * f * n / (n - f);
            projection.Get(3, 2) = -1.0f;
            // The light shines along its positive z axis, while this projection looks along
            // negative z.
            Matrix4x4f flip;
            flip.SetScale(Vector3f(1, 1, -1));
            // Read from the right: object space to world, to light, to clip space. The planes
            // taken from this product are therefore in object space and can be tested against the
            // local box directly.
            const Matrix4x4f clip = projection * flip * light->GetWorldToLocalNoScale() * matrix;
            Plane planes[6];
            ExtractProjectionPlanes(clip, planes);
            if (!IntersectAABBFrustumFull(localBox, planes))
                continue;
        }
        else if (type == kLightPoint)
        {
            if (!BoxesOverlap(worldBox, info.m_AABB))
                continue;
            // Brings the light into object space without inverting the matrix: the transposed 3x3
            // part undoes the rotation but multiplies by the scale once more, so two factors of
            // invScale are needed. With scale 2 and invScale 0.5, an offset of 6 becomes 12 and
            // then 3.
            const Vector3f offset = light->GetWorldPosition() - matrix.GetPosition();
            Vector3f local(
                matrix.Get(0, 0) * offset.x + matrix.Get(1, 0) * offset.y + matrix.Get(2, 0) * offset.z,
                matrix.Get(0, 1) * offset.x + matrix.Get(1, 1) * offset.y + matrix.Get(2, 1) * offset.z,
                matrix.Get(0, 2) * offset.x + matrix.Get(1, 2) * offset.y + matrix.Get(2, 2) * offset.z);
            local = local * (invScale * invScale);
            const float radius = light->GetRange() * invScale;
            // Negated so that NaN is rejected too. The strict test also rejects a light of range
            // 0, even one inside the box.
            if (!(SquaredDistanceToBox(local, localBox) < radius * radius))
                continue;
        }
        const ColorRGBAf& color = light->GetColor();
        // The weights add up to 1, so a white light of intensity 1 scores 1. Alpha plays no part.
        float importance = (0.3f * color.r + 0.59f * color.g + 0.11f * color.b) * light->GetIntensity();
        if (type == kLightDirectional)
        {
            // The shadow setting counts here although no shadows are drawn: changing it can change
            // which lights an object gets.
            if (light->GetShadows() != kShadowNone)
                importance *= 16.0f;
        }
        else
        {
            // Measured to the centre of the box, not its nearest point. With range 10, a distance
            // of 2 halves the score.
            const Vector3f d = light->GetWorldPosition() - worldBox.GetCenter();
            importance *= light->AttenuateApprox(Dot(d, d));
        }
        // Added after the scaling, so the mode normally outweighs brightness: a white shadowed
        // directional light of intensity 8 scores 128 in auto mode, still below a faint important
        // light at just over 1000.
        importance += RenderModeBias(light->GetRenderMode());
        culled.push_back(CulledLight{light, importance});
    }
    // Ties keep their entry order, so one scene always picks the same lights.
    StableSortSmall(culled.begin() + start, culled.end(),
                    [](const CulledLight& a, const CulledLight& b)
                    { return a.m_Importance > b.m_Importance; });
    return static_cast<int>(culled.size() - start);
}

int LightManager::FindVertexLightsForObject(const RendererNode& node, bool lightmapped,
                                            std::vector<Light*>& out)
{
    m_Scratch.clear();
    const SceneSlot& slot = *node.m_Slot;
    // The node must have a slot; the free function below checks that. Masking the layer keeps the
    // shift within 0 to 31.
    const int count = CullLights(node.m_AABB, slot.m_LocalAABB, slot.m_WorldMatrix, slot.m_InvScale,
                                 1u << (node.m_Layer & 31), m_Scratch, lightmapped);
    // The list is sorted by falling importance, so cutting it here drops the least important
    // lights. The kept ones are appended to out, which is not cleared.
    const int kept = std::min(MaxVertexLights(), count);
    for (int i = 0; i < kept; ++i)
        out.push_back(m_Scratch[i].m_Light);
    return kept;
}

int FindVertexLightsForObject(const RendererNode& node, bool lightmapped, std::vector<Light*>& out)
{
    RenderSettings* settings = GetRenderSettings();
    // Returns 0 and leaves out as it was.
    if (settings == nullptr || node.m_Slot == nullptr)
        return 0;
    return settings->GetLightManager().FindVertexLightsForObject(node, lightmapped, out);
}

void SetupVertexLights(int count, Light* const* lights)
{
    if (device == nullptr)
        return;
    // Here a light's number is its position in the array, so empty entries are not closed up.
    // Ambient is left alone; ApplyRenderSettingsAmbient sets it. A count of 0 just switches the
    // lights off.
    const int n = std::min(count, gGraphicsCaps.maxLights);
    for (int i = 0; i < n; ++i)
    {
        // A light destroyed mid-render was emptied by the loop: a black light in its slot adds nothing.
        if (lights[i] != nullptr)
            lights[i]->SetupVertexLight(i);
        else
            device->SetLight(i, GfxVertexLight());
    }
    device->DisableLights(n);
}

void ApplyRenderSettingsAmbient()
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetupAmbient();
    else if (device != nullptr)
    {
        // Set explicitly, so that the ambient of earlier render settings does not linger on the
        // device.
        const float black[4] = {0, 0, 0, 0};
        device->SetAmbient(black);
    }
}
