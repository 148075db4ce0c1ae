/*
 * Deforms a bone-driven mesh on the CPU and draws the result from a buffer owned by the renderer.
 * A skin runs in three steps: UpdateSkinBeforeParallel gathers matrices, source vertices and the
 * output address into a SkinMeshInfo, DeformSkinnedMesh computes, and UpdateSkinAfterParallel
 * unmaps the buffer and announces new bounds. UpdateSkinImmediate chains them and frees the
 * temporary memory. Draws, bounds queries and the frame walk all go through it, and dirty flags
 * for mesh, bounds and visibility decide when it is needed.
 */
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/DrawUtil.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/GameCode/DestroyHold.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Utilities/LogAssert.h"
#include <cstdlib>

IMPLEMENT_CLASS_HAS_INIT(SkinnedMeshRenderer)
IMPLEMENT_OBJECT_SERIALIZE(SkinnedMeshRenderer)

namespace
{
List<ListNode<SkinnedMeshRenderer>>& ActiveSkinnedMeshes()
{
    // Allocated once and not freed, so a renderer destroyed during static destruction can still
    // unlink its node.
    static List<ListNode<SkinnedMeshRenderer>>* s_List = new List<ListNode<SkinnedMeshRenderer>>;
    return *s_List;
}

const AABB kZeroBounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0));

// Vertex plus first uv, as far as the mesh has them: what a bounds query skins.
UInt32 GetDefaultChannels(const Mesh* mesh)
{
    const UInt32 defaults = VERTEX_FORMAT_VERTEX | VERTEX_FORMAT_TEXCOORD0;
    return mesh != nullptr ? mesh->GetAvailableChannels() & defaults : defaults;
}
} // namespace

SkinnedMeshRenderer::SkinnedMeshRenderer(BaseAllocator* allocator, ObjectCreationMode mode)
    : Renderer(kRendererSkinnedMesh, allocator, mode)
{
    // Without a device m_VBO stays null: Render then draws nothing, and skins use the scratch path
    // that serves bounds only.
    if (device != nullptr)
    {
        m_VBO = device->CreateVBO();
        // Client memory: mapping answers that memory and the data is never lost.
        if (m_VBO != nullptr)
            m_VBO->SetStreamMode(kStreamModeClient);
    }
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    if (m_VBO != nullptr && device != nullptr)
        device->DeleteVBO(m_VBO);
    // Unlinking keeps the mesh's user list and the active list from pointing at a destroyed
    // renderer.
    m_MeshNode.RemoveFromList();
    m_ActiveNode.RemoveFromList();
}

void SkinnedMeshRenderer::InitializeClass()
{
    Quelt::GameObject::RegisterMessageHandler(
        ClassID(SkinnedMeshRenderer), kDidDeleteMesh,
        &MessageCallbackVoid<SkinnedMeshRenderer, &SkinnedMeshRenderer::OnDidDeleteMesh>, 0);
    Quelt::GameObject::RegisterMessageHandler(
        ClassID(SkinnedMeshRenderer), kDidModifyMesh,
        &MessageCallbackVoid<SkinnedMeshRenderer, &SkinnedMeshRenderer::OnDidModifyMesh>, 0);
}

// ---- component and renderer ---------------------------------------------------------------------------

void SkinnedMeshRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // The visibility notices run scripts that may destroy this renderer: that waits for the end.
    DestroyHold hold(*this);
    Renderer::AwakeFromLoad(mode);
    // Must precede UpdateManagerState: a new mesh marks the bounds dirty, and dirty bounds count
    // towards membership in the active list.
    UpdateCachedMesh();
    UpdateManagerState(IsActive());
}

void SkinnedMeshRenderer::Reset()
{
    Renderer::Reset();
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
}

void SkinnedMeshRenderer::Deactivate(Quelt::DeactivateOperation operation)
{
    DestroyHold hold(*this);
    Renderer::Deactivate(operation);
    UpdateManagerState(false);
}

void SkinnedMeshRenderer::UpdateRenderer()
{
    UpdateManagerState(GetEnabled() && IsActive());
    Renderer::UpdateRenderer();
}

void SkinnedMeshRenderer::RendererBecameVisible()
{
    Renderer::RendererBecameVisible();
    // Set before UpdateManagerState, which reads it to decide membership.
    m_Visible = true;
    if (!m_UpdateWhenOffscreen)
    {
        // Not skinned while it was hidden: its first draw skins it.
        UpdateManagerState(IsActive());
        m_SkinBeforeRender = true;
    }
}

void SkinnedMeshRenderer::RendererBecameInvisible()
{
    Renderer::RendererBecameInvisible();
    m_Visible = false;
    if (!m_UpdateWhenOffscreen)
        UpdateManagerState(IsActive());
}

void SkinnedMeshRenderer::GetLocalAABB(AABB& box)
{
    // A successful skin clears the flag, so later queries return the stored box without skinning
    // again.
    if (m_DirtyAABB)
        UpdateSkinImmediate(GetDefaultChannels(m_CachedMesh));
    box = m_AABB;
}

void SkinnedMeshRenderer::GetWorldAABB(AABB& box)
{
    Transform& transform = *QueryComponent<Transform>();
    const Vector3f position = transform.GetPosition();
    const Quaternionf rotation = transform.GetRotation();
    if (m_DirtyAABB)
        UpdateSkinImmediate(GetDefaultChannels(m_CachedMesh));
    TransformAABB(m_AABB, rotation, position, box);
}

void SkinnedMeshRenderer::FillSceneInfo(SceneSlot* slot, int flags)
{
    Quelt::GameObject* owner = GetGameObjectPtr();
    slot->m_SendWillRender =
        owner != nullptr && (owner->GetSupportedMessages() & Quelt::kHasOnWillRenderObject) ? 1 : 0;
    if (flags & kSlotMatrixDirty)
    {
        const TransformType type =
            QueryComponent<Transform>()->CalculateTransformMatrixDisableScale(slot->m_WorldMatrix);
        // The matrix was built without scale, so of the reported type only the mirroring bit is
        // kept.
        int slotType = type & kScaleNegative;
        // Blended bones leave normals of other lengths: the device normalizes them fully.
        if (GetBonesPerVertexCount() != 1)
            slotType |= kScaleNonUniform;
        slot->m_TransformType = static_cast<SInt16>(slotType);
        slot->m_InvScale = 1.0f;
    }
    if (flags & kSlotBoundsDirty)
        slot->m_LocalAABB = m_AABB;
}

void SkinnedMeshRenderer::Render(int subsetIndex, const Vorlex::ChannelAssigns& channels)
{
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || mesh->GetSkin().empty() || mesh->GetIndexBuffer().empty())
        return;
    const UInt32 wanted = channels.GetSourceMap();
    // Skins again only if a wanted channel was never prepared. With vertex and normal prepared, a
    // pass wanting vertex alone reuses the buffer, while one adding a uv triggers a skin. Channels
    // the mesh lacks are recorded as prepared too, so they do not force a skin at every draw.
    if ((wanted & ~m_ChannelsInSource) != 0 || m_SkinBeforeRender || m_MeshWasModified)
        UpdateSkinImmediate(wanted);
    if (m_VBO == nullptr)
        return;
    DrawUtil::DrawVBOMeshRaw(*m_VBO, *mesh, channels, subsetIndex, m_MissingChannels,
                             static_cast<int>(m_ChannelsInSource & ~m_MissingChannels));
}

// ---- settings -----------------------------------------------------------------------------------------

void SkinnedMeshRenderer::SetMesh(Mesh* mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool update)
{
    m_UpdateWhenOffscreen = update;
    UpdateManagerState(IsActive());
}

int SkinnedMeshRenderer::GetBonesPerVertexCount() const
{
    if (m_Quality != 0)
        return m_Quality;
    const QualitySettings* settings = GetQualitySettings();
    return settings != nullptr ? settings->GetCurrent().blendWeights : 1;
}

// ---- skinning -----------------------------------------------------------------------------------------

void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh;
    // Setting the same mesh again costs nothing and leaves the bounds valid.
    if (mesh == m_CachedMesh)
        return;
    m_CachedMesh = mesh;
    m_MeshWasModified = true;
    m_DirtyAABB = true;
    // The node sits in one mesh's user list at a time, so it leaves the old list even when the new
    // mesh is null.
    m_MeshNode.RemoveFromList();
    if (mesh == nullptr)
        return;
    mesh->AddObjectUser(m_MeshNode);
    // A non-persistent renderer gets its bounds at once; this query skins because the box was just
    // marked dirty. A persistent one stays dirty until a later query or skin.
    if (!IsPersistent())
    {
        AABB box;
        GetLocalAABB(box);
    }
}

void SkinnedMeshRenderer::UpdateManagerState(bool active)
{
    m_Active = active;
    // A hidden renderer that is not skinned off screen still joins while its bounds are dirty, and
    // drops out once one skin has computed them.
    const bool member = active && (m_UpdateWhenOffscreen || m_Visible || m_DirtyAABB) && GetEnabled();
    if (member == m_ActiveNode.IsInList())
        return;
    if (member)
        ActiveSkinnedMeshes().push_back(m_ActiveNode);
    else
        m_ActiveNode.RemoveFromList();
}

bool SkinnedMeshRenderer::AbandonSkin()
{
    // The dirty flag is not changed here, so bounds that were still due are tried again at the
    // next query.
    m_AABB = kZeroBounds;
    return false;
}

bool SkinnedMeshRenderer::UpdateSkinBeforeParallel(UInt32 requiredChannels, SkinMeshInfo& info)
{
    // Cleared before the checks that can abandon the skin, so this flag alone does not make every
    // later draw retry.
    m_SkinBeforeRender = false;
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || mesh->GetSkin().empty() || mesh->GetIndexBuffer().empty())
        return AbandonSkin();

    const UInt32 channels = requiredChannels | m_ChannelsInSource;
    // With no channels requested yet, nothing is copied and the modified flag stays set for the
    // first skin that has some.
    if (channels != 0 && m_VBO != nullptr &&
        (m_MeshWasModified || channels != m_ChannelsInSource || m_VBO->IsVertexBufferLost()))
    {
        m_MeshWasModified = false;
        m_ChannelsInSource = channels;
        mesh->CopyToVBO(channels, m_MissingChannels, *m_VBO);
        // Keeps an undeformed copy of the vertices. The skin overwrites the buffer, so reading its
        // input from there would deform vertices that were already deformed.
        VertexBufferData data;
        UInt32 unavailable = 0;
        mesh->GetVertexBufferData(data, channels, channels, unavailable);
        const size_t size = CalculateVertexBufferSize(data);
        if (size > m_SourceData.size())
            m_SourceData.resize(size);
        m_SourceStride = CopyVertexDataIntoStridedBuffer(data, m_SourceData.data());
    }

    const int boneCount = static_cast<int>(m_Bones.size());
    // Owned by this method until it returns true, then by the caller through info.boneMatrices.
    // Each abandoning exit below must free it.
    Matrix4x4f* boneMatrices = boneCount > 0 ? new Matrix4x4f[boneCount] : nullptr;
    bool anyBone = false;
    for (int i = 0; i < boneCount; ++i)
    {
        // An unresolved bone gets the identity, which keeps matrix i paired with bind pose i.
        if (Transform* bone = m_Bones[i])
        {
            boneMatrices[i] = bone->GetLocalToWorldMatrix();
            anyBone = true;
        }
        else
            boneMatrices[i].SetIdentity();
    }
    if (!anyBone)
    {
        delete[] boneMatrices;
        return AbandonSkin();
    }

    info.bonesPerVertex = GetBonesPerVertexCount();
    info.rootMatrix = QueryComponent<Transform>()->GetWorldToLocalMatrixNoScale();
    info.boneMatrices = boneMatrices;
    info.bindPoses = mesh->GetBindposes().empty() ? nullptr : mesh->GetBindposes().data();
    info.boneCount = boneCount;
    // Matrices and bind poses are paired by index: 20 bones with 19 poses would leave the last
    // bone without one.
    if (boneCount != static_cast<int>(mesh->GetBindposes().size()))
    {
        ErrorStringObject("Number of bind poses doesn't match number of bones in skinned mesh.",
                          GetInstanceID());
        delete[] boneMatrices;
        info.boneMatrices = nullptr;
        return AbandonSkin();
    }

    const UInt32 skinned = m_ChannelsInSource & ~m_MissingChannels;
    info.vertexCount = static_cast<int>(mesh->GetVertexCount());
    if (skinned != 0 && m_VBO != nullptr)
    {
        VertexBufferData mapped;
        if (!m_VBO->MapVertexBuffer(mapped))
        {
            delete[] boneMatrices;
            info.boneMatrices = nullptr;
            return AbandonSkin();
        }
        // Sums channel sizes in channel order. Each offset is taken before its own channel is
        // added, so it is also defined when that channel is absent.
        int normalOffset = 0, tangentOffset = 0, total = 0;
        for (int channel = 0; channel < kShaderChannelCount; ++channel)
        {
            if (channel == kShaderChannelNormal)
                normalOffset = total;
            if (channel == kShaderChannelTangent)
                tangentOffset = total;
            if (skinned & (1u << channel))
                total += VBO::GetChannelByteSize(channel);
        }
        info.outVertices = mapped.channel[kShaderChannelVertex];
        info.inVertices = m_SourceData.data();
        info.inStride = info.outStride = m_SourceStride;
        info.outputIsVBO = true;
        info.normalOffset = normalOffset;
        info.tangentOffset = tangentOffset;
        // The copied range is what follows the position, minus normal and tangent; the tangent
        // must therefore come last. With position 12, normal 12, uv 8 and tangent 16 bytes, total
        // is 48 and normalOffset 12: the range starts as offset 12, size 36, becomes 24 and 24
        // after the normal, then size 8 after the tangent, which is the uv.
        info.copyOffset = normalOffset;
        info.copySize = total - normalOffset;
        info.skinNormals = (skinned & VERTEX_FORMAT_NORMAL) != 0;
        if (info.skinNormals)
        {
            info.copyOffset += 12;
            info.copySize -= 12;
        }
        info.skinTangents = (skinned & VERTEX_FORMAT_TANGENT) != 0;
        if (info.skinTangents)
            info.copySize -= 16;
    }
    else
    {
        // Positions only, into scratch memory: this skin serves the bounds alone.
        info.inVertices = mesh->GetVertices().data();
        // Three floats per vertex, so 100 vertices take 1200 bytes. UpdateSkinImmediate frees it,
        // recognising it by outputIsVBO being false.
        info.outVertices = std::malloc(static_cast<size_t>(info.vertexCount) * 12);
        info.inStride = info.outStride = 12;
        info.outputIsVBO = false;
    }

    // The record format depends on the bone count, so influences and bonesPerVertex must come from
    // the same value.
    info.influences = mesh->GetSkinInfluence(info.bonesPerVertex);
    if (m_DirtyAABB || m_UpdateWhenOffscreen)
    {
        info.outBounds = &m_AABB;
        // Clearing the flag can end membership, so the call below may unlink this renderer while
        // the frame walk is running.
        m_DirtyAABB = false;
        UpdateManagerState(IsActive());
    }
    info.renderer = this;
    return true;
}

void SkinnedMeshRenderer::UpdateSkinAfterParallel(SkinMeshInfo& info)
{
    if (info.outputIsVBO && m_VBO != nullptr && m_VBO->IsVertexBufferMapped())
        m_VBO->UnmapVertexBuffer();
    // Bounds are announced only after the deformation has written m_AABB.
    if (info.outBounds != nullptr)
        BoundsChanged();
}

void SkinnedMeshRenderer::UpdateSkinImmediate(UInt32 requiredChannels)
{
    SkinMeshInfo info;
    // An abandoned skin has already released its matrices, so there is nothing to free here.
    if (!UpdateSkinBeforeParallel(requiredChannels, info))
        return;
    DeformSkinnedMesh(info);
    UpdateSkinAfterParallel(info);
    delete[] info.boneMatrices;
    // Only scratch output is freed; otherwise the address belongs to the vertex buffer.
    if (!info.outputIsVBO)
        std::free(info.outVertices);
}

void SkinnedMeshRenderer::UpdateAllSkinnedMeshes()
{
    List<ListNode<SkinnedMeshRenderer>>& active = ActiveSkinnedMeshes();
    for (auto it = active.begin(); it != active.end();)
    {
        // Skinning may unlink this renderer: step past it first.
        SkinnedMeshRenderer& renderer = **it;
        ++it;
        // Before any draw has asked for channels this is 0, and the skin computes positions for
        // the bounds alone.
        renderer.UpdateSkinImmediate(renderer.m_ChannelsInSource);
    }
}
