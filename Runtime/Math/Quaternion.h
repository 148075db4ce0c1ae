// Rotation quaternion and its operations.
// Layout: x, y, z, w as consecutive 32-bit floats (16 bytes), w the scalar part; serialized as
// "Quaternionf" with members "x", "y", "z", "w". The identity is (0, 0, 0, 1).
// Conventions: a x b applies b first, then a; q x v rotates v through q's rotation matrix,
// taking q as unit length without normalizing it. Angles are radians. Euler angles (x, y, z)
// describe Ry(y) x Rx(x) x Rz(z): about z first, then x, then y.
// `Normalize` has no guard against zero length (the division result stands, as for vectors);
// `NormalizeSafe` gives the identity instead.
#pragma once
#include <cmath>

#include "Runtime/Math/MathTransfer.h"
#include "Runtime/Math/Vector3.h"

class Matrix3x3f;
class Matrix4x4f;

struct Quaternionf
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    // The identity rotation.
    constexpr Quaternionf() = default;
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    static constexpr Quaternionf identity() { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }

    void Set(float inX, float inY, float inZ, float inW)
    {
        x = inX;
        y = inY;
        z = inZ;
        w = inW;
    }

    // Component by index 0..3 (x, y, z, w).
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

    Quaternionf& operator+=(const Quaternionf& q)
    {
        x += q.x;
        y += q.y;
        z += q.z;
        w += q.w;
        return *this;
    }
    Quaternionf& operator-=(const Quaternionf& q)
    {
        x -= q.x;
        y -= q.y;
        z -= q.z;
        w -= q.w;
        return *this;
    }
    Quaternionf& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }
    Quaternionf& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        w /= s;
        return *this;
    }
    // this = this x q (q is applied first).
    Quaternionf& operator*=(const Quaternionf& q);

    bool operator==(const Quaternionf& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternionf& q) const { return !(*this == q); }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        MathTransfer::NodeFlags(transfer, MathTransfer::kValueTypeNodeFlag);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
    static const char* GetTypeString() { return "Quaternionf"; }
};

inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline Quaternionf operator-(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline Quaternionf operator-(const Quaternionf& q)
{
    return Quaternionf(-q.x, -q.y, -q.z, -q.w);
}
inline Quaternionf operator*(const Quaternionf& q, float s)
{
    return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s);
}
inline Quaternionf operator*(float s, const Quaternionf& q)
{
    return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s);
}
inline Quaternionf operator/(const Quaternionf& q, float s)
{
    return Quaternionf(q.x / s, q.y / s, q.z / s, q.w / s);
}

// The product a x b: the rotation b followed by a.
inline Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(
        a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
        a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

inline Quaternionf& Quaternionf::operator*=(const Quaternionf& q)
{
    *this = *this * q;
    return *this;
}

// The nine terms of q's rotation matrix (q taken as unit length), by column: `m[column][row]`.
struct QuaternionRotationTerms
{
    float m[3][3];
};

inline QuaternionRotationTerms RotationTermsOf(const Quaternionf& q)
{
    const float x2 = q.x * 2.0f;
    const float y2 = q.y * 2.0f;
    const float z2 = q.z * 2.0f;
    const float xx = q.x * x2;
    const float yy = q.y * y2;
    const float zz = q.z * z2;
    const float xy = q.x * y2;
    const float xz = q.x * z2;
    const float yz = q.y * z2;
    const float wx = q.w * x2;
    const float wy = q.w * y2;
    const float wz = q.w * z2;
    return {{{1.0f - (yy + zz), xy + wz, xz - wy},
             {xy - wz, 1.0f - (xx + zz), yz + wx},
             {xz + wy, yz - wx, 1.0f - (xx + yy)}}};
}

// Rotates v by q through the nine rotation-matrix terms (q taken as unit length).
inline Vector3f operator*(const Quaternionf& q, const Vector3f& v)
{
    const QuaternionRotationTerms r = RotationTermsOf(q);
    return Vector3f(r.m[0][0] * v.x + r.m[1][0] * v.y + r.m[2][0] * v.z,
                    r.m[0][1] * v.x + r.m[1][1] * v.y + r.m[2][1] * v.z,
                    r.m[0][2] * v.x + r.m[1][2] * v.y + r.m[2][2] * v.z);
}

inline float Dot(const Quaternionf& a, const Quaternionf& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

inline float SqrMagnitude(const Quaternionf& q)
{
    return Dot(q, q);
}

inline float Magnitude(const Quaternionf& q)
{
    return std::sqrt(Dot(q, q));
}

// True when no component is NaN or infinite (a vector's test is in FloatConversion.h).
inline bool IsFinite(const Quaternionf& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// x, y and z negated: the inverse rotation of a unit quaternion.
inline Quaternionf Conjugate(const Quaternionf& q)
{
    return Quaternionf(-q.x, -q.y, -q.z, q.w);
}

// The inverse rotation of a unit quaternion (its conjugate).
inline Quaternionf Inverse(const Quaternionf& q)
{
    return Conjugate(q);
}

// q / |q|; no guard against zero length (a zero quaternion yields NaN components).
inline Quaternionf Normalize(const Quaternionf& q)
{
    return q / Magnitude(q);
}

// q / |q|, or the identity when |q| < 1e-5 (a NaN length still divides).
inline Quaternionf NormalizeSafe(const Quaternionf& q)
{
    const float length = Magnitude(q);
    if (length < Vector3f::epsilon)
        return Quaternionf::identity();
    return q / length;
}

// Normalized linear interpolation along the shorter arc: toward -b when a . b < 0.
inline Quaternionf Lerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    const Quaternionf target = Dot(a, b) < 0.0f ? -b : b;
    return Normalize(a + (target - a) * t);
}

// Rotation of `angle` radians about a unit axis (right-hand rule).
inline Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle)
{
    const float halfAngle = angle * 0.5f;
    const float s = std::sin(halfAngle);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(halfAngle));
}

// Spherical interpolation along the shorter arc; normalized linear interpolation when the
// cosine is 0.95 or more. t is not clamped.
Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t);

// The rotation matrix of q (taken as unit length); the 4x4 form has identity elsewhere.
void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m);
void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m);

// The unit quaternion of a rotation matrix (the 4x4 form reads its upper 3x3).
void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q);
void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& q);

// Euler angles in radians, each in about [-1e-4, 2 pi - 1e-4].
Vector3f QuaternionToEuler(const Quaternionf& q);
Quaternionf EulerToQuaternion(const Vector3f& eulerRadians);

// Rotation taking the unit vector `from` to the unit vector `to`.
Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to);
// As FromToQuaternion for vectors of any length; the identity when either is shorter than 1e-5.
Quaternionf FromToQuaternionSafe(const Vector3f& from, const Vector3f& to);

// Rotation whose z axis is `forward` and whose y axis lies in the plane of up and forward.
// False for a zero forward or an up parallel to it; q is then left unchanged.
bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf* q);
