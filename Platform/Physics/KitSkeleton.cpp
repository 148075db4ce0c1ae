// Platform/Physics/KitSkeleton.cpp
// Continuous-collision skeletons (PhysicsKit.h, "Continuous collision"): a closed mesh in a shape's
// frame whose inscribed sphere about the body's centre of mass becomes Bullet's swept sphere.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Platform/Physics/KitObjects.h"

namespace PhysicsKit
{
CCDSkeletonObject::CCDSkeletonObject(std::vector<btVector3> points, std::vector<uint32_t> triangles)
    : m_Points(std::move(points)), m_Triangles(std::move(triangles))
{
}

float CCDSkeletonObject::InscribedRadius(const btVector3& centre) const
{
    // Inside a closed convex mesh the centre lies on the same side of every face plane (whichever way
    // the faces are wound); the radius is the nearest plane's distance.
    float nearest = SIMD_INFINITY;
    int side = 0;
    for (size_t i = 0; i + 2 < m_Triangles.size(); i += 3)
    {
        const btVector3& a = m_Points[m_Triangles[i]];
        const btVector3 normal = (m_Points[m_Triangles[i + 1]] - a).cross(m_Points[m_Triangles[i + 2]] - a);
        if (normal.length2() < 1e-20f)
            continue; // a degenerate face has no plane
        const float distance = normal.normalized().dot(centre - a);
        const int faceSide = distance > 1e-6f ? 1 : distance < -1e-6f ? -1 : 0;
        if (faceSide == 0)
            return 0.0f; // on a face: no sphere fits
        if (side != 0 && faceSide != side)
            return 0.0f; // outside
        side = faceSide;
        nearest = std::min(nearest, std::fabs(distance));
    }
    return side != 0 ? nearest : 0.0f;
}

CCDSkeleton* CreateCCDSkeleton(const Vector3f* points, uint32_t pointCount, const uint32_t* triangles,
                               uint32_t triangleCount)
{
    if (!points || !triangles || pointCount == 0 || triangleCount == 0)
        return Refuse("CreateCCDSkeleton", "the skeleton has no points or no triangles"), nullptr;
    std::vector<btVector3> kitPoints(pointCount);
    for (uint32_t i = 0; i < pointCount; ++i)
    {
        if (!IsFinite(points[i]))
            return Refuse("CreateCCDSkeleton", "a point is not finite"), nullptr;
        kitPoints[i] = ToBullet(points[i]);
    }
    std::vector<uint32_t> kitTriangles(triangles, triangles + 3 * static_cast<size_t>(triangleCount));
    for (uint32_t index : kitTriangles)
        if (index >= pointCount)
            return Refuse("CreateCCDSkeleton", "an index is past the points"), nullptr;
    return new CCDSkeletonObject(std::move(kitPoints), std::move(kitTriangles));
}

void ReleaseCCDSkeleton(const CCDSkeleton& skeleton)
{
    delete static_cast<const CCDSkeletonObject*>(&skeleton);
}
} // namespace PhysicsKit
