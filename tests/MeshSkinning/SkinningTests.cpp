// Deforming a two-bone mesh on the CPU: positions, normals and tangents against values worked out by
// hand, the copied channels, the bounds, the layouts the vector routines take, and the refusals.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Deformation/Skinning.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// Bone 0 stays put; bone 1 is turned 90 degrees about z and raised by 2. Bind poses are identities.
struct TwoBones
{
    Matrix4x4f bones[2];
    Matrix4x4f bindPoses[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    TwoBones()
    {
        bones[0] = Matrix4x4f::identity;
        const float turned[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1};
        bones[1] = Matrix4x4f(turned);
    }
};

// Interleaved vertices: position, normal, uv (32 bytes, the layout the vector routines take).
struct Vertex
{
    float position[3];
    float normal[3];
    float uv[2];
};
static_assert(sizeof(Vertex) == 32, "packed");

// The same with a tangent after the uv (48 bytes).
struct TangentVertex
{
    Vertex base;
    float tangent[4];
};

std::unique_ptr<Mesh, void (*)(Mesh*)> SkinnedMesh(const std::vector<BoneInfluence>& skin)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
    std::vector<Vector3f> positions(skin.size(), Vector3f(1, 0, 0));
    mesh->SetVertices(positions.data(), (unsigned)positions.size());
    mesh->SetBoneWeights(skin.data(), (int)skin.size());
    return {mesh, [](Mesh* m) { DestroySingleObject(m); }};
}

BoneInfluence Weights(float w0, int b0, float w1, int b1, float w2 = 0, int b2 = 0, float w3 = 0, int b3 = 0)
{
    BoneInfluence influence;
    const float w[4] = {w0, w1, w2, w3};
    const int b[4] = {b0, b1, b2, b3};
    for (int k = 0; k < 4; ++k)
    {
        influence.weight[k] = w[k];
        influence.boneIndex[k] = b[k];
    }
    return influence;
}

SkinMeshInfo Info(const TwoBones& bones, const void* influences, int bonesPerVertex, const void* in,
                  void* out, int count, int stride)
{
    SkinMeshInfo info;
    info.rootMatrix = Matrix4x4f::identity;
    info.boneMatrices = bones.bones;
    info.bindPoses = bones.bindPoses;
    info.boneCount = 2;
    info.bonesPerVertex = bonesPerVertex;
    info.influences = influences;
    info.inVertices = in;
    info.outVertices = out;
    info.inStride = info.outStride = stride;
    info.normalOffset = 12;
    info.copyOffset = 24;
    info.copySize = 8;
    info.tangentOffset = 32;
    info.skinNormals = true;
    info.vertexCount = count;
    return info;
}

Vertex MakeVertex()
{
    Vertex v = {{1, 0, 0}, {1, 0, 0}, {0.25f, 0.75f}};
    return v;
}

void ExpectVector(const float* actual, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(actual[0], x, 1e-6f) << what;
    EXPECT_NEAR(actual[1], y, 1e-6f) << what;
    EXPECT_NEAR(actual[2], z, 1e-6f) << what;
}
} // namespace

TEST(Skinning, TwoBonesGiveTheHandComputedPositionsForEveryBoneCount)
{
    const TwoBones bones;
    // Vertex 0 follows bone 1 only; vertex 1 is shared half and half.
    auto mesh = SkinnedMesh({Weights(1, 1, 0, 0), Weights(0.5f, 0, 0.5f, 1)});
    const struct
    {
        int bonesPerVertex;
        float shared[3]; // where the shared vertex lands
    } cases[] = {
        {1, {1, 0, 0}}, // one bone: only its first bone (0) counts
        {2, {0.5f, 1.5f, 0}},
        {4, {0.5f, 1.5f, 0}},
    };
    for (const auto& c : cases)
    {
        for (bool bounds : {false, true})
        {
            const Vertex in[2] = {MakeVertex(), MakeVertex()};
            Vertex out[2];
            std::memset(out, 0, sizeof(out));
            AABB box;
            SkinMeshInfo info =
                Info(bones, mesh->GetSkinInfluence(c.bonesPerVertex), c.bonesPerVertex, in, out, 2, 32);
            info.outBounds = bounds ? &box : nullptr;
            DeformSkinnedMesh(info);
            ExpectVector(out[0].position, 0, 3, 0, "the turned and raised vertex");
            ExpectVector(out[0].normal, 0, 1, 0, "its normal turns but does not move");
            ExpectVector(out[1].position, c.shared[0], c.shared[1], c.shared[2], "the shared vertex");
            EXPECT_EQ(std::memcmp(out[1].uv, in[1].uv, 8), 0) << "the uv words are copied bit for bit";
            if (bounds)
            {
                EXPECT_NEAR(box.GetCenter().y, (3 + c.shared[1]) / 2, 1e-6f);
                EXPECT_NEAR(box.GetExtent().y, (3 - c.shared[1]) / 2, 1e-6f);
            }
        }
    }
}

TEST(Skinning, BlendedNormalsAreWrittenAsTheyComeOut)
{
    const TwoBones bones;
    const BoneInfluence skin[] = {Weights(0.5f, 0, 0.5f, 1, 0, 0, 0, 0)};
    const Vertex in[1] = {MakeVertex()};
    Vertex out[1];
    DeformSkinnedMesh(Info(bones, skin, 4, in, out, 1, 32));
    ExpectVector(out[0].normal, 0.5f, 0.5f, 0, "half of each bone's normal");
    EXPECT_NEAR(std::sqrt(0.5f), std::hypot(out[0].normal[0], out[0].normal[1]), 1e-6f);
}

TEST(Skinning, RootMatrixAndBindPosesComposeAsRootTimesBoneTimesBindPose)
{
    TwoBones bones;
    bones.bindPoses[1].SetTranslate(Vector3f(0, -1, 0));
    const BoneInfluence skin[] = {Weights(1, 1, 0, 0)};
    const Vertex in[1] = {MakeVertex()};
    Vertex out[1];
    SkinMeshInfo info = Info(bones, skin, 4, in, out, 1, 32);
    info.rootMatrix.SetTranslate(Vector3f(0, 0, 5));
    DeformSkinnedMesh(info);
    // Bind pose first: (1, -1, 0); turned: (1, 1, 0); raised: (1, 3, 0); root: (1, 3, 5).
    ExpectVector(out[0].position, 1, 3, 5, "composed");
}

TEST(Skinning, OtherLayoutsTakeTheGeneralLoop)
{
    const TwoBones bones;
    const BoneInfluence skin[] = {Weights(1, 1, 0, 0)};
    // A three-word block (colour and uv) after the normal: no vector routine copies three words.
    float in[9] = {1, 0, 0, 1, 0, 0, 0, 0, 0};
    const UInt32 words[3] = {0x11223344u, 0x3F800000u, 0xDEADBEEFu};
    std::memcpy(in + 6, words, 12);
    float out[9] = {};
    SkinMeshInfo info = Info(bones, skin, 4, nullptr, nullptr, 1, 36);
    info.inVertices = in;
    info.outVertices = out;
    info.copySize = 12;
    DeformSkinnedMesh(info);
    ExpectVector(out, 0, 3, 0, "position");
    EXPECT_EQ(std::memcmp(out + 6, words, 12), 0);
}

TEST(Skinning, TangentsTurnWithNormalsAndKeepTheirW)
{
    const TwoBones bones;
    const BoneInfluence skin[] = {Weights(1, 1, 0, 0)};
    TangentVertex in[1] = {{MakeVertex(), {0, 1, 0, -1}}};
    TangentVertex out[1];
    std::memset(out, 0x7F, sizeof(out));
    SkinMeshInfo info = Info(bones, skin, 4, in, out, 1, sizeof(TangentVertex));
    info.skinTangents = true;
    DeformSkinnedMesh(info);
    ExpectVector(out[0].tangent, -1, 0, 0, "tangent");
    EXPECT_EQ(out[0].tangent[3], -1.0f);
    ExpectVector(out[0].base.normal, 0, 1, 0, "normal");

    // Asked for tangents without normals: positions only; the tangent bytes stay untouched.
    std::memset(out, 0x7F, sizeof(out));
    info.skinNormals = false;
    info.copyOffset = 12;
    info.copySize = 20; // normal and uv copied as they are
    DeformSkinnedMesh(info);
    ExpectVector(out[0].base.position, 0, 3, 0, "position");
    ExpectVector(out[0].base.normal, 1, 0, 0, "copied normal");
    UInt32 untouched;
    std::memcpy(&untouched, out[0].tangent, 4);
    EXPECT_EQ(untouched, 0x7F7F7F7Fu);
}

TEST(Skinning, RefusedInputWritesNothing)
{
    const TwoBones bones;
    const BoneInfluence outside[] = {Weights(1, 0, 0, 2)};
    const BoneInfluence2 negative[] = {{{1, 0}, {-1, 0}}};
    const SInt32 oneBone[] = {0, 5}; // the trailing entry is read too
    const struct
    {
        const char* name;
        const void* influences;
        int bonesPerVertex;
        int boneCount;
        const char* message; // null: nothing logged
    } cases[] = {
        {"a bone beyond the bone count", outside, 4, 2,
         "Skinning refused: a bone index lies outside the 2 bones"},
        {"a negative bone", negative, 2, 2, "Skinning refused: a bone index lies outside the 2 bones"},
        {"a trailing one-bone entry beyond", oneBone, 1, 2,
         "Skinning refused: a bone index lies outside the 2 bones"},
        {"no bones", outside, 4, 0, "Skinning refused: the mesh has bone weights but no bones"},
        {"three bones per vertex", outside, 3, 2, nullptr},
    };
    for (const auto& c : cases)
    {
        const Vertex in[1] = {MakeVertex()};
        Vertex out[1];
        std::memset(out, 0, sizeof(out));
        SkinMeshInfo info = Info(bones, c.influences, c.bonesPerVertex, in, out, 1, 32);
        info.boneCount = c.boneCount;
        LogCapture log;
        DeformSkinnedMesh(info);
        EXPECT_EQ(out[0].position[1], 0.0f) << c.name;
        if (c.message)
            EXPECT_TRUE(log.Contains(c.message)) << c.name;
        else
            EXPECT_EQ(log.Size(), 0u) << c.name;
    }
}

// The bounds of the vector route (grown in the same pass, or from the written positions) equal those of the
// per-vertex loop (taken when the output is a buffer object's mapping), also with a position that is not a
// number, whose effect depends on where it lies in the order, and with an odd last vertex.
TEST(Skinning, BoundsAfterTheVectorRoutineEqualThoseOfThePerVertexLoop)
{
    const TwoBones bones;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* name;
        int nanAt; // -1: none
        int vertices;
    } cases[] = {{"finite", -1, 10},
                 {"not a number in a block of four", 5, 10},
                 {"not a number last in a block of four", 7, 10},
                 {"not a number in the tail", 8, 10},
                 {"finite, an odd last vertex", -1, 11},
                 {"not a number in an odd last vertex", 10, 11}};
    for (const auto& c : cases)
    {
        std::vector<Vertex> in(c.vertices, MakeVertex());
        std::vector<BoneInfluence> skin(in.size());
        for (size_t v = 0; v < in.size(); ++v)
        {
            in[v].position[0] = (float)v - 4.5f;
            in[v].position[2] = (float)(v % 3);
            skin[v] = Weights(0.25f * (float)(v % 5), 1, 1 - 0.25f * (float)(v % 5), 0);
        }
        if (c.nanAt >= 0)
            in[c.nanAt].position[1] = nan;
        for (int bonesPerVertex : {1, 4})
        {
            auto mesh = SkinnedMesh(skin);
            std::vector<Vertex> out(in.size()), loopOut(in.size());
            AABB vectorBox, loopBox;
            SkinMeshInfo info = Info(bones, bonesPerVertex == 1 ? mesh->GetSkinInfluence(1) : skin.data(),
                                     bonesPerVertex, in.data(), out.data(), (int)in.size(), 32);
            info.outBounds = &vectorBox;
            DeformSkinnedMesh(info);
            info.outVertices = loopOut.data();
            info.outBounds = &loopBox;
            info.outputIsVBO = true;
            DeformSkinnedMesh(info);
            EXPECT_EQ(std::memcmp(out.data(), loopOut.data(), out.size() * sizeof(Vertex)), 0)
                << c.name << ", " << bonesPerVertex << " bones";
            for (int axis = 0; axis < 3; ++axis)
            {
                const float centers[2] = {vectorBox.GetCenter()[axis], loopBox.GetCenter()[axis]};
                const float extents[2] = {vectorBox.GetExtent()[axis], loopBox.GetExtent()[axis]};
                EXPECT_EQ(std::memcmp(&centers[0], &centers[1], 4), 0) << c.name << " axis " << axis;
                EXPECT_EQ(std::memcmp(&extents[0], &extents[1], 4), 0) << c.name << " axis " << axis;
            }
        }
    }
}

// A bone index out of range anywhere in a longer mesh (in a block of four indices or in the tail the
// range check walks one by one) refuses the whole mesh.
TEST(Skinning, AnIndexOutOfRangeAnywhereRefusesTheMesh)
{
    const TwoBones bones;
    constexpr int kVertices = 9;
    for (int bonesPerVertex : {1, 2, 4})
        for (int at : {0, 3, 5, 8, 9})
            for (SInt32 bad : {-1, 2})
            {
                if (at == kVertices && bonesPerVertex != 1)
                    continue; // only the one-bone form has a trailing entry
                std::vector<SInt32> one(kVertices + 1, 1);
                std::vector<BoneInfluence2> two(kVertices, BoneInfluence2{{0.5f, 0.5f}, {0, 1}});
                std::vector<BoneInfluence> four(kVertices, Weights(0.5f, 0, 0.5f, 1));
                one[at] = bad;
                if (at < kVertices)
                {
                    two[at].boneIndex[1] = bad;
                    four[at].boneIndex[3] = bad;
                }
                const void* influences = bonesPerVertex == 1   ? (const void*)one.data()
                                         : bonesPerVertex == 2 ? (const void*)two.data()
                                                               : (const void*)four.data();
                std::vector<Vertex> in(kVertices, MakeVertex()), out(kVertices);
                std::memset(out.data(), 0, out.size() * sizeof(Vertex));
                LogCapture log;
                DeformSkinnedMesh(
                    Info(bones, influences, bonesPerVertex, in.data(), out.data(), kVertices, 32));
                EXPECT_TRUE(log.Contains("Skinning refused: a bone index lies outside the 2 bones"))
                    << bonesPerVertex << " bones, index " << bad << " at " << at;
                EXPECT_EQ(out[0].position[0], 0.0f);
            }
}
