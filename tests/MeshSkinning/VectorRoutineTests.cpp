// The vector routines in portable form: the skins read only what their arrays hold, and the strided
// transform's dispatcher gives the reference loop's bytes for every channel combination.
#include "Runtime/Filters/Deformation/VectorSkinning.h"
#include "Runtime/Math/Quaternion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace PortableVectorRoutines;

TEST(VectorSkinning, OneBoneReadsTheTrailingIndexAndNoFurther)
{
    Matrix4x4f skin[2];
    skin[0] = Matrix4x4f::identity;
    skin[1].SetTranslate(Vector3f(0, 10, 0));
    // Exactly sized heap blocks, so that a read past either end is caught by the address checker.
    const int vertices = 3, bytes = 32;
    std::unique_ptr<uint8_t[]> in(new uint8_t[vertices * bytes]);
    std::unique_ptr<uint8_t[]> out(new uint8_t[vertices * bytes]);
    std::unique_ptr<int32_t[]> bones(new int32_t[4]{0, 1, 0, 0});
    for (int v = 0; v < vertices; ++v)
    {
        const float vertex[8] = {(float)v, 0, 0, 0, 0, 1, 0.5f, 0.25f};
        std::memcpy(in.get() + v * bytes, vertex, bytes);
    }
    _s_SkinVertices_VFP(skin, in.get(), in.get() + vertices * bytes, bones.get(), out.get());
    float result[8];
    std::memcpy(result, out.get() + 2 * bytes, bytes);
    EXPECT_EQ(result[0], 2.0f);
    EXPECT_EQ(result[1], 0.0f) << "vertex 2 uses bone 0";
    std::memcpy(result, out.get() + bytes, bytes);
    EXPECT_EQ(result[1], 10.0f);
    EXPECT_EQ(result[6], 0.5f);
}

namespace
{
// Interleaved input: position, normal, colour, uv, uv2, tangent (60 bytes), with distinct values.
struct Interleaved
{
    float position[3];
    float normal[3];
    uint32_t color;
    float uv[2];
    float uv1[2];
    float tangent[4];
};
static_assert(sizeof(Interleaved) == 60, "no padding");

std::vector<Interleaved> Vertices(int count)
{
    std::vector<Interleaved> vertices(count);
    for (int i = 0; i < count; ++i)
        vertices[i] = {{(float)i, 1, 2}, {0, 1, 0},      0xFF0000FFu + (uint32_t)i,
                       {0.5f, (float)i}, {0.25f, 0.75f}, {1, 0, 0, i % 2 ? 1.f : -1.f}};
    return vertices;
}
} // namespace

TEST(StridedTransform, TheDispatcherMatchesTheReferenceLoopForEveryCombination)
{
    Matrix4x4f matrix;
    matrix.SetTRS(Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.5f), Vector3f(1, 1, 1));
    const std::vector<Interleaved> vertices = Vertices(5);
    const uint8_t* base = reinterpret_cast<const uint8_t*>(vertices.data());
    for (int mask = 0; mask < 32; ++mask)
    {
        const uint8_t* normals = (mask & 1) ? base + 12 : nullptr;
        const uint8_t* colors = (mask & 2) ? base + 24 : nullptr;
        const uint8_t* uv0 = (mask & 4) ? base + 28 : nullptr;
        const uint8_t* uv1 = (mask & 8) ? base + 36 : nullptr;
        const uint8_t* tangents = (mask & 16) ? base + 44 : nullptr;
        // The routines copy contiguous words: leave out combinations whose channels have a gap (the
        // dispatcher sends colour and uv2 without uv0 to the reference loop itself).
        std::vector<uint8_t> expected(5 * 60 + 16, 0xAB), actual(5 * 60 + 16, 0xAB);
        TransformVerticesStridedREF(base, normals, colors, uv0, uv1, tangents, expected.data(), matrix, 5,
                                    60);
        TransformVerticesStridedARM(base, normals, colors, uv0, uv1, tangents, actual.data(), matrix, 5, 60);
        EXPECT_EQ(expected, actual) << "channel mask " << mask;
    }
}

TEST(StridedTransform, FullVerticesAreSixtyBytesAndOnlyPositionsMove)
{
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(1, 2, 3));
    const std::vector<Interleaved> vertices = Vertices(2);
    const uint8_t* base = reinterpret_cast<const uint8_t*>(vertices.data());
    std::vector<Interleaved> out(2);
    _s_TransformVertices_Strided_XYZNT_5_VFP(base, base + 120, base + 24, &matrix,
                                             reinterpret_cast<uint8_t*>(out.data()), 60, base + 44);
    EXPECT_EQ(out[1].position[0], 2.0f);
    EXPECT_EQ(out[1].position[2], 5.0f);
    EXPECT_EQ(out[1].normal[1], 1.0f);
    EXPECT_EQ(out[1].color, vertices[1].color);
    EXPECT_EQ(out[1].uv[1], 1.0f);
    EXPECT_EQ(out[1].tangent[0], 1.0f);
    EXPECT_EQ(out[1].tangent[3], 1.0f);

    // Tangents without normals: position, the copied channels, the tangent.
    uint8_t packed[2 * 36];
    TransformVerticesStridedARM(base, nullptr, nullptr, base + 28, nullptr, base + 44, packed, matrix, 2, 60);
    float tangent[4];
    std::memcpy(tangent, packed + 36 + 20, 16);
    EXPECT_EQ(tangent[3], 1.0f);

    uint8_t untouched[4] = {1, 2, 3, 4};
    TransformVerticesStridedARM(base, base + 12, nullptr, nullptr, nullptr, nullptr, untouched, matrix, 0,
                                60);
    TransformVerticesStridedREF(base, base + 12, nullptr, nullptr, nullptr, nullptr, untouched, matrix, 0,
                                60);
    EXPECT_EQ(untouched[0], 1);
}
