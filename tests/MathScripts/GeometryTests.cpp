// Rect, Bounds, Ray and Plane on the real runtime, with the box's three internal calls. The values are
// handed over as the engine records of the same layout (Rectf, AABB, Ray, Plane).
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Rect.h"
#include "tests/Math/MathTestHelpers.h"
#include "tests/MathScripts/MathTestSupport.h"
#include "tests/Support/FloatValues.h"

#include <cmath>
#include <limits>

using namespace MathTest;

namespace
{
// The rectangle is taken by value because CallOn passes the address of its self argument as a
// plain void pointer, which a const Rectf or a temporary could not supply.
bool Contains(Rectf r, Vector2f p)
{
    return CallOn<bool>("QueltEngine.Rect:Contains(Vector2)", r, p);
}

// An operator is a static member, so it goes through Call with both rectangles as arguments and no
// self. This keeps the operator's answer apart from that of Equals(object), which differs for NaN.
bool RectsEqual(Rectf a, Rectf b)
{
    return Call<bool>("QueltEngine.Rect:op_Equality(Rect,Rect)", a, b);
}

// The managed constructor takes the full size, while the engine's AABB(center, extent) takes half
// of it: size (2, 2, 2) gives extent (1, 1, 1). Tests that build an AABB directly must pass the
// half. The name overloads MathTest::Box, which boxes a value for the runtime; the argument types
// choose between them.
AABB Box(Vector3f center, Vector3f size)
{
    return Construct<AABB>("QueltEngine.Bounds:.ctor(Vector3,Vector3)", center, size);
}

// The constructor runs on a zeroed Plane, so both the normal and the distance that the tests read
// come from the managed code.
Plane MakePlane(Vector3f normal, Vector3f point)
{
    return Construct<Plane>("QueltEngine.Plane:.ctor(Vector3,Vector3)", normal, point);
}

// The plane is copied for the call, so the tests can keep theirs const.
bool SameSide(Plane plane, Vector3f a, Vector3f b)
{
    return CallOn<bool>("QueltEngine.Plane:SameSide(Vector3,Vector3)", plane, a, b);
}
} // namespace

TEST(MonoRect, ContainsTheLeftAndTopEdgesOnly)
{
    // The rectangle covers 0 up to but not including 10 on both axes, so (0, 0) is inside while x
    // = 10 or y = 10 is outside.
    const Rectf r(0, 0, 10, 10);
    EXPECT_TRUE(Contains(r, Vector2f(0, 0)));
    EXPECT_FALSE(Contains(r, Vector2f(10, 5)));
    EXPECT_FALSE(Contains(r, Vector2f(5, 10)));
    // A comparison with NaN is false, so a NaN coordinate has to end up outside instead of
    // slipping through a negated test.
    EXPECT_FALSE(Contains(r, Vector2f(kNaN, 5)));
    Rectf copy = r;
    // The Vector3 overload ignores z: -100 does not put the point outside.
    EXPECT_TRUE(CallOn<bool>("QueltEngine.Rect:Contains(Vector3)", copy, Vector3f(9.5f, 9.5f, -100)));
    // The right edge is rounded to single before the test: 1 + 1e-8 is 1, so x = 1 is outside.
    EXPECT_FALSE(Contains(Rectf(1, 0, 1e-8f, 10), Vector2f(1, 5)));
}

TEST(MonoRect, EdgeSettersKeepTheOppositeEdge)
{
    // The same rectangle goes through the four setters in turn, so each expected value depends on
    // the calls before it.
    Rectf r(0, 0, 10, 10);
    // The right edge stays at 10, so moving the left one to 2 shrinks the width to 10 - 2 = 8.
    CallOn<void>("QueltEngine.Rect:set_xMin(single)", r, 2.0f);
    EXPECT_EQ(r, Rectf(2, 0, 8, 10));
    // The bottom edge at 10 stays, and the height grows to 10 - (-5) = 15.
    CallOn<void>("QueltEngine.Rect:set_yMin(single)", r, -5.0f);
    EXPECT_EQ(r, Rectf(2, -5, 8, 15));
    // A maximum setter changes the size and leaves the position: the width becomes 4 - 2 = 2, and
    // below the height becomes 0 - (-5) = 5.
    CallOn<void>("QueltEngine.Rect:set_xMax(single)", r, 4.0f);
    EXPECT_EQ(r, Rectf(2, -5, 2, 15));
    CallOn<void>("QueltEngine.Rect:set_yMax(single)", r, 0.0f);
    EXPECT_EQ(r, Rectf(2, -5, 2, 5));
    // The arguments are the edges xMin, yMin, xMax and yMax, not a size: the width is 4 - 1 = 3
    // and the height 8 - 2 = 6.
    EXPECT_EQ(Call<Rectf>("QueltEngine.Rect:MinMaxRect(single,single,single,single)", 1.0f, 2.0f, 4.0f, 8.0f),
              Rectf(1, 2, 3, 6));
}

TEST(MonoRect, EqualityIsExactAndEqualsMatchesNotANumber)
{
    // Exact here means the float comparison of the fields, for which 0 and -0 are equal although
    // their bits differ.
    EXPECT_TRUE(RectsEqual(Rectf(0, 1, 2, 3), Rectf(-0.0f, 1, 2, 3)));
    const Rectf withNaN(kNaN, 1, 2, 3);
    EXPECT_FALSE(RectsEqual(withNaN, withNaN));
    EXPECT_TRUE(Call<bool>("QueltEngine.Rect:op_Inequality(Rect,Rect)", withNaN, withNaN));
    // 3.0000002f is the next float above 3, so a single step in one field already makes the
    // rectangles unequal.
    EXPECT_FALSE(RectsEqual(Rectf(0, 1, 2, 3), Rectf(0, 1, 2, 3.0000002f)));
    Rectf a = withNaN, b = withNaN;
    // Equals(object) treats NaN as equal to NaN, unlike the operator above; the two rectangles are
    // separate copies, so this is not a match by identity.
    EXPECT_TRUE(CallOn<bool>("QueltEngine.Rect:Equals(object)", a, Box("Rect", &b)));

    // The hash takes the fields in the order x, width, y, height.
    Rectf swapped(2, 1, 0, 3), original(0, 1, 2, 3);
    // The two rectangles differ by an exchange of x and width, which a hash that merely combined
    // the fields without regard to order would not notice.
    EXPECT_NE(CallOn<int>("QueltEngine.Rect:GetHashCode()", swapped),
              CallOn<int>("QueltEngine.Rect:GetHashCode()", original));
}

TEST(MonoBounds, ContainmentAndDistanceIncludeTheFaces)
{
    // The box reaches from -1 to 1 on each axis, so (1, 1, 1) is a corner and counts as contained.
    AABB box = Box(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    EXPECT_EQ(box.GetExtent(), Vector3f(1, 1, 1));
    EXPECT_TRUE(CallOn<bool>("QueltEngine.Bounds:Contains(Vector3)", box, Vector3f(1, 1, 1)));
    EXPECT_FALSE(CallOn<bool>("QueltEngine.Bounds:Contains(Vector3)", box, Vector3f(1, 1, 1.0001f)));
    // The nearest point of the box is (1, 0, 0), a gap of 2, and the result is its square. A point
    // inside, as in the next check, has distance 0.
    EXPECT_EQ(CallOn<float>("QueltEngine.Bounds:SqrDistance(Vector3)", box, Vector3f(3, 0, 0)), 4.0f);
    EXPECT_EQ(CallOn<float>("QueltEngine.Bounds:SqrDistance(Vector3)", box, Vector3f(0.5f, 0, 0)), 0.0f);
    // The gaps add up per axis: 1 beyond the x face, 2 beyond the y face and 0 on the z face give
    // 1 + 4 + 0 = 5.
    EXPECT_EQ(CallOn<float>("QueltEngine.Bounds:SqrDistance(Vector3)", box, Vector3f(2, -3, 1)), 5.0f);
}

TEST(MonoBounds, BoxesSharingAFaceIntersect)
{
    AABB a = Box(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    // This box starts at x = 1, exactly where the first one ends; the next one starts at 1.001 and
    // leaves a gap.
    const AABB touching = Box(Vector3f(2, 0, 0), Vector3f(2, 2, 2));
    const AABB apart = Box(Vector3f(2.001f, 0, 0), Vector3f(2, 2, 2));
    EXPECT_TRUE(CallOn<bool>("QueltEngine.Bounds:Intersects(Bounds)", a, touching));
    EXPECT_FALSE(CallOn<bool>("QueltEngine.Bounds:Intersects(Bounds)", a, apart));
    // Built with the engine's constructor, so the second vector is the extent. A NaN centre must
    // give no intersection, whatever the other axes say.
    AABB broken(Vector3f(kNaN, 0, 0), Vector3f(1, 1, 1));
    EXPECT_FALSE(CallOn<bool>("QueltEngine.Bounds:Intersects(Bounds)", a, broken));
}

TEST(MonoBounds, EncapsulatingAndExpanding)
{
    // The corners are (0, 0, 0) and (2, 4, 6); the expected values below follow from them step by
    // step.
    AABB box = Box(Vector3f(1, 2, 3), Vector3f(2, 4, 6));
    const AABB before = box;
    // A point already inside must leave the box as it was. The comparison allows a small
    // tolerance, since centre and extent may be computed again from the corners.
    CallOn<void>("QueltEngine.Bounds:Encapsulate(Vector3)", box, Vector3f(1.5f, 2.5f, 3.5f));
    EXPECT_TRUE(VectorsNear(box.GetCenter(), before.GetCenter(), 1e-6f));
    EXPECT_TRUE(VectorsNear(box.GetExtent(), before.GetExtent(), 1e-6f));

    // Just the x maximum moves, from 2 to 5, and the minimum stays at the origin.
    CallOn<void>("QueltEngine.Bounds:Encapsulate(Vector3)", box, Vector3f(5, 2, 3));
    EXPECT_EQ(CallOn<Vector3f>("QueltEngine.Bounds:get_min()", box), Vector3f(0, 0, 0));
    EXPECT_EQ(CallOn<Vector3f>("QueltEngine.Bounds:get_max()", box), Vector3f(5, 4, 6));
    // The added box reaches from -2 to 0, so it pulls the minimum down while the maximum remains
    // (5, 4, 6).
    CallOn<void>("QueltEngine.Bounds:Encapsulate(Bounds)", box, Box(Vector3f(-1, -1, -1), Vector3f(2, 2, 2)));
    EXPECT_EQ(CallOn<Vector3f>("QueltEngine.Bounds:get_min()", box), Vector3f(-2, -2, -2));

    // The amount is added to the whole size, half of it on each side: (7, 6, 8) becomes (9, 8,
    // 10), and the corners are now (-3, -3, -3) and (6, 5, 7).
    CallOn<void>("QueltEngine.Bounds:Expand(single)", box, 2.0f);
    EXPECT_EQ(CallOn<Vector3f>("QueltEngine.Bounds:get_size()", box), Vector3f(9, 8, 10));
    // Setting the minimum keeps the maximum that Expand left, so the size changes instead of the
    // box moving.
    CallOn<void>("QueltEngine.Bounds:set_min(Vector3)", box, Vector3f(0, 0, 0));
    EXPECT_EQ(CallOn<Vector3f>("QueltEngine.Bounds:get_max()", box), Vector3f(6, 5, 7));
}

TEST(MonoBounds, RayEntryDistanceIsNegativeFromInside)
{
    AABB box = Box(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    Ray outside(Vector3f(-5, 0, 0), Vector3f(1, 0, 0));
    Ray inside(Vector3f(0, 0, 0), Vector3f(0, 1, 0));
    const Ray missing(Vector3f(-5, 3, 0), Vector3f(1, 0, 0));
    const Ray away(Vector3f(-5, 0, 0), Vector3f(-1, 0, 0));
    // This overload writes the distance through a reference. It is called with Invoke and the
    // address of the local, because CallOn would let it write into a copy of the float.
    const char* intersect = "QueltEngine.Bounds:IntersectRay(Ray,single&)";
    float distance = 0;
    EXPECT_TRUE(Unbox<bool>(Invoke(intersect, &box, {&outside, &distance})));
    // From x = -5 to the face at x = -1.
    EXPECT_EQ(distance, 4.0f);
    EXPECT_TRUE(Unbox<bool>(Invoke(intersect, &box, {&inside, &distance})));
    // Going up from the centre, the line enters the box at y = -1, one unit behind the origin; the
    // ray still counts as a hit.
    EXPECT_EQ(distance, -1.0f);
    // The first ray passes above the box at y = 3, and the second has the box behind it.
    EXPECT_FALSE(CallOn<bool>("QueltEngine.Bounds:IntersectRay(Ray)", box, missing));
    EXPECT_FALSE(CallOn<bool>("QueltEngine.Bounds:IntersectRay(Ray)", box, away));
}

TEST(MonoBounds, ApproximateEqualityAndExactEquals)
{
    // The centres differ by a few float steps in z, close enough for the operator but not for
    // Equals(object).
    AABB a(Vector3f(1, 2, 3), Vector3f(1, 1, 1)), close(Vector3f(1, 2, 3.000001f), Vector3f(1, 1, 1));
    EXPECT_TRUE(Call<bool>("QueltEngine.Bounds:op_Equality(Bounds,Bounds)", a, close));
    EXPECT_FALSE(CallOn<bool>("QueltEngine.Bounds:Equals(object)", a, Box("Bounds", &close)));
    // The text gives the extents, not the size, with one decimal each.
    EXPECT_EQ(Text(Invoke("QueltEngine.Bounds:ToString()", &a, {})),
              "Center: (1.0, 2.0, 3.0), Extents: (1.0, 1.0, 1.0)");
}

TEST(MonoRay, DirectionIsNormalisedOnEveryAssignment)
{
    Ray ray = Construct<Ray>("QueltEngine.Ray:.ctor(Vector3,Vector3)", Vector3f(1, 2, 3), Vector3f(0, 0, 5));
    EXPECT_EQ(ray.GetDirection(), Vector3f(0, 0, 1));
    // The setter normalises as the constructor does: (0, -3, 0) is stored as (0, -1, 0).
    // GetPoint(2) therefore moves two units, from y = 2 to y = 0.
    CallOn<void>("QueltEngine.Ray:set_direction(Vector3)", ray, Vector3f(0, -3, 0));
    EXPECT_EQ(ray.GetDirection(), Vector3f(0, -1, 0));
    EXPECT_EQ(CallOn<Vector3f>("QueltEngine.Ray:GetPoint(single)", ray, 2.0f), Vector3f(1, 0, 3));

    // A zero direction stays zero, and every point of the ray is its origin.
    Ray still =
        Construct<Ray>("QueltEngine.Ray:.ctor(Vector3,Vector3)", Vector3f(1, 2, 3), Vector3f(0, 0, 0));
    EXPECT_EQ(still.GetDirection(), Vector3f(0, 0, 0));
    EXPECT_EQ(CallOn<Vector3f>("QueltEngine.Ray:GetPoint(single)", still, 7.0f), Vector3f(1, 2, 3));
}

// The distance of a plane through a point comes from the normalised normal, so the point lies on the
// plane whatever the normal's length.
TEST(MonoPlane, APlaneThroughAPointContainsIt)
{
    // The normal becomes (0, 1, 0) and the distance -3, the negated dot product with the point.
    // Taken from the raw normal it would be -6, and the point would not lie on the plane.
    const Plane plane = MakePlane(Vector3f(0, 2, 0), Vector3f(0, 3, 0));
    EXPECT_EQ(plane.normal, Vector3f(0, 1, 0));
    EXPECT_EQ(plane.distance, -3.0f);
    Plane copy = plane;
    EXPECT_EQ(CallOn<float>("QueltEngine.Plane:GetDistanceToPoint(Vector3)", copy, Vector3f(0, 3, 0)), 0.0f);
    // The distance is signed: y = 1 lies 2 below the plane at y = 3, on the side away from the
    // normal.
    EXPECT_EQ(CallOn<float>("QueltEngine.Plane:GetDistanceToPoint(Vector3)", copy, Vector3f(5, 1, 5)), -2.0f);

    // Starts with unrelated values so that a field the call failed to write would show.
    Plane set(Vector3f(9, 9, 9), 9);
    CallOn<void>("QueltEngine.Plane:SetNormalAndPosition(Vector3,Vector3)", set, Vector3f(0, 0, -4),
                 Vector3f(1, 2, 3));
    EXPECT_EQ(set.normal, Vector3f(0, 0, -1));
    // The normal (0, 0, -1) and the point's z of 3 have the dot product -3, negated to 3.
    EXPECT_EQ(set.distance, 3.0f);
    EXPECT_EQ(CallOn<float>("QueltEngine.Plane:GetDistanceToPoint(Vector3)", set, Vector3f(7, 7, 3)), 0.0f);

    // Three points: the normal follows their winding, the distance puts a on the plane.
    const Plane three = Construct<Plane>("QueltEngine.Plane:.ctor(Vector3,Vector3,Vector3)",
                                         Vector3f(0, 1, 0), Vector3f(1, 1, 0), Vector3f(0, 1, -1));
    // With a = (0, 1, 0), the edges to the other two points are (1, 0, 0) and (0, 0, -1), whose
    // cross product is (0, 1, 0). Exchanging the last two points would turn the normal round.
    EXPECT_EQ(three.normal, Vector3f(0, 1, 0));
    EXPECT_EQ(three.distance, -1.0f);
    // With a given distance only the normal is normalised.
    const Plane given = Construct<Plane>("QueltEngine.Plane:.ctor(Vector3,single)", Vector3f(3, 0, 0), 6.0f);
    EXPECT_EQ(given.normal, Vector3f(1, 0, 0));
    // The 6 is stored as passed, not divided by the normal's length of 3.
    EXPECT_EQ(given.distance, 6.0f);
}

// SameSide agrees with the signs of the two distances, on planes through the origin or not.
TEST(MonoPlane, SameSideComparesTheSignsOfTheDistances)
{
    // The plane lies at y = 3, so y = 0 has distance -3 and y = 4 has distance 1. A test that left
    // out the plane's own distance would give wrong answers here.
    const Plane plane = MakePlane(Vector3f(0, 1, 0), Vector3f(0, 3, 0));
    EXPECT_FALSE(SameSide(plane, Vector3f(0, 0, 0), Vector3f(0, 4, 0)));
    EXPECT_TRUE(SameSide(plane, Vector3f(0, -4, 0), Vector3f(0, -5, 0)));
    EXPECT_TRUE(SameSide(plane, Vector3f(0, 4, 0), Vector3f(9, 5, -9)));
    EXPECT_FALSE(SameSide(plane, Vector3f(0, 3, 0), Vector3f(0, 4, 0))); // on the plane: on neither side
    // A NaN distance has no sign to agree with, so the answer is false.
    EXPECT_FALSE(SameSide(plane, Vector3f(0, kNaN, 0), Vector3f(0, 4, 0)));
    Plane copy = plane;
    // GetSide is true on the side the normal points to, here above y = 3.
    EXPECT_FALSE(CallOn<bool>("QueltEngine.Plane:GetSide(Vector3)", copy, Vector3f(0, 0, 0)));
    EXPECT_TRUE(CallOn<bool>("QueltEngine.Plane:GetSide(Vector3)", copy, Vector3f(0, 4, 0)));
}

TEST(MonoPlane, RaycastHitsOnlyAheadOfTheOrigin)
{
    Plane floor(Vector3f(0, 1, 0), 0);
    const char* raycast = "QueltEngine.Plane:Raycast(Ray,single&)";
    // The variable is shared by the three casts, and each one has to write it, even when it
    // reports no hit.
    float enter = -1;
    Ray down(Vector3f(0, 5, 0), Vector3f(0, -1, 0));
    EXPECT_TRUE(Unbox<bool>(Invoke(raycast, &floor, {&down, &enter})));
    EXPECT_EQ(enter, 5.0f);
    Ray up(Vector3f(0, 5, 0), Vector3f(0, 1, 0));
    EXPECT_FALSE(Unbox<bool>(Invoke(raycast, &floor, {&up, &enter})));
    // The plane is behind the origin: the result is false, yet the signed distance is still
    // written.
    EXPECT_EQ(enter, -5.0f);
    Ray parallel(Vector3f(0, 5, 0), Vector3f(1, 0, 0));
    EXPECT_FALSE(Unbox<bool>(Invoke(raycast, &floor, {&parallel, &enter})));
    // A parallel ray has no crossing, and the output is set to 0 rather than left at the -5 of the
    // previous cast.
    EXPECT_EQ(enter, 0.0f);
}
