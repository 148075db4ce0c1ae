// A plane: normal (a, b, c) and distance d, four 32-bit floats in that order. It holds the
// points p with Dot(normal, p) + d = 0; the positive side (where the sum is positive) is
// inside, as the frustum tests read it.
#pragma once
#include "Runtime/Math/Vector3.h"

class Plane
{
public:
    Vector3f normal;
    float distance = 0.0f;

    Plane() = default;
    Plane(const Vector3f& inNormal, float inDistance) : normal(inNormal), distance(inDistance) {}
    Plane(float a, float b, float c, float d) : normal(a, b, c), distance(d) {}

    void SetABCD(float a, float b, float c, float d)
    {
        normal.Set(a, b, c);
        distance = d;
    }
    const Vector3f& GetNormal() const { return normal; }

    // Dot(normal, p) + d: positive on the side the normal points to (distance in units of the
    // normal's length).
    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }

    // Divides the plane by the length of its normal (no guard against a zero normal).
    void Normalize()
    {
        const float inverseLength = 1.0f / Magnitude(normal);
        normal *= inverseLength;
        distance *= inverseLength;
    }
};
