// The mesh's device vertex buffer on the headless device: what is uploaded when, which channels are
// reported missing, recovery of a lost buffer, and drawing a mesh built through the editing API.
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "tests/GfxDevice/GfxTestFixture.h"
#include "tests/Mesh/MeshTestSupport.h"

namespace
{
// The device's own buffer, counting the uploads the mesh asks for.
class RecordingVBO : public GLESVBO
{
public:
    // Counts and records the call, then passes it on, so the buffer still holds real data and can
    // be drawn from.
    void UpdateVertexData(const VertexBufferData& data) override
    {
        ++vertexUploads;
        // Copies the structure but not the arrays: its channel pointers lead into the mesh and are
        // good only until the mesh changes them.
        lastVertexData = data;
        GLESVBO::UpdateVertexData(data);
    }
    void UpdateIndexData(const VertexBufferData& data) override
    {
        ++indexUploads;
        GLESVBO::UpdateIndexData(data);
    }
    // Gives the uploads since the last call and sets both counters back to zero, so each
    // expectation covers only the step before it.
    std::string TakeUploads()
    {
        const std::string text =
            std::to_string(vertexUploads) + " vertex, " + std::to_string(indexUploads) + " index";
        vertexUploads = indexUploads = 0;
        return text;
    }
    int vertexUploads = 0;
    int indexUploads = 0;
    VertexBufferData lastVertexData;
};

// The buffer made most recently, for tests in which the mesh creates it without returning it. It
// is not owned here.
RecordingVBO* gLastMade = nullptr;
VBO* MakeRecordingVBO()
{
    gLastMade = new RecordingVBO;
    return gLastMade;
}

class MeshVertexBufferTest : public GfxDeviceTest
{
protected:
    // The base class sets up first, because m_Device is read right after it.
    void SetUp() override
    {
        GfxDeviceTest::SetUp();
        device = m_Device;
        {
            // The current hooks are read, one is replaced and the set is written back, which
            // leaves the others as they were.
            GfxDeviceHooks hooks = GetGfxDeviceHooks();
            hooks.createVBO = &MakeRecordingVBO;
            SetGfxDeviceHooks(hooks);
        }
    }
    void TearDown() override
    {
        device = nullptr;
        // Cleared after each test, so a pointer found here later must come from a buffer made in
        // that test.
        gLastMade = nullptr;
        GfxDeviceTest::TearDown();
    }

    // Asks for the channels and answers the recording buffer (null when the mesh gave none).
    RecordingVBO* Request(Mesh& mesh, UInt32 wanted, UInt32& unavailable)
    {
        // The cast holds because createVBO makes a RecordingVBO for the mesh; without that hook it
        // would be invalid.
        return static_cast<RecordingVBO*>(mesh.GetSharedVBO(wanted, unavailable));
    }

    // Draws each sub-mesh with its own offset and counts, the way a renderer would. The assertion
    // inside ends only this helper, so a caller goes on to its pixel checks after a failure.
    void Draw(Mesh& mesh, UInt32 wanted)
    {
        Vorlex::ChannelAssigns channels;
        // Positions are bound whatever is wanted, colours only on request, since each draw needs
        // the former.
        channels.Bind(kShaderChannelVertex, Vorlex::kVertexCompVertex);
        if (wanted & VERTEX_FORMAT_COLOR)
            channels.Bind(kShaderChannelColor, Vorlex::kVertexCompColor);
        UInt32 unavailable = 0;
        VBO* vbo = mesh.GetSharedVBO(wanted, unavailable);
        ASSERT_NE(vbo, nullptr);
        for (const SubMesh& subMesh : mesh.GetSubMeshes())
            vbo->Draw(channels, subMesh.firstByte, subMesh.indexCount, subMesh.isTriStrip,
                      subMesh.triangleCount, subMesh.firstVertex, subMesh.vertexCount, unavailable, 0);
    }
};

void FillColouredQuad(Mesh& mesh, const ColorRGBAf& color)
{
    FillQuad(mesh);
    const ColorRGBAf colors[4] = {color, color, color, color};
    mesh.SetColors(colors, 4);
}
} // namespace

// Vertices alone are not enough for a buffer: without indices the request ends before it answers.
TEST_F(MeshVertexBufferTest, WithoutIndicesThereIsNoBufferAndNoAnswer)
{
    Owned<Mesh> mesh = NewMesh();
    const Vector3f vertices[3] = {};
    mesh->SetVertices(vertices, 3);
    // 77 is a marker. Finding it unchanged shows that the call did not write to it, which a start
    // value of 0 could not show.
    UInt32 unavailable = 77;
    EXPECT_EQ(mesh->GetSharedVBO(VERTEX_FORMAT_VERTEX, unavailable), nullptr);
    EXPECT_EQ(unavailable, 77u);
}

TEST_F(MeshVertexBufferTest, MissingChannelsAreReportedAndTheBufferReused)
{
    Owned<Mesh> mesh = NewMesh();
    FillQuad(*mesh);
    UInt32 unavailable = 0;
    RecordingVBO* vbo = Request(*mesh, VERTEX_FORMAT_VERTEX | VERTEX_FORMAT_NORMAL, unavailable);
    ASSERT_NE(vbo, nullptr);
    EXPECT_EQ(unavailable, (UInt32)VERTEX_FORMAT_NORMAL);
    EXPECT_EQ(vbo->TakeUploads(), "1 vertex, 1 index");
    // The normals are still missing, yet that is no reason to fill the buffer again: a channel the
    // mesh lacks would otherwise cost an upload on each request.
    EXPECT_EQ(Request(*mesh, VERTEX_FORMAT_VERTEX | VERTEX_FORMAT_NORMAL, unavailable), vbo);
    EXPECT_EQ(unavailable, (UInt32)VERTEX_FORMAT_NORMAL);
    EXPECT_EQ(vbo->TakeUploads(), "0 vertex, 0 index");
    // The buffer already holds more than is asked for, so a smaller request changes the answer but
    // uploads nothing.
    Request(*mesh, VERTEX_FORMAT_VERTEX, unavailable);
    EXPECT_EQ(unavailable, 0u) << "only the wanted channels' bits";
    EXPECT_EQ(vbo->TakeUploads(), "0 vertex, 0 index");
}

TEST_F(MeshVertexBufferTest, TheFirstUVSetStandsInForTheSecond)
{
    Owned<Mesh> mesh = NewMesh();
    FillQuad(*mesh);
    const Vector2f uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    mesh->SetUV(uv, 4);
    UInt32 unavailable = 0;
    // The mesh has only a first set of texture coordinates, but the second is asked for.
    RecordingVBO* vbo = Request(*mesh, VERTEX_FORMAT_VERTEX | VERTEX_FORMAT_TEXCOORD1, unavailable);
    EXPECT_EQ(unavailable, 0u);
    EXPECT_EQ(vbo->lastVertexData.channel[kShaderChannelTexCoord1], mesh->GetUV().data());
}

TEST_F(MeshVertexBufferTest, AskedForColoursAMeshGainsWhiteOnes)
{
    Owned<Mesh> mesh = NewMesh();
    FillQuad(*mesh);
    UInt32 unavailable = 0;
    // The request changes the mesh itself: afterwards it has four white colours, one per vertex,
    // and the channel counts as available.
    Request(*mesh, VERTEX_FORMAT_VERTEX | VERTEX_FORMAT_COLOR, unavailable);
    EXPECT_EQ(unavailable, 0u);
    ASSERT_EQ(mesh->GetColors().size(), 4u);
    EXPECT_EQ(mesh->GetColors()[3], ColorRGBA32(255, 255, 255, 255));

    Owned<Mesh> empty = NewMesh();
    VertexBufferData data;
    // With no vertices there is nothing to give colours to, so here the channel is reported
    // missing.
    empty->GetVertexBufferData(data, VERTEX_FORMAT_VERTEX | VERTEX_FORMAT_COLOR, 0, unavailable);
    EXPECT_EQ(unavailable, (UInt32)VERTEX_FORMAT_COLOR);
}

TEST_F(MeshVertexBufferTest, OnlyWhatChangedIsUploadedAgain)
{
    Owned<Mesh> mesh = NewMesh();
    FillQuad(*mesh);
    const float tangents[16] = {};
    mesh->SetTangents(tangents, 4);
    // Awakening already creates and fills the buffer, before anyone has asked for it. That is why
    // the buffer is taken from gLastMade and not from a request.
    mesh->AwakeFromLoad(kDidLoadFromDisk);
    ASSERT_NE(gLastMade, nullptr);
    RecordingVBO* vbo = gLastMade;
    EXPECT_EQ(vbo->TakeUploads(), "1 vertex, 1 index");
    EXPECT_EQ(mesh->GetVBOChannels(), (UInt32)VERTEX_FORMAT_VERTEX)
        << "tangents are not part of the load-time fill";

    UInt32 unavailable = 0;
    // The buffer lacks a channel that the mesh does have, so the vertex data is sent again. The
    // indices are untouched and stay.
    Request(*mesh, VERTEX_FORMAT_VERTEX | VERTEX_FORMAT_TANGENT, unavailable);
    EXPECT_EQ(vbo->TakeUploads(), "1 vertex, 0 index");

    const Vector3f moved[4] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -0.5f, 0}};
    // The vertex count remains 4, so the indices are still valid and only the vertex data has to
    // follow.
    mesh->SetVertices(moved, 4);
    Request(*mesh, VERTEX_FORMAT_VERTEX, unavailable);
    EXPECT_EQ(vbo->TakeUploads(), "1 vertex, 0 index");

    const UInt16 triangles[] = {0, 1, 2};
    // The reverse case: new indices over unchanged vertices.
    mesh->SetTriangles(triangles, 3, 0, false);
    Request(*mesh, VERTEX_FORMAT_VERTEX, unavailable);
    EXPECT_EQ(vbo->TakeUploads(), "0 vertex, 1 index");
}

TEST_F(MeshVertexBufferTest, ALostBufferTakesVerticesAndIndicesAgainAndStillDraws)
{
    Owned<Mesh> mesh = NewMesh();
    FillColouredQuad(*mesh, ColorRGBAf(0, 1, 0, 1));
    UInt32 unavailable = 0;
    RecordingVBO* vbo = Request(*mesh, VERTEX_FORMAT_VERTEX | VERTEX_FORMAT_COLOR, unavailable);
    // Drops the counts of the first fill, so that the next reading shows the recovery alone.
    vbo->TakeUploads();
    vbo->Cleanup(); // as when the context is torn down
    ASSERT_TRUE(vbo->IsVertexBufferLost());
    // The mesh refills the buffer it has and does not make another one, though nothing in the mesh
    // itself has changed.
    EXPECT_EQ(Request(*mesh, VERTEX_FORMAT_VERTEX | VERTEX_FORMAT_COLOR, unavailable), vbo);
    EXPECT_EQ(vbo->TakeUploads(), "1 vertex, 1 index");
    ClearTo(0, 0, 0);
    Draw(*mesh, VERTEX_FORMAT_VERTEX | VERTEX_FORMAT_COLOR);
    // Green in the middle shows that the refilled buffer really draws; the upload counts alone
    // would not.
    EXPECT_PIXEL_NEAR(Pixel(32, 32), 0, 255, 0, 1);
}

TEST_F(MeshVertexBufferTest, AnEditedMeshDrawsItsTrianglesAndStrips)
{
    Owned<Mesh> mesh = NewMesh();
    // The left half as a list, the right half as a strip, in two colours.
    const Vector3f vertices[] = {{-1, -1, 0}, {-1, 1, 0}, {0, 1, 0},  {0, -1, 0},
                                 {0, -1, 0},  {0, 1, 0},  {1, -1, 0}, {1, 1, 0}};
    // The edge at x = 0 is there twice, as vertices 2 and 3 in red and 4 and 5 in blue. With
    // shared vertices the two colours would blend into each other across the halves.
    mesh->SetVertices(vertices, 8);
    const ColorRGBAf red(1, 0, 0, 1), blue(0, 0, 1, 1);
    const ColorRGBAf colors[] = {red, red, red, red, blue, blue, blue, blue};
    mesh->SetColors(colors, 8);
    mesh->SetSubMeshCount(2);
    const UInt16 list[] = {0, 1, 2, 0, 2, 3};
    // The strip stands for (4, 5, 6) and (6, 5, 7), which have the same winding as the list's
    // triangles.
    const UInt16 strip[] = {4, 5, 6, 7};
    // A refused list or strip ends the test here, where the cause is plain, and not at a pixel of
    // the wrong colour.
    ASSERT_TRUE(mesh->SetTriangles(list, 6, 0, false));
    ASSERT_TRUE(mesh->SetTriangles(strip, 4, 1, true));
    ClearTo(0, 0, 0);
    Draw(*mesh, VERTEX_FORMAT_VERTEX | VERTEX_FORMAT_COLOR);
    EXPECT_PIXEL_NEAR(Pixel(16, 32), 255, 0, 0, 1);
    EXPECT_PIXEL_NEAR(Pixel(48, 32), 0, 0, 255, 1);

    // The same mesh stripped by Optimize draws the same image.
    mesh->Optimize();
    // The target is cleared again, or the picture from the first draw could satisfy the checks
    // below.
    ClearTo(0, 0, 0);
    Draw(*mesh, VERTEX_FORMAT_VERTEX | VERTEX_FORMAT_COLOR);
    EXPECT_PIXEL_NEAR(Pixel(16, 32), 255, 0, 0, 1);
    EXPECT_PIXEL_NEAR(Pixel(48, 32), 0, 0, 255, 1);
    // A point near the corner as well, so that a triangle lost in stripping is not hidden by the
    // one pixel in the middle of the red half.
    EXPECT_PIXEL_NEAR(Pixel(2, 2), 255, 0, 0, 1);
}

TEST_F(MeshVertexBufferTest, CopyToVBOLeavesTheMeshsOwnStateAlone)
{
    Owned<Mesh> mesh = NewMesh();
    FillQuad(*mesh);
    // A buffer outside the mesh, which the mesh fills without keeping it.
    RecordingVBO other;
    UInt32 unavailable = 0;
    EXPECT_TRUE(mesh->CopyToVBO(VERTEX_FORMAT_VERTEX | VERTEX_FORMAT_NORMAL, unavailable, other));
    EXPECT_EQ(unavailable, (UInt32)VERTEX_FORMAT_NORMAL);
    EXPECT_EQ(other.TakeUploads(), "1 vertex, 1 index");
    // Both dirty marks and the empty channel mask must remain: if the copy cleared them, the
    // mesh's own buffer would wrongly pass for filled.
    EXPECT_TRUE(mesh->IsVerticesDirty() && mesh->IsIndicesDirty());
    EXPECT_EQ(mesh->GetVBOChannels(), 0u);
}
