// Mesh colliders: a box rests on a mesh floor, unscaled colliders of one mesh share its cooked kit
// mesh while a scaled one cooks its own, and destroying the mesh releases the shapes before the cache.
#include "tests/Dynamics/DynamicsTestSupport.h"

#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"

namespace
{
class MeshColliders : public PhysicsTest
{
protected:
    void SetUp() override
    {
        mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
        mesh->Reset();
        const Vector3f floor[] = {Vector3f(-5, 0, -5), Vector3f(5, 0, -5), Vector3f(5, 0, 5),
                                  Vector3f(-5, 0, 5)};
        mesh->SetVertices(floor, 4);
        const UInt32 triangles[] = {0, 2, 1, 0, 3, 2};
        mesh->GetCollisionTriangles().assign(triangles, triangles + 6);
        mesh->SetCollisionVertexCount(4);
    }
    void TearDown() override
    {
        if (mesh)
            DestroySingleObject(mesh);
        PhysicsTest::TearDown();
    }
    MeshCollider& AddMeshCollider(Quelt::GameObject& object)
    {
        std::string error;
        auto* added =
            static_cast<MeshCollider*>(AddComponent(object, ClassID(MeshCollider), nullptr, &error));
        EXPECT_NE(added, nullptr) << error;
        auto& collider = *added;
        collider.SetSharedMesh(PPtr<Mesh>(mesh));
        return collider;
    }
    Mesh* mesh = nullptr;
};

TEST_F(MeshColliders, ABoxRestsOnAMeshFloor)
{
    Quelt::GameObject& floor = MakeObject("Floor", Vector3f(0.0f, 0.0f, 0.0f));
    ASSERT_NE(AddMeshCollider(floor).GetShape(), nullptr);
    Quelt::GameObject& crate = MakeObject("Crate", Vector3f(1.0f, 2.0f, 1.0f));
    AddBox(crate, Vector3f(1.0f, 1.0f, 1.0f));
    AddBody(crate);
    StepPhysics(150);
    EXPECT_NEAR(TransformOf(crate).GetPosition().y, 0.5f, 0.02f);
}

TEST_F(MeshColliders, UnscaledCollidersShareTheMeshsCookAndAScaledOneCooksItsOwn)
{
    MeshCollider& a = AddMeshCollider(MakeObject("A", Vector3f(0.0f, 0.0f, 0.0f)));
    MeshCollider& b = AddMeshCollider(MakeObject("B", Vector3f(20.0f, 0.0f, 0.0f)));
    Quelt::GameObject& big = MakeObject("Big", Vector3f(40.0f, 0.0f, 0.0f));
    TransformOf(big).SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    MeshCollider& scaled = AddMeshCollider(big);
    ASSERT_NE(a.GetShape(), nullptr);
    EXPECT_TRUE(a.UsesSharedPhysicsMesh() && b.UsesSharedPhysicsMesh());
    EXPECT_EQ(a.GetKitMesh(), b.GetKitMesh());
    EXPECT_EQ(a.GetKitMesh(), mesh->GetCachedTriangleMesh());
    EXPECT_FALSE(scaled.UsesSharedPhysicsMesh());
    EXPECT_EQ(static_cast<PhysicsKit::TriangleMesh*>(scaled.GetKitMesh())->GetPoints()[1].x, 10.0f);
    EXPECT_EQ(PhysicsKit::GetLiveMeshCount(), 2u);

    DestroyObjectHighLevel(&b);
    EXPECT_EQ(PhysicsKit::GetLiveMeshCount(), 2u) << "the shared cook stays with the mesh";
    DestroySingleObject(mesh);
    mesh = nullptr;
    EXPECT_EQ(a.GetShape(), nullptr);
    EXPECT_EQ(scaled.GetShape(), nullptr);
    EXPECT_EQ(PhysicsKit::GetLiveMeshCount(), 0u);
}
} // namespace
