// Device-independent vertex data: the six vertex channels and their sizes, the record through which
// geometry producers hand vertex and index data to vertex buffers, and the interleaving of separate
// channel arrays into one strided vertex block.
//
// Interleaved layout: the channels present are stored one after another inside each vertex in
// channel order with nothing in between; the vertex stride is the sum of their sizes (at most 60).
#pragma once

#include <cstddef>
#include <cstdint>

enum ShaderChannel
{
    kShaderChannelNone = -1,
    kShaderChannelVertex = 0,    // 3 floats
    kShaderChannelNormal = 1,    // 3 floats
    kShaderChannelColor = 2,     // 4 unsigned bytes
    kShaderChannelTexCoord0 = 3, // 2 floats
    kShaderChannelTexCoord1 = 4, // 2 floats
    kShaderChannelTangent = 5,   // 4 floats
    kShaderChannelCount = 6
};

// Bit n of a channel mask stands for channel n.
enum ShaderChannelMask
{
    VERTEX_FORMAT_VERTEX = 1 << kShaderChannelVertex,
    VERTEX_FORMAT_NORMAL = 1 << kShaderChannelNormal,
    VERTEX_FORMAT_COLOR = 1 << kShaderChannelColor,
    VERTEX_FORMAT_TEXCOORD0 = 1 << kShaderChannelTexCoord0,
    VERTEX_FORMAT_TEXCOORD1 = 1 << kShaderChannelTexCoord1,
    VERTEX_FORMAT_TANGENT = 1 << kShaderChannelTangent
};

// Bytes per vertex of each channel, in channel order.
extern const int kVertexChannelSize[kShaderChannelCount];

struct VertexBufferData
{
    // Start of each channel's data; null = channel absent. In a vertex buffer's own stored copy
    // these hold byte offsets into its interleaved block instead.
    void* channel[kShaderChannelCount] = {};
    // Byte distance between consecutive vertices of each channel; 0 = tightly packed.
    uint16_t channelStrides[kShaderChannelCount] = {};
    uint16_t* indices = nullptr; // 16-bit indices of all sub-meshes
    int indexField = 0;          // filled by the mesh; not read by the device
    int vertexCount = 0;
    int indexCount = 0; // number of 16-bit indices
};

// Sum over present channels of vertex count x channel size.
size_t CalculateVertexBufferSize(const VertexBufferData& data);

// Interleaves the present channels into `destination` and returns the vertex stride. Returns 0 and
// writes nothing when the sequence of present channel sizes is not a supported layout (the first
// present channel must be 12 bytes; see the table in the source).
int CopyVertexDataIntoStridedBuffer(const VertexBufferData& data, void* destination);

// One routine per supported layout, parameterised by the element sizes in order. `sources[k]` is
// read every `sourceStrides[k]` bytes (0 = the element's own size).
template <int... Sizes>
void CopyToStridedFormat(void* destination, const void* const* sources, const int* sourceStrides,
                         int vertexCount);

#include "Runtime/GfxDevice/VertexDataCopy.inl"
