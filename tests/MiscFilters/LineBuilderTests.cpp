// The ribbon builder: camera-space left/right pairs with widths, uv and colours along the line, the
// five-key gradient and the byte-wise blend it uses, the device's colour byte order, and a point whose
// line runs along the eye ray.
#include "Runtime/Filters/Misc/LineBuilder.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// World to camera for a camera at (10, 0, 0) looking along -x (camera space looks along -z): a world
// point p goes to (-p.z, p.y, p.x - 10).
Matrix4x4f CameraOnTheXAxis()
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 0) = 0.0f;
    m.Get(0, 2) = -1.0f;
    m.Get(2, 0) = 1.0f;
    m.Get(2, 2) = 0.0f;
    m.Get(2, 3) = -10.0f;
    return m;
}

struct Built
{
    std::vector<LineVertex> vertices;
    MinMaxAABB bounds;
};

Built Build(LineParameters parameters, const std::vector<Vector3f>& positions)
{
    Built built;
    built.vertices.resize(positions.size() * 2);
    parameters.outVertices = built.vertices.data();
    parameters.bounds = &built.bounds;
    Build3DLine(parameters, positions.data(), static_cast<int>(positions.size()));
    return built;
}

void ExpectVector(const Vector3f& v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-5f) << what;
    EXPECT_NEAR(v.y, y, 1e-5f) << what;
    EXPECT_NEAR(v.z, z, 1e-5f) << what;
}
} // namespace

TEST(LineBuilder, TwoPositionsSeenFromTheSideMakeAQuadOfTheStartAndEndWidths)
{
    LineParameters parameters;
    parameters.cameraMatrix = CameraOnTheXAxis();
    parameters.startWidth = 1.0f;
    parameters.endWidth = 3.0f;
    const Built built = Build(parameters, {Vector3f(0, 0, 0), Vector3f(0, 0, 10)});
    ASSERT_EQ(built.vertices.size(), 4u);
    // The line runs along camera x; the ribbon spreads along camera y by half the width each way.
    ExpectVector(built.vertices[0].position, 0, 0.5f, -10, "first left");
    ExpectVector(built.vertices[1].position, 0, -0.5f, -10, "first right");
    ExpectVector(built.vertices[2].position, -10, 1.5f, -10, "last left");
    ExpectVector(built.vertices[3].position, -10, -1.5f, -10, "last right");
    const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(built.vertices[i].uv.x, uv[i][0]) << i;
        EXPECT_EQ(built.vertices[i].uv.y, uv[i][1]) << i;
    }
    ExpectVector(built.bounds.m_Min, 0, 0, 0, "bounds min");
    ExpectVector(built.bounds.m_Max, 0, 0, 10, "bounds max");
}

TEST(LineBuilder, AZeroEndWidthCollapsesTheLastPairAndColoursBlendAlongTheLine)
{
    LineParameters parameters;
    parameters.cameraMatrix = CameraOnTheXAxis();
    parameters.startWidth = 1.0f;
    parameters.endWidth = 0.0f;
    parameters.m_StartColor = ColorRGBA32(255, 0, 0, 255);
    parameters.m_EndColor = ColorRGBA32(0, 0, 255, 0);
    const Built built = Build(parameters, {Vector3f(0, 0, 0), Vector3f(0, 0, 5), Vector3f(0, 0, 10)});
    ASSERT_EQ(built.vertices.size(), 6u);
    ExpectVector(built.vertices[4].position, -10, 0, -10, "last left");
    ExpectVector(built.vertices[5].position, -10, 0, -10, "last right");
    // Half way the width is 0.5 and the colour the float mean of the two, rounded to bytes.
    ExpectVector(built.vertices[2].position, -5, 0.25f, -10, "middle left");
    EXPECT_EQ(built.vertices[0].color, ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(built.vertices[2].color, ColorRGBA32(128, 0, 128, 128));
    EXPECT_EQ(built.vertices[5].color, ColorRGBA32(0, 0, 255, 0));
    EXPECT_EQ(built.vertices[2].uv.x, 0.5f);
}

TEST(LineBuilder, AGradientColoursByItsFiveKeysAndTheDeviceOrderSwapsRedAndBlue)
{
    Gradient<5> gradient;
    const ColorRGBA32 keys[5] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255),
                                 ColorRGBA32(0, 0, 255, 255), ColorRGBA32(255, 255, 255, 255),
                                 ColorRGBA32(0, 0, 0, 0)};
    std::copy(keys, keys + 5, gradient.m_Keys);
    LineParameters parameters;
    parameters.gradient = &gradient;
    parameters.cameraMatrix = CameraOnTheXAxis();
    const std::vector<Vector3f> positions = {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 0, 2),
                                             Vector3f(0, 0, 3), Vector3f(0, 0, 4)};
    const Built built = Build(parameters, positions);
    // Positions scale by 262143 (4 x 65536 - 1): the first lands on key 0, each later one at weight 255
    // of the interval before its key, so rising channels stop one step short.
    EXPECT_EQ(built.vertices[0].color, keys[0]);
    EXPECT_EQ(built.vertices[2].color, ColorRGBA32(0, 254, 0, 255));
    EXPECT_EQ(built.vertices[4].color, ColorRGBA32(0, 0, 254, 255));
    EXPECT_EQ(built.vertices[6].color, ColorRGBA32(254, 254, 255, 255));
    EXPECT_EQ(built.vertices[8].color, ColorRGBA32(0, 0, 0, 0));

    gGraphicsCaps.needsToSwizzleVertexColors = true;
    const Built swapped = Build(parameters, positions);
    gGraphicsCaps.needsToSwizzleVertexColors = false;
    EXPECT_EQ(swapped.vertices[0].color, ColorRGBA32(0, 0, 255, 255));
    EXPECT_EQ(swapped.vertices[4].color, ColorRGBA32(254, 0, 0, 255));
}

TEST(LineBuilder, GradientPositionsAndTheByteBlend)
{
    Gradient<5> gradient;
    for (int i = 0; i < 5; ++i)
        gradient.m_Keys[i] =
            ColorRGBA32(static_cast<uint8_t>(i * 60), 255, 0, static_cast<uint8_t>(255 - i * 60));
    const struct
    {
        unsigned position;
        ColorRGBA32 expected;
    } cases[] = {
        {0, ColorRGBA32(0, 255, 0, 255)},
        {0x10000, ColorRGBA32(60, 255, 0, 195)},
        // Weight 128 of the way from key 1 to key 2: 60 + 60 * 128 / 256, 195 - 60 * 128 / 256.
        {0x18000, ColorRGBA32(90, 255, 0, 165)},
        // Weight 255: a rising channel stops one step short, a falling one arrives.
        {0x3FFFF, ColorRGBA32(239, 255, 0, 15)},
        {0x40000, ColorRGBA32(240, 255, 0, 15)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gradient.GetFixed(c.position), c.expected) << std::hex << c.position;
    EXPECT_EQ(Lerp(ColorRGBA32(0, 255, 10, 20), ColorRGBA32(255, 0, 10, 21), 255),
              ColorRGBA32(254, 0, 10, 20));
}

TEST(LineBuilder, APointWhoseLineRunsAlongTheEyeRayGetsNoSidewaysOffset)
{
    // Seen from the origin down -z, a line straight away from the eye has no sideways direction.
    LineParameters parameters;
    const Built built = Build(parameters, {Vector3f(0, 0, -5), Vector3f(0, 0, -10)});
    for (const LineVertex& vertex : built.vertices)
    {
        EXPECT_EQ(vertex.position.x, 0.0f);
        EXPECT_EQ(vertex.position.y, 0.0f);
    }
}
