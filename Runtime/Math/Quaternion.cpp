/*
 * Interpolates quaternions and converts rotations to and from matrices, Euler angles and pairs of
 * directions. Matrices are the common intermediate: the Euler read-out, the from-to rotation and
 * the look rotation each fill a Matrix3x3f first, and the last two come back through the 3x3
 * MatrixToQuaternion. No state is kept between calls.
 */
#include "Runtime/Math/Quaternion.h"

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    float dot = Dot(a, b);
    Quaternionf target = b;
    // q and -q are the same rotation, so a negative cosine flips b, which keeps the turn on the
    // shorter arc.
    if (dot < 0.0f)
    {
        dot = -dot;
        target = -b;
    }
    // Close rotations (and a NaN cosine) take the normalized linear form.
    if (!(dot < 0.95f))
        return Lerp(a, target, t);

    // dot lies in [0, 0.95) here, so acos is in its domain and sinAngle stays above 0.31, well
    // clear of a division by zero.
    const float angle = std::acos(dot);
    const float sinAngle = std::sin(angle);
    const float weightA = std::sin(angle * (1.0f - t));
    const float weightB = std::sin(angle * t);
    return (a * weightA + target * weightB) / sinAngle;
}

namespace
{
// Writes the rotation matrix of q into a matrix with the given column stride.
void WriteRotation(const Quaternionf& q, float* data, int stride)
{
    const QuaternionRotationTerms r = RotationTermsOf(q);
    // Elements are stored column by column. With stride 4, column 1 row 2 lands in data[6], and
    // the fourth row and column are not written.
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            data[stride * column + row] = r.m[column][row];
}
} // namespace

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m)
{
    WriteRotation(q, m.m_Data, 3);
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m)
{
    // Has to come before WriteRotation, which fills just the upper 3x3 part.
    m.SetIdentity();
    WriteRotation(q, m.m_Data, 4);
}

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q)
{
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0f)
    {
        // For a rotation matrix the root is 2|w|, and it is above 1 in this branch. The identity
        // has trace 3, so s = 2, w = 1 and the factor becomes 0.25.
        float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        s = 0.5f / s;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        // Start from the largest diagonal element; ties keep the lower index.
        static const int kNext[3] = {1, 2, 0};
        int i = 0;
        if (m.Get(1, 1) > m.Get(0, 0))
            i = 1;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        const int j = kNext[i];
        const int k = kNext[j];

        // Here the root is 2|q[i]|. A half turn about x has the diagonal (1, -1, -1): i = 0, the
        // root is 2, and q.x = 1.
        float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        q[i] = s * 0.5f;
        s = 0.5f / s;
        q.w = (m.Get(k, j) - m.Get(j, k)) * s;
        q[j] = (m.Get(j, i) + m.Get(i, j)) * s;
        q[k] = (m.Get(k, i) + m.Get(i, k)) * s;
    }
    // Takes out the length error left by rounding or by a matrix that is not quite orthonormal.
    q = Normalize(q);
}

void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& q)
{
    MatrixToQuaternion(Matrix3x3f(m), q);
}

Vector3f QuaternionToEuler(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    Vector3f euler;
    MatrixToEuler(m, euler);
    return euler;
}

Quaternionf EulerToQuaternion(const Vector3f& eulerRadians)
{
    // A quaternion holds the sine and cosine of half the angle: pi / 2 about x gives (0.7071, 0,
    // 0, 0.7071).
    const Vector3f half = eulerRadians * 0.5f;
    const Quaternionf qx(std::sin(half.x), 0.0f, 0.0f, std::cos(half.x));
    const Quaternionf qy(0.0f, std::sin(half.y), 0.0f, std::cos(half.y));
    const Quaternionf qz(0.0f, 0.0f, std::sin(half.z), std::cos(half.z));
    return (qy * qx) * qz;
}

Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    m.SetFromToRotation(from, to);
    Quaternionf q;
    MatrixToQuaternion(m, q);
    return q;
}

Quaternionf FromToQuaternionSafe(const Vector3f& from, const Vector3f& to)
{
    const float fromLength = Magnitude(from);
    const float toLength = Magnitude(to);
    if (fromLength < Vector3f::epsilon || toLength < Vector3f::epsilon)
        return Quaternionf::identity();
    return FromToQuaternion(from / fromLength, to / toLength);
}

bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf* q)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(forward, up, &m))
        return false;
    MatrixToQuaternion(m, *q);
    return true;
}
