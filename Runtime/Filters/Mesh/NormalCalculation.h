// Runtime/Filters/Mesh/NormalCalculation.h
// Smooth, area-weighted vertex normals from positions and a triangle list. Each triangle adds its raw
// face normal (b - a) x (c - a), whose length is twice its area, to its three corners; the sums are
// then normalized. Vertices are shared by index only, so split vertices at one position stay separate
// (hard edges), and a vertex of no triangle keeps the zero vector. Pure functions, any thread.
#pragma once
#include "Runtime/Math/Vector3.h"

#include <cstdint>

// `normals` receives `vertexCount` entries; `triangles` holds 3 x `triangleCount` indices, each below
// the vertex count.
void CalculateNormals(const Vector3f* vertices, const uint32_t* triangles, int vertexCount, int triangleCount,
                      Vector3f* normals);

// (b - a) x (c - a), not normalized.
Vector3f CalcRawNormalFromTriangle(const Vector3f& a, const Vector3f& b, const Vector3f& c);
// 1 / sqrt(x) computed exactly; 0 for x = 0.
float FastInvSqrt(float x);
// The vector times FastInvSqrt of its squared length (the zero vector stays zero).
Vector3f NormalizeFast(const Vector3f& v);
