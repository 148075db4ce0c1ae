/*
 * Holds a mesh's vertex channels, indices and sub-mesh ranges, and keeps them consistent while
 * they are loaded and edited. A per-vertex channel is either empty or as long as the positions, so
 * positions are set before the other channels and before the triangles that refer to them. The
 * sub-meshes share one byte buffer, in order, read as 16-bit or 32-bit indices according to
 * m_Use16BitIndices. Setters check first, change the data, then mark it dirty and notify the
 * registered users. Collision data passes through two stages at load: streams cooked by
 * AwakeFromLoadThreaded, then meshes created from them by AwakeFromLoad.
 */
#include "Runtime/Filters/Mesh/LodMesh.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Filters/Mesh/MeshHooks.h"
#include "Runtime/Filters/Mesh/TriangleStrips.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <limits>

IMPLEMENT_CLASS(Mesh)
IMPLEMENT_OBJECT_SERIALIZE(Mesh)

namespace
{
// Widens the range it is given, so the caller seeds `smallest` high and `largest` with 0.
template <class Index> void ScanRange(const Index* indices, unsigned count, UInt32& smallest, UInt32& largest)
{
    for (unsigned i = 0; i < count; ++i)
    {
        smallest = std::min<UInt32>(smallest, indices[i]);
        largest = std::max<UInt32>(largest, indices[i]);
    }
}

// Looks the vertices up without a bounds check; the indices must have passed ValidateVertexCount.
template <class Index>
void GrowBox(const Index* indices, unsigned count, const Vector3f* vertices, MinMaxAABB& box)
{
    for (unsigned i = 0; i < count; ++i)
        box.Encapsulate(vertices[indices[i]]);
}

// A box that no point has entered has no useful centre or extent, so the caller says when that is
// so and gets a zero box.
AABB ToAABB(const MinMaxAABB& box, bool empty)
{
    if (empty)
        return AABB(Vector3f::zero, Vector3f::zero);
    return AABB(box.GetCenter(), box.GetExtent());
}

// Growing 3 elements to 5 fills places 3 and 4 with a copy of element 2. The array must not be
// empty, because back() needs an element; the callers test that first.
template <class Array> void ResizeRepeatingLast(Array& array, size_t count)
{
    const typename Array::value_type last = array.back();
    array.resize(count, last);
}
} // namespace

Mesh::Mesh(BaseAllocator* allocator, ObjectCreationMode mode)
    : NamedObject(allocator, mode), m_IndexBuffer(IndexBuffer::allocator_type(allocator)),
      m_SubMeshes(SubMeshes::allocator_type(allocator)), m_BindPose(BindPoses::allocator_type(allocator)),
      m_Vertices(Vertices::allocator_type(allocator)), m_Skin(Skin::allocator_type(allocator)),
      m_CachedSkin2(Skin2::allocator_type(allocator)), m_CachedSkin1(Skin1::allocator_type(allocator)),
      m_UV(UVs::allocator_type(allocator)), m_UV1(UVs::allocator_type(allocator)),
      m_Colors(Colors::allocator_type(allocator)), m_Normals(Vertices::allocator_type(allocator)),
      m_Tangents(Tangents::allocator_type(allocator)),
      m_CollisionTriangles(CollisionTriangles::allocator_type(allocator))
{
    // A new mesh has one empty sub-mesh, so triangles can be set at index 0 without calling
    // SetSubMeshCount.
    m_SubMeshes.push_back(SubMesh());
}

// Users are told first, while the mesh's data still exists, and the lists are cleared last because
// the notices walk them.
Mesh::~Mesh()
{
    NotifyObjectUsers(kDidDeleteMesh);
    NotifyIntermediateUsers(kIntermediateMeshDeleted);
    ReleaseCollisionData();
    if (m_VBO != nullptr)
    {
        // The graphics device may already be gone, in which case the buffer is deleted directly.
        if (device != nullptr)
            device->DeleteVBO(m_VBO);
        else
            delete m_VBO;
        m_VBO = nullptr;
    }
    m_ObjectUsers.clear();
    m_IntermediateUsers.clear();
}

void Mesh::ReleaseCollisionData()
{
    // The same two pointers hold either cooked streams or finished collision meshes, and the flag
    // tells which. The two kinds are freed by different calls, so flag and pointers must change
    // together.
    if (m_CachedMeshesAreStreams)
    {
        for (void* stream : {m_CachedTriangleMesh, m_CachedConvexMesh})
            if (stream != nullptr)
                MeshServices::DeleteCollisionStream(stream);
    }
    else
    {
        if (m_CachedTriangleMesh != nullptr)
            MeshServices::ReleaseCollisionMesh(m_CachedTriangleMesh, false);
        if (m_CachedConvexMesh != nullptr)
            MeshServices::ReleaseCollisionMesh(m_CachedConvexMesh, true);
    }
    // Back to the state of a mesh without collision data, so a second call finds nothing to free.
    m_CachedTriangleMesh = m_CachedConvexMesh = nullptr;
    m_CachedMeshesAreStreams = false;
}

// ---- loading ----------------------------------------------------------------------------------------------

void Mesh::AwakeFromLoadThreaded()
{
    if (m_CachedTriangleMesh != nullptr || m_CachedConvexMesh != nullptr)
        return; // cooked already
    // Bit 0x4 of the usage flags asks for the triangle stream and bit 0x2 for the convex one; both
    // may be set.
    if (m_MeshUsageFlags & 0x4)
        m_CachedTriangleMesh = MeshServices::CookCollisionStream(*this, false);
    if (m_MeshUsageFlags & 0x2)
        m_CachedConvexMesh = MeshServices::CookCollisionStream(*this, true);
    // Marks the pointers as streams, which AwakeFromLoad has yet to turn into collision meshes.
    m_CachedMeshesAreStreams = m_CachedTriangleMesh != nullptr || m_CachedConvexMesh != nullptr;
}

void Mesh::AwakeFromLoad(AwakeFromLoadMode mode)
{
    ClearSkinCache();
    // Existing collision data on a mesh that did not just come from disk may no longer match its
    // geometry.
    if ((m_CachedConvexMesh != nullptr || m_CachedTriangleMesh != nullptr) && !(mode & kDidLoadFromDisk))
        m_CollisionMeshDirty = true;
    // Each stream is used to create its collision mesh and then deleted. The flag is cleared here
    // because the pointers hold finished meshes from now on, which ReleaseCollisionData must free
    // differently.
    if (m_CachedMeshesAreStreams)
    {
        void* triangleStream = m_CachedTriangleMesh;
        void* convexStream = m_CachedConvexMesh;
        m_CachedMeshesAreStreams = false;
        m_CachedTriangleMesh =
            triangleStream ? MeshServices::CreateCollisionMesh(triangleStream, false) : nullptr;
        MeshServices::DeleteCollisionStream(triangleStream);
        m_CachedConvexMesh = convexStream ? MeshServices::CreateCollisionMesh(convexStream, true) : nullptr;
        MeshServices::DeleteCollisionStream(convexStream);
    }
    UInt32 unavailable = 0;
    GetSharedVBO(GetAvailableChannels(), unavailable);
}

// Returns the first problem found as the rest of a sentence, or an empty string for a consistent
// mesh. The order matters: each sub-mesh's byte range is checked before its indices are read.
std::string Mesh::FindInconsistency() const
{
    const size_t vertexCount = m_Vertices.size();
    const struct
    {
        size_t size;
        const char* name;
    } channels[] = {{m_Normals.size(), "normals"},
                    {m_UV.size(), "first texture coordinates"},
                    {m_UV1.size(), "second texture coordinates"},
                    {m_Colors.size(), "colours"},
                    {m_Tangents.size(), "tangents"},
                    {m_Skin.size(), "bone weights"}};
    for (const auto& channel : channels)
        if (channel.size != 0 && channel.size != vertexCount)
            return std::string("it has ") + std::to_string(channel.size) + " " + channel.name + " for " +
                   std::to_string(vertexCount) + " vertices";

    const size_t indexSize = static_cast<size_t>(GetIndexSize());
    if (m_IndexBuffer.size() % indexSize != 0)
        return "its index buffer does not hold whole indices";
    uint64_t previousEnd = 0;
    for (size_t i = 0; i < m_SubMeshes.size(); ++i)
    {
        const SubMesh& subMesh = m_SubMeshes[i];
        const std::string which = "sub-mesh " + std::to_string(i);
        // Computed in 64 bits: 0x40000000 indices of 4 bytes make 2^32, which would wrap to 0 in
        // 32 bits and pass.
        const uint64_t end =
            static_cast<uint64_t>(subMesh.firstByte) + uint64_t(subMesh.indexCount) * indexSize;
        // Sub-meshes must follow one another in the buffer; gaps are accepted. With 16-bit
        // indices, 6 indices from byte 0 end at byte 12, so the next may start at 12 or later, on
        // an even byte.
        if (subMesh.firstByte % indexSize != 0 || subMesh.firstByte < previousEnd ||
            end > m_IndexBuffer.size())
            return which + " lies outside the index buffer or overlaps the one before";
        previousEnd = end;
        if (static_cast<uint64_t>(subMesh.firstVertex) + subMesh.vertexCount > vertexCount)
            return which + " names vertices beyond the vertex count";
        // For an empty buffer data() may be null, which makes ValidateVertexCount look at the
        // whole buffer instead; that is empty as well, so the answer is the same.
        if (!ValidateVertexCount(static_cast<unsigned>(vertexCount), m_IndexBuffer.data() + subMesh.firstByte,
                                 subMesh.indexCount, m_Use16BitIndices ? kSetTrianglesIndices16 : 0))
            return which + " has indices beyond the vertex count";
        const int count = static_cast<int>(subMesh.indexCount);
        // The stored triangle count must equal the one worked out from the indices: 6 list indices
        // mean 2 triangles, while a strip is counted by walking it.
        const UInt32 triangles =
            subMesh.isTriStrip
                ? static_cast<UInt32>(m_Use16BitIndices
                                          ? CountTrianglesInStrip(GetSubMeshBuffer16((int)i), count)
                                          : CountTrianglesInStrip(GetSubMeshBuffer32((int)i), count))
                : subMesh.indexCount / 3;
        if ((!subMesh.isTriStrip && subMesh.indexCount % 3 != 0) || subMesh.triangleCount != triangles)
            return which + " has a triangle count that disagrees with its indices";
    }

    // All four bones are checked, even those whose weight is 0. Without bind poses there is no
    // upper limit to test, so just negative bones are refused.
    for (const BoneInfluence& influence : m_Skin)
        for (SInt32 bone : influence.boneIndex)
            if (bone < 0 || (!m_BindPose.empty() && static_cast<size_t>(bone) >= m_BindPose.size()))
                return "a bone index lies outside its " + std::to_string(m_BindPose.size()) + " bind poses";

    // The sign is tested first because the count is cast to an unsigned type here and in the next
    // check.
    if (m_CollisionVertexCount < 0 || static_cast<size_t>(m_CollisionVertexCount) > vertexCount)
        return "its collision vertex count exceeds the vertex count";
    if (!CheckOutOfBounds(static_cast<unsigned>(m_CollisionVertexCount), m_CollisionTriangles.data(),
                          static_cast<unsigned>(m_CollisionTriangles.size())))
        return "a collision triangle index reaches beyond the collision vertex count";
    return std::string();
}

void Mesh::CheckLoadedData(const std::string& decodeError)
{
    // A decoding error takes precedence, since the geometry was then not rebuilt and checking it
    // would say nothing about the cause.
    const std::string problem = decodeError.empty() ? FindInconsistency() : decodeError;
    if (problem.empty())
        return;
    ErrorStringObject("Mesh \"" + m_Name + "\" is malformed and loads empty: " + problem, GetInstanceID());
    MakeEmpty();
}

// Unlike Clear, this also drops the bind poses and the bounds, and it sets the dirty flags without
// notifying users.
void Mesh::MakeEmpty()
{
    EmptyGeometry();
    m_BindPose.clear();
    m_LocalAABB = AABB(Vector3f::zero, Vector3f::zero);
    m_VerticesDirty = m_IndicesDirty = true;
}

// Leaves the mesh as the constructor does, with one empty sub-mesh. The index width can be reset
// because the buffer is emptied with it; with indices present the same bytes would be read
// differently.
void Mesh::EmptyGeometry()
{
    m_SubMeshes.assign(1, SubMesh());
    m_Use16BitIndices = 1;
    m_IndexBuffer.clear();
    m_Vertices.clear();
    m_UV.clear();
    m_UV1.clear();
    m_Colors.clear();
    m_Tangents.clear();
    m_Normals.clear();
    m_Skin.clear();
    m_CollisionTriangles.clear();
    m_CollisionVertexCount = 0;
    ClearSkinCache();
}

// ---- editing ----------------------------------------------------------------------------------------------

void Mesh::ClearSkinCache()
{
    // Both caches are other forms of m_Skin, so call this after each change to it.
    m_CachedSkin2.clear();
    m_CachedSkin1.clear();
}

void Mesh::MarkCollisionMeshDirtyIfCooked()
{
    // With nothing cooked there is nothing to bring up to date.
    if (m_CachedConvexMesh != nullptr || m_CachedTriangleMesh != nullptr)
        m_CollisionMeshDirty = true;
}

// Replaces the positions and fits the other channels to the new count. The tests come before the
// first change, so a refusal leaves the mesh as it was. A null pointer counts as 0 vertices.
bool Mesh::SetVertices(const Vector3f* vertices, unsigned count)
{
    if (vertices == nullptr)
        count = 0;
    const bool countChanged = count != m_Vertices.size();
    if (countChanged)
    {
        if (count > kMaxVertexCount)
        {
            ErrorString("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.");
            return false;
        }
        // Null indices make this test the mesh's own index buffer: if the highest index in use is
        // 7, a count of 7 is refused and 8 accepted. To drop to 0 vertices the buffer must be
        // empty.
        if (!ValidateVertexCount(count, nullptr, 0, 0))
        {
            ErrorString("Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                        "referenced by the triangles array.");
            return false;
        }
        // Channels in use are cut or extended to the new count; empty ones stay empty. New
        // vertices get zero texture coordinates, white, or a copy of the last skin record, tangent
        // or normal.
        if (!m_UV.empty())
            m_UV.resize(count, Vector2f(0, 0));
        if (!m_UV1.empty())
            m_UV1.resize(count, Vector2f(0, 0));
        if (!m_Colors.empty())
            m_Colors.resize(count, ColorRGBA32(255, 255, 255, 255));
        if (!m_Skin.empty())
        {
            ResizeRepeatingLast(m_Skin, count);
            ClearSkinCache();
        }
        if (!m_Tangents.empty())
            ResizeRepeatingLast(m_Tangents, count);
        if (!m_Normals.empty())
            ResizeRepeatingLast(m_Normals, count);
        // Bounds are worked out here for the first vertices a mesh receives. Later calls leave
        // them alone, so a caller that moves vertices must call RecalculateBounds.
        const bool wasEmpty = m_Vertices.empty();
        m_Vertices.assign(vertices, vertices + count);
        if (wasEmpty)
            RecalculateBounds();
    }
    else if (count != 0)
        std::copy(vertices, vertices + count, m_Vertices.begin());
    // Index data is marked dirty just when the vertex count changed.
    SetChannelsDirty(true, countChanged);
    MarkCollisionMeshDirtyIfCooked();
    return true;
}

namespace
{
// The shared shape of the per-vertex channel setters: null or 0 empties, any other count must match.
template <class Array, class Source, class Convert>
bool SetChannel(Array& channel, const Source* data, int count, size_t vertexCount, const char* message,
                Convert convert)
{
    // On a mismatch the channel keeps its old content, and the setters return before marking
    // anything dirty.
    if (data == nullptr || count == 0)
    {
        channel.clear();
        return true;
    }
    if (count < 0 || static_cast<size_t>(count) != vertexCount)
    {
        ErrorString(message);
        return false;
    }
    channel.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        channel[static_cast<size_t>(i)] = convert(data[i]);
    return true;
}

// The conversion for channels whose source and stored types are the same.
template <class T> T Same(const T& value)
{
    return value;
}
} // namespace

bool Mesh::SetNormals(const Vector3f* normals, int count)
{
    if (!SetChannel(m_Normals, normals, count, m_Vertices.size(),
                    "Mesh.normals is out of bounds. The supplied array needs to be the same size as the "
                    "Mesh.vertices array.",
                    Same<Vector3f>))
        return false;
    SetChannelsDirty(true, false);
    return true;
}

bool Mesh::SetUV(const Vector2f* uv, int count)
{
    if (!SetChannel(
            m_UV, uv, count, m_Vertices.size(),
            "Mesh.uv is out of bounds. The supplied array needs to be the same size as the Mesh.vertices "
            "array.",
            Same<Vector2f>))
        return false;
    SetChannelsDirty(true, false);
    return true;
}

bool Mesh::SetUV1(const Vector2f* uv, int count)
{
    if (!SetChannel(m_UV1, uv, count, m_Vertices.size(),
                    "Mesh.uv1 is out of bounds. The supplied array needs to be the same size as the "
                    "Mesh.vertices array.",
                    Same<Vector2f>))
        return false;
    SetChannelsDirty(true, false);
    return true;
}

bool Mesh::SetColors(const ColorRGBAf* colors, int count)
{
    // Colours arrive as floats and are stored as ColorRGBA32, so each element is converted.
    if (!SetChannel(m_Colors, colors, count, m_Vertices.size(),
                    "Mesh.colors is out of bounds. The supplied array needs to be the same size as the "
                    "Mesh.vertices array.",
                    [](const ColorRGBAf& color) { return ColorRGBA32(color); }))
        return false;
    SetChannelsDirty(true, false);
    return true;
}

// Here a null pointer with a nonzero count is an error, where the setters built on SetChannel
// would empty the channel. `count` is in tangents of four floats, so 3 tangents read 12 floats.
bool Mesh::SetTangents(const float* tangents, int count)
{
    if (count == 0)
        m_Tangents.clear();
    else if (tangents == nullptr || count < 0 || static_cast<size_t>(count) != m_Vertices.size())
    {
        ErrorString("Mesh.tangents is out of bounds. The supplied array needs to be the same size as the "
                    "Mesh.vertices array.");
        return false;
    }
    else
    {
        m_Tangents.resize(static_cast<size_t>(count));
        std::memcpy(static_cast<void*>(m_Tangents.data()), tangents,
                    sizeof(Vector4f) * static_cast<size_t>(count));
    }
    SetChannelsDirty(true, false);
    return true;
}

// Follows the null rule of SetTangents.
bool Mesh::SetBoneWeights(const BoneInfluence* weights, int count)
{
    if (count == 0)
        m_Skin.clear();
    else if (weights == nullptr || count < 0 || static_cast<size_t>(count) != m_Vertices.size())
    {
        ErrorString("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the "
                    "Mesh.vertices array.");
        return false;
    }
    else
        m_Skin.assign(weights, weights + count);
    ClearSkinCache();
    // Neither vertices nor indices are dirty, but the call still sends the users their
    // modification notice.
    SetChannelsDirty(false, false);
    return true;
}

// Null or a count of 0 or less removes the bind poses. No notice goes out.
void Mesh::SetBindposes(const Matrix4x4f* poses, int count)
{
    if (poses == nullptr || count <= 0)
        m_BindPose.clear();
    else
        m_BindPose.assign(poses, poses + count);
}

void Mesh::SetSubMeshCount(unsigned count)
{
    const size_t current = m_SubMeshes.size();
    if (count == 0)
    {
        // With no sub-mesh left, SetTriangles fails until the count is raised again.
        m_IndexBuffer.clear();
        m_SubMeshes.clear();
    }
    else if (count < current)
    {
        // Sub-meshes lie in order, so everything from the first dropped one onwards can go: with
        // starts at 0, 12 and 24, a count of 2 keeps 24 bytes. The minimum stops the resize from
        // growing the buffer.
        m_IndexBuffer.resize(std::min<size_t>(m_SubMeshes[count].firstByte, m_IndexBuffer.size()));
        m_SubMeshes.resize(count);
    }
    else if (count > current)
    {
        // New sub-meshes are empty and start at the end of the buffer, which keeps the ranges in
        // order.
        SubMesh appended;
        appended.firstByte = static_cast<UInt32>(m_IndexBuffer.size());
        m_SubMeshes.resize(count, appended);
    }
}

bool Mesh::SetTriangles(const UInt16* indices, unsigned count, unsigned subMesh, bool strip)
{
    // The flag describes the caller's indices; they are stored at the mesh's own width.
    return SetTrianglesComplex(indices, count, subMesh,
                               kSetTrianglesIndices16 | kSetTrianglesRebuildCollision |
                                   (strip ? kSetTrianglesStrip : 0));
}

bool Mesh::SetTriangles(const UInt32* indices, unsigned count, unsigned subMesh, bool strip)
{
    return SetTrianglesComplex(indices, count, subMesh,
                               kSetTrianglesRebuildCollision | (strip ? kSetTrianglesStrip : 0));
}

// Replaces one sub-mesh's indices inside the shared buffer: check the input, resize the byte
// range, move the later ranges, copy, then renew what is derived from the indices. The checks come
// first, so a refused call changes nothing.
bool Mesh::SetTrianglesComplex(const void* indices, unsigned count, unsigned subMeshIndex, int flags)
{
    const bool strip = (flags & kSetTrianglesStrip) != 0;
    if (indices == nullptr && count > 0)
    {
        ErrorString("failed setting triangles. triangles is NULL");
        return false;
    }
    if (subMeshIndex >= m_SubMeshes.size())
    {
        ErrorString("Failed setting triangles. Submesh index is out of bounds.");
        return false;
    }
    if (!strip && count % 3 != 0)
    {
        ErrorString(
            "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.");
        return false;
    }
    // With null indices, possible here for a count of 0, this tests the existing buffer instead.
    if (!ValidateVertexCount(GetVertexCount(), indices, count, flags))
    {
        ErrorString("Failed setting triangles. Some indices are referencing out of bounds vertices.");
        return false;
    }

    const size_t indexSize = static_cast<size_t>(GetIndexSize());
    SubMesh& subMesh = m_SubMeshes[subMeshIndex];
    const size_t oldBytes = static_cast<size_t>(subMesh.indexCount) * indexSize;
    const size_t newBytes = static_cast<size_t>(count) * indexSize;
    // The room is made at the end of the old range, which moves the later sub-meshes' bytes along
    // whole. Going from 6 to 9 indices of 16 bits inserts 6 bytes.
    if (newBytes > oldBytes)
        m_IndexBuffer.insert(m_IndexBuffer.begin() +
                                 static_cast<std::ptrdiff_t>(subMesh.firstByte + oldBytes),
                             newBytes - oldBytes, 0);
    else if (newBytes < oldBytes)
    {
        // Which bytes of the range are erased does not matter, as the remaining ones are
        // overwritten below.
        const auto first = m_IndexBuffer.begin() + static_cast<std::ptrdiff_t>(subMesh.firstByte);
        m_IndexBuffer.erase(first, first + static_cast<std::ptrdiff_t>(oldBytes - newBytes));
    }
    subMesh.indexCount = count;
    // Stores the flag's own bit, so test this for nonzero and not for 1.
    subMesh.isTriStrip = static_cast<UInt32>(flags & kSetTrianglesStrip);
    // Each later start is derived from the sub-mesh before it, so indexCount must be updated
    // first. With 6 and 9 indices of 16 bits, the starts are 0, 12 and 30.
    for (size_t j = subMeshIndex + 1; j < m_SubMeshes.size(); ++j)
        m_SubMeshes[j].firstByte =
            m_SubMeshes[j - 1].firstByte + m_SubMeshes[j - 1].indexCount * static_cast<UInt32>(indexSize);

    // Taken after the insert or erase, which can move the buffer's storage.
    UInt8* destination = m_IndexBuffer.data() + subMesh.firstByte;
    const bool source16 = (flags & kSetTrianglesIndices16) != 0;
    for (unsigned i = 0; i < count; ++i)
    {
        const UInt32 index =
            source16 ? static_cast<const UInt16*>(indices)[i] : static_cast<const UInt32*>(indices)[i];
        if (indexSize == 2)
        {
            // The index has passed the check against the vertex count, so nothing is lost while
            // that count stays within 65536.
            const UInt16 narrow = static_cast<UInt16>(index);
            std::memcpy(destination + 2 * i, &narrow, 2);
        }
        else
            std::memcpy(destination + 4 * i, &index, 4);
    }

    // Strips are counted from the mesh's buffer, so this has to follow the copy.
    if (!strip)
        subMesh.triangleCount = count / 3;
    else if (indexSize == 2)
        subMesh.triangleCount =
            static_cast<UInt32>(CountTrianglesInStrip(GetSubMeshBuffer16((int)subMeshIndex), (int)count));
    else
        subMesh.triangleCount =
            static_cast<UInt32>(CountTrianglesInStrip(GetSubMeshBuffer32((int)subMeshIndex), (int)count));

    // Range and box are read back from the new indices. The mesh-modified notice goes last, after
    // the optional collision rebuild, so its receivers find all of it finished.
    UpdateSubMeshVertexRange(static_cast<int>(subMeshIndex));
    RecalculateSubmeshBounds(subMeshIndex);
    if (flags & kSetTrianglesRebuildCollision)
        RebuildCollisionTriangles();
    SetChannelsDirty(false, true);
    return true;
}

void Mesh::Clear()
{
    // Bind poses and bounds stay as they are, unlike in MakeEmpty.
    EmptyGeometry();
    SetChannelsDirty(true, true);
    MarkCollisionMeshDirtyIfCooked();
}

// ---- bounds -----------------------------------------------------------------------------------------------

void Mesh::NotifyBoundsChanged()
{
    NotifyObjectUsers(kDidModifyBounds);
    NotifyIntermediateUsers(kIntermediateBoundsChanged);
}

// The mesh's box covers all vertices, used or not, while a sub-mesh's box covers those its indices
// name. One notice is sent after all boxes are set.
void Mesh::RecalculateBounds()
{
    MinMaxAABB box;
    for (const Vector3f& vertex : m_Vertices)
        box.Encapsulate(vertex);
    m_LocalAABB = ToAABB(box, m_Vertices.empty());
    for (unsigned i = 0; i < m_SubMeshes.size(); ++i)
    {
        SubMesh& subMesh = m_SubMeshes[i];
        MinMaxAABB subBox;
        if (m_Use16BitIndices)
            GrowBox(GetSubMeshBuffer16((int)i), subMesh.indexCount, m_Vertices.data(), subBox);
        else
            GrowBox(GetSubMeshBuffer32((int)i), subMesh.indexCount, m_Vertices.data(), subBox);
        subMesh.localAABB = ToAABB(subBox, subMesh.indexCount == 0);
    }
    NotifyBoundsChanged();
}

void Mesh::RecalculateSubmeshBounds(unsigned subMeshIndex)
{
    // An index out of range is ignored without a message. The box of the whole mesh is not updated
    // here.
    if (subMeshIndex >= m_SubMeshes.size())
        return;
    SubMesh& subMesh = m_SubMeshes[subMeshIndex];
    MinMaxAABB box;
    if (m_Use16BitIndices)
        GrowBox(GetSubMeshBuffer16((int)subMeshIndex), subMesh.indexCount, m_Vertices.data(), box);
    else
        GrowBox(GetSubMeshBuffer32((int)subMeshIndex), subMesh.indexCount, m_Vertices.data(), box);
    subMesh.localAABB = ToAABB(box, subMesh.indexCount == 0);
    NotifyBoundsChanged();
}

void Mesh::SetBounds(const AABB& bounds)
{
    // Taken as given, without a comparison with the vertices; a later RecalculateBounds replaces
    // it. Sub-mesh boxes are unaffected.
    m_LocalAABB = bounds;
    NotifyBoundsChanged();
}

// ---- notices ----------------------------------------------------------------------------------------------

void Mesh::SetChannelsDirty(bool vertices, bool indices)
{
    // Flags are added and not cleared here, so an earlier change stays marked when a later call
    // passes false.
    m_VerticesDirty |= vertices;
    m_IndicesDirty |= indices;
    NotifyObjectUsers(kDidModifyMesh);
}

void Mesh::NotifyObjectUsers(const MessageIdentifier& message)
{
    for (auto it = m_ObjectUsers.begin(); it != m_ObjectUsers.end();)
    {
        Object* user = it->GetData();
        // Advances before the message is sent, because a user may leave the list while handling
        // it, which would invalidate an iterator still on its entry.
        ++it;
        if (user == nullptr)
            continue;
        MessageData data;
        Quelt::SendMessageDirect(*user, message, data);
    }
}

void Mesh::NotifyIntermediateUsers(IntermediateNotify notify)
{
    for (auto it = m_IntermediateUsers.begin(); it != m_IntermediateUsers.end();)
    {
        // Told of the deletion, a renderer leaves the list: step past it first.
        IntermediateRenderer* renderer = it->GetData();
        ++it;
        if (renderer != nullptr)
        {
            if (notify == kIntermediateMeshDeleted)
                MeshServices::IntermediateMeshDeleted(*renderer);
            else
                MeshServices::IntermediateMeshBoundsChanged(*renderer);
        }
    }
}

// ---- queries ----------------------------------------------------------------------------------------------

UInt32 Mesh::GetAvailableChannels() const
{
    // Positions are reported even for an empty mesh, and tangents are not reported at all.
    UInt32 channels = VERTEX_FORMAT_VERTEX;
    if (!m_Normals.empty())
        channels |= VERTEX_FORMAT_NORMAL;
    if (!m_UV.empty())
        channels |= VERTEX_FORMAT_TEXCOORD0;
    if (!m_UV1.empty())
        channels |= VERTEX_FORMAT_TEXCOORD1;
    if (!m_Colors.empty())
        channels |= VERTEX_FORMAT_COLOR;
    return channels;
}

// Covers the whole buffer, so the indices of all sub-meshes are counted together.
int Mesh::GetTotalndexCount() const
{
    return static_cast<int>(m_IndexBuffer.size() / static_cast<size_t>(GetIndexSize()));
}

// Valid just while m_Use16BitIndices is set; otherwise use the 32-bit form. Neither the width nor
// `subMesh` is checked, and the pointer goes stale once the index buffer is resized.
UInt16* Mesh::GetSubMeshBuffer16(int subMesh)
{
    return reinterpret_cast<UInt16*>(m_IndexBuffer.data() + m_SubMeshes[subMesh].firstByte);
}

UInt32* Mesh::GetSubMeshBuffer32(int subMesh)
{
    return reinterpret_cast<UInt32*>(m_IndexBuffer.data() + m_SubMeshes[subMesh].firstByte);
}

const UInt16* Mesh::GetSubMeshBuffer16(int subMesh) const
{
    return reinterpret_cast<const UInt16*>(m_IndexBuffer.data() + m_SubMeshes[subMesh].firstByte);
}

const UInt32* Mesh::GetSubMeshBuffer32(int subMesh) const
{
    return reinterpret_cast<const UInt32*>(m_IndexBuffer.data() + m_SubMeshes[subMesh].firstByte);
}

void Mesh::UpdateSubMeshVertexRange(int index)
{
    // The range spans the lowest to the highest index, including unused vertices between them:
    // indices 4, 7, 5 give firstVertex 4 and vertexCount 4.
    SubMesh& subMesh = m_SubMeshes[index];
    if (subMesh.indexCount == 0)
    {
        subMesh.firstVertex = subMesh.vertexCount = 0;
        return;
    }
    // Starts at the top of the range so that the first index scanned lowers it.
    UInt32 smallest = m_Use16BitIndices ? 65535u : 2147483647u;
    UInt32 largest = 0;
    if (m_Use16BitIndices)
        ScanRange(GetSubMeshBuffer16(index), subMesh.indexCount, smallest, largest);
    else
        ScanRange(GetSubMeshBuffer32(index), subMesh.indexCount, smallest, largest);
    subMesh.firstVertex = smallest;
    subMesh.vertexCount = largest - smallest + 1;
}

void Mesh::RebuildCollisionTriangles()
{
    std::vector<UInt32> triangles;
    GetTriangles(triangles);
    m_CollisionTriangles.assign(triangles.begin(), triangles.end());
    UInt32 largest = 0;
    // One past the highest index in use, so 7 gives 8 and no triangles give 0. This satisfies the
    // limit that FindInconsistency puts on the collision indices.
    for (UInt32 index : triangles)
        largest = std::max(largest, index + 1);
    m_CollisionVertexCount = static_cast<int>(largest);
    MarkCollisionMeshDirtyIfCooked();
}

// Returns true when the indices are all in bounds, which is the reverse of what the name suggests.
// The limit is exclusive, and a count of 0 passes.
bool Mesh::CheckOutOfBounds(unsigned limit, const UInt16* indices, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        if (indices[i] >= limit)
            return false;
    return true;
}

bool Mesh::CheckOutOfBounds(unsigned limit, const UInt32* indices, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        if (indices[i] >= limit)
            return false;
    return true;
}

// Tests given indices against a vertex count, or the mesh's whole index buffer when `indices` is
// null. In the second case `count` and `flags` are ignored and the mesh's own index width applies.
bool Mesh::ValidateVertexCount(unsigned vertexCount, const void* indices, unsigned count, int flags) const
{
    if (indices == nullptr)
    {
        if (m_Use16BitIndices)
            return CheckOutOfBounds(vertexCount, reinterpret_cast<const UInt16*>(m_IndexBuffer.data()),
                                    static_cast<unsigned>(m_IndexBuffer.size() / 2));
        return CheckOutOfBounds(vertexCount, reinterpret_cast<const UInt32*>(m_IndexBuffer.data()),
                                static_cast<unsigned>(m_IndexBuffer.size() / 4));
    }
    if (flags & kSetTrianglesIndices16)
        return CheckOutOfBounds(vertexCount, static_cast<const UInt16*>(indices), count);
    return CheckOutOfBounds(vertexCount, static_cast<const UInt32*>(indices), count);
}
