// The serialized mesh: the plain and compressed forms written and read back, the stream layout, the
// awake step after loading, and malformed data loading empty with one line.
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Mesh/MeshTestSupport.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace
{
// A mesh with every channel, two sub-meshes (a list and a strip), skin and bind poses.
void FillRichMesh(Mesh& mesh, bool use16Bit)
{
    // The length of this name matters too: four letters behind a four-byte count take 8 bytes, a
    // figure that the fixed offset in the compressed test is built on.
    mesh.SetName("Rich");
    mesh.SetUse16BitIndices(use16Bit);
    std::vector<Vector3f> vertices, normals;
    std::vector<Vector2f> uv, uv1;
    std::vector<ColorRGBAf> colors;
    std::vector<float> tangents;
    std::vector<BoneInfluence> skin;
    for (int i = 0; i < 6; ++i)
    {
        // x runs from -1 to 1.5, y from 0 to 0.5 and z from 0 to 0.625. The widest span, 2.5, sets
        // the position tolerance in the compressed test, so changing these values means changing
        // that tolerance.
        vertices.push_back(Vector3f(i * 0.5f - 1, (i % 3) * 0.25f, i * 0.125f));
        // z changes sign from one vertex to the next, so a form that keeps the sign of z apart
        // from x and y is tested with both signs.
        normals.push_back(NormalizeSafe(Vector3f(i - 2.5f, 1, (i % 2) ? 1.f : -1.f)));
        uv.push_back(Vector2f(i / 5.0f, 1 - i / 5.0f));
        uv1.push_back(Vector2f(i / 10.0f, 0.5f));
        colors.push_back(ColorRGBAf(i / 5.0f, 0.5f, 1, 1));
        // Tangents are passed as four floats per vertex, 24 in all. The last one, w, alternates
        // between -1 and 1 so that losing the sign would show.
        tangents.insert(tangents.end(), {0, 1, 0, (i % 2) ? 1.f : -1.f});
        BoneInfluence influence;
        influence.weight[0] = 0.75f;
        influence.weight[1] = 0.25f;
        // The two bones swap places on odd vertices: vertex 2 has (0, 1), vertex 3 has (1, 0). A
        // skin read back with its vertices shifted by one would therefore differ.
        influence.boneIndex[0] = i % 2;
        influence.boneIndex[1] = 1 - i % 2;
        skin.push_back(influence);
    }
    mesh.SetVertices(vertices.data(), 6);
    mesh.SetNormals(normals.data(), 6);
    mesh.SetUV(uv.data(), 6);
    mesh.SetUV1(uv1.data(), 6);
    mesh.SetColors(colors.data(), 6);
    mesh.SetTangents(tangents.data(), 6);
    mesh.SetBoneWeights(skin.data(), 6);
    const Matrix4x4f poses[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    // Two bind poses make 0 and 1 the valid bone numbers. The malformed cases rely on 2 being the
    // first one too many.
    mesh.SetBindposes(poses, 2);
    mesh.SetSubMeshCount(2);
    // The list and the strip hold 3 + 4 = 7 indices, 14 bytes at 16 bits, so the plain form also
    // has an index buffer whose size is not a multiple of four.
    const UInt32 list[] = {0, 1, 2};
    const UInt32 strip[] = {2, 3, 4, 5};
    mesh.SetTriangles(list, 3, 0, false);
    mesh.SetTriangles(strip, 4, 1, true);
}

std::vector<UInt8> Written(Mesh& mesh)
{
    std::vector<UInt8> bytes;
    WriteObjectToVector(mesh, bytes);
    return bytes;
}

// Reads into a newly made mesh, so whatever the tests find in it came from the bytes or from
// loading. The caller owns the result.
Owned<Mesh> ReadBack(const std::vector<UInt8>& bytes)
{
    Owned<Mesh> mesh = NewMesh();
    ReadObjectFromVector(*mesh, bytes);
    return mesh;
}

bool SameSubMeshes(const Mesh& a, const Mesh& b)
{
    // The counts are compared first because the loop below indexes both arrays by the count of a.
    if (a.GetSubMeshCount() != b.GetSubMeshCount())
        return false;
    for (unsigned i = 0; i < a.GetSubMeshCount(); ++i)
    {
        const SubMesh& x = a.GetSubMeshes()[i];
        const SubMesh& y = b.GetSubMeshes()[i];
        // The boxes are compared exactly, with no tolerance, so this also asks of the compressed
        // form that it brings back the very same bounds for each sub-mesh.
        if (x.firstByte != y.firstByte || x.indexCount != y.indexCount || x.isTriStrip != y.isTriStrip ||
            x.triangleCount != y.triangleCount || x.firstVertex != y.firstVertex ||
            x.vertexCount != y.vertexCount || !(x.localAABB == y.localAABB))
            return false;
    }
    return true;
}
} // namespace

// Writes and reads the rich mesh once per index width and compares the channels without tolerance,
// since the plain form has no quantisation to allow for.
TEST(MeshSerialization, ThePlainFormRoundTripsExactlyInBothIndexWidths)
{
    for (bool use16Bit : {true, false})
    {
        Owned<Mesh> source = NewMesh();
        FillRichMesh(*source, use16Bit);
        source->SetMeshUsageFlags(4);
        Owned<Mesh> copy = ReadBack(Written(*source));
        EXPECT_STREQ(copy->GetName(), "Rich");
        EXPECT_EQ(copy->GetUse16BitIndices(), use16Bit);
        EXPECT_TRUE(SameSubMeshes(*source, *copy));
        // A strip set with true is held as 2, not 1, so the field has to be stored as a number and
        // not as a flag.
        EXPECT_EQ(copy->GetSubMeshes()[1].isTriStrip, 2u);
        EXPECT_EQ(copy->GetIndexBuffer(), source->GetIndexBuffer());
        EXPECT_EQ(copy->GetVertices(), source->GetVertices());
        EXPECT_EQ(copy->GetNormals(), source->GetNormals());
        EXPECT_EQ(copy->GetUV(), source->GetUV());
        EXPECT_EQ(copy->GetUV1(), source->GetUV1());
        EXPECT_EQ(copy->GetColors(), source->GetColors());
        EXPECT_EQ(copy->GetTangents().size(), 6u);
        // Vertex 3 is odd, so its second bone is 1 - 3 % 2 = 0.
        EXPECT_EQ(copy->GetSkin()[3].boneIndex[1], 0);
        EXPECT_EQ(copy->GetBindposes().size(), 2u);
        EXPECT_EQ(copy->GetBounds(), source->GetBounds());
        EXPECT_EQ(copy->GetCollisionTriangles(), source->GetCollisionTriangles());
        EXPECT_EQ(copy->GetCollisionVertexCount(), source->GetCollisionVertexCount());
        EXPECT_EQ(copy->GetMeshUsageFlags(), 4);
    }
}

// Compares two meshes that differ only in the length of their strip. Three 16-bit indices take 6
// bytes and four take 8; equal stream sizes show that the 6 were filled up to 8.
TEST(MeshSerialization, AnIndexBufferIsPaddedToFourBytes)
{
    Owned<Mesh> three = NewMesh();
    Owned<Mesh> four = NewMesh();
    FillQuad(*three);
    FillQuad(*four);
    const UInt16 strip[] = {0, 1, 2, 3};
    // Without a collision rebuild, so that only the index buffers differ.
    three->SetTrianglesComplex(strip, 3, 0, Mesh::kSetTrianglesIndices16 | Mesh::kSetTrianglesStrip);
    four->SetTrianglesComplex(strip, 4, 0, Mesh::kSetTrianglesIndices16 | Mesh::kSetTrianglesStrip);
    // The padding exists only in the stream: in memory the buffer keeps its 6 bytes.
    EXPECT_EQ(three->GetIndexBuffer().size(), 6u);
    EXPECT_EQ(Written(*three).size(), Written(*four).size());
}

// Writes the same mesh in both forms to compare their sizes, then checks the decoded copy.
// Indices, sub-meshes and colours must match exactly, while positions, texture coordinates,
// normals and weights may be off by what their bit counts allow.
TEST(MeshSerialization, TheCompressedFormStoresEmptyArraysAndDecodesWithinItsQuantisation)
{
    Owned<Mesh> source = NewMesh();
    FillRichMesh(*source, true);
    Owned<Mesh> plain = NewMesh();
    FillRichMesh(*plain, true);
    source->SetMeshCompression(1);
    const std::vector<UInt8> compressed = Written(*source);
    EXPECT_LT(compressed.size(), Written(*plain).size());

    Owned<Mesh> copy = ReadBack(compressed);
    ASSERT_EQ(copy->GetVertexCount(), 6u);
    EXPECT_EQ(copy->GetIndexBuffer(), source->GetIndexBuffer());
    EXPECT_TRUE(SameSubMeshes(*source, *copy));
    EXPECT_EQ(copy->GetColors(), source->GetColors()) << "colours are stored as they are";
    EXPECT_EQ(copy->GetBindposes().size(), 2u);
    // One step of a 20-bit grid laid over the widest axis, about 0.0000024. A whole step is
    // allowed, not half of one, because packing cuts the fraction off instead of rounding.
    const float positionStep = 2.5f / ((1 << 20) - 1);
    for (unsigned i = 0; i < 6; ++i)
    {
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(copy->GetVertices()[i][k], source->GetVertices()[i][k], positionStep) << i;
        EXPECT_NEAR(copy->GetUV()[i].x, source->GetUV()[i].x, 1.0f / 65535) << i;
        EXPECT_NEAR(copy->GetUV1()[i].x, source->GetUV1()[i].x, 2.0f / 65535) << i;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(copy->GetNormals()[i][k], source->GetNormals()[i][k], 0.02f) << i;
        // w is compared exactly: it only gives the handedness, so it must come back as -1 or 1.
        EXPECT_EQ(copy->GetTangents()[i].w, source->GetTangents()[i].w) << i;
        // 0.75 * 31 = 23.25 is stored as 23, so the weight returns as 23 / 31, about 0.742.
        EXPECT_NEAR(copy->GetSkin()[i].weight[0], 23 / 31.0f, 1e-6f) << i;
    }

    // After the name (8 bytes), the index width (4), two sub-meshes (4 + 2 x 48) and the compression
    // byte (aligned to 4): the index buffer, positions and skin are stored empty, the bind poses not.
    SInt32 counts[4];
    // 8 + 4 + 100 + 4 = 116. The four counts can be copied in one piece only because an empty
    // array takes no more than its four-byte count; a single stored element in the first three
    // would push the later counts away.
    std::memcpy(counts, compressed.data() + 116, sizeof(counts));
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(counts[1], 0);
    EXPECT_EQ(counts[2], 0);
    EXPECT_EQ(counts[3], 2);
}

// Looks up nodes by dotted path, through arrays and nested records. These names and types describe
// the stored layout, so renaming a field or changing its type has to show up here.
TEST(MeshSerialization, TheTypeTreeNamesTheRecords)
{
    Owned<Mesh> mesh = NewMesh();
    TypeTree tree;
    GenerateTypeTree(*mesh, tree);
    EXPECT_EQ(tree.m_Version, 5);
    const struct
    {
        const char* path;
        const char* type;
    } fields[] = {{"m_SubMeshes.Array.data", "SubMesh"},
                  {"m_SubMeshes.Array.data.indexCount", "UInt32"},
                  {"m_Skin.Array.data", "BoneInfluence"},
                  {"m_Skin.Array.data.weight[2]", "float"},
                  {"m_Skin.Array.data.boneIndex[3]", "int"},
                  {"m_IndexBuffer.Array.data", "UInt8"},
                  {"m_CompressedMesh", "CompressedMesh"},
                  {"m_CompressedMesh.m_Triangles", "PackedBitVector"},
                  {"m_MeshUsageFlags", "int"}};
    for (const auto& field : fields)
    {
        const TypeTree* node = FindAttributeInTypeTree(tree, field.path);
        // Stops the test at a path that is not found, since the next line reads through the node.
        ASSERT_NE(node, nullptr) << field.path;
        EXPECT_EQ(node->m_Type, field.type) << field.path;
    }
}

// Loads from disk must keep the cooked collision mesh usable, while a mesh awakened from code has
// to be marked for cooking again.
TEST(MeshSerialization, AwakeningMarksCookedCollisionStaleOnlyWhenNotLoadedFromDisk)
{
    for (AwakeFromLoadMode mode : {kDidLoadFromDisk, kInstantiateOrCreateFromCodeAwakeFromLoad})
    {
        Owned<Mesh> mesh = NewMesh();
        FillQuad(*mesh);
        int kitMesh = 0;
        mesh->SetCachedTriangleMesh(&kitMesh);
        mesh->AwakeFromLoad(mode);
        EXPECT_EQ(mesh->IsCollisionMeshDirty(), mode != kDidLoadFromDisk);
        // kitMesh is declared after the mesh and goes out of scope before it, so the pointer is
        // taken back before the mesh is destroyed.
        mesh->SetCachedTriangleMesh(nullptr);
    }
}

// Breaks one rule of the rich mesh at a time, writes it and reads it back. Writing lets the damage
// through; loading has to find it, log once and leave nothing half loaded.
TEST(MeshSerialization, MalformedMeshesLoadEmptyWithOneLine)
{
    // The edits go through references to the mesh's own arrays, past the checks of the setters.
    // The numbers follow from the rich mesh: six vertices make index 6 and a count of 7 too large,
    // two bind poses make bone 2 too large, and a strip of four indices has 2 triangles, not 3.
    const struct
    {
        const char* name;
        std::function<void(Mesh&)> breakIt;
    } cases[] = {
        {"normals for another count", [](Mesh& m) { m.GetNormals().pop_back(); }},
        {"a skin for another count", [](Mesh& m) { m.GetSkin().push_back(BoneInfluence()); }},
        {"a sub-mesh past the index buffer", [](Mesh& m) { m.GetSubMeshes()[1].indexCount += 1; }},
        {"overlapping sub-meshes", [](Mesh& m) { m.GetSubMeshes()[1].firstByte = 0; }},
        {"an index at the vertex count", [](Mesh& m) { m.GetSubMeshBuffer16(0)[1] = 6; }},
        {"a wrong triangle count", [](Mesh& m) { m.GetSubMeshes()[1].triangleCount = 3; }},
        {"a vertex range past the vertices", [](Mesh& m) { m.GetSubMeshes()[0].vertexCount = 7; }},
        {"a bone beyond the bind poses", [](Mesh& m) { m.GetSkin()[2].boneIndex[1] = 2; }},
        {"a negative bone", [](Mesh& m) { m.GetSkin()[0].boneIndex[3] = -1; }},
        {"a collision vertex count past the vertices", [](Mesh& m) { m.SetCollisionVertexCount(7); }},
        {"a collision index past its count", [](Mesh& m) { m.GetCollisionTriangles()[0] = 6; }},
        {"compressed normals for another count",
         [](Mesh& m)
         {
             // Leaves 5 normals for 6 positions before the compressed form is chosen, so the
             // mismatch has to survive compression and be found on loading.
             m.GetNormals().pop_back();
             m.SetMeshCompression(1);
         }},
        {"compressed skin for fewer vertices",
         [](Mesh& m)
         {
             m.GetSkin().pop_back();
             m.SetMeshCompression(1);
         }},
    };
    for (const auto& c : cases)
    {
        Owned<Mesh> source = NewMesh();
        FillRichMesh(*source, true);
        c.breakIt(*source);
        const std::vector<UInt8> bytes = Written(*source);
        // Capturing starts after the mesh is written, so only lines logged while reading are
        // counted.
        LogCapture log;
        Owned<Mesh> loaded = ReadBack(bytes);
        EXPECT_EQ(log.Count("Mesh \"Rich\" is malformed and loads empty"), 1) << c.name;
        // Together with the count above this rules out a second line of another kind for the same
        // mesh.
        EXPECT_EQ(log.Size(), 1u) << c.name;
        EXPECT_EQ(loaded->GetVertexCount(), 0u) << c.name;
        EXPECT_TRUE(loaded->GetIndexBuffer().empty()) << c.name;
        // An empty mesh still has one sub-mesh, so the fallback state is a count of 1 and not 0.
        EXPECT_EQ(loaded->GetSubMeshCount(), 1u) << c.name;
        EXPECT_TRUE(loaded->GetSkin().empty() && loaded->GetBindposes().empty()) << c.name;
        EXPECT_TRUE(loaded->GetCollisionTriangles().empty()) << c.name;
        std::vector<UInt32> triangles;
        loaded->GetTriangles(triangles);
        EXPECT_TRUE(triangles.empty()) << c.name;
    }
}
