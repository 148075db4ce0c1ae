/*
 * Maps draws from the caller's generator to directions, points and rotations. The circle and
 * sphere points first take a unit direction, then scale it by one more draw.
 */
#include "Runtime/Math/RandomDirections.h"

#include "Runtime/Math/FloatConversion.h"

#include <cmath>

Vector2f RandomUnitVector2(Rand& rand)
{
    const float angle = RangedRandom(rand, 0.0f, 2.0f * kPI);
    return Vector2f(std::cos(angle), std::sin(angle));
}

Vector2f RandomPointInsideUnitCircle(Rand& rand)
{
    const Vector2f direction = RandomUnitVector2(rand);
    // The square root keeps the density even by area: a draw of 0.25 gives radius 0.5, whose
    // circle holds a quarter of the area.
    const float radius = std::pow(RangedRandom(rand, 0.0f, 1.0f), 0.5f);
    return Vector2f(direction.x * radius, direction.y * radius);
}

Vector3f RandomUnitVector(Rand& rand)
{
    // Bands of equal height on a sphere have equal area, so z can be drawn directly.
    const float z = RangedRandom(rand, -1.0f, 1.0f);
    const float angle = RangedRandom(rand, 0.0f, 2.0f * kPI);
    const float radius = std::sqrt(1.0f - z * z);
    return Vector3f(radius * std::cos(angle), radius * std::sin(angle), z);
}

Vector3f RandomPointInsideUnitSphere(Rand& rand)
{
    const Vector3f direction = RandomUnitVector(rand);
    const float scale = std::pow(rand.GetFloat(), 0.33333334f);
    return direction * scale;
}

Quaternionf RandomQuaternion(Rand& rand)
{
    Quaternionf q;
    // Separate statements fix the draw order; constructor arguments in parentheses would have no
    // specified evaluation order.
    q.x = RangedRandom(rand, -1.0f, 1.0f);
    q.y = RangedRandom(rand, -1.0f, 1.0f);
    q.z = RangedRandom(rand, -1.0f, 1.0f);
    q.w = RangedRandom(rand, -1.0f, 1.0f);
    q = NormalizeSafe(q);
    // Negating all four components keeps the rotation and makes w non-negative.
    if (q.w < 0.0f)
        q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
    return q;
}
