// Overlap tests between boxes, spheres, planes and rays. Pure functions, any thread.
// Strictness: box-box and box-sphere tests are strict (touching does not intersect); a box is
// outside a plane only when it lies entirely on its negative side.
#pragma once
#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Sphere.h"

// Squared distance from the center to the box < radius squared.
bool IntersectAABBSphere(const AABB& box, const Sphere& sphere);

// On every axis |b.center - a.center| < a.extent + b.extent.
bool IntersectAABBAABB(const AABB& a, const AABB& b);

// False when a plane selected by the mask (bit i = planes[i]) has the box entirely on its
// negative side. Only planes up to the highest set bit are read.
bool IntersectAABBFrustum(const AABB& box, const Plane* planes, uint32_t mask);
// The same over the six planes 0 to 5.
bool IntersectAABBFrustumFull(const AABB& box, const Plane* planes);
// The same over the first `count` planes (at most 32; 0 planes always pass).
bool TestPlanesAABB(const Plane* planes, int count, const AABB& box);

// Slab test: true when the ray's line crosses the box at parameters t0 <= t1 with t1 >= 0.
// t0 is negative when the origin lies inside. Null outputs are not written.
bool IntersectRayAABB(const Ray& ray, const AABB& box, float* t0, float* t1);
bool IntersectRayAABB(const Ray& ray, const AABB& box, float* t0);
