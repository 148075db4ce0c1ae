// Scalar helpers shared by the vector, quaternion and matrix code: pi and angle units, the safe
// reciprocal, clamped steps, and the finiteness test and repair of values. All pure and inline. The
// one home of pi, of the degree and radian factors and of a vector's finiteness (a quaternion's is
// beside its type, Quaternion.h): code of every area uses these instead of a copy.
#pragma once
#include "Runtime/Math/Vector3.h"

#include <bit>
#include <cmath>
#include <cstdint>

// Pi in single precision (the float nearest to it).
constexpr float kPI = 3.1415927f;

// Angle factors for code that converts by one multiplication (x * factor), such as the particles'
// rotations. That rounds differently from Deg2Rad and Rad2Deg below in the last bit for about half of
// all angles: code keeps to the form its results were pinned with. The bits are pinned here too.
constexpr float kDegreesToRadians = kPI / 180.0f; // the float nearest to pi / 180
constexpr float kRadiansToDegrees = 180.0f / kPI;
static_assert(std::bit_cast<uint32_t>(kPI) == 0x40490FDBu);
static_assert(std::bit_cast<uint32_t>(kDegreesToRadians) == 0x3C8EFA35u);
static_assert(std::bit_cast<uint32_t>(kRadiansToDegrees) == 0x42652EE0u);

// Degrees to radians, evaluated as ((x / 360) * 2) * pi in single precision (this order is
// part of the contract: results must match bit for bit wherever angles are compared).
inline float Deg2Rad(float degrees)
{
    return ((degrees / 360.0f) * 2.0f) * kPI;
}

// Radians to degrees, evaluated as ((x * 0.5) / pi) * 360 in single precision.
inline float Rad2Deg(float radians)
{
    return ((radians * 0.5f) / kPI) * 360.0f;
}

// 1 / x, or 0 when |x| is not above 1e-5 (the vector epsilon).
inline float InverseSafe(float x)
{
    if (std::fabs(x) > 1e-5f)
        return 1.0f / x;
    return 0.0f;
}

// True when no component is NaN or infinite.
inline bool IsFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Turns NaN and infinities into 0; finite values (including -0) stay unchanged.
inline void MakeValidFloat(float& value)
{
    if (!std::isfinite(value))
        value = 0.0f;
}

// Steps from `from` towards `to` by at most maxDelta.
inline float ClampedMove(float from, float to, float maxDelta)
{
    const float delta = to - from;
    if (delta > 0.0f)
        return from + (delta < maxDelta ? delta : maxDelta);
    return from - (-delta < maxDelta ? -delta : maxDelta);
}
