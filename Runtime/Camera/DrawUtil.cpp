#include "Runtime/Camera/DrawUtil.h"
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/VBO.h"
#include <algorithm>

namespace DrawUtil
{
void DrawVBOMeshRaw(VBO& vbo, Mesh& mesh, const Vorlex::ChannelAssigns& channels, int subMeshIndex,
                    uint32_t unavailableChannels, int channelMask)
{
    const unsigned subMeshCount = mesh.GetSubMeshCount();
    // Clamping into an empty list would read a sub-mesh that does not exist.
    if (subMeshCount == 0)
        return;
    const int index = std::clamp(subMeshIndex, 0, static_cast<int>(subMeshCount) - 1);
    const SubMesh& subMesh = mesh.GetSubMeshes()[index];
    const uint32_t held =
        channelMask == -1 ? mesh.GetAvailableChannels() : static_cast<uint32_t>(channelMask);
    const uint32_t unavailable = unavailableChannels | (channels.GetSourceMap() & ~held);
    vbo.Draw(channels, subMesh.firstByte, subMesh.indexCount, static_cast<int>(subMesh.isTriStrip),
             subMesh.triangleCount, subMesh.firstVertex, subMesh.vertexCount, unavailable, 0);
}

void DrawMeshRaw(const Vorlex::ChannelAssigns& channels, Mesh& mesh, int subMeshIndex)
{
    if (mesh.GetSubMeshCount() == 0)
        return;
    uint32_t unavailable = 0;
    VBO* vbo = mesh.GetSharedVBO(channels.GetSourceMap(), unavailable);
    if (vbo != nullptr)
        DrawVBOMeshRaw(*vbo, mesh, channels, subMeshIndex, unavailable, -1);
}

void DrawMesh(const Vorlex::ChannelAssigns& channels, Mesh& mesh, const Vector3f& position,
              const Quaternionf& rotation, int subMeshIndex)
{
    Matrix4x4f matrix;
    matrix.SetTR(position, rotation);
    GLSetupMatrix(matrix, kScaleIdentity);
    DrawMeshRaw(channels, mesh, subMeshIndex);
}

void DrawMesh(const Vorlex::ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex)
{
    // A script's matrix may scale in any way, and mirror.
    const float m[3][3] = {{matrix.Get(0, 0), matrix.Get(0, 1), matrix.Get(0, 2)},
                           {matrix.Get(1, 0), matrix.Get(1, 1), matrix.Get(1, 2)},
                           {matrix.Get(2, 0), matrix.Get(2, 1), matrix.Get(2, 2)}};
    const float determinant = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                              m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                              m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    GLSetupMatrix(matrix, determinant < 0 ? kScaleNonUniform | kScaleNegative : kScaleNonUniform);
    DrawMeshRaw(channels, mesh, subMeshIndex);
}
} // namespace DrawUtil
