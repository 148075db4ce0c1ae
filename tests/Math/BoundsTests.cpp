/*
 * Checks boxes, planes, rays, spheres and rectangles against results worked out by hand. The
 * constants kUnitBox, kPassing and kRejecting are shared read-only, so the tests do not depend on
 * each other. Table-driven tests loop over local cases, while the plane tests plant one rejecting
 * plane among passing ones, so the answer reveals which planes were read. Exact comparison is used
 * where the arithmetic is exact in floats, and VectorsNear takes over once rotations bring in
 * rounding.
 */
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "MathTestHelpers.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Rect.h"

namespace
{
// The arguments are center and half-size, so this box spans -1 to 1 on each axis.
const AABB kUnitBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
// Planes against kUnitBox: the first has the box on its positive side, the second entirely on
// its negative side.
const Plane kPassing(Vector3f(1, 0, 0), 0.0f);
// The center is at distance -100 and the box reaches only 1 along the normal, so even its nearest
// corner stays at -99.
const Plane kRejecting(Vector3f(1, 0, 0), -100.0f);
} // namespace

TEST(AABB, IsInsideIncludesTheFaces)
{
    // The box spans 0..2, 1..3 and 2..4. The first point lies on the x = 2 face and the second is
    // a corner; the last two miss by 0.001 and 0.01.
    const AABB box(Vector3f(1, 2, 3), Vector3f(1, 1, 1));
    EXPECT_TRUE(box.IsInside(Vector3f(2, 2, 3)));
    EXPECT_TRUE(box.IsInside(Vector3f(0, 1, 4)));
    EXPECT_FALSE(box.IsInside(Vector3f(2.001f, 2, 3)));
    EXPECT_FALSE(box.IsInside(Vector3f(1, 2, 1.99f)));
}

TEST(AABB, EncapsulateGrowsThroughTheCorners)
{
    AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // Only the exceeded sides move: x becomes -1..3 (center 1, extent 2) and z becomes -2..1
    // (center -0.5, extent 1.5).
    box.Encapsulate(Vector3f(3, 0, -2));
    EXPECT_EQ(box.m_Center, Vector3f(1, 0, -0.5f));
    EXPECT_EQ(box.m_Extent, Vector3f(2, 1, 1.5f));
    box.Encapsulate(Vector3f(0, 0, 0)); // already inside
    EXPECT_EQ(box.m_Extent, Vector3f(2, 1, 1.5f));

    // A fresh MinMaxAABB has to start out empty, so that the first point becomes both minimum and
    // maximum. Starting from the origin would leave the minimum at 0.
    MinMaxAABB corners;
    corners.Encapsulate(Vector3f(1, 2, 3));
    EXPECT_EQ(corners.GetMin(), Vector3f(1, 2, 3));
    EXPECT_EQ(corners.GetMax(), Vector3f(1, 2, 3));
    // This replaces the earlier contents: the old point (1, 2, 3) lies outside the resulting
    // maximum (3, 1, 1).
    corners.FromAABB(box);
    EXPECT_EQ(corners.GetMin(), Vector3f(-1, -1, -2));
    EXPECT_EQ(corners.GetMax(), Vector3f(3, 1, 1));
}

TEST(AABB, SquaredDistanceAndClosestPoint)
{
    struct Case
    {
        Vector3f point, closest;
        float sqrDistance;
    };
    // Only the excess beyond each face counts. For (-2, 3, 0.5) that is 1 in x and 2 in y, giving
    // 1 + 4 = 5; points inside or on the surface give 0 and are their own closest point.
    const Case cases[] = {{Vector3f(0.5f, -0.5f, 0), Vector3f(0.5f, -0.5f, 0), 0},
                          {Vector3f(3, 0, 0), Vector3f(1, 0, 0), 4},
                          {Vector3f(-2, 3, 0.5f), Vector3f(-1, 1, 0.5f), 5},
                          {Vector3f(2, 2, -2), Vector3f(1, 1, -1), 3},
                          {Vector3f(1, 1, 1), Vector3f(1, 1, 1), 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(CalculateSqrDistance(c.point, kUnitBox), c.sqrDistance);
        Vector3f closest;
        // A squared distance cannot be negative, so -1 exposes an output that was never written.
        float sqrDistance = -1;
        CalculateClosestPoint(c.point, kUnitBox, closest, sqrDistance);
        EXPECT_EQ(closest, c.closest);
        EXPECT_EQ(sqrDistance, c.sqrDistance);
    }
}

TEST(IntersectAABBAABB, IsStrictSoTouchingBoxesDoNotIntersect)
{
    // The centers are 2 apart and the extents add up to 2, so the boxes share just the plane x =
    // 1. At 1.9 they overlap by 0.1.
    EXPECT_FALSE(IntersectAABBAABB(kUnitBox, AABB(Vector3f(2, 0, 0), Vector3f(1, 1, 1))));
    EXPECT_TRUE(IntersectAABBAABB(kUnitBox, AABB(Vector3f(1.9f, 0, 0), Vector3f(1, 1, 1))));
    // This box covers z from -4.5 to -1.5 and is separated on z alone; overlap on x and y must not
    // be enough.
    EXPECT_FALSE(IntersectAABBAABB(kUnitBox, AABB(Vector3f(0, 0, -3), Vector3f(0.5f, 0.5f, 1.5f))));
    EXPECT_TRUE(IntersectAABBAABB(kUnitBox, AABB(Vector3f(0.2f, 0.1f, 0), Vector3f(0.1f, 0.1f, 0.1f))));
}

TEST(IntersectAABBSphere, IsStrictSoATouchingSphereDoesNotIntersect)
{
    // The closest box point is (1, 0, 0), at squared distance 4, which equals the squared radius
    // and so is not a hit.
    EXPECT_FALSE(IntersectAABBSphere(kUnitBox, Sphere(Vector3f(3, 0, 0), 2)));
    EXPECT_TRUE(IntersectAABBSphere(kUnitBox, Sphere(Vector3f(3, 0, 0), 2.01f)));
    EXPECT_TRUE(IntersectAABBSphere(kUnitBox, Sphere(Vector3f(0, 0, 0), 0.1f)));
}

TEST(IntersectRayAABB, ReportsEntryAndExitParameters)
{
    struct Case
    {
        const char* name;
        Ray ray;
        bool hit;
        float t0, t1;
    };
    // Parameters are in multiples of the direction, not in distance: doubling the direction halves
    // 4 and 6 to 2 and 3. From inside, the entry is negative, while a box wholly behind the origin
    // is a miss. A zero direction component never crosses its slab, so the origin alone decides
    // there.
    const Case cases[] = {
        {"from outside", Ray(Vector3f(-5, 0, 0), Vector3f(1, 0, 0)), true, 4, 6},
        {"non-unit direction", Ray(Vector3f(-5, 0, 0), Vector3f(2, 0, 0)), true, 2, 3},
        {"negative direction", Ray(Vector3f(5, 0.5f, 0), Vector3f(-1, 0, 0)), true, 4, 6},
        {"origin inside", Ray(Vector3f(0.5f, 0, 0), Vector3f(1, 0, 0)), true, -1.5f, 0.5f},
        {"box behind", Ray(Vector3f(5, 0, 0), Vector3f(1, 0, 0)), false, 0, 0},
        {"passes beside", Ray(Vector3f(-5, 2, 0), Vector3f(1, 0, 0)), false, 0, 0},
        {"parallel inside the slab", Ray(Vector3f(-5, 0.5f, 0.5f), Vector3f(1, 0, 0)), true, 4, 6},
        {"parallel outside the slab", Ray(Vector3f(0, 0, 1.5f), Vector3f(0, 1, 0)), false, 0, 0},
        {"diagonal", Ray(Vector3f(-3, -3, 0), Vector3f(1, 1, 0)), true, 2, 4},
    };
    for (const Case& c : cases)
    {
        // 1234 matches none of the expected values, so an unwritten parameter fails. After a miss
        // the outputs are not checked.
        float t0 = 1234, t1 = 1234;
        EXPECT_EQ(IntersectRayAABB(c.ray, kUnitBox, &t0, &t1), c.hit) << c.name;
        if (c.hit)
        {
            EXPECT_FLOAT_EQ(t0, c.t0) << c.name;
            EXPECT_FLOAT_EQ(t1, c.t1) << c.name;
            float entry = 1234;
            EXPECT_TRUE(IntersectRayAABB(c.ray, kUnitBox, &entry)) << c.name;
            EXPECT_EQ(entry, t0) << c.name;
            // Zero tolerance demands that GetPoint computes exactly origin + direction * t.
            EXPECT_TRUE(VectorsNear(c.ray.GetPoint(t0), c.ray.GetOrigin() + c.ray.GetDirection() * t0, 0.0f));
        }
    }
}

TEST(PlaneTests, ABoxIsOutsideOnlyWhenEntirelyOnTheNegativeSide)
{
    // A box touching the plane from the positive side counts as inside (s = 0).
    const Plane touching(Vector3f(1, 0, 0), -1.0f);
    EXPECT_TRUE(IntersectAABBFrustum(kUnitBox, &touching, 1u));
    // Here the best corner is at -1.001 + 1 = -0.001, just past the plane.
    const Plane beyond(Vector3f(1, 0, 0), -1.001f);
    EXPECT_FALSE(IntersectAABBFrustum(kUnitBox, &beyond, 1u));
    // The extents count with the absolute values of the normal.
    const Plane slanted(Vector3f(-1, -1, 0), -1.99f);
    // The reach is |-1| + |-1| = 2, so s = -1.99 + 2 = 0.01 and the box stays. Signed normal
    // components would subtract 2 and wrongly reject it.
    EXPECT_TRUE(IntersectAABBFrustum(kUnitBox, &slanted, 1u));
}

TEST(PlaneTests, TheMaskSelectsThePlanes)
{
    struct Case
    {
        const char* name;
        uint32_t mask;
        int rejectingPlane;
        bool expected;
    };
    // A false result is possible only if the rejecting plane was read, so each row tests one bit.
    // 0x7FFFFFFF has bits 0 to 30 set and must skip plane 31.
    const Case cases[] = {{"0b101 skips plane 1", 0b101u, 1, true},
                          {"0b101 tests plane 2", 0b101u, 2, false},
                          {"0b101 tests plane 0", 0b101u, 0, false},
                          {"mask 0 tests nothing", 0u, 0, true},
                          {"bit 31 reaches plane 31", 0x80000000u, 31, false},
                          {"planes above the mask are not read", 0x7FFFFFFFu, 31, true}};
    for (const Case& c : cases)
    {
        // All 32 planes exist, so bit 31 still refers to a valid element.
        std::vector<Plane> planes(32, kPassing);
        planes[c.rejectingPlane] = kRejecting;
        EXPECT_EQ(IntersectAABBFrustum(kUnitBox, planes.data(), c.mask), c.expected) << c.name;
    }
}

TEST(PlaneTests, TestPlanesAABBUsesTheFirst32Planes)
{
    struct Case
    {
        int count;
        int rejectingPlane; // -1: none
        bool expected;
    };
    // The pairs sit on both sides of each limit: with 6 planes, index 5 counts and index 6 does
    // not; with 40 planes, index 31 counts and index 32 does not.
    const Case cases[] = {{0, 0, true},    {6, 5, false},  {6, 6, true},   {5, 5, true},
                          {40, 31, false}, {40, 32, true}, {40, 39, true}, {40, -1, true}};
    for (const Case& c : cases)
    {
        // The array holds 40 planes whatever the count, so reading too far gives a wrong answer
        // instead of leaving the array.
        std::vector<Plane> planes(40, kPassing);
        if (c.rejectingPlane >= 0)
            planes[c.rejectingPlane] = kRejecting;
        EXPECT_EQ(TestPlanesAABB(planes.data(), c.count, kUnitBox), c.expected)
            << c.count << " planes, rejecting " << c.rejectingPlane;
    }
    // With a count of 0 the pointer must not be dereferenced.
    EXPECT_TRUE(TestPlanesAABB(nullptr, 0, kUnitBox));

    std::vector<Plane> six(6, kPassing);
    EXPECT_TRUE(IntersectAABBFrustumFull(kUnitBox, six.data()));
    six[5] = kRejecting;
    EXPECT_FALSE(IntersectAABBFrustumFull(kUnitBox, six.data()));
}

TEST(PlaneTests, NormalizeScalesNormalAndDistance)
{
    // The normal has length 2, so everything is halved: distance -6 becomes -3. The point at y = 5
    // is then 5 - 3 = 2 away, where the unnormalized plane would give 10 - 6 = 4.
    Plane plane(0, 2, 0, -6);
    plane.Normalize();
    EXPECT_EQ(plane.GetNormal(), Vector3f(0, 1, 0));
    EXPECT_EQ(plane.distance, -3.0f);
    EXPECT_EQ(plane.GetDistanceToPoint(Vector3f(0, 5, 0)), 2.0f);
}

TEST(TransformAABB, GrowsTheExtentsToStayAxisAligned)
{
    // After a 45 degree turn about z, the x and y extents both become cos 45 + sin 45 = 1.414, and
    // the center (1, 0, 0) moves to (0.707, 0.707, 0) before translation.
    const AABB flat(Vector3f(1, 0, 0), Vector3f(1, 1, 0));
    const Quaternionf rotation = AxisAngleToQuaternion(Vector3f::zAxis, kPI / 4);

    AABB byQuaternion;
    TransformAABB(flat, rotation, Vector3f(0, 0, 5), byQuaternion);
    EXPECT_TRUE(VectorsNear(byQuaternion.m_Extent, Vector3f(1.4142135f, 1.4142135f, 0), 1e-6f));
    EXPECT_TRUE(VectorsNear(byQuaternion.m_Center, Vector3f(0.70710677f, 0.70710677f, 5), 1e-6f));

    Matrix4x4f m;
    m.SetTR(Vector3f(0, 0, 5), rotation);
    AABB byMatrix;
    TransformAABB(flat, m, kScaleIdentity, byMatrix);
    EXPECT_TRUE(VectorsNear(byMatrix.m_Center, byQuaternion.m_Center, 1e-6f));
    EXPECT_TRUE(VectorsNear(byMatrix.m_Extent, byQuaternion.m_Extent, 1e-6f));

    AABB by3x3;
    // A 3x3 matrix carries no translation, so the center keeps z = 0 instead of 5.
    TransformAABB(flat, Matrix3x3f(m), by3x3);
    EXPECT_TRUE(VectorsNear(by3x3.m_Center, Vector3f(0.70710677f, 0.70710677f, 0), 1e-6f));
    EXPECT_TRUE(VectorsNear(by3x3.m_Extent, byQuaternion.m_Extent, 1e-6f));

    // Negative scale still gives non-negative extents.
    Matrix4x4f mirror;
    mirror.SetScale(Vector3f(-2, 1, 1));
    AABB mirrored;
    TransformAABB(AABB(Vector3f(1, 0, 0), Vector3f(1, 2, 3)), mirror, kScaleNonUniform | kScaleNegative,
                  mirrored);
    EXPECT_EQ(mirrored.m_Center, Vector3f(-2, 0, 0));
    EXPECT_EQ(mirrored.m_Extent, Vector3f(2, 2, 3));
}

TEST(TransformAABB, InverseTransformBringsTheCenterBack)
{
    const AABB box(Vector3f(1, 2, 3), Vector3f(0.5f, 1, 2));
    const Quaternionf rotation = AxisAngleToQuaternion(Vector3f::yAxis, kPI / 2);
    const Vector3f position(4, -1, 0);
    AABB world;
    // The quarter turn about y carries the center to (3, 2, -1) and the position moves it to (7,
    // 1, -1); the extents become (2, 1, 0.5). At other angles the box would grow on both trips and
    // not return to its size.
    TransformAABB(box, rotation, position, world);
    AABB local;
    InverseTransformAABB(world, rotation, position, local);
    EXPECT_TRUE(VectorsNear(local.m_Center, box.m_Center, 1e-5f));
    // A quarter turn swaps the extents exactly back.
    EXPECT_TRUE(VectorsNear(local.m_Extent, box.m_Extent, 1e-5f));
}

TEST(RectfClamp, IntersectsAndClampsToEmpty)
{
    struct Case
    {
        Rectf rect, other, expected;
    };
    // The result runs from the larger start to the smaller end. For the disjoint pair that is 20
    // to 10, a width of -10, which must become 0 while the position stays at 20.
    const Case cases[] = {{Rectf(0, 0, 10, 10), Rectf(5, 5, 10, 10), Rectf(5, 5, 5, 5)},
                          {Rectf(0, 0, 10, 10), Rectf(20, 20, 5, 5), Rectf(20, 20, 0, 0)},
                          {Rectf(2, 2, 3, 3), Rectf(0, 0, 10, 10), Rectf(2, 2, 3, 3)},
                          {Rectf(-5, 1, 20, 2), Rectf(0, 0, 10, 10), Rectf(0, 1, 10, 2)}};
    for (const Case& c : cases)
    {
        Rectf r = c.rect;
        r.Clamp(c.other);
        EXPECT_EQ(r, c.expected) << r.x << " " << r.y << " " << r.width << " " << r.height;
    }
    EXPECT_EQ(Rectf(), Rectf(0, 0, 0, 0));
}
