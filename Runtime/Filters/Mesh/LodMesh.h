// Runtime/Filters/Mesh/LodMesh.h
// `Mesh`: the asset of renderable and collidable geometry. It keeps separate per-vertex
// channel arrays (positions, normals, two texture-coordinate sets, colours, tangents, bone influences),
// bind poses, sub-meshes that share one index buffer, a local bounding box and the flattened triangle
// list that collision cooking reads; it owns one device vertex buffer.
//
// Sections of the interface: editing (every setter checks its input, logs a fixed message and changes
// nothing when it refuses), bounds, notices to users, vertex buffers, triangle access and derived data,
// serialization (version 5; compressed geometry through CompressedMesh.h) and load-time work.
//
// Invariants: every non-empty per-vertex channel has as many entries as m_Vertices; sub-meshes lie in
// m_IndexBuffer in list order without overlapping, each within the buffer; no stored index reaches the
// vertex count. The editing operations keep them. A mesh read from a file or clone stream that breaks
// them (or whose compressed record is malformed, or whose bone or collision indices fall outside their
// arrays) loads empty, with one console line naming it, so no later operation reads outside an array.
//
// Users: components that draw or collide with the mesh put a ListNode<Object> into m_ObjectUsers and
// are sent kDidModifyMesh ("OnDidModifyMesh"), kDidModifyBounds ("OnDidModifyMeshBounds") and
// kDidDeleteMesh ("OnDidModifyMeshDelete"); the render loop's one-frame renderers join
// m_IntermediateUsers and are told through the mesh hooks (MeshHooks.h). The mesh never owns a user.
//
// Vertex buffer: made on first use on the main thread (a mesh may be constructed on the loading thread,
// and the device's buffer list is the main thread's), uploaded by GetSharedVBO only when the channels
// or indices changed, a new channel is wanted, or the device lost the buffer (then vertices and indices
// both go up again). Without a device (the data builder) a mesh has no buffer and uploads nothing.
//
// Threads: reading and AwakeFromLoadThreaded (collision cooking, through the hooks) may run on the
// loading thread; everything else runs on the main thread.
#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Filters/Mesh/BoneInfluence.h"
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

class VBO;
class IntermediateRenderer;
class MessageIdentifier;

// One index range of the shared index buffer.
struct SubMesh
{
    UInt32 firstByte = 0;     // offset of the first index in m_IndexBuffer
    UInt32 indexCount = 0;    //
    UInt32 isTriStrip = 0;    // 0 a triangle list; the editing operations store 2 for a strip
    UInt32 triangleCount = 0; // list: indexCount / 3; strip: its non-degenerate triangles
    UInt32 firstVertex = 0;   // smallest index used (0 when empty)
    UInt32 vertexCount = 0;   // span from the smallest to the largest index used (0 when empty)
    AABB localAABB;

    static const char* GetTypeString() { return "SubMesh"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(isTriStrip, "isTriStrip");
        transfer.Transfer(triangleCount, "triangleCount");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(localAABB, "localAABB");
    }
};

namespace MeshTransferDetail
{
// The two kinds that move the bytes of files and clone streams (the compressed form applies to them).
template <class T>
constexpr bool kIsBinaryStream =
    std::is_same_v<T, StreamedBinaryRead<false>> || std::is_same_v<T, StreamedBinaryWrite<false>>;
} // namespace MeshTransferDetail

class Mesh : public NamedObject
{
    REGISTER_DERIVED_CLASS(Mesh, NamedObject)
    DECLARE_OBJECT_SERIALIZE(Mesh)
public:
    template <class T> using MeshArray = std::vector<T, virtual_allocator<T>>;
    typedef MeshArray<Vector3f> Vertices;
    typedef MeshArray<Vector2f> UVs;
    typedef MeshArray<ColorRGBA32> Colors;
    typedef MeshArray<Vector4f> Tangents;
    typedef MeshArray<BoneInfluence> Skin;
    typedef MeshArray<BoneInfluence2> Skin2;
    typedef MeshArray<SInt32> Skin1;
    typedef MeshArray<Matrix4x4f> BindPoses;
    typedef MeshArray<SubMesh> SubMeshes;
    typedef MeshArray<UInt8> IndexBuffer;
    typedef MeshArray<UInt32> CollisionTriangles;

    // SetTrianglesComplex flags.
    enum
    {
        kSetTrianglesIndices16 = 1,       // the source indices are 16-bit (else 32-bit)
        kSetTrianglesStrip = 2,           // the indices form a strip
        kSetTrianglesRebuildCollision = 4 // rebuild the collision triangles afterwards
    };
    enum IntermediateNotify
    {
        kIntermediateMeshDeleted = 0,
        kIntermediateBoundsChanged = 1
    };
    // The most vertices a mesh may hold (the message of the refusal says 65000).
    static constexpr unsigned kMaxVertexCount = 65535;

    Mesh(BaseAllocator* allocator, ObjectCreationMode mode);
    // Tells the users, releases the cooked collision meshes and the vertex buffer.
    ~Mesh() override;

    // ---- Object -----------------------------------------------------------------------------------------
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Loading thread: cooks the collision streams that m_MeshUsageFlags asks for (2 convex, 4 triangles).
    void AwakeFromLoadThreaded() override;
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }
    int GetRuntimeMemorySize() const override { return 0; }

    // ---- editing ----------------------------------------------------------------------------------------
    // Same count: copies the positions (indices untouched). Otherwise refuses more than 65535 positions
    // and fewer than an index needs, resizes every other non-empty channel (texture coordinates (0, 0),
    // colours white, the rest copies of their last entry) and computes the bounds when the mesh had no
    // positions.
    bool SetVertices(const Vector3f* vertices, unsigned count);
    // Null or 0 empties the channel; any other count must equal the vertex count.
    bool SetNormals(const Vector3f* normals, int count);
    bool SetUV(const Vector2f* uv, int count);
    bool SetUV1(const Vector2f* uv, int count);
    // Each colour clamped to 0..1 and stored as bytes.
    bool SetColors(const ColorRGBAf* colors, int count);
    // Four floats per tangent.
    bool SetTangents(const float* tangents, int count);
    // Also empties the derived one- and two-bone skins.
    bool SetBoneWeights(const BoneInfluence* weights, int count);
    // Any count; no check, no notice.
    void SetBindposes(const Matrix4x4f* poses, int count);
    // 0 leaves no sub-mesh; fewer drops the last ones (and their indices); more appends empty ones.
    void SetSubMeshCount(unsigned count);
    unsigned GetSubMeshCount() const { return static_cast<unsigned>(m_SubMeshes.size()); }
    // SetTrianglesComplex with the source width, the strip flag as given and a collision rebuild.
    bool SetTriangles(const UInt16* indices, unsigned count, unsigned subMesh, bool strip);
    bool SetTriangles(const UInt32* indices, unsigned count, unsigned subMesh, bool strip);
    // Replaces one sub-mesh's indices (later sub-meshes move), then recomputes its triangle count, vertex
    // range and bounds. Refuses a null array with indices, a sub-mesh out of range, a list whose count is
    // not a multiple of 3 and indices at or beyond the vertex count.
    bool SetTrianglesComplex(const void* indices, unsigned count, unsigned subMesh, int flags);
    // Back to one empty sub-mesh and 16-bit indices, every channel and the collision data emptied; bind
    // poses, bounds, compression and usage flags stay.
    void Clear();

    // ---- bounds -----------------------------------------------------------------------------------------
    // From the positions (the zero box without any), then every sub-mesh's; then the bounds notices.
    void RecalculateBounds();
    void RecalculateSubmeshBounds(unsigned subMesh);
    // Stores the box (sub-mesh boxes untouched), then the bounds notices.
    void SetBounds(const AABB& bounds);
    const AABB& GetBounds() const { return m_LocalAABB; }

    // ---- notices ----------------------------------------------------------------------------------------
    // ORs the flags in and sends kDidModifyMesh to the object users (even when both are false).
    void SetChannelsDirty(bool vertices, bool indices);
    // Each user's next node is read before it is told, so a user may leave the list while told.
    void NotifyObjectUsers(const MessageIdentifier& message);
    void NotifyIntermediateUsers(IntermediateNotify notify);
    void AddObjectUser(ListNode<Object>& node) { m_ObjectUsers.push_back(node); }
    void AddIntermediateUser(ListNode<IntermediateRenderer>& node) { m_IntermediateUsers.push_back(node); }

    // ---- queries and direct access ------------------------------------------------------------------------
    // 1 always, plus 2, 8, 16 and 4 for non-empty normals, first and second UV sets and colours (tangents
    // are never reported).
    UInt32 GetAvailableChannels() const;
    unsigned GetVertexCount() const { return static_cast<unsigned>(m_Vertices.size()); }
    // Index count of the whole buffer at the mesh's index width.
    int GetTotalndexCount() const;
    UInt16* GetSubMeshBuffer16(int subMesh);
    UInt32* GetSubMeshBuffer32(int subMesh);
    const UInt16* GetSubMeshBuffer16(int subMesh) const;
    const UInt32* GetSubMeshBuffer32(int subMesh) const;
    void UpdateSubMeshVertexRange(int subMesh);
    // The triangle list of all sub-meshes (strips expanded) and one more than its largest index.
    void RebuildCollisionTriangles();
    // With indices: every one (16-bit with flag 1, else 32-bit) is below `vertexCount`; with null: the
    // same over the whole index buffer at its own width.
    bool ValidateVertexCount(unsigned vertexCount, const void* indices, unsigned count, int flags) const;
    static bool CheckOutOfBounds(unsigned limit, const UInt16* indices, unsigned count);
    static bool CheckOutOfBounds(unsigned limit, const UInt32* indices, unsigned count);
    // Empty when the data keeps the invariants above (the load-time check), else what breaks them.
    std::string FindInconsistency() const;

    // The arrays for direct filling (text meshes, combining, skinning, the compressed-mesh decoder, the
    // data builder). A writer calls SetChannelsDirty afterwards and the bounds operations as it needs; a
    // writer of m_Skin also calls ClearSkinCache.
    Vertices& GetVertices() { return m_Vertices; }
    const Vertices& GetVertices() const { return m_Vertices; }
    Vertices& GetNormals() { return m_Normals; }
    const Vertices& GetNormals() const { return m_Normals; }
    UVs& GetUV() { return m_UV; }
    const UVs& GetUV() const { return m_UV; }
    UVs& GetUV1() { return m_UV1; }
    const UVs& GetUV1() const { return m_UV1; }
    Colors& GetColors() { return m_Colors; }
    const Colors& GetColors() const { return m_Colors; }
    Tangents& GetTangents() { return m_Tangents; }
    const Tangents& GetTangents() const { return m_Tangents; }
    Skin& GetSkin() { return m_Skin; }
    const Skin& GetSkin() const { return m_Skin; }
    BindPoses& GetBindposes() { return m_BindPose; }
    const BindPoses& GetBindposes() const { return m_BindPose; }
    SubMeshes& GetSubMeshes() { return m_SubMeshes; }
    const SubMeshes& GetSubMeshes() const { return m_SubMeshes; }
    IndexBuffer& GetIndexBuffer() { return m_IndexBuffer; }
    const IndexBuffer& GetIndexBuffer() const { return m_IndexBuffer; }
    CollisionTriangles& GetCollisionTriangles() { return m_CollisionTriangles; }
    const CollisionTriangles& GetCollisionTriangles() const { return m_CollisionTriangles; }
    int GetCollisionVertexCount() const { return m_CollisionVertexCount; }
    void SetCollisionVertexCount(int count) { m_CollisionVertexCount = count; }
    bool GetUse16BitIndices() const { return m_Use16BitIndices != 0; }
    void SetUse16BitIndices(bool use) { m_Use16BitIndices = use ? 1 : 0; }
    int GetIndexSize() const { return m_Use16BitIndices ? 2 : 4; }
    UInt8 GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(UInt8 level) { m_MeshCompression = level; }
    int GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int flags) { m_MeshUsageFlags = flags; }
    int GetOwner() const { return m_Owner; }
    void SetOwner(int instanceID) { m_Owner = instanceID; }
    void ClearSkinCache();
    bool IsVerticesDirty() const { return m_VerticesDirty; }
    bool IsIndicesDirty() const { return m_IndicesDirty; }
    bool IsCollisionMeshDirty() const { return m_CollisionMeshDirty; }
    // The cooked collision meshes (owned by the mesh; the physics area makes them through the hooks).
    void* GetCachedConvexMesh() const { return m_CachedConvexMesh; }
    void* GetCachedTriangleMesh() const { return m_CachedTriangleMesh; }
    void SetCachedConvexMesh(void* kitMesh) { m_CachedConvexMesh = kitMesh; }
    void SetCachedTriangleMesh(void* kitMesh) { m_CachedTriangleMesh = kitMesh; }
    // True between the loading thread's cook and the main thread's awake: the two hold cooked streams.
    bool HasParkedCollisionStreams() const { return m_CachedMeshesAreStreams; }

    // ---- vertex buffers
    // ------------------------------------------------------------------------------------- Describes the
    // requested channels (`wanted` is not consulted): a second UV set falls back to the first; asked-for
    // colours are first filled with white in the mesh itself. Answers the vertex count.
    int GetVertexBufferData(VertexBufferData& data, UInt32 channels, UInt32 wanted, UInt32& unavailable);
    // The mesh's buffer holding at least `wanted` (and every channel it held before); `unavailable` gets
    // the wanted channels the mesh lacks. Null without index data (then `unavailable` is not written), or
    // without a device.
    VBO* GetSharedVBO(UInt32 wanted, UInt32& unavailable);
    // Fills another buffer with `channels`; the mesh's own flags stay. False without index data.
    bool CopyToVBO(UInt32 channels, UInt32& unavailable, VBO& vbo);
    UInt32 GetVBOChannels() const { return m_VBOChannels; }

    // ---- triangle access and derived data
    // -------------------------------------------------------------------- Triangles are 32-bit whatever the
    // index width; strips come back expanded. A sub-mesh out of range logs "Failed getting triangles. Submesh
    // index is out of bounds." and gives nothing.
    void AppendTriangles(std::vector<UInt32>& triangles, unsigned subMesh) const;
    void GetTriangles(std::vector<UInt32>& triangles) const;
    void GetTriangles(std::vector<UInt32>& triangles, unsigned subMesh) const;
    // The stored strip of a strip sub-mesh; empty for a list.
    void GetStrips(std::vector<UInt32>& strip, unsigned subMesh) const;
    // The indices of triangle `triangle` of the whole triangle list; false beyond its end.
    bool ExtractTriangle(UInt32 triangle, UInt32 out[3]) const;
    // The skin in the form for 4 (BoneInfluence, the mesh's own), 2 (BoneInfluence2) or any other count
    // (SInt32 first bone); the derived forms hold one entry more than there are vertices. Null without
    // skin.
    const void* GetSkinInfluence(int bonesPerVertex);
    // Smooth normals from the triangles of all sub-meshes.
    void RecalculateNormals();
    // Recomputes the bounds and turns every non-empty list sub-mesh into a strip where the stripifier can.
    void Optimize();
    // The owner's own copy of `mesh` (a new empty mesh named after the owner for null; `mesh` itself when
    // the owner already owns it; otherwise a copy named "<name> Instance").
    static Mesh* GetInstantiatedMesh(Mesh* mesh, Object& owner);

private:
    friend void CopyMesh(Mesh& source, const Matrix4x4f& matrix, Mesh& destination);

    template <class TransferFunction> void TransferGeometry(TransferFunction& transfer);
    template <class TransferFunction> void TransferCompressedGeometry(TransferFunction& transfer);
    // After a binary read: a malformed mesh (or a malformed compressed record, `decodeError`) loads empty
    // with one console line.
    void CheckLoadedData(const std::string& decodeError);
    void MakeEmpty();
    // Clear's part: one empty sub-mesh, 16-bit indices, every channel and the collision data emptied.
    void EmptyGeometry();
    void MarkCollisionMeshDirtyIfCooked();
    void NotifyBoundsChanged();
    void ReleaseCollisionData();

    UInt8 m_MeshCompression = 0;
    int m_Use16BitIndices = 1;
    int m_MeshUsageFlags = 0;
    IndexBuffer m_IndexBuffer;
    SubMeshes m_SubMeshes;
    BindPoses m_BindPose;
    Vertices m_Vertices;
    Skin m_Skin;
    Skin2 m_CachedSkin2;
    Skin1 m_CachedSkin1;
    UVs m_UV;
    UVs m_UV1;
    Colors m_Colors;
    Vertices m_Normals;
    Tangents m_Tangents;
    AABB m_LocalAABB;
    int m_CollisionVertexCount = 0;
    CollisionTriangles m_CollisionTriangles;
    List<ListNode<Object>> m_ObjectUsers;
    List<ListNode<IntermediateRenderer>> m_IntermediateUsers;
    int m_Owner = 0;
    VBO* m_VBO = nullptr;
    void* m_CachedConvexMesh = nullptr;
    void* m_CachedTriangleMesh = nullptr;
    // Between the loading thread's cook and the main thread's awake the two hold cooked streams.
    bool m_CachedMeshesAreStreams = false;
    UInt32 m_VBOChannels = 0;
    UInt32 m_VBOUnavailableChannels = 0;
    bool m_VerticesDirty = true;
    bool m_IndicesDirty = true;
    bool m_CollisionMeshDirty = false;
};

// Fills `destination` with `source` transformed by `matrix`: positions as points, normals and tangent
// directions by the inverse transpose (normalized safely); indices, sub-meshes, skin, texture
// coordinates, colours, bounds (untransformed) and collision data copied.
void CopyMesh(Mesh& source, const Matrix4x4f& matrix, Mesh& destination);

// A mesh the engine makes for its own drawing (glyphs, a scaled copy): reset, awoken as made from code,
// hidden and never saved.
Mesh* ProduceHiddenMesh();

template <class TransferFunction> void Mesh::TransferGeometry(TransferFunction& transfer)
{
    transfer.Transfer(m_IndexBuffer, "m_IndexBuffer", kHintBit0);
    transfer.Transfer(m_Vertices, "m_Vertices", kHintBit0);
    transfer.Transfer(m_Skin, "m_Skin", kHintBit0);
    transfer.Transfer(m_BindPose, "m_BindPose", kHintBit0);
    transfer.Transfer(m_UV, "m_UV", kHintBit0);
    transfer.Transfer(m_UV1, "m_UV1", kHintBit0);
    transfer.Transfer(m_Tangents, "m_Tangents", kHintBit0);
    transfer.Transfer(m_Normals, "m_Normals", kHintBit0);
    transfer.Align();
}

// The same fields, empty (written) or discarded (read); the geometry travels in the compressed record.
template <class TransferFunction> void Mesh::TransferCompressedGeometry(TransferFunction& transfer)
{
    IndexBuffer indices{IndexBuffer::allocator_type(GetMemoryAllocator())};
    Vertices vertices{Vertices::allocator_type(GetMemoryAllocator())};
    Skin skin{Skin::allocator_type(GetMemoryAllocator())};
    UVs uv{UVs::allocator_type(GetMemoryAllocator())};
    UVs uv1{UVs::allocator_type(GetMemoryAllocator())};
    Tangents tangents{Tangents::allocator_type(GetMemoryAllocator())};
    Vertices normals{Vertices::allocator_type(GetMemoryAllocator())};
    transfer.Transfer(indices, "m_IndexBuffer", kHintBit0);
    transfer.Transfer(vertices, "m_Vertices", kHintBit0);
    transfer.Transfer(skin, "m_Skin", kHintBit0);
    transfer.Transfer(m_BindPose, "m_BindPose", kHintBit0);
    transfer.Transfer(uv, "m_UV", kHintBit0);
    transfer.Transfer(uv1, "m_UV1", kHintBit0);
    transfer.Transfer(tangents, "m_Tangents", kHintBit0);
    transfer.Transfer(normals, "m_Normals", kHintBit0);
    transfer.Align();
}

template <class TransferFunction> void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferSetVersion(transfer, 5);
    transfer.Transfer(m_Use16BitIndices, "m_Use16BitIndices", kHintBit0);
    transfer.Transfer(m_SubMeshes, "m_SubMeshes", kHintBit0);
    transfer.Transfer(m_MeshCompression, "m_MeshCompression");
    transfer.Align();

    std::string decodeError;
    if constexpr (MeshTransferDetail::kIsBinaryStream<TransferFunction>)
    {
        CompressedMesh compressed;
        if (m_MeshCompression != 0)
        {
            TransferCompressedGeometry(transfer);
            if (!TransferIsReading(transfer))
                compressed.Compress(*this, m_MeshCompression);
            transfer.Transfer(compressed, "m_CompressedMesh", kHintBit0);
            if (TransferIsReading(transfer) && !compressed.Decompress(*this, decodeError))
                decodeError = "its compressed geometry is malformed (" + decodeError + ")";
        }
        else
        {
            TransferGeometry(transfer);
            transfer.Transfer(compressed, "m_CompressedMesh", kHintBit0);
        }
    }
    else
    {
        // The data builder's descriptions give the plain arrays; the type tree also names the record.
        TransferGeometry(transfer);
        if constexpr (requires { transfer.SetVersion(5); })
        {
            CompressedMesh compressed;
            transfer.Transfer(compressed, "m_CompressedMesh", kHintBit0);
        }
    }

    transfer.Transfer(m_LocalAABB, "m_LocalAABB", kHintBit0);
    transfer.Transfer(m_Colors, "m_Colors", kHintBit0);
    transfer.Transfer(m_CollisionTriangles, "m_CollisionTriangles", kHintBit0);
    transfer.Transfer(m_CollisionVertexCount, "m_CollisionVertexCount", kHintBit0);
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kHintBit0);

    if constexpr (MeshTransferDetail::kIsBinaryStream<TransferFunction>)
    {
        if (TransferIsReading(transfer))
            CheckLoadedData(decodeError);
    }
}
