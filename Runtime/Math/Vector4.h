// Four-component float vector: x, y, z, w as consecutive 32-bit floats (16 bytes); serialized
// as "Vector4f" with members "x", "y", "z", "w". Plain value type, safe on any thread.
#pragma once
#include <cmath>

#include "Runtime/Math/MathTransfer.h"
#include "Runtime/Math/Vector3.h"

// Plain arithmetic over four equal components: w is added, scaled and dotted just like x, y and z,
// with no homogeneous divide.
struct Vector4f
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector4f() = default;
    constexpr Vector4f(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    constexpr Vector4f(const Vector3f& v, float inW) : x(v.x), y(v.y), z(v.z), w(inW) {}

    void Set(float inX, float inY, float inZ, float inW)
    {
        x = inX;
        y = inY;
        z = inZ;
        w = inW;
    }

    // The index is not range-checked: anything other than 0, 1 or 2 selects w, so 3, 7 and -1 all
    // reach the same component.
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

    // Exact float comparison with no tolerance: 0.0f equals -0.0f, and a vector holding a NaN is
    // unequal even to itself.
    bool operator==(const Vector4f& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const Vector4f& v) const { return !(*this == v); }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        MathTransfer::NodeFlags(transfer, MathTransfer::kValueTypeNodeFlag);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
    static const char* GetTypeString() { return "Vector4f"; }
};

inline Vector4f operator+(const Vector4f& a, const Vector4f& b)
{
    return Vector4f(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline Vector4f operator-(const Vector4f& a, const Vector4f& b)
{
    return Vector4f(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline Vector4f operator*(const Vector4f& v, float s)
{
    return Vector4f(v.x * s, v.y * s, v.z * s, v.w * s);
}

inline float Dot(const Vector4f& a, const Vector4f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// Blends each component as a * (1 - t) + b * t, without clamping t. For components 2 and 6, t =
// 0.25 gives 1.5 + 1.5 = 3, while t = 1.5 extrapolates to -1 + 9 = 8.
inline Vector4f Lerp(const Vector4f& a, const Vector4f& b, float t)
{
    return a * (1.0f - t) + b * t;
}
