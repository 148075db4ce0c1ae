// Two-component float vector: x, y as consecutive 32-bit floats (8 bytes); serialized as
// "Vector2f" with members "x", "y". Plain value type, safe on any thread.
#pragma once
#include <cmath>
#include <limits>

struct Vector2f
{
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2f() = default;
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}

    void Set(float inX, float inY)
    {
        x = inX;
        y = inY;
    }

    // Index 0 is x and any other index gives y; there is no range check.
    float operator[](int i) const { return i == 0 ? x : y; }
    float& operator[](int i) { return i == 0 ? x : y; }

    Vector2f& operator+=(const Vector2f& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    Vector2f& operator-=(const Vector2f& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    // s is a copy, so v *= v.x scales both components by the old x.
    Vector2f& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    // Division by zero is not caught: the components become infinite or NaN.
    Vector2f& operator/=(float s)
    {
        x /= s;
        y /= s;
        return *this;
    }

    // Exact comparison without a tolerance. A vector with a NaN component is not equal even to
    // itself, while 0 and -0 are equal.
    bool operator==(const Vector2f& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vector2f& v) const { return !(*this == v); }

    // Reading and writing can share this one template; the names and their order define the
    // serialized layout.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
    static const char* GetTypeString() { return "Vector2f"; }

    static const float epsilon;  // 1e-5
    static const float infinity; // +infinity
    // Vector2f is still incomplete inside its own body, so these constants are only declared here
    // and get their constexpr definitions below the struct.
    static const Vector2f infinityVec;
    static const Vector2f zero;
    static const Vector2f xAxis;
    static const Vector2f yAxis;
};

// Being inline, these definitions can be included by many source files without duplicate symbols.
// They are constant-initialized, so other static initializers can read them.
inline constexpr float Vector2f::epsilon = 0.00001f;
inline constexpr float Vector2f::infinity = std::numeric_limits<float>::infinity();
inline constexpr Vector2f Vector2f::infinityVec{std::numeric_limits<float>::infinity(),
                                                std::numeric_limits<float>::infinity()};
inline constexpr Vector2f Vector2f::zero{0.0f, 0.0f};
inline constexpr Vector2f Vector2f::xAxis{1.0f, 0.0f};
inline constexpr Vector2f Vector2f::yAxis{0.0f, 1.0f};

inline Vector2f operator+(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x + b.x, a.y + b.y);
}
inline Vector2f operator-(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x - b.x, a.y - b.y);
}
inline Vector2f operator-(const Vector2f& v)
{
    return Vector2f(-v.x, -v.y);
}
inline Vector2f operator*(const Vector2f& v, float s)
{
    return Vector2f(v.x * s, v.y * s);
}
inline Vector2f operator*(float s, const Vector2f& v)
{
    return Vector2f(v.x * s, v.y * s);
}
inline Vector2f operator/(const Vector2f& v, float s)
{
    return Vector2f(v.x / s, v.y / s);
}

// Component-wise product.
inline Vector2f Scale(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x * b.x, a.y * b.y);
}

// Zero for perpendicular vectors, negative when the angle between them is more than a right angle.
inline float Dot(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.x + a.y * b.y;
}

// Saves the square root when lengths are only compared. As a 32-bit float the square overflows to
// infinity for components beyond about 1.8e19.
inline float SqrMagnitude(const Vector2f& v)
{
    return Dot(v, v);
}

// Takes the root of the squared length, so (3, 4) gives sqrt(25) = 5, and the same overflow limit
// applies.
inline float Magnitude(const Vector2f& v)
{
    return std::sqrt(Dot(v, v));
}

// v / |v|; no guard against zero length.
inline Vector2f Normalize(const Vector2f& v)
{
    return v / Magnitude(v);
}

// a (1 - t) + b t, component-wise.
inline Vector2f Lerp(const Vector2f& a, const Vector2f& b, float t)
{
    // t is not clamped: t = 2 gives 2b - a. With finite input, t = 0 gives a and t = 1 gives b.
    return a * (1.0f - t) + b * t;
}
