/*
 * Draws sub-meshes from a mesh's shared vertex buffer. DrawMesh builds or takes a world matrix,
 * DrawMeshWithMatrix loads it with the camera's view, DrawMeshRaw finds the buffer, and
 * DrawVBOMeshRaw issues the draw. The two raw functions leave the device's matrices as they find
 * them.
 */
#include "Runtime/Camera/DrawUtil.h"
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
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
    // With 3 sub-meshes, 7 becomes 2 and -1 becomes 0, so -1 means "every sub-mesh" only in
    // DrawMeshWithMatrix.
    const int index = std::clamp(subMeshIndex, 0, static_cast<int>(subMeshCount) - 1);
    const SubMesh& subMesh = mesh.GetSubMeshes()[index];
    const uint32_t held =
        channelMask == -1 ? mesh.GetAvailableChannels() : static_cast<uint32_t>(channelMask);
    // Adds the channels that are wanted but not held: a source map of 1011 against held 0011 adds
    // 1000.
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

namespace
{
// Draws with `world` as the world matrix and the current camera's view (when a camera renders); the
// device's view and world matrices are put back afterwards. Index -1 draws every sub-mesh in order.
void DrawMeshWithMatrix(const Vorlex::ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& world,
                        int transformType, int subMeshIndex)
{
    if (device == nullptr)
        return;
    const Matrix4x4f savedView = device->GetViewMatrix();
    const Matrix4x4f savedWorld = device->GetWorldMatrix();
    RenderManager* manager = GetRenderManager();
    // The view goes in before the world matrix, because loading a view resets the world matrix;
    // the restore below keeps the same order.
    if (Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr)
        device->SetViewMatrix(camera->GetWorldToCameraMatrix().GetPtr());
    GLSetupMatrix(world, transformType);
    if (subMeshIndex == -1)
    {
        for (unsigned i = 0; i < mesh.GetSubMeshCount(); ++i)
            DrawMeshRaw(channels, mesh, static_cast<int>(i));
    }
    else
        DrawMeshRaw(channels, mesh, subMeshIndex);
    device->SetViewMatrix(savedView.GetPtr());
    device->SetWorldMatrix(savedWorld.GetPtr());
}
} // namespace

void DrawMesh(const Vorlex::ChannelAssigns& channels, Mesh& mesh, const Vector3f& position,
              const Quaternionf& rotation, int subMeshIndex)
{
    Matrix4x4f world;
    // Position and rotation leave lengths unchanged, hence kScaleIdentity below; the matrix
    // overload passes kScaleUniform because its matrix may scale.
    world.SetTR(position, rotation);
    DrawMeshWithMatrix(channels, mesh, world, kScaleIdentity, subMeshIndex);
}

void DrawMesh(const Vorlex::ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex)
{
    DrawMeshWithMatrix(channels, mesh, matrix, kScaleUniform, subMeshIndex);
}
} // namespace DrawUtil
