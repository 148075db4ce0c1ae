// The two abstract vertex-buffer interfaces that the OpenGL ES buffers implement: `VBO` (one per
// mesh or skinned renderer) and `DynamicVBO` (one per device, for geometry rebuilt every frame:
// lines, trails, particles, text, dynamic batches, filled through the get/fill/release/draw chunk
// protocol). Every VBO is linked into the global list `g_VBOList` from construction to destruction
// (main thread only).
#pragma once

#include "Runtime/GfxDevice/VertexData.h"

#include <cstdint>

namespace Vorlex
{
class ChannelAssigns;
}
using Vorlex::ChannelAssigns;

class VBO;

// Intrusive doubly linked list of every live VBO.
class VBOList
{
public:
    VBO* First() const { return m_First; }
    static VBO* Next(const VBO* vbo);
    int Count() const;
    void Link(VBO* vbo);
    void Unlink(VBO* vbo);

private:
    VBO* m_First = nullptr;
    VBO* m_Last = nullptr;
};

extern VBOList g_VBOList;

enum VBOStreamMode
{
    kStreamModeStatic = 0, // vertex data lives in a GL buffer object
    kStreamModeClient = 1  // vertex data stays in client memory and is re-sent each draw
};

class VBO
{
public:
    VBO();
    virtual ~VBO();
    VBO(const VBO&) = delete;
    VBO& operator=(const VBO&) = delete;

    static int GetChannelByteSize(int channel) { return kVertexChannelSize[channel]; }

    virtual void UpdateVertexData(const VertexBufferData& data) = 0;
    virtual void UpdateIndexData(const VertexBufferData& data) = 0;
    virtual void Draw(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount,
                      int topology, uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount,
                      uint32_t unavailableChannels, int unused) = 0;
    virtual void DrawCustomIndexed(const ChannelAssigns& channels, void* indices, uint32_t indexCount,
                                   int topology, uint32_t triangleCount, uint32_t firstVertex,
                                   uint32_t vertexCount, uint32_t unavailableChannels, int unused) = 0;
    virtual void Cleanup() = 0;
    virtual void Recreate() = 0;
    virtual bool MapVertexBuffer(VertexBufferData& out) = 0;
    virtual void UnmapVertexBuffer() = 0;
    virtual bool IsVertexBufferLost() const = 0;
    virtual bool IsVertexBufferMapped() const { return m_IsMapped; }
    virtual bool MapVertexBufferReadOnly(VertexBufferData& out) = 0;
    virtual bool MapIndexBufferReadOnly(VertexBufferData& out) = 0;
    virtual void UnmapIndexBuffer() = 0;
    virtual int GetRuntimeMemorySize() const = 0;

    VBOStreamMode GetStreamMode() const { return m_StreamMode; }
    void SetStreamMode(VBOStreamMode mode) { m_StreamMode = mode; }

protected:
    bool m_IsMapped = false;
    bool m_Reserved = false; // not read by the device
    VBOStreamMode m_StreamMode = kStreamModeStatic;

private:
    friend class VBOList;
    VBO* m_PrevVBO = nullptr;
    VBO* m_NextVBO = nullptr;
};

class DynamicVBO
{
public:
    enum RenderMode
    {
        kDrawIndexedTriangles = 0,
        kDrawTriangleStrip = 1, // not indexed
        kDrawQuads = 2,         // 4 vertices each, not indexed
        kDrawIndexedTriangleStrip = 3
    };

    DynamicVBO() = default;
    virtual ~DynamicVBO() = default;
    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;

    virtual bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, RenderMode mode,
                          void** outVertices, void** outIndices) = 0;
    virtual void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) = 0;
    virtual void DrawChunk(const ChannelAssigns& channels, uint32_t primitiveCount) = 0;

protected:
    uint32_t m_LastChunkChannels = 0;
    int m_LastChunkStride = 0;
    int m_LastChunkVertices = 0;
    int m_LastChunkIndices = 0;
    int m_Reserved = 0;
    bool m_ChunkLocked = false;
};
