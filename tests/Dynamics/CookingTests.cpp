// Mesh cooking for collision: the memory stream's growth and bounded reads, the cook of a mesh's
// collision triangles (scaled, mirrored, a single triangle, bad counts) and the hooks a mesh cooks
// through at load.
#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/MeshCooking.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshHooks.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Math/Vector3.h"
#include "tests/Dynamics/DynamicsTestSupport.h"

#include <cstring>
#include <thread>
#include <vector>

namespace
{
TEST(MemoryStream, GrowsByPagesOrTwiceALargeStoreAndReadsOnlyWhatWasWritten)
{
    MemoryStream small(nullptr, 0);
    small.StoreDword(7);
    EXPECT_EQ(small.GetCapacity(), 4096u);
    const std::vector<uint8_t> big(5000, 1);
    MemoryStream large(nullptr, 0);
    large.StoreBuffer(big.data(), 5000);
    EXPECT_EQ(large.GetCapacity(), 10000u);

    MemoryStream empty(nullptr, 0);
    EXPECT_EQ(empty.ReadDword(), 0u);

    // Over a buffer of its own the stream reads only the 4 bytes written, not the capacity.
    uint8_t buffer[64];
    std::memset(buffer, 0xAB, sizeof(buffer));
    MemoryStream over(buffer, sizeof(buffer));
    over.StoreDword(0x01020304u);
    EXPECT_EQ(over.GetCapacity(), 64u) << "the borrowed buffer is used while it has room";
    EXPECT_EQ(over.ReadDword(), 0x01020304u);
    EXPECT_EQ(over.ReadDword(), 0u);
    EXPECT_EQ(over.GetReadPosition(), 4u);
    EXPECT_EQ(small.ReadDword(), 7u);
}

struct MeshFixture : ::testing::Test
{
    void SetUp() override
    {
        mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
        mesh->Reset();
        const Vector3f quad[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 0, 1), Vector3f(0, 0, 1)};
        mesh->SetVertices(quad, 4);
        Use({0, 2, 1, 0, 3, 2}, 4);
    }
    void TearDown() override { DestroySingleObject(mesh); }
    void Use(const std::vector<UInt32>& triangles, int vertexCount)
    {
        mesh->GetCollisionTriangles().assign(triangles.begin(), triangles.end());
        mesh->SetCollisionVertexCount(vertexCount);
    }
    static Matrix4x4f Scale(const Vector3f& s)
    {
        Matrix4x4f m;
        m.SetIdentity();
        m.Get(0, 0) = s.x;
        m.Get(1, 1) = s.y;
        m.Get(2, 2) = s.z;
        return m;
    }
    // The normal of the kit mesh's first triangle (Y up for the quad as given).
    static Vector3f FirstNormal(const PhysicsKit::TriangleMesh& kit)
    {
        const Vector3f* p = kit.GetPoints();
        const uint32_t* t = kit.GetTriangles();
        return Normalize(Cross(p[t[1]] - p[t[0]], p[t[2]] - p[t[0]]));
    }
    Mesh* mesh = nullptr;
};

TEST_F(MeshFixture, ACookCarriesTheScaleAndKeepsNormalsOutwardWhenMirrored)
{
    struct Case
    {
        Vector3f scale;
        TransformType type;
        float firstX; // of point 1
    };
    const Case cases[] = {
        {Vector3f(1, 1, 1), kScaleIdentity, 1.0f},
        {Vector3f(2, 2, 2), kScaleUniform, 2.0f},
        {Vector3f(-1, 1, 1), TransformType(kScaleNonUniform | kScaleNegative), -1.0f},
    };
    for (const Case& c : cases)
    {
        auto* kit = static_cast<PhysicsKit::TriangleMesh*>(
            CreateKitCollisionMesh(*mesh, false, Scale(c.scale), c.type));
        ASSERT_NE(kit, nullptr);
        EXPECT_EQ(kit->GetPoints()[1].x, c.firstX);
        EXPECT_EQ(FirstNormal(*kit).y, 1.0f) << c.scale.x;
        ReleaseKitCollisionMesh(kit, false);
    }
    EXPECT_EQ(PhysicsKit::GetLiveMeshCount(), 0u);
}

TEST_F(MeshFixture, ShortOrBrokenCollisionDataCooksNothing)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    MemoryStream stream(nullptr, 0);
    Use({0, 2}, 4);
    EXPECT_FALSE(CreateTriangleMeshStream(*mesh, false, identity, kScaleIdentity, stream)) << "two indices";
    Use({0, 2, 1}, 0);
    EXPECT_FALSE(CreateTriangleMeshStream(*mesh, false, identity, kScaleIdentity, stream)) << "no vertices";
    Use({0, 2, 1}, 5);
    EXPECT_FALSE(CreateTriangleMeshStream(*mesh, false, identity, kScaleIdentity, stream)) << "count past";
    Use({0, 2, 3}, 3);
    EXPECT_FALSE(CreateTriangleMeshStream(*mesh, false, identity, kScaleIdentity, stream)) << "index past";
    EXPECT_EQ(stream.GetWritePosition(), 0u);

    Use({0, 2, 1}, 3);
    auto* one = static_cast<PhysicsKit::TriangleMesh*>(
        CreateKitCollisionMesh(*mesh, false, identity, kScaleIdentity));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->GetTriangleCount(), 2u) << "one triangle is cooked as two";
    EXPECT_EQ(one->GetPointCount(), 3u) << "only the collision vertices";
    ReleaseKitCollisionMesh(one, false);
}

TEST_F(MeshFixture, AMeshAskingToCookAtLoadGetsItsKitMeshesThroughTheHooks)
{
    void* triangles = MeshServices::CookCollisionStream(*mesh, false);
    void* hull = MeshServices::CookCollisionStream(*mesh, true);
    ASSERT_NE(triangles, nullptr);
    ASSERT_NE(hull, nullptr);
    void* kitTriangles = MeshServices::CreateCollisionMesh(triangles, false);
    void* kitHull = MeshServices::CreateCollisionMesh(hull, true);
    MeshServices::DeleteCollisionStream(triangles);
    MeshServices::DeleteCollisionStream(hull);
    ASSERT_NE(kitTriangles, nullptr);
    ASSERT_NE(kitHull, nullptr);
    EXPECT_EQ(static_cast<PhysicsKit::ConvexMesh*>(kitHull)->GetPointCount(), 4u);
    EXPECT_EQ(PhysicsKit::GetLiveMeshCount(), 2u);
    MeshServices::ReleaseCollisionMesh(kitTriangles, false);
    MeshServices::ReleaseCollisionMesh(kitHull, true);
    EXPECT_EQ(PhysicsKit::GetLiveMeshCount(), 0u);
}
} // namespace

namespace
{
// Meshes asking to cook at load cook on a loading thread while the main thread steps the world, then
// take their kit meshes on the main thread; a second load pass cooks nothing again. (The threaded
// part is what ThreadSanitizer checks: cooking touches no world state.)
class ThreadedCooking : public PhysicsTest
{
};

TEST_F(ThreadedCooking, MeshesCookOnceOnTheLoadingThreadWhileTheWorldSteps)
{
    constexpr int kMeshes = 4;
    std::vector<Mesh*> meshes;
    for (int i = 0; i < kMeshes; ++i)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
        mesh->Reset();
        const Vector3f quad[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 0, 1), Vector3f(0, 0, 1)};
        mesh->SetVertices(quad, 4);
        const UInt32 triangles[] = {0, 2, 1, 0, 3, 2};
        mesh->GetCollisionTriangles().assign(triangles, triangles + 6);
        mesh->SetCollisionVertexCount(4);
        mesh->SetMeshUsageFlags(0x2 | 0x4);
        meshes.push_back(mesh);
    }
    Quelt::GameObject& falling = MakeObject("Falling", Vector3f(0, 5, 0));
    AddBox(falling, Vector3f(1, 1, 1));
    AddBody(falling);
    const size_t before = PhysicsKit::GetLiveMeshCount();

    std::thread loader(
        [&]
        {
            for (Mesh* mesh : meshes)
                mesh->AwakeFromLoadThreaded();
        });
    StepPhysics(20);
    loader.join();
    EXPECT_EQ(PhysicsKit::GetLiveMeshCount(), before) << "streams only, until the main thread loads them";
    for (Mesh* mesh : meshes)
        mesh->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(PhysicsKit::GetLiveMeshCount(), before + 2 * kMeshes);
    for (Mesh* mesh : meshes)
    {
        mesh->AwakeFromLoadThreaded(); // cooked already
        mesh->AwakeFromLoad(kDidLoadFromDisk);
    }
    EXPECT_EQ(PhysicsKit::GetLiveMeshCount(), before + 2 * kMeshes);
    for (Mesh* mesh : meshes)
        DestroySingleObject(mesh);
    EXPECT_EQ(PhysicsKit::GetLiveMeshCount(), before);

    // A mesh that dies with its cooked streams still parked frees the streams (the leak checker sees
    // them) and releases no kit mesh it never had.
    Mesh* parked = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
    parked->Reset();
    const Vector3f quad[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 0, 1), Vector3f(0, 0, 1)};
    parked->SetVertices(quad, 4);
    const UInt32 triangles[] = {0, 2, 1, 0, 3, 2};
    parked->GetCollisionTriangles().assign(triangles, triangles + 6);
    parked->SetCollisionVertexCount(4);
    parked->SetMeshUsageFlags(0x2 | 0x4);
    std::thread([parked] { parked->AwakeFromLoadThreaded(); }).join();
    EXPECT_NE(parked->GetCachedTriangleMesh(), nullptr);
    // A collider of the mesh made meanwhile cooks its own: the parked streams are no kit meshes.
    Quelt::GameObject& floor = MakeObject("ParkedFloor", Vector3f(0, 0, 0));
    auto* collider = static_cast<MeshCollider*>(AddComponent(floor, ClassID(MeshCollider)));
    collider->SetSharedMesh(PPtr<Mesh>(parked));
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_EQ(PhysicsKit::GetLiveMeshCount(), before + 1);
    EXPECT_TRUE(parked->HasParkedCollisionStreams()) << "its streams wait for the mesh's own awake";
    DestroyObjectHighLevel(&floor);
    EXPECT_EQ(PhysicsKit::GetLiveMeshCount(), before);
    DestroySingleObject(parked);
    EXPECT_EQ(PhysicsKit::GetLiveMeshCount(), before);
}
} // namespace
