// Reading a mesh's triangles and strips, the derived skins, normals from triangles, stripping the
// lists, the transformed copy and the owner's private copy.
#include "Runtime/Math/Quaternion.h"
#include "tests/Mesh/MeshTestSupport.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
// Lets whole lists and strips be compared with a braced row of numbers in one expectation.
typedef std::vector<UInt32> Indices;

// Vertices 0..5 on a line, sub-mesh 0 the list (0, 1, 2), sub-mesh 1 the strip (0, 1, 2, 3).
void FillListAndStrip(Mesh& mesh, bool use16Bit)
{
    mesh.SetUse16BitIndices(use16Bit);
    std::vector<Vector3f> vertices;
    // y alternates between 0 and 1, so no three neighbouring points lie on one line and each
    // triangle of the list and the strip has an area.
    for (int i = 0; i < 6; ++i)
        vertices.push_back(Vector3f((float)i, (float)(i % 2), 0));
    mesh.SetVertices(vertices.data(), 6);
    mesh.SetSubMeshCount(2);
    const UInt32 list[] = {0, 1, 2};
    const UInt32 strip[] = {0, 1, 2, 3};
    mesh.SetTriangles(list, 3, 0, false);
    mesh.SetTriangles(strip, 4, 1, true);
}
} // namespace

// Checks the expansion of strips for whole meshes, single sub-meshes and single triangles, once
// per index width.
TEST(MeshTriangles, StripsComeBackExpandedWhateverTheIndexWidth)
{
    for (bool use16Bit : {true, false})
    {
        Owned<Mesh> mesh = NewMesh();
        FillListAndStrip(*mesh, use16Bit);
        Indices triangles;
        mesh->GetTriangles(triangles);
        // Without a sub-mesh number the triangles of both follow each other. The strip gives (0,
        // 1, 2) and then (2, 1, 3): every second triangle has its first two indices swapped, or it
        // would face the other way.
        EXPECT_EQ(triangles, (Indices{0, 1, 2, 0, 1, 2, 2, 1, 3}));
        Indices strip;
        mesh->GetStrips(strip, 1);
        EXPECT_EQ(strip, (Indices{0, 1, 2, 3}));
        // The vector still holds the strip from the call before, so an empty result also shows
        // that it is cleared.
        mesh->GetStrips(strip, 0);
        EXPECT_TRUE(strip.empty()) << "a list has no strip";

        UInt32 last[3];
        // Triangles are counted across the sub-meshes: 0 is the list, 1 and 2 come from the strip,
        // and 3 is the first number past the end.
        EXPECT_TRUE(mesh->ExtractTriangle(2, last));
        EXPECT_EQ(Indices(last, last + 3), (Indices{2, 1, 3}));
        EXPECT_FALSE(mesh->ExtractTriangle(3, last));
    }
}

TEST(MeshTriangles, ASubMeshOutOfRangeGivesNothingWithTheMessage)
{
    Owned<Mesh> mesh = NewMesh();
    FillListAndStrip(*mesh, true);
    // Starts with an entry in it, so that being empty afterwards proves the call cleared it.
    Indices triangles = {9};
    LogCapture log;
    // With two sub-meshes, 2 is the first number out of range. Reading strips reports the same
    // message, hence the count of two.
    mesh->GetTriangles(triangles, 2);
    EXPECT_TRUE(triangles.empty());
    mesh->GetStrips(triangles, 5);
    EXPECT_EQ(log.Count("Failed getting triangles. Submesh index is out of bounds."), 2);
}

// Follows the skins with one and two bones per vertex that the mesh derives from the full one:
// null without a skin, built on request, kept, and built anew after the skin changes.
TEST(MeshTriangles, DerivedSkinsHoldOneTrailingEntryAndNeverDivideByZero)
{
    Owned<Mesh> mesh = NewMesh();
    const Vector3f vertices[3] = {};
    mesh->SetVertices(vertices, 3);
    EXPECT_EQ(mesh->GetSkinInfluence(1), nullptr);
    EXPECT_EQ(mesh->GetSkinInfluence(2), nullptr);
    EXPECT_EQ(mesh->GetSkinInfluence(4), nullptr);

    BoneInfluence skin[3];
    // The first row leaves 0.6 and 0.2 after the cut to two bones, rescaled to 0.6 / 0.8 = 0.75
    // and 0.25. The second row has nothing in its first two places, so rescaling would divide by
    // zero.
    const float weights[3][4] = {{0.6f, 0.2f, 0.2f, 0}, {0, 0, 0.5f, 0.5f}, {1, 0, 0, 0}};
    for (int v = 0; v < 3; ++v)
        for (int k = 0; k < 4; ++k)
        {
            skin[v].weight[k] = weights[v][k];
            // Each bone number occurs once: vertex 1 has 4 to 7 and vertex 2 has 8 to 11, so a
            // value read back tells which vertex and place it came from.
            skin[v].boneIndex[k] = v * 4 + k;
        }
    mesh->SetBoneWeights(skin, 3);
    const BoneInfluence2* two = static_cast<const BoneInfluence2*>(mesh->GetSkinInfluence(2));
    EXPECT_FLOAT_EQ(two[0].weight[0], 0.75f);
    EXPECT_FLOAT_EQ(two[0].weight[1], 0.25f);
    EXPECT_EQ(two[1].weight[0], 1.0f) << "first two weights zero: the first bone, no NaN";
    EXPECT_EQ(two[1].weight[1], 0.0f);
    // Entry 3 lies one past the three vertices. It has no weight but valid bone numbers, 0 and 1.
    EXPECT_EQ(two[3].weight[0], 0.0f);
    EXPECT_EQ(two[3].boneIndex[0], 0);
    EXPECT_EQ(two[3].boneIndex[1], 1);
    EXPECT_EQ(mesh->GetSkinInfluence(2), two) << "kept until the skin changes";

    const SInt32* one = static_cast<const SInt32*>(mesh->GetSkinInfluence(1));
    // The one-bone form takes the bone in the first place, 1 * 4 + 0 = 4, even though this vertex
    // has its weight on bones 6 and 7.
    EXPECT_EQ(one[1], 4);
    EXPECT_EQ(one[3], 8) << "the trailing entry repeats the last vertex's bone";
    // Four bones per vertex need no derived copy: the answer is the mesh's own skin array.
    EXPECT_EQ(mesh->GetSkinInfluence(4), mesh->GetSkin().data());

    skin[0].weight[1] = 0.6f;
    mesh->SetBoneWeights(skin, 3);
    // The pointer is fetched again because the array behind the old one belongs to the earlier
    // skin. The new weights give 0.6 / 1.2 = 0.5.
    two = static_cast<const BoneInfluence2*>(mesh->GetSkinInfluence(2));
    EXPECT_FLOAT_EQ(two[0].weight[0], 0.5f) << "rebuilt after SetBoneWeights";
}

TEST(MeshTriangles, RecalculateNormalsUsesEverySubMesh)
{
    Owned<Mesh> mesh = NewMesh();
    FillQuad(*mesh);
    mesh->RecalculateNormals();
    ASSERT_EQ(mesh->GetNormals().size(), 4u);
    for (const Vector3f& normal : mesh->GetNormals())
        EXPECT_EQ(normal, Vector3f(0, 0, -1));
    // Compared as a whole mask, so the call may add normals and no other channel.
    EXPECT_EQ(mesh->GetAvailableChannels(), (UInt32)(VERTEX_FORMAT_VERTEX | VERTEX_FORMAT_NORMAL));
}

TEST(MeshTriangles, OptimizeTurnsListsIntoStripsThatDrawTheSameTriangles)
{
    Owned<Mesh> mesh = NewMesh();
    FillListAndStrip(*mesh, true);
    const UInt32 quad[] = {0, 1, 2, 2, 1, 3};
    mesh->SetTriangles(quad, 6, 0, false);
    mesh->Optimize();
    EXPECT_EQ(mesh->GetSubMeshes()[0].isTriStrip, 2u);
    Indices strip;
    mesh->GetStrips(strip, 0);
    // Read as a strip this is (3, 2, 1) and, with the swap, (1, 2, 0). These are (2, 1, 3) and (0,
    // 1, 2) started at another corner, so both triangles still face the same way.
    EXPECT_EQ(strip, (Indices{3, 2, 1, 0}));
    EXPECT_EQ(mesh->GetSubMeshes()[0].triangleCount, 2u);
    Indices strip1;
    mesh->GetStrips(strip1, 1);
    EXPECT_EQ(strip1, (Indices{0, 1, 2, 3})) << "a strip stays as it is";
    EXPECT_TRUE(mesh->IsIndicesDirty());
}

TEST(MeshTriangles, CopyMeshTransformsPointsAndDirections)
{
    Owned<Mesh> source = NewMesh();
    FillQuad(*source);
    source->RecalculateNormals();
    const float tangents[16] = {1, 0, 0, -1, 1, 0, 0, -1, 1, 0, 0, -1, 1, 0, 0, -1};
    source->SetTangents(tangents, 4);
    Matrix4x4f matrix;
    matrix.SetTRS(Vector3f(1, 2, 3), Quaternionf::identity(), Vector3f(2, 2, 2));
    Owned<Mesh> copy = NewMesh();
    CopyMesh(*source, matrix, *copy);
    // Scaled first and then moved: (1, 1, 0) * 2 + (1, 2, 3) = (3, 4, 3).
    EXPECT_EQ(copy->GetVertices()[2], Vector3f(3, 4, 3));
    EXPECT_EQ(copy->GetNormals()[0], Vector3f(0, 0, -1)) << "unit length kept";
    // Only the direction goes through the matrix; w keeps its -1.
    EXPECT_EQ(copy->GetTangents()[1], Vector4f(1, 0, 0, -1));
    EXPECT_EQ(copy->GetBounds(), source->GetBounds()) << "the box is copied, not transformed";
    EXPECT_EQ(copy->GetIndexBuffer(), source->GetIndexBuffer());
}

TEST(MeshTriangles, TheOwnersCopyIsMadeOnceAndNamedAfterItsSource)
{
    Owned<Mesh> rock = NewMesh();
    rock->SetName("Rock");
    FillQuad(*rock);
    Owned<MeshUserProbe> owner = NewProbe();
    // The call hands over a new mesh, so it is given an owner of its own here.
    Owned<Mesh> instance(Mesh::GetInstantiatedMesh(rock.get(), *owner));
    ASSERT_NE(instance.get(), rock.get());
    EXPECT_STREQ(instance->GetName(), "Rock Instance");
    EXPECT_EQ(instance->GetOwner(), owner->GetInstanceID());
    EXPECT_EQ(instance->GetVertices(), rock->GetVertices());
    // Asked again with its own copy, the same owner gets that pointer back. It is compared without
    // wrapping it in a second Owned, which would destroy the mesh twice.
    EXPECT_EQ(Mesh::GetInstantiatedMesh(instance.get(), *owner), instance.get());

    // A null source is allowed and gives an empty mesh that already belongs to the owner.
    Owned<Mesh> fresh(Mesh::GetInstantiatedMesh(nullptr, *owner));
    EXPECT_EQ(fresh->GetVertexCount(), 0u);
    EXPECT_EQ(fresh->GetOwner(), owner->GetInstanceID());
}
