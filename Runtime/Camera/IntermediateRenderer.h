// Runtime/Camera/IntermediateRenderer.h
// `IntermediateRenderer`: a one-frame renderer of a mesh, a matrix and a material (scripts' drawing
// calls make them). It carries its own scene slot, is queued for one camera (drawn by that camera's
// next render, then destroyed) or for all cameras (drawn by every camera of the frame, destroyed after
// them), and is culled and drawn by the render loop like any renderer. Allocated from a fixed-block
// pool. A deleted mesh makes it draw nothing. Main thread only.
#pragma once
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Materials/Material.h"
#include <vector>

class Camera;
class Mesh;

class IntermediateRenderer : public BaseRenderer
{
public:
    // A sub-mesh index outside the mesh becomes 0; a layer above 31 becomes 0.
    IntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, Quelt::Material* material, int layer,
                         bool castShadows, bool receiveShadows, int subMeshIndex);
    ~IntermediateRenderer() override;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    void Render(int subsetIndex, const Vorlex::ChannelAssigns& channels) override;
    bool BeforeRender(int materialIndex) override;
    bool HasPropertiesToApply() const override { return m_HasProperties; }
    void GetRenderData(Vector3f& position, Quaternionf& rotation) override;
    void GetRenderData(Matrix4x4f& world, Matrix4x4f& inverse) override;
    void GetObjectToWorldMatrix(Matrix4x4f& matrix) override { matrix = m_Matrix; }
    void GetWorldAABB(AABB& box) override;
    void GetLocalAABB(AABB& box) override;
    void FillSceneInfo(SceneSlot* slot, int flags) override;
    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    Quelt::Material* GetMaterial(int) const override { return m_Material; }

    int GetLayerMask() const { return 1 << m_Layer; }
    Mesh* GetMesh() const { return m_Mesh; }
    int GetSubMeshIndex() const { return m_SubMeshIndex; }
    // The managed layer copies a property block in; it is applied before drawing.
    void SetPropertyBlock(const MaterialPropertyBlock& block);
    // Mesh notices (through the mesh hooks).
    void OnMeshDeleted();

private:
    SceneSlot m_Slot;
    Matrix4x4f m_Matrix;
    Mesh* m_Mesh;
    ListNode<IntermediateRenderer> m_MeshUserNode{this};
    PPtr<Quelt::Material> m_Material;
    int m_SubMeshIndex;
    int m_Layer;
    MaterialPropertyBlock m_Properties;
    bool m_HasProperties = false;
};

// Queues the renderer for the camera, or for every camera when null; the list takes ownership.
void AddIntermediateRenderer(IntermediateRenderer* renderer, Camera* camera);
// Destroys the renderers at positions `first` and above and shrinks the list to `first` entries.
void ClearIntermediateRendererList(std::vector<IntermediateRenderer*>& renderers, size_t first);
// The mesh's entries of the mesh hooks (get, change, set).
void InstallIntermediateRendererMeshHooks();
