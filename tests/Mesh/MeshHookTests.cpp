// What the mesh asks of the areas above it: collision cooking on the loading thread and its kit meshes,
// the one-frame renderers that draw it, and the local bounds it answers to the engine core.
#include "Runtime/Filters/Mesh/MeshHooks.h"
#include "Runtime/Filters/Mesh/MeshRegistration.h"
#include "Runtime/GameCode/RenderingServiceHooks.h"
#include "tests/Mesh/MeshTestSupport.h"

#include <gtest/gtest.h>

namespace
{
std::vector<std::string> gCalls;
// Only the addresses of these two matter: they serve as the stream and the kit mesh, and the fakes
// compare pointers against them.
int gStream = 0, gKitMesh = 0;

void* Cook(const Mesh&, bool convex)
{
    gCalls.push_back(convex ? "cook convex" : "cook triangles");
    return &gStream;
}
// The suffix is added only when the pointer is the one Cook returned, so the expected text also
// proves that the stream was passed on.
void* Create(void* stream, bool convex)
{
    gCalls.push_back(std::string(convex ? "create convex" : "create triangles") +
                     (stream == &gStream ? " from the stream" : ""));
    return &gKitMesh;
}
void DeleteStream(void*)
{
    gCalls.push_back("delete stream");
}
void Release(void* kitMesh, bool convex)
{
    gCalls.push_back(std::string(convex ? "release convex" : "release triangles") +
                     (kitMesh == &gKitMesh ? " kit mesh" : ""));
}
void Deleted(IntermediateRenderer&)
{
    gCalls.push_back("renderer: deleted");
}
void BoundsChanged(IntermediateRenderer&)
{
    gCalls.push_back("renderer: bounds");
}

std::string TakeCalls()
{
    std::string joined;
    for (const std::string& call : gCalls)
        joined += (joined.empty() ? "" : ", ") + call;
    gCalls.clear();
    return joined;
}

// The hooks and gCalls are global, so each test starts with the fakes installed and an empty
// record, and ends with default hooks so that later tests don't call the fakes.
class MeshHookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MeshHooks hooks;
        hooks.cookCollisionStream = &Cook;
        hooks.createCollisionMesh = &Create;
        hooks.deleteCollisionStream = &DeleteStream;
        hooks.releaseCollisionMesh = &Release;
        hooks.intermediateMeshDeleted = &Deleted;
        hooks.intermediateMeshBoundsChanged = &BoundsChanged;
        SetMeshHooks(hooks);
        gCalls.clear();
    }
    void TearDown() override { SetMeshHooks(MeshHooks()); }
};
} // namespace

TEST_F(MeshHookTest, CookedStreamsBecomeKitMeshesOnTheMainThreadAndGoWithTheMesh)
{
    Owned<Mesh> mesh = NewMesh();
    FillQuad(*mesh);
    // Flag 4 alone cooks the triangle mesh, as the next test shows. Adding 2 brings in the convex
    // one.
    mesh->SetMeshUsageFlags(2 | 4);
    mesh->AwakeFromLoadThreaded();
    EXPECT_EQ(TakeCalls(), "cook triangles, cook convex");
    // Each stream is deleted as soon as its kit mesh has been created, before the next one is
    // created.
    mesh->AwakeFromLoad(kDidLoadThreaded);
    EXPECT_EQ(
        TakeCalls(),
        "create triangles from the stream, delete stream, create convex from the stream, delete stream");
    EXPECT_EQ(mesh->GetCachedTriangleMesh(), &gKitMesh);
    EXPECT_FALSE(mesh->IsCollisionMeshDirty()) << "loaded from disk";
    // Writing back the same positions is enough: the setter marks the collision mesh dirty without
    // comparing values.
    mesh->SetVertices(mesh->GetVertices().data(), mesh->GetVertexCount());
    EXPECT_TRUE(mesh->IsCollisionMeshDirty()) << "edited after cooking";
    mesh.reset();
    EXPECT_EQ(TakeCalls(), "release triangles kit mesh, release convex kit mesh");
}

TEST_F(MeshHookTest, StreamsOfAMeshDestroyedBeforeItsAwakeAreDeleted)
{
    Owned<Mesh> mesh = NewMesh();
    mesh->SetMeshUsageFlags(4);
    mesh->AwakeFromLoadThreaded();
    // The second awake step never runs, so no kit mesh exists and the destructor has to delete the
    // waiting stream itself.
    mesh.reset();
    EXPECT_EQ(TakeCalls(), "cook triangles, delete stream");
}

TEST_F(MeshHookTest, WithoutTheFlagsOrTheHooksNothingIsCooked)
{
    Owned<Mesh> plain = NewMesh();
    plain->AwakeFromLoadThreaded();
    EXPECT_EQ(TakeCalls(), "");
    // With default hooks the flag is set but there is nothing to call, and both awake steps must
    // get through that and leave the cached mesh null.
    SetMeshHooks(MeshHooks());
    Owned<Mesh> flagged = NewMesh();
    flagged->SetMeshUsageFlags(4);
    flagged->AwakeFromLoadThreaded();
    flagged->AwakeFromLoad(kDidLoadThreaded);
    EXPECT_EQ(flagged->GetCachedTriangleMesh(), nullptr);
}

TEST_F(MeshHookTest, OneFrameRenderersAreToldOfBoundsAndDeletion)
{
    Owned<Mesh> mesh = NewMesh();
    // No real renderer is needed: the int only lends its address, and neither fake reads its
    // argument.
    int renderer = 0;
    ListNode<IntermediateRenderer> node(reinterpret_cast<IntermediateRenderer*>(&renderer));
    mesh->AddIntermediateUser(node);
    mesh->SetBounds(AABB(Vector3f::zero, Vector3f::one));
    EXPECT_EQ(TakeCalls(), "renderer: bounds");
    mesh.reset();
    EXPECT_EQ(TakeCalls(), "renderer: deleted");
    // The mesh unlinks the node on deletion. The node outlives the mesh here and must not be left
    // in a list that is gone.
    EXPECT_FALSE(node.IsInList());
}

TEST(MeshServices, TheEngineCoreReadsAMeshsLocalBounds)
{
    // The hooks have to be installed before the query, which reaches the mesh through them. A quad
    // of size 2 runs from -2 to 2, so the extent is 2.
    InstallMeshServiceHooks();
    Owned<Mesh> mesh = NewMesh();
    FillQuad(*mesh, 2);
    const AABB box = RenderingServices::GetMeshLocalAABB(*mesh);
    EXPECT_EQ(box.GetExtent(), Vector3f(2, 2, 0));
}
