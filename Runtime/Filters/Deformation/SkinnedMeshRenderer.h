// Runtime/Filters/Deformation/SkinnedMeshRenderer.h
// `SkinnedMeshRenderer` (class 137): draws a mesh whose vertices follow bone transforms. Once per frame
// (UpdateAllSkinnedMeshes, from the frame loop before the cameras) and again on demand before a draw
// or a bounds query, it deforms the mesh on the CPU (DeformSkinnedMesh) into a vertex buffer of its
// own and draws from that buffer.
//
// Only renderers in the active list are skinned by the frame walk: those that are active, enabled and
// visible (or skinned off screen, or whose bounds are dirty). The channels skinned are the union of
// what the renderer's passes have asked for; they never shrink.
//
// Bounds: the skinned positions are in the renderer's local space without scale, so the world box is
// the local box rotated and moved by the transform, never scaled. They are recomputed only at the first
// skin after construction or a mesh change, and at every skin while skinned off screen.
//
// A skin is abandoned (bounds zero, buffer left as it was) without a mesh, bone influences, index data
// or any resolvable bone, and when the bind-pose count differs from the bone count (logged each time).
// Main thread only.
#pragma once
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Deformation/Skinning.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include <vector>

class VBO;

class SkinnedMeshRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(SkinnedMeshRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE(SkinnedMeshRenderer)
public:
    SkinnedMeshRenderer(BaseAllocator* allocator, ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;
    static void InitializeClass();
    static void CleanupClass() {}

    // ---- component and renderer ----
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Deactivate(Quelt::DeactivateOperation operation) override;
    void UpdateRenderer() override;
    void GetLocalAABB(AABB& box) override;
    void GetWorldAABB(AABB& box) override;
    void FillSceneInfo(SceneSlot* slot, int flags) override;
    void Render(int subsetIndex, const Vorlex::ChannelAssigns& channels) override;
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;

    // ---- settings ----
    Mesh* GetMesh() const { return m_Mesh; }
    void SetMesh(Mesh* mesh);
    const std::vector<PPtr<Transform>>& GetBones() const { return m_Bones; }
    void SetBones(const std::vector<PPtr<Transform>>& bones) { m_Bones = bones; }
    int GetQuality() const { return m_Quality; }
    void SetQuality(int quality) { m_Quality = quality; }
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool update);
    // m_Quality when set, else the current quality level's blend weights (1 without quality settings).
    int GetBonesPerVertexCount() const;

    // ---- skinning ----
    void UpdateCachedMesh();
    // Joins or leaves the active list by the rule above, `active` being the component's activity.
    void UpdateManagerState(bool active);
    bool IsSkinnedThisFrame() const { return m_ActiveNode.IsInList(); }
    // Prepares one skin into `info`; false when it was abandoned.
    bool UpdateSkinBeforeParallel(UInt32 requiredChannels, SkinMeshInfo& info);
    void UpdateSkinAfterParallel(SkinMeshInfo& info);
    void UpdateSkinImmediate(UInt32 requiredChannels);
    UInt32 GetChannelsInSource() const { return m_ChannelsInSource; }

    // Skins every renderer of the active list with the channels it has prepared (once per frame).
    static void UpdateAllSkinnedMeshes();

private:
    void OnDidDeleteMesh() { m_CachedMesh = nullptr; }
    void OnDidModifyMesh() { m_MeshWasModified = true; }
    // Sets the bounds to zero and answers false: the end of an abandoned skin.
    bool AbandonSkin();

    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh = nullptr;
    std::vector<PPtr<Transform>> m_Bones;
    AABB m_AABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    int m_Quality = 0;
    bool m_UpdateWhenOffscreen = false;
    bool m_DirtyAABB = true;
    bool m_Visible = false;
    bool m_MeshWasModified = false;
    bool m_SkinBeforeRender = false;
    bool m_Active = false; // the activity last handed to UpdateManagerState
    VBO* m_VBO = nullptr;
    std::vector<UInt8> m_SourceData;
    int m_SourceStride = 0;
    UInt32 m_ChannelsInSource = 0;
    UInt32 m_MissingChannels = 0;
    ListNode<Object> m_MeshNode{this};
    ListNode<SkinnedMeshRenderer> m_ActiveNode{this};
};

template <class TransferFunction> void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferSetVersion(transfer, 2);
    transfer.Transfer(m_Quality, "m_Quality", kSimpleFieldFlag);
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen", kSimpleFieldFlag);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh", 0);
    transfer.Transfer(m_Bones, "m_Bones", kHintBit0);
}
