// The bit-packed vectors and the compressed form of a mesh's geometry, value by value.
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Filters/Mesh/PackedVectors.h"
#include "tests/Mesh/MeshTestSupport.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(PackedFloatVector, QuantisesOverTheRangeLowBitsFirst)
{
    const float values[] = {0, 1, 0.5f};
    PackedFloatVector packed;
    packed.PackFloats(values, 3, 2, false);
    EXPECT_EQ(packed.m_Range, 1.0f);
    EXPECT_EQ(packed.m_Start, 0.0f);
    EXPECT_EQ(packed.m_BitSize, 2);
    ASSERT_EQ(packed.m_Data.size(), 1u);
    // Two bits give the steps 0 to 3 over the range 0 to 1, and 0.5 * 3 = 1.5 is cut to 1. The
    // first value goes into the lowest bits: 0 + (3 << 2) + (1 << 4) = 28 = 0x1C.
    EXPECT_EQ(packed.m_Data[0], 0x1C) << "0, 3 and 1 in two bits each";
    float out[3];
    packed.UnpackFloats(out, 0);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 1.0f);
    // 0.5 was stored as step 1 of 3 and returns as a third, the price of so few bits.
    EXPECT_FLOAT_EQ(out[2], 1.0f / 3.0f);
    // Reads a single item beginning at item 1. out[0] held 0 before, so the 1 must come from this
    // call.
    packed.UnpackFloats(out, 1, 1);
    EXPECT_EQ(out[0], 1.0f);
}

TEST(PackedFloatVector, EqualValuesNeedNoBitsWhenAdjusted)
{
    const float values[] = {2.5f, 2.5f, 2.5f};
    for (bool adjust : {true, false})
    {
        PackedFloatVector packed;
        packed.PackFloats(values, 3, 8, adjust);
        // With a range of zero, scaling by it would divide by zero. The values must then come back
        // from the start value alone.
        EXPECT_EQ(packed.m_Range, 0.0f);
        // Adjusting drops the bits that a small range does not need, here all of them. Without it
        // the 8 bits per item are kept, although they carry nothing.
        EXPECT_EQ(packed.m_BitSize, adjust ? 0 : 8);
        EXPECT_EQ(packed.m_Data.empty(), adjust);
        float out[3];
        packed.UnpackFloats(out, 0);
        for (float v : out)
            EXPECT_EQ(v, 2.5f);
    }
    // A range of 2^-20 would ask for 16 - 20 bits: the size stays within 0..32.
    const float tiny[] = {0, 1.0f / (1 << 20)};
    PackedFloatVector packed;
    packed.PackFloats(tiny, 2, 16, true);
    EXPECT_EQ(packed.m_BitSize, 0);
    float out[2];
    packed.UnpackFloats(out, 0);
    // With no bits left the second value falls back to the start of the range, an error of 2^-20.
    EXPECT_EQ(out[1], 0.0f);
}

// The width follows from the largest value: 5 needs 3 bits, 8 needs 4, and a vector of zeros needs
// none and stores no bytes. The case with 32 bits guards the upper end, where shifting a 32-bit
// word by its full width is undefined.
TEST(PackedIntVector, UsesJustTheBitsOfTheLargestValue)
{
    const struct
    {
        std::vector<uint32_t> values;
        int bits;
    } cases[] = {{{0, 0, 0}, 0}, {{5}, 3}, {{8}, 4}, {{1u << 24}, 25}, {{0xFFFFFFFFu, 7}, 32}};
    for (const auto& c : cases)
    {
        PackedIntVector packed;
        packed.PackInts(c.values.data(), (int)c.values.size());
        EXPECT_EQ(packed.m_BitSize, c.bits);
        // The bits are rounded up to whole bytes: one value of 25 bits takes (25 + 7) / 8 = 4.
        EXPECT_EQ(packed.m_Data.size(), (c.values.size() * c.bits + 7) / 8);
        std::vector<uint32_t> out(c.values.size());
        packed.UnpackInts(out.data());
        EXPECT_EQ(out, c.values);
    }
}

// Each quaternion takes 32 bits: three for the flag, then 9, 10 and 10 for the three smaller
// components. The largest is left out and rebuilt from the unit length.
TEST(PackedQuatVector, StoresTheLargestComponentByFlag)
{
    const Quaternionf quaternions[] = {Quaternionf(0, 0, 0, -1), Quaternionf(0.5f, 0.5f, 0.5f, 0.5f)};
    PackedQuatVector packed;
    packed.PackQuats(quaternions, 2);
    ASSERT_EQ(packed.m_Data.size(), 8u);
    uint32_t words[2];
    std::memcpy(words, packed.m_Data.data(), 8);
    // The flag 7 is index 3, for w, plus 4 for its negative sign. The zeros lie in the middle of
    // -1 to 1: 0.5 * 511 is cut to 255 and 0.5 * 1023 to 511.
    EXPECT_EQ(words[0], 7u | (255u << 3) | (511u << 12) | (511u << 22));
    EXPECT_EQ(words[1] & 7u, 0u) << "ties keep the lower index";
    Quaternionf out[2];
    packed.UnpackQuats(out);
    // No step falls exactly on zero: 255 / 511 * 2 - 1 is about -0.0020, and 511 / 1023 * 2 - 1
    // about -0.0010 for the wider fields.
    EXPECT_NEAR(out[0].x, -0.0020f, 0.00005f);
    EXPECT_NEAR(out[0].y, -0.0010f, 0.00005f);
    EXPECT_NEAR(out[0].z, -0.0010f, 0.00005f);
    EXPECT_NEAR(out[0].w, -1.0f, 1e-5f);
    EXPECT_NEAR(out[1].x, 0.5f, 0.002f);
    EXPECT_NEAR(out[1].w, 0.5f, 0.002f);
}

TEST(PackedVectors, RecordsThatClaimMoreThanTheirBytesAreMalformed)
{
    PackedFloatVector floats;
    // Three items of 8 bits need 3 bytes, so 2 are too few and 3 are just enough.
    floats.m_NumItems = 3;
    floats.m_BitSize = 8;
    floats.m_Data.resize(2);
    EXPECT_FALSE(floats.IsWellFormed());
    floats.m_Data.resize(3);
    EXPECT_TRUE(floats.IsWellFormed());
    // More than 32 bits per item is refused whatever the amount of data, as an item is unpacked
    // into 32 bits.
    floats.m_BitSize = 33;
    EXPECT_FALSE(floats.IsWellFormed());

    PackedIntVector ints;
    ints.m_NumItems = kMaxPackedItems + 1; // bit size 0 needs no bytes, but no mesh is that large
    EXPECT_FALSE(ints.IsWellFormed());
    PackedQuatVector quats;
    quats.m_NumItems = 2;
    // Two quaternions need 8 bytes, one more than there are.
    quats.m_Data.resize(7);
    EXPECT_FALSE(quats.IsWellFormed());
}

namespace
{
BoneInfluence Influence(float w0, float w1, float w2, float w3)
{
    BoneInfluence influence;
    const float weights[] = {w0, w1, w2, w3};
    for (int k = 0; k < 4; ++k)
    {
        influence.weight[k] = weights[k];
        // Bones 10 to 13 are never 0, so a bone that was stored can be told from a place filled in
        // with 0 on decoding.
        influence.boneIndex[k] = 10 + k;
    }
    return influence;
}
} // namespace

TEST(CompressedMesh, SkinWeightsTravelInThirtyFirsts)
{
    // The weights of a vertex add up to 31 and storing stops once that sum is reached. For 0.4,
    // 0.3, 0.2 and 0.1 these are 12, 9 and 6; the fourth is not stored, as it is the rest, 31 - 27
    // = 4, but its bone is. Two halves become 15 and 16. A vertex without any weight is given
    // wholly to its first bone.
    const struct
    {
        BoneInfluence in;
        std::vector<uint32_t> stored;
        int storedBones;
        float decoded[4];
        int decodedBones[4];
    } cases[] = {
        {Influence(1, 0, 0, 0), {31}, 1, {1, 0, 0, 0}, {10, 0, 0, 0}},
        {Influence(0.5f, 0.5f, 0, 0), {15, 16}, 2, {15 / 31.0f, 16 / 31.0f, 0, 0}, {10, 11, 0, 0}},
        {Influence(0.4f, 0.3f, 0.2f, 0.1f),
         {12, 9, 6},
         4,
         {12 / 31.0f, 9 / 31.0f, 6 / 31.0f, 4 / 31.0f},
         {10, 11, 12, 13}},
        {Influence(0, 0, 0, 0), {31}, 1, {1, 0, 0, 0}, {10, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        Owned<Mesh> mesh = NewMesh();
        const Vector3f vertex(1, 2, 3);
        mesh->SetVertices(&vertex, 1);
        mesh->SetBoneWeights(&c.in, 1);
        CompressedMesh compressed;
        compressed.Compress(*mesh, 1);
        std::vector<uint32_t> weights(compressed.m_Weights.m_NumItems);
        compressed.m_Weights.UnpackInts(weights.data());
        EXPECT_EQ(weights, c.stored);
        EXPECT_EQ(compressed.m_BoneIndices.m_NumItems, (uint32_t)c.storedBones);

        Owned<Mesh> decoded = NewMesh();
        std::string error;
        ASSERT_TRUE(compressed.Decompress(*decoded, error)) << error;
        ASSERT_EQ(decoded->GetSkin().size(), 1u);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_FLOAT_EQ(decoded->GetSkin()[0].weight[k], c.decoded[k]) << k;
            // Places without weight come back with bone 0, since their bones 11 to 13 were not
            // stored.
            EXPECT_EQ(decoded->GetSkin()[0].boneIndex[k], c.decodedBones[k]) << k;
        }
    }
}

// Only x and y are stored with the sign of z, and z is found from the unit length. For 0.72 and
// 0.72 the squares add up to 1.0368, so the root would be of a negative number; instead z becomes
// 0 and x and y are scaled to length 1.
TEST(CompressedMesh, ANormalPastUnitLengthDecodesNormalizedInThePlane)
{
    Owned<Mesh> mesh = NewMesh();
    const Vector3f vertices[2] = {};
    const Vector3f normals[] = {{0.72f, 0.72f, 0.01f}, {0, 0, -1}};
    mesh->SetVertices(vertices, 2);
    mesh->SetNormals(normals, 2);
    CompressedMesh compressed;
    compressed.Compress(*mesh, 1);
    Owned<Mesh> decoded = NewMesh();
    std::string error;
    ASSERT_TRUE(compressed.Decompress(*decoded, error)) << error;
    const Vector3f n = decoded->GetNormals()[0];
    EXPECT_NEAR(n.x, 0.70710677f, 1e-5f);
    EXPECT_NEAR(n.y, 0.70710677f, 1e-5f);
    EXPECT_EQ(n.z, 0.0f);
    // Exact, because the 0 in x and y is the lowest value of the packed range and decodes without
    // error; the sign comes from its own vector.
    EXPECT_EQ(decoded->GetNormals()[1].z, -1.0f);
}

// The second set cannot be stored without the first, so compression goes on without texture
// coordinates and says so.
TEST(CompressedMesh, ASecondUVSetAloneIsDroppedWithTheMessage)
{
    Owned<Mesh> mesh = NewMesh();
    const Vector3f vertex;
    const Vector2f uv(0.5f, 0.5f);
    mesh->SetVertices(&vertex, 1);
    mesh->SetUV1(&uv, 1);
    LogCapture log;
    CompressedMesh compressed;
    compressed.Compress(*mesh, 2);
    EXPECT_TRUE(
        log.ContainsExactly("Mesh compression doesn't work on Meshes wich only have a UV1 channel but no "
                            "UV0 channel. UVs will be dropped."));
    EXPECT_EQ(compressed.m_UV.m_NumItems, 0u);
}

// Damages one vector of a good record at a time. Decompression has to refuse it, give a reason and
// not touch the mesh it was to fill.
TEST(CompressedMesh, AMalformedRecordLeavesTheMeshAlone)
{
    Owned<Mesh> mesh = NewMesh();
    FillQuad(*mesh);
    CompressedMesh good;
    good.Compress(*mesh, 1);
    const struct
    {
        const char* name;
        void (*breakIt)(CompressedMesh&);
    } cases[] = {
        {"positions not in threes", [](CompressedMesh& c) { c.m_Vertices.m_NumItems -= 1; }},
        {"bit size above 32", [](CompressedMesh& c) { c.m_Triangles.m_BitSize = 40; }},
        {"data shorter than its items", [](CompressedMesh& c) { c.m_Vertices.m_Data.resize(3); }},
        {"texture coordinates for another count",
         [](CompressedMesh& c)
         {
             // Six floats are coordinates for 3 vertices, but the quad has 4.
             const float uv[6] = {};
             c.m_UV.PackFloats(uv, 6, 16, true);
         }},
        {"normal signs short",
         [](CompressedMesh& c)
         {
             // Eight floats are x and y for all 4 normals, so only the three signs are wrong.
             const float xy[8] = {};
             const uint32_t signs[3] = {};
             c.m_Normals.PackFloats(xy, 8, 8, false);
             c.m_NormalSigns.PackInts(signs, 3);
         }},
        {"weights without their bones",
         [](CompressedMesh& c)
         {
             // Each 31 completes a vertex, so the weights fit the 4 vertices and only the fourth
             // bone is lacking.
             const uint32_t weights[4] = {31, 31, 31, 31};
             const uint32_t bones[3] = {};
             c.m_Weights.PackInts(weights, 4);
             c.m_BoneIndices.PackInts(bones, 3);
         }},
        {"weights for fewer vertices",
         [](CompressedMesh& c)
         {
             // Weights and bones agree with each other here, but they cover 3 vertices of 4.
             const uint32_t weights[3] = {31, 31, 31};
             c.m_Weights.PackInts(weights, 3);
             c.m_BoneIndices.PackInts(weights, 3);
         }},
    };
    for (const auto& c : cases)
    {
        // Each case starts from a copy, so the damage does not carry over to the next.
        CompressedMesh broken = good;
        c.breakIt(broken);
        Owned<Mesh> target = NewMesh();
        // One vertex is a count that the quad's record could not produce, so finding it afterwards
        // shows that the target was not written to.
        const Vector3f marker(7, 7, 7);
        target->SetVertices(&marker, 1);
        std::string error;
        EXPECT_FALSE(broken.Decompress(*target, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_EQ(target->GetVertexCount(), 1u) << c.name;
    }
}
