/*
 * Grows, measures and transforms axis-aligned boxes held as center and extent. Distance queries
 * work per axis on the offset from the center, so one comparison with the extent settles each
 * side. The transforms share one scheme: the center goes through the full transform, while the
 * extents go through RotateExtents, which ignores translation.
 */
#include "Runtime/Math/AABB.h"

#include <cmath>

bool AABB::IsInside(const Vector3f& point) const
{
    // Written as two rejections per axis so that a NaN coordinate fails neither test.
    for (int i = 0; i < 3; ++i)
    {
        if (point[i] < m_Center[i] - m_Extent[i])
            return false;
        if (point[i] > m_Center[i] + m_Extent[i])
            return false;
    }
    return true;
}

void AABB::Encapsulate(const Vector3f& point)
{
    // Goes through the corners because a one-sided growth moves the center too. On one axis,
    // center 0 and extent 1 with a point at 3 give corners -1 and 3, hence center 1 and extent 2.
    MinMaxAABB corners(*this);
    corners.Encapsulate(point);
    m_Center = (corners.m_Min + corners.m_Max) * 0.5f;
    m_Extent = (corners.m_Max - corners.m_Min) * 0.5f;
}

float CalculateSqrDistance(const Vector3f& point, const AABB& box)
{
    const Vector3f delta = point - box.m_Center;
    float sqrDistance = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float d = delta[i];
        const float e = box.m_Extent[i];
        // Only the part beyond a face counts: with extent 1, an offset of 3 adds (3 - 1)² = 4, and
        // an offset of 0.5 adds nothing.
        if (d < -e)
            sqrDistance += (d + e) * (d + e);
        else if (d > e)
            sqrDistance += (d - e) * (d - e);
    }
    return sqrDistance;
}

void CalculateClosestPoint(const Vector3f& point, const AABB& box, Vector3f& outPoint, float& outSqrDistance)
{
    Vector3f delta = point - box.m_Center;
    float sqrDistance = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float e = box.m_Extent[i];
        if (delta[i] < -e)
        {
            const float excess = delta[i] + e;
            sqrDistance += excess * excess;
            // Clamping the offset to the face turns delta into the nearest point relative to the
            // center, which is added back below.
            delta[i] = -e;
        }
        else if (delta[i] > e)
        {
            const float excess = delta[i] - e;
            sqrDistance += excess * excess;
            delta[i] = e;
        }
    }
    if (sqrDistance != 0.0f)
    {
        outPoint = box.m_Center + delta;
        outSqrDistance = sqrDistance;
    }
    else
    {
        // The point is handed back as it came, since center + (point - center) could differ from
        // it by rounding.
        outPoint = point;
        outSqrDistance = 0.0f;
    }
}

namespace
{
// Absolute values make each term push outwards, so the result covers all eight corners whatever
// the signs in the matrix. A quarter turn about z takes extents (1, 2, 3) to (2, 1, 3). Only the
// upper 3x3 part of a 4x4 matrix is read.
template <class Matrix> Vector3f RotateExtentsOf(const Vector3f& extent, const Matrix& m)
{
    Vector3f result;
    for (int i = 0; i < 3; ++i)
        result[i] = std::fabs(m.Get(i, 0) * extent.x) + std::fabs(m.Get(i, 1) * extent.y) +
                    std::fabs(m.Get(i, 2) * extent.z);
    return result;
}
} // namespace

Vector3f RotateExtents(const Vector3f& extent, const Matrix3x3f& rotation)
{
    return RotateExtentsOf(extent, rotation);
}

Vector3f RotateExtents(const Vector3f& extent, const Matrix4x4f& rotation)
{
    return RotateExtentsOf(extent, rotation);
}

void TransformAABB(const AABB& box, const Matrix4x4f& m, TransformType /*type*/, AABB& result)
{
    const Vector3f extent = RotateExtents(box.m_Extent, m);
    result.m_Center = m.MultiplyPoint3(box.m_Center);
    result.m_Extent = extent;
}

void TransformAABB(const AABB& box, const Matrix3x3f& m, AABB& result)
{
    const Vector3f extent = RotateExtents(box.m_Extent, m);
    result.m_Center = m.MultiplyVector3(box.m_Center);
    result.m_Extent = extent;
}

void TransformAABB(const AABB& box, const Quaternionf& rotation, const Vector3f& position, AABB& result)
{
    Matrix3x3f m;
    QuaternionToMatrix(rotation, m);
    const Vector3f extent = RotateExtents(box.m_Extent, m);
    result.m_Center = m.MultiplyVector3(box.m_Center) + position;
    result.m_Extent = extent;
}

void InverseTransformAABB(const AABB& box, const Quaternionf& rotation, const Vector3f& position,
                          AABB& result)
{
    Matrix3x3f m;
    // The conjugate is the inverse rotation only for a unit quaternion, so the rotation must be
    // normalized.
    QuaternionToMatrix(Conjugate(rotation), m);
    const Vector3f extent = RotateExtents(box.m_Extent, m);
    // The position comes off before rotating, the reverse of the order in the forward transform.
    result.m_Center = m.MultiplyVector3(box.m_Center - position);
    result.m_Extent = extent;
}
