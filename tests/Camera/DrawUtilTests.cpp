// Drawing a sub-mesh straight through the mesh's vertex buffer, and the scope that keeps the device's
// matrices, on the headless device with identity matrices (the mesh's positions are clip coordinates).
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/DrawUtil.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "tests/Camera/CameraTestSupport.h"
#include <memory>

namespace
{
// Meshes here come from Object::Produce, so the smart pointer hands them to DestroySingleObject
// instead of calling delete on them.
struct MeshDeleter
{
    void operator()(Mesh* mesh) const { DestroySingleObject(mesh); }
};
using OwnedMesh = std::unique_ptr<Mesh, MeshDeleter>;

// Sub-mesh 0 covers the left half in red, sub-mesh 1 the right half in green (clockwise, as the
// device's front faces are).
OwnedMesh MakeTwoHalves()
{
    OwnedMesh mesh(static_cast<Mesh*>(Object::Produce(ClassID(Mesh))));
    mesh->Reset();
    // As clip coordinates, x from -1 to 0 covers pixel columns 0 to 31 of the 64 pixel surface,
    // and x from 0 to 1 covers columns 32 to 63. The two corners at x = 0 appear twice because
    // each needs red for one half and green for the other.
    const Vector3f vertices[] = {{-1, -1, 0}, {-1, 1, 0}, {0, 1, 0}, {0, -1, 0},
                                 {0, -1, 0},  {0, 1, 0},  {1, 1, 0}, {1, -1, 0}};
    const ColorRGBAf red(1, 0, 0, 1), green(0, 1, 0, 1);
    const ColorRGBAf colors[] = {red, red, red, red, green, green, green, green};
    mesh->SetVertices(vertices, 8);
    mesh->SetColors(colors, 8);
    mesh->SetSubMeshCount(2);
    const UInt16 left[] = {0, 1, 2, 0, 2, 3};
    // Indices count from the start of the whole vertex array, not from the sub-mesh's first
    // vertex, so the right half uses 4 to 7.
    const UInt16 right[] = {4, 5, 6, 4, 6, 7};
    mesh->SetTriangles(left, 6, 0, false);
    mesh->SetTriangles(right, 6, 1, false);
    return mesh;
}

Vorlex::ChannelAssigns PositionAndColour()
{
    Vorlex::ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, Vorlex::kVertexCompVertex);
    channels.Bind(kShaderChannelColor, Vorlex::kVertexCompColor);
    return channels;
}

class DrawUtilTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // With lighting off, the vertex colours reach the surface unchanged, which the comparisons
        // with full red and green rely on.
        m_Device->SetFFLighting(false, false, kColorMatDisabled);
        m_Device->SetViewMatrix(Matrix4x4f::identity.GetPtr());
        m_Device->SetProjectionMatrix(Matrix4x4f::identity);
    }
    // The count adds up over the frame, so a test calls ResetFrame before the draws it wants to
    // measure.
    int DrawCalls() const { return m_Device->GetFrameStats().GetDrawStats().calls; }
};
} // namespace

TEST_F(DrawUtilTest, DrawsTheChosenSubMeshClampedToTheLastOne)
{
    OwnedMesh mesh = MakeTwoHalves();
    // The mesh has sub-meshes 0 and 1, so 7 is clamped down to 1 and -3 up to 0. In both cases one
    // half is still drawn.
    const struct
    {
        int subMesh;
        bool left, right; // which halves show the mesh's colour
    } cases[] = {{0, true, false}, {1, false, true}, {7, false, true}, {-3, true, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.subMesh);
        // Refilling with blue for each case keeps the halves drawn by the previous case from
        // passing as this one's result.
        FillSurface(0, 0, 1);
        DrawUtil::DrawMeshRaw(PositionAndColour(), *mesh, c.subMesh);
        // Column 16 is the middle of the left half and column 48 the middle of the right one, both
        // well away from the shared edge.
        EXPECT_TRUE(c.left ? PixelIs(Pixel(16, 32), 255, 0, 0) : PixelIs(Pixel(16, 32), 0, 0, 255));
        EXPECT_TRUE(c.right ? PixelIs(Pixel(48, 32), 0, 255, 0) : PixelIs(Pixel(48, 32), 0, 0, 255));
    }
}

TEST_F(DrawUtilTest, AMeshWithoutSubMeshesOrIndicesDrawsNothing)
{
    OwnedMesh noSubMeshes = MakeTwoHalves();
    // Two ways of having nothing to draw: a filled mesh that loses its sub-meshes, and below it a
    // mesh that was only reset.
    noSubMeshes->SetSubMeshCount(0);
    OwnedMesh empty(static_cast<Mesh*>(Object::Produce(ClassID(Mesh))));
    empty->Reset();
    FillSurface(0, 0, 1);
    // Reset after the fill, so that only the DrawMeshRaw calls below can add to the count.
    m_Device->GetFrameStats().ResetFrame();
    // With no sub-meshes there is no last one to clamp to, so the indices below, inside and above
    // the usual range must all end without a draw call.
    for (int subMesh : {0, -1, 3})
    {
        DrawUtil::DrawMeshRaw(PositionAndColour(), *noSubMeshes, subMesh);
        DrawUtil::DrawMeshRaw(PositionAndColour(), *empty, subMesh);
    }
    EXPECT_EQ(DrawCalls(), 0);
    EXPECT_TRUE(PixelIs(Pixel(16, 32), 0, 0, 255));
    EXPECT_TRUE(PixelIs(Pixel(48, 32), 0, 0, 255));
}

TEST_F(DrawUtilTest, TheMatrixScopeRestoresViewWorldAndProjection)
{
    // Three different translations, so that a matrix restored into the wrong slot would show.
    Matrix4x4f view, world, projection;
    view.SetTranslate(Vector3f(1, 2, 3));
    world.SetTranslate(Vector3f(-4, 0.5f, 2));
    projection.SetTranslate(Vector3f(0, 0, -0.25f));
    m_Device->SetViewMatrix(view.GetPtr());
    m_Device->SetWorldMatrix(world.GetPtr());
    m_Device->SetProjectionMatrix(projection);
    // The combined matrix is read before the scope and again after it, because restoring the view
    // and world separately must also bring their product back.
    float modelView[16];
    m_Device->GetMatrix(modelView);
    {
        // The constructor takes the copy and the destructor puts it back at the closing brace, so
        // the checks have to come after the block.
        DeviceMVPMatricesState saved;
        m_Device->SetViewMatrix(Matrix4x4f::identity.GetPtr());
        m_Device->SetProjectionMatrix(Matrix4x4f::identity);
    }
    EXPECT_TRUE(MatricesNear(m_Device->GetViewMatrix(), view));
    EXPECT_TRUE(MatricesNear(m_Device->GetWorldMatrix(), world));
    EXPECT_TRUE(MatricesNear(m_Device->GetProjectionMatrix(), projection));
    float restored[16];
    m_Device->GetMatrix(restored);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(restored[i], modelView[i]) << i;
}

// Placed drawing: the world matrix from a position and rotation or a given matrix, every sub-mesh for
// index -1, and the device's view and world matrices as they were afterwards.
TEST_F(DrawUtilTest, DrawMeshPlacesTheMeshAndKeepsTheDevicesMatrices)
{
    OwnedMesh mesh = MakeTwoHalves();
    Matrix4x4f world;
    // Not the identity, so the check at the end can tell a restored world matrix from one that was
    // merely reset.
    world.SetTranslate(Vector3f(-4, 0.5f, 2));
    m_Device->SetWorldMatrix(world.GetPtr());

    FillSurface(0, 0, 1);
    // Here -1 selects every sub-mesh and both halves appear, unlike DrawMeshRaw, which clamps a
    // negative index to sub-mesh 0.
    DrawUtil::DrawMesh(PositionAndColour(), *mesh, Vector3f(0, 0, 0), Quaternionf::identity(), -1);
    EXPECT_TRUE(PixelIs(Pixel(16, 32), 255, 0, 0));
    EXPECT_TRUE(PixelIs(Pixel(48, 32), 0, 255, 0));

    Matrix4x4f right;
    // Moving by 1 in x takes sub-mesh 0 from -1..0 to 0..1, so red shows at column 48 while column
    // 16 keeps the blue fill.
    right.SetTranslate(Vector3f(1, 0, 0));
    FillSurface(0, 0, 1);
    DrawUtil::DrawMesh(PositionAndColour(), *mesh, right, 0);
    EXPECT_TRUE(PixelIs(Pixel(16, 32), 0, 0, 255));
    EXPECT_TRUE(PixelIs(Pixel(48, 32), 255, 0, 0)) << "sub-mesh 0 moved into the right half";

    // Compared exactly, without a tolerance: the drawing must put back the same values, not
    // recompute them.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m_Device->GetWorldMatrix().GetPtr()[i], world.GetPtr()[i]) << i;
    // SetUp made the view matrix the identity, and neither draw may leave its own placement in it.
    EXPECT_TRUE(m_Device->GetViewMatrix().IsIdentity());
}
