// Matrix4x4 on the real runtime: element positions, products and point transforms, the seven
// internal calls (inversion, transposition, the identity test on the value itself, TRS and the two
// projections) and the unchecked row and column accessors.
#include "Runtime/Math/Matrix4x4.h"
#include "tests/Math/MathTestHelpers.h"
#include "tests/MathScripts/MathTestSupport.h"

using namespace MathTest;

namespace
{
// Element i holds i + 1, so every position is told apart.
Matrix4x4f Counting()
{
    // The index is row + 4 * column, so the element at row 2, column 3 is m[14] and holds 15.
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = float(i + 1);
    return m;
}

Matrix4x4f Translation(const Vector3f& t)
{
    Matrix4x4f m;
    m.SetTranslate(t);
    return m;
}

// Takes a copy, so that constants such as Matrix4x4f::identity can be tested although CallOn needs
// a modifiable value.
bool IsIdentity(Matrix4x4f m)
{
    return CallOn<bool>("QueltEngine.Matrix4x4:get_isIdentity()", m);
}

// (1, 2, 3, 4) divided by its length, the square root of 30: a unit rotation whose four components
// all differ, so an exchange of two of them would change the matrix.
const Quaternionf kTurn(0.18257419f, 0.36514837f, 0.5477226f, 0.73029673f);
} // namespace

TEST(MonoMatrix4x4, ElementsLieColumnByColumn)
{
    Matrix4x4f m = Counting();
    EXPECT_EQ(CallOn<float>("QueltEngine.Matrix4x4:get_Item(int,int)", m, 1, 0), 2.0f); // position 1, e10
    EXPECT_EQ(CallOn<float>("QueltEngine.Matrix4x4:get_Item(int,int)", m, 0, 1), 5.0f); // position 4, e01
    // Column 2 is the four neighbours from position 8 on, while row 2 takes every fourth element
    // from position 2 on.
    EXPECT_EQ(CallOn<Vector4f>("QueltEngine.Matrix4x4:GetColumn(int)", m, 2), Vector4f(9, 10, 11, 12));
    EXPECT_EQ(CallOn<Vector4f>("QueltEngine.Matrix4x4:GetRow(int)", m, 2), Vector4f(3, 7, 11, 15));
    CallOn<void>("QueltEngine.Matrix4x4:set_Item(int,int,single)", m, 3, 2, -1.0f);
    // Row 3, column 2 is position 3 + 4 * 2 = 11.
    EXPECT_EQ(m[11], -1.0f);
    CallOn<void>("QueltEngine.Matrix4x4:SetColumn(int,Vector4)", m, 0, Vector4f(-1, -2, -3, -4));
    EXPECT_EQ(m.Get(2, 0), -3.0f);

    // With no rotation and unit scale, what remains is the translation, found in column 3.
    const Matrix4x4f trs = Call<Matrix4x4f>("QueltEngine.Matrix4x4:TRS(Vector3,Quaternion,Vector3)",
                                            Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    Matrix4x4f copy = trs;
    EXPECT_EQ(CallOn<Vector4f>("QueltEngine.Matrix4x4:GetColumn(int)", copy, 3), Vector4f(1, 2, 3, 1));

    // Shown row by row, although stored column by column.
    Matrix4x4f shown = Counting();
    const std::string text = Text(Invoke("QueltEngine.Matrix4x4:ToString()", &shown, {}));
    // The first line is row 0, positions 0, 4, 8 and 12, separated by tabs and with five decimals.
    EXPECT_EQ(text.substr(0, text.find('\n')), "1.00000\t5.00000\t9.00000\t13.00000");
}

TEST(MonoMatrix4x4, RowAndColumnAccessorsDoNotCheckTheirIndex)
{
    Matrix4x4f m = Counting();
    int four = 4;
    // Row 4 means positions 4, 8, 12 and 16. The first three exist, so the exception comes from
    // the element access at 16 and not from a check of the row number.
    EXPECT_EQ(Thrown("QueltEngine.Matrix4x4:GetRow(int)", &m, {&four}), "IndexOutOfRangeException");
    int sixteen = 16;
    EXPECT_EQ(Thrown("QueltEngine.Matrix4x4:get_Item(int)", &m, {&sixteen}), "IndexOutOfRangeException");

    bool threw = false;
    const Matrix4x4f written =
        Unbox<Matrix4x4f>(Invoke("QueltMathTest.Scripts:SetRowPastTheEnd(bool&)", nullptr, {&threw}));
    EXPECT_TRUE(threw);
    // Writing row 4 stores 1, 2 and 3 at positions 4, 8 and 12, which belong to row 0, before
    // position 16 throws. The values written until then stay in the matrix.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(written[i], i == 4 ? 1.0f : i == 8 ? 2.0f : i == 12 ? 3.0f : 0.0f) << "position " << i;
}

TEST(MonoMatrix4x4, PointsAndVectors)
{
    Matrix4x4f translation = Translation(Vector3f(4, 5, 6));
    EXPECT_EQ(
        CallOn<Vector3f>("QueltEngine.Matrix4x4:MultiplyPoint(Vector3)", translation, Vector3f(0, 0, 0)),
        Vector3f(4, 5, 6));
    EXPECT_EQ(
        CallOn<Vector3f>("QueltEngine.Matrix4x4:MultiplyPoint3x4(Vector3)", translation, Vector3f(1, 1, 1)),
        Vector3f(5, 6, 7));
    // A direction ignores the translation column, so it comes back unchanged.
    EXPECT_EQ(
        CallOn<Vector3f>("QueltEngine.Matrix4x4:MultiplyVector(Vector3)", translation, Vector3f(1, 2, 3)),
        Vector3f(1, 2, 3));

    // The projective form divides by w: a point on the near plane lands at depth -1.
    Matrix4x4f perspective = Call<Matrix4x4f>(
        "QueltEngine.Matrix4x4:Perspective(single,single,single,single)", 90.0f, 1.0f, 1.0f, 100.0f);
    // With a field of view of 90 degrees and aspect 1, the near plane at z = -1 reaches from -1 to
    // 1, so this point is its upper right corner and keeps x = 1 and y = 1.
    EXPECT_TRUE(VectorsNear(
        CallOn<Vector3f>("QueltEngine.Matrix4x4:MultiplyPoint(Vector3)", perspective, Vector3f(1, 1, -1)),
        Vector3f(1, 1, -1), 1e-6f));
}

TEST(MonoMatrix4x4, ConstructorsAreTheEngines)
{
    const Matrix4x4f trs = Call<Matrix4x4f>("QueltEngine.Matrix4x4:TRS(Vector3,Quaternion,Vector3)",
                                            Vector3f(1, 2, 3), kTurn, Vector3f(2, 3, 4));
    Matrix4x4f expected;
    // The expected matrix comes from the engine's own setter with the same arguments. The
    // tolerance of 0 allows no rounding difference between the managed call and the engine.
    expected.SetTRS(Vector3f(1, 2, 3), kTurn, Vector3f(2, 3, 4));
    EXPECT_TRUE(MatricesNear(trs, expected, 0));

    expected.SetOrtho(-2, 3, -4, 5, 0.5f, 50);
    EXPECT_TRUE(MatricesNear(
        Call<Matrix4x4f>("QueltEngine.Matrix4x4:Ortho(single,single,single,single,single,single)", -2.0f,
                         3.0f, -4.0f, 5.0f, 0.5f, 50.0f),
        expected, 0));
    expected.SetPerspective(60, 1.5f, 0.3f, 1000);
    EXPECT_TRUE(
        MatricesNear(Call<Matrix4x4f>("QueltEngine.Matrix4x4:Perspective(single,single,single,single)", 60.0f,
                                      1.5f, 0.3f, 1000.0f),
                     expected, 0));

    EXPECT_TRUE(MatricesNear(Call<Matrix4x4f>("QueltEngine.Matrix4x4:Scale(Vector3)", Vector3f(2, 3, 4)),
                             Matrix4x4f().SetScale(Vector3f(2, 3, 4)), 0));
}

TEST(MonoMatrix4x4, InversionAndTransposition)
{
    const Matrix4x4f zero;
    // A matrix without an inverse gives the same matrix that a default-constructed Matrix4x4f
    // holds, not an error.
    EXPECT_TRUE(MatricesNear(Call<Matrix4x4f>("QueltEngine.Matrix4x4:Inverse(Matrix4x4)", zero), zero, 0));
    Matrix4x4f result = Counting();
    // Each column is the previous one plus 4 in every element, so column 0 - 2 * column 1 + column
    // 2 is zero and the determinant is 0.
    Matrix4x4f singular = Counting(); // its columns are in arithmetic progression
    EXPECT_FALSE(Unbox<bool>(
        Invoke("QueltEngine.Matrix4x4:Invert(Matrix4x4,Matrix4x4&)", nullptr, {&singular, &result})));
    // The result was filled with 1 to 16 beforehand, which shows that a failed inversion still
    // overwrites it.
    EXPECT_TRUE(MatricesNear(result, zero, 0));

    Matrix4x4f m;
    m.SetTRS(Vector3f(1, -2, 3), kTurn, Vector3f(2, 0.5f, 4));
    Matrix4x4f inverse = CallOn<Matrix4x4f>("QueltEngine.Matrix4x4:get_inverse()", m);
    // Inversion in floats leaves small errors, hence the tolerance; the comparison of the two ways
    // to invert below allows none.
    EXPECT_TRUE(MatricesNear(inverse * m, Matrix4x4f::identity, 1e-5f));
    EXPECT_TRUE(
        Unbox<bool>(Invoke("QueltEngine.Matrix4x4:Invert(Matrix4x4,Matrix4x4&)", nullptr, {&m, &result})));
    EXPECT_TRUE(MatricesNear(result, inverse, 0));

    Matrix4x4f counting = Counting();
    const Matrix4x4f transposed = CallOn<Matrix4x4f>("QueltEngine.Matrix4x4:get_transpose()", counting);
    // Both sides are 2 here, the element at row 1, column 0; without the exchange the left side
    // would be 5.
    EXPECT_EQ(transposed.Get(0, 1), counting.Get(1, 0));
    EXPECT_EQ(transposed.Get(3, 2), counting.Get(2, 3));
}

TEST(MonoMatrix4x4, IdentityTestHasAThresholdAndEqualityIsApproximate)
{
    EXPECT_TRUE(IsIdentity(Matrix4x4f::identity));
    Matrix4x4f off = Matrix4x4f::identity;
    // One element off the diagonal is changed. The threshold lies between 5e-6, which still counts
    // as identity, and 2e-5, which does not.
    off[6] = 2e-5f;
    EXPECT_FALSE(IsIdentity(off));
    off[6] = 5e-6f;
    EXPECT_TRUE(IsIdentity(off));
    EXPECT_FALSE(IsIdentity(Counting()));

    Matrix4x4f close = Matrix4x4f::identity;
    close[13] = 1e-6f;
    EXPECT_TRUE(
        Call<bool>("QueltEngine.Matrix4x4:op_Equality(Matrix4x4,Matrix4x4)", Matrix4x4f::identity, close));
    // The inequality operator has to follow the same approximation, or two matrices could be equal
    // and unequal at once.
    EXPECT_FALSE(
        Call<bool>("QueltEngine.Matrix4x4:op_Inequality(Matrix4x4,Matrix4x4)", Matrix4x4f::identity, close));
    Matrix4x4f identity = Matrix4x4f::identity;
    // Equals(object) compares exactly, so the 1e-6 that the operator overlooks makes it false, and
    // it is true for a boxed copy with the same elements.
    EXPECT_FALSE(CallOn<bool>("QueltEngine.Matrix4x4:Equals(object)", identity, Box("Matrix4x4", &close)));
    EXPECT_TRUE(CallOn<bool>("QueltEngine.Matrix4x4:Equals(object)", identity, Box("Matrix4x4", &identity)));
}
