// The OpenGL ES 1.1 vertex buffers.
//
// * `GLESVBO`, one per mesh: keeps an interleaved copy of the vertex data in client memory and, in
//   static stream mode, uploads it into a GL buffer object. Indices stay in the caller's memory.
// * `DynamicGLESVBO`, the device's one buffer for geometry rebuilt every frame: two growing client
//   buffers (vertices, 16-bit indices) used through get -> fill -> release -> draw, plus a shared
//   index list for quads.
//
// Both draw through `SetupVertexInput`, which maps a pass's channel assignment onto the
// fixed-function client arrays and keeps one cache word of which arrays are on. Drawing reads the
// global `device` for texture-matrix updates, texgen needs and statistics. Main thread only.
#pragma once

#include "Runtime/GfxDevice/VBO.h"

#include <GLES/gl.h>

#include <cstdint>
#include <map>

// Quad chunks share one index list of this many quads (65520 vertices).
constexpr int kDynamicVBOMaxQuads = 16380;

class GLESVBO : public VBO
{
public:
    GLESVBO();
    ~GLESVBO() override;

    // Interleaves the data (tangents dropped) into the client copy and, in static mode, uploads it.
    void UpdateVertexData(const VertexBufferData& data) override;
    // Keeps the index pointer and count; the indices are drawn from the caller's memory.
    void UpdateIndexData(const VertexBufferData& data) override;
    // Draws `indexCount` indices from index data + `firstIndexByte`; topology non-zero = strip.
    // Nothing without index data. Triangle and vertex counts only feed the statistics.
    void Draw(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, int topology,
              uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount,
              uint32_t unavailableChannels, int unused) override;
    void DrawCustomIndexed(const ChannelAssigns& channels, void* indices, uint32_t indexCount, int topology,
                           uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount,
                           uint32_t unavailableChannels, int unused) override;
    // Deletes the GL buffer and the vertex-array objects and frees the client copy.
    void Cleanup() override;
    // Static mode: a new GL buffer filled from the client copy. Any mode: vertex-array objects dropped.
    void Recreate() override;
    bool MapVertexBuffer(VertexBufferData& out) override;
    // After a writable mapping re-uploads the whole client copy into the GL buffer (if any).
    void UnmapVertexBuffer() override;
    // No GL buffer: lost, unless the buffer streams from client memory.
    bool IsVertexBufferLost() const override;
    bool MapVertexBufferReadOnly(VertexBufferData& out) override;
    bool MapIndexBufferReadOnly(VertexBufferData& out) override;
    void UnmapIndexBuffer() override {}
    int GetRuntimeMemorySize() const override { return (int)m_ClientSize; }

    // For tests and diagnostics.
    GLuint GetBufferName() const { return m_BufferName; }
    int GetVertexStride() const { return m_VertexStride; }
    size_t GetVertexArrayObjectCount() const { return m_VertexArrays.size(); }

private:
    void DrawInternal(const ChannelAssigns& channels, const void* indices, uint32_t indexCount, int topology,
                      uint32_t triangleCount, uint32_t vertexCount, uint32_t unavailableChannels);
    void DeleteVertexArrays();

    VertexBufferData m_Data; // offsets (static mode) or client pointers (client mode)
    GLuint m_BufferName = 0;
    size_t m_ClientSize = 0;
    int m_VertexStride = 0;
    uint8_t* m_ClientCopy = nullptr;
    std::map<uint32_t, GLuint> m_VertexArrays; // source-channel mask -> vertex-array object
    bool m_ReadOnlyMapped = false;
    uint32_t m_ChannelMask = 0; // channels present in the interleaved copy
};

class DynamicGLESVBO : public DynamicVBO
{
public:
    DynamicGLESVBO();
    ~DynamicGLESVBO() override;

    // Hands out room for `maxVertices` (8 when 0) vertices of the mask's channels and, for the
    // indexed modes with `maxIndices` > 0, that many indices. False when a buffer cannot grow.
    bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, RenderMode mode,
                  void** outVertices, void** outIndices) override;
    // A chunk without vertices, or an indexed chunk without indices, draws nothing.
    void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) override;
    void DrawChunk(const ChannelAssigns& channels, uint32_t primitiveCount) override;

    size_t GetVertexCapacity() const { return m_VertexCapacity; }
    size_t GetIndexCapacity() const { return m_IndexCapacity; }
    bool HasQuadIndices() const { return m_QuadIndices != nullptr; }

private:
    void* m_Channels[kShaderChannelCount] = {};
    uint16_t m_Strides[kShaderChannelCount] = {};
    uint16_t* m_QuadIndices = nullptr;
    uint8_t* m_VertexBuffer = nullptr;
    size_t m_VertexCapacity = 0;
    uint16_t* m_IndexBuffer = nullptr;
    size_t m_IndexCapacity = 0;
    RenderMode m_RenderMode = kDrawIndexedTriangles;
};

// Enables, points and disables the client arrays for a draw. `channels` are the channel pointers
// (or buffer offsets) and `strides` their strides (0 = the channel's own size); an unavailable
// source channel switches off the input it normally feeds.
void SetupVertexInput(const ChannelAssigns& assigns, void* const* channels, const uint16_t* strides,
                      uint32_t unavailableChannels);
// Unbinds any vertex-array object, turns every client array off and forgets the cache word.
void InvalidateVertexInputCacheGLES();
// The cache word: target bits (1 << vertex component) whose client arrays are on.
uint32_t GetVertexInputCacheGLES();
// The record of an interleaved block at `base`: channel 0 at base, each further channel present in
// `source` at the running offset; all present channels get `stride`. Other fields are copied.
void SetupStridedBuffer(const VertexBufferData& source, void* base, int stride, VertexBufferData& out);

// The device's factories (installed as the default vertex-buffer hooks).
VBO* CreateGLESVBO();
DynamicVBO* CreateDynamicGLESVBO();
