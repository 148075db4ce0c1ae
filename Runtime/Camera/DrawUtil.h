// Runtime/Camera/DrawUtil.h
// Immediate drawing of one sub-mesh of a mesh through its device vertex buffer, with whatever
// matrices and pass the device holds (renderers, one-frame renderers and the GUI use it).
// A mesh without sub-meshes, without index data or without a device draws nothing. Main thread only.
#pragma once
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include <cstdint>

class Mesh;
class VBO;

namespace DrawUtil
{
// Draws sub-mesh `subMeshIndex` (clamped to the last one) of `mesh` from `vbo` with the channel
// assignment. `unavailableChannels` are channels the buffer lacks; `channelMask` the channels it
// holds (-1: the mesh's available channels): wanted channels outside it are reported unavailable too.
void DrawVBOMeshRaw(VBO& vbo, Mesh& mesh, const Vorlex::ChannelAssigns& channels, int subMeshIndex,
                    uint32_t unavailableChannels, int channelMask);
// Takes the mesh's shared buffer holding the channels the assignment reads and draws the sub-mesh.
void DrawMeshRaw(const Vorlex::ChannelAssigns& channels, Mesh& mesh, int subMeshIndex);
// The same placed at a position and rotation, or by a matrix (a uniform scale: normals are rescaled),
// seen by the current camera when one renders; sub-mesh -1 draws every sub-mesh. The device's view and
// world matrices are the same afterwards.
void DrawMesh(const Vorlex::ChannelAssigns& channels, Mesh& mesh, const Vector3f& position,
              const Quaternionf& rotation, int subMeshIndex);
void DrawMesh(const Vorlex::ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex);
} // namespace DrawUtil
