// Meshes from descriptions: the five primitive shapes, authored channels and sub-meshes, compressed
// or not, and the build errors of descriptions a mesh cannot hold.
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Tools/DataBuilder/PrimitiveMeshes.h"
#include "tests/DataBuilder/AssetBuildTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Wraps raw JSON members in one Mesh object and puts the separating comma in only when there are
// members, so an empty string still gives valid JSON. The key "m" is fixed because the failure
// test looks for it in the error's location.
std::string MeshObject(const std::string& fields)
{
    return R"({ "class": "Mesh", "key": "m", "fields": { "m_Name": "M")" +
           (fields.empty() ? "" : ", " + fields) + " } }";
}

// A failed build returns an empty pointer before the reader is used. The caller asserts on the
// pointer and takes the error text from result, which is filled in either way.
LoadedObject<Mesh> BuildMesh(const std::string& fields, DataBuildResult& result, BuiltFileReader& reader)
{
    result = BuildAssets(MeshObject(fields));
    if (!result.succeeded)
        return LoadedObject<Mesh>();
    return ReadFirstAsset<Mesh>(result, reader);
}

// A square of four vertices with colours, a list sub-mesh and a strip sub-mesh, and two bones.
const char* const kAuthored = R"("vertices": [[-1, -1, 0], [-1, 1, 0], [1, 1, 0], [1, -1, 0]],
    "normals": [[0, 0, -1], [0, 0, -1], [0, 0, -1], [0, 0, -1]],
    "uv": [[0, 0], [0, 1], [1, 1], [1, 0]],
    "colors": [[1, 0, 0, 1], [0, 1, 0, 1], [0, 0, 1, 1], [1, 1, 1, 0.5]],
    "subMeshes": [ {"triangles": [0, 1, 2]}, {"strip": [0, 2, 3]} ],
    "boneWeights": [ {"weights": [1], "bones": [0]}, {"weights": [0.5, 0.5], "bones": [0, 1]},
                     {"weights": [1], "bones": [1]}, {"weights": [0.25, 0.75], "bones": [1, 0]} ],
    "bindposes": [ [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1], [1,0,0,2, 0,1,0,0, 0,0,1,0, 0,0,0,1] ])";
} // namespace

TEST(DataBuilderMeshes, EveryPrimitiveIsClosedOutwardFacingAndOfItsDocumentedSize)
{
    const struct
    {
        const char* name;
        // Half sizes, as the bounds store them: the plane's 5 means 10 units across. Its y of 0
        // also marks it as the flat shape in the outward test below.
        Vector3f extent;
    } cases[] = {{"Sphere", {0.5f, 0.5f, 0.5f}},
                 {"Capsule", {0.5f, 1, 0.5f}},
                 {"Cylinder", {0.5f, 1, 0.5f}},
                 {"Cube", {0.5f, 0.5f, 0.5f}},
                 {"Plane", {5, 0, 5}}};
    // Ties the table to the builder's own list, so a sixth primitive fails here until it gets a
    // row.
    ASSERT_EQ(PrimitiveMeshNames().size(), 5u);
    for (const auto& c : cases)
    {
        DataBuildResult result;
        BuiltFileReader reader;
        LoadedObject<Mesh> mesh = BuildMesh(std::string(R"("primitive": ")") + c.name + "\"", result, reader);
        ASSERT_NE(mesh, nullptr) << c.name << JoinErrors(result);
        EXPECT_EQ(mesh->GetSubMeshCount(), 1u) << c.name;
        // Compared for equality, not with a mask, so an extra channel fails as well as a missing
        // one.
        EXPECT_EQ(mesh->GetAvailableChannels(),
                  (UInt32)(VERTEX_FORMAT_VERTEX | VERTEX_FORMAT_NORMAL | VERTEX_FORMAT_TEXCOORD0))
            << c.name;
        // A centre at the origin is more than a size check: the outward test below uses a
        // triangle's position as its outward direction.
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(mesh->GetBounds().GetCenter()[k], 0, 1e-5f) << c.name;
            EXPECT_NEAR(mesh->GetBounds().GetExtent()[k], c.extent[k], 1e-5f) << c.name;
        }
        std::vector<UInt32> triangles;
        mesh->GetTriangles(triangles);
        ASSERT_GT(triangles.size(), 0u) << c.name;
        const Mesh::Vertices& v = mesh->GetVertices();
        const Mesh::Vertices& n = mesh->GetNormals();
        // The indices form a plain triangle list, three to a face with no strip order.
        for (size_t t = 0; t < triangles.size(); t += 3)
        {
            const UInt32 a = triangles[t], b = triangles[t + 1], cc = triangles[t + 2];
            // The cross product's direction follows the winding a, b, c, so swapping two indices
            // would flip it. The three normals are summed without dividing, since only the sign of
            // the dot product counts. The strict comparison also rejects a triangle without area,
            // whose cross product is zero.
            const Vector3f face = Cross(v[b] - v[a], v[cc] - v[a]);
            EXPECT_GT(Dot(face, n[a] + n[b] + n[cc]), 0) << c.name << " triangle " << t / 3;
            // Outward: the face points away from the centre (the plane faces up).
            const Vector3f middle = (v[a] + v[b] + v[cc]) * (1.0f / 3);
            // For a convex shape around the origin, the vector to a triangle's middle points
            // outward. The plane passes through the origin, so that vector lies in the plane and
            // its dot product with the face is 0 for either winding; the up vector is used there
            // instead.
            EXPECT_GE(Dot(face, c.extent.y == 0 ? Vector3f(0, 1, 0) : middle), 0) << c.name;
        }
        for (const Vector3f& normal : n)
            EXPECT_NEAR(Magnitude(normal), 1, 1e-5f) << c.name;
    }
}

// Runs the same description with compression 0 and 1 against one set of expectations, so the
// tolerances have to cover what the compressed form loses. Counts, indices and colours must be
// exact in both.
TEST(DataBuilderMeshes, AnAuthoredMeshKeepsItsChannelsSubMeshesAndSkin)
{
    for (int compression : {0, 1})
    {
        DataBuildResult result;
        BuiltFileReader reader;
        // The compression setting is appended as one more member, which works because kAuthored
        // has no trailing comma.
        LoadedObject<Mesh> mesh =
            BuildMesh(std::string(kAuthored) + ", \"m_MeshCompression\": " + std::to_string(compression),
                      result, reader);
        ASSERT_NE(mesh, nullptr) << JoinErrors(result);
        ASSERT_EQ(mesh->GetVertexCount(), 4u);
        EXPECT_NEAR(mesh->GetVertices()[2].x, 1, 1e-5f);
        EXPECT_NEAR(mesh->GetNormals()[1].z, -1, 0.01f);
        EXPECT_NEAR(mesh->GetUV()[1].y, 1, 1e-4f);
        // The authored alpha of 0.5 gives 127.5 on the byte scale and is stored as 128, so the
        // conversion rounds instead of cutting off.
        EXPECT_EQ(mesh->GetColors()[3], ColorRGBA32(255, 255, 255, 128));
        ASSERT_EQ(mesh->GetSubMeshCount(), 2u);
        EXPECT_EQ(mesh->GetSubMeshes()[0].isTriStrip, 0u);
        // The flag is not a plain boolean: a strip sub-mesh holds 2 here, so comparing it with 1
        // would miss it.
        EXPECT_EQ(mesh->GetSubMeshes()[1].isTriStrip, 2u);
        // A strip of n indices makes n - 2 triangles, so the three indices 0, 2, 3 make one.
        EXPECT_EQ(mesh->GetSubMeshes()[1].triangleCount, 1u);
        std::vector<UInt32> strip;
        mesh->GetStrips(strip, 1);
        EXPECT_EQ(strip, (std::vector<UInt32>{0, 2, 3}));
        // Both sub-meshes end up in one triangle list: three indices from the list and three from
        // the strip's single triangle.
        EXPECT_EQ(mesh->GetCollisionTriangles().size(), 6u);
        ASSERT_EQ(mesh->GetSkin().size(), 4u);
        // Vertex 3 is authored with weight 0.25 on bone 1, then 0.75 on bone 0. The slots keep
        // that order and are not sorted by weight, so slot 0 still names bone 1.
        EXPECT_EQ(mesh->GetSkin()[3].boneIndex[0], 1);
        // Uncompressed, 0.75 must come back exactly, which a float can hold. Compressed, the
        // weight may be off by one step of a 31-step scale: 0.75 * 31 is 23.25, and 23 / 31 is
        // about 0.742.
        EXPECT_NEAR(mesh->GetSkin()[3].weight[1], 0.75f, compression ? 1 / 31.0f : 0);
        ASSERT_EQ(mesh->GetBindposes().size(), 2u);
        // The second matrix starts 1, 0, 0, 2, so its 2 belongs at row 0, column 3. Reading the
        // numbers by columns would put it at row 3, column 0.
        EXPECT_EQ(mesh->GetBindposes()[1].Get(0, 3), 2.0f) << "matrices are given row by row";
        EXPECT_EQ(mesh->GetMeshCompression(), compression);
    }
}

TEST(DataBuilderMeshes, DescriptionsAMeshCannotHoldFailTheBuild)
{
    const struct
    {
        std::string fields;
        const char* error;
    } cases[] = {
        {R"("vertices": [[0,0,0],[1,0,0]], "normals": [[0,0,1]])",
         "\"normals\" has 1 entries for 2 vertices"},
        {R"("vertices": [[0,0,0],[1,0,0],[0,1,0]], "triangles": [0, 1])",
         "sub-mesh 0 holds 2 triangle indices, not a multiple of 3"},
        {R"("vertices": [[0,0,0],[1,0,0],[0,1,0]], "subMeshes": [{"strip": [0, 1, 3]}])",
         "sub-mesh 0 uses vertex 3 of 3"},
        {R"("normals": [[0,0,1]])", "an authored mesh gives its \"vertices\""},
        {R"("primitive": "Torus")", "unknown primitive \"Torus\""},
        {R"("primitive": "Cube", "vertices": [[0,0,0]])", "a \"primitive\" takes no authored channels"},
        {R"("primitive": "Cube", "m_Vertices": [[0,0,0]])", "\"m_Vertices\" is a stored array"},
        {R"("vertices": [[0,0,0],[1,0,0],[0,1,0]], "boneWeights": [{"weights": [1], "bones": [2]},
            {"weights": [1], "bones": [0]}, {"weights": [1], "bones": [0]}], "bindposes": [[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1]])",
         "the mesh cannot be written: a bone index lies outside its 1 bind poses"},
        {R"("m_Vertices": [[0,0,0]], "m_Normals": [[0,0,1],[0,0,1]])",
         "the mesh cannot be written: it has 2 normals for 1 vertices"},
    };
    for (const auto& c : cases)
    {
        const DataBuildResult result = BuildAssets(MeshObject(c.fields));
        EXPECT_FALSE(result.succeeded) << c.fields;
        EXPECT_TRUE(HasError(result, c.error)) << c.fields << "\n" << JoinErrors(result);
        // Whatever the fault, the message must also say which object has it, by the key that
        // MeshObject sets and by its class.
        EXPECT_TRUE(HasError(result, "object \"m\" (Mesh)")) << JoinErrors(result);
    }
}

// A mesh that a mesh collider uses is asked to cook at load: as a triangle mesh (4) or, for a convex
// collider, as a hull (2); a mesh no collider uses is left alone.
TEST(DataBuilderMeshes, AMeshColliderAsksItsMeshToCookAtLoad)
{
    const std::string square = R"("vertices": [[-1, 0, -1], [-1, 0, 1], [1, 0, 1], [1, 0, -1]],
        "subMeshes": [ {"triangles": [0, 1, 2, 0, 2, 3]} ])";
    // The meshes differ only in their key, so any difference in the flags read back comes from the
    // colliders that refer to them.
    auto mesh = [&](const char* key)
    { return std::string(R"({ "class": "Mesh", "key": ")") + key + R"(", "fields": { )" + square + " } }"; };
    // Writes three linked objects for one collider: for "floor" they are the game object "floor",
    // its transform "floorT" and the collider "floorC". The component list and the m_GameObject
    // references point at each other through these suffixes, so a changed suffix must change in
    // both places.
    auto collider = [](const char* key, const char* meshKey, bool convex)
    {
        const std::string k = key;
        return R"({ "class": "GameObject", "key": ")" + k + R"(", "fields": { "m_Name": ")" + k +
               R"(", "m_Component": [[4, { "ref": ")" + k + R"(T" }], [64, { "ref": ")" + k + R"(C" }]] } },
            { "class": "Transform", "key": ")" +
               k + R"(T", "fields": { "m_GameObject": { "ref": ")" + k + R"(" } } },
            { "class": "MeshCollider", "key": ")" +
               k + R"(C", "fields": { "m_GameObject": { "ref": ")" + k + R"(" }, "m_Mesh": { "ref": ")" +
               meshKey + R"(" }, "m_Convex": )" + (convex ? "true" : "false") + " } }";
    };
    // The meshes come first and in this order because they are read back below by file ID, without
    // a search by name.
    const DataBuildResult result =
        BuildAssets(mesh("triangles") + ", " + mesh("hull") + ", " + mesh("unused") + ", " +
                    collider("floor", "triangles", false) + ", " + collider("gem", "hull", true));
    ASSERT_TRUE(result.succeeded) << JoinErrors(result);
    BuiltFileReader reader;
    const BuiltDataFile* file = FindBuiltFile(result, "sharedassets0.assets");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(reader.Open(file->bytes, "sharedassets0.assets"));
    // One entry for each mesh in build order: "triangles" under the plain collider, "hull" under
    // the convex one, and "unused".
    const int expected[] = {4, 2, 0};
    for (int i = 0; i < 3; ++i)
    {
        // The first mesh has file ID 2, so i = 0, 1, 2 reads IDs 2, 3 and 4.
        LoadedObject<Mesh> loaded(reader.Read<Mesh>(2 + i));
        ASSERT_NE(loaded, nullptr) << i;
        EXPECT_EQ(loaded->GetMeshUsageFlags(), expected[i]) << i;
    }
}
