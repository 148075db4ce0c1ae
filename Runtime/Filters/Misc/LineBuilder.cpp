/*
 * Turns a polyline into camera-space vertex pairs, one pair per input position. For each position
 * it derives a direction, a half width and a colour, then writes the pair and grows the bounds.
 * The caller provides the bounds and room for twice the count of vertices; the gradient may be
 * null.
 */
#include "Runtime/Filters/Misc/LineBuilder.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <utility>

namespace
{
ColorRGBA32 BlendColors(const ColorRGBA32& start, const ColorRGBA32& end, float t)
{
    const ColorRGBAf from = start, to = end;
    return ColorRGBA32(from * (1.0f - t) + to * t);
}
} // namespace

void Build3DLine(const LineParameters& parameters, const Vector3f* positions, int count)
{
    const Matrix4x4f& camera = parameters.cameraMatrix;
    LineVertex* out = static_cast<LineVertex*>(parameters.outVertices);
    const bool swizzle = gGraphicsCaps.needsToSwizzleVertexColors;
    // Reads the second position and divides by count - 1 below, hence the minimum of two
    // positions.
    Vector3f direction = camera.MultiplyPoint3(positions[0]) - camera.MultiplyPoint3(positions[1]);
    const float last = static_cast<float>(count - 1);
    for (int i = 0; i < count; ++i)
    {
        const float t = static_cast<float>(i) / last;
        const Vector3f point = camera.MultiplyPoint3(positions[i]);
        // The last position has no successor, so it keeps the direction of the segment before it.
        if (i + 1 < count)
            direction = point - camera.MultiplyPoint3(positions[i + 1]);
        const float halfWidth = ((1.0f - t) * parameters.startWidth + t * parameters.endWidth) * 0.5f;
        const Vector3f extrusion = Calculate2DLineExtrusion(point, direction, halfWidth);

        ColorRGBA32 color = parameters.gradient != nullptr
                                ? parameters.gradient->GetFixed(static_cast<unsigned>(t * 262143.0f))
                                : BlendColors(parameters.m_StartColor, parameters.m_EndColor, t);
        if (swizzle)
            std::swap(color.r, color.b);

        out[0].position = Vector3f(point.x - extrusion.x, point.y - extrusion.y, point.z);
        out[0].color = color;
        out[0].uv = Vector2f(t, 1.0f);
        out[1].position = Vector3f(point.x + extrusion.x, point.y + extrusion.y, point.z);
        out[1].color = color;
        out[1].uv = Vector2f(t, 0.0f);
        out += 2;
        // The bounds take the untransformed input position, without the ribbon's width.
        parameters.bounds->Encapsulate(positions[i]);
    }
    parameters.bounds->Encapsulate(positions[count - 1]);
}
