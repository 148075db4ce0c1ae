// The mesh emitter on small meshes: the systematic vertex walk across steps, normal speeds, triangle
// and strip points, and what happens when the mesh gives no place for a particle.
#include "tests/Particles/ParticleTestSupport.h"
#include "tests/Support/LogCapture.h"

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/GameCode/GameObjectUtility.h"

namespace
{
// A unit square in the xy plane: vertices (0,0), (1,0), (1,1), (0,1), normals +z, two triangles.
Mesh& MakeSquare(bool withNormals = true)
{
    // The caller must see to it that the mesh ends up in m_Meshes, through MakeEmitter or by hand,
    // because nothing else in these tests destroys it.
    Mesh& mesh = *static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
    mesh.Reset();
    const Vector3f vertices[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
    const Vector3f normals[4] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    mesh.SetVertices(vertices, 4);
    if (withNormals)
        mesh.SetNormals(normals, 4);
    // Both triangles share the diagonal from (0,0) to (1,1) and together cover the square once.
    const UInt16 triangles[6] = {0, 1, 2, 0, 2, 3};
    mesh.SetTriangles(triangles, 6, 0, false);
    return mesh;
}

// Keeps the meshes of a test alive for as long as the emitters that refer to them.
class MeshEmitter : public ParticleTest
{
protected:
    MeshParticleEmitter& MakeEmitter(Mesh& mesh)
    {
        Quelt::GameObject& object = MakeObject("MeshEmitter", Vector3f::zero);
        MeshParticleEmitter& emitter = Add<MeshParticleEmitter>(object);
        // Emission is off, so a test gets just the particles it asks for with Emit.
        emitter.SetEmit(false);
        emitter.SetMesh(PPtr<Mesh>(&mesh));
        m_Meshes.push_back(&mesh);
        return emitter;
    }
    void TearDown() override
    {
        // The base class destroys the game objects first, so no emitter is left pointing at a mesh
        // when the meshes go.
        ParticleTest::TearDown();
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
        m_Meshes.clear();
    }
    std::vector<Mesh*> m_Meshes;
};
} // namespace

TEST_F(MeshEmitter, TheSystematicWalkVisitsEveryVertexInOrderAcrossSteps)
{
    MeshParticleEmitter& emitter = MakeEmitter(MakeSquare());
    emitter.m_Systematic = true;
    emitter.m_InterpolateTriangles = true; // the walk takes precedence
    emitter.Emit(6u, 1.0f);
    // Six particles on four vertices wrap around once: 0, 1, 2, 3, 0, 1. The cursor then stands at
    // 6 mod 4 = 2.
    const Vector3f expected[6] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0),
                                  Vector3f(0, 1, 0), Vector3f(0, 0, 0), Vector3f(1, 0, 0)};
    ASSERT_EQ(emitter.GetParticleCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(emitter.GetParticles()[i].position, expected[i]) << i;
    EXPECT_EQ(emitter.GetVertexCursor(), 2) << "the next step continues from vertex 2";
}

TEST_F(MeshEmitter, NormalSpeedFollowsTheSurfaceNormalOnlyWhenTheMeshHasNormals)
{
    for (const bool normals : {true, false})
    {
        MeshParticleEmitter& emitter = MakeEmitter(MakeSquare(normals));
        // Equal limits fix the speed at 3. Along the normal +z that gives (0, 0, 3); without
        // normals there is no direction to follow and the velocity stays zero.
        emitter.m_MinNormalVelocity = emitter.m_MaxNormalVelocity = 3.0f;
        emitter.Emit(10u, 1.0f);
        for (const Particle& p : emitter.GetParticles())
            EXPECT_NEAR(Magnitude(p.velocity - (normals ? Vector3f(0, 0, 3) : Vector3f::zero)), 0.0f, 1e-5f);
    }
}

TEST_F(MeshEmitter, TrianglePointsLieOnTheSquare)
{
    MeshParticleEmitter& emitter = MakeEmitter(MakeSquare());
    emitter.m_InterpolateTriangles = true;
    emitter.Emit(100u, 1.0f);
    ASSERT_EQ(emitter.GetParticleCount(), 100);
    for (const Particle& p : emitter.GetParticles())
    {
        // The tolerance allows for rounding when a point is mixed from three corners. No such
        // allowance is needed for z, as it is 0 at each corner.
        EXPECT_GE(p.position.x, -1e-5f);
        EXPECT_LE(p.position.x, 1.0f + 1e-5f);
        EXPECT_GE(p.position.y, -1e-5f);
        EXPECT_LE(p.position.y, 1.0f + 1e-5f);
        EXPECT_EQ(p.position.z, 0.0f);
    }
}

TEST_F(MeshEmitter, AStripTakesTheNextProperTriangleAndAStripWithNoneEmitsNothing)
{
    // Only the last three indices form a proper triangle (vertices 1, 2, 3).
    Mesh& mesh = MakeSquare();
    // The windows of three are (0,0,1), (0,1,1), (1,1,2) and (1,2,3). The first three repeat a
    // vertex, so a random start there has to move on to the last one.
    const UInt16 strip[6] = {0, 0, 1, 1, 2, 3};
    mesh.SetTriangles(strip, 6, 0, true);
    // The submesh is marked as a strip by hand, with all six indices counted, so that the emitter
    // reads overlapping windows and not separate triples.
    mesh.GetSubMeshes()[0].isTriStrip = 1;
    mesh.GetSubMeshes()[0].indexCount = 6;
    MeshParticleEmitter& emitter = MakeEmitter(mesh);
    emitter.m_InterpolateTriangles = true;
    emitter.Emit(30u, 1.0f);
    ASSERT_EQ(emitter.GetParticleCount(), 30);
    // The triangle is the half of the square beyond the line x + y = 1. A point from a degenerate
    // window, such as one near (0,0), would fall below that line.
    for (const Particle& p : emitter.GetParticles())
        EXPECT_GE(p.position.x + p.position.y, 1.0f - 1e-5f) << "on triangle (1,0)-(1,1)-(0,1)";

    Mesh& degenerate = MakeSquare();
    // The windows (0,0,1), (0,1,1) and (1,1,2) each repeat a vertex, so the search for a proper
    // triangle must give up and not go round forever.
    const UInt16 flat[5] = {0, 0, 1, 1, 2};
    degenerate.SetTriangles(flat, 5, 0, true);
    degenerate.GetSubMeshes()[0].isTriStrip = 1;
    degenerate.GetSubMeshes()[0].indexCount = 5;
    MeshParticleEmitter& stuck = MakeEmitter(degenerate);
    stuck.m_InterpolateTriangles = true;
    stuck.Emit(30u, 1.0f);
    EXPECT_EQ(stuck.GetParticleCount(), 0) << "the set-up ends and drops what it could not place";
}

TEST_F(MeshEmitter, WithoutAPlaceForParticlesTheNewOnesAreDropped)
{
    Quelt::GameObject& object = MakeObject("NoMesh", Vector3f::zero);
    MeshParticleEmitter& emitter = Add<MeshParticleEmitter>(object);
    emitter.SetEmit(false);
    emitter.Emit(5u, 1.0f);
    EXPECT_EQ(emitter.GetParticleCount(), 0);

    Mesh& wide = MakeSquare();
    // Only the flag changes; the vertices and triangles are still those of the square, so the
    // refusal comes from the index width alone.
    wide.SetUse16BitIndices(false);
    MeshParticleEmitter& refused = MakeEmitter(wide);
    LogCapture log;
    refused.Emit(5u, 1.0f);
    EXPECT_EQ(refused.GetParticleCount(), 0);
    EXPECT_TRUE(log.Contains("Mesh particle emitter requires 16 bit index buffers."));
}

TEST_F(MeshEmitter, TheMeshFilterHandsItsMeshToTheEmitter)
{
    Mesh& mesh = MakeSquare();
    // This test does not go through MakeEmitter, so it records the mesh for TearDown itself.
    m_Meshes.push_back(&mesh);
    Quelt::GameObject& object = MakeObject("Filtered", Vector3f::zero);
    MeshParticleEmitter& emitter = Add<MeshParticleEmitter>(object);
    // The emitter is already on the object when the filter receives its mesh, so it is there to be
    // handed the same one.
    Add<MeshFilter>(object).SetSharedMesh(PPtr<Mesh>(&mesh));
    EXPECT_EQ(emitter.GetMesh(), PPtr<Mesh>(&mesh));
}
