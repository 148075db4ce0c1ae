// Runtime/Filters/Mesh/MeshRenderer.h
// `MeshRenderer` (class 23): draws the mesh its game object's mesh filter hands it, one sub-mesh per
// material. It joins the mesh's users (edits and deletion reach it), draws a pre-scaled copy of the
// mesh while its transform scales non-uniformly (the render loop draws with the scale-free matrix),
// and may carry a property block applied before each material draws. RenderMultiple is the batcher's
// back end (dynamic and static batching of consecutive draws). Main thread only.
#pragma once
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include <memory>

// `mesh` and `staticBatchIndex` are the renderer's GetMeshUsedForRendering() and GetStaticBatchIndex()
// when the instance was listed: the batcher reads them here instead of in the renderer.
struct MeshInstanceData
{
    Matrix4x4f matrix;
    class MeshRenderer* renderer;
    int subsetIndex;
    int transformType;
    Mesh* mesh;
    int staticBatchIndex;
};

class MeshRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(MeshRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE(MeshRenderer)
public:
    MeshRenderer(BaseAllocator* allocator, ObjectCreationMode mode);
    ~MeshRenderer() override;
    static void InitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Render(int subsetIndex, const Vorlex::ChannelAssigns& channels) override;
    bool BeforeRender(int materialIndex) override;
    bool HasPropertiesToApply() const override { return m_CustomProperties != nullptr; }
    void GetLocalAABB(AABB& box) override;
    int GetStaticBatchIndex() const override;
    void TransformChanged(int changeMask) override;

    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    void UpdateCachedMesh();
    // The cached mesh, or its pre-scaled copy while the transform scales non-uniformly.
    Mesh* GetMeshUsedForRendering();
    // Created empty on first call; owned.
    MaterialPropertyBlock* GetPropertyBlock();

    // Draws consecutive instances, joining what can be joined (one channel assignment for all).
    static void RenderMultiple(const MeshInstanceData* instances, int count,
                               const Vorlex::ChannelAssigns& channels);

private:
    struct ScaledMeshData
    {
        Matrix4x4f matrix;
        PPtr<Mesh> mesh; // hidden; a script can find and destroy it
    };
    void DestroyScaledMesh();
    void OnDidModifyMesh();
    void OnDidDeleteMesh();
    void OnDidModifyBounds();

    ListNode<Object> m_MeshNode{this};
    Mesh* m_CachedMesh = nullptr;
    PPtr<Mesh> m_Mesh;
    std::unique_ptr<MaterialPropertyBlock> m_CustomProperties;
    ScaledMeshData* m_ScaledMesh = nullptr;
    bool m_TransformDirty = true;
    bool m_MeshWasModified = false;
};

// Only the renderer's fields: the filter hands the mesh over at every load.
template <class TransferFunction> void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
