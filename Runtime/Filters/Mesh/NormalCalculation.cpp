/*
 * Builds vertex normals in three passes over the caller's array: clear it, add each face's
 * unnormalized cross product to the face's corners, then normalize the sums in place.
 */
#include "Runtime/Filters/Mesh/NormalCalculation.h"

#include <cmath>

Vector3f CalcRawNormalFromTriangle(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return Cross(b - a, c - a);
}

float FastInvSqrt(float x)
{
    return x == 0.0f ? 0.0f : 1.0f / std::sqrt(x);
}

Vector3f NormalizeFast(const Vector3f& v)
{
    return v * FastInvSqrt(Dot(v, v));
}

void CalculateNormals(const Vector3f* vertices, const uint32_t* triangles, int vertexCount, int triangleCount,
                      Vector3f* normals)
{
    // The sums start at zero because faces are added with +=; `normals` must not overlap
    // `vertices`, whose positions are read after this clearing.
    for (int i = 0; i < vertexCount; ++i)
        normals[i] = Vector3f::zero;
    for (int t = 0; t < triangleCount; ++t)
    {
        const uint32_t a = triangles[3 * t], b = triangles[3 * t + 1], c = triangles[3 * t + 2];
        const Vector3f face = CalcRawNormalFromTriangle(vertices[a], vertices[b], vertices[c]);
        normals[a] += face;
        normals[b] += face;
        normals[c] += face;
    }
    for (int i = 0; i < vertexCount; ++i)
        normals[i] = NormalizeFast(normals[i]);
}
