// A ray: origin and direction (two Vector3f, 24 bytes, in that order). The direction need not
// be unit length; distances along the ray are in units of the direction.
#pragma once
#include "Runtime/Math/Vector3.h"

class Ray
{
public:
    Ray() = default;
    Ray(const Vector3f& origin, const Vector3f& direction) : m_Origin(origin), m_Direction(direction) {}

    const Vector3f& GetOrigin() const { return m_Origin; }
    const Vector3f& GetDirection() const { return m_Direction; }
    void SetOrigin(const Vector3f& origin) { m_Origin = origin; }
    void SetDirection(const Vector3f& direction) { m_Direction = direction; }

    // origin + direction x t.
    Vector3f GetPoint(float t) const { return m_Origin + m_Direction * t; }

private:
    Vector3f m_Origin;
    Vector3f m_Direction;
};
