// Runtime/Camera/RenderLoop.h
// The vertex-lit forward render loop: a camera's visible scene slots become one record per (renderer,
// material); records of queue 2500 and below draw first, sorted for few state changes and front to
// back, then the skybox, then the rest back to front. Per renderer the loop finds the vertex lights,
// per record it picks the sub-shader and the suitable passes (light mode, lightmap, render options) and
// hands the geometry to the batcher; the render manager's renderables (projectors, halos) draw between
// queues.
//
// Sorts are total even for not-a-number distances (NaN orders after every number), so equal inputs
// always draw in one order. Slots whose renderer left the scene during the render are skipped; a
// projector drawn between queues culls, and the scripts it notifies may destroy what later records
// draw with: the records are checked again then (RefreshRecords).
// Main thread only.
#pragma once
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include <cstdint>
#include <vector>

class Camera;
class Light;
class RenderManager;
class Renderable;
class Shader;
namespace Quelt
{
class Material;
} // namespace Quelt

struct RenderObjectData
{
    Quelt::Material* material;
    SInt16 queue;
    SInt16 subsetIndex;
    int materialIndex;
    int staticBatchIndex;
    float sortDistance; // larger is nearer
    float viewDistance;
    SceneSlot* visibleSlot;
    Shader* shader;
    // What the draw needs of the renderer, read while the records are made (in visible order): the
    // draw walks the records in sorted order, where reading each renderer again missed the caches
    // and the address translation once per record.
    BaseRenderer* renderer = nullptr; // the slot's renderer (the slot still says whether it is drawn)
    Mesh* mesh = nullptr;             // a mesh renderer's mesh used for rendering
    Vector4f lightmapST{1.0f, 1.0f, 0.0f, 0.0f};
    SInt16 lightmapIndex = -1;
    UInt8 rendererType = kRendererUnknown;
    bool appliesProperties = false; // BeforeRender may apply a property block
    bool lightmapped = false;       // the lightmap index names a lightmap with a texture
    bool useRGBM = false;           // that lightmap holds RGBM and the device decodes it
    int lightStart = 0;             // the renderer's vertex lights in the loop's light list
    int lightCount = 0;
    // Looked up again once scripts may have run during the draw (RenderLoop::RefreshRecords).
    int materialID = 0;
    int shaderID = 0;
};

// Per selected pass: the object and a word of pass index (bits 0-7), first pass (bit 16) and several
// passes (bit 17).
struct RenderPassEntry
{
    int objectIndex;
    UInt32 data;
};
enum
{
    kPassFirstBit = 1 << 16,
    kPassSeveralBit = 1 << 17
};

class RenderLoop
{
public:
    explicit RenderLoop(Camera& camera);

    // Builds the records of the visible list and draws them; the flag keeps the render manager's
    // renderables from drawing.
    void Run(std::vector<SceneSlot*>& visible, bool dontRenderRenderables);

    Camera& GetCamera() const { return m_Camera; }
    // Monotonic ticks (nanoseconds) the last Run spent building and sorting its records, and drawing them.
    int64_t GetSortTicks() const { return m_SortTicks; }
    int64_t GetSubmitTicks() const { return m_SubmitTicks; }
    const std::vector<RenderObjectData>& GetOpaqueObjects() const { return m_Opaque; }
    const std::vector<RenderObjectData>& GetTransparentObjects() const { return m_Transparent; }

private:
    struct ObjectEntry
    {
        int subShader;
        int lightStart;
        int lightCount;
    };
    void PrepareFrame(bool dontRenderRenderables);
    void DrawList(std::vector<RenderObjectData>& objects, bool opaque, int queueStart, int queueEnd,
                  unsigned& notices);
    void PerformRendering(std::vector<RenderObjectData>& objects, int queueStart, int queueEnd,
                          unsigned& notices);
    // Scripts ran since the records were made (visibility notices from a projector's cull): a record
    // whose material or shader is gone draws nothing, meshes are taken from their renderers again and
    // lights that are gone leave their slots dark. `notices` becomes the current count.
    void RefreshRecords(std::vector<RenderObjectData>& objects, unsigned& notices);
    // Draws the render manager's renderables of keys above `after` up to `upTo`.
    void DrawRenderables(RenderManager& manager, long long after, long long upTo);

    Camera& m_Camera;
    Matrix4x4f m_ViewMatrix;
    Vector3f m_CameraPosition;
    bool m_Orthographic = false;
    bool m_DontRenderRenderables = false;
    std::vector<RenderObjectData> m_Opaque;
    std::vector<RenderObjectData> m_Transparent;
    std::vector<ObjectEntry> m_ObjectEntries;
    std::vector<RenderPassEntry> m_Passes;
    std::vector<Light*> m_LightData;
    std::vector<int> m_LightIDs; // the instance IDs of m_LightData's lights
    std::vector<Renderable*> m_RenderableBatch;
    BatchRenderer m_Batcher;
    int64_t m_SortTicks = 0;
    int64_t m_SubmitTicks = 0;
};

// Orders pass entries (opaque: by queue, first pass, batch, material, pass, nearer first; transparent:
// by queue, farther first, then the same keys); the object index makes the order total.
bool RenderObjectLess(const RenderPassEntry& a, const RenderPassEntry& b,
                      const std::vector<RenderObjectData>& objects, bool opaque);
// Sorts pass entries into RenderObjectLess's order (which is total, so the result is unique) through
// keys made per entry. A record without a material sorts before every material (RenderObjectLess
// would dereference it). Main thread only: its work array is shared and kept.
void SortRenderPasses(std::vector<RenderPassEntry>& passes, const std::vector<RenderObjectData>& objects,
                      bool opaque);
// -1, 0 or 1, NaN after every number and equal to itself.
int CompareFloatTotal(float a, float b);

bool IsPassSuitable(UInt32 renderOptions, UInt32 requiredOptions, int lightMode, bool lightmapped,
                    bool useRGBM);
// Whether a renderer's lightmap index (-1 none) names a lightmap of the level's settings with a
// texture, and whether that one is drawn by the RGBM passes: its format is RGBM and the device has
// more than two texture units to decode it.
bool IsLightmapped(int lightmapIndex, bool* useRGBM);
UInt32 GetCurrentRenderOptions();
bool CheckShouldRenderPass(int passIndex, Quelt::Material& material);
// With a lightmap of the level's settings at the index: LIGHTMAP_ON, the lightmap and the indirect one
// (black when none) bound as "quelt_Lightmap" and "quelt_LightmapInd", quelt_LightmapST and, with
// setMatrix, quelt_LightmapMatrix from the scale and offset; else LIGHTMAP_OFF. Answers whether a
// lightmap was bound.
bool SetupObjectLightmaps(int lightmapIndex, const Vector4f& scaleOffset, bool setMatrix);

// Draws objects while set; the device's combiner set-up reads it.
void StartRenderLoop();
void EndRenderLoop();
bool IsInsideRenderLoop();
