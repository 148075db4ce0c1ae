/*
 * Draws a mesh with a given matrix and material for one frame, without a game object behind it.
 * Each renderer comes from a memory pool, carries its own scene slot and node, and fills their
 * bounds while it is constructed. AddIntermediateRenderer hands it to a camera's culler or to the
 * culling scene, and ClearIntermediateRendererList deletes it later. A mesh hook clears the mesh
 * pointer if the mesh goes first.
 */
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/DrawUtil.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshHooks.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Utilities/MemoryPool.h"

namespace
{
// Created on first use and never deleted, so it outlasts every renderer. Its blocks are sized for
// IntermediateRenderer itself, which a larger derived class would not fit.
MemoryPool& IntermediatePool()
{
    static MemoryPool* s_Pool =
        new MemoryPool(false, "IntermediateRenderer", sizeof(IntermediateRenderer), 65536);
    return *s_Pool;
}

void MeshDeleted(IntermediateRenderer& renderer)
{
    renderer.OnMeshDeleted();
}

void MeshBoundsChanged(IntermediateRenderer&)
{
    // The renderer lives one frame: its bounds were taken when it was made.
}
} // namespace

void* IntermediateRenderer::operator new(size_t size)
{
    return IntermediatePool().Allocate(size);
}

void IntermediateRenderer::operator delete(void* block)
{
    IntermediatePool().Deallocate(block);
}

IntermediateRenderer::IntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, Quelt::Material* material,
                                           int layer, bool castShadows, bool receiveShadows, int subMeshIndex)
    : BaseRenderer(kRendererIntermediate), m_Matrix(matrix), m_Mesh(mesh), m_Material(material),
      m_SubMeshIndex(subMeshIndex), m_Layer(layer > 31 || layer < 0 ? 0 : layer)
{
    m_CastShadows = castShadows;
    m_ReceiveShadows = receiveShadows;
    // The null test must come first, as the count is read from the mesh. Index 5 on a mesh with 2
    // submeshes falls back to 0.
    if (m_Mesh == nullptr || subMeshIndex < 0 ||
        static_cast<unsigned>(subMeshIndex) >= m_Mesh->GetSubMeshCount())
        m_SubMeshIndex = 0;
    // Links this renderer to the mesh so that OnMeshDeleted can be reached; otherwise m_Mesh would
    // dangle after the mesh is destroyed.
    if (m_Mesh != nullptr)
        m_Mesh->AddIntermediateUser(m_MeshUserNode);

    m_Slot.m_WorldMatrix = matrix;
    m_Slot.m_InvScale = 1.0f;
    m_Slot.m_TransformType = kScaleIdentity;
    GetLocalAABB(m_Slot.m_LocalAABB);
    m_Slot.m_SendWillRender = 0;
    // Slot and node point at each other inside this object, so a renderer must stay at its address
    // and not be copied.
    m_Slot.m_Node = &m_Node;
    m_Node.m_Slot = &m_Slot;
    m_Node.m_Layer = m_Layer;
    GetWorldAABB(m_Node.m_AABB);
}

IntermediateRenderer::~IntermediateRenderer()
{
    // Also called when there was no mesh or OnMeshDeleted already unlinked the node.
    m_MeshUserNode.RemoveFromList();
    // The embedded slot is not the pool's: keep the scene from releasing it.
    m_Node.m_Slot = nullptr;
}

void IntermediateRenderer::Render(int, const Vorlex::ChannelAssigns& channels)
{
    if (m_Mesh != nullptr)
        DrawUtil::DrawMeshRaw(channels, *m_Mesh, m_SubMeshIndex);
}

// Returns true only if the property block was written to the material. The device's property cache
// is then dropped, so that values cached before the write are not used for this draw.
bool IntermediateRenderer::BeforeRender(int)
{
    Quelt::Material* material = m_Material;
    if (!m_HasProperties || material == nullptr)
        return false;
    m_Properties.ApplyToMaterial(material);
    if (device != nullptr)
        device->InvalidatePropertyCache();
    return true;
}

void IntermediateRenderer::GetRenderData(Vector3f& position, Quaternionf& rotation)
{
    position = m_Matrix.GetPosition();
    MatrixToQuaternion(m_Matrix, rotation);
}

void IntermediateRenderer::GetRenderData(Matrix4x4f& world, Matrix4x4f& inverse)
{
    world = m_Matrix;
    InvertMatrix4x4_General3D(m_Matrix.GetPtr(), inverse.GetPtr());
}

void IntermediateRenderer::GetLocalAABB(AABB& box)
{
    box = m_Mesh != nullptr ? m_Mesh->GetBounds() : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void IntermediateRenderer::GetWorldAABB(AABB& box)
{
    AABB local;
    GetLocalAABB(local);
    TransformAABB(local, m_Matrix, kScaleIdentity, box);
}

// The local box is taken again only when the flags mark the bounds as dirty.
void IntermediateRenderer::FillSceneInfo(SceneSlot* slot, int flags)
{
    slot->m_SendWillRender = 0;
    if (flags & kSlotBoundsDirty)
        GetLocalAABB(slot->m_LocalAABB);
}

// Even an empty block sets the flag, so BeforeRender will apply it.
void IntermediateRenderer::SetPropertyBlock(const MaterialPropertyBlock& block)
{
    m_Properties = block;
    m_HasProperties = true;
}

// Afterwards Render draws nothing and the local bounds are a zero box.
void IntermediateRenderer::OnMeshDeleted()
{
    m_Mesh = nullptr;
    m_MeshUserNode.RemoveFromList();
}

// Takes ownership. With neither a camera nor a culling scene the renderer is deleted at once, so
// the caller must not use the pointer after this call.
void AddIntermediateRenderer(IntermediateRenderer* renderer, Camera* camera)
{
    if (camera != nullptr)
    {
        GetCameraCuller(*camera).GetIntermediateRenderers().push_back(renderer);
        return;
    }
    if (Quelt::Scene* scene = Quelt::GetCullingScene())
        scene->GetIntermediateRenderers().push_back(renderer);
    else
        delete renderer;
}

void ClearIntermediateRendererList(std::vector<IntermediateRenderer*>& renderers, size_t first)
{
    for (size_t i = first; i < renderers.size(); ++i)
        delete renderers[i];
    // With 5 entries and first = 2, entries 2 to 4 are deleted and two stay. The test matters when
    // first exceeds the size: resize would then grow the list with null pointers.
    if (first < renderers.size())
        renderers.resize(first);
}

void InstallIntermediateRendererMeshHooks()
{
    // Starts from the current hooks so that the others stay installed.
    MeshHooks hooks = GetMeshHooks();
    hooks.intermediateMeshDeleted = &MeshDeleted;
    hooks.intermediateMeshBoundsChanged = &MeshBoundsChanged;
    SetMeshHooks(hooks);
}
