/*
 * Queues mesh draws that share a channel assignment and issues them together, with helpers that
 * set the world matrix and merge sub-mesh geometry. BatchRenderer::Add queues a mesh, and Flush
 * draws the queue when the channels change or when a caller asks, so queued meshes stay undrawn
 * until then. For merging, CombineBuffer joins indices unchanged, while
 * TransformSubmeshToWorldSpace also transforms vertices and rebases the indices to match.
 */
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Filters/Deformation/VectorSkinning.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Math/TransformType.h"
#include "Runtime/Utilities/LogAssert.h"
#include <cstdio>

void GLSetupMatrix(const Matrix4x4f& matrix, int transformType)
{
    if (device == nullptr)
        return;
    device->SetWorldMatrix(matrix.GetPtr());
    // Non-uniform scale is tested first, so it gets full normalization even if the uniform bit is
    // set too. The negative-scale bit is passed separately because mirroring reverses triangle
    // winding.
    NormalizationMode mode = kNormalizationDisabled;
    if (transformType & kScaleNonUniform)
        mode = kNormalizationFull;
    else if (transformType & kScaleUniform)
        mode = kNormalizationScale;
    device->SetNormalizationBackface(mode, (transformType & kScaleNegative) != 0);
}

void GLSetupMatrixFromTransform(Transform& transform)
{
    Matrix4x4f matrix;
    float scale;
    // The matrix comes back without non-uniform scale, and the type tells GLSetupMatrix which
    // normalization to use.
    const TransformType type = transform.CalculateTransformMatrixDisableNonUniformScale(matrix, scale);
    GLSetupMatrix(matrix, type);
}

void BatchRenderer::Add(BaseRenderer& renderer, RendererType type, Mesh* mesh, int staticBatchIndex,
                        int subsetIndex, const Vorlex::ChannelAssigns* channels, const Matrix4x4f& matrix,
                        int transformType)
{
    // This must run before m_Channels is replaced, because Flush draws the queued meshes with the
    // old assignment.
    if (channels != m_Channels)
        Flush();
    m_Channels = channels;
    const bool positionTexGen = device != nullptr && device->IsPositionRequiredForTexGen();
    // These draws cannot wait in the queue: texture generation needs the object's own positions,
    // and only mesh renderers can be joined.
    if (positionTexGen || type != kRendererMesh)
    {
        GLSetupMatrix(matrix, transformType);
        renderer.Render(subsetIndex, *channels);
        return;
    }
    // The cast relies on the type test above. The renderer, mesh and channels must stay alive
    // until the next Flush.
    m_Instances.push_back(MeshInstanceData{matrix, static_cast<MeshRenderer*>(&renderer), subsetIndex,
                                           transformType, mesh, staticBatchIndex});
}

void BatchRenderer::Flush()
{
    // A single mesh is drawn directly with its own matrix, avoiding the multiple-instance path.
    if (m_Instances.size() == 1)
    {
        const MeshInstanceData& only = m_Instances.front();
        GLSetupMatrix(only.matrix, only.transformType);
        only.renderer->Render(only.subsetIndex, *m_Channels);
    }
    else if (m_Instances.size() > 1)
        MeshRenderer::RenderMultiple(m_Instances.data(), static_cast<int>(m_Instances.size()), *m_Channels);
    m_Instances.clear();
    m_Channels = nullptr;
}

CombineBuffer gCombineBuffer;

void CombineBuffer::Init()
{
    // Sized once; later calls keep the allocation and its contents.
    if (indices.empty())
        indices.resize(kCapacityBytes / sizeof(UInt16));
}

// Appends one sub-mesh's indices and answers its vertex count. Values are copied without rebasing,
// so the joined sub-meshes must index the same vertices. A strip may need three entries beyond its
// own indices.
int CombineBuffer::Add(const SubMesh& subMesh, const UInt16* indexData)
{
    const UInt16* source = indexData + subMesh.firstByte / sizeof(UInt16);
    const int n = static_cast<int>(subMesh.indexCount);
    const bool strip = subMesh.isTriStrip != 0;
    if (strip && count > 0 && n > 0)
    {
        // Repeating the last old index and the first new one creates zero-area triangles that link
        // the two strips without drawing anything between them.
        indices[count] = indices[count - 1];
        indices[count + 1] = source[0];
        count += 2;
    }
    for (int i = 0; i < n; ++i)
        indices[count++] = source[i];
    // Padding to an even length keeps the next strip's winding correct. Five indices appended to a
    // non-empty strip take 2 + 5 + 1 = 8 entries.
    if (strip && (n & 1) != 0)
    {
        indices[count] = indices[count - 1];
        ++count;
    }
    return static_cast<int>(subMesh.vertexCount);
}

// Appends one sub-mesh to the caller's output and advances the four cursors past it. If a buffer
// is unavailable or cannot be mapped, it returns with the cursors unchanged.
void TransformSubmeshToWorldSpace(UInt8*& vertexOut, UInt16*& indexOut, int& vertexBase, int& indexCount,
                                  const Matrix4x4f& matrix, Mesh& mesh, const SubMesh& subMesh,
                                  const Vorlex::ChannelAssigns& channels, int stride)
{
    const UInt32 needed = channels.GetSourceMap();
    UInt32 unavailable = 0;
    VBO* vbo = mesh.GetSharedVBO(needed, unavailable);
    if (vbo == nullptr)
        return;
    VertexBufferData vertices, indices;
    if (!vbo->MapVertexBufferReadOnly(vertices))
        return;
    if (!vbo->MapIndexBufferReadOnly(indices))
    {
        // The vertex buffer is already mapped here, so it must be released before leaving.
        vbo->UnmapVertexBuffer();
        return;
    }

    // Moves indices from the mesh's numbering to the output's. With firstVertex 100 and vertexBase
    // 40 the offset is -60, so index 103 becomes 43.
    const int offset = vertexBase - static_cast<int>(subMesh.firstVertex);
    const UInt16* source = indices.indices + subMesh.firstByte / sizeof(UInt16);
    const int n = static_cast<int>(subMesh.indexCount);
    const bool strip = subMesh.isTriStrip != 0;
    int written = 0;
    if (strip && indexCount > 0 && n > 0)
    {
        // Reads the index written just before the cursor, so indexOut must continue the same array
        // between calls. That value is already rebased; the new strip's first index still needs
        // the offset.
        indexOut[0] = indexOut[-1];
        indexOut[1] = static_cast<UInt16>(source[0] + offset);
        written = 2;
    }
    for (int i = 0; i < n; ++i)
        indexOut[written++] = static_cast<UInt16>(source[i] + offset);
    if (strip && (n & 1) != 0)
    {
        indexOut[written] = indexOut[written - 1];
        ++written;
    }

    const UInt8* inputs[kShaderChannelCount] = {};
    int sourceStride = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if ((needed & (1u << channel)) == 0)
            continue;
        // A missing channel is reported and its input stays null.
        if (vertices.channel[channel] == nullptr)
        {
            printf_console("chns: %d req: %d\n", 1 << channel, static_cast<int>(needed));
            continue;
        }
        // A stride of zero means tightly packed, so the channel's own size is used.
        const int channelStride = vertices.channelStrides[channel] != 0 ? vertices.channelStrides[channel]
                                                                        : VBO::GetChannelByteSize(channel);
        inputs[channel] = static_cast<const UInt8*>(vertices.channel[channel]) +
                          static_cast<size_t>(subMesh.firstVertex) * channelStride;
        // The transform takes a single source stride, and the position channel supplies it.
        if (channel == kShaderChannelVertex)
            sourceStride = channelStride;
    }
    const UInt32 count = subMesh.vertexCount;
    if (inputs[kShaderChannelVertex] != nullptr)
        TransformVerticesStridedARM(inputs[kShaderChannelVertex], inputs[kShaderChannelNormal],
                                    inputs[kShaderChannelColor], inputs[kShaderChannelTexCoord0],
                                    inputs[kShaderChannelTexCoord1], inputs[kShaderChannelTangent], vertexOut,
                                    matrix, count, static_cast<UInt32>(sourceStride));
    vbo->UnmapIndexBuffer();
    vbo->UnmapVertexBuffer();

    // The output stride applies here, not the source one: 10 vertices at stride 24 move vertexOut
    // by 240 bytes and vertexBase by 10.
    vertexOut += static_cast<size_t>(stride) * count;
    indexOut += written;
    indexCount += written;
    vertexBase += static_cast<int>(count);
}
