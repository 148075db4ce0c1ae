// Three-component float vector and its operations.
// Layout: x, y, z as consecutive 32-bit floats (12 bytes); serialized as "Vector3f" with
// members "x", "y", "z". Plain value type, safe on any thread.
// The plain `Normalize` does not guard against zero length (the division result stands);
// the *Safe forms and the move/rotate steps substitute defined values instead.
#pragma once
#include <cmath>
#include <limits>

#include "Runtime/Math/MathTransfer.h"

struct Vector3f
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3f() = default;
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}

    void Set(float inX, float inY, float inZ)
    {
        x = inX;
        y = inY;
        z = inZ;
    }

    // Component by index 0..2 (any other index reads z).
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }

    Vector3f& operator+=(const Vector3f& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Vector3f& operator-=(const Vector3f& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    Vector3f& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vector3f& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }

    bool operator==(const Vector3f& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vector3f& v) const { return !(*this == v); }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        MathTransfer::NodeFlags(transfer, MathTransfer::kValueTypeNodeFlag);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
    static const char* GetTypeString() { return "Vector3f"; }

    static const float epsilon;  // 1e-5: the length threshold of the vector and quaternion math
    static const float infinity; // +infinity
    static const Vector3f infinityVec;
    static const Vector3f zero;
    static const Vector3f one;
    static const Vector3f xAxis;
    static const Vector3f yAxis;
    static const Vector3f zAxis;
};

// Constant-initialized, so they are valid even during other files' static initialization.
inline constexpr float Vector3f::epsilon = 0.00001f;
inline constexpr float Vector3f::infinity = std::numeric_limits<float>::infinity();
inline constexpr Vector3f Vector3f::infinityVec{std::numeric_limits<float>::infinity(),
                                                std::numeric_limits<float>::infinity(),
                                                std::numeric_limits<float>::infinity()};
inline constexpr Vector3f Vector3f::zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3f Vector3f::one{1.0f, 1.0f, 1.0f};
inline constexpr Vector3f Vector3f::xAxis{1.0f, 0.0f, 0.0f};
inline constexpr Vector3f Vector3f::yAxis{0.0f, 1.0f, 0.0f};
inline constexpr Vector3f Vector3f::zAxis{0.0f, 0.0f, 1.0f};

inline Vector3f operator+(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline Vector3f operator-(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline Vector3f operator-(const Vector3f& v)
{
    return Vector3f(-v.x, -v.y, -v.z);
}
inline Vector3f operator*(const Vector3f& v, float s)
{
    return Vector3f(v.x * s, v.y * s, v.z * s);
}
inline Vector3f operator*(float s, const Vector3f& v)
{
    return Vector3f(v.x * s, v.y * s, v.z * s);
}
inline Vector3f operator/(const Vector3f& v, float s)
{
    return Vector3f(v.x / s, v.y / s, v.z / s);
}

// Component-wise product.
inline Vector3f Scale(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z);
}

inline float Dot(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

inline float SqrMagnitude(const Vector3f& v)
{
    return Dot(v, v);
}

inline float Magnitude(const Vector3f& v)
{
    return std::sqrt(Dot(v, v));
}

inline Vector3f Abs(const Vector3f& v)
{
    return Vector3f(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z));
}

inline Vector3f Min(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}

inline Vector3f Max(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}

// v / |v|; no guard against zero length.
inline Vector3f Normalize(const Vector3f& v)
{
    return v / Magnitude(v);
}

// v / |v| when |v| is above 1e-5, else the zero vector.
inline Vector3f NormalizeSafe(const Vector3f& v)
{
    const float length = Magnitude(v);
    if (length > Vector3f::epsilon)
        return v / length;
    return Vector3f::zero;
}

// a (1 - t) + b t, component-wise; t is not clamped.
inline Vector3f Lerp(const Vector3f& a, const Vector3f& b, float t)
{
    return a * (1.0f - t) + b * t;
}

// 1 / x per component, 0 where |x| is not above 1e-5.
inline Vector3f InverseSafe(const Vector3f& v)
{
    auto inverse = [](float value) { return std::fabs(value) > Vector3f::epsilon ? 1.0f / value : 0.0f; };
    return Vector3f(inverse(v.x), inverse(v.y), inverse(v.z));
}

// Moves current in a straight line towards target by at most maxDistanceDelta; reaches the
// target exactly when it is within range.
Vector3f MoveTowards(const Vector3f& current, const Vector3f& target, float maxDistanceDelta);

// Turns current towards target by at most maxRadiansDelta while its length moves towards the
// target's length by at most maxMagnitudeDelta. Falls back to MoveTowards for near-zero or
// nearly parallel vectors.
Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadiansDelta,
                       float maxMagnitudeDelta);

// Spherical interpolation of direction, linear interpolation of length; t is not clamped.
Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t);

// A unit vector perpendicular to n (n need not be unit length, but must not be zero).
Vector3f OrthoNormalVectorFast(const Vector3f& n);

// Makes u and v orthonormal in place (u keeps its direction), with fixed fallbacks for
// degenerate input.
void OrthoNormalize(Vector3f* u, Vector3f* v);
void OrthoNormalize(Vector3f* u, Vector3f* v, Vector3f* w);
