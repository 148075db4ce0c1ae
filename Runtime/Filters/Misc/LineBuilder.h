// Runtime/Filters/Misc/LineBuilder.h
// Camera-facing ribbons for the line and trail renderers. `Build3DLine` takes world positions to camera
// space, extrudes each one sideways (perpendicular to the eye ray and to the line) by half its width,
// and writes a left/right vertex pair per position into a vertex array laid out as the dynamic buffer
// lays out position, colour and uv (24 bytes): a triangle strip of 2n - 2 triangles. u runs from 0 at
// the first position to 1 at the last, v from 1 on the left edge to 0 on the right one. Colours come
// from a five-key gradient or from a start and an end colour. Pure computation, any thread.
#pragma once
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

#include <cmath>

// Colour keys at evenly spaced positions 0, 1/(N-1), ..., 1 of a line.
template <int N> struct Gradient
{
    ColorRGBA32 m_Keys[N];

    // `position` is 16.16 fixed point over the keys: the key index is position >> 16 and the weight
    // towards the next key (position >> 8) & 0xFF. A position at or past the last key gives the last key.
    ColorRGBA32 GetFixed(unsigned position) const
    {
        const unsigned key = position >> 16;
        if (key >= N - 1)
            return m_Keys[N - 1];
        return Lerp(m_Keys[key], m_Keys[key + 1], static_cast<int>((position >> 8) & 0xFF));
    }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        char name[] = "m_Color[0]";
        for (int i = 0; i < N; ++i)
        {
            name[8] = static_cast<char>('0' + i);
            transfer.Transfer(m_Keys[i], name);
        }
    }
    static const char* GetTypeString() { return "Gradient"; }
};

// What the builder reads and where it writes. The widths and colours are serialized inside the line
// renderer; the rest is set before each build.
struct LineParameters
{
    void* outVertices = nullptr;           // where the 2n vertices go
    MinMaxAABB* bounds = nullptr;          // grown by every input position
    const Gradient<5>* gradient = nullptr; // null: blend m_StartColor to m_EndColor
    ColorRGBA32 m_StartColor{255, 255, 255, 255};
    ColorRGBA32 m_EndColor{255, 255, 255, 255};
    Matrix4x4f cameraMatrix = Matrix4x4f::identity; // world to camera
    float startWidth = 1.0f;                        // full widths
    float endWidth = 1.0f;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(startWidth, "startWidth", kSimpleFieldFlag);
        transfer.Transfer(endWidth, "endWidth", kSimpleFieldFlag);
        transfer.Transfer(m_StartColor, "m_StartColor", kSimpleFieldFlag);
        transfer.Transfer(m_EndColor, "m_EndColor", kSimpleFieldFlag);
    }
    static const char* GetTypeString() { return "LineParameters"; }
};

// One vertex as the builder writes it.
struct LineVertex
{
    Vector3f position; // camera space
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(LineVertex) == 24, "the dynamic buffer's vertex, colour and uv layout");

// The sideways offset of a camera-space point on a line running along `direction`: the x and y of
// point x direction, normalised in 2-D and scaled by `halfWidth`; z is 0, so the ribbon faces the
// camera. A point on the eye ray through the line (no sideways direction) gets no offset.
inline Vector3f Calculate2DLineExtrusion(const Vector3f& point, const Vector3f& direction, float halfWidth)
{
    const Vector3f side = Cross(point, direction);
    const float length = std::sqrt(side.x * side.x + side.y * side.y);
    if (!(length > 0.0f))
        return Vector3f(0.0f, 0.0f, 0.0f);
    const float scale = halfWidth / length;
    return Vector3f(side.x * scale, side.y * scale, 0.0f);
}

// Writes 2 x count vertices at parameters.outVertices and grows *parameters.bounds by the positions.
// `count` is at least 2. Colours take the device's byte order (red and blue exchanged where the
// device needs it).
void Build3DLine(const LineParameters& parameters, const Vector3f* positions, int count);
