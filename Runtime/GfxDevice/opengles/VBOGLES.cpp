/*
 * Feeds mesh data to OpenGL ES 1.1 vertex arrays and issues the draw calls. GLESVBO keeps an
 * interleaved client copy of a mesh and, outside client mode, a buffer object filled from it;
 * DynamicGLESVBO hands out scratch memory through GetChunk, fixes the layout in ReleaseChunk and
 * draws it in DrawChunk. Both bind the array buffer first and then go through SetupVertexInput,
 * which compares the wanted arrays with the file-level record of what GL has enabled. That record,
 * the buffer binding and the client unit are shared by all buffers, so code that changes this GL
 * state elsewhere must call InvalidateVertexInputCacheGLES.
 */
#include "Runtime/GfxDevice/opengles/VBOGLES.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESDispatch.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
// Only the inline accessors of the channel assignment are used here (no link dependency upward).
#include "Runtime/GfxDevice/ChannelAssigns.h"

#include <GLES/glext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
// Client-array format of each source channel.
const GLint kChannelSizes[kShaderChannelCount] = {3, 3, 4, 2, 2, 4};
// Indexed by source channel, not by target: when an assignment routes a channel to another
// component, the size and type still follow the channel that supplies the data.
const GLenum kChannelTypes[kShaderChannelCount] = {GL_FLOAT, GL_FLOAT, GL_UNSIGNED_BYTE,
                                                   GL_FLOAT, GL_FLOAT, GL_FLOAT};

// These bits number vertex components (targets). The VERTEX_FORMAT_ bits number source channels,
// so the two kinds of mask must not be mixed.
const uint32_t kTargetVertex = 1u << Vorlex::kVertexCompVertex;
const uint32_t kTargetColor = 1u << Vorlex::kVertexCompColor;
const uint32_t kTargetNormal = 1u << Vorlex::kVertexCompNormal;

// Vertex component of texture unit i's coordinates.
const int sTexCoordChannels[8] = {Vorlex::kVertexCompTexCoord0,     Vorlex::kVertexCompTexCoord0 + 1,
                                  Vorlex::kVertexCompTexCoord0 + 2, Vorlex::kVertexCompTexCoord0 + 3,
                                  Vorlex::kVertexCompTexCoord0 + 4, Vorlex::kVertexCompTexCoord0 + 5,
                                  Vorlex::kVertexCompTexCoord0 + 6, Vorlex::kVertexCompTexCoord0 + 7};

// One bit per vertex component whose client array is enabled in the vertex-array object now bound.
// It must change together with the GL enables, or SetupVertexInput skips a switch it needs.
uint32_t sCurrentTargetMap = 0;

// The array-buffer binding and the client-active texture unit as last sent, so that draws repeat
// neither; unknown (after an invalidation, or a vertex-array object bind for the unit) sends again.
constexpr GLuint kUnknownArrayBuffer = ~0u;
constexpr int kUnknownClientUnit = -1;
GLuint sBoundArrayBuffer = kUnknownArrayBuffer;
int sClientActiveUnit = kUnknownClientUnit;

// Every array-buffer bind has to pass through here; a direct GL bind would leave the cached name
// stale and the next bind could be skipped.
void BindArrayBuffer(GLuint name)
{
    if (name == sBoundArrayBuffer)
        return;
    gGL.BindBuffer(GL_ARRAY_BUFFER, name);
    sBoundArrayBuffer = name;
}

// Selects the unit that the texture coordinate pointer and enable calls apply to, so it must run
// before them.
void ClientActiveUnit(int unit)
{
    if (unit == sClientActiveUnit)
        return;
    gGL.ClientActiveTexture(GL_TEXTURE0 + unit);
    sClientActiveUnit = unit;
}

// GL unbinds a deleted buffer.
void DeleteArrayBuffer(GLuint& name)
{
    // The cached name has to go back to 0 with the binding. If buffer 5 were deleted while cached
    // and GL handed out 5 again, BindArrayBuffer would take the new buffer as already bound and
    // skip the call.
    gGL.DeleteBuffers(1, &name);
    if (sBoundArrayBuffer == name)
        sBoundArrayBuffer = 0;
    name = 0;
}

// The dispatch table when the OES vertex-array-object entry points are usable, else null.
const GLESDispatch* VertexArrays()
{
    // The capability flag is tested first, so the entry points are loaded only on devices that
    // report the extension. Callers treat null as "use the default arrays only".
    if (!gGraphicsCaps.hasVertexArrayObjects)
        return nullptr;
    LoadGLESExtensionEntryPoints();
    return gGL.HasVertexArrayObject() ? &gGL : nullptr;
}

uint32_t ChannelMaskOf(const VertexBufferData& data)
{
    uint32_t mask = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (data.channel[c])
            mask |= 1u << c;
    return mask;
}

// The sum uses the same sizes and the same channel order as BuildStridedRecord and ReleaseChunk,
// which is what makes their offsets end exactly at the stride.
int StrideOfMask(uint32_t mask)
{
    int stride = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (mask & (1u << c))
            stride += kVertexChannelSize[c];
    return stride;
}

// Places the channels of `mask` one after another from `base` (which may be null: offsets).
void BuildStridedRecord(const VertexBufferData& source, uint32_t mask, void* base, int stride,
                        VertexBufferData& out)
{
    // Copies the whole record first, so the fields besides the channels, such as the index pointer
    // and count, come from `source` too.
    out = source;
    size_t offset = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (mask & (1u << c))
        {
            // base is null for a buffer object (offsets into it): add as integers.
            out.channel[c] = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(base) + offset);
            out.channelStrides[c] = (uint16_t)stride;
            offset += kVertexChannelSize[c];
        }
        else
        {
            out.channel[c] = nullptr;
            out.channelStrides[c] = 0;
        }
    }
}

// `enable` is the wanted state and `on` the recorded one; GL is called only when they differ. The
// caller updates the record afterwards.
void PointArray(GLenum array, bool enable, bool on)
{
    if (enable && !on)
        gGL.EnableClientState(array);
    else if (!enable && on)
        gGL.DisableClientState(array);
}

GLsizei StrideFor(const uint16_t* strides, int channel)
{
    // GL reads a stride of 0 as tightly packed; the channel's own size is sent instead, which
    // states the same layout explicitly.
    return strides[channel] != 0 ? strides[channel] : kVertexChannelSize[channel];
}

// `separatePrimitives` stays -1 when the caller has no count of its own for what was sent. Without
// a device the draw goes uncounted.
void RecordDraw(int primitives, int vertices, int64_t ticks, int separatePrimitives = -1)
{
    if (device)
        device->GetFrameStats().AddDrawCall(primitives, vertices, ticks, separatePrimitives);
}

// Runs after the vertex input is set and before the clock is read, so its cost stays out of the
// measured draw time.
void BeforeDraw()
{
    if (device)
        device->BeforeDrawCall(false);
}

bool NeedsTexGenInput()
{
    return device && (device->IsPositionRequiredForTexGen() || device->IsNormalRequiredForTexGen());
}

// Reallocates to exactly `bytes`, keeping the old buffer when that fails.
template <class T> bool GrowBuffer(T*& buffer, size_t& capacity, uint64_t bytes)
{
    // `capacity` counts bytes, not elements, also for the 16-bit index buffer. The buffer never
    // shrinks, and pointer and capacity change only after realloc succeeds, so a failure leaves
    // both valid.
    if (bytes <= capacity)
        return true;
    if (bytes > 0x7FFFFFFFu)
        return false;
    void* grown = std::realloc(buffer, (size_t)bytes);
    if (!grown)
        return false;
    buffer = static_cast<T*>(grown);
    capacity = (size_t)bytes;
    return true;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Vertex input

void SetupVertexInput(const ChannelAssigns& assigns, void* const* channels, const uint16_t* strides,
                      uint32_t unavailable)
{
    // Works in three steps: reduce the wanted targets to those with data and a unit on this
    // device, switch the arrays that differ from the record, then redirect units for texgen.
    // Pointers are sent on every call, since only the enables are cached. GL ties each pointer to
    // the array buffer bound at that moment, so the caller must bind the right one, or 0 for
    // memory addresses, beforehand.
    const int units = DeviceTextureUnitCount();
    uint32_t targets = assigns.GetTargetMap();
    if (unavailable & VERTEX_FORMAT_VERTEX)
        targets &= ~kTargetVertex;
    if (unavailable & VERTEX_FORMAT_COLOR)
        targets &= ~kTargetColor;
    if (unavailable & VERTEX_FORMAT_NORMAL)
        targets &= ~kTargetNormal;
    if (unavailable & VERTEX_FORMAT_TEXCOORD0)
        targets &= ~(1u << Vorlex::kVertexCompTexCoord0);
    if (unavailable & VERTEX_FORMAT_TEXCOORD1)
        targets &= ~(1u << (Vorlex::kVertexCompTexCoord0 + 1));
    // Only the vertex, colour, normal and per-unit coordinates exist on this device.
    uint32_t handled = kTargetVertex | kTargetColor | kTargetNormal;
    const int coordinateUnits = units > 2 ? units : std::min(units, 2);
    for (int unit = 0; unit < coordinateUnits; ++unit)
        handled |= 1u << sTexCoordChannels[unit];
    // Targets without a matching array here are dropped rather than recorded, so the record holds
    // only bits that some branch below can switch off again.
    targets &= handled;

    const uint32_t current = sCurrentTargetMap;

    if (targets & kTargetVertex)
    {
        const int source = assigns.GetSourceForTarget(Vorlex::kVertexCompVertex);
        PointArray(GL_VERTEX_ARRAY, true, current & kTargetVertex);
        gGL.VertexPointer(kChannelSizes[source], kChannelTypes[source], StrideFor(strides, source),
                          channels[source]);
    }
    else
        PointArray(GL_VERTEX_ARRAY, false, current & kTargetVertex);

    if (targets & kTargetColor)
    {
        const int source = assigns.GetSourceForTarget(Vorlex::kVertexCompColor);
        PointArray(GL_COLOR_ARRAY, true, current & kTargetColor);
        gGL.ColorPointer(kChannelSizes[source], kChannelTypes[source], StrideFor(strides, source),
                         channels[source]);
    }
    else
        PointArray(GL_COLOR_ARRAY, false, current & kTargetColor);

    if (targets & kTargetNormal)
    {
        const int source = assigns.GetSourceForTarget(Vorlex::kVertexCompNormal);
        PointArray(GL_NORMAL_ARRAY, true, current & kTargetNormal);
        gGL.NormalPointer(kChannelTypes[source], StrideFor(strides, source), channels[source]);
    }
    else
        PointArray(GL_NORMAL_ARRAY, false, current & kTargetNormal);

    for (int unit = 0; unit < coordinateUnits; ++unit)
    {
        const int component = sTexCoordChannels[unit];
        const uint32_t bit = 1u << component;
        if (targets & bit)
        {
            const int source = assigns.GetSourceForTarget(component);
            ClientActiveUnit(unit);
            PointArray(GL_TEXTURE_COORD_ARRAY, true, current & bit);
            gGL.TexCoordPointer(kChannelSizes[source], kChannelTypes[source], StrideFor(strides, source),
                                channels[source]);
        }
        else if (current & bit)
        {
            // The disable acts on the client-active unit, so the unit is selected even though no
            // pointer is sent.
            ClientActiveUnit(unit);
            gGL.DisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }

    // Stored before the texgen step, which adds its own bits to the new record.
    sCurrentTargetMap = targets;

    // Emulated texgen: the units that generate from the position or the normal read that array
    // as their texture coordinates (the texture matrix does the rest).
    if (!device)
        return;
    const uint32_t reads = assigns.GetSourceMap();
    if (device->IsPositionRequiredForTexGen() && (reads & VERTEX_FORMAT_VERTEX))
    {
        for (int unit = 0; unit < units; ++unit)
        {
            if (!device->IsPositionRequiredForTexGen(unit))
                continue;
            ClientActiveUnit(unit);
            gGL.EnableClientState(GL_TEXTURE_COORD_ARRAY);
            // Replaces any coordinate pointer the loop above gave this unit, with the three floats
            // of the position.
            gGL.TexCoordPointer(3, GL_FLOAT, StrideFor(strides, kShaderChannelVertex),
                                channels[kShaderChannelVertex]);
            // Recording the bit lets a later call turn the array off. If unit 1 generates now and
            // the next draw has no coordinates for it, the loop above finds the bit in `current`
            // and disables the array.
            sCurrentTargetMap |= 1u << sTexCoordChannels[unit];
        }
    }
    // Runs after the position pass, so a unit that asks for both ends up reading the normal.
    if (device->IsNormalRequiredForTexGen() && (reads & VERTEX_FORMAT_NORMAL))
    {
        for (int unit = 0; unit < units; ++unit)
        {
            if (!device->IsNormalRequiredForTexGen(unit))
                continue;
            ClientActiveUnit(unit);
            gGL.EnableClientState(GL_TEXTURE_COORD_ARRAY);
            gGL.TexCoordPointer(3, GL_FLOAT, StrideFor(strides, kShaderChannelNormal),
                                channels[kShaderChannelNormal]);
            sCurrentTargetMap |= 1u << sTexCoordChannels[unit];
        }
    }
}

void InvalidateVertexInputCacheGLES()
{
    // The default object is bound first, so that the disables below reach the arrays the record
    // describes and not those of some other object.
    if (const GLESDispatch* vao = VertexArrays())
        vao->BindVertexArrayOES(0);
    gGL.DisableClientState(GL_VERTEX_ARRAY);
    gGL.DisableClientState(GL_COLOR_ARRAY);
    gGL.DisableClientState(GL_NORMAL_ARRAY);
    const int units = DeviceTextureUnitCount();
    for (int unit = 0; unit < units; ++unit)
    {
        // Sent directly instead of through ClientActiveUnit, because the cached unit cannot be
        // relied on at this point.
        gGL.ClientActiveTexture(GL_TEXTURE0 + unit);
        gGL.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    gGL.ClientActiveTexture(GL_TEXTURE0);
    sCurrentTargetMap = 0;
    sClientActiveUnit = 0;
    // The real binding is not known here. The marker equals no name in use, so the next
    // BindArrayBuffer sends its call, even for 0.
    sBoundArrayBuffer = kUnknownArrayBuffer;
}

uint32_t GetVertexInputCacheGLES()
{
    return sCurrentTargetMap;
}

void SetupStridedBuffer(const VertexBufferData& source, void* base, int stride, VertexBufferData& out)
{
    // The position is given a place even when the source has none, so `stride` and the memory at
    // `base` must allow for it.
    BuildStridedRecord(source, ChannelMaskOf(source) | VERTEX_FORMAT_VERTEX, base, stride, out);
}

// ---------------------------------------------------------------------------------------------
// GLESVBO

GLESVBO::GLESVBO() = default;

GLESVBO::~GLESVBO()
{
    Cleanup();
    m_VertexArrays.clear();
}

// Vertex-array objects keep the pointers and buffer captured at their first draw. They are dropped
// whenever the layout or the buffer changes, and DrawInternal builds new ones on demand.
void GLESVBO::DeleteVertexArrays()
{
    const GLESDispatch* vao = VertexArrays();
    if (vao)
    {
        for (const auto& entry : m_VertexArrays)
            vao->DeleteVertexArraysOES(1, &entry.second);
    }
    m_VertexArrays.clear();
}

// Interleaves the channels into the client copy, then uploads that copy unless in client mode.
// m_Data is rebuilt from `source` including its index fields, so indices set earlier by
// UpdateIndexData are replaced and must be set again if `source` does not carry them.
void GLESVBO::UpdateVertexData(const VertexBufferData& source)
{
    VertexBufferData data = source;
    // Tangents are never uploaded on this device.
    data.channel[kShaderChannelTangent] = nullptr;
    data.channelStrides[kShaderChannelTangent] = 0;

    const size_t size = CalculateVertexBufferSize(data);
    // The copy is reallocated only when the size changes. If malloc fails, size, stride and
    // channel mask all become 0 and DrawInternal returns without drawing.
    if (size != m_ClientSize)
    {
        std::free(m_ClientCopy);
        m_ClientCopy = size ? static_cast<uint8_t*>(std::malloc(size)) : nullptr;
        m_ClientSize = m_ClientCopy ? size : 0;
    }
    m_VertexStride = m_ClientCopy ? CopyVertexDataIntoStridedBuffer(data, m_ClientCopy) : 0;
    // A layout the strided copy cannot interleave leaves nothing drawable.
    m_ChannelMask = m_VertexStride != 0 ? ChannelMaskOf(data) : 0;
    // In client mode the channels become real addresses. Otherwise the base is null and they
    // become byte offsets, as GL expects while a buffer object is bound.
    void* base = m_StreamMode == kStreamModeClient ? m_ClientCopy : nullptr;
    BuildStridedRecord(data, m_ChannelMask, base, m_VertexStride, m_Data);

    if (m_StreamMode != kStreamModeClient)
    {
        if (m_BufferName == 0)
            gGL.GenBuffers(1, &m_BufferName);
        if (m_BufferName != 0)
        {
            BindArrayBuffer(m_BufferName);
            gGL.BufferData(GL_ARRAY_BUFFER, (GLsizeiptr)m_ClientSize, m_ClientCopy, GL_STATIC_DRAW);
            if (device)
            {
                device->GetFrameStats().AddStateChange(GfxDeviceStats::kStatVBOUpload);
                device->GetFrameStats().AddStateChange(GfxDeviceStats::kStatVBOUploadBytes,
                                                       (int)m_ClientSize);
            }
        }
        else
            return;
    }
    DeleteVertexArrays();
}

void GLESVBO::UpdateIndexData(const VertexBufferData& data)
{
    // Only the pointer is kept, so the index memory must stay valid for as long as Draw may use
    // it.
    m_Data.indices = data.indices;
    m_Data.indexField = data.indexField;
    m_Data.indexCount = data.indexCount;
}

void GLESVBO::Draw(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, int topology,
                   uint32_t triangleCount, uint32_t, uint32_t vertexCount, uint32_t unavailableChannels, int)
{
    if (!m_Data.indices)
        return;
    // The offset is in bytes and the indices are 16-bit: a range starting at index 30 arrives as
    // 60.
    const uint8_t* indices = reinterpret_cast<const uint8_t*>(m_Data.indices) + firstIndexByte;
    DrawInternal(channels, indices, indexCount, topology, triangleCount, vertexCount, unavailableChannels);
}

void GLESVBO::DrawCustomIndexed(const ChannelAssigns& channels, void* indices, uint32_t indexCount,
                                int topology, uint32_t triangleCount, uint32_t, uint32_t vertexCount,
                                uint32_t unavailableChannels, int)
{
    if (!indices)
        return;
    DrawInternal(channels, indices, indexCount, topology, triangleCount, vertexCount, unavailableChannels);
}

void GLESVBO::DrawInternal(const ChannelAssigns& channels, const void* indices, uint32_t indexCount,
                           int topology, uint32_t triangleCount, uint32_t vertexCount,
                           uint32_t unavailableChannels)
{
    if (m_ChannelMask == 0)
        return;
    // Channels this buffer does not hold must never be pointed at (their entries are empty).
    unavailableChannels |= ~m_ChannelMask & ((1u << kShaderChannelCount) - 1);

    const GLESDispatch* vao = VertexArrays();
    // Describes the arrays of the default object. It is put back after a draw through another
    // object, since binding 0 again brings those arrays back.
    const uint32_t savedCache = sCurrentTargetMap;
    bool boundVertexArray = false;
    bool needsSetup = true;
    // Objects are looked up by source mask alone, so this path is limited to assignments that
    // IsDirectlyWired accepts. Texgen is excluded because its redirected coordinate pointers
    // depend on device state that the key does not hold.
    if (vao && m_BufferName != 0 && !NeedsTexGenInput() && channels.IsDirectlyWired())
    {
        const uint32_t key = channels.GetSourceMap();
        auto found = m_VertexArrays.find(key);
        if (found != m_VertexArrays.end())
        {
            // The object already holds the enables, pointers and buffer of its first draw, so the
            // whole setup is skipped.
            vao->BindVertexArrayOES(found->second);
            sClientActiveUnit = kUnknownClientUnit;
            needsSetup = false;
        }
        else
        {
            vao->BindVertexArrayOES(0);
            GLuint name = 0;
            vao->GenVertexArraysOES(1, &name);
            m_VertexArrays[key] = name;
            // A new object starts with every array off.
            sCurrentTargetMap = 0;
            vao->BindVertexArrayOES(name);
            sClientActiveUnit = kUnknownClientUnit;
        }
        boundVertexArray = true;
    }
    else if (vao)
    {
        // SetupVertexInput compares against the record of the default object, so that object must
        // be the one bound.
        vao->BindVertexArrayOES(0);
        sClientActiveUnit = kUnknownClientUnit;
    }

    if (needsSetup)
    {
        // Must come before the setup: the same channel values are read as offsets with a buffer
        // bound and as addresses with 0 bound.
        BindArrayBuffer(m_StreamMode == kStreamModeClient ? 0 : m_BufferName);
        SetupVertexInput(channels, m_Data.channel, m_Data.channelStrides, unavailableChannels);
    }

    BeforeDraw();
    const int64_t start = GetGfxDeviceTicks();
    // `indices` is a memory address, not an offset, so no element array buffer may be bound here.
    gGL.DrawElements(topology != 0 ? GL_TRIANGLE_STRIP : GL_TRIANGLES, (GLsizei)indexCount, GL_UNSIGNED_SHORT,
                     indices);
    const int64_t ticks = GetGfxDeviceTicks() - start;
    // Counts the triangles sent to GL, apart from the caller's own triangleCount: a strip of 10
    // indices sends 8, a list of 12 sends 4.
    const int sent = topology != 0 ? (int)indexCount - 2 : (int)indexCount / 3;
    RecordDraw((int)triangleCount, (int)vertexCount, ticks, sent);

    if (boundVertexArray)
    {
        vao->BindVertexArrayOES(0);
        sCurrentTargetMap = savedCache;
        sClientActiveUnit = kUnknownClientUnit;
    }
    // The buffer stays bound: every draw from client memory binds 0 itself.
}

// With the size back at 0, the next UpdateVertexData allocates a fresh copy. Calling this twice is
// harmless, as the name and pointer are already cleared.
void GLESVBO::Cleanup()
{
    if (m_BufferName != 0)
        DeleteArrayBuffer(m_BufferName);
    std::free(m_ClientCopy);
    m_ClientCopy = nullptr;
    m_ClientSize = 0;
    DeleteVertexArrays();
}

// Makes a new buffer object from the client copy, so the caller need not supply the vertices
// again. In the other modes only the vertex-array objects are dropped.
void GLESVBO::Recreate()
{
    if (m_StreamMode == kStreamModeStatic)
    {
        if (m_BufferName != 0)
            DeleteArrayBuffer(m_BufferName);
        gGL.GenBuffers(1, &m_BufferName);
        if (m_BufferName != 0)
        {
            BindArrayBuffer(m_BufferName);
            gGL.BufferData(GL_ARRAY_BUFFER, (GLsizeiptr)m_ClientSize, m_ClientCopy, GL_STATIC_DRAW);
            if (device)
                device->GetFrameStats().AddStateChange(GfxDeviceStats::kStatVBOUpload);
        }
    }
    DeleteVertexArrays();
}

bool GLESVBO::MapVertexBuffer(VertexBufferData& out)
{
    BindArrayBuffer(m_BufferName);
    // With a buffer object m_Data holds offsets, which the caller cannot write through, so the
    // record is rebuilt with addresses in the client copy. Changes reach GL when UnmapVertexBuffer
    // uploads that copy.
    if (m_BufferName != 0)
        BuildStridedRecord(m_Data, m_ChannelMask, m_ClientCopy, m_VertexStride, out);
    else
        out = m_Data;
    m_IsMapped = true;
    return true;
}

void GLESVBO::UnmapVertexBuffer()
{
    m_IsMapped = false;
    // A read-only mapping changed nothing, so the upload is skipped and the flag is cleared for
    // the next mapping.
    if (m_ReadOnlyMapped)
    {
        m_ReadOnlyMapped = false;
        return;
    }
    if (m_BufferName != 0)
    {
        BindArrayBuffer(m_BufferName);
        // The whole store is sent again, however few vertices were changed.
        gGL.BufferData(GL_ARRAY_BUFFER, (GLsizeiptr)m_ClientSize, m_ClientCopy, GL_STATIC_DRAW);
    }
}

// Client mode needs no buffer object, so a missing name counts as a loss only in the other modes.
bool GLESVBO::IsVertexBufferLost() const
{
    if (m_BufferName != 0)
        return false;
    return m_StreamMode != kStreamModeClient;
}

bool GLESVBO::MapVertexBufferReadOnly(VertexBufferData& out)
{
    if (m_BufferName != 0)
        BuildStridedRecord(m_Data, m_ChannelMask, m_ClientCopy, m_VertexStride, out);
    else
        out = m_Data;
    m_IsMapped = true;
    m_ReadOnlyMapped = true;
    return true;
}

bool GLESVBO::MapIndexBufferReadOnly(VertexBufferData& out)
{
    // The index pointer is usable as it stands. The vertex channels in the same record are offsets
    // when a buffer object is in use.
    out = m_Data;
    return true;
}

// ---------------------------------------------------------------------------------------------
// DynamicGLESVBO

DynamicGLESVBO::DynamicGLESVBO()
{
    // Both capacities are in bytes, so the index buffer starts with room for 4048 indices. If
    // malloc fails the capacity is 0 and the next GetChunk tries again through realloc.
    m_VertexBuffer = static_cast<uint8_t*>(std::malloc(0x8000));
    m_VertexCapacity = m_VertexBuffer ? 0x8000 : 0;
    m_IndexBuffer = static_cast<uint16_t*>(std::malloc(8096));
    m_IndexCapacity = m_IndexBuffer ? 8096 : 0;
}

DynamicGLESVBO::~DynamicGLESVBO()
{
    std::free(m_VertexBuffer);
    std::free(m_IndexBuffer);
    // The quad list comes from new[], while the other two buffers come from malloc because
    // GrowBuffer reallocates them.
    delete[] m_QuadIndices;
}

bool DynamicGLESVBO::GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices,
                              RenderMode mode, void** outVertices, void** outIndices)
{
    // The caller writes interleaved vertices, channels in ascending order, then calls ReleaseChunk
    // before DrawChunk. The pointers last only until a later GetChunk, which reuses the memory and
    // may move it.
    m_ChunkLocked = true;
    m_RenderMode = mode;
    m_LastChunkChannels = channelMask & ((1u << kShaderChannelCount) - 1);
    m_LastChunkStride = StrideOfMask(m_LastChunkChannels);

    // A request for 0 vertices still reserves room for 8. The product is formed in 64 bits, so a
    // huge count is refused by GrowBuffer instead of wrapping to a small size.
    const uint64_t vertexBytes = (uint64_t)(maxVertices != 0 ? maxVertices : 8) * (uint64_t)m_LastChunkStride;
    if (!GrowBuffer(m_VertexBuffer, m_VertexCapacity, vertexBytes))
        return false;
    *outVertices = m_VertexBuffer;

    const bool indexed = mode == kDrawIndexedTriangles || mode == kDrawIndexedTriangleStrip;
    if (maxIndices != 0 && indexed)
    {
        // Two bytes per index: 5000 indices need 10000 bytes, so the initial 8096 grow to exactly
        // 10000. For unindexed modes `outIndices` is left untouched.
        if (!GrowBuffer(m_IndexBuffer, m_IndexCapacity, (uint64_t)maxIndices * 2))
            return false;
        *outIndices = m_IndexBuffer;
    }
    return true;
}

void DynamicGLESVBO::ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices)
{
    m_ChunkLocked = false;
    // Never draw past what the buffers hold.
    if (m_LastChunkStride > 0)
        actualVertices = (uint32_t)std::min<uint64_t>(actualVertices, m_VertexCapacity / m_LastChunkStride);
    // With the initial 8096 bytes at most 4048 indices pass. The vertex count is limited likewise:
    // 32768 bytes at a stride of 24 allow 1365.
    actualIndices = (uint32_t)std::min<uint64_t>(actualIndices, m_IndexCapacity / 2);
    m_LastChunkVertices = (int)actualVertices;
    m_LastChunkIndices = (int)actualIndices;
    const bool indexed = m_RenderMode == kDrawIndexedTriangles || m_RenderMode == kDrawIndexedTriangleStrip;
    if (actualVertices == 0 || (indexed && actualIndices == 0))
    {
        // An empty mask marks the chunk as having nothing to draw, which DrawChunk tests first.
        m_LastChunkChannels = 0;
        return;
    }
    size_t offset = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (m_LastChunkChannels & (1u << c))
        {
            // Set here rather than in GetChunk, from the buffer's final address and with the same
            // channel order as the stride sum.
            m_Channels[c] = m_VertexBuffer + offset;
            offset += kVertexChannelSize[c];
        }
        else
            m_Channels[c] = nullptr;
        m_Strides[c] = (uint16_t)m_LastChunkStride;
    }
}

// `primitiveCount` only feeds the statistics; what is drawn follows from the counts kept by
// ReleaseChunk. The chunk is not used up, so it can be drawn again with other assignments.
void DynamicGLESVBO::DrawChunk(const ChannelAssigns& channels, uint32_t primitiveCount)
{
    if (m_LastChunkChannels == 0)
        return;
    // Chunk channels are memory addresses, which GL would take as offsets if a buffer object were
    // still bound.
    BindArrayBuffer(0);
    // Channels the assignment reads but the chunk lacks: sources 1101 against chunk channels 0101
    // leave 1000, and its target is switched off.
    const uint32_t unavailable = channels.GetSourceMap() & ~m_LastChunkChannels;
    SetupVertexInput(channels, m_Channels, m_Strides, unavailable);
    BeforeDraw();
    const int64_t start = GetGfxDeviceTicks();
    switch (m_RenderMode)
    {
    case kDrawIndexedTriangles:
        gGL.DrawElements(GL_TRIANGLES, m_LastChunkIndices, GL_UNSIGNED_SHORT, m_IndexBuffer);
        break;
    case kDrawTriangleStrip:
        gGL.DrawArrays(GL_TRIANGLE_STRIP, 0, m_LastChunkVertices);
        break;
    case kDrawQuads:
    {
        // Built on the first quad draw and kept until destruction, since the pattern is the same
        // for every chunk.
        if (!m_QuadIndices)
        {
            m_QuadIndices = new uint16_t[kDynamicVBOMaxQuads * 6];
            for (int q = 0; q < kDynamicVBOMaxQuads; ++q)
            {
                uint16_t* out = m_QuadIndices + q * 6;
                // Quad 1 has base 4 and gives 5, 6, 4 and 6, 7, 4: two triangles of equal winding
                // that share the diagonal 4-6. The indices are 16-bit, so kDynamicVBOMaxQuads must
                // not exceed 16384.
                const uint16_t base = (uint16_t)(q * 4);
                out[0] = base + 1;
                out[1] = base + 2;
                out[2] = base;
                out[3] = base + 2;
                out[4] = base + 3;
                out[5] = base;
            }
        }
        // Six indices per whole quad of four vertices; chunks with more quads than the shared list
        // holds draw in runs, the arrays re-pointed at each run's first vertex.
        const int quads = m_LastChunkVertices / 4;
        // Vertices beyond the last whole quad are ignored: 10 vertices make 2 quads.
        for (int done = 0; done < quads; done += kDynamicVBOMaxQuads)
        {
            if (done > 0)
            {
                void* runChannels[kShaderChannelCount];
                for (int c = 0; c < kShaderChannelCount; ++c)
                    runChannels[c] = m_Channels[c] ? static_cast<uint8_t*>(m_Channels[c]) +
                                                         (size_t)done * 4 * m_LastChunkStride
                                                   : nullptr;
                // The shared list starts at vertex 0 in every run, so the arrays move forward by
                // four vertices for each quad already drawn.
                SetupVertexInput(channels, runChannels, m_Strides, unavailable);
            }
            const int run = std::min(quads - done, (int)kDynamicVBOMaxQuads);
            gGL.DrawElements(GL_TRIANGLES, 6 * run, GL_UNSIGNED_SHORT, m_QuadIndices);
        }
        break;
    }
    case kDrawIndexedTriangleStrip:
        gGL.DrawElements(GL_TRIANGLE_STRIP, m_LastChunkIndices, GL_UNSIGNED_SHORT, m_IndexBuffer);
        break;
    }
    // The time covers all runs of a quad chunk, which are recorded as one draw call.
    RecordDraw((int)primitiveCount, m_LastChunkVertices, GetGfxDeviceTicks() - start);
}

VBO* CreateGLESVBO()
{
    // Allocated with plain new; the caller has to delete it.
    return new GLESVBO();
}

DynamicVBO* CreateDynamicGLESVBO()
{
    return new DynamicGLESVBO();
}
