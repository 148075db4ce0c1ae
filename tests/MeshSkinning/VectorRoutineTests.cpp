// The vector routines: the skins read only what their arrays hold, the strided transform's dispatcher
// gives the reference loop's bytes for every channel combination, and the SSE skins and the composed
// skin give the portable results.
#include "Runtime/Filters/Deformation/Skinning.h"
#include "Runtime/Filters/Deformation/VectorSkinning.h"
#include "Runtime/Filters/Mesh/BoneInfluence.h"
#include "Runtime/Math/Quaternion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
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

namespace
{
// Deterministic values in -2 .. 2 (a small linear congruential generator).
struct Values
{
    uint32_t state = 12345;
    float Next()
    {
        state = state * 1664525u + 1013904223u;
        return (float)(state >> 8) / (float)(1u << 24) * 4.0f - 2.0f;
    }
};
} // namespace

#if QUELT_SKINNING_SSE
namespace
{
struct SkinRoutineCase
{
    const char* name;
    SkinRoutine portable, sse;
    int bones;
    bool normals;
    int words;
};
const SkinRoutineCase kSkinRoutineCases[] = {
    {"1", _s_SkinVertices_VFP, SseVectorRoutines::_s_SkinVertices_VFP, 1, true, 2},
    {"1 copy4", _s_SkinVertices_Copy4Ints_VFP, SseVectorRoutines::_s_SkinVertices_Copy4Ints_VFP, 1, true, 4},
    {"1 no normals", _s_SkinVertices_NoNormals_VFP, SseVectorRoutines::_s_SkinVertices_NoNormals_VFP, 1,
     false, 2},
    {"1 no normals copy4", _s_SkinVertices_NoNormals_Copy4Ints_VFP,
     SseVectorRoutines::_s_SkinVertices_NoNormals_Copy4Ints_VFP, 1, false, 4},
    {"2", _s_SkinVertices2Bones_VFP, SseVectorRoutines::_s_SkinVertices2Bones_VFP, 2, true, 2},
    {"2 copy4", _s_SkinVertices2Bones_Copy4Ints_VFP, SseVectorRoutines::_s_SkinVertices2Bones_Copy4Ints_VFP,
     2, true, 4},
    {"2 no normals", _s_SkinVertices2Bones_NoNormals_VFP,
     SseVectorRoutines::_s_SkinVertices2Bones_NoNormals_VFP, 2, false, 2},
    {"2 no normals copy4", _s_SkinVertices2Bones_NoNormals_Copy4Ints_VFP,
     SseVectorRoutines::_s_SkinVertices2Bones_NoNormals_Copy4Ints_VFP, 2, false, 4},
    {"4", _s_SkinVertices4Bones_VFP, SseVectorRoutines::_s_SkinVertices4Bones_VFP, 4, true, 2},
    {"4 copy4", _s_SkinVertices4Bones_Copy4Ints_VFP, SseVectorRoutines::_s_SkinVertices4Bones_Copy4Ints_VFP,
     4, true, 4},
    {"4 no normals", _s_SkinVertices4Bones_NoNormals_VFP,
     SseVectorRoutines::_s_SkinVertices4Bones_NoNormals_VFP, 4, false, 2},
    {"4 no normals copy4", _s_SkinVertices4Bones_NoNormals_Copy4Ints_VFP,
     SseVectorRoutines::_s_SkinVertices4Bones_NoNormals_Copy4Ints_VFP, 4, false, 4},
};
} // namespace

// Every SSE routine against its portable form: 11 vertices (two blocks of four and a tail of three),
// runs of vertices sharing an influence record (the kept matrix) between records that change, and
// in place as well as into another buffer. Tolerance: 1e-6 of the magnitude of the inputs (the SSE
// routines give the same bits here, the fused ones differ by rounding, bounded exactly in the next
// test); copied words bit for bit.
TEST(VectorSkinning, SseRoutinesGiveThePortableResults)
{
    const auto& cases = kSkinRoutineCases;
    constexpr int kVertices = 11, kBones = 5;
    Values values;
    Matrix4x4f skin[kBones];
    for (Matrix4x4f& m : skin)
        for (float& element : m.m_Data)
            element = values.Next();
    // Bones per vertex: 0 0 0 1 2 2 3 4 4 4 0 (and the trailing entry), weights changing with them.
    const int pattern[kVertices + 1] = {0, 0, 0, 1, 2, 2, 3, 4, 4, 4, 0, 0};
    std::vector<int32_t> one(pattern, pattern + kVertices + 1);
    std::vector<BoneInfluence2> two(kVertices + 1);
    std::vector<BoneInfluence> four(kVertices);
    for (int v = 0; v < kVertices; ++v)
    {
        const int b = pattern[v];
        const float w = 0.1f * (float)(b + 1);
        two[v] = {{w, 1 - w}, {b, (b + 1) % kBones}};
        four[v] = {{w, 0.5f - w, 0.25f, 0.25f}, {b, (b + 2) % kBones, (b + 3) % kBones, (b + 4) % kBones}};
    }
    // Every vector width: SSE, the fused pairs (AVX2, FMA3) and the quads (AVX-512) where the processor has
    // them.
    for (const int bits : {128, 256, 512})
    {
        SseVectorRoutines::LimitVectorWidth(bits);
        for (const auto& c : cases)
        {
            const void* influences = c.bones == 1   ? (const void*)one.data()
                                     : c.bones == 2 ? (const void*)two.data()
                                                    : (const void*)four.data();
            const int vertexBytes = 12 + (c.normals ? 12 : 0) + 4 * c.words;
            const int floats = vertexBytes / 4;
            std::vector<float> in(kVertices * floats);
            for (float& f : in)
                f = values.Next();
            std::vector<float> expected(in.size()), actual(in.size()), inPlace(in);
            const uint8_t* begin = reinterpret_cast<const uint8_t*>(in.data());
            const uint8_t* end = begin + kVertices * vertexBytes;
            c.portable(skin, begin, end, influences, reinterpret_cast<uint8_t*>(expected.data()));
            c.sse(skin, begin, end, influences, reinterpret_cast<uint8_t*>(actual.data()));
            uint8_t* own = reinterpret_cast<uint8_t*>(inPlace.data());
            c.sse(skin, own, own + kVertices * vertexBytes, influences, own);
            for (size_t i = 0; i < in.size(); ++i)
            {
                const bool copied = (int)(i % floats) >= floats - c.words;
                if (copied)
                {
                    EXPECT_EQ(std::memcmp(&actual[i], &in[i], 4), 0)
                        << c.name << " word " << i << ", " << bits << " bits";
                    EXPECT_EQ(std::memcmp(&inPlace[i], &in[i], 4), 0)
                        << c.name << " in place, word " << i << ", " << bits << " bits";
                }
                else
                {
                    // Inputs and matrix elements lie within 2: each result is a sum of at most 4 x 4 such
                    // terms.
                    EXPECT_NEAR(actual[i], expected[i], 1e-6f * 32)
                        << c.name << " float " << i << ", " << bits << " bits";
                    EXPECT_NEAR(inPlace[i], expected[i], 1e-6f * 32)
                        << c.name << " in place, float " << i << ", " << bits << " bits";
                }
            }
        }
    }
    SseVectorRoutines::LimitVectorWidth(512);
}

// The header's tolerance, value by value: random skins through every routine at every width, each
// skinned value within 2^-20 x A of the portable one (A the sum of the terms' magnitudes). Weights in
// 0 .. 1 that need not sum to 1, matrices and inputs in -2 .. 2 and 1000 times that, bone indices that
// jump and that repeat (the kept matrix: runs of three, and one of fourteen that covers whole pairs and
// blocks of four), 61 vertices (pairs and an odd last one). The largest error seen is recorded as a
// property of the test.
TEST(VectorSkinning, EveryRoutineStaysWithinTheStatedToleranceOfThePortableOne)
{
    constexpr int kVertices = 61, kBones = 7;
    Values values;
    auto unit = [&] { return (values.Next() + 2.0f) * 0.25f; };
    auto bone = [&] { return std::min(kBones - 1, (int)(unit() * kBones)); };
    double largest = 0;
    for (const float scale : {1.0f, 1000.0f})
    {
        Matrix4x4f skin[kBones];
        for (Matrix4x4f& m : skin)
            for (float& element : m.m_Data)
                element = values.Next() * scale;
        std::vector<int32_t> one(kVertices + 1);
        std::vector<BoneInfluence2> two(kVertices + 1);
        std::vector<BoneInfluence> four(kVertices);
        for (int v = 0; v < kVertices; ++v)
        {
            if (v > 0 && (v % 5 < 2 || (v >= 20 && v < 33)))
            {
                one[v] = one[v - 1];
                two[v] = two[v - 1];
                four[v] = four[v - 1];
                continue;
            }
            one[v] = bone();
            two[v] = {{unit(), unit()}, {bone(), bone()}};
            four[v] = {{unit(), unit(), unit(), unit()}, {bone(), bone(), bone(), bone()}};
        }
        one[kVertices] = 0;
        two[kVertices] = two[0];
        for (const int bits : {128, 256, 512})
        {
            SseVectorRoutines::LimitVectorWidth(bits);
            for (const auto& c : kSkinRoutineCases)
            {
                const void* influences = c.bones == 1   ? (const void*)one.data()
                                         : c.bones == 2 ? (const void*)two.data()
                                                        : (const void*)four.data();
                const int floats = 3 + (c.normals ? 3 : 0) + c.words;
                std::vector<float> in(kVertices * floats);
                for (float& f : in)
                    f = values.Next() * scale;
                std::vector<float> expected(in.size()), actual(in.size());
                const uint8_t* begin = reinterpret_cast<const uint8_t*>(in.data());
                const uint8_t* end = begin + in.size() * 4;
                c.portable(skin, begin, end, influences, reinterpret_cast<uint8_t*>(expected.data()));
                c.sse(skin, begin, end, influences, reinterpret_cast<uint8_t*>(actual.data()));
                for (int v = 0; v < kVertices; ++v)
                {
                    int bones[4] = {one[v], 0, 0, 0};
                    float weights[4] = {1, 0, 0, 0};
                    for (int k = 0; k < c.bones && c.bones > 1; ++k)
                    {
                        bones[k] = c.bones == 2 ? two[v].boneIndex[k] : four[v].boneIndex[k];
                        weights[k] = c.bones == 2 ? two[v].weight[k] : four[v].weight[k];
                    }
                    const float* vertex = &in[(size_t)v * floats];
                    for (int value = 0; value < (c.normals ? 6 : 3); ++value)
                    {
                        const bool point = value < 3;
                        const int row = value % 3;
                        const float* source = vertex + (point ? 0 : 3);
                        double magnitude = 0;
                        for (int j = 0; j < 4; ++j)
                        {
                            const double component = j < 3 ? std::fabs(source[j]) : (point ? 1.0 : 0.0);
                            for (int k = 0; k < c.bones; ++k)
                                magnitude += component * std::fabs(weights[k]) *
                                             std::fabs(skin[bones[k]].m_Data[j * 4 + row]);
                        }
                        const size_t i = (size_t)v * floats + value;
                        const double error = std::fabs((double)actual[i] - (double)expected[i]);
                        EXPECT_LE(error, std::ldexp(magnitude, -20))
                            << c.name << ", vertex " << v << " value " << value << ", " << bits
                            << " bits, scale " << scale;
                        if (magnitude > 0)
                            largest = std::max(largest, error / magnitude);
                    }
                }
            }
        }
    }
    SseVectorRoutines::LimitVectorWidth(512);
    std::ostringstream text;
    text << largest;
    RecordProperty("largest_error_over_magnitude", text.str());
}

#endif

// The whole skin (root x bone x bind pose composed, then the vector routine) against the reference
// composition and the portable routine, on general matrices, within the same tolerance.
TEST(VectorSkinning, ASkinThroughDeformMatchesTheReferenceCompositionAndThePortableRoutine)
{
    constexpr int kVertices = 9, kBones = 3;
    Values values;
    Matrix4x4f root, bones[kBones], bindPoses[kBones];
    for (float& element : root.m_Data)
        element = values.Next() * 0.5f;
    for (int b = 0; b < kBones; ++b)
        for (int k = 0; k < 16; ++k)
        {
            bones[b].m_Data[k] = values.Next() * 0.5f;
            bindPoses[b].m_Data[k] = values.Next() * 0.5f;
        }
    std::vector<BoneInfluence> influences(kVertices);
    for (int v = 0; v < kVertices; ++v)
        influences[v] = {{0.4f, 0.3f, 0.2f, 0.1f}, {v % kBones, (v + 1) % kBones, (v + 2) % kBones, 0}};
    std::vector<float> in(kVertices * 8);
    for (float& f : in)
        f = values.Next();
    Matrix4x4f skin[kBones];
    MultiplyMatrixArrayWithBase4x4REF(&root, bones, bindPoses, skin, kBones);
    std::vector<float> expected(in.size()), actual(in.size());
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(in.data());
    _s_SkinVertices4Bones_VFP(skin, begin, begin + in.size() * 4, influences.data(),
                              reinterpret_cast<uint8_t*>(expected.data()));
    SkinMeshInfo info;
    info.rootMatrix = root;
    info.boneMatrices = bones;
    info.bindPoses = bindPoses;
    info.boneCount = kBones;
    info.bonesPerVertex = 4;
    info.influences = influences.data();
    info.inVertices = in.data();
    info.outVertices = actual.data();
    info.inStride = info.outStride = 32;
    info.normalOffset = 12;
    info.copyOffset = 24;
    info.copySize = 8;
    info.skinNormals = true;
    info.vertexCount = kVertices;
    DeformSkinnedMesh(info);
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6f * 32) << "float " << i;
}
