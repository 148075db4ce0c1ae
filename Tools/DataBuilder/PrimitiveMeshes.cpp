/*
 * Generates the vertices and triangles of the named primitive shapes and stores them in a Mesh.
 * BuildPrimitiveMesh fills a local ShapeBuilder: the cube and the plane add their vertices
 * directly, while the round shapes describe a profile as rows that Lathe sweeps about the y axis.
 * Triangles refer to vertices by index, so vertices must be added first. Each triangle passes
 * through ShapeBuilder::Triangle, which settles the winding from the normals, so the shape code
 * may list corners in either direction. Store writes to the mesh only after the shape is complete,
 * so an unknown name leaves it untouched.
 */
#include "Tools/DataBuilder/PrimitiveMeshes.h"

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Math/FloatConversion.h"

#include <cmath>

namespace
{
constexpr int kSegments = 24;

class ShapeBuilder
{
public:
    // The three vertex arrays grow together, so the returned index is valid in all of them.
    UInt32 Add(const Vector3f& position, const Vector3f& normal, const Vector2f& uv)
    {
        positions.push_back(position);
        normals.push_back(normal);
        uvs.push_back(uv);
        return static_cast<UInt32>(positions.size() - 1);
    }

    // Keeps triangles of some area, wound so that (b - a) x (c - a) points along their vertex normals.
    void Triangle(UInt32 a, UInt32 b, UInt32 c)
    {
        // The cross product's length is twice the triangle's area. At a sphere's pole the ring
        // shrinks to a point, so one triangle of each quad there has practically no area and is
        // dropped.
        const Vector3f face = Cross(positions[b] - positions[a], positions[c] - positions[a]);
        if (SqrMagnitude(face) < 1e-12f)
            return;
        // Swapping two corners reverses the winding. Summing the three normals gives a direction
        // that also works where they differ, as on a sphere.
        if (Dot(face, normals[a] + normals[b] + normals[c]) < 0)
            std::swap(b, c);
        triangles.insert(triangles.end(), {a, b, c});
    }

    // The corners must follow the outline, because the quad is split along the diagonal from a to
    // c.
    void Quad(UInt32 a, UInt32 b, UInt32 c, UInt32 d)
    {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }

    // A surface of revolution about y: each profile row is (height, radius, normal in the xy half plane),
    // swept through `kSegments` segments (the seam doubled so that texture coordinates wrap cleanly).
    struct Row
    {
        float y, radius, normalRadial, normalY, v;
    };
    void Lathe(const std::vector<Row>& rows)
    {
        // Offsets the indices, so that a sweep can be added to a shape that already has vertices.
        const UInt32 first = static_cast<UInt32>(positions.size());
        for (const Row& row : rows)
            for (int s = 0; s <= kSegments; ++s)
            {
                const float phi = 2 * kPI * s / kSegments;
                const float c = std::cos(phi), sn = std::sin(phi);
                Add(Vector3f(row.radius * c, row.y, row.radius * sn),
                    Vector3f(row.normalRadial * c, row.normalY, row.normalRadial * sn),
                    Vector2f(static_cast<float>(s) / kSegments, row.v));
            }
        const UInt32 stride = kSegments + 1;
        // Written as r + 1 < size because size is unsigned: size - 1 would wrap round for an empty
        // list.
        for (size_t r = 0; r + 1 < rows.size(); ++r)
            for (UInt32 s = 0; s < static_cast<UInt32>(kSegments); ++s)
            {
                // With 25 vertices per row, r = 1 and s = 2 give a = first + 27 and the corners
                // 27, 52, 53 and 28 past first.
                const UInt32 a = first + static_cast<UInt32>(r) * stride + s;
                Quad(a, a + stride, a + stride + 1, a + 1);
            }
    }

    // A flat disc at height y facing `up` (+1 or -1).
    void Cap(float y, float up)
    {
        // A cap has vertices of its own even where its rim meets the cylinder's side: the normals
        // differ there, which keeps the edge sharp.
        const UInt32 centre = Add(Vector3f(0, y, 0), Vector3f(0, up, 0), Vector2f(0.5f, 0.5f));
        const UInt32 first = static_cast<UInt32>(positions.size());
        for (int s = 0; s <= kSegments; ++s)
        {
            const float phi = 2 * kPI * s / kSegments;
            Add(Vector3f(0.5f * std::cos(phi), y, 0.5f * std::sin(phi)), Vector3f(0, up, 0),
                Vector2f(0.5f + 0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi)));
        }
        // The same corner order serves both caps; Triangle flips it for whichever one would face
        // the wrong way.
        for (UInt32 s = 0; s < static_cast<UInt32>(kSegments); ++s)
            Triangle(centre, first + s, first + s + 1);
    }

    // Stops at the first setter that refuses its data and returns false; by then the mesh has
    // already been cleared.
    bool Store(Mesh& mesh) const
    {
        mesh.Clear();
        return mesh.SetVertices(positions.data(), static_cast<unsigned>(positions.size())) &&
               mesh.SetNormals(normals.data(), static_cast<int>(normals.size())) &&
               mesh.SetUV(uvs.data(), static_cast<int>(uvs.size())) &&
               mesh.SetTriangles(triangles.data(), static_cast<unsigned>(triangles.size()), 0, false);
    }

    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uvs;
    std::vector<UInt32> triangles;
};

// Rows of a half sphere of radius 0.5 about `centreY`, from angle `from` to `to` (0 the bottom pole,
// pi the top one).
void SphereRows(std::vector<ShapeBuilder::Row>& rows, float centreY, float from, float to, int rings,
                float v0, float v1)
{
    // Both ends are included, so 16 rings give 17 rows.
    for (int k = 0; k <= rings; ++k)
    {
        const float t = static_cast<float>(k) / rings;
        const float theta = from + (to - from) * t;
        // The minus signs put angle 0 at the bottom: there y is centreY - 0.5, the radius 0 and
        // the normal (0, -1). At pi / 2 the row lies at centreY with radius 0.5 and a purely
        // radial normal.
        rows.push_back({centreY - 0.5f * std::cos(theta), 0.5f * std::sin(theta), std::sin(theta),
                        -std::cos(theta), v0 + (v1 - v0) * t});
    }
}

void Cube(ShapeBuilder& shape)
{
    const Vector3f axes[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {1.0f, -1.0f})
        {
            // Taking the next two axes in cyclic order makes u x v point along the positive axis.
            // For the negative faces Triangle reverses the winding. Axis 0 with sign -1 has its
            // centre at (-0.5, 0, 0) and its first corner at (-0.5, -0.5, -0.5).
            const Vector3f n = axes[axis] * sign;
            const Vector3f u = axes[(axis + 1) % 3] * 0.5f;
            const Vector3f v = axes[(axis + 2) % 3] * 0.5f;
            const Vector3f centre = n * 0.5f;
            const UInt32 a = shape.Add(centre - u - v, n, Vector2f(0, 0));
            const UInt32 b = shape.Add(centre + u - v, n, Vector2f(1, 0));
            const UInt32 c = shape.Add(centre + u + v, n, Vector2f(1, 1));
            const UInt32 d = shape.Add(centre - u + v, n, Vector2f(0, 1));
            shape.Quad(a, b, c, d);
        }
}

void Plane(ShapeBuilder& shape)
{
    const int cells = 10;
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            shape.Add(Vector3f(x - 5.0f, 0, z - 5.0f), Vector3f(0, 1, 0),
                      Vector2f(static_cast<float>(x) / cells, static_cast<float>(z) / cells));
    for (UInt32 z = 0; z < static_cast<UInt32>(cells); ++z)
        for (UInt32 x = 0; x < static_cast<UInt32>(cells); ++x)
        {
            // Rows are 11 vertices apart: z = 1 and x = 2 give a = 13 and the corners 13, 14, 25
            // and 24. In this order they would face down, so Triangle turns them towards +y.
            const UInt32 a = z * (cells + 1) + x;
            shape.Quad(a, a + 1, a + cells + 2, a + cells + 1);
        }
}
} // namespace

const std::vector<std::string>& PrimitiveMeshNames()
{
    static const std::vector<std::string> names = {"Sphere", "Capsule", "Cylinder", "Cube", "Plane"};
    return names;
}

bool BuildPrimitiveMesh(const std::string& name, Mesh& mesh)
{
    ShapeBuilder shape;
    std::vector<ShapeBuilder::Row> rows;
    if (name == "Cube")
        Cube(shape);
    else if (name == "Plane")
        Plane(shape);
    else if (name == "Sphere")
    {
        SphereRows(rows, 0, 0, kPI, 16, 0, 1);
        shape.Lathe(rows);
    }
    else if (name == "Capsule")
    {
        // The lower half ends at y = -0.5 and the upper one starts at y = 0.5, both with radius
        // 0.5. Lathe joins neighbouring rows, so that gap becomes the straight middle part, with v
        // running from 0.25 to 0.75.
        SphereRows(rows, -0.5f, 0, kPI / 2, 8, 0, 0.25f);
        SphereRows(rows, 0.5f, kPI / 2, kPI, 8, 0.75f, 1);
        shape.Lathe(rows);
    }
    else if (name == "Cylinder")
    {
        // Both rows have a purely radial normal, so the side is shaded round but straight along y.
        shape.Lathe({{-1, 0.5f, 1, 0, 0}, {1, 0.5f, 1, 0, 1}});
        shape.Cap(1, 1);
        shape.Cap(-1, -1);
    }
    else
        return false;
    return shape.Store(mesh);
}
