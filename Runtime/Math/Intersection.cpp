/*
 * Tests boxes, held as a center and half-extents, against spheres, other boxes, sets of planes and
 * rays. The plane tests share one helper that judges a box by its furthest reach along the plane
 * normal; the counted variant turns its count into a bit mask for the masked loop, and the
 * six-plane variant runs a loop of its own. The ray test narrows one parameter interval axis by
 * axis. Nothing is kept between calls.
 */
#include "Runtime/Math/Intersection.h"

#include <cmath>

namespace
{
// False when the whole box lies on the negative side of the plane.
bool BoxReachesPlane(const AABB& box, const Plane& plane)
{
    const Vector3f& n = plane.normal;
    const Vector3f& e = box.m_Extent;
    // Signed distance of the corner furthest along the normal. With normal (0, 1, 0), distance 0,
    // center y -2 and extent y 3 it is 1, so the box still reaches the plane.
    const float s = Dot(n, box.m_Center) + plane.distance +
                    (std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z);
    return !(s < 0.0f);
}
} // namespace

bool IntersectAABBSphere(const AABB& box, const Sphere& sphere)
{
    // Comparing squares avoids a root. A sphere of radius 0 never passes, even inside the box.
    return CalculateSqrDistance(sphere.GetCenter(), box) < sphere.GetRadius() * sphere.GetRadius();
}

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(b.m_Center[i] - a.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

bool IntersectAABBFrustum(const AABB& box, const Plane* planes, uint32_t mask)
{
    for (int i = 0; mask != 0; ++i, mask >>= 1)
        if ((mask & 1u) && !BoxReachesPlane(box, planes[i]))
            return false;
    return true;
}

bool IntersectAABBFrustumFull(const AABB& box, const Plane* planes)
{
    for (int i = 0; i < 6; ++i)
        if (!BoxReachesPlane(box, planes[i]))
            return false;
    return true;
}

bool TestPlanesAABB(const Plane* planes, int count, const AABB& box)
{
    uint32_t mask;
    // A shift by 32 is undefined for a 32-bit value, so counts from 32 up take the full mask
    // directly. A count of 3 gives (1 << 3) - 1 = 7.
    if (count == 6)
        mask = 63u;
    else if (count <= 0)
        mask = 0u;
    else if (count >= 32)
        mask = 0xFFFFFFFFu;
    else
        mask = (1u << count) - 1u;
    return IntersectAABBFrustum(box, planes, mask);
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float* t0, float* t1)
{
    const Vector3f offset = box.m_Center - ray.GetOrigin();
    float tMin = -Vector3f::infinity;
    float tMax = Vector3f::infinity;
    for (int i = 0; i < 3; ++i)
    {
        // A zero direction component makes these infinite; the comparisons then decide.
        const float inverse = 1.0f / ray.GetDirection()[i];
        // For offset 5, extent 1 and direction 1 the two faces lie at 6 and 4, so this axis allows
        // 4 to 6. A negative direction swaps their order, hence the sorting below.
        const float a = (offset[i] + box.m_Extent[i]) * inverse;
        const float b = (offset[i] - box.m_Extent[i]) * inverse;
        const float nearT = a < b ? a : b;
        const float farT = a < b ? b : a;
        if (nearT > tMin)
            tMin = nearT;
        if (farT < tMax)
            tMax = farT;
        if (tMin > tMax || tMax < 0.0f)
            return false;
    }
    // Reached only on a hit, so a miss leaves the caller's values alone.
    if (t0)
        *t0 = tMin;
    if (t1)
        *t1 = tMax;
    return true;
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float* t0)
{
    return IntersectRayAABB(ray, box, t0, nullptr);
}
