#include "Runtime/Camera/RenderLoop.h"
#include "External/vorlex/ShaderKeywords.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/TexEnv.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
bool gInsideRenderLoop = false;

constexpr int kOpaqueQueueLimit = 2500;

// Whether the state of the pass last set (transform type, material, shader, sub-shader, pass, light
// list, lightmap) equals the new one, so that the object may join the current batch.
struct ForwardVertexRenderState
{
    int transformType = -1;
    Quelt::Material* material = nullptr;
    Shader* shader = nullptr;
    int subShader = -1;
    int pass = -1;
    const Light* const* lights = nullptr;
    int lightCount = -1;
    int lightmapIndex = -1;
    Vector4f lightmapST{0, 0, 0, 0};

    bool operator==(const ForwardVertexRenderState& o) const
    {
        if (transformType != o.transformType || material != o.material || shader != o.shader)
            return false;
        if (lightCount < 0 || o.lightCount < 0 || lightCount != o.lightCount)
            return false;
        for (int i = 0; i < lightCount; ++i)
        {
            if (lights[i] != o.lights[i])
                return false;
        }
        return subShader == o.subShader && pass == o.pass && lightmapIndex == o.lightmapIndex &&
               lightmapST.x == o.lightmapST.x && lightmapST.y == o.lightmapST.y &&
               lightmapST.z == o.lightmapST.z && lightmapST.w == o.lightmapST.w;
    }
};

// The draw walks the records in sorted order, which is unrelated to where the records and their scene
// slots lie in memory: with thousands of renderers each visit missed the caches. Asking for a record
// and then its slot a few passes ahead lets those misses overlap.
constexpr size_t kPrefetchAhead = 8;

inline void PrefetchSceneSlot(const SceneSlot* slot)
{
    const char* bytes = reinterpret_cast<const char*>(slot);
    __builtin_prefetch(bytes);
    __builtin_prefetch(bytes + sizeof(SceneSlot) - 1);
}

int CompareInt(long long a, long long b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}
} // namespace

int CompareFloatTotal(float a, float b)
{
    const bool aNaN = std::isnan(a), bNaN = std::isnan(b);
    if (aNaN || bNaN)
        return aNaN == bNaN ? 0 : (aNaN ? 1 : -1);
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool RenderObjectLess(const RenderPassEntry& a, const RenderPassEntry& b,
                      const std::vector<RenderObjectData>& objects, bool opaque)
{
    const RenderObjectData& ra = objects[a.objectIndex];
    const RenderObjectData& rb = objects[b.objectIndex];
    int order = CompareInt(ra.queue, rb.queue);
    if (order != 0)
        return order < 0;
    if (!opaque)
    {
        order = CompareFloatTotal(ra.sortDistance, rb.sortDistance); // farther (smaller) first
        if (order != 0)
            return order < 0;
    }
    const bool aFirst = (a.data & kPassFirstBit) != 0, bFirst = (b.data & kPassFirstBit) != 0;
    if (aFirst != bFirst)
        return aFirst;
    order = CompareInt(ra.staticBatchIndex, rb.staticBatchIndex);
    if (order != 0)
        return order < 0;
    if (ra.staticBatchIndex == 0 && rb.staticBatchIndex == 0)
    {
        order = CompareInt(ra.materialIndex, rb.materialIndex);
        if (order != 0)
            return order < 0;
    }
    if (ra.material != rb.material)
    {
        order = CompareInt(ra.material->GetInstanceID(), rb.material->GetInstanceID());
        if (order != 0)
            return order < 0;
    }
    order = CompareInt(a.data & 0xff, b.data & 0xff);
    if (order != 0)
        return order < 0;
    if (opaque)
    {
        order = CompareFloatTotal(rb.sortDistance, ra.sortDistance); // nearer (larger) first
        if (order != 0)
            return order < 0;
    }
    return a.objectIndex < b.objectIndex;
}

namespace
{
// A distance as an unsigned key in CompareFloatTotal's order: -0 equal to +0, every NaN equal and after
// every number.
inline uint64_t DistanceKey(float distance)
{
    if (std::isnan(distance))
        return 0xFFFFFFFFu;
    distance += 0.0f;
    UInt32 bits;
    std::memcpy(&bits, &distance, sizeof(bits));
    return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

inline uint64_t SignedKey(long long value, int bits)
{
    return static_cast<uint64_t>(value + (1LL << (bits - 1)));
}

// RenderObjectLess as four words compared in turn, made once per entry instead of per comparison.
struct RenderPassSortKey
{
    uint64_t words[4];
    RenderPassEntry entry;

    bool operator<(const RenderPassSortKey& other) const
    {
        for (int k = 0; k < 4; ++k)
            if (words[k] != other.words[k])
                return words[k] < other.words[k];
        return false;
    }
};

// The keys' bytes that differ between entries, gathered into one word (most significant first), with
// the entry: what the counting passes move when at most eight bytes differ (the usual case: the
// material, the distance and the object index), a third of a full key's bytes.
struct PackedRenderPassKey
{
    uint64_t key;
    RenderPassEntry entry;
};

void MakeRenderPassSortWords(const RenderPassEntry& entry, const RenderObjectData& object, bool opaque,
                             uint64_t words[4])
{
    // Queue (16 bits), the transparent distance (farther first; 0 when opaque), then the first pass.
    const uint64_t queue = SignedKey(object.queue, 16);
    const uint64_t farther = opaque ? 0 : DistanceKey(object.sortDistance);
    const uint64_t notFirst = (entry.data & kPassFirstBit) != 0 ? 0 : 1;
    // The static batch, then the material slot among unbatched records (the batch index is equal
    // by then, so a batched pair compares 0 with 0).
    const uint64_t batch = SignedKey(object.staticBatchIndex, 32);
    const uint64_t slot = object.staticBatchIndex == 0 ? SignedKey(object.materialIndex, 32) : 0;
    // The material's instance ID (one material has one ID, so equal pointers compare equal), the pass.
    const uint64_t material =
        object.material != nullptr ? SignedKey(object.material->GetInstanceID(), 32) : 0;
    // Opaque: nearer (larger) first, NaN before every number; then the object index.
    const uint64_t nearer = opaque ? 0xFFFFFFFFu - DistanceKey(object.sortDistance) : 0;
    words[0] = (queue << 33) | (farther << 1) | notFirst;
    words[1] = (batch << 32) | slot;
    words[2] = (material << 8) | (entry.data & 0xff);
    words[3] = (nearer << 32) | static_cast<UInt32>(entry.objectIndex);
}

template <class T> std::vector<T>& KeptSortBuffer(int which)
{
    static std::vector<T>* s_Buffers[2] = {new std::vector<T>, new std::vector<T>};
    return *s_Buffers[which];
}

// Grows a kept buffer to at least `count` elements (never shrinks: a smaller frame would refill it).
template <class T> T* KeptSortStorage(int which, size_t count)
{
    std::vector<T>& buffer = KeptSortBuffer<T>(which);
    if (buffer.size() < count)
        buffer.resize(count);
    return buffer.data();
}

// Below this many entries a comparison sort is quicker than clearing the radix sort's counts.
constexpr size_t kRadixSortFrom = 512;

// Sorts `count` items by `digitCount` bytes, least significant first, one stable counting pass per
// byte; `digitOf(item, d)` is byte d. Answers the buffer holding the result (`items` or `spare`).
template <class T, class Digit>
T* RadixSortByBytes(T* items, T* spare, size_t count, int digitCount, Digit digitOf)
{
    static UInt32 s_Counts[32][256];
    std::memset(s_Counts, 0, sizeof(UInt32) * 256 * static_cast<size_t>(digitCount));
    for (size_t i = 0; i < count; ++i)
        for (int d = 0; d < digitCount; ++d)
            ++s_Counts[d][digitOf(items[i], d)];
    T* from = items;
    T* to = spare;
    for (int d = 0; d < digitCount; ++d)
    {
        UInt32* slots = s_Counts[d];
        UInt32 start = 0;
        for (int digit = 0; digit < 256; ++digit)
        {
            const UInt32 n = slots[digit];
            slots[digit] = start;
            start += n;
        }
        for (size_t i = 0; i < count; ++i)
            to[slots[digitOf(from[i], d)]++] = from[i];
        std::swap(from, to);
    }
    return from;
}
} // namespace

// The keys are all different (the object index and pass are in them), so any correct sort gives the
// comparison sort's order. Large lists take a counting pass for each key byte that is not the same in
// every key (most are: the queue, the batch, the pass).
void SortRenderPasses(std::vector<RenderPassEntry>& passes, const std::vector<RenderObjectData>& objects,
                      bool opaque)
{
    const size_t count = passes.size();
    if (count < kRadixSortFrom)
    {
        RenderPassSortKey* keys = KeptSortStorage<RenderPassSortKey>(0, count);
        for (size_t i = 0; i < count; ++i)
        {
            MakeRenderPassSortWords(passes[i], objects[passes[i].objectIndex], opaque, keys[i].words);
            keys[i].entry = passes[i];
        }
        std::sort(keys, keys + count);
        for (size_t i = 0; i < count; ++i)
            passes[i] = keys[i].entry;
        return;
    }

    uint64_t all[4] = {~uint64_t(0), ~uint64_t(0), ~uint64_t(0), ~uint64_t(0)}, any[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < count; ++i)
    {
        uint64_t words[4];
        MakeRenderPassSortWords(passes[i], objects[passes[i].objectIndex], opaque, words);
        for (int k = 0; k < 4; ++k)
        {
            all[k] &= words[k];
            any[k] |= words[k];
        }
    }
    // Byte positions from the least significant (word 3, bits 0-7) to the most (word 0, bits 56-63).
    int positions[32];
    int varying = 0;
    for (int k = 3; k >= 0; --k)
        for (int b = 0; b < 8; ++b)
            if ((((all[k] ^ any[k]) >> (8 * b)) & 0xffu) != 0)
                positions[varying++] = k * 8 + b;
    if (varying == 0)
        return;

    if (varying <= 8)
    {
        // Equal bytes decide nothing, so comparing the gathered bytes orders as the whole keys do.
        PackedRenderPassKey* items = KeptSortStorage<PackedRenderPassKey>(0, count);
        PackedRenderPassKey* spare = KeptSortStorage<PackedRenderPassKey>(1, count);
        for (size_t i = 0; i < count; ++i)
        {
            uint64_t words[4];
            MakeRenderPassSortWords(passes[i], objects[passes[i].objectIndex], opaque, words);
            uint64_t key = 0;
            for (int p = varying - 1; p >= 0; --p)
                key = (key << 8) | ((words[positions[p] / 8] >> (8 * (positions[p] % 8))) & 0xffu);
            items[i] = PackedRenderPassKey{key, passes[i]};
        }
        const PackedRenderPassKey* sorted =
            RadixSortByBytes(items, spare, count, varying,
                             [](const PackedRenderPassKey& item, int d)
                             { return static_cast<unsigned>((item.key >> (8 * d)) & 0xffu); });
        for (size_t i = 0; i < count; ++i)
            passes[i] = sorted[i].entry;
        return;
    }

    RenderPassSortKey* keys = KeptSortStorage<RenderPassSortKey>(0, count);
    RenderPassSortKey* spare = KeptSortStorage<RenderPassSortKey>(1, count);
    for (size_t i = 0; i < count; ++i)
    {
        MakeRenderPassSortWords(passes[i], objects[passes[i].objectIndex], opaque, keys[i].words);
        keys[i].entry = passes[i];
    }
    const RenderPassSortKey* sorted = RadixSortByBytes(
        keys, spare, count, varying,
        [&positions](const RenderPassSortKey& key, int d)
        { return static_cast<unsigned>((key.words[positions[d] / 8] >> (8 * (positions[d] % 8))) & 0xffu); });
    for (size_t i = 0; i < count; ++i)
        passes[i] = sorted[i].entry;
}

bool IsPassSuitable(UInt32 renderOptions, UInt32 requiredOptions, int lightMode, bool lightmapped,
                    bool useRGBM)
{
    if ((requiredOptions & ~renderOptions) != 0 || lightMode > Vorlex::kPassVertexLMRGBM || lightMode < 0)
        return false;
    switch (lightMode)
    {
    case Vorlex::kPassAlways:
        return true;
    case Vorlex::kPassVertex:
        return !lightmapped;
    case Vorlex::kPassVertexLM:
        return lightmapped && !useRGBM;
    default:
        return lightmapped && useRGBM;
    }
}

bool IsLightmapped(int lightmapIndex, bool* useRGBM)
{
    *useRGBM = false;
    LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr || lightmapIndex < 0 || lightmapIndex >= LightmapSettings::kMaxLightmaps ||
        settings->GetLightmapTexture(static_cast<unsigned long>(lightmapIndex)).first == TextureID())
        return false;
    const Texture2D* lightmap = settings->GetLightmaps()[static_cast<size_t>(lightmapIndex)].m_Lightmap;
    *useRGBM = gGraphicsCaps.maxTexUnits > 2 && lightmap != nullptr &&
               lightmap->GetLightmapFormat() == kLightmapFormatRGBM;
    return true;
}

UInt32 GetCurrentRenderOptions()
{
    QualitySettings* quality = GetQualitySettings();
    return quality != nullptr && quality->GetCurrentRenderOptions() ? Vorlex::kPassOptionSoftVegetation : 0;
}

bool CheckShouldRenderPass(int passIndex, Quelt::Material& material)
{
    Shader* shader = material.GetShader();
    Vorlex::IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (parsed == nullptr || parsed->GetSubShaderCount() == 0)
        return false;
    Vorlex::SubShader& subShader = parsed->GetSubShader(0);
    if (passIndex < 0 || passIndex >= subShader.GetTotalPassCount())
        return false;
    const UInt32 required = subShader.GetPass(passIndex)->GetPassOptions() & 0xffff;
    return (required & ~GetCurrentRenderOptions()) == 0;
}

namespace
{
void BindBuiltinTexture(const char* name, const char* texelSizeName, Texture* texture, TextureID fallback)
{
    int index = -1;
    if (!IsTexEnvBuiltinParam(name, &index))
        return;
    Vorlex::TexEnv& texEnv = GetBuiltinTexEnvParam(index);
    if (texture == nullptr)
    {
        texEnv.SetTextureInfo(fallback, kTexDim2D, nullptr);
        return;
    }
    Vector4f texelSize;
    texEnv.InitFromTexture(texture, &texelSize);
    int texelIndex = -1;
    if (IsVectorBuiltinParam(texelSizeName, &texelIndex))
        device->GetBuiltinParamValues().SetVectorParam(texelIndex, texelSize);
}
} // namespace

bool SetupObjectLightmaps(int lightmapIndex, const Vector4f& scaleOffset, bool setMatrix)
{
    LightmapSettings* settings = GetLightmapSettings();
    Texture2D* lightmap = nullptr;
    Texture2D* indirect = nullptr;
    if (settings != nullptr && lightmapIndex >= 0 && lightmapIndex < LightmapSettings::kMaxLightmaps &&
        settings->GetLightmapTexture(static_cast<unsigned long>(lightmapIndex)).first != TextureID())
    {
        const LightmapData& data = settings->GetLightmaps()[static_cast<size_t>(lightmapIndex)];
        lightmap = data.m_Lightmap;
        indirect = data.m_IndirectLightmap;
    }
    if (lightmap == nullptr || device == nullptr)
    {
        g_ShaderKeywords &= ~(1u << keywords::Create("LIGHTMAP_ON"));
        g_ShaderKeywords |= 1u << keywords::Create("LIGHTMAP_OFF");
        return false;
    }
    g_ShaderKeywords &= ~(1u << keywords::Create("LIGHTMAP_OFF"));
    g_ShaderKeywords |= 1u << keywords::Create("LIGHTMAP_ON");
    BindBuiltinTexture("quelt_Lightmap", "quelt_Lightmap_TexelSize", lightmap, TextureID());
    BindBuiltinTexture("quelt_LightmapInd", "quelt_LightmapInd_TexelSize", indirect,
                       builtintex::GetBlackTexture());
    int index = -1;
    if (IsVectorBuiltinParam("quelt_LightmapST", &index))
        device->GetBuiltinParamValues().SetVectorParam(index, scaleOffset);
    if (setMatrix && IsMatrixBuiltinParam("quelt_LightmapMatrix", &index))
    {
        Matrix4x4f matrix = Matrix4x4f::identity;
        matrix.Get(0, 0) = scaleOffset.x;
        matrix.Get(1, 1) = scaleOffset.y;
        matrix.Get(0, 3) = scaleOffset.z;
        matrix.Get(1, 3) = scaleOffset.w;
        device->GetBuiltinParamValues().SetMatrixParam(index, matrix);
    }
    return true;
}

void StartRenderLoop()
{
    gInsideRenderLoop = true;
}

void EndRenderLoop()
{
    gInsideRenderLoop = false;
}

bool IsInsideRenderLoop()
{
    return gInsideRenderLoop;
}

// ---- the loop ---------------------------------------------------------------------------------------

RenderLoop::RenderLoop(Camera& camera) : m_Camera(camera)
{
    // Reserved once: a list that grows as more comes into view would allocate in the middle of play.
    m_ObjectEntries.reserve(256);
    m_Opaque.reserve(256);
    m_Transparent.reserve(256);
}

void RenderLoop::PrepareFrame(bool dontRenderRenderables)
{
    m_ViewMatrix = m_Camera.GetWorldToCameraMatrix();
    m_CameraPosition = m_Camera.GetPosition();
    m_Orthographic = m_Camera.GetOrthographic();
    m_DontRenderRenderables = dontRenderRenderables;
    m_Opaque.clear();
    m_Transparent.clear();
    m_LightData.clear();
    m_LightIDs.clear();
}

void RenderLoop::Run(std::vector<SceneSlot*>& visible, bool dontRenderRenderables)
{
    m_SortTicks = 0;
    m_SubmitTicks = 0;
    const int64_t start = GetGfxDeviceTicks();
    PrepareFrame(dontRenderRenderables);
    for (SceneSlot* slot : visible)
    {
        if (slot == nullptr || slot->m_Node == nullptr)
            continue;
        BaseRenderer& renderer = *slot->m_Node->m_Renderer;
        const Vector3f center = slot->m_Node->m_AABB.GetCenter();
        const float z = m_ViewMatrix.Get(2, 0) * center.x + m_ViewMatrix.Get(2, 1) * center.y +
                        m_ViewMatrix.Get(2, 2) * center.z + m_ViewMatrix.Get(2, 3);
        const Vector3f offset = center - m_CameraPosition;
        const float sortDistance = m_Orthographic ? z : -Dot(offset, offset);
        const RendererType type = renderer.GetRendererType();
        Mesh* mesh =
            type == kRendererMesh ? static_cast<MeshRenderer&>(renderer).GetMeshUsedForRendering() : nullptr;
        const int staticBatchIndex = renderer.GetStaticBatchIndex();
        const SInt16 lightmapIndex = static_cast<SInt16>(renderer.GetLightmapIndexInt());
        const Vector4f lightmapST = renderer.GetLightmapSTForRendering();
        const bool appliesProperties = renderer.HasPropertiesToApply();
        bool useRGBM = false;
        const bool lightmapped = IsLightmapped(lightmapIndex, &useRGBM);
        // One renderer's records share its vertex lights, found while its node and slot are at hand
        // (a lightmapped one leaves out the lights baked into its lightmap).
        const int lightStart = static_cast<int>(m_LightData.size());
        const int lightCount = FindVertexLightsForObject(*slot->m_Node, lightmapped, m_LightData);
        for (size_t l = m_LightIDs.size(); l < m_LightData.size(); ++l)
            m_LightIDs.push_back(m_LightData[l] != nullptr ? m_LightData[l]->GetInstanceID() : 0);
        const int count = renderer.GetMaterialCount();
        for (int i = 0; i < count; ++i)
        {
            Quelt::Material* material = renderer.GetMaterial(i);
            if (material == nullptr)
                material = Quelt::Material::GetDefault();
            const int queue = material->GetRenderQueue();
            Shader* shader = material->GetShader();
            RenderObjectData record{material,
                                    static_cast<SInt16>(queue),
                                    static_cast<SInt16>(renderer.GetSubsetIndex(i)),
                                    i,
                                    staticBatchIndex,
                                    sortDistance,
                                    -z,
                                    slot,
                                    shader,
                                    &renderer,
                                    mesh,
                                    lightmapST,
                                    lightmapIndex,
                                    static_cast<UInt8>(type),
                                    appliesProperties,
                                    lightmapped,
                                    useRGBM,
                                    lightStart,
                                    lightCount,
                                    material->GetInstanceID(),
                                    shader != nullptr ? shader->GetInstanceID() : 0};
            (queue <= kOpaqueQueueLimit ? m_Opaque : m_Transparent).push_back(record);
        }
    }
    m_SortTicks += GetGfxDeviceTicks() - start;
    // Each list remembers how many visibility notices had been sent when it was made.
    unsigned opaqueNotices = Quelt::GetVisibilityNoticeCount();
    unsigned transparentNotices = opaqueNotices;
    DrawList(m_Opaque, true, 0, kOpaqueQueueLimit + 1, opaqueNotices);
    m_Camera.RenderSkybox();
    DrawList(m_Transparent, false, kOpaqueQueueLimit + 1, 5000, transparentNotices);
}

void RenderLoop::RefreshRecords(std::vector<RenderObjectData>& objects, unsigned& notices)
{
    notices = Quelt::GetVisibilityNoticeCount();
    for (RenderObjectData& record : objects)
    {
        if (record.material == nullptr || record.visibleSlot->m_Node == nullptr)
            continue;
        if (Object::IDToPointer(record.materialID) == nullptr ||
            (record.shaderID != 0 && Object::IDToPointer(record.shaderID) == nullptr))
        {
            record.material = nullptr;
            record.shader = nullptr;
            continue;
        }
        if (record.rendererType == kRendererMesh)
            record.mesh = static_cast<MeshRenderer*>(record.renderer)->GetMeshUsedForRendering();
    }
    for (size_t i = 0; i < m_LightData.size(); ++i)
        if (m_LightData[i] != nullptr && Object::IDToPointer(m_LightIDs[i]) == nullptr)
            m_LightData[i] = nullptr;
}

void RenderLoop::DrawList(std::vector<RenderObjectData>& objects, bool opaque, int queueStart, int queueEnd,
                          unsigned& notices)
{
    const int64_t started = GetGfxDeviceTicks();
    if (notices != Quelt::GetVisibilityNoticeCount())
        RefreshRecords(objects, notices);
    if (device != nullptr)
        device->InvalidatePropertyCache();
    m_ObjectEntries.clear();
    m_Passes.clear();
    const UInt32 renderOptions = GetCurrentRenderOptions();
    for (size_t n = 0; n < objects.size(); ++n)
    {
        const RenderObjectData& record = objects[n];
        const bool lightmapped = record.lightmapped;
        const bool useRGBM = record.useRGBM;
        // A record whose material went (RefreshRecords) draws nothing.
        Vorlex::IntShader* parsed = record.shader != nullptr && record.material != nullptr
                                        ? record.shader->GetParsedShader()
                                        : nullptr;
        const int subShaderIndex =
            parsed != nullptr
                ? parsed->GetActiveSubShaderIndex(lightmapped ? Vorlex::kRenderPathVertexLitLightmap
                                                              : Vorlex::kRenderPathVertexLit)
                : -1;
        m_ObjectEntries.push_back(ObjectEntry{subShaderIndex, record.lightStart, record.lightCount});
        if (subShaderIndex == -1)
            continue;
        Vorlex::SubShader& subShader = parsed->GetSubShader(subShaderIndex);
        const int passCount = subShader.GetTotalPassCount();
        int suitable = 0;
        for (int k = 0; k < passCount && suitable < 2; ++k)
        {
            const Vorlex::Pass* pass = subShader.GetPass(k);
            if (IsPassSuitable(renderOptions, pass->GetPassOptions() & 0xffff, pass->GetLightMode(),
                               lightmapped, useRGBM))
                ++suitable;
        }
        bool first = true;
        for (int k = 0; k < passCount; ++k)
        {
            const Vorlex::Pass* pass = subShader.GetPass(k);
            if (!IsPassSuitable(renderOptions, pass->GetPassOptions() & 0xffff, pass->GetLightMode(),
                                lightmapped, useRGBM))
                continue;
            UInt32 data = static_cast<UInt32>(k) & 0xff;
            if (first)
                data |= kPassFirstBit;
            if (suitable >= 2)
                data |= kPassSeveralBit;
            first = false;
            m_Passes.push_back(RenderPassEntry{static_cast<int>(n), data});
        }
    }
    SortRenderPasses(m_Passes, objects, opaque);
    const int64_t sorted = GetGfxDeviceTicks();
    m_SortTicks += sorted - started;
    PerformRendering(objects, queueStart, queueEnd, notices);
    m_SubmitTicks += GetGfxDeviceTicks() - sorted;
}

void RenderLoop::PerformRendering(std::vector<RenderObjectData>& objects, int queueStart, int queueEnd,
                                  unsigned& notices)
{
    // Only the cached pass state is forgotten: this device's full state reset also drops the camera's
    // matrices, viewport and dynamic buffer.
    if (device != nullptr)
    {
        device->SetViewMatrix(m_ViewMatrix.GetPtr());
        device->InvalidatePropertyCache();
    }
    StartRenderLoop();
    int currentQueue = queueStart;
    RenderManager* manager = GetRenderManager();
    // The renderables' walk: every key up to `walked` has been drawn (the two walks of a pass start
    // from the first key, as the map's cursor would).
    long long walked = std::numeric_limits<long long>::min();
    int batchCount = 0;
    ForwardVertexRenderState state;
    const Vorlex::ChannelAssigns* channels = nullptr;

    const size_t passCount = m_Passes.size();
    for (size_t p = 0; p < passCount; ++p)
    {
        if (p + 2 * kPrefetchAhead < passCount)
            __builtin_prefetch(&objects[m_Passes[p + 2 * kPrefetchAhead].objectIndex]);
        if (p + kPrefetchAhead < passCount)
            PrefetchSceneSlot(objects[m_Passes[p + kPrefetchAhead].objectIndex].visibleSlot);
        const RenderPassEntry& entry = m_Passes[p];
        RenderObjectData& record = objects[entry.objectIndex];
        // A script called between passes may have taken the renderer out of the scene, or destroyed
        // the record's material or shader.
        if (record.visibleSlot->m_Node == nullptr || record.material == nullptr)
            continue;
        SceneSlot& slot = *record.visibleSlot;
        // The node's renderer: a node belongs to its renderer, and slots are not reused during a render.
        BaseRenderer& renderer = *record.renderer;
        const ObjectEntry& object = m_ObjectEntries[entry.objectIndex];
        if (record.queue > currentQueue)
        {
            m_Batcher.Flush();
            EndRenderLoop();
            if (!m_DontRenderRenderables && manager != nullptr)
                DrawRenderables(*manager, walked, record.queue);
            walked = std::max<long long>(walked, record.queue);
            StartRenderLoop();
            currentQueue = record.queue;
            batchCount = 0;
            if (notices != Quelt::GetVisibilityNoticeCount())
            {
                // What the pass last set may be gone with them: set the next one afresh.
                RefreshRecords(objects, notices);
                state = ForwardVertexRenderState();
                channels = nullptr;
            }
            if (record.visibleSlot->m_Node == nullptr || record.material == nullptr)
                continue;
        }

        ForwardVertexRenderState next;
        next.transformType = slot.m_TransformType;
        next.material = record.material;
        next.shader = record.shader;
        next.subShader = object.subShader;
        next.pass = static_cast<int>(entry.data & 0xff);
        next.lights = m_LightData.data() + object.lightStart;
        next.lightCount = object.lightCount;
        next.lightmapIndex = record.lightmapIndex;
        next.lightmapST = record.lightmapST;
        if (next.lightmapIndex != state.lightmapIndex && device != nullptr)
            device->InvalidatePropertyCache();

        const bool several = (entry.data & kPassSeveralBit) != 0;
        if ((record.staticBatchIndex == 0 && several) || !(next == state))
        {
            m_Batcher.Flush();
            state = next;
            batchCount = 0;
        }
        else
            ++batchCount;

        if (device != nullptr)
            device->SetWorldMatrix(Matrix4x4f::identity.GetPtr());
        ApplyRenderSettingsAmbient();

        bool setPass = true;
        if (record.appliesProperties && renderer.BeforeRender(record.materialIndex))
        {
            m_Batcher.Flush();
            state.material = nullptr;
            batchCount = 0;
        }
        else if (batchCount > 0)
            setPass = false;

        if (setPass)
        {
            SetupObjectLightmaps(next.lightmapIndex, next.lightmapST, true);
            SetupVertexLights(object.lightCount, m_LightData.data() + object.lightStart);
            channels = record.material->SetPassWithShader(next.pass, record.shader, object.subShader);
        }
        if (channels != nullptr)
            m_Batcher.Add(renderer, static_cast<RendererType>(record.rendererType), record.mesh,
                          record.staticBatchIndex, record.subsetIndex, channels, slot.m_WorldMatrix,
                          slot.m_TransformType);
    }
    m_Batcher.Flush();
    EndRenderLoop();
    if (device != nullptr)
        device->SetViewMatrix(m_ViewMatrix.GetPtr());
    if (!m_DontRenderRenderables && manager != nullptr)
        DrawRenderables(*manager, std::max<long long>(walked, static_cast<long long>(queueStart) - 1),
                        static_cast<long long>(queueEnd) - 1);
}

void RenderLoop::DrawRenderables(RenderManager& manager, long long after, long long upTo)
{
    // The renderables of keys in (after, upTo], taken before the first is drawn: one that culls (a
    // projector) may notify scripts that add, remove or destroy renderables, so the map is not walked
    // while they draw, and each is drawn only while it is still registered.
    std::vector<Renderable*>& batch = m_RenderableBatch;
    batch.clear();
    for (const auto& entry : manager.GetRenderables())
        if (entry.first > after && entry.first <= upTo)
            batch.push_back(entry.second);
    for (size_t i = 0; i < batch.size(); ++i)
        if (i == 0 || manager.HasCameraRenderable(batch[i]))
            batch[i]->RenderRenderable();
}
