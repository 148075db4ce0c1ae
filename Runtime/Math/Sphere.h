// A sphere: center (Vector3f) and radius, four 32-bit floats in that order.
#pragma once
#include "Runtime/Math/Vector3.h"

class Sphere
{
public:
    Sphere() = default;
    Sphere(const Vector3f& center, float radius) : m_Center(center), m_Radius(radius) {}

    const Vector3f& GetCenter() const { return m_Center; }
    float GetRadius() const { return m_Radius; }
    void Set(const Vector3f& center, float radius)
    {
        m_Center = center;
        m_Radius = radius;
    }

private:
    Vector3f m_Center;
    float m_Radius = 0.0f;
};
