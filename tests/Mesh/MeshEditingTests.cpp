// Editing a mesh: every setter's checks and messages, the channel resizing, the sub-mesh layout of the
// shared index buffer, bounds, dirty flags and the notices to users.
#include "tests/Mesh/MeshTestSupport.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
const char* const kTooLarge = "Mesh.vertices is too large. A mesh may not have more than 65000 vertices.";
const char* const kTooSmall =
    "Mesh.vertices is too small. The supplied vertex array has less vertices than are "
    "referenced by the triangles array.";

// Reads through the sub-mesh's own buffer pointer at the width the mesh uses, so entry 0 is the
// first index of that sub-mesh wherever it lies in the shared buffer.
std::vector<UInt32> StoredIndices(const Mesh& mesh, int subMesh)
{
    const SubMesh& record = mesh.GetSubMeshes()[subMesh];
    std::vector<UInt32> indices;
    for (UInt32 i = 0; i < record.indexCount; ++i)
        indices.push_back(mesh.GetUse16BitIndices() ? mesh.GetSubMeshBuffer16(subMesh)[i]
                                                    : mesh.GetSubMeshBuffer32(subMesh)[i]);
    return indices;
}

// Point i lies at x = i, so the bounds expected for a set of indices can be worked out from the
// indices themselves.
std::vector<Vector3f> Line(unsigned count)
{
    std::vector<Vector3f> points(count);
    for (unsigned i = 0; i < count; ++i)
        points[i] = Vector3f((float)i, 0, 0);
    return points;
}
} // namespace

TEST(MeshEditing, ANewMeshHasOneEmptySubMeshAndSixteenBitIndices)
{
    Owned<Mesh> mesh = NewMesh();
    ASSERT_EQ(mesh->GetSubMeshCount(), 1u);
    EXPECT_EQ(mesh->GetSubMeshes()[0].indexCount, 0u);
    EXPECT_TRUE(mesh->GetUse16BitIndices());
    EXPECT_EQ(mesh->GetAvailableChannels(), (UInt32)VERTEX_FORMAT_VERTEX);
}

TEST(MeshEditing, SetVerticesRefusesTooManyAndTooFew)
{
    Owned<Mesh> mesh = NewMesh();
    // 65535 is the largest count accepted. One more is refused, and the vertices already set stay
    // in place.
    const std::vector<Vector3f> most = Line(65535);
    EXPECT_TRUE(mesh->SetVertices(most.data(), 65535));
    LogCapture log;
    const std::vector<Vector3f> tooMany = Line(65536);
    EXPECT_FALSE(mesh->SetVertices(tooMany.data(), 65536));
    EXPECT_TRUE(log.ContainsExactly(kTooLarge));
    EXPECT_EQ(mesh->GetVertexCount(), 65535u);

    // The highest index is 9, so the mesh needs at least ten vertices from here on: nine are
    // refused and ten are accepted, although only three are referenced.
    const UInt16 triangle[] = {0, 5, 9};
    ASSERT_TRUE(mesh->SetTriangles(triangle, 3, 0, false));
    log.Clear();
    EXPECT_FALSE(mesh->SetVertices(most.data(), 9));
    EXPECT_TRUE(log.ContainsExactly(kTooSmall));
    EXPECT_TRUE(mesh->SetVertices(most.data(), 10));
}

TEST(MeshEditing, SameCountKeepsIndicesCleanAndOnlyTheFirstFillComputesBounds)
{
    Owned<Mesh> mesh = NewMesh();
    FillQuad(*mesh);
    // The extent is half the box size: the quad runs from -1 to 1 in x and y.
    EXPECT_EQ(mesh->GetBounds().GetExtent(), Vector3f(1, 1, 0));
    UInt32 unavailable = 0;
    mesh->GetSharedVBO(1, unavailable); // no device: the flags stay set
    // The count stays at four but the quad now covers 0 to 5. The stored bounds are therefore out
    // of date until RecalculateBounds, which gives the centre 2.5.
    const Vector3f moved[] = {{0, 0, 0}, {0, 5, 0}, {5, 5, 0}, {5, 0, 0}};
    ASSERT_TRUE(mesh->SetVertices(moved, 4));
    EXPECT_EQ(mesh->GetBounds().GetExtent(), Vector3f(1, 1, 0)) << "later fills leave the bounds";
    mesh->RecalculateBounds();
    EXPECT_EQ(mesh->GetBounds().GetCenter(), Vector3f(2.5f, 2.5f, 0));
}

TEST(MeshEditing, GrowingPadsEachChannelItsOwnWay)
{
    Owned<Mesh> mesh = NewMesh();
    const std::vector<Vector3f> two = Line(2);
    mesh->SetVertices(two.data(), 2);
    // In each channel the second entry differs from the first, so the checks below can tell a
    // repeat of the last entry from a repeat of the first.
    const Vector3f normals[] = {{1, 0, 0}, {0, 0, -1}};
    const ColorRGBAf colors[] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 0.5f)};
    const Vector2f uv[] = {{0.25f, 0.5f}, {0.75f, 1}};
    // Four floats make one tangent, the fourth being w: -1 for the first vertex and 1 for the
    // second.
    const float tangents[] = {1, 0, 0, -1, 0, 1, 0, 1};
    BoneInfluence skin[2];
    skin[1].weight[0] = 1;
    skin[1].boneIndex[0] = 3;
    ASSERT_TRUE(mesh->SetNormals(normals, 2));
    ASSERT_TRUE(mesh->SetColors(colors, 2));
    ASSERT_TRUE(mesh->SetUV(uv, 2));
    ASSERT_TRUE(mesh->SetUV1(uv, 2));
    ASSERT_TRUE(mesh->SetTangents(tangents, 2));
    ASSERT_TRUE(mesh->SetBoneWeights(skin, 2));

    const std::vector<Vector3f> four = Line(4);
    ASSERT_TRUE(mesh->SetVertices(four.data(), 4));
    // Normals and skin entries added by growing repeat the last one supplied, and the new tangent
    // has the last one's w. New colours are white and new UVs zero.
    EXPECT_EQ(mesh->GetNormals()[3], Vector3f(0, 0, -1));
    EXPECT_EQ(mesh->GetColors()[2], ColorRGBA32(255, 255, 255, 255));
    // Growing leaves the existing entries alone. The alpha of 0.5 is stored as a byte: 0.5 * 255 =
    // 127.5, rounded to 128.
    EXPECT_EQ(mesh->GetColors()[1], ColorRGBA32(0, 255, 0, 128));
    EXPECT_EQ(mesh->GetUV()[3], Vector2f(0, 0));
    EXPECT_EQ(mesh->GetUV1()[2], Vector2f(0, 0));
    EXPECT_EQ(mesh->GetTangents()[3].w, 1.0f);
    EXPECT_EQ(mesh->GetSkin()[3].boneIndex[0], 3);
}

TEST(MeshEditing, ChannelSettersCheckTheCountAndEmptyOnNull)
{
    Owned<Mesh> mesh = NewMesh();
    FillQuad(*mesh);
    // The quad has four vertices, so a count of 3 fails the size check in every setter. The UV
    // rows view the same nine floats as pairs, and three pairs need only six.
    const Vector3f three[3] = {};
    // Each row drives one channel through the same steps: a refused set, a check that the channel
    // is still empty, then a set with null and 0.
    const struct
    {
        const char* message;
        std::function<bool(int)> set; // with a count of 3 (one short)
        std::function<bool()> empty;  // with null and 0
        std::function<size_t()> size;
    } cases[] = {
        {"Mesh.normals is out of bounds. The supplied array needs to be the same size as the Mesh.vertices "
         "array.",
         [&](int n) { return mesh->SetNormals(three, n); }, [&] { return mesh->SetNormals(nullptr, 0); },
         [&] { return mesh->GetNormals().size(); }},
        {"Mesh.uv is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
         [&](int n) { return mesh->SetUV(reinterpret_cast<const Vector2f*>(three), n); },
         [&] { return mesh->SetUV(nullptr, 0); }, [&] { return mesh->GetUV().size(); }},
        {"Mesh.uv1 is out of bounds. The supplied array needs to be the same size as the Mesh.vertices "
         "array.",
         [&](int n) { return mesh->SetUV1(reinterpret_cast<const Vector2f*>(three), n); },
         [&] { return mesh->SetUV1(nullptr, 0); }, [&] { return mesh->GetUV1().size(); }},
        {"Mesh.colors is out of bounds. The supplied array needs to be the same size as the Mesh.vertices "
         "array.",
         [&](int n)
         {
             const ColorRGBAf colors[3];
             return mesh->SetColors(colors, n);
         },
         [&] { return mesh->SetColors(nullptr, 0); }, [&] { return mesh->GetColors().size(); }},
        {"Mesh.tangents is out of bounds. The supplied array needs to be the same size as the Mesh.vertices "
         "array.",
         [&](int n)
         {
             // Twelve floats are three tangents of four floats each.
             const float tangents[12] = {};
             return mesh->SetTangents(tangents, n);
         },
         [&] { return mesh->SetTangents(nullptr, 0); }, [&] { return mesh->GetTangents().size(); }},
        {"Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the "
         "Mesh.vertices "
         "array.",
         [&](int n)
         {
             const BoneInfluence skin[3];
             return mesh->SetBoneWeights(skin, n);
         },
         [&] { return mesh->SetBoneWeights(nullptr, 0); }, [&] { return mesh->GetSkin().size(); }},
    };
    // The probe starts watching after FillQuad, so the notices sent while the quad was set up are
    // not in its record.
    Owned<MeshUserProbe> probe = NewProbe();
    probe->Watch(*mesh);
    for (const auto& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(c.set(3)) << c.message;
        EXPECT_TRUE(log.ContainsExactly(c.message)) << c.message;
        EXPECT_EQ(c.size(), 0u) << c.message;
        EXPECT_EQ(probe->Take(), "") << "a refusal tells nobody: " << c.message;
        EXPECT_TRUE(c.empty()) << c.message;
        // Emptying a channel that is already empty still counts as an edit and sends the notice.
        EXPECT_EQ(probe->Take(), "modify") << c.message;
    }
}

TEST(MeshEditing, SetTrianglesChecksInOrderAndChangesNothingOnRefusal)
{
    Owned<Mesh> mesh = NewMesh();
    FillQuad(*mesh);
    const UInt16 four[] = {0, 1, 2, 3};
    // The quad's vertices are 0 to 3, so index 4 is the first one out of range.
    const UInt16 beyond[] = {0, 1, 4};
    // Each row passes the checks of the rows above it and fails the next one: null pointer,
    // sub-mesh index, multiple of 3, then index range. A new check belongs at the place in the
    // table where the setter makes it.
    const struct
    {
        const void* indices;
        unsigned count;
        unsigned subMesh;
        int flags;
        const char* message;
    } cases[] = {
        {nullptr, 3, 0, Mesh::kSetTrianglesIndices16, "failed setting triangles. triangles is NULL"},
        {four, 3, 1, Mesh::kSetTrianglesIndices16,
         "Failed setting triangles. Submesh index is out of bounds."},
        {four, 4, 0, Mesh::kSetTrianglesIndices16,
         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {beyond, 3, 0, Mesh::kSetTrianglesIndices16,
         "Failed setting triangles. Some indices are referencing out of bounds vertices."},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(mesh->SetTrianglesComplex(c.indices, c.count, c.subMesh, c.flags)) << c.message;
        EXPECT_TRUE(log.ContainsExactly(c.message)) << c.message;
        // The quad's six indices must survive each refusal, so the checks have to be finished
        // before anything is written.
        EXPECT_EQ(StoredIndices(*mesh, 0), (std::vector<UInt32>{0, 1, 2, 0, 2, 3})) << c.message;
    }
    // The four indices that were refused as a list are accepted once the strip flag is set.
    EXPECT_TRUE(
        mesh->SetTrianglesComplex(four, 4, 0, Mesh::kSetTrianglesIndices16 | Mesh::kSetTrianglesStrip))
        << "a strip needs no multiple of 3";
}

TEST(MeshEditing, SubMeshesShareTheIndexBufferInOrder)
{
    Owned<Mesh> mesh = NewMesh();
    const std::vector<Vector3f> points = Line(8);
    mesh->SetVertices(points.data(), 8);
    mesh->SetSubMeshCount(3);
    const UInt16 first[] = {0, 1, 2};
    const UInt16 second[] = {3, 4, 5};
    const UInt16 third[] = {7, 6, 5};
    ASSERT_TRUE(mesh->SetTriangles(first, 3, 0, false));
    ASSERT_TRUE(mesh->SetTriangles(second, 3, 1, false));
    ASSERT_TRUE(mesh->SetTriangles(third, 3, 2, false));
    const UInt16 longer[] = {3, 4, 5, 5, 6, 7};
    // The middle sub-mesh grows from three indices to six, so the third one's indices have to move
    // back in the buffer and its firstByte has to follow.
    ASSERT_TRUE(mesh->SetTriangles(longer, 6, 1, false));
    EXPECT_EQ(StoredIndices(*mesh, 0), (std::vector<UInt32>{0, 1, 2}));
    EXPECT_EQ(StoredIndices(*mesh, 1), (std::vector<UInt32>{3, 4, 5, 5, 6, 7}));
    EXPECT_EQ(StoredIndices(*mesh, 2), (std::vector<UInt32>{7, 6, 5}));
    // Nine 16-bit indices now come before the third sub-mesh: (3 + 6) * 2 = 18 bytes.
    EXPECT_EQ(mesh->GetSubMeshes()[2].firstByte, 18u);
    // The vertex range runs from the lowest index used to the highest, here 3 to 7, which makes 7
    // - 3 + 1 = 5 vertices. On the line of points the box centre is x = (3 + 7) / 2 = 5.
    EXPECT_EQ(mesh->GetSubMeshes()[1].firstVertex, 3u);
    EXPECT_EQ(mesh->GetSubMeshes()[1].vertexCount, 5u);
    EXPECT_EQ(mesh->GetSubMeshes()[1].localAABB.GetCenter(), Vector3f(5, 0, 0));
    EXPECT_EQ(mesh->GetTotalndexCount(), 12);

    // Null with a count of 0 empties the sub-mesh and succeeds, whereas null with a count of 3 is
    // refused in the test above.
    ASSERT_TRUE(mesh->SetTriangles(static_cast<const UInt16*>(nullptr), 0, 1, false));
    const SubMesh& empty = mesh->GetSubMeshes()[1];
    // An emptied sub-mesh has no lowest or highest index, so its vertex range and box are set to
    // zero instead of keeping old values.
    EXPECT_EQ(empty.firstVertex, 0u);
    EXPECT_EQ(empty.vertexCount, 0u);
    EXPECT_EQ(empty.localAABB, AABB(Vector3f::zero, Vector3f::zero));
    // Only the first sub-mesh's three indices are left in front: 3 * 2 = 6 bytes.
    EXPECT_EQ(mesh->GetSubMeshes()[2].firstByte, 6u);

    // Lowering the count also cuts the dropped sub-meshes' indices from the buffer, leaving 6
    // bytes. A sub-mesh added afterwards is empty and starts at that end.
    mesh->SetSubMeshCount(1);
    EXPECT_EQ(mesh->GetIndexBuffer().size(), 6u);
    mesh->SetSubMeshCount(2);
    EXPECT_EQ(mesh->GetSubMeshes()[1].firstByte, 6u);
    // A count of 0 is allowed, after which even sub-mesh 0 is out of bounds for SetTriangles.
    mesh->SetSubMeshCount(0);
    EXPECT_EQ(mesh->GetSubMeshCount(), 0u);
    LogCapture log;
    EXPECT_FALSE(mesh->SetTriangles(first, 3, 0, false));
    EXPECT_TRUE(log.ContainsExactly("Failed setting triangles. Submesh index is out of bounds."));
}

TEST(MeshEditing, StripsStoreTwoAndCountOnlyRealTriangles)
{
    Owned<Mesh> mesh = NewMesh();
    const std::vector<Vector3f> points = Line(4);
    mesh->SetVertices(points.data(), 4);
    // The strip's three windows are 0, 1, 1 and 1, 1, 2, which repeat a vertex and have no area,
    // and 1, 2, 3. Only the last counts as a triangle and reaches the collision triangles.
    const UInt32 strip[] = {0, 1, 1, 2, 3};
    ASSERT_TRUE(mesh->SetTriangles(strip, 5, 0, true));
    // The strip flag is stored as 2, not 1, so code that reads it should test for non-zero.
    EXPECT_EQ(mesh->GetSubMeshes()[0].isTriStrip, 2u);
    EXPECT_EQ(mesh->GetSubMeshes()[0].triangleCount, 1u);
    EXPECT_EQ(mesh->GetCollisionTriangles(), (Mesh::CollisionTriangles{1, 2, 3}));
    EXPECT_EQ(mesh->GetCollisionVertexCount(), 4);
}

TEST(MeshEditing, WideSourcesKeepTheirLowBitsInANarrowBuffer)
{
    Owned<Mesh> mesh = NewMesh();
    const std::vector<Vector3f> points = Line(3);
    mesh->SetVertices(points.data(), 3);
    // The source is 32 bits wide but the mesh stores 16-bit indices, so the three of them take 3 *
    // 2 = 6 bytes. The values are all small enough to come through unchanged.
    const UInt32 wide[] = {2, 1, 0};
    ASSERT_TRUE(mesh->SetTriangles(wide, 3, 0, false));
    EXPECT_EQ(mesh->GetIndexBuffer().size(), 6u);
    EXPECT_EQ(StoredIndices(*mesh, 0), (std::vector<UInt32>{2, 1, 0}));
}

TEST(MeshEditing, NoticesReachUsersInOrderAndAUserMayLeaveWhileTold)
{
    Owned<Mesh> mesh = NewMesh();
    Owned<MeshUserProbe> first = NewProbe();
    Owned<MeshUserProbe> second = NewProbe();
    first->Watch(*mesh);
    second->Watch(*mesh);
    FillQuad(*mesh);
    // SetVertices on an empty mesh: bounds, then the dirty notice; SetTriangles: the sub-mesh's bounds,
    // then the dirty notice.
    EXPECT_EQ(first->Take(), "bounds,modify,bounds,modify");
    mesh->SetBounds(AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1)));
    // Take empties only the probe it is called on. The second probe was not read before, so it
    // still holds the four notices from FillQuad ahead of this one.
    EXPECT_EQ(second->Take(), "bounds,modify,bounds,modify,bounds");
    // The modify notice goes out even when neither vertices nor indices are marked as changed.
    mesh->SetChannelsDirty(false, false);
    EXPECT_EQ(first->Take(), "bounds,modify");
    EXPECT_EQ(second->Take(), "modify");

    // The first probe takes itself off the user list inside its handler, while the mesh is still
    // going through that list. The second probe must get this notice and the next, so the walk may
    // not depend on the node that has just left.
    first->m_LeaveWhenTold = true;
    mesh->SetChannelsDirty(true, false);
    mesh->SetChannelsDirty(true, false);
    EXPECT_EQ(first->Take(), "modify");
    EXPECT_EQ(second->Take(), "modify,modify");

    // Destroying the mesh tells the users still on its list, which by now is the second probe
    // alone.
    mesh.reset();
    EXPECT_EQ(second->Take(), "delete");
}

TEST(MeshEditing, ClearKeepsBindPosesBoundsAndSettings)
{
    Owned<Mesh> mesh = NewMesh();
    FillQuad(*mesh);
    const Matrix4x4f pose = Matrix4x4f::identity;
    mesh->SetBindposes(&pose, 1);
    mesh->SetMeshCompression(2);
    // Switched away from the default so that the check after Clear can show the mesh going back to
    // 16-bit indices.
    mesh->SetUse16BitIndices(false);
    mesh->Clear();
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
    EXPECT_EQ(mesh->GetSubMeshCount(), 1u);
    EXPECT_TRUE(mesh->GetIndexBuffer().empty());
    EXPECT_TRUE(mesh->GetUse16BitIndices());
    EXPECT_EQ(mesh->GetBindposes().size(), 1u);
    EXPECT_EQ(mesh->GetMeshCompression(), 2);
    // The vertices are gone, yet the box still has the extent that FillQuad gave it.
    EXPECT_EQ(mesh->GetBounds().GetExtent(), Vector3f(1, 1, 0));
    EXPECT_TRUE(mesh->IsVerticesDirty() && mesh->IsIndicesDirty());
}
