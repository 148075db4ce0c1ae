/*
 * Chooses the mesh a renderer draws and submits it, alone or joined with others into one draw.
 * Changes of mesh, mesh contents or scale only set flags; the next GetMeshUsedForRendering acts on
 * them and answers the shared mesh or, under non-uniform scale, a hidden copy with that scale
 * baked in. m_CachedMesh is a raw pointer, cleared when the mesh reports its deletion.
 * RenderMultiple cuts an instance array into runs drawn from combined indices, from vertices
 * transformed on the CPU, or one by one, which is also the fallback when a buffer cannot be had.
 */
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/DrawUtil.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/BuildSettings.h"
#include <algorithm>
#include <cmath>
#include <limits>

IMPLEMENT_CLASS_HAS_INIT(MeshRenderer)
IMPLEMENT_OBJECT_SERIALIZE(MeshRenderer)

MeshRenderer::MeshRenderer(BaseAllocator* allocator, ObjectCreationMode mode)
    : Renderer(kRendererMesh, allocator, mode)
{
}

MeshRenderer::~MeshRenderer()
{
    // The scaled copy belongs to this renderer alone, and the node must leave the mesh's user list
    // before its memory goes, or the list would keep a dangling entry.
    DestroyScaledMesh();
    m_MeshNode.RemoveFromList();
}

void MeshRenderer::InitializeClass()
{
    Quelt::GameObject::RegisterMessageHandler(
        ClassID(MeshRenderer), kTransformChanged,
        &MessageCallbackWithData<MeshRenderer, int, &MeshRenderer::TransformChanged>, kMessagePlainValue);
    Quelt::GameObject::RegisterMessageHandler(
        ClassID(MeshRenderer), kDidModifyBounds,
        &MessageCallbackVoid<MeshRenderer, &MeshRenderer::OnDidModifyBounds>, 0);
    Quelt::GameObject::RegisterMessageHandler(
        ClassID(MeshRenderer), kDidModifyMesh,
        &MessageCallbackVoid<MeshRenderer, &MeshRenderer::OnDidModifyMesh>, 0);
    Quelt::GameObject::RegisterMessageHandler(
        ClassID(MeshRenderer), kDidDeleteMesh,
        &MessageCallbackVoid<MeshRenderer, &MeshRenderer::OnDidDeleteMesh>, 0);
}

void MeshRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Renderer::AwakeFromLoad(mode);
    UpdateCachedMesh();
}

void MeshRenderer::TransformChanged(int changeMask)
{
    // The base class sees every change; only the scale bit makes the next draw reconsider the
    // scaled copy, so moving or rotating alone keeps it.
    Renderer::TransformChanged(changeMask);
    if (changeMask & Transform::kScaleChanged)
        m_TransformDirty = true;
}

void MeshRenderer::OnDidModifyBounds()
{
    BoundsChanged();
}

void MeshRenderer::OnDidModifyMesh()
{
    // Both flags are needed: the dirty flag gets GetMeshUsedForRendering past its early return,
    // and this one past the matrix comparison, which would otherwise answer a copy of the old
    // vertices when the scale has not changed.
    m_MeshWasModified = true;
    m_TransformDirty = true;
}

void MeshRenderer::OnDidDeleteMesh()
{
    // The mesh takes its user list with it.
    m_CachedMesh = nullptr;
}

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh;
    // Setting the same mesh again stops here, so the scaled copy, the list node and the bounds
    // stay as they are.
    if (mesh == m_CachedMesh)
        return;
    m_CachedMesh = mesh;
    m_TransformDirty = true;
    m_MeshWasModified = true;
    // The node may still sit in the previous mesh's user list, so it is unlinked before it joins
    // the new one; with a null mesh it stays unlinked.
    m_MeshNode.RemoveFromList();
    if (mesh != nullptr)
        mesh->AddObjectUser(m_MeshNode);
    // The bounds follow the mesh.
    BoundsChanged();
}

void MeshRenderer::DestroyScaledMesh()
{
    if (m_ScaledMesh == nullptr)
        return;
    // The copy may already have been destroyed elsewhere; the pointer then resolves to null and
    // only the record around it is freed.
    if (Mesh* mesh = m_ScaledMesh->mesh)
        DestroySingleObject(mesh);
    delete m_ScaledMesh;
    m_ScaledMesh = nullptr;
}

Mesh* MeshRenderer::GetMeshUsedForRendering()
{
    if (m_CachedMesh == nullptr)
        return nullptr;
    if (IsStaticBatched())
    {
        // The combined mesh holds the vertices already in the batch root's space; a scaled copy made
        // before batching is of the old mesh, and drawing its sub-meshes by batch index drew nothing.
        DestroyScaledMesh();
        return m_CachedMesh;
    }
    // A script can find the hidden scaled copy and destroy it: it is made again below.
    if (m_ScaledMesh != nullptr && static_cast<Mesh*>(m_ScaledMesh->mesh) == nullptr)
    {
        DestroyScaledMesh();
        m_TransformDirty = true;
    }
    if (!m_TransformDirty)
        return m_ScaledMesh != nullptr ? static_cast<Mesh*>(m_ScaledMesh->mesh) : m_CachedMesh;
    // Cleared before the choice is made, so later calls take the early return above until the
    // scale or the mesh changes again.
    m_TransformDirty = false;
    Matrix4x4f scale;
    const TransformType type = GetTransform().CalculateTransformMatrixNonUniformScaleDelta(scale);
    // Without non-uniform scale the shared mesh can be drawn directly, so any copy left from an
    // earlier scale is dropped.
    if ((type & kScaleNonUniform) == 0)
    {
        DestroyScaledMesh();
        m_MeshWasModified = false;
        return m_CachedMesh;
    }
    if (m_ScaledMesh != nullptr && !m_MeshWasModified)
    {
        // The copy is reused while all 16 elements are within epsilon of the matrix it was baked
        // with. That stored matrix is not updated on a match, so small changes add up against it
        // until they force a new bake.
        bool same = true;
        for (int i = 0; i < 16 && same; ++i)
            same = std::fabs(m_ScaledMesh->matrix.GetPtr()[i] - scale.GetPtr()[i]) <= Vector3f::epsilon;
        if (same)
            return m_ScaledMesh->mesh;
    }
    if (m_ScaledMesh == nullptr)
    {
        Mesh* mesh = ProduceHiddenMesh();
        m_ScaledMesh = new ScaledMeshData;
        m_ScaledMesh->mesh = mesh;
    }
    // From here the copy is rebaked from the shared mesh, into the existing hidden mesh if there
    // is one, and the matrix is stored for the next comparison.
    m_MeshWasModified = false;
    m_ScaledMesh->matrix = scale;
    Mesh* scaled = m_ScaledMesh->mesh;
    CopyMesh(*m_CachedMesh, scale, *scaled);
    return scaled;
}

void MeshRenderer::Render(int subsetIndex, const Vorlex::ChannelAssigns& channels)
{
    if (Mesh* mesh = GetMeshUsedForRendering())
        DrawUtil::DrawMeshRaw(channels, *mesh, subsetIndex);
}

// Writes the renderer's own property values into the material before it is drawn. Answers true
// only when they were applied; without a property block, with an index out of range or with an
// empty material slot nothing is touched.
bool MeshRenderer::BeforeRender(int materialIndex)
{
    if (m_CustomProperties == nullptr || materialIndex < 0 || materialIndex >= GetMaterialCount())
        return false;
    Quelt::Material* material = GetMaterial(materialIndex);
    if (material == nullptr)
        return false;
    m_CustomProperties->ApplyToMaterial(material);
    // The material's values have just changed, so whatever the device remembers of earlier ones
    // must not be used for the next draw.
    if (device != nullptr)
        device->InvalidatePropertyCache();
    return true;
}

MaterialPropertyBlock* MeshRenderer::GetPropertyBlock()
{
    if (m_CustomProperties == nullptr)
        m_CustomProperties = std::make_unique<MaterialPropertyBlock>();
    return m_CustomProperties.get();
}

int MeshRenderer::GetStaticBatchIndex() const
{
    // Zero means not statically batched, which is how RenderMultiple reads it. Otherwise renderers
    // of the same combined mesh answer the same value, its instance ID.
    if (m_SubsetIndices.empty() || m_CachedMesh == nullptr)
        return 0;
    return m_CachedMesh->GetInstanceID();
}

namespace
{
AABB SubMeshBounds(Mesh& mesh, int subsetIndex)
{
    const unsigned count = mesh.GetSubMeshCount();
    if (count == 0)
        return mesh.GetBounds();
    // An index past the end falls back to the last sub-mesh. A negative one does too, because the
    // cast makes it huge: with 3 sub-meshes, -1 gives index 2.
    const unsigned index = std::min(static_cast<unsigned>(subsetIndex), count - 1);
    return mesh.GetSubMeshes()[index].localAABB;
}
} // namespace

void MeshRenderer::GetLocalAABB(AABB& box)
{
    if (m_CachedMesh == nullptr)
    {
        box = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return;
    }
    // Outside a static batch the whole mesh is this renderer's. In a batch the mesh also holds
    // other objects' geometry, so only the sub-meshes of this renderer's materials count.
    if (m_SubsetIndices.empty())
    {
        box = m_CachedMesh->GetBounds();
        return;
    }
    if (GetMaterialCount() == 1)
    {
        box = SubMeshBounds(*m_CachedMesh, GetSubsetIndex(0));
        return;
    }
    const float inf = std::numeric_limits<float>::infinity();
    // The inverted start values lose to any real box, so the first sub-mesh sets both corners.
    Vector3f minimum(inf, inf, inf), maximum(-inf, -inf, -inf);
    for (int i = 0; i < GetMaterialCount(); ++i)
    {
        const AABB part = SubMeshBounds(*m_CachedMesh, GetSubsetIndex(i));
        minimum = Min(minimum, part.GetMin());
        maximum = Max(maximum, part.GetMax());
    }
    // The box is stored as centre and half size: corners at 0 and 4 on an axis give centre 2 and
    // extent 2.
    box = AABB((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f);
}

// ---- drawing several instances ----------------------------------------------------------------------

namespace
{
int GetPrimitiveCount(int indexCount, int strip)
{
    // A strip forms a triangle with each index after the second, a list with every three: 12
    // indices are 10 triangles as a strip and 4 as a list.
    return strip != 0 ? indexCount - 2 : indexCount / 3;
}

int BitsInMask(unsigned long mask)
{
    // Counts set bits by summing neighbours in ever wider fields: first pairs, then fours, bytes
    // and the whole 32-bit word. For binary 1011 the pairs hold 1 and 2, which add up to 3. The
    // final mask keeps six bits, enough for the maximum of 32.
    mask = mask - ((mask >> 1) & 0x55555555ul);
    mask = (mask & 0x33333333ul) + ((mask >> 2) & 0x33333333ul);
    mask = (mask + (mask >> 4)) & 0x0f0f0f0ful;
    mask = mask + (mask >> 8);
    mask = mask + (mask >> 16);
    return static_cast<int>(mask & 0x3f);
}

const SubMesh& GetSubMesh(Mesh& mesh, int index)
{
    // Needs at least one sub-mesh, since a count of 0 would wrap around here. Describe turns
    // meshes without any into a null mesh, and the runs only pass meshes it accepted.
    const unsigned last = mesh.GetSubMeshCount() - 1;
    return mesh.GetSubMeshes()[std::min(static_cast<unsigned>(index), last)];
}

bool DynamicBatchingEnabled()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    // Without build settings, batching counts as enabled.
    return settings == nullptr || settings->GetEnableDynamicBatching();
}

// What a run needs of one instance.
struct InstanceMesh
{
    Mesh* mesh = nullptr;
    VBO* vbo = nullptr;
    // The defaults describe an instance that cannot be batched: all channels missing and a
    // topology that no sub-mesh has.
    UInt32 unavailable = ~0u;
    int topology = -1;
    int indexCount = 0;
    int vertexCount = 0;
};

InstanceMesh Describe(const MeshInstanceData& instance, UInt32 wanted)
{
    InstanceMesh out;
    out.mesh = instance.mesh;
    if (out.mesh == nullptr || out.mesh->GetSubMeshCount() == 0)
    {
        out.mesh = nullptr;
        return out;
    }
    const SubMesh& subMesh = GetSubMesh(*out.mesh, instance.subsetIndex);
    out.topology = static_cast<int>(subMesh.isTriStrip);
    out.indexCount = static_cast<int>(subMesh.indexCount);
    out.vertexCount = static_cast<int>(subMesh.vertexCount);
    out.unavailable = 0;
    out.vbo = out.mesh->GetSharedVBO(wanted, out.unavailable);
    return out;
}

void DrawOneByOne(const MeshInstanceData* instances, int count, const Vorlex::ChannelAssigns& channels)
{
    for (int k = 0; k < count; ++k)
    {
        const MeshInstanceData& instance = instances[k];
        Mesh* mesh = instance.mesh;
        if (mesh == nullptr)
            continue;
        // An instance without a mesh or vertex buffer is skipped and not drawn, yet it still
        // counts as handled in the run length the callers answer.
        UInt32 unavailable = 0;
        VBO* vbo = mesh->GetSharedVBO(channels.GetSourceMap(), unavailable);
        if (vbo == nullptr)
            continue;
        GLSetupMatrix(instance.matrix, instance.transformType);
        DrawUtil::DrawVBOMeshRaw(*vbo, *mesh, channels, instance.subsetIndex, unavailable, -1);
    }
}

// Joins statically batched sub-meshes of one combined mesh into one indexed draw; answers the run length.
int RenderStaticRun(const MeshInstanceData* instances, int count, const Vorlex::ChannelAssigns& channels,
                    const InstanceMesh& first, int staticIndex)
{
    const UInt32 wanted = channels.GetSourceMap();
    gCombineBuffer.Init();
    gCombineBuffer.count = 0;
    // Upper estimate of the combined index count, with 3 spare indices for each sub-mesh joined
    // on. Sub-meshes of 100 and 50 indices give 101 + 53 = 154, compared below as 308 bytes
    // because an index takes two.
    int bound = first.indexCount + 1;
    int run = 1;
    while (run < count)
    {
        const MeshInstanceData& next = instances[run];
        const InstanceMesh described = Describe(next, wanted);
        if (described.mesh == nullptr || described.vbo == nullptr)
            break;
        bound += described.indexCount + 3;
        // One draw has one vertex buffer, topology and transform type, so the first instance that
        // differs ends the run. The first sub-mesh's own size is not tested, because a run of one
        // never uses the combine buffer.
        if (2 * (bound + gCombineBuffer.count) >= CombineBuffer::kCapacityBytes ||
            next.staticBatchIndex != staticIndex || described.topology != first.topology ||
            described.vbo != first.vbo || next.transformType != instances[0].transformType ||
            described.unavailable != first.unavailable)
            break;
        ++run;
    }
    if (first.mesh == nullptr || first.vbo == nullptr || run == 1)
    {
        DrawOneByOne(instances, run, channels);
        return run;
    }
    const int64_t start = GetGfxDeviceTicks();
    VertexBufferData indexData;
    if (!first.vbo->MapIndexBufferReadOnly(indexData))
    {
        DrawOneByOne(instances, run, channels);
        return run;
    }
    // Start values that the first sub-mesh replaces. The range grows to span all sub-meshes and
    // any gap between them: vertices 0 to 99 and 200 to 249 give first 0 and a length of 250.
    UInt32 firstVertex = ~0u, endVertex = 0;
    int vertices = 0, triangles = 0;
    for (int k = 0; k < run; ++k)
    {
        const SubMesh& subMesh = GetSubMesh(*first.mesh, instances[k].subsetIndex);
        vertices += gCombineBuffer.Add(subMesh, indexData.indices);
        firstVertex = std::min(firstVertex, subMesh.firstVertex);
        endVertex = std::max(endVertex, subMesh.firstVertex + subMesh.vertexCount);
        triangles += static_cast<int>(subMesh.triangleCount);
    }
    // The indices are in the combine buffer by now, so the mapping ends before the buffer is drawn
    // from.
    first.vbo->UnmapIndexBuffer();
    const int64_t prepared = GetGfxDeviceTicks();
    const MeshInstanceData& last = instances[run - 1];
    // One matrix serves the whole draw, which relies on the run's instances sharing it; the
    // combined mesh's vertices already lie in the batch root's space.
    GLSetupMatrix(last.matrix, last.transformType);
    first.vbo->DrawCustomIndexed(channels, gCombineBuffer.indices.data(),
                                 static_cast<UInt32>(gCombineBuffer.count), first.topology,
                                 static_cast<UInt32>(triangles), firstVertex, endVertex - firstVertex,
                                 first.unavailable | (wanted & ~first.mesh->GetAvailableChannels()), 0);
    if (device != nullptr)
        device->GetFrameStats().AddBatch(GetPrimitiveCount(gCombineBuffer.count, first.topology), vertices,
                                         run, prepared - start);
    return run;
}

// Transforms small meshes into the device's dynamic buffer and draws them at once; answers the run length.
int RenderDynamicRun(const MeshInstanceData* instances, int count, const Vorlex::ChannelAssigns& channels,
                     const InstanceMesh& first)
{
    const UInt32 wanted = channels.GetSourceMap();
    const int channelCount = BitsInMask(wanted);
    int bound = first.indexCount + 1;
    int vertices = first.vertexCount;
    int run = 1;
    while (run < count)
    {
        const MeshInstanceData& next = instances[run];
        const InstanceMesh described = Describe(next, wanted);
        if (described.mesh == nullptr || described.vbo == nullptr)
            break;
        vertices += described.vertexCount;
        bound += described.indexCount + 3;
        // The vertex limit applies to each mesh and scales with the channels: with 3 channels, 300
        // vertices pass and 301 do not. The index limit applies to the whole run: after a first
        // mesh of 600 indices, one of 296 still fits (601 + 299 = 900).
        if (next.staticBatchIndex != 0 || described.vertexCount * channelCount > 900 || bound > 900 ||
            described.topology != first.topology || next.transformType != instances[0].transformType ||
            described.unavailable != first.unavailable)
        {
            // The rejected instance is taken out of the totals again, because they size the chunk
            // requested below.
            vertices -= described.vertexCount;
            bound -= described.indexCount + 3;
            break;
        }
        ++run;
    }
    DynamicVBO* vbo = device != nullptr ? device->GetDynamicVBO() : nullptr;
    if (run == 1 || vbo == nullptr)
    {
        DrawOneByOne(instances, run, channels);
        return run;
    }
    const int64_t start = GetGfxDeviceTicks();
    int stride = 0;
    // Bytes per output vertex: the sizes of the wanted channels added up.
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (wanted & (1u << channel))
            stride += VBO::GetChannelByteSize(channel);
    }
    void* vertexMemory = nullptr;
    void* indexMemory = nullptr;
    const DynamicVBO::RenderMode mode =
        first.topology != 0 ? DynamicVBO::kDrawIndexedTriangleStrip : DynamicVBO::kDrawIndexedTriangles;
    // The chunk is requested at the upper estimate; ReleaseChunk later reports the vertices and
    // indices really written.
    if (!vbo->GetChunk(wanted, static_cast<UInt32>(vertices), static_cast<UInt32>(bound), mode, &vertexMemory,
                       &indexMemory))
    {
        DrawOneByOne(instances, run, channels);
        return run;
    }
    UInt8* vertexOut = static_cast<UInt8*>(vertexMemory);
    UInt16* indexOut = static_cast<UInt16*>(indexMemory);
    int vertexBase = 0, indexCount = 0, triangles = 0;
    for (int k = 0; k < run; ++k)
    {
        Mesh* mesh = instances[k].mesh;
        if (mesh == nullptr)
            continue;
        const SubMesh& subMesh = GetSubMesh(*mesh, instances[k].subsetIndex);
        // vertexBase and indexCount run on from one instance to the next, so each mesh's vertices
        // and indices follow those of the one before.
        TransformSubmeshToWorldSpace(vertexOut, indexOut, vertexBase, indexCount, instances[k].matrix, *mesh,
                                     subMesh, channels, stride);
        triangles += static_cast<int>(subMesh.triangleCount);
    }
    vbo->ReleaseChunk(static_cast<UInt32>(vertexBase), static_cast<UInt32>(indexCount));
    const int64_t prepared = GetGfxDeviceTicks();
    // The vertices are in world space already, so the draw uses the identity matrix. That matrix
    // no longer carries the instances' uniform scale, and the uniform bit is exchanged for the
    // non-uniform one while the other bits stay.
    int type = instances[0].transformType;
    if (type & kScaleUniform)
        type = (type & ~kScaleUniform) | kScaleNonUniform;
    GLSetupMatrix(Matrix4x4f::identity, type);
    vbo->DrawChunk(channels, static_cast<UInt32>(triangles));
    device->GetFrameStats().AddBatch(GetPrimitiveCount(indexCount, first.topology), vertexBase, run,
                                     prepared - start);
    return run;
}
} // namespace

void MeshRenderer::RenderMultiple(const MeshInstanceData* instances, int count,
                                  const Vorlex::ChannelAssigns& channels)
{
    const UInt32 wanted = channels.GetSourceMap();
    const int channelCount = BitsInMask(wanted);
    const bool dynamicBatching = DynamicBatchingEnabled();
    // Each pass draws the longest run that starts at i. The helpers answer at least 1, even for an
    // instance they skip, so the loop always advances.
    for (int i = 0; i < count;)
    {
        const MeshInstanceData& instance = instances[i];
        const int staticIndex = instance.staticBatchIndex;
        const InstanceMesh first = Describe(instance, wanted);
        // Static batches go first and ignore the dynamic batching setting. A dynamic run starts
        // only from a mesh that has every wanted channel, and since later ones must match its
        // missing channels, the whole run is complete.
        int run = 1;
        if (staticIndex != 0)
            run = RenderStaticRun(instances + i, count - i, channels, first, staticIndex);
        else if (first.mesh != nullptr && first.vbo != nullptr && first.unavailable == 0 && dynamicBatching &&
                 first.vertexCount * channelCount <= 900 && first.indexCount + 1 <= 64000)
            run = RenderDynamicRun(instances + i, count - i, channels, first);
        else
            DrawOneByOne(instances + i, 1, channels);
        i += run;
    }
}
