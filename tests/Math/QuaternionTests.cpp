/*
 * Checks the quaternion functions mostly against one another, so a wrong sign or a swapped operand
 * in one shows up as a disagreement with the rest. AxisAngleToQuaternion supplies many of the
 * inputs and reference results, and its own direction of turn is pinned by the rotation test with
 * plain axis vectors. Exact comparison is used where the arithmetic must give one particular
 * float, a tolerance where rounding may differ. The tests share no state, so their order does not
 * matter.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "MathTestHelpers.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

TEST(QuaternionProduct, AppliesTheRightOperandFirst)
{
    const Quaternionf aboutZ = AxisAngleToQuaternion(Vector3f::zAxis, kPI / 2); // x -> y
    const Quaternionf aboutX = AxisAngleToQuaternion(Vector3f::xAxis, kPI / 2); // y -> z

    // (aboutX x aboutZ) turns x to y first, then y to z.
    EXPECT_TRUE(VectorsNear((aboutX * aboutZ) * Vector3f::xAxis, Vector3f::zAxis, 1e-6f));
    EXPECT_TRUE(VectorsNear(aboutX * (aboutZ * Vector3f::xAxis), Vector3f::zAxis, 1e-6f));
    // The other order leaves x on y.
    EXPECT_TRUE(VectorsNear((aboutZ * aboutX) * Vector3f::xAxis, Vector3f::yAxis, 1e-6f));

    // The compound form multiplies on the right, so aboutZ is the rotation that acts first.
    // Multiplying on the left would give aboutZ * aboutX, which leaves x on y.
    Quaternionf accumulated = aboutX;
    accumulated *= aboutZ;
    EXPECT_EQ(accumulated, aboutX * aboutZ);
}

TEST(QuaternionProduct, MatchesTheComponentFormula)
{
    // Small integers keep each product and sum exact in a float, so exact equality holds in
    // whatever order the terms are added. The constructor takes x, y, z, w, and the product works
    // out to (24, 48, 48, -6).
    const Quaternionf a(1, 2, 3, 4);
    const Quaternionf b(5, 6, 7, 8);
    // x = aw bx + ax bw + ay bz - az by, and so on.
    EXPECT_EQ(a * b, Quaternionf(4 * 5 + 1 * 8 + 2 * 7 - 3 * 6, 4 * 6 + 2 * 8 + 3 * 5 - 1 * 7,
                                 4 * 7 + 3 * 8 + 1 * 6 - 2 * 5, 4 * 8 - 1 * 5 - 2 * 6 - 3 * 7));
}

TEST(QuaternionRotation, TurnsCounterClockwiseLookingAgainstTheAxis)
{
    struct Case
    {
        Vector3f axis, input, expected;
    };
    // The three cases are the cyclic steps x to y, y to z and z to x. A reversed turn would give
    // the negated expected axis and fail in each of them.
    const Case cases[] = {{Vector3f::zAxis, Vector3f::xAxis, Vector3f::yAxis},
                          {Vector3f::xAxis, Vector3f::yAxis, Vector3f::zAxis},
                          {Vector3f::yAxis, Vector3f::zAxis, Vector3f::xAxis}};
    for (const Case& c : cases)
        EXPECT_TRUE(VectorsNear(AxisAngleToQuaternion(c.axis, kPI / 2) * c.input, c.expected, 1e-6f));

    // The conjugate undoes the rotation.
    const Quaternionf q = NormalizeSafe(Quaternionf(0.3f, -0.5f, 0.2f, 0.7f));
    const Vector3f v(1, -2, 3);
    // This needs a unit q: otherwise the conjugate undoes the turn but leaves a scale behind. The
    // raw components above have a squared length of 0.87, hence the normalization.
    EXPECT_TRUE(VectorsNear(Conjugate(q) * (q * v), v, 1e-5f));
    // Only for a unit quaternion are the inverse and the conjugate the same. The comparison is
    // exact, so even a last-digit change made by Inverse would fail it.
    EXPECT_EQ(Inverse(q), Conjugate(q));
}

TEST(QuaternionToMatrix, AgreesWithTheVectorRotation)
{
    // The raw squares sum to 1.02, so the components must be normalized before they describe a
    // pure rotation.
    const Quaternionf q = NormalizeSafe(Quaternionf(-0.2f, 0.4f, 0.1f, 0.9f));
    Matrix3x3f m3;
    QuaternionToMatrix(q, m3);
    Matrix4x4f m4;
    m4.SetTranslate(Vector3f(9, 9, 9)); // overwritten entirely
    QuaternionToMatrix(q, m4);
    const Vector3f v(0.5f, 2.0f, -1.0f);
    EXPECT_TRUE(VectorsNear(m3.MultiplyVector3(v), q * v, 1e-6f));
    // A point transform adds the translation, so any part of the old (9, 9, 9) left in the matrix
    // would shift this result too.
    EXPECT_TRUE(VectorsNear(m4.MultiplyPoint3(v), q * v, 1e-6f));
    EXPECT_EQ(m4.GetPosition(), Vector3f::zero);
    // Indices 3 and 15 lie outside the upper 3x3 block whether the storage runs by rows or by
    // columns, so these lines check elements that the rotation itself does not fill.
    EXPECT_EQ(m4[3], 0.0f);
    EXPECT_EQ(m4[15], 1.0f);
}

TEST(QuaternionNormalizeSafe, GivesTheIdentityBelowTheEpsilon)
{
    struct Case
    {
        Quaternionf input, expected;
    };
    // Lengths 0 and 1e-6 must give the identity, while the other two rows are really divided:
    // length 2 scales w down to 1, and (0, 3, 0, 4) has length 5, giving 0.6 and 0.8.
    const Case cases[] = {{Quaternionf(0, 0, 0, 0), Quaternionf(0, 0, 0, 1)},
                          {Quaternionf(0, 0, 0, 1e-6f), Quaternionf(0, 0, 0, 1)},
                          {Quaternionf(0, 0, 0, 2), Quaternionf(0, 0, 0, 1)},
                          {Quaternionf(0, 3, 0, 4), Quaternionf(0, 0.6f, 0, 0.8f)}};
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeSafe(c.input), c.expected);

    // The plain form divides without a guard; its callers guarantee a non-zero length.
    EXPECT_TRUE(std::isnan(Normalize(Quaternionf(0, 0, 0, 0)).w));
}

TEST(QuaternionLerp, TakesTheShorterArcAndNormalizes)
{
    const Quaternionf a = Quaternionf::identity();
    const Quaternionf b = AxisAngleToQuaternion(Vector3f::zAxis, kPI / 2);
    // The dot product of a and -b is about -0.707. Blending without flipping a sign would go the
    // long way round and end at -135 degrees about z instead of 45.
    const Quaternionf half = Lerp(a, -b, 0.5f); // -b is the same rotation as b
    // The plain average of a and b has length cos(22.5 degrees), about 0.924, so this fails unless
    // the blend is normalized afterwards.
    EXPECT_NEAR(Magnitude(half), 1.0f, 1e-6f);
    EXPECT_TRUE(SameRotation(half, AxisAngleToQuaternion(Vector3f::zAxis, kPI / 4), 1e-6f));
}

TEST(QuaternionSlerp, UsesTheLinearFormFromACosineOf095)
{
    // With the identity as one operand the dot product is simply the other's w, so w sets the
    // cosine directly. The x component only completes the unit length: sqrt(1 - 0.9025) is about
    // 0.312.
    const Quaternionf a = Quaternionf::identity();
    // Dot products exactly 0.95 and -0.96 (the second toward -b).
    const Quaternionf atThreshold(std::sqrt(1.0f - 0.95f * 0.95f), 0, 0, 0.95f);
    const Quaternionf beyond(-std::sqrt(1.0f - 0.96f * 0.96f), 0, 0, -0.96f);
    // The case at the boundary means something only if the dot product is exactly 0.95f. A
    // last-digit error could move it to the other branch, so the test stops here if that happens.
    ASSERT_EQ(Dot(a, atThreshold), 0.95f);
    ASSERT_EQ(Dot(a, beyond), -0.96f);

    // At t = 0.5 both forms give the same midpoint by symmetry, so t has to be off centre to tell
    // them apart.
    const float t = 0.25f;
    const Quaternionf linear = Normalize(a + (atThreshold - a) * t);
    // The tolerance is zero, so the linear form must use this same sequence of operations,
    // including the final normalization.
    EXPECT_TRUE(QuaternionsNear(Slerp(a, atThreshold, t), linear, 0.0f));
    // The cosine is negative here, so the blend heads for -beyond, whose w is +0.96. The choice of
    // branch therefore depends on the size of the cosine, not its sign.
    const Quaternionf linearTowardMinusB = Normalize(a + (-beyond - a) * t);
    EXPECT_TRUE(QuaternionsNear(Slerp(a, beyond, t), linearTowardMinusB, 0.0f));

    // The two forms differ measurably at t = 0.25, so the test above tells them apart.
    const float angle = std::acos(0.95f);
    const Quaternionf spherical =
        (a * std::sin(angle * (1 - t)) + atThreshold * std::sin(angle * t)) / std::sin(angle);
    // In x the linear form gives about 0.0788 and the spherical one about 0.0793, a gap some fifty
    // times the tolerance.
    EXPECT_FALSE(QuaternionsNear(linear, spherical, 1e-5f));
}

TEST(QuaternionSlerp, InterpolatesTheAngleBelowTheThreshold)
{
    const Quaternionf a = Quaternionf::identity();
    // A quarter turn has a half angle of 45 degrees, so the cosine is about 0.707, well below
    // 0.95. A quarter of the way is then 22.5 degrees, or kPI / 8.
    const Quaternionf b = AxisAngleToQuaternion(Vector3f::yAxis, kPI / 2);
    EXPECT_TRUE(QuaternionsNear(Slerp(a, b, 0.25f), AxisAngleToQuaternion(Vector3f::yAxis, kPI / 8), 1e-6f));
    // The shorter arc: -b gives the same rotations.
    EXPECT_TRUE(QuaternionsNear(Slerp(a, -b, 0.25f), AxisAngleToQuaternion(Vector3f::yAxis, kPI / 8), 1e-6f));
}

TEST(EulerToQuaternion, RotatesAboutZThenXThenY)
{
    EXPECT_TRUE(VectorsNear(EulerToQuaternion(Vector3f(0, kPI / 2, 0)) * Vector3f(0, 0, 1), Vector3f(1, 0, 0),
                            1e-6f));

    // Three different non-zero angles make the order visible, because rotations about different
    // axes do not commute.
    const Vector3f euler(0.3f, -1.1f, 2.0f);
    // The right operand acts first, so reading from the right gives z, then x, then y.
    const Quaternionf expected = AxisAngleToQuaternion(Vector3f::yAxis, euler.y) *
                                 AxisAngleToQuaternion(Vector3f::xAxis, euler.x) *
                                 AxisAngleToQuaternion(Vector3f::zAxis, euler.z);
    EXPECT_TRUE(QuaternionsNear(EulerToQuaternion(euler), expected, 1e-6f));
}

TEST(QuaternionToEuler, InvertsEulerToQuaternionWithinTheAngleRanges)
{
    const Vector3f y90 = QuaternionToEuler(EulerToQuaternion(Vector3f(0, kPI / 2, 0)));
    EXPECT_NEAR(y90.y, 1.5707964f, 1e-6f);
    EXPECT_NEAR(y90.x, 0.0f, 1e-6f);
    EXPECT_NEAR(y90.z, 0.0f, 1e-6f);

    // Angles already in [0, 2 pi), x away from the poles, come back unchanged.
    const Vector3f table[] = {Vector3f(0.1f, 0.2f, 0.3f), Vector3f(1.2f, 4.0f, 6.0f),
                              Vector3f(5.5f, 3.0f, 0.5f), Vector3f(0, 0, 0)};
    // In the second row y and z exceed pi, and in the third x = 5.5 stands for about -0.78. Both
    // must come back as positive angles below 2 pi rather than as negative ones.
    for (const Vector3f& euler : table)
    {
        const Vector3f back = QuaternionToEuler(EulerToQuaternion(euler));
        EXPECT_TRUE(VectorsNear(back, euler, 2e-5f)) << euler.x << " " << euler.y << " " << euler.z;
    }
}

TEST(MatrixToQuaternion, CoversTheTraceBranchAndEachDiagonalBranch)
{
    struct Case
    {
        const char* name;
        Matrix3x3f m;
        Quaternionf expected;
    };
    // A half turn has w = 0 and a trace of -1, and q and -q describe it equally well, so the
    // branch taken decides the sign. Starting from y in the first tie would give (-h, h, 0, 0).
    // The matrices are all symmetric, so the order of the constructor's elements plays no part.
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {"trace > 0", Matrix3x3f(1, 0, 0, 0, 1, 0, 0, 0, 1), Quaternionf(0, 0, 0, 1)},
        {"half turn about x (i = 0)", Matrix3x3f(1, 0, 0, 0, -1, 0, 0, 0, -1), Quaternionf(1, 0, 0, 0)},
        {"half turn about y (i = 1)", Matrix3x3f(-1, 0, 0, 0, 1, 0, 0, 0, -1), Quaternionf(0, 1, 0, 0)},
        {"half turn about z (i = 2)", Matrix3x3f(-1, 0, 0, 0, -1, 0, 0, 0, 1), Quaternionf(0, 0, 1, 0)},
        // Half turn about (1, -1, 0)/sqrt 2: m(0,0) = m(1,1) = 0, the tie keeps i = 0, so x is positive.
        {"tie keeps the lower index", Matrix3x3f(0, -1, 0, -1, 0, 0, 0, 0, -1), Quaternionf(h, -h, 0, 0)},
        // Half turn about (1, 0, -1)/sqrt 2: m(2,2) = m(0,0) = 0, again i = 0.
        {"tie with z keeps x", Matrix3x3f(0, 0, -1, 0, -1, 0, -1, 0, 0), Quaternionf(h, 0, -h, 0)},
    };
    for (const Case& c : cases)
    {
        Quaternionf q;
        MatrixToQuaternion(c.m, q);
        EXPECT_TRUE(QuaternionsNear(q, c.expected, 1e-6f)) << c.name;
    }
}

TEST(MatrixToQuaternion, RoundTripsRotationsOfEveryKind)
{
    // The trace is 1 + 2 cos(angle): about 2.5 for the first rotation and close to -1 for the
    // others, which therefore go through the diagonal branches. They stop short of a half turn, so
    // w is small but not zero.
    const Quaternionf rotations[] = {AxisAngleToQuaternion(Normalize(Vector3f(1, 2, 3)), 0.7f),
                                     AxisAngleToQuaternion(Vector3f::xAxis, 3.0f),
                                     AxisAngleToQuaternion(Normalize(Vector3f(-1, 0.2f, 0.1f)), 2.9f),
                                     AxisAngleToQuaternion(Normalize(Vector3f(0.1f, 0.1f, -1)), 3.1f)};
    for (const Quaternionf& rotation : rotations)
    {
        Matrix4x4f m;
        QuaternionToMatrix(rotation, m);
        Quaternionf back;
        MatrixToQuaternion(m, back);
        // The diagonal branches make the leading component positive, while the last two rotations
        // have a negative one. The result may thus be the negated quaternion, which is the same
        // rotation.
        EXPECT_TRUE(SameRotation(back, rotation, 1e-5f));
        EXPECT_NEAR(Magnitude(back), 1.0f, 1e-6f);
    }
}

TEST(FromToQuaternion, TurnsOneDirectionOntoTheOther)
{
    // The plain form is given unit vectors. The safe form below gets the same two directions
    // scaled by 3 and 5 times their raw components.
    const Vector3f from = Normalize(Vector3f(1, 1, 0));
    const Vector3f to = Normalize(Vector3f(0, -1, 2));
    EXPECT_TRUE(VectorsNear(FromToQuaternion(from, to) * from, to, 1e-6f));

    // The safe form accepts any length and gives the identity for short vectors.
    EXPECT_TRUE(VectorsNear(FromToQuaternionSafe(Vector3f(3, 3, 0), Vector3f(0, -5, 10)) * from, to, 1e-6f));
    // Each argument is tried as the short one, first from and then to, since either alone leaves
    // the rotation undefined.
    EXPECT_EQ(FromToQuaternionSafe(Vector3f(1e-6f, 0, 0), Vector3f(0, 1, 0)), Quaternionf::identity());
    EXPECT_EQ(FromToQuaternionSafe(Vector3f(0, 1, 0), Vector3f::zero), Quaternionf::identity());
}

TEST(LookRotationToQuaternion, PointsZAlongForwardOrLeavesTheResultOnFailure)
{
    Quaternionf q;
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(1, 0, 0), Vector3f(0, 1, 0), &q));
    EXPECT_TRUE(VectorsNear(q * Vector3f::zAxis, Vector3f::xAxis, 1e-6f));
    EXPECT_TRUE(VectorsNear(q * Vector3f::yAxis, Vector3f::yAxis, 1e-6f));

    // Its squared length is 0.3, so no valid rotation could be mistaken for this marker value.
    const Quaternionf before(0.1f, 0.2f, 0.3f, 0.4f);
    q = before;
    // Forward is parallel to up here, so the two span no plane and no sideways axis can be
    // derived. In the next call forward has no direction at all.
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 2, 0), Vector3f(0, 1, 0), &q));
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f::zero, Vector3f(0, 1, 0), &q));
    EXPECT_EQ(q, before);
}
