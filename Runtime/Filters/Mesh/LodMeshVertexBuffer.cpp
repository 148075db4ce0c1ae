// The mesh's device vertex buffer: describing the channels, and uploading only what changed.
#include "Runtime/Filters/Mesh/LodMesh.h"

#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

namespace
{
// An empty vector's data() need not be null, so emptiness is turned into null explicitly; supply
// tells a missing channel by that null.
template <class Array> void* ChannelData(Array& array)
{
    return array.empty() ? nullptr : static_cast<void*>(array.data());
}
} // namespace

// Fills in pointers to the mesh's own arrays without copying them, so the result must be used
// before those arrays change. Requested channels with no data are reported as bits in unavailable,
// except for positions, which are just left null.
int Mesh::GetVertexBufferData(VertexBufferData& data, UInt32 channels, UInt32, UInt32& unavailable)
{
    data = VertexBufferData();
    unavailable = 0;
    data.indices = reinterpret_cast<uint16_t*>(m_IndexBuffer.empty() ? nullptr : m_IndexBuffer.data());
    data.indexField = GetIndexSize();
    data.indexCount = GetTotalndexCount();

    if (channels & VERTEX_FORMAT_VERTEX)
        data.channel[kShaderChannelVertex] = ChannelData(m_Vertices);
    // Strides are in bytes: 16 for a four-float tangent, 12 for a normal, 8 for a UV pair, 4 for a
    // packed color.
    auto supply = [&](UInt32 mask, ShaderChannel channel, void* source, uint16_t stride)
    {
        if (!(channels & mask))
            return;
        if (source == nullptr)
            unavailable |= mask;
        else
        {
            data.channel[channel] = source;
            data.channelStrides[channel] = stride;
        }
    };
    supply(VERTEX_FORMAT_TANGENT, kShaderChannelTangent, ChannelData(m_Tangents), 16);
    supply(VERTEX_FORMAT_NORMAL, kShaderChannelNormal, ChannelData(m_Normals), 12);
    supply(VERTEX_FORMAT_TEXCOORD0, kShaderChannelTexCoord0, ChannelData(m_UV), 8);
    // The first set stands in for a missing second one.
    supply(VERTEX_FORMAT_TEXCOORD1, kShaderChannelTexCoord1,
           m_UV1.empty() ? ChannelData(m_UV) : ChannelData(m_UV1), 8);
    // White is written into the mesh itself, so m_Colors stays filled after this call. Only a mesh
    // without vertices can still report color as unavailable.
    if ((channels & VERTEX_FORMAT_COLOR) && m_Colors.empty())
        m_Colors.assign(m_Vertices.size(), ColorRGBA32(255, 255, 255, 255));
    supply(VERTEX_FORMAT_COLOR, kShaderChannelColor, ChannelData(m_Colors), 4);

    data.vertexCount = static_cast<int>(m_Vertices.size());
    return data.vertexCount;
}

// Returns the mesh's one buffer, created on first request, or null when there are no indices or no
// buffer can be made.
VBO* Mesh::GetSharedVBO(UInt32 wanted, UInt32& unavailable)
{
    if (m_IndexBuffer.empty())
        return nullptr;
    if (m_VBO == nullptr)
    {
        if (device == nullptr)
            return nullptr;
        m_VBO = device->CreateVBO();
        if (m_VBO == nullptr)
            return nullptr;
    }
    // Channels only accumulate here. A caller wanting normals followed by one wanting UVs leaves
    // both in the buffer, so alternating between them causes no further uploads.
    const UInt32 channels = wanted | m_VBOChannels;
    // A buffer whose device copy is gone takes vertices and indices again, dirty or not.
    const bool lost = m_VBO->IsVertexBufferLost();
    if (!m_VerticesDirty && !m_IndicesDirty && channels == m_VBOChannels && !lost)
    {
        unavailable = m_VBOUnavailableChannels & wanted;
        return m_VBO;
    }
    VertexBufferData data;
    GetVertexBufferData(data, channels, wanted, unavailable);
    // A grown channel set changes the vertex layout but not the indices, so it triggers the vertex
    // upload alone.
    if (m_VerticesDirty || channels != m_VBOChannels || lost)
        m_VBO->UpdateVertexData(data);
    if (m_IndicesDirty || lost)
        m_VBO->UpdateIndexData(data);
    m_VerticesDirty = false;
    m_IndicesDirty = false;
    m_VBOChannels = channels;
    // The mask is stored for all the buffer's channels before being narrowed to this caller's,
    // because a later caller taking the early return may ask for a different subset.
    m_VBOUnavailableChannels = unavailable;
    unavailable &= wanted;
    return m_VBO;
}

// Fills a buffer supplied by the caller with just the requested channels. The dirty flags stay as
// they are, since they describe the mesh's own buffer.
bool Mesh::CopyToVBO(UInt32 channels, UInt32& unavailable, VBO& vbo)
{
    if (m_IndexBuffer.empty())
        return false;
    VertexBufferData data;
    GetVertexBufferData(data, channels, channels, unavailable);
    vbo.UpdateVertexData(data);
    vbo.UpdateIndexData(data);
    return true;
}
