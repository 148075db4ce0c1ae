// Runtime/Camera/LightManager.h
// `LightManager`: the registered lights of a level (one per render settings), each with a bounding box,
// and the choice of the vertex lights of one object: lights whose culling mask, lightmapping mode and
// box (a spot's cone, a point's sphere, tested in the object's space) admit the object, most important
// first (luminance and attenuation, biased by the light's render mode), at most the device's light
// count and 8. A handle is the index of the light's entry; freed entries are reused. A handle whose
// entry does not hold the light is refused. Main thread only.
#pragma once
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include <vector>

class Light;
struct RendererNode;

struct CulledLight
{
    Light* m_Light;
    float m_Importance;
};

class LightManager
{
public:
    struct LightInfo
    {
        AABB m_AABB;
        Light* m_Light = nullptr; // null: a free entry
    };

    ~LightManager();

    int AddLight(Light* light);
    // Nothing when the entry of `handle` does not hold `light`.
    void RemoveLight(Light* light, int handle);
    void LightHasMoved(Light* light, int handle);

    // Appends to `out` the lights chosen for the node (whose slot is filled), most important first;
    // answers how many.
    int FindVertexLightsForObject(const RendererNode& node, bool lightmapped, std::vector<Light*>& out);
    // The lights that touch an object, sorted by importance (highest first), in `culled`.
    int CullLights(const AABB& worldBox, const AABB& localBox, const Matrix4x4f& matrix, float invScale,
                   UInt32 layerMask, std::vector<CulledLight>& culled, bool lightmapped);

    const std::vector<LightInfo>& GetLights() const { return m_Lights; }

private:
    void FillBox(LightInfo& info);

    std::vector<LightInfo> m_Lights;
    std::vector<CulledLight> m_Scratch;
};

// The render loop's calls (through the current render settings; absent, no lights).
int FindVertexLightsForObject(const RendererNode& node, bool lightmapped, std::vector<Light*>& out);
// The render loop's form: sets the first `count` lights on the device as lights 0, 1, ... (up to its
// light count) and switches off the rest; the ambient is left as it is. A null entry (a light that a
// script destroyed while the camera rendered) takes its slot with a black light. Scripts' drawing uses
// the list form of Light.h.
void SetupVertexLights(int count, Light* const* lights);
// The render settings' ambient colour on the device (black without render settings).
void ApplyRenderSettingsAmbient();
