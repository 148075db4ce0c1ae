/*
 * Checks the 3x3 and 4x4 matrices: storage order, products, construction, inversion, rotations,
 * Euler angles, projections and point transforms. Expected values come from hand calculation or
 * from a second route to the same result, such as a quaternion or a product with the inverse.
 * MatricesNear with a tolerance of 0 is used where two routes must agree exactly, and small
 * tolerances where rounding may differ. Functions that can refuse their input are also checked for
 * what they leave in the output.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "MathTestHelpers.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// Lets tables be written the way matrices are read on paper. Going through Get places each value
// in column-major storage, which copying the array directly would transpose.
Matrix4x4f FromRows(const float rows[4][4])
{
    Matrix4x4f m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.Get(r, c) = rows[r][c];
    return m;
}

// The last row is not 0 0 0 1, so this matrix is not affine and calls for the full inverse.
const float kGeneralRows[4][4] = {{2, -1, 0, 3}, {1, 3, 2, -1}, {0, 1, 4, 2}, {1, 0, -2, 5}};
} // namespace

TEST(MatrixStorage, IsColumnMajor)
{
    // The constructor takes rows but storage runs down the columns, so index 1 holds the 4 that
    // starts the second row.
    const Matrix3x3f m3(1, 2, 3, 4, 5, 6, 7, 8, 9); // row order
    EXPECT_EQ(m3[1], 4.0f);                         // (1, 0)
    EXPECT_EQ(m3[3], 2.0f);                         // (0, 1)
    EXPECT_EQ(m3.Get(2, 1), 8.0f);

    Matrix4x4f m4;
    m4.SetTranslate(Vector3f(1, 2, 3));
    // Translation fills the fourth column, hence indices 12 to 14.
    EXPECT_EQ(m4[12], 1.0f);
    EXPECT_EQ(m4[13], 2.0f);
    EXPECT_EQ(m4[14], 3.0f);
    EXPECT_EQ(m4.Get(0, 3), 1.0f);

    // Between the two sizes: the upper-left block, identity around it.
    const Matrix4x4f extended(m3);
    EXPECT_EQ(extended.Get(2, 1), 8.0f);
    EXPECT_EQ(extended.Get(3, 3), 1.0f);
    EXPECT_EQ(extended.Get(0, 3), 0.0f);
    EXPECT_TRUE(MatricesNear(Matrix3x3f(extended), m3, 0.0f));
}

TEST(MatrixProduct, ComposesParentTimesChild)
{
    const Matrix4x4f a = FromRows(kGeneralRows);
    Matrix4x4f b;
    // b is affine and keeps w at 1, so applying a afterwards gives the same point as the product
    // even though a itself is not affine.
    b.SetTRS(Vector3f(1, -2, 0.5f), AxisAngleToQuaternion(Normalize(Vector3f(1, 1, 0)), 0.4f),
             Vector3f(1, 2, 3));
    const Vector3f p(0.3f, -0.7f, 2.0f);
    // (a x b) p = a (b p).
    EXPECT_TRUE(VectorsNear((a * b).MultiplyPoint3(p), a.MultiplyPoint3(b.MultiplyPoint3(p)), 1e-4f));

    Matrix4x4f c = a;
    // c *= b multiplies on the right. Zero tolerance requires the same rounding as operator*.
    c *= b;
    EXPECT_TRUE(MatricesNear(c, a * b, 0.0f));

    Matrix4x4f out;
    MultiplyMatrices4x4_VFP(&a, &b, &out);
    EXPECT_TRUE(MatricesNear(out, a * b, 0.0f));
}

TEST(MatrixProduct, ArrayFormsMultiplyElementWise)
{
    // Each pair mixes a scale with a translation, so the order matters: a[1] * b[1] moves y by 2,
    // while the swapped product would move it by 1.
    Matrix4x4f a[2];
    Matrix4x4f b[2];
    a[0].SetTranslate(Vector3f(1, 0, 0));
    a[1].SetScale(Vector3f(2, 2, 2));
    b[0].SetScale(Vector3f(3, 1, 1));
    b[1].SetTranslate(Vector3f(0, 1, 0));
    Matrix4x4f base;
    base.SetTranslate(Vector3f(0, 0, 5));

    Matrix4x4f out[2];
    MultiplyMatrixArray4x4_VFP(a, b, out, 2);
    EXPECT_TRUE(MatricesNear(out[1], a[1] * b[1], 0.0f));

    // The base goes on the far left. With a[1] scaling by 2, base * a[1] keeps the z offset at 5;
    // the other order would double it to 10.
    MultiplyMatrixArrayWithBase4x4REF(&base, a, b, out, 2);
    EXPECT_TRUE(MatricesNear(out[0], (base * a[0]) * b[0], 0.0f));
    EXPECT_TRUE(MatricesNear(out[1], (base * a[1]) * b[1], 0.0f));

    // A count of 0 must leave the output alone.
    Matrix4x4f untouched = Matrix4x4f::identity;
    MultiplyMatrixArray4x4_VFP(a, b, &untouched, 0);
    EXPECT_TRUE(untouched.IsIdentity(0.5f));
}

TEST(MatrixConstruction, TranslateRotateScaleAndItsInverses)
{
    const Vector3f t(1, 2, 3);
    const Quaternionf q = AxisAngleToQuaternion(Normalize(Vector3f(0.2f, 1, -0.4f)), 1.3f);
    const Vector3f s(2, 0.5f, 3);

    Matrix4x4f trs;
    trs.SetTRS(t, q, s);
    const Vector3f p(1, -1, 2);
    // The point is scaled first, then rotated, then translated; this spells out the same steps
    // without a matrix.
    EXPECT_TRUE(VectorsNear(trs.MultiplyPoint3(p), q * Scale(s, p) + t, 1e-5f));
    EXPECT_EQ(trs[3], 0.0f);
    EXPECT_EQ(trs[15], 1.0f);

    Matrix4x4f tr;
    tr.SetTR(t, q);
    Matrix4x4f trInverse;
    // The inverse covers rotation and translation only, so it is paired with SetTR and not with
    // SetTRS.
    trInverse.SetTRInverse(t, q);
    EXPECT_TRUE((trInverse * tr).IsIdentity(1e-5f));

    // Translate and Scale multiply on the right.
    Matrix4x4f translated = tr;
    // Multiplying on the right moves along the matrix's own rotated axes instead of the outer
    // ones.
    translated.Translate(s);
    Matrix4x4f translation;
    translation.SetTranslate(s);
    EXPECT_TRUE(MatricesNear(translated, tr * translation, 1e-6f));

    Matrix4x4f scaled = tr;
    scaled.Scale(s);
    Matrix4x4f scale;
    scale.SetScale(s);
    EXPECT_TRUE(MatricesNear(scaled, tr * scale, 1e-6f));

    Matrix4x4f basisInverse;
    // The inverse turns a vector into coordinates along the given axes. (0, 1, 0) is the first of
    // them, so it becomes (1, 0, 0).
    basisInverse.SetOrthoNormalBasisInverse(Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 0));
    EXPECT_EQ(basisInverse.MultiplyVector3(Vector3f(0, 1, 0)), Vector3f(1, 0, 0));
}

TEST(InvertMatrix4x4General3D, InvertsTranslationAndScale)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, 2, 3), Quaternionf::identity(), Vector3f(2, 2, 2));
    EXPECT_EQ(m[0], 2.0f);
    EXPECT_EQ(m[5], 2.0f);
    EXPECT_EQ(m[10], 2.0f);
    EXPECT_EQ(m[15], 1.0f);
    EXPECT_EQ(m.GetPosition(), Vector3f(1, 2, 3));

    Matrix4x4f inverse;
    ASSERT_TRUE(InvertMatrix4x4_General3D(m.GetPtr(), inverse.GetPtr()));
    Matrix4x4f expected;
    // Undoing p * 2 + t gives p * 0.5 - t * 0.5, hence the position (-0.5, -1, -1.5). Powers of
    // two are exact in floats, which allows the zero tolerance below.
    expected.SetScale(Vector3f(0.5f, 0.5f, 0.5f));
    expected.SetPosition(Vector3f(-0.5f, -1.0f, -1.5f));
    EXPECT_TRUE(MatricesNear(inverse, expected, 0.0f));

    Matrix4x4f general;
    general.SetTRS(Vector3f(-4, 1, 7), AxisAngleToQuaternion(Normalize(Vector3f(1, -2, 1)), 2.2f),
                   Vector3f(1, 3, 0.2f));
    ASSERT_TRUE(InvertMatrix4x4_General3D(general.GetPtr(), inverse.GetPtr()));
    EXPECT_TRUE((inverse * general).IsIdentity(1e-5f));
}

TEST(InvertMatrix4x4General3D, RefusesASquaredDeterminantBelow1e25)
{
    struct Case
    {
        float smallScale;
        bool invertible;
    };
    // Determinants 1e-13 (square 1e-26) and 1e-12 (square 1e-24).
    const Case cases[] = {{1e-13f, false}, {1e-12f, true}, {0.0f, false}};
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetScale(Vector3f(1, 1, c.smallScale));
        m.SetPosition(Vector3f(1, 2, 3));
        Matrix4x4f out;
        // Starting from the identity means the zeros checked below must be written by the refusing
        // call.
        out.SetIdentity();
        EXPECT_EQ(InvertMatrix4x4_General3D(m.GetPtr(), out.GetPtr()), c.invertible) << c.smallScale;
        if (!c.invertible)
        {
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(out[i], 0.0f);
        }
    }
}

TEST(InvertMatrix4x4Full, InvertsGeneralAndPermutationMatrices)
{
    const Matrix4x4f general = FromRows(kGeneralRows);
    Matrix4x4f inverse;
    ASSERT_TRUE(InvertMatrix4x4_Full(general.GetPtr(), inverse.GetPtr()));
    // Both products are checked, the inverse on the right and on the left.
    EXPECT_TRUE((general * inverse).IsIdentity(1e-5f));
    EXPECT_TRUE((inverse * general).IsIdentity(1e-5f));

    // Zero diagonal: only pivoting finds the rows. The inverse of a permutation is its transpose.
    const float permutationRows[4][4] = {{0, 1, 0, 0}, {0, 0, 0, 1}, {1, 0, 0, 0}, {0, 0, 1, 0}};
    const Matrix4x4f permutation = FromRows(permutationRows);
    ASSERT_TRUE(InvertMatrix4x4_Full(permutation.GetPtr(), inverse.GetPtr()));
    Matrix4x4f transposed = permutation;
    transposed.Transpose();
    EXPECT_TRUE(MatricesNear(inverse, transposed, 0.0f));
}

TEST(InvertMatrix4x4Full, WorksInPlace)
{
    Matrix4x4f m = FromRows(kGeneralRows);
    Matrix4x4f separate;
    ASSERT_TRUE(InvertMatrix4x4_Full(m.GetPtr(), separate.GetPtr()));
    // Input and output are the same buffer, so no element may be overwritten before its last use.
    // The separate inverse has to be computed first, because this call destroys m.
    ASSERT_TRUE(InvertMatrix4x4_Full(m.GetPtr(), m.GetPtr()));
    EXPECT_TRUE(MatricesNear(m, separate, 0.0f));
}

TEST(InvertMatrix4x4Full, ZeroesTheOutputOfASingularMatrix)
{
    // The first matrix has no pivot in its second column. In the other, row 1 is twice row 0, so
    // every column has nonzero entries and the zero row appears only during elimination.
    const float zeroColumnRows[4][4] = {{1, 0, 2, 3}, {4, 0, 5, 6}, {7, 0, 8, 9}, {1, 0, 1, 1}};
    const float dependentRows[4][4] = {{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 1}, {1, 0, 0, 1}};
    // Each array decays to a pointer to its first row, which is the form FromRows accepts.
    for (const auto* rows : {zeroColumnRows, dependentRows})
    {
        const Matrix4x4f m = FromRows(rows);
        Matrix4x4f out;
        out.SetIdentity();
        EXPECT_FALSE(InvertMatrix4x4_Full(m.GetPtr(), out.GetPtr()));
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(out[i], 0.0f);
    }
}

TEST(Matrix3x3Invert, InvertsOrZeroesASingularMatrix)
{
    // The determinant is 3 * (2 * 1 - 1 * 1) = 3. Invert works in place, so a copy is kept for the
    // product below.
    Matrix3x3f m(2, 0, 1, 0, 3, 0, 1, 0, 1);
    const Matrix3x3f original = m;
    ASSERT_TRUE(m.Invert());
    Matrix3x3f identity;
    identity.SetIdentity();
    EXPECT_TRUE(MatricesNear(original * m, identity, 1e-6f));

    Matrix3x3f normalMatrix = original;
    normalMatrix.InvertTranspose();
    Matrix3x3f expected = m;
    expected.Transpose();
    EXPECT_TRUE(MatricesNear(normalMatrix, expected, 0.0f));

    // The second row is twice the first, so the determinant is 0 and the matrix is overwritten
    // with zeros despite the failure.
    Matrix3x3f singular(1, 2, 3, 2, 4, 6, 0, 1, 1);
    EXPECT_FALSE(singular.Invert());
    EXPECT_TRUE(MatricesNear(singular, Matrix3x3f(), 0.0f));
}

TEST(SetAxisAngle, MatchesTheQuaternionRotation)
{
    // The axis is normalized first, since an axis-angle rotation is defined for a unit axis.
    const Vector3f axis = Normalize(Vector3f(1, -3, 2));
    Matrix3x3f m;
    m.SetAxisAngle(axis, 0.9f);
    Matrix3x3f fromQuaternion;
    QuaternionToMatrix(AxisAngleToQuaternion(axis, 0.9f), fromQuaternion);
    EXPECT_TRUE(MatricesNear(m, fromQuaternion, 1e-6f));
}

TEST(SetFromToRotation, MapsFromOntoToInEveryBranch)
{
    struct Case
    {
        Vector3f from, to;
    };
    // The pairs cover a right angle, a general angle, three opposite directions and equal vectors.
    // Opposite vectors have a zero cross product, so the turn axis must be found some other way.
    const Case cases[] = {{Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
                          {Normalize(Vector3f(1, 2, 3)), Normalize(Vector3f(-2, 0.5f, 1))},
                          {Vector3f(1, 0, 0), Vector3f(-1, 0, 0)},
                          {Vector3f(0, 0, 1), Vector3f(0, 0, -1)},
                          {Normalize(Vector3f(1, 1, 1)), -Normalize(Vector3f(1, 1, 1))},
                          {Vector3f(0, 1, 0), Vector3f(0, 1, 0)}};
    for (const Case& c : cases)
    {
        Matrix3x3f m;
        m.SetFromToRotation(c.from, c.to);
        EXPECT_TRUE(VectorsNear(m.MultiplyVector3(c.from), c.to, 1e-6f));
        // A rotation's inverse is its transpose. This catches a scaled or skewed matrix that still
        // happens to carry from onto to.
        Matrix3x3f inverse = m;
        inverse.Transpose();
        Matrix3x3f identity;
        identity.SetIdentity();
        EXPECT_TRUE(MatricesNear(m * inverse, identity, 1e-6f)) << "not a rotation";
    }
}

TEST(SetFromToRotation, ChoosesTheHalfTurnAxisFromTheFirstLeftVector)
{
    Matrix3x3f m;
    // From (0,0,1): left = (0, 1, 0) and up = left x from = (1, 0, 0), the half-turn axis.
    m.SetFromToRotation(Vector3f(0, 0, 1), Vector3f(0, 0, -1));
    // A half turn about x keeps x and negates y; a turn about y would do the opposite.
    EXPECT_TRUE(VectorsNear(m.MultiplyVector3(Vector3f(1, 0, 0)), Vector3f(1, 0, 0), 1e-6f));
    EXPECT_TRUE(VectorsNear(m.MultiplyVector3(Vector3f(0, 1, 0)), Vector3f(0, -1, 0), 1e-6f));

    // From (1,0,0) the first left vector is zero, so (-from.z, 0, from.x) = (0, 0, 1) is used
    // and the turn is about y.
    m.SetFromToRotation(Vector3f(1, 0, 0), Vector3f(-1, 0, 0));
    EXPECT_TRUE(VectorsNear(m.MultiplyVector3(Vector3f(0, 1, 0)), Vector3f(0, 1, 0), 1e-6f));

    // Nearly equal vectors give exactly the identity.
    m.SetFromToRotation(Vector3f(1, 0, 0), Normalize(Vector3f(1, 1e-4f, 0)));
    // The vectors are about 1e-4 radians apart and the cosine differs from 1 by only 5e-9, too
    // little for a float. A real rotation would leave entries near 1e-4 off the diagonal, which
    // the zero tolerance would report.
    Matrix3x3f identity;
    identity.SetIdentity();
    EXPECT_TRUE(MatricesNear(m, identity, 0.0f));
}

TEST(MatrixToEuler, ReportsThePolesAndKeepsAnglesPositive)
{
    struct Case
    {
        const char* name;
        Vector3f axis;
        float angle;
        bool regular;
        Vector3f expected;
    };
    // For a turn about x, m(1,2) is minus the sine of the angle. The sine of 1.54 is about 0.9995,
    // past the 0.999 limit, so x snaps to a quarter turn. Negative angles gain 2 pi, so -0.5
    // becomes 5.783.
    const Case cases[] = {
        {"90 degrees about x (m(1,2) = -1)", Vector3f::xAxis, kPI / 2, false, Vector3f(1.5707964f, 0, 0)},
        {"1.54 about x is already at the pole (m(1,2) < -0.999)", Vector3f::xAxis, 1.54f, false,
         Vector3f(1.5707964f, 0, 0)},
        {"-90 degrees about x (m(1,2) = 1)", Vector3f::xAxis, -kPI / 2, false,
         Vector3f(6.2831855f - 1.5707964f, 0, 0)},
        {"-0.5 about x wraps to 2 pi - 0.5", Vector3f::xAxis, -0.5f, true, Vector3f(5.7831855f, 0, 0)},
        {"-0.5 about z wraps too", Vector3f::zAxis, -0.5f, true, Vector3f(0, 0, 5.7831855f)},
        {"1 about y", Vector3f::yAxis, 1.0f, true, Vector3f(0, 1, 0)},
    };
    for (const Case& c : cases)
    {
        Matrix3x3f m;
        m.SetAxisAngle(c.axis, c.angle);
        Vector3f euler;
        // False marks a pole and not a failure: the angles are still filled in and are compared in
        // either case.
        EXPECT_EQ(MatrixToEuler(m, euler), c.regular) << c.name;
        EXPECT_TRUE(VectorsNear(euler, c.expected, 2e-6f)) << c.name;
        if (!c.regular)
        {
            // At a pole, y and z turn about the same line, so only their combination is
            // determined; z is set to 0 and y carries the turn.
            EXPECT_EQ(euler.z, 0.0f) << c.name;
        }
        // The bound is slightly below zero because MakePositive leaves tiny negative angles alone.
        for (int i = 0; i < 3; ++i)
            EXPECT_GE(euler[i], -1e-4f) << c.name;
    }
}

TEST(MakePositive, FlipsOnlyBeyondTheTolerances)
{
    // -0.5 gains a full turn and -0.00005 is small enough to stay. 6.2831 is so close to a full
    // turn that it loses one, ending at about -0.0000855.
    Vector3f v(-0.5f, -0.00005f, 6.2831f);
    MakePositive(v);
    EXPECT_FLOAT_EQ(v.x, 5.7831855f);
    EXPECT_EQ(v.y, -0.00005f);
    EXPECT_NEAR(v.z, 6.2831f - 6.2831855f, 1e-6f);
}

TEST(LookRotationToMatrix, BuildsTheBasisOrRefusesDegenerateInput)
{
    Matrix3x3f m;
    ASSERT_TRUE(LookRotationToMatrix(Vector3f(0, 0, 1), Vector3f(0, 1, 0), &m));
    Matrix3x3f identity;
    identity.SetIdentity();
    EXPECT_TRUE(MatricesNear(m, identity, 0.0f));

    // Neither input has unit length, so both must be normalized. The x axis is up cross forward:
    // (0, 1, 0) x (0, 0, -1) = (-1, 0, 0).
    ASSERT_TRUE(LookRotationToMatrix(Vector3f(0, 0, -3), Vector3f(0, 5, 0), &m));
    EXPECT_TRUE(VectorsNear(m.MultiplyVector3(Vector3f::zAxis), Vector3f(0, 0, -1), 1e-6f));
    EXPECT_TRUE(VectorsNear(m.MultiplyVector3(Vector3f::xAxis), Vector3f(-1, 0, 0), 1e-6f));

    // Refusal must leave the matrix as it was, and nine different values reveal even a partial
    // write.
    const Matrix3x3f before(1, 2, 3, 4, 5, 6, 7, 8, 9);
    m = before;
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 1, 0), Vector3f(0, 2, 0), &m)); // up parallel
    // A forward vector of length 1e-6 is too short to give a direction.
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 0, 1e-6f), Vector3f(0, 1, 0), &m));
    EXPECT_TRUE(MatricesNear(m, before, 0.0f));
}

TEST(Projections, PerspectiveAndOrthoFollowTheOpenGLForms)
{
    Matrix4x4f perspective;
    // The field of view is vertical and in degrees, so (1,1) is the cotangent of 30 degrees,
    // 1.732; an aspect of 1 makes (0,0) equal.
    perspective.SetPerspective(60, 1, 0.3f, 1000);
    EXPECT_FLOAT_EQ(perspective.Get(1, 1), 1.7320508f);
    EXPECT_FLOAT_EQ(perspective.Get(0, 0), 1.7320508f);
    // This entry makes the clip-space w equal to -z, so visible points have negative z.
    EXPECT_EQ(perspective.Get(3, 2), -1.0f);
    EXPECT_FLOAT_EQ(perspective.Get(2, 2), (1000 + 0.3f) / (0.3f - 1000));
    EXPECT_FLOAT_EQ(perspective.Get(2, 3), 2 * 0.3f * 1000 / (0.3f - 1000));
    EXPECT_EQ(perspective.Get(3, 3), 0.0f);
    EXPECT_EQ(perspective.Get(0, 1), 0.0f);

    Matrix4x4f wide;
    // The cotangent of 45 degrees is 1, and dividing by the aspect of 2 gives 0.5 horizontally.
    wide.SetPerspective(90, 2, 1, 10);
    EXPECT_FLOAT_EQ(wide.Get(0, 0), 0.5f);

    Matrix4x4f cotan;
    cotan.SetPerspectiveCotan(3, 1, 10);
    EXPECT_EQ(cotan.Get(0, 0), 3.0f);
    EXPECT_EQ(cotan.Get(1, 1), 3.0f);

    Matrix4x4f ortho;
    // The bounds are left, right, bottom, top, near and far. Near and far are distances along -z,
    // so z = -1 maps to -1 and z = -11 maps to 1.
    ortho.SetOrtho(-2, 6, -1, 3, 1, 11);
    EXPECT_TRUE(VectorsNear(ortho.MultiplyPoint3(Vector3f(-2, -1, -1)), Vector3f(-1, -1, -1), 1e-6f));
    EXPECT_TRUE(VectorsNear(ortho.MultiplyPoint3(Vector3f(6, 3, -11)), Vector3f(1, 1, 1), 1e-6f));
}

TEST(MatrixComparison, IsStrictlyBelowTheTolerance)
{
    Matrix4x4f m = Matrix4x4f::identity;
    // A deviation equal to the tolerance already fails, unlike in MatricesNear, which accepts it.
    m[7] = 1e-5f;
    EXPECT_FALSE(m.IsIdentity(1e-5f));
    m[7] = 0.9e-5f;
    EXPECT_TRUE(m.IsIdentity(1e-5f));

    Matrix4x4f other = m;
    // 1 and 1.5 are exact in floats, so the difference is exactly 0.5 and hits the limit in the
    // second comparison.
    other[0] += 0.5f;
    EXPECT_TRUE(CompareApproximately(m, other, 0.6f));
    EXPECT_FALSE(CompareApproximately(m, other, 0.5f));
}

TEST(TransformPoints, ApplyWithAndWithoutTranslation)
{
    Matrix4x4f m;
    // (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0) and moved to (10, 2, 0). In the same
    // way (0, 1, 0) ends at (-2 + 10, 0, 0) = (8, 0, 0).
    m.SetTRS(Vector3f(10, 0, 0), AxisAngleToQuaternion(Vector3f::zAxis, kPI / 2), Vector3f(2, 2, 2));
    const Vector3f in[2] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    Vector3f out[2];
    TransformPoints3x4(m, in, out, 2);
    EXPECT_TRUE(VectorsNear(out[0], Vector3f(10, 2, 0), 1e-6f));
    EXPECT_TRUE(VectorsNear(out[1], Vector3f(8, 0, 0), 1e-6f));
    // Only the upper-left block applies here, so the same points come out without the offset of
    // 10, as directions need.
    TransformPoints3x3(m, in, out, 2);
    EXPECT_TRUE(VectorsNear(out[0], Vector3f(0, 2, 0), 1e-6f));
    EXPECT_TRUE(VectorsNear(out[1], Vector3f(-2, 0, 0), 1e-6f));

    float copy[16];
    // The 16 floats are copied in storage order, and the constructor from a float pointer must
    // read them in that order too.
    CopyMatrixREF(m.GetPtr(), copy);
    EXPECT_TRUE(MatricesNear(Matrix4x4f(copy), m, 0.0f));
}
