// Runtime/Camera/BatchRenderer.h
// Collects consecutive mesh-renderer draws that share one channel assignment and draws them together
// when the pass changes (MeshRenderer::RenderMultiple joins what it can). Other renderers, and every
// draw while the device generates texture coordinates from positions, are drawn at once. Also the
// small matrix set-up every drawing path uses. Main thread only.
#pragma once
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include <vector>

// Loads the matrix as the device world matrix; normals are rescaled for a uniform scale (type bit 2),
// fully normalized for a non-uniform one (bit 4), and faces flipped for a mirroring one (bit 8).
void GLSetupMatrix(const Matrix4x4f& matrix, int transformType);
// The transform's world matrix without non-uniform scale, through GLSetupMatrix.
void GLSetupMatrixFromTransform(Transform& transform);

// The shared index buffer static batches are joined in (12288 16-bit indices, allocated once).
struct CombineBuffer
{
    static constexpr int kCapacityBytes = 0x6000;
    void Init();
    // Appends the sub-mesh's indices from `indexData`: strips are joined to earlier ones by two
    // degenerate indices and padded to an even count. Answers the sub-mesh's vertex count. The caller
    // keeps twice the held count below the capacity in bytes.
    int Add(const SubMesh& subMesh, const UInt16* indexData);

    std::vector<UInt16> indices;
    int count = 0;
};
extern CombineBuffer gCombineBuffer;

// Writes the sub-mesh's needed channels transformed into world space at `vertexOut` (positions,
// normals and tangents through `matrix`, the rest copied) and its indices rebased onto `vertexBase`
// at `indexOut` (strips joined as above); advances both, the index count and the vertex base.
void TransformSubmeshToWorldSpace(UInt8*& vertexOut, UInt16*& indexOut, int& vertexBase, int& indexCount,
                                  const Matrix4x4f& matrix, Mesh& mesh, const SubMesh& subMesh,
                                  const Vorlex::ChannelAssigns& channels, int stride);

class BatchRenderer
{
public:
    BatchRenderer() { m_Instances.reserve(128); }
    // `type` is the renderer's type; `mesh` and `staticBatchIndex` are a mesh renderer's, as
    // MeshInstanceData holds them (the caller read them from the renderer).
    void Add(BaseRenderer& renderer, RendererType type, Mesh* mesh, int staticBatchIndex, int subsetIndex,
             const Vorlex::ChannelAssigns* channels, const Matrix4x4f& matrix, int transformType);
    void Flush();

private:
    std::vector<MeshInstanceData> m_Instances;
    const Vorlex::ChannelAssigns* m_Channels = nullptr;
};
