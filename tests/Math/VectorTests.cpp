/*
 * Pins down the vector constants, the small float helpers and the vector operations built on them,
 * with most attention to input that has no usable direction: zero, very short, parallel or
 * opposite vectors. Exact comparison marks results that must be a given float, such as a target
 * reached or a fallback vector, and tolerances cover results that pass through trigonometry or
 * square roots. Each test builds its own values and none depends on another.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "MathTestHelpers.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "tests/Support/FloatValues.h"

TEST(VectorConstants, HaveTheirExactValues)
{
    // Comparing bits ties the constant to one single float, the one nearest to 0.00001.
    EXPECT_EQ(std::bit_cast<uint32_t>(Vector3f::epsilon), 0x3727C5ACu);
    EXPECT_EQ(Vector2f::epsilon, Vector3f::epsilon);
    EXPECT_EQ(Vector3f::infinity, kInf);
    EXPECT_EQ(Vector3f::infinityVec, Vector3f(kInf, kInf, kInf));
    EXPECT_EQ(Vector2f::infinityVec, Vector2f(kInf, kInf));
    EXPECT_EQ(Vector3f::one, Vector3f(1, 1, 1));
    EXPECT_EQ(Cross(Vector3f::xAxis, Vector3f::yAxis), Vector3f::zAxis);
    EXPECT_EQ(Vector2f::xAxis, Vector2f(1, 0));
    EXPECT_EQ(Vector2f::yAxis, Vector2f(0, 1));
}

TEST(VectorConstants, AreUsableDuringStaticInitialization)
{
    // Constant-initialized: another file's static initializer may read them in any order.
    static_assert(Vector3f::zAxis.z == 1.0f && Vector3f::epsilon == 0.00001f);
}

TEST(Cross, FollowsTheRightHandRule)
{
    EXPECT_EQ(Cross(Vector3f::yAxis, Vector3f::zAxis), Vector3f::xAxis);
    EXPECT_EQ(Cross(Vector3f::zAxis, Vector3f::xAxis), Vector3f::yAxis);
    // Worked out: (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3). Swapped operands would flip all
    // three signs.
    EXPECT_EQ(Cross(Vector3f(1, 2, 3), Vector3f(4, 5, 6)), Vector3f(-3, 6, -3));
}

TEST(InverseSafe, GivesZeroAtOrBelowTheEpsilon)
{
    EXPECT_EQ(InverseSafe(1e-6f), 0.0f);
    // The limit applies to the magnitude and includes the epsilon itself, so -1e-5 already gives
    // zero.
    EXPECT_EQ(InverseSafe(-1e-5f), 0.0f);
    EXPECT_EQ(InverseSafe(-2.0f), -0.5f);
    EXPECT_EQ(InverseSafe(4.0f), 0.25f);
    // The vector form treats each component separately: the tiny z becomes 0 instead of a huge
    // negative number, and x is still inverted.
    EXPECT_EQ(InverseSafe(Vector3f(2.0f, 0.0f, -1e-6f)), Vector3f(0.5f, 0.0f, 0.0f));
}

TEST(MakeValidFloat, ReplacesOnlyNonFiniteValues)
{
    const float inputs[] = {kNaN, kInf, -kInf};
    for (float input : inputs)
    {
        float value = input;
        MakeValidFloat(value);
        // The bits are compared because -0.0f == 0.0f holds. Negative infinity must become
        // positive zero as well.
        EXPECT_EQ(std::bit_cast<uint32_t>(value), 0u) << input;
    }
    // Negative zero is finite, so it has to pass through with its sign intact.
    float negativeZero = -0.0f;
    MakeValidFloat(negativeZero);
    EXPECT_TRUE(std::signbit(negativeZero));
    float finite = 3.5f;
    MakeValidFloat(finite);
    EXPECT_EQ(finite, 3.5f);
}

TEST(IsFinite, RefusesANonFiniteValueInAnyComponent)
{
    for (int component = 0; component < 3; ++component)
    {
        for (float bad : {kNaN, kInf, -kInf})
        {
            Vector3f v(1, 2, 3);
            v[component] = bad;
            EXPECT_FALSE(IsFinite(v)) << "component " << component << " = " << bad;
        }
    }
    const float largest = std::numeric_limits<float>::max();
    const float tiniest = std::numeric_limits<float>::denorm_min();
    // These extremes are finite, yet squaring the largest one overflows to infinity. A check based
    // on the squared length would wrongly refuse this vector.
    EXPECT_TRUE(IsFinite(Vector3f(largest, -largest, tiniest)));
    EXPECT_TRUE(IsFinite(Vector3f(-0.0f, 0.0f, -tiniest)));
}

TEST(ClampedMove, StepsByAtMostTheDelta)
{
    struct Case
    {
        float from, to, maxDelta, expected;
    };
    // The delta is a size without a direction: 5 to 2 by 1 goes down to 4. A delta larger than the
    // gap, such as 10, stops on the target, and equal ends do not move.
    const Case cases[] = {{5, 2, 1, 4}, {5, 2, 10, 2}, {2, 5, 1, 3}, {2, 5, 10, 5}, {1, 1, 3, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(ClampedMove(c.from, c.to, c.maxDelta), c.expected) << c.from << " -> " << c.to;
}

TEST(Angles, ConvertInTheFixedOrderOfOperations)
{
    // The equality is exact, so the order of the multiplications and divisions is part of the
    // contract. Another grouping could round to a neighbouring float.
    EXPECT_EQ(Deg2Rad(180.0f), ((180.0f / 360.0f) * 2.0f) * 3.1415927f);
    EXPECT_EQ(Rad2Deg(kPI), ((kPI * 0.5f) / 3.1415927f) * 360.0f);
    EXPECT_FLOAT_EQ(Deg2Rad(90.0f), 1.5707964f);
}

TEST(MoveTowards, StopsExactlyAtTheTarget)
{
    EXPECT_EQ(MoveTowards(Vector3f::zero, Vector3f(10, 0, 0), 3), Vector3f(3, 0, 0));
    EXPECT_EQ(MoveTowards(Vector3f::zero, Vector3f(10, 0, 0), 20), Vector3f(10, 0, 0));
    // Both distance and step are zero. That counts as within range, so the target is returned;
    // dividing the offset by its length here would give NaN.
    EXPECT_EQ(MoveTowards(Vector3f(1, 2, 3), Vector3f(1, 2, 3), 0), Vector3f(1, 2, 3));
    // "Within range" includes a distance equal to the step, however small.
    EXPECT_EQ(MoveTowards(Vector3f::zero, Vector3f(1e-6f, 0, 0), 1e-6f), Vector3f(1e-6f, 0, 0));
    // A distance within 1e-5 but beyond a tiny step stays where it is.
    EXPECT_EQ(MoveTowards(Vector3f::zero, Vector3f(5e-6f, 0, 0), 1e-7f), Vector3f::zero);
}

TEST(RotateTowards, TurnsOppositeVectorsAboutAPerpendicularAxis)
{
    const Vector3f current(1, 0, 0);
    const Vector3f target(-1, 0, 0);

    // The cross product of opposite vectors is zero, so it names no axis and a perpendicular one
    // has to be chosen.
    const Vector3f halfTurn = RotateTowards(current, target, 3.1415927f, 0.0f);
    EXPECT_TRUE(VectorsNear(halfTurn, target, 1e-6f));

    const Vector3f quarterTurn = RotateTowards(current, target, 1.5707964f, 0.0f);
    EXPECT_NEAR(Magnitude(quarterTurn), 1.0f, 1e-6f);
    // The choice of axis is left open, so the test asks only for unit length and a right angle to
    // both ends.
    EXPECT_NEAR(Dot(quarterTurn, current), 0.0f, 1e-6f);
    EXPECT_NEAR(Dot(quarterTurn, target), 0.0f, 1e-6f);
}

TEST(RotateTowards, LimitsTheAngleAndTheChangeOfLength)
{
    // 90 degrees apart, lengths 1 and 3: a step of 30 degrees and 0.5 in length.
    const Vector3f result = RotateTowards(Vector3f(1, 0, 0), Vector3f(0, 3, 0), kPI / 6.0f, 0.5f);
    // The length goes from 1 towards 3 by at most 0.5, giving 1.5, while the direction turns 30
    // degrees from x towards y.
    EXPECT_TRUE(VectorsNear(result, Vector3f(std::cos(kPI / 6.0f), std::sin(kPI / 6.0f), 0) * 1.5f, 1e-5f));

    // A larger allowed angle than the remaining one stops at the target's direction.
    const Vector3f reached = RotateTowards(Vector3f(1, 0, 0), Vector3f(0, 3, 0), 3.0f, 10.0f);
    EXPECT_TRUE(VectorsNear(reached, Vector3f(0, 3, 0), 1e-5f));
}

TEST(RotateTowards, FallsBackToAStraightMoveForZeroOrParallelVectors)
{
    EXPECT_EQ(RotateTowards(Vector3f::zero, Vector3f(0, 4, 0), 1.0f, 1.0f), Vector3f(0, 1, 0));
    EXPECT_EQ(RotateTowards(Vector3f(1, 0, 0), Vector3f(5, 0, 0), 1.0f, 2.0f), Vector3f(3, 0, 0));
}

TEST(VectorSlerp, InterpolatesDirectionAndLength)
{
    const Vector3f result = Slerp(Vector3f(1, 0, 0), Vector3f(0, 2, 0), 0.5f);
    // Length and direction are blended separately: halfway between 1 and 2 is 1.5, and equal x and
    // y mean 45 degrees. A straight blend would give (0.5, 1, 0).
    EXPECT_NEAR(Magnitude(result), 1.5f, 1e-6f);
    EXPECT_NEAR(result.x, result.y, 1e-6f);
    EXPECT_NEAR(result.z, 0.0f, 1e-6f);
}

TEST(VectorSlerp, UsesLerpForShortOrParallelVectorsAndAPerpendicularAxisForOpposite)
{
    EXPECT_EQ(Slerp(Vector3f::zero, Vector3f(0, 2, 0), 0.25f), Vector3f(0, 0.5f, 0));
    EXPECT_EQ(Slerp(Vector3f(1, 0, 0), Vector3f(3, 0, 0), 0.5f), Vector3f(2, 0, 0));

    const Vector3f halfWay = Slerp(Vector3f(2, 0, 0), Vector3f(-2, 0, 0), 0.5f);
    // A straight blend of opposite vectors would pass through zero at the midpoint. Keeping length
    // 2 shows that the path swings round instead.
    EXPECT_NEAR(Magnitude(halfWay), 2.0f, 1e-5f);
    EXPECT_NEAR(halfWay.x, 0.0f, 1e-5f);
}

TEST(OrthoNormalVectorFast, IsAUnitPerpendicularOnBothBranches)
{
    // The input need not be a unit vector for the result to be one, as (1, 2, 3) shows. The last
    // entry has z equal to the limit, not above it, so it belongs to the x-y branch.
    const Vector3f inputs[] = {Vector3f(0, 0, 1),
                               Vector3f(1, 0, 0),
                               Vector3f(0, 1, 0),
                               Vector3f(1, 2, 3),
                               Vector3f(0.1f, -0.2f, -5.0f),
                               Vector3f(0.70710677f, 0, 0.70710677f)};
    for (const Vector3f& n : inputs)
    {
        const Vector3f p = OrthoNormalVectorFast(n);
        EXPECT_NEAR(Magnitude(p), 1.0f, 1e-6f);
        EXPECT_NEAR(Dot(p, n), 0.0f, 1e-6f);
    }
    // |z| above 0.70710677 uses the y-z branch (x = 0), otherwise the x-y branch (z = 0).
    EXPECT_EQ(OrthoNormalVectorFast(Vector3f(0, 0, 1)), Vector3f(0, -1, 0));
    EXPECT_EQ(OrthoNormalVectorFast(Vector3f(1, 0, 0)).z, 0.0f);
}

TEST(OrthoNormalize, FallsBackToFixedVectorsForDegenerateInput)
{
    Vector3f u = Vector3f::zero;
    // This v becomes parallel to u only after the zero u has been replaced by the x axis, so v
    // must be checked against the new u, not the old one.
    Vector3f v(1, 0, 0);
    OrthoNormalize(&u, &v);
    EXPECT_EQ(u, Vector3f(1, 0, 0));
    EXPECT_EQ(v, OrthoNormalVectorFast(u));

    Vector3f u3(0, 0, 2);
    Vector3f v3(0, 0, 5); // parallel to u
    Vector3f w3(0, 0, 1); // parallel to u
    OrthoNormalize(&u3, &v3, &w3);
    EXPECT_EQ(u3, Vector3f(0, 0, 1));
    EXPECT_EQ(v3, OrthoNormalVectorFast(u3));
    // With nothing usable left in w, the cross product of the two finished vectors supplies the
    // third axis.
    EXPECT_TRUE(VectorsNear(w3, Cross(u3, v3), 0.0f));
}

TEST(OrthoNormalize, ProducesAnOrthonormalSetKeepingTheFirstDirection)
{
    Vector3f u(2, 0, 0);
    Vector3f v(1, 1, 0);
    Vector3f w(1, 1, 1);
    // Each vector loses its parts along the earlier ones before being normalized: v drops its x
    // part and becomes (0, 1, 0), and w drops x and y and becomes (0, 0, 1).
    OrthoNormalize(&u, &v, &w);
    EXPECT_TRUE(VectorsNear(u, Vector3f(1, 0, 0), 1e-6f));
    EXPECT_TRUE(VectorsNear(v, Vector3f(0, 1, 0), 1e-6f));
    EXPECT_TRUE(VectorsNear(w, Vector3f(0, 0, 1), 1e-6f));

    Vector3f a(1, 2, 3);
    Vector3f b(-2, 0.5f, 4);
    OrthoNormalize(&a, &b);
    EXPECT_NEAR(Magnitude(a), 1.0f, 1e-6f);
    EXPECT_NEAR(Magnitude(b), 1.0f, 1e-6f);
    EXPECT_NEAR(Dot(a, b), 0.0f, 1e-6f);
    EXPECT_TRUE(VectorsNear(a, Normalize(Vector3f(1, 2, 3)), 1e-6f));
}

TEST(NormalizeSafe, GivesZeroForShortVectors)
{
    // Length 1e-6 lies below the epsilon of 1e-5, so the result is zero. The next vector has
    // length 5 and is divided normally.
    EXPECT_EQ(NormalizeSafe(Vector3f(0, 0, 1e-6f)), Vector3f::zero);
    EXPECT_EQ(NormalizeSafe(Vector3f(0, 3, 4)), Vector3f(0, 0.6f, 0.8f));
}
