/*
 * Builds, transposes, multiplies and inverts 3x3 matrices, and converts between rotations and
 * angles or direction vectors. The setters overwrite all nine elements and return the matrix
 * itself, so calls can be chained. Inversion is borrowed from the 4x4 code: the matrix is widened,
 * eliminated there and narrowed again. The Euler and look-rotation functions report degenerate
 * input through their bool result, and the two differ in whether the output is still written then.
 */
#include "Runtime/Math/Matrix3x3.h"

#include <cmath>
#include <utility>

#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Matrix4x4.h"

Matrix3x3f::Matrix3x3f(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                       float m22)
{
    Get(0, 0) = m00;
    Get(0, 1) = m01;
    Get(0, 2) = m02;
    Get(1, 0) = m10;
    Get(1, 1) = m11;
    Get(1, 2) = m12;
    Get(2, 0) = m20;
    Get(2, 1) = m21;
    Get(2, 2) = m22;
}

Matrix3x3f::Matrix3x3f(const Matrix4x4f& other)
{
    *this = other;
}

Matrix3x3f& Matrix3x3f::operator=(const Matrix4x4f& other)
{
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            Get(row, column) = other.Get(row, column);
    return *this;
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    return SetScale(Vector3f::one);
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& scale)
{
    // Off-diagonal elements must be cleared first, as only indices 0, 4 and 8, the diagonal of r +
    // 3c, are written afterwards.
    for (float& element : m_Data)
        element = 0.0f;
    m_Data[0] = scale.x;
    m_Data[4] = scale.y;
    m_Data[8] = scale.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetOrthoNormalBasis(const Vector3f& inX, const Vector3f& inY, const Vector3f& inZ)
{
    const Vector3f* columns[3] = {&inX, &inY, &inZ};
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            Get(row, column) = (*columns[column])[row];
    return *this;
}

Matrix3x3f& Matrix3x3f::SetOrthoNormalBasisInverse(const Vector3f& inX, const Vector3f& inY,
                                                   const Vector3f& inZ)
{
    // Filling the columns and then transposing leaves the vectors as rows. That is the inverse of
    // the basis only if the three are unit length and mutually perpendicular, which is not
    // checked.
    SetOrthoNormalBasis(inX, inY, inZ);
    return Transpose();
}

Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float angle)
{
    // The axis is used as given, so one that is not unit length yields a matrix that is no
    // rotation. For axis (0, 0, 1) and a quarter turn, s = 1, c = 0 and t = 1 give (0,1) = -1 and
    // (1,0) = 1, which takes x to y.
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float t = 1.0f - c;
    const float x = axis.x;
    const float y = axis.y;
    const float z = axis.z;

    Get(0, 0) = c + t * x * x;
    Get(0, 1) = t * x * y - s * z;
    Get(0, 2) = t * x * z + s * y;
    Get(1, 0) = t * x * y + s * z;
    Get(1, 1) = c + t * y * y;
    Get(1, 2) = t * y * z - s * x;
    Get(2, 0) = t * x * z - s * y;
    Get(2, 1) = t * y * z + s * x;
    Get(2, 2) = c + t * z * z;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    // Moeller and Hughes (1999), "Efficiently building a matrix to rotate one vector to another".
    const float e = Dot(from, to);
    // Nearly equal vectors have a cross product close to zero, and the general case below would
    // divide by its squared length.
    if (static_cast<double>(e) > 0.999999)
        return SetIdentity();

    if (static_cast<double>(e) < -0.999999)
    {
        // Nearly opposite: rotate half a turn about an axis perpendicular to `from`, as the
        // map of the basis (from, up, left) onto (-from, up, -left).
        Vector3f left(0.0f, from.z, -from.y);
        // When `from` lies along x, the first choice has almost no length and could not be
        // normalized. For (1, 0, 0) the replacement is (0, 0, 1), up becomes (0, 1, 0) and the
        // matrix is diagonal (-1, 1, -1).
        if (static_cast<double>(Dot(left, left)) < 1e-6)
            left = Vector3f(-from.z, 0.0f, from.x);
        left = Normalize(left);
        const Vector3f up = Cross(left, from);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                Get(row, column) =
                    -from[row] * from[column] + up[row] * up[column] - left[row] * left[column];
        return *this;
    }

    const Vector3f v = Cross(from, to);
    // For unit vectors this equals 1 / (1 + e), since Dot(v, v) is 1 - e * e. From x to y: e = 0,
    // v = (0, 0, 1) and h = 1.
    const float h = (1.0f - e) / Dot(v, v);
    Get(0, 0) = e + h * v.x * v.x;
    Get(0, 1) = h * v.x * v.y - v.z;
    Get(0, 2) = h * v.x * v.z + v.y;
    Get(1, 0) = h * v.x * v.y + v.z;
    Get(1, 1) = e + h * v.y * v.y;
    Get(1, 2) = h * v.y * v.z - v.x;
    Get(2, 0) = h * v.x * v.z - v.y;
    Get(2, 1) = h * v.y * v.z + v.x;
    Get(2, 2) = e + h * v.z * v.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

bool Matrix3x3f::Invert()
{
    // The added row and column are those of the identity, so the upper 3x3 of the 4x4 inverse is
    // the inverse of this matrix. On failure the zeros are copied back too, and the old values are
    // lost.
    Matrix4x4f extended(*this);
    const bool success = InvertMatrix4x4_Full(extended.m_Data, extended.m_Data);
    *this = extended;
    return success;
}

void Matrix3x3f::InvertTranspose()
{
    Invert();
    Transpose();
}

// The product is complete before it is assigned, so `other` may be this same matrix.
Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& other)
{
    *this = *this * other;
    return *this;
}

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f result;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            result.Get(row, column) = a.Get(row, 0) * b.Get(0, column) + a.Get(row, 1) * b.Get(1, column) +
                                      a.Get(row, 2) * b.Get(2, column);
    return result;
}

void MakePositive(Vector3f& euler)
{
    // The small tolerance keeps an angle such as -0.00005, typical rounding noise around zero,
    // from jumping to almost a full turn. Only one turn is added or taken away: -1 becomes about
    // 5.283, but -10 stays negative.
    constexpr float kNegativeFlip = -0.0001f;
    constexpr float kPositiveFlip = 6.2830853f; // 2 pi - 1e-4
    constexpr float kTwoPi = 2.0f * kPI;
    for (int i = 0; i < 3; ++i)
    {
        if (euler[i] < kNegativeFlip)
            euler[i] += kTwoPi;
        else if (euler[i] > kPositiveFlip)
            euler[i] -= kTwoPi;
    }
}

bool MatrixToEuler(const Matrix3x3f& m, Vector3f& v)
{
    constexpr float kHalfPi = 0.5f * kPI;
    const float m12 = m.Get(1, 2);
    if (m12 < 0.999f && m12 > -0.999f)
    {
        // In Ry x Rx x Rz, m(1,2) is -sin x. The other four elements read here carry a common
        // factor cos x, which is positive in this range and so cancels inside atan2.
        v.x = std::asin(-m12);
        v.y = std::atan2(m.Get(0, 2), m.Get(2, 2));
        v.z = std::atan2(m.Get(1, 0), m.Get(1, 1));
        MakePositive(v);
        return true;
    }
    // At the poles x and z turn about the same axis: z is taken as 0 and y gets the whole turn.
    if (m12 <= -0.999f)
    {
        // Within about 2.6 degrees of the pole x snaps to exactly a quarter turn. The angles are
        // still written although the result is false, so a caller may use them.
        v.x = kHalfPi;
        v.y = std::atan2(m.Get(0, 1), m.Get(0, 0));
    }
    else
    {
        // m(1,2) >= 0.999, or not a number.
        v.x = -kHalfPi;
        v.y = std::atan2(-m.Get(0, 1), m.Get(0, 0));
    }
    v.z = 0.0f;
    MakePositive(v);
    return false;
}

bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f* m)
{
    Vector3f z = forward;
    const float lengthZ = Magnitude(z);
    if (lengthZ < Vector3f::epsilon)
        return false;
    z /= lengthZ;

    // `up` needs neither unit length nor a right angle to forward, because only the direction of
    // the cross product is kept. A nearly zero `up` fails the length check just like a parallel
    // one.
    Vector3f x = Cross(up, z);
    const float lengthX = Magnitude(x);
    if (lengthX < Vector3f::epsilon)
        return false;
    x /= lengthX;

    // z and x are perpendicular unit vectors here, so y needs no normalizing. The negated
    // comparison below also turns away NaN, which slips through both length checks above.
    const Vector3f y = Cross(z, x);
    if (!(std::fabs(Dot(y, y) - 1.0f) < 1e-6f))
        return false;

    m->SetOrthoNormalBasis(x, y, z);
    return true;
}
