/*
 * Turns a mesh's collision triangles into physics kit meshes by way of a byte stream: the
 * triangles are checked, scaled if needed and cooked into a MemoryStream, which is then rewound
 * and read back as a kit mesh. CreateKitCollisionMesh does both halves in one call with a local
 * stream. The hook functions split them, so the stream from CookAtLoad can wait on the heap until
 * LoadCookedStream reads it and DeleteStream frees it.
 */
#include "Runtime/Dynamics/MeshCooking.h"

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshHooks.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
const char* const kCookingSource = "Runtime/Dynamics/MeshCooking";
}

MemoryStream::MemoryStream(void* buffer, uint32_t size)
    : m_OwnsMemory(buffer == nullptr), m_Capacity(size),
      m_Memory(buffer ? static_cast<uint8_t*>(buffer) : static_cast<uint8_t*>(std::malloc(size ? size : 1)))
{
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsMemory)
        std::free(m_Memory);
}

bool MemoryStream::ReadBuffer(void* destination, uint32_t length)
{
    // Bounded by the bytes written, not the capacity: the rest of the buffer holds nothing read.
    if (uint64_t(m_ReadPosition) + length > m_WritePosition)
    {
        std::memset(destination, 0, length);
        return false;
    }
    std::memcpy(destination, m_Memory + m_ReadPosition, length);
    m_ReadPosition += length;
    return true;
}

void MemoryStream::StoreBuffer(const void* source, uint32_t length)
{
    // From a capacity of 0, storing 4 bytes grows it to 4096; storing 5000 more grows it to 4096 +
    // 10000 = 14096. The growth is at least the length, so one step is enough.
    if (uint64_t(m_WritePosition) + length >= m_Capacity)
    {
        const uint64_t grown = uint64_t(m_Capacity) + (length <= 4096 ? 4096u : 2ull * length);
        if (grown > 0xFFFFFFFFull)
        {
            QUELT_LOG("A memory stream cannot grow past 4 GB: the bytes are dropped.", kCookingSource,
                      kLogModeError);
            return;
        }
        auto* memory = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(grown)));
        std::memcpy(memory, m_Memory, m_WritePosition);
        // A buffer given by the caller is not freed. From here on the stream writes to its own
        // copy, so later bytes no longer appear in the caller's buffer.
        if (m_OwnsMemory)
            std::free(m_Memory);
        m_Memory = memory;
        m_OwnsMemory = true;
        m_Capacity = static_cast<uint32_t>(grown);
    }
    std::memcpy(m_Memory + m_WritePosition, source, length);
    m_WritePosition += length;
}

bool CreateTriangleMeshStream(const Mesh& mesh, bool convex, const Matrix4x4f& scale, TransformType type,
                              MemoryStream& stream)
{
    const Mesh::CollisionTriangles& indices = mesh.GetCollisionTriangles();
    const int vertexCount = mesh.GetCollisionVertexCount();
    if (indices.size() <= 2 || vertexCount <= 0)
        return false;
    const Mesh::Vertices& vertices = mesh.GetVertices();
    if (static_cast<size_t>(vertexCount) > vertices.size())
    {
        QUELT_LOG("A mesh's collision vertex count is past its vertices: it is not cooked.", kCookingSource,
                  kLogModeError, mesh.GetInstanceID());
        return false;
    }
    // Every index is checked before the cook, because triangles name their points by index and the
    // scaled copy below holds only vertexCount of them.
    for (size_t i = 0; i < indices.size(); ++i)
        if (indices[i] >= static_cast<UInt32>(vertexCount))
        {
            QUELT_LOG("A mesh's collision triangle names a vertex past its count: it is not cooked.",
                      kCookingSource, kLogModeError, mesh.GetInstanceID());
            return false;
        }
    // Declared outside the branch so that the scaled points live until the cook has read them.
    std::vector<Vector3f> scaled;
    const Vector3f* points = &vertices[0];
    if (type & (kScaleUniform | kScaleNonUniform))
    {
        scaled.resize(static_cast<size_t>(vertexCount));
        TransformPoints3x3(scale, points, scaled.data(), vertexCount);
        points = scaled.data();
    }
    PhysicsKit::CookingMesh cooking;
    cooking.pointCount = static_cast<uint32_t>(vertexCount);
    // Whole triangles only: 7 indices give 2, and the last index is not used.
    cooking.triangleCount = static_cast<uint32_t>(indices.size() / 3);
    cooking.points = points;
    cooking.triangles = &indices[0];
    // A mirroring scale reverses the winding, which would turn the faces inside out.
    cooking.flipNormals = (type & kScaleNegative) != 0;
    return convex ? PhysicsKit::CookConvexMesh(cooking, stream)
                  : PhysicsKit::CookTriangleMesh(cooking, stream);
}

namespace
{
void* LoadKitMesh(MemoryStream& stream, bool convex)
{
    stream.Rewind();
    if (convex)
        return PhysicsKit::CreateConvexMesh(stream);
    return PhysicsKit::CreateTriangleMesh(stream);
}

void* CookAtLoad(const Mesh& mesh, bool convex)
{
    auto* stream = new MemoryStream(nullptr, 0);
    Matrix4x4f identity;
    identity.SetIdentity();
    if (CreateTriangleMeshStream(mesh, convex, identity, kScaleIdentity, *stream))
        return stream;
    delete stream;
    return nullptr;
}

void* LoadCookedStream(void* stream, bool convex)
{
    return LoadKitMesh(*static_cast<MemoryStream*>(stream), convex);
}

void DeleteStream(void* stream)
{
    // The cast back is needed for the destructor to run and free the buffer; deleting through a
    // void pointer would be undefined.
    delete static_cast<MemoryStream*>(stream);
}
} // namespace

void* CreateKitCollisionMesh(const Mesh& mesh, bool convex, const Matrix4x4f& scale, TransformType type)
{
    MemoryStream stream(nullptr, 0);
    if (!CreateTriangleMeshStream(mesh, convex, scale, type, stream))
        return nullptr;
    return LoadKitMesh(stream, convex);
}

void ReleaseKitCollisionMesh(void* kitMesh, bool convex)
{
    if (!kitMesh)
        return;
    if (convex)
        PhysicsKit::ReleaseConvexMesh(*static_cast<PhysicsKit::ConvexMesh*>(kitMesh));
    else
        PhysicsKit::ReleaseTriangleMesh(*static_cast<PhysicsKit::TriangleMesh*>(kitMesh));
}

void InstallMeshCookingHooks()
{
    // Starts from a copy of the hooks in place, so entries other than these four keep their
    // values.
    MeshHooks hooks = GetMeshHooks();
    hooks.cookCollisionStream = &CookAtLoad;
    hooks.createCollisionMesh = &LoadCookedStream;
    hooks.deleteCollisionStream = &DeleteStream;
    hooks.releaseCollisionMesh = &ReleaseKitCollisionMesh;
    SetMeshHooks(hooks);
}
