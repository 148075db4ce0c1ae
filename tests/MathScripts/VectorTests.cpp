// Vector3, Vector2 and Vector4 on the real runtime: the thresholds, the approximate equality, the
// edge cases of the angle, projection and step functions, and the three internal calls of Vector3.
#include "Runtime/Math/Matrix4x4.h"
#include "tests/Math/MathTestHelpers.h"
#include "tests/MathScripts/MathTestSupport.h"
#include "tests/Support/FloatValues.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace MathTest;

namespace
{
// The bit pattern of a float as an integer, for the expected hash. Copying the bytes avoids
// reading a float through an int pointer, which the language does not allow.
int Bits(float f)
{
    int bits = 0;
    std::memcpy(&bits, &f, sizeof f);
    return bits;
}

// The by-value parameter gives the instance call an object of its own, so callers can pass
// temporaries.
Vector3f Normalized(Vector3f v)
{
    return CallOn<Vector3f>("QueltEngine.Vector3:get_normalized()", v);
}

bool Equal(Vector3f a, Vector3f b)
{
    return Call<bool>("QueltEngine.Vector3:op_Equality(Vector3,Vector3)", a, b);
}

// Calls the managed operator itself instead of negating Equal, because the two are not opposites
// when a component is not a number.
bool Unequal(Vector3f a, Vector3f b)
{
    return Call<bool>("QueltEngine.Vector3:op_Inequality(Vector3,Vector3)", a, b);
}

float Angle(Vector3f a, Vector3f b)
{
    return Call<float>("QueltEngine.Vector3:Angle(Vector3,Vector3)", a, b);
}

// The degrees the managed rule makes of an arc cosine: rounded to single, then times 57.29578.
float Degrees(double arcCosine)
{
    // The factor is a single-precision constant widened to double, so the product is rounded only
    // once, on return. Tests can then compare angles exactly.
    return static_cast<float>(double(static_cast<float>(arcCosine)) * 57.29578f);
}
} // namespace

TEST(MonoVector3, NormalisingAtOrBelowTheThresholdGivesZero)
{
    EXPECT_EQ(Normalized(Vector3f(0, 0, 0)), Vector3f(0, 0, 0));
    // A length of exactly 1e-5 still counts as zero, while twice that is scaled to a full unit
    // vector.
    EXPECT_EQ(Normalized(Vector3f(1e-5f, 0, 0)), Vector3f(0, 0, 0));
    EXPECT_EQ(Normalized(Vector3f(2e-5f, 0, 0)), Vector3f(1, 0, 0));
    // The length is not a number, and every ordered comparison with it is false. It must therefore
    // fail a test for being above the threshold and end up as zero.
    EXPECT_EQ(Normalized(Vector3f(kNaN, 0, 0)), Vector3f(0, 0, 0));
    EXPECT_EQ(Normalized(Vector3f(0, 3, 4)), Vector3f(0, 0.6f, 0.8f));

    // In place.
    Vector3f v(0, 0, 5);
    CallOn<void>("QueltEngine.Vector3:Normalize()", v);
    EXPECT_EQ(v, Vector3f(0, 0, 1));
    // The in-place form overwrites a vector that is too short with zero; it does not leave it as
    // it was.
    v = Vector3f(1e-6f, 0, 0);
    CallOn<void>("QueltEngine.Vector3:Normalize()", v);
    EXPECT_EQ(v, Vector3f(0, 0, 0));
}

TEST(MonoVector3, EqualityIsApproximateAndNotANumberIsNeither)
{
    // In single precision the z values differ by about 9.5e-7, which counts as equal. The 1e-4
    // difference below does not, so the tolerance lies between the two.
    EXPECT_TRUE(Equal(Vector3f(1, 2, 3), Vector3f(1, 2, 3.000001f)));
    EXPECT_FALSE(Unequal(Vector3f(1, 2, 3), Vector3f(1, 2, 3.000001f)));
    EXPECT_FALSE(Equal(Vector3f(1, 2, 3), Vector3f(1, 2, 3.0001f)));
    EXPECT_TRUE(Unequal(Vector3f(1, 2, 3), Vector3f(1, 2, 3.0001f)));
    const Vector3f withNaN(1, kNaN, 3);
    EXPECT_FALSE(Equal(withNaN, withNaN));
    // Both operators answer false here, so a script cannot replace one by the negation of the
    // other.
    EXPECT_FALSE(Unequal(withNaN, withNaN));

    // Equals is exact, and a not-a-number component equals itself there.
    Vector3f a(1, 2, 3), close(1, 2, 3.000001f), same = withNaN;
    // Equals takes an object, so the argument is boxed first. The pair that == accepts above is
    // refused here.
    EXPECT_FALSE(CallOn<bool>("QueltEngine.Vector3:Equals(object)", a, Box("Vector3", &close)));
    EXPECT_TRUE(CallOn<bool>("QueltEngine.Vector3:Equals(object)", same, Box("Vector3", &same)));
}

TEST(MonoVector3, HashCombinesTheComponentsBitPatterns)
{
    // Negative zero equals 0 as a number but has a different bit pattern, and the expected value
    // is built from patterns.
    Vector3f v(1.5f, -0.0f, 3.0f);
    EXPECT_EQ(CallOn<int>("QueltEngine.Vector3:GetHashCode()", v),
              Bits(1.5f) ^ (Bits(-0.0f) << 2) ^ (Bits(3.0f) >> 2));
}

TEST(MonoVector3, AnglesOfParallelOppositeAndZeroVectors)
{
    EXPECT_EQ(Angle(Vector3f(1, 0, 0), Vector3f(1, 0, 0)), 0.0f);
    // The exact check uses the same rounding steps as the managed rule; the next one confirms
    // independently that the result is close to 180.
    EXPECT_EQ(Angle(Vector3f(1, 0, 0), Vector3f(-1, 0, 0)), Degrees(std::acos(-1.0)));
    EXPECT_NEAR(Angle(Vector3f(1, 0, 0), Vector3f(-1, 0, 0)), 180.0f, 1e-4f);
    // The normalised zero vector has a dot product of 0 with anything.
    EXPECT_EQ(Angle(Vector3f(0, 0, 0), Vector3f(0, 1, 0)), Degrees(std::acos(0.0)));
    // This variant returns radians, and the length 2 of the second vector has no effect.
    EXPECT_NEAR(Call<float>("QueltEngine.Vector3:AngleBetween(Vector3,Vector3)", Vector3f(1, 0, 0),
                            Vector3f(0, 2, 0)),
                1.5707964f, 1e-7f);
}

TEST(MonoVector3, ProjectionReflectionAndClamping)
{
    // Projecting onto a zero vector gives zero here, whereas Vector4.Project, tested further down,
    // gives components that are not numbers.
    EXPECT_EQ(
        Call<Vector3f>("QueltEngine.Vector3:Project(Vector3,Vector3)", Vector3f(1, 2, 3), Vector3f(0, 0, 0)),
        Vector3f(0, 0, 0));
    // The dot product and the squared length of the target are both 4, so the factor is 1 and the
    // result is the target itself.
    EXPECT_EQ(
        Call<Vector3f>("QueltEngine.Vector3:Project(Vector3,Vector3)", Vector3f(1, 2, 3), Vector3f(0, 2, 0)),
        Vector3f(0, 2, 0));
    // The direction to remove comes first and the vector second, the reverse of Project: (1, 2, 3)
    // less its part (0, 2, 0).
    EXPECT_EQ(
        Call<Vector3f>("QueltEngine.Vector3:Exclude(Vector3,Vector3)", Vector3f(0, 2, 0), Vector3f(1, 2, 3)),
        Vector3f(1, 0, 3));
    // The normal is used as it is.
    EXPECT_EQ(
        Call<Vector3f>("QueltEngine.Vector3:Reflect(Vector3,Vector3)", Vector3f(1, -1, 0), Vector3f(0, 1, 0)),
        Vector3f(1, 1, 0));
    // With the normal (0, 2, 0) the dot product is -2, so 4 times the normal is added and y
    // becomes -1 + 8 = 7. A normal scaled to unit length would have given 1.
    EXPECT_EQ(
        Call<Vector3f>("QueltEngine.Vector3:Reflect(Vector3,Vector3)", Vector3f(1, -1, 0), Vector3f(0, 2, 0)),
        Vector3f(1, 7, 0));

    // The length is 5, so the vector is scaled by 2 / 5.
    const Vector3f clamped =
        Call<Vector3f>("QueltEngine.Vector3:ClampMagnitude(Vector3,single)", Vector3f(3, 4, 0), 2.0f);
    EXPECT_TRUE(VectorsNear(clamped, Vector3f(1.2f, 1.6f, 0), 1e-6f));
    // At length 1.414 the vector is under the limit and must come back unchanged, without a
    // rounding trip through normalising.
    EXPECT_EQ(Call<Vector3f>("QueltEngine.Vector3:ClampMagnitude(Vector3,single)", Vector3f(1, 1, 0), 2.0f),
              Vector3f(1, 1, 0));
}

TEST(MonoVector3, MoveTowardsReachesTheTargetExactly)
{
    const char* move = "QueltEngine.Vector3:MoveTowards(Vector3,Vector3,single)";
    // Most of these decimals have no exact single-precision form, so adding the difference to the
    // start could miss the target by a rounding error. The exact comparison demands the target
    // itself.
    const Vector3f from(0.1f, 0.2f, 0.3f), to(3.3f, 2.2f, 1.1f);
    EXPECT_EQ(Call<Vector3f>(move, from, to, 100.0f), to);
    // Neither distance nor step: dividing one by the other would be 0 / 0, so the target has to be
    // returned before any division.
    EXPECT_EQ(Call<Vector3f>(move, to, to, 0.0f), to);
    EXPECT_TRUE(
        VectorsNear(Call<Vector3f>(move, Vector3f(0, 0, 0), Vector3f(10, 0, 0), 2.0f), Vector3f(2, 0, 0), 0));
    // A negative step moves away from the target.
    EXPECT_TRUE(VectorsNear(Call<Vector3f>(move, Vector3f(0, 0, 0), Vector3f(10, 0, 0), -2.0f),
                            Vector3f(-2, 0, 0), 0));
}

TEST(MonoVector3, SmoothDampStopsAtTheTarget)
{
    const char* smoothDamp = "QueltEngine.Vector3:SmoothDamp(Vector3,Vector3,Vector3&,single,single,single)";
    // At this velocity 0.1 seconds would cover (5, 10, 0), far past the target. The result must
    // stop on the target and the velocity must be cleared, or the next call would carry on beyond
    // it.
    Vector3f current(0, 0, 0), target(1, 2, 0), velocity(50, 100, 0);
    float smoothTime = 0.3f, maxSpeed = INFINITY, deltaTime = 0.1f;
    // The method is static, so the instance is null, and the arguments are passed as addresses in
    // signature order. The velocity is a reference that the call reads and writes back.
    const Vector3f result = Unbox<Vector3f>(
        Invoke(smoothDamp, nullptr, {&current, &target, &velocity, &smoothTime, &maxSpeed, &deltaTime}));
    EXPECT_EQ(result, target);
    EXPECT_EQ(velocity, Vector3f(0, 0, 0));

    // A smooth time of 0 behaves as 0.0001.
    Vector3f velocityA(1, 0, 0), velocityB(1, 0, 0);
    // Each run has its own velocity, since the call changes it; sharing one would give the second
    // run a different start.
    float zero = 0, floor = 0.0001f;
    // A tenth of the smallest smooth time, so the motion is still under way after the step and the
    // result depends on the smooth time. A long step would bring both runs to the target whatever
    // its value.
    deltaTime = 0.00001f;
    const Vector3f a = Unbox<Vector3f>(
        Invoke(smoothDamp, nullptr, {&current, &target, &velocityA, &zero, &maxSpeed, &deltaTime}));
    const Vector3f b = Unbox<Vector3f>(
        Invoke(smoothDamp, nullptr, {&current, &target, &velocityB, &floor, &maxSpeed, &deltaTime}));
    EXPECT_EQ(a, b);
    EXPECT_EQ(velocityA, velocityB);
}

TEST(MonoVector3, IndexerReadsComponentsAndRefusesOthers)
{
    Vector3f v(1, 2, 3);
    EXPECT_EQ(CallOn<float>("QueltEngine.Vector3:get_Item(int)", v, 2), 3.0f);
    CallOn<void>("QueltEngine.Vector3:set_Item(int,single)", v, 0, 9.0f);
    EXPECT_EQ(v, Vector3f(9, 2, 3));
    for (int index : {3, -1})
    {
        EXPECT_EQ(Thrown("QueltEngine.Vector3:get_Item(int)", &v, {&index}), "IndexOutOfRangeException")
            << index;
        // Differs from all the components, so a refused write that still reached the vector would
        // show in the comparison after the loop.
        float value = 0;
        EXPECT_EQ(Thrown("QueltEngine.Vector3:set_Item(int,single)", &v, {&index, &value}),
                  "IndexOutOfRangeException");
    }
    EXPECT_EQ(v, Vector3f(9, 2, 3));
}

TEST(MonoVector3, ShowsItsComponents)
{
    Vector3f v(1, 2.5f, -3);
    // Whole numbers keep one decimal, so 1 is shown as 1.0.
    EXPECT_EQ(Text(Invoke("QueltEngine.Vector3:ToString()", &v, {})), "(1.0, 2.5, -3.0)");
}

// The internal calls: t is clamped natively, and the results are the engine's single-precision math.
TEST(MonoVector3, SlerpRotateTowardsAndOrthoNormalizeUseTheEngineMath)
{
    const char* slerp = "QueltEngine.Vector3:Slerp(Vector3,Vector3,single)";
    const Vector3f a(2, 0, 0), b(0, 4, 0);
    EXPECT_EQ(Call<Vector3f>(slerp, a, b, 0.5f), Slerp(a, b, 0.5f));
    EXPECT_EQ(Call<Vector3f>(slerp, a, b, 2.0f), Slerp(a, b, 1.0f));
    EXPECT_EQ(Call<Vector3f>(slerp, a, b, -1.0f), a);
    // Halfway, the length is the mean of 2 and 4 and the direction is at 45 degrees: 3 x 0.7071 =
    // 2.1213 on both axes.
    EXPECT_TRUE(VectorsNear(Call<Vector3f>(slerp, a, b, 0.5f), Vector3f(2.1213203f, 2.1213203f, 0), 1e-5f));

    // The last two arguments limit the turn in radians and the change in length. An eighth of a
    // turn and a length going from 1 to 2 give 2 x 0.7071 = 1.4142 on both axes.
    const Vector3f turned = Call<Vector3f>("QueltEngine.Vector3:RotateTowards(Vector3,Vector3,single,single)",
                                           Vector3f(1, 0, 0), Vector3f(0, 3, 0), 0.7853982f, 1.0f);
    EXPECT_EQ(turned, RotateTowards(Vector3f(1, 0, 0), Vector3f(0, 3, 0), 0.7853982f, 1.0f));
    EXPECT_TRUE(VectorsNear(turned, Vector3f(1.4142135f, 1.4142135f, 0), 1e-5f));

    // In place through the references.
    Vector3f normal(2, 0, 0), tangent(1, 1, 0), binormal(5, 5, 5);
    // The normal is scaled to unit length first; the tangent then loses its x part and becomes (0,
    // 1, 0).
    Invoke("QueltEngine.Vector3:OrthoNormalize(Vector3&,Vector3&)", nullptr, {&normal, &tangent});
    EXPECT_EQ(normal, Vector3f(1, 0, 0));
    EXPECT_EQ(tangent, Vector3f(0, 1, 0));
    // Degenerate input: a zero tangent gives no direction to work from, so the expected vectors
    // come from the native function.
    normal = Vector3f(0, 0, 3);
    tangent = Vector3f(0, 0, 0);
    Invoke("QueltEngine.Vector3:OrthoNormalize(Vector3&,Vector3&,Vector3&)", nullptr,
           {&normal, &tangent, &binormal});
    // The native call also works in place, so these must start with the same values as the three
    // vectors passed to the managed call.
    Vector3f expectedNormal(0, 0, 3), expectedTangent(0, 0, 0), expectedBinormal(5, 5, 5);
    OrthoNormalize(&expectedNormal, &expectedTangent, &expectedBinormal);
    EXPECT_EQ(normal, expectedNormal);
    EXPECT_EQ(tangent, expectedTangent);
    EXPECT_EQ(binormal, expectedBinormal);
    EXPECT_NEAR(Dot(tangent, normal), 0.0f, 1e-6f);
}

TEST(MonoVector2, LengthsAnglesAndConversions)
{
    Vector2f v(3, 4);
    EXPECT_EQ(CallOn<float>("QueltEngine.Vector2:get_magnitude()", v), 5.0f);
    EXPECT_EQ(CallOn<Vector2f>("QueltEngine.Vector2:get_normalized()", v), Vector2f(0.6f, 0.8f));
    // Below the threshold the two-component form also gives zero.
    Vector2f tiny(1e-6f, 0);
    EXPECT_EQ(CallOn<Vector2f>("QueltEngine.Vector2:get_normalized()", tiny), Vector2f(0, 0));

    const char* angle = "QueltEngine.Vector2:Angle(Vector2,Vector2)";
    EXPECT_EQ(Call<float>(angle, Vector2f(1, 0), Vector2f(0, 1)), Degrees(std::acos(0.0)));
    EXPECT_NEAR(Call<float>(angle, Vector2f(1, 0), Vector2f(0, 1)), 90.0f, 1e-4f);
    EXPECT_EQ(Call<float>(angle, Vector2f(1, 0), Vector2f(-1, 0)), Degrees(std::acos(-1.0)));

    // Through Vector2 and back, z is lost.
    const Vector2f dropped = Call<Vector2f>("QueltEngine.Vector2:op_Implicit(Vector3)", Vector3f(1, 2, 3));
    // The conversion back fills z with 0.
    EXPECT_EQ(Call<Vector3f>("QueltEngine.Vector2:op_Implicit(Vector2)", dropped), Vector3f(1, 2, 0));

    for (int index : {2, -1})
        EXPECT_EQ(Thrown("QueltEngine.Vector2:get_Item(int)", &v, {&index}), "IndexOutOfRangeException")
            << index;
}

TEST(MonoVector4, ProjectingOntoZeroAndConvertedPointsAreDirections)
{
    // The squared length of the target is 0, so the projection factor is 0 / 0 and every component
    // becomes not a number.
    const Vector4f projected = Call<Vector4f>("QueltEngine.Vector4:Project(Vector4,Vector4)",
                                              Vector4f(1, 2, 3, 4), Vector4f(0, 0, 0, 0));
    EXPECT_TRUE(std::isnan(projected.x) && std::isnan(projected.y) && std::isnan(projected.z) &&
                std::isnan(projected.w));

    // A Vector4 made from a Vector3 has w = 0, so a matrix leaves its translation out.
    const Vector4f direction = Call<Vector4f>("QueltEngine.Vector4:op_Implicit(Vector3)", Vector3f(1, 2, 3));
    EXPECT_EQ(direction, Vector4f(1, 2, 3, 0));
    Matrix4x4f translation;
    translation.SetTranslate(Vector3f(10, 20, 30));
    // The translation column is multiplied by w, so w = 0 cancels the (10, 20, 30) and the
    // direction comes back exactly.
    EXPECT_EQ(Call<Vector4f>("QueltEngine.Matrix4x4:op_Multiply(Matrix4x4,Vector4)", translation, direction),
              direction);
    EXPECT_EQ(Call<Vector3f>("QueltEngine.Vector4:op_Implicit(Vector4)", Vector4f(1, 2, 3, 4)),
              Vector3f(1, 2, 3));

    Vector4f v(1, 2, 3, 4);
    EXPECT_EQ(CallOn<float>("QueltEngine.Vector4:get_Item(int)", v, 3), 4.0f);
    int four = 4;
    EXPECT_EQ(Thrown("QueltEngine.Vector4:get_Item(int)", &v, {&four}), "IndexOutOfRangeException");
    EXPECT_EQ(Call<Vector4f>("QueltEngine.Vector4:Normalize(Vector4)", Vector4f(0, 0, 3e-6f, 0)),
              Vector4f(0, 0, 0, 0));
    // The 3 and 4 sit in z and w, so the length is 5 only if w is counted.
    EXPECT_EQ(Call<Vector4f>("QueltEngine.Vector4:Normalize(Vector4)", Vector4f(0, 0, 3, 4)),
              Vector4f(0, 0, 0.6f, 0.8f));
}

TEST(MonoVector3, AFollowerEasesOntoItsGoalWithoutPassingIt)
{
    Vector3f position;
    // Enough frames for the follower to come within 0.001 of its goal, as the last check requires.
    int frames = 150;
    // The script reports -1 when the goal was not passed, and writes the follower's position
    // through the reference.
    EXPECT_EQ(Unbox<int>(Invoke("QueltMathTest.Scripts:FollowerPassesGoal(int,Vector3&)", nullptr,
                                {&frames, &position})),
              -1);
    EXPECT_TRUE(VectorsNear(position, Vector3f(10, 0, -5), 1e-3f)) << position;
}
