// Platform/Physics/KitCooking.cpp
// Cooking: our byte format for triangle meshes and convex hulls, and the kit meshes loaded from it.
//
// Format, little-endian: a 4-byte tag ("QTM1" triangle mesh, "QCH1" convex hull), a flags word (bit 0
// flipped, bit 1 the second triangle copies a single first one), the point count, the triangle count (0 for a
// hull), the points (three floats each), then the indices (three 32-bit words per triangle). The hull is
// computed when cooking; a triangle mesh's bounding-volume tree is built when it is loaded.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <LinearMath/btConvexHullComputer.h>

#include "Platform/Physics/KitObjects.h"

namespace PhysicsKit
{
namespace
{
// Written and compared as four raw bytes with no terminator. The reference-to-array parameters of
// StoreHeader and ReadHeader accept a tag of exactly this length.
constexpr char kTriangleTag[4] = {'Q', 'T', 'M', '1'};
constexpr char kHullTag[4] = {'Q', 'C', 'H', '1'};
// Keeps the 32-bit arithmetic below from wrapping: at the cap of 67,108,864, three indices per
// triangle make 201,326,592, and twelve bytes per point make 805,306,368, both below 2^32.
constexpr uint32_t kMaxCount = 1u << 26;
// Counts both kinds of mesh together: their constructors add one and their destructors take one
// away.
std::atomic<size_t> g_LiveMeshes{0};

// Returns the reason a mesh can't be cooked, or null when it can. Both cookers use it, so a convex
// mesh must bring valid triangles too, though only its points go into the hull.
const char* CheckCooking(const CookingMesh& mesh)
{
    if (mesh.pointCount == 0 || !mesh.points)
        return "the mesh has no points";
    if (mesh.triangleCount == 0 || !mesh.triangles)
        return "the mesh has no triangles";
    // Must stay ahead of the loops: it bounds the counts, so 3 * triangleCount can't wrap and cut
    // the index check short.
    if (mesh.pointCount > kMaxCount || mesh.triangleCount > kMaxCount)
        return "the mesh is too large";
    for (uint32_t i = 0; i < 3 * mesh.triangleCount; ++i)
        if (mesh.triangles[i] >= mesh.pointCount)
            return "an index is past the points";
    for (uint32_t i = 0; i < mesh.pointCount; ++i)
        if (!IsFinite(mesh.points[i]))
            return "a point is not finite";
    return nullptr;
}

void StoreWord(Stream& stream, uint32_t value)
{
    stream.StoreBuffer(&value, sizeof(value));
}

void StoreHeader(Stream& stream, const char (&tag)[4], bool flipped, uint32_t points, uint32_t triangles,
                 bool copied = false)
{
    stream.StoreBuffer(tag, 4);
    // Bit 0 is flipped and bit 1 is copied, so a single flipped triangle stores 3.
    StoreWord(stream, (flipped ? 1u : 0u) | (copied ? 2u : 0u));
    StoreWord(stream, points);
    StoreWord(stream, triangles);
}

struct Header
{
    bool flipped = false, copied = false;
    uint32_t points = 0, triangles = 0;
};

// Reads the fields in the order StoreHeader writes them and stops at the first failed read or a
// wrong tag. On false the header may be partly filled and must not be used.
bool ReadHeader(Stream& stream, const char (&tag)[4], Header& header)
{
    char read[4] = {};
    uint32_t flags = 0;
    if (!stream.ReadBuffer(read, 4) || std::memcmp(read, tag, 4) != 0 || !stream.ReadBuffer(&flags, 4) ||
        !stream.ReadBuffer(&header.points, 4) || !stream.ReadBuffer(&header.triangles, 4))
        return false;
    header.flipped = (flags & 1u) != 0;
    header.copied = (flags & 2u) != 0;
    // The counts are bounded here, before the callers size their buffers from them. Zero triangles
    // pass, since a hull stores none; CreateTriangleMesh turns that case away itself.
    return header.points > 0 && header.points <= kMaxCount && header.triangles <= kMaxCount;
}

class TriangleMeshObject final : public TriangleMesh
{
public:
    // Bullet is given pointers into m_Points and m_Triangles, not copies, so neither vector may be
    // resized or replaced while the object lives.
    TriangleMeshObject(std::vector<Vector3f> points, std::vector<uint32_t> triangles, bool copied,
                       bool flipped)
        : m_Points(std::move(points)), m_Triangles(std::move(triangles)), m_Copied(copied), m_Flipped(flipped)
    {
        btIndexedMesh part;
        part.m_numTriangles = static_cast<int>(m_Triangles.size() / 3);
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m_Triangles.data());
        part.m_triangleIndexStride = 3 * sizeof(uint32_t);
        part.m_numVertices = static_cast<int>(m_Points.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(m_Points.data());
        part.m_vertexStride = sizeof(Vector3f);
        part.m_indexType = PHY_INTEGER;
        // The points are plain floats whatever precision Bullet's own scalar is built with, so the
        // type is stated outright.
        part.m_vertexType = PHY_FLOAT;
        m_Arrays.addIndexedMesh(part, PHY_INTEGER);
        // The first true asks for quantized bounds in the tree, the second for the tree to be
        // built right now.
        m_Shape = std::make_unique<btBvhTriangleMeshShape>(&m_Arrays, true, true);
        ++g_LiveMeshes;
    }
    ~TriangleMeshObject() override { --g_LiveMeshes; }

    uint32_t GetPointCount() const override { return static_cast<uint32_t>(m_Points.size()); }
    uint32_t GetTriangleCount() const override { return static_cast<uint32_t>(m_Triangles.size() / 3); }
    const Vector3f* GetPoints() const override { return m_Points.data(); }
    const uint32_t* GetTriangles() const override { return m_Triangles.data(); }
    btBvhTriangleMeshShape& Shape() { return *m_Shape; }
    btStridingMeshInterface& Arrays() { return m_Arrays; }
    // The inner-edge data contacts over the seams use, made the first time a shape asks.
    void EnsureEdgeInfo()
    {
        if (m_EdgeInfo)
            return;
        m_EdgeInfo = std::make_unique<btTriangleInfoMap>();
        // Also attaches the map to the shape, so the map has to live as long as the shape is in
        // use.
        btGenerateInternalEdgeInfo(m_Shape.get(), m_EdgeInfo.get());
    }

private:
    std::vector<Vector3f> m_Points;
    std::vector<uint32_t> m_Triangles;
    // The shape refers to this member by address, so it is declared before m_Shape and is
    // destroyed after it.
    btTriangleIndexVertexArray m_Arrays;
    std::unique_ptr<btBvhTriangleMeshShape> m_Shape;
    std::unique_ptr<btTriangleInfoMap> m_EdgeInfo;

public:
    const bool m_Copied;  // a single triangle cooked twice: hits on the copy are the first's
    const bool m_Flipped; // cooked with each triangle's last two corners exchanged
};

class ConvexMeshObject final : public ConvexMesh
{
public:
    ConvexMeshObject(std::vector<Vector3f> points, bool flipped)
        : m_Points(std::move(points)), m_Flipped(flipped)
    {
        ++g_LiveMeshes;
        // The volume from the hull's faces, as fans of tetrahedra from the origin.
        btConvexHullComputer hull;
        // The stream carries only the hull's points, so the faces are worked out again here. The
        // two zeros ask for no shrinking. Taking the first point's address relies on ReadHeader
        // refusing a count of zero.
        hull.compute(&m_Points[0].x, sizeof(Vector3f), static_cast<int>(m_Points.size()), 0.0f, 0.0f);
        double volume = 0.0;
        for (int f = 0; f < hull.faces.size(); ++f)
        {
            const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
            const btVector3& a = hull.vertices[first->getSourceVertex()];
            const btConvexHullComputer::Edge* edge = first->getNextEdgeOfFace();
            // Walks the face's edges until one leads back to the first corner. A face a, b, c, d
            // gives the triangles a-b-c and a-c-d.
            while (edge->getTargetVertex() != first->getSourceVertex())
            {
                const btVector3& b = hull.vertices[edge->getSourceVertex()];
                const btVector3& c = hull.vertices[edge->getTargetVertex()];
                // Signed, so the origin may lie outside the hull: the surplus parts cancel. For a
                // unit cube with a corner at the origin, the three faces through the origin add 0
                // and the other three add 1/3 each in size, 1 in all.
                volume += a.dot(b.cross(c)) / 6.0;
                edge = edge->getNextEdgeOfFace();
            }
        }
        // The sign of the sum follows the winding of the faces; only its size matters.
        m_Volume = static_cast<float>(std::fabs(volume));
        // Measured from the origin, not from the middle of the points: x values from 1 to 3 give
        // 3, not 1.
        for (const Vector3f& p : m_Points)
            m_HalfExtents =
                Vector3f(std::max(m_HalfExtents.x, std::fabs(p.x)), std::max(m_HalfExtents.y, std::fabs(p.y)),
                         std::max(m_HalfExtents.z, std::fabs(p.z)));
    }
    float Volume() const { return m_Volume; }
    const Vector3f& HalfExtents() const { return m_HalfExtents; }
    ~ConvexMeshObject() override { --g_LiveMeshes; }

    uint32_t GetPointCount() const override { return static_cast<uint32_t>(m_Points.size()); }
    const Vector3f* GetPoints() const override { return m_Points.data(); }
    bool IsFlipped() const override { return m_Flipped; }

private:
    std::vector<Vector3f> m_Points;
    bool m_Flipped;
    float m_Volume = 0.0f;
    Vector3f m_HalfExtents = Vector3f(0.0f, 0.0f, 0.0f);
};
} // namespace

bool CookTriangleMesh(const CookingMesh& mesh, Stream& stream)
{
    if (const char* reason = CheckCooking(mesh))
        return Refuse("CookTriangleMesh", reason);
    // A single triangle goes in twice.
    const uint32_t triangles = mesh.triangleCount == 1 ? 2 : mesh.triangleCount;
    // Stores the count actually written, so a lone triangle is saved as 2 with the copied bit set.
    StoreHeader(stream, kTriangleTag, mesh.flipNormals, mesh.pointCount, triangles, mesh.triangleCount == 1);
    stream.StoreBuffer(mesh.points, mesh.pointCount * static_cast<uint32_t>(sizeof(Vector3f)));
    for (uint32_t t = 0; t < triangles; ++t)
    {
        // The remainder sends both passes of a lone triangle to triangle 0 and leaves t unchanged
        // for larger meshes.
        const uint32_t* source = mesh.triangles + 3 * (t % mesh.triangleCount);
        // Exchanging the last two corners reverses the winding and so turns the normal round: 0,
        // 1, 2 becomes 0, 2, 1.
        const uint32_t indices[3] = {source[0], mesh.flipNormals ? source[2] : source[1],
                                     mesh.flipNormals ? source[1] : source[2]};
        stream.StoreBuffer(indices, sizeof(indices));
    }
    return true;
}

bool CookConvexMesh(const CookingMesh& mesh, Stream& stream)
{
    if (const char* reason = CheckCooking(mesh))
        return Refuse("CookConvexMesh", reason);
    btConvexHullComputer hull;
    // Points inside the hull drop out, so the stored count can be lower than the given one: a
    // cube's corners plus its centre go in as 9 points and come out as 8.
    hull.compute(&mesh.points[0].x, sizeof(Vector3f), static_cast<int>(mesh.pointCount), 0.0f, 0.0f);
    if (hull.vertices.size() == 0)
        return Refuse("CookConvexMesh", "the points have no hull");
    // For a hull, flipNormals is only recorded as a flag; the points are the same either way.
    StoreHeader(stream, kHullTag, mesh.flipNormals, static_cast<uint32_t>(hull.vertices.size()), 0);
    for (int i = 0; i < hull.vertices.size(); ++i)
    {
        const btVector3& v = hull.vertices[i];
        // btVector3 carries a fourth component, so the three that the format stores are copied out
        // first.
        const float point[3] = {v.x(), v.y(), v.z()};
        stream.StoreBuffer(point, sizeof(point));
    }
    return true;
}

// The caller owns the result and gives it back through ReleaseTriangleMesh. Null means the stream
// was refused.
TriangleMesh* CreateTriangleMesh(Stream& stream)
{
    Header header;
    if (!ReadHeader(stream, kTriangleTag, header) || header.triangles == 0)
    {
        Refuse("CreateTriangleMesh", "the bytes are not a cooked triangle mesh");
        return nullptr;
    }
    std::vector<Vector3f> points(header.points);
    std::vector<uint32_t> triangles(3 * static_cast<size_t>(header.triangles));
    if (!stream.ReadBuffer(points.data(), header.points * static_cast<uint32_t>(sizeof(Vector3f))) ||
        !stream.ReadBuffer(triangles.data(), static_cast<uint32_t>(triangles.size() * sizeof(uint32_t))))
    {
        Refuse("CreateTriangleMesh", "the cooked triangle mesh is cut short");
        return nullptr;
    }
    // Checked again although cooking did so, because the bytes may come from anywhere and Bullet
    // reads the points through these indices without a check.
    for (uint32_t index : triangles)
        if (index >= header.points)
        {
            Refuse("CreateTriangleMesh", "an index is past the points");
            return nullptr;
        }
    return new TriangleMeshObject(std::move(points), std::move(triangles), header.copied, header.flipped);
}

ConvexMesh* CreateConvexMesh(Stream& stream)
{
    Header header;
    if (!ReadHeader(stream, kHullTag, header))
    {
        Refuse("CreateConvexMesh", "the bytes are not a cooked convex hull");
        return nullptr;
    }
    std::vector<Vector3f> points(header.points);
    if (!stream.ReadBuffer(points.data(), header.points * static_cast<uint32_t>(sizeof(Vector3f))))
    {
        Refuse("CreateConvexMesh", "the cooked convex hull is cut short");
        return nullptr;
    }
    return new ConvexMeshObject(std::move(points), header.flipped);
}

// The mesh must have come from CreateTriangleMesh, as the cast is unchecked. Its arrays, tree and
// edge data go with it, so references handed out by the functions below end here.
void ReleaseTriangleMesh(TriangleMesh& mesh)
{
    delete static_cast<TriangleMeshObject*>(&mesh);
}

void ReleaseConvexMesh(ConvexMesh& mesh)
{
    delete static_cast<ConvexMeshObject*>(&mesh);
}

// In a mesh cooked from one triangle, a hit on index 1 is reported as 0; other meshes keep their
// index.
int ReportedTriangle(const TriangleMesh& mesh, int triangle)
{
    return static_cast<const TriangleMeshObject&>(mesh).m_Copied ? 0 : triangle;
}

bool IsTriangleMeshFlipped(const TriangleMesh& mesh)
{
    return static_cast<const TriangleMeshObject&>(mesh).m_Flipped;
}

btStridingMeshInterface& TriangleMeshArrays(const TriangleMesh& mesh)
{
    // Casting const away is well defined here, since CreateTriangleMesh makes the object
    // non-const.
    return const_cast<TriangleMeshObject&>(static_cast<const TriangleMeshObject&>(mesh)).Arrays();
}

void EnsureTriangleEdgeInfo(const TriangleMesh& mesh)
{
    const_cast<TriangleMeshObject&>(static_cast<const TriangleMeshObject&>(mesh)).EnsureEdgeInfo();
}

btBvhTriangleMeshShape& TriangleMeshTree(const TriangleMesh& mesh)
{
    return const_cast<TriangleMeshObject&>(static_cast<const TriangleMeshObject&>(mesh)).Shape();
}

float ConvexVolume(const ConvexMesh& mesh)
{
    return static_cast<const ConvexMeshObject&>(mesh).Volume();
}

Vector3f ConvexHalfExtents(const ConvexMesh& mesh)
{
    return static_cast<const ConvexMeshObject&>(mesh).HalfExtents();
}

size_t GetLiveMeshCount()
{
    return g_LiveMeshes.load();
}
} // namespace PhysicsKit
