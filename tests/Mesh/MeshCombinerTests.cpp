// Combining meshes: merged and per-instance sub-meshes, strip joins, channels filled for inputs that
// lack them, skins with shifted bones, and every refusal leaving the output as it was.
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "tests/Mesh/MeshTestSupport.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
typedef std::vector<UInt32> Indices;

// Reads the index buffer as 16-bit values, so it fits only meshes that use 16-bit indices. The
// buffer is held as bytes, hence the cast. The result runs over the whole buffer, including
// indices that lie between sub-meshes.
Indices AllIndices(const Mesh& mesh)
{
    Indices indices;
    for (int i = 0; i < mesh.GetTotalndexCount(); ++i)
        indices.push_back(reinterpret_cast<const UInt16*>(mesh.GetIndexBuffer().data())[i]);
    return indices;
}

// Each strip mesh gets six vertices however few its indices name. In a combined mesh the next
// input's vertices therefore start at 6, which is where the 6 to 9 in the expected index lists
// come from.
Owned<Mesh> Strip(std::vector<UInt32> strip)
{
    Owned<Mesh> mesh = NewMesh();
    std::vector<Vector3f> vertices(6);
    mesh->SetVertices(vertices.data(), 6);
    mesh->SetTriangles(strip.data(), (unsigned)strip.size(), 0, true);
    return mesh;
}

// The instance keeps only a raw pointer, so the caller's Owned mesh has to stay alive until
// CombineMeshes returns.
CombineInstance Instance(Mesh* mesh, const Vector3f& offset = Vector3f::zero, int subMesh = 0)
{
    CombineInstance instance;
    instance.mesh = mesh;
    instance.subMeshIndex = subMesh;
    instance.transform.SetTranslate(offset);
    return instance;
}
} // namespace

TEST(MeshCombining, TwoListQuadsMergedWithTransforms)
{
    Owned<Mesh> a = NewMesh();
    Owned<Mesh> b = NewMesh();
    FillQuad(*a);
    FillQuad(*b);
    Owned<Mesh> out = NewMesh();
    // The first flag merges the inputs into one sub-mesh, the second applies each instance's
    // transform.
    CombineMeshes({Instance(a.get()), Instance(b.get(), Vector3f(10, 0, 0))}, *out, true, true);
    ASSERT_EQ(out->GetSubMeshCount(), 1u);
    const SubMesh& merged = out->GetSubMeshes()[0];
    EXPECT_EQ(merged.indexCount, 12u);
    EXPECT_EQ(merged.triangleCount, 4u);
    EXPECT_EQ(merged.vertexCount, 8u);
    // The second quad's indices are raised by the first quad's four vertices: 0, 2, 3 becomes 4,
    // 6, 7.
    EXPECT_EQ(AllIndices(*out), (Indices{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    // Vertex 6 is vertex 2 of the second quad, (1, 1, 0), moved by 10 along x.
    EXPECT_EQ(out->GetVertices()[6], Vector3f(11, 1, 0));
    // In x the first quad covers -1 to 1 and the second 9 to 11, so the box runs from -1 to 11
    // with its centre at 5.
    EXPECT_EQ(out->GetBounds().GetCenter(), Vector3f(5, 0, 0));
    EXPECT_EQ(out->GetCollisionVertexCount(), 8);
    EXPECT_EQ(out->GetCollisionTriangles().size(), 12u);

    // The same output is filled again, which also shows that a combine replaces earlier contents
    // instead of adding to them.
    CombineMeshes({Instance(a.get()), Instance(b.get())}, *out, false, false);
    ASSERT_EQ(out->GetSubMeshCount(), 2u);
    // Six 16-bit indices of the first quad come before it: 6 * 2 = 12 bytes.
    EXPECT_EQ(out->GetSubMeshes()[1].firstByte, 12u);
    EXPECT_EQ(out->GetSubMeshes()[1].firstVertex, 4u);
    EXPECT_EQ(out->GetVertices()[6], Vector3f(1, 1, 0)) << "without transforms the positions are copied";
}

TEST(MeshCombining, StripsAreJoinedAtEvenPositions)
{
    // Triangle winding alternates along a strip, so the second strip has to start at an even
    // position to keep its facing. After four indices, repeating 3 and 6 puts it at position 6.
    // After five, repeating 4 and 6 would put it at position 7, so 6 is repeated once more and it
    // starts at 8.
    const struct
    {
        Indices first;
        Indices total;
    } cases[] = {
        {{0, 1, 2, 3}, {0, 1, 2, 3, 3, 6, 6, 7, 8, 9}},
        {{0, 1, 2, 3, 4}, {0, 1, 2, 3, 4, 4, 6, 6, 6, 7, 8, 9}},
    };
    for (const auto& c : cases)
    {
        Owned<Mesh> a = Strip(c.first);
        Owned<Mesh> b = Strip({0, 1, 2, 3});
        Owned<Mesh> out = NewMesh();
        CombineMeshes({Instance(a.get()), Instance(b.get())}, *out, true, true);
        EXPECT_EQ(AllIndices(*out), c.total);
        EXPECT_NE(out->GetSubMeshes()[0].isTriStrip, 0u);
        // A strip of n indices holds n - 2 triangles, and the second strip adds 2. The zero-area
        // triangles made by the join are not counted.
        const int triangles = (int)c.first.size() - 2 + 2;
        EXPECT_EQ(out->GetSubMeshes()[0].triangleCount, (UInt32)triangles);

        CombineMeshes({Instance(a.get()), Instance(b.get())}, *out, false, true);
        const SubMesh& second = out->GetSubMeshes()[1];
        // Unmerged strips are joined in the buffer as well, but the second record starts after the
        // joining indices: at byte 2 * (10 - 4) = 12 in the first case and 2 * (12 - 4) = 16 in
        // the second.
        EXPECT_EQ(second.firstByte, 2 * (c.total.size() - 4));
        EXPECT_EQ(second.indexCount, 4u);
        EXPECT_EQ(second.triangleCount, 2u);
    }
}

TEST(MeshCombining, AStripAmongListsBecomesAList)
{
    Owned<Mesh> strip = Strip({0, 1, 2, 3});
    Owned<Mesh> list = NewMesh();
    FillQuad(*list);
    Owned<Mesh> out = NewMesh();
    CombineMeshes({Instance(strip.get()), Instance(list.get())}, *out, true, true);
    EXPECT_EQ(out->GetSubMeshes()[0].isTriStrip, 0u);
    // The strip unrolls to 0, 1, 2 and 2, 1, 3, the second triangle swapped to keep its winding.
    // The quad's indices are raised by the strip mesh's six vertices, not by the four it uses.
    EXPECT_EQ(AllIndices(*out), (Indices{0, 1, 2, 2, 1, 3, 6, 7, 8, 6, 8, 9}));
}

TEST(MeshCombining, InputsWithoutAChannelGetItsDefault)
{
    Owned<Mesh> lit = NewMesh();
    FillQuad(*lit);
    lit->RecalculateNormals();
    const BoneInfluence skin[4];
    const Matrix4x4f poses[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    lit->SetBoneWeights(skin, 4);
    lit->SetBindposes(poses, 2);
    Owned<Mesh> plain = NewMesh();
    FillQuad(*plain);
    const ColorRGBAf red[4] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(1, 0, 0, 1), ColorRGBAf(1, 0, 0, 1),
                               ColorRGBAf(1, 0, 0, 1)};
    plain->SetColors(red, 4);
    BoneInfluence shifted[4];
    // Only vertex 2 names bone 1. With two bind poses from the first input ahead of it, it must
    // come out as bone 3 at combined vertex 4 + 2 = 6.
    shifted[2].boneIndex[0] = 1;
    plain->SetBoneWeights(shifted, 4);
    plain->SetBindposes(poses, 2);

    Owned<Mesh> out = NewMesh();
    CombineMeshes({Instance(lit.get()), Instance(plain.get())}, *out, true, false);
    ASSERT_EQ(out->GetNormals().size(), 8u);
    // Vertices 0 to 3 come from lit and 4 to 7 from plain, so index 5 reads the default normal and
    // index 1 the default colour.
    EXPECT_EQ(out->GetNormals()[0], Vector3f(0, 0, -1));
    EXPECT_EQ(out->GetNormals()[5], Vector3f(0, 1, 0));
    EXPECT_EQ(out->GetColors()[1], ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(out->GetColors()[4], ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(out->GetBindposes().size(), 4u);
    EXPECT_EQ(out->GetSkin()[6].boneIndex[0], 3) << "bones shift past the first input's bind poses";
    // A channel that no input has stays empty instead of being filled with defaults.
    EXPECT_TRUE(out->GetTangents().empty() && out->GetUV().empty());
}

TEST(MeshCombining, RefusalsLeaveTheOutputUnchanged)
{
    Owned<Mesh> quad = NewMesh();
    FillQuad(*quad);
    Owned<Mesh> strip = Strip({0, 1, 2, 3});
    // Two inputs of 40000 vertices pass the limit together, though each is within it alone.
    std::vector<Vector3f> many(40000);
    Owned<Mesh> big = NewMesh();
    big->SetVertices(many.data(), 40000);
    // intoQuad makes the quad, which is also the input of that row, the output. The message for a
    // bad sub-mesh names the index when there is one input and leaves it out when there are two.
    const struct
    {
        std::vector<CombineInstance> inputs;
        bool intoQuad;
        const char* message;
    } cases[] = {
        {{Instance(quad.get())}, true, "Output mesh can't be the same as one of the input meshes!"},
        {{Instance(strip.get(), Vector3f::zero, 1)}, false, "Submesh index out of range: 1!"},
        {{Instance(quad.get(), Vector3f::zero, -1)}, false, "Submesh index out of range: -1!"},
        {{Instance(quad.get()), Instance(strip.get(), Vector3f::zero, 1)},
         false,
         "Submesh index out of range!"},
        {{Instance(big.get()), Instance(big.get())},
         false,
         "Combined meshes can hold at most 65535 vertices: the inputs have 80000."},
    };
    for (const auto& c : cases)
    {
        Owned<Mesh> other = NewMesh();
        FillQuad(*other, 3);
        Mesh& output = c.intoQuad ? *quad : *other;
        // These are copies, taken before the call, so that a change made in place would show up in
        // the comparison.
        const Mesh::Vertices before = output.GetVertices();
        const Mesh::IndexBuffer indices = output.GetIndexBuffer();
        LogCapture log;
        CombineMeshes(c.inputs, output, true, true);
        EXPECT_TRUE(log.ContainsExactly(c.message)) << c.message;
        EXPECT_EQ(output.GetVertices(), before) << c.message;
        EXPECT_EQ(output.GetIndexBuffer(), indices) << c.message;
    }
    // A null mesh is no refusal: the combine goes ahead with nothing to add, and the quad that was
    // in the output is gone.
    Owned<Mesh> out = NewMesh();
    FillQuad(*out);
    CombineMeshes({Instance(nullptr)}, *out, true, true);
    EXPECT_EQ(out->GetVertexCount(), 0u) << "null inputs contribute nothing";
}
