// The OpenGL ES vertex buffers: per-mesh buffers in both stream modes, mapping, vertex-array
// objects and texgen routing, and the dynamic chunk buffer in its four render modes. Geometry is
// filled by hand and drawn into the 64x64 surface.
#include "tests/Graphics/GraphicsTestFixture.h"

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"

#include <cstring>

using Vorlex::ChannelAssigns;

namespace
{
// Sixteen bytes per vertex: the position at offset 0 and the colour at offset 12. The dynamic
// chunk tests cast the chunk's memory to this type, so it has to match the layout GetChunk uses
// for kPositionColor.
struct ColoredVertex
{
    float position[3];
    uint8_t color[4];
};

// Position + colour, direct routing.
ChannelAssigns PositionColorAssigns()
{
    ChannelAssigns assigns;
    assigns.Bind(kShaderChannelVertex, Vorlex::kVertexCompVertex);
    assigns.Bind(kShaderChannelColor, Vorlex::kVertexCompColor);
    return assigns;
}

// A square from (x0, y0) to (x1, y1) in clip space, corners in the order the quad list expects.
void SquarePositions(float x0, float y0, float x1, float y1, float out[4][3])
{
    // Lower left, upper left, upper right, lower right, with y pointing up as in the Pixel
    // coordinates. All corners have z = 0.
    const float corners[4][3] = {{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}};
    std::memcpy(out, corners, sizeof(corners));
}

// Two triangles sharing the diagonal from corner 0 to corner 2: (0, 1, 2) fills the upper left
// half and (0, 2, 3) the lower right. Tests therefore probe one pixel on each side of that
// diagonal.
const uint16_t kSquareIndices[6] = {0, 1, 2, 0, 2, 3};
} // namespace

// Each test starts from a black surface, so a pixel that no draw reached reads as zero.
class VBOGLESTest : public GraphicsDeviceTest
{
protected:
    void SetUp() override
    {
        GraphicsDeviceTest::SetUp();
        ClearTo(0, 0, 0);
    }

    // Separate channel arrays of a full-screen square in one colour (plus optional normals/tangents).
    struct SquareData
    {
        float positions[4][3];
        float normals[4][3];
        uint8_t colors[4][4];
        float tangents[4][4];
        // Points into the arrays above once FillSquare has run. A copied SquareData would still
        // refer to the arrays of the original, so pass it by reference and keep it alive while its
        // data is in use.
        VertexBufferData data;
    };

    // Fills all four arrays but attaches only position, colour and, on request, tangents to the
    // channels. A test that wants normals has to set that channel itself afterwards.
    void FillSquare(SquareData& square, uint8_t r, uint8_t g, uint8_t b, bool withTangents = false)
    {
        SquarePositions(-1, -1, 1, 1, square.positions);
        for (int i = 0; i < 4; ++i)
        {
            square.normals[i][0] = 0;
            square.normals[i][1] = 0;
            square.normals[i][2] = 1;
            const uint8_t c[4] = {r, g, b, 255};
            std::memcpy(square.colors[i], c, 4);
            for (int k = 0; k < 4; ++k)
                square.tangents[i][k] = 1.0f;
        }
        // Starts from a default value so that no channel pointer survives from an earlier fill of
        // the same square.
        square.data = VertexBufferData();
        square.data.channel[kShaderChannelVertex] = square.positions;
        square.data.channel[kShaderChannelColor] = square.colors;
        if (withTangents)
            square.data.channel[kShaderChannelTangent] = square.tangents;
        square.data.vertexCount = 4;
        // The field takes a non-const pointer, but the array is a constant shared by the tests, so
        // nothing may write through it.
        square.data.indices = const_cast<uint16_t*>(kSquareIndices);
        square.data.indexCount = 6;
    }

    // Calls counted since the last ResetFrame, so a test resets the statistics just before the
    // draw it wants to measure.
    int DrawCalls() const { return m_Device->GetFrameStats().GetDrawStats().calls; }
};

TEST_F(VBOGLESTest, DrawsIndexedGeometryInBothStreamModes)
{
    for (VBOStreamMode mode : {kStreamModeStatic, kStreamModeClient})
    {
        SCOPED_TRACE(mode);
        ClearTo(0, 0, 0);
        GLESVBO vbo;
        vbo.SetStreamMode(mode);
        SquareData square;
        FillSquare(square, 255, 0, 0);
        vbo.UpdateVertexData(square.data);
        vbo.UpdateIndexData(square.data);
        // 12 bytes of position plus 4 of colour give 16; four such vertices make the 64 bytes
        // checked next.
        EXPECT_EQ(vbo.GetVertexStride(), 16);
        EXPECT_EQ(vbo.GetRuntimeMemorySize(), 64);
        // Only static mode owns a GL buffer object. In client mode the name stays 0, and the
        // vertex data still does not count as lost.
        EXPECT_EQ(vbo.GetBufferName() != 0, mode == kStreamModeStatic);
        EXPECT_FALSE(vbo.IsVertexBufferLost());

        // Without this reset the second mode would also count the first mode's draw and report two
        // calls.
        m_Device->GetFrameStats().ResetFrame();
        vbo.Draw(PositionColorAssigns(), 0, 6, 0, 2, 0, 4, 0, 0);
        // This pixel lies in triangle (0, 1, 2) and the next one in (0, 2, 3), so a missing
        // triangle shows up in one of the checks.
        EXPECT_PIXEL_NEAR(Pixel(10, 50), 255, 0, 0, 1);
        EXPECT_PIXEL_NEAR(Pixel(50, 10), 255, 0, 0, 1);
        const GfxDeviceStats::DrawStats& stats = m_Device->GetFrameStats().GetDrawStats();
        EXPECT_EQ(stats.calls, 1);
        EXPECT_EQ(stats.triangles, 2);
        EXPECT_EQ(stats.vertices, 4);
    }
}

TEST_F(VBOGLESTest, DrawsFromTheFirstIndexByteAndAsStrip)
{
    GLESVBO vbo;
    SquareData square;
    FillSquare(square, 0, 255, 0);
    vbo.UpdateVertexData(square.data);
    vbo.UpdateIndexData(square.data);
    // Indices 3..5 (byte 6) are the second triangle only: (0, 2, 3) covers the lower right half.
    vbo.Draw(PositionColorAssigns(), 6, 3, 0, 1, 0, 4, 0, 0);
    // x = 60, y = 4 is near the lower right corner. The pixel at (4, 60) belongs to the skipped
    // first triangle and must stay black.
    EXPECT_PIXEL_NEAR(Pixel(60, 4), 0, 255, 0, 1);
    EXPECT_PIXEL_NEAR(Pixel(4, 60), 0, 0, 0, 1);

    ClearTo(0, 0, 0);
    // Upper left, lower left, upper right, lower right: the strip's triangles use corners 1, 0, 2
    // and then 0, 2, 3, which together cover the square. These indices come from the caller, not
    // from the buffer's own index data.
    const uint16_t strip[4] = {1, 0, 2, 3};
    vbo.DrawCustomIndexed(PositionColorAssigns(), const_cast<uint16_t*>(strip), 4, 1, 2, 0, 4, 0, 0);
    EXPECT_PIXEL_NEAR(Pixel(4, 60), 0, 255, 0, 1);
    EXPECT_PIXEL_NEAR(Pixel(60, 4), 0, 255, 0, 1);
    // The statistics are not reset between the two draws, so the sum is one triangle from the
    // indexed draw plus two from the strip.
    EXPECT_EQ(m_Device->GetFrameStats().GetDrawStats().trianglesSent, 1 + 2);
}

TEST_F(VBOGLESTest, NothingIsDrawnWithoutIndexData)
{
    GLESVBO vbo;
    SquareData square;
    FillSquare(square, 255, 255, 255);
    // UpdateIndexData is never called here either, yet the draw below asks for six indices. It
    // must be dropped before it reaches GL or the statistics.
    square.data.indices = nullptr;
    square.data.indexCount = 0;
    vbo.UpdateVertexData(square.data);
    m_Device->GetFrameStats().ResetFrame();
    vbo.Draw(PositionColorAssigns(), 0, 6, 0, 2, 0, 4, 0, 0);
    EXPECT_EQ(DrawCalls(), 0);
    EXPECT_PIXEL_NEAR(Pixel(32, 32), 0, 0, 0, 0);
}

TEST_F(VBOGLESTest, TangentsAreNeverUploaded)
{
    GLESVBO vbo;
    SquareData square;
    FillSquare(square, 0, 0, 255, true);
    vbo.UpdateVertexData(square.data);
    // Position and colour alone take 16 bytes; four tangent floats would have raised the stride to
    // 32.
    EXPECT_EQ(vbo.GetVertexStride(), 16);
    EXPECT_EQ(vbo.GetRuntimeMemorySize(), 4 * 16);
    VertexBufferData mapped;
    ASSERT_TRUE(vbo.MapVertexBufferReadOnly(mapped));
    // The mapping describes what the buffer really holds, so a channel that was supplied but not
    // stored comes back as null.
    EXPECT_EQ(mapped.channel[kShaderChannelTangent], nullptr);
    vbo.UnmapVertexBuffer();
}

TEST_F(VBOGLESTest, LostStateFollowsBufferNameAndStreamMode)
{
    GLESVBO staticVBO;
    // A static buffer counts as lost as long as it has no GL buffer name, which is the case before
    // the first upload and again after Cleanup. Client mode needs no name and is not lost even
    // when empty.
    EXPECT_TRUE(staticVBO.IsVertexBufferLost());
    GLESVBO clientVBO;
    clientVBO.SetStreamMode(kStreamModeClient);
    EXPECT_FALSE(clientVBO.IsVertexBufferLost());

    SquareData square;
    FillSquare(square, 255, 0, 0);
    staticVBO.UpdateVertexData(square.data);
    EXPECT_FALSE(staticVBO.IsVertexBufferLost());
    staticVBO.Cleanup();
    EXPECT_TRUE(staticVBO.IsVertexBufferLost());
    EXPECT_EQ(staticVBO.GetRuntimeMemorySize(), 0);
}

TEST_F(VBOGLESTest, WritableMappingIsReuploadedOnUnmap)
{
    GLESVBO vbo;
    SquareData square;
    FillSquare(square, 255, 0, 0);
    vbo.UpdateVertexData(square.data);
    vbo.UpdateIndexData(square.data);

    VertexBufferData mapped;
    ASSERT_TRUE(vbo.MapVertexBuffer(mapped));
    EXPECT_TRUE(vbo.IsVertexBufferMapped());
    // Channels are interleaved, so this points at the first vertex's colour and the next one is a
    // full stride of 16 bytes further on. The loop below leaves the alpha bytes at 255.
    uint8_t* color = static_cast<uint8_t*>(mapped.channel[kShaderChannelColor]);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(mapped.channelStrides[kShaderChannelColor], 16);
    for (int i = 0; i < 4; ++i)
    {
        color[i * 16 + 0] = 0;
        color[i * 16 + 1] = 0;
        color[i * 16 + 2] = 255;
    }
    // The edit is only sure to be visible to a draw after this call. The blue pixel below shows
    // that the new bytes replaced the uploaded red ones.
    vbo.UnmapVertexBuffer();
    EXPECT_FALSE(vbo.IsVertexBufferMapped());
    vbo.Draw(PositionColorAssigns(), 0, 6, 0, 2, 0, 4, 0, 0);
    EXPECT_PIXEL_NEAR(Pixel(32, 32), 0, 0, 255, 1);
}

TEST_F(VBOGLESTest, UnavailableChannelsSwitchTheirArraysOff)
{
    GLESVBO vbo;
    vbo.SetStreamMode(kStreamModeClient);
    SquareData square;
    FillSquare(square, 255, 0, 0);
    vbo.UpdateVertexData(square.data);
    vbo.UpdateIndexData(square.data);
    // The value is opaque green, which tells GL's current colour apart from the red stored in the
    // buffer.
    const float white[4] = {0, 1, 0, 1};
    m_Device->SetColor(white);
    // The next to last argument names channels to treat as unavailable. Colour is bound and
    // present in the buffer, but its array is switched off and GL falls back to the colour set
    // above.
    vbo.Draw(PositionColorAssigns(), 0, 6, 0, 2, 0, 4, VERTEX_FORMAT_COLOR, 0);
    EXPECT_FALSE(Enabled(GL_COLOR_ARRAY));
    EXPECT_PIXEL_NEAR(Pixel(32, 32), 0, 255, 0, 1);
    // The cache word holds one bit per vertex component whose array is on; here only the position
    // bit is left.
    EXPECT_EQ(GetVertexInputCacheGLES(), 1u << Vorlex::kVertexCompVertex);

    // A channel the buffer lacks is treated the same way: no array points at missing data.
    ChannelAssigns withNormals = PositionColorAssigns();
    // FillSquare did not attach its normals, so the buffer has none to offer for this binding.
    withNormals.Bind(kShaderChannelNormal, Vorlex::kVertexCompNormal);
    vbo.Draw(withNormals, 0, 6, 0, 2, 0, 4, 0, 0);
    EXPECT_FALSE(Enabled(GL_NORMAL_ARRAY));
    EXPECT_TRUE(Enabled(GL_COLOR_ARRAY));

    // Clearing the cache also switches the arrays off in GL. If only the word were cleared, it
    // would no longer describe the real array state.
    InvalidateVertexInputCacheGLES();
    EXPECT_EQ(GetVertexInputCacheGLES(), 0u);
    EXPECT_FALSE(Enabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(Enabled(GL_COLOR_ARRAY));
}

TEST_F(VBOGLESTest, VertexArrayObjectsAreKeyedBySourceChannels)
{
    if (!gGraphicsCaps.hasVertexArrayObjects)
        GTEST_SKIP() << "no GL_OES_vertex_array_object";
    GLESVBO vbo;
    SquareData square;
    FillSquare(square, 255, 0, 0);
    vbo.UpdateVertexData(square.data);
    vbo.UpdateIndexData(square.data);
    // Taken after the uploads and before the first draw, so any difference later would come from
    // drawing.
    const uint32_t cacheBefore = GetVertexInputCacheGLES();

    vbo.Draw(PositionColorAssigns(), 0, 6, 0, 2, 0, 4, 0, 0);
    vbo.Draw(PositionColorAssigns(), 0, 6, 0, 2, 0, 4, 0, 0);
    // The second identical draw finds the object made by the first instead of creating another.
    EXPECT_EQ(vbo.GetVertexArrayObjectCount(), 1u);
    EXPECT_PIXEL_NEAR(Pixel(32, 32), 255, 0, 0, 1);
    // The default object's arrays are untouched, so the cache word is as before.
    EXPECT_EQ(GetVertexInputCacheGLES(), cacheBefore);
    // Object 0 is bound again after the draw; otherwise later array changes would be recorded in
    // this buffer's object.
    EXPECT_EQ(Integer(GL_VERTEX_ARRAY_BINDING_OES), 0);

    ChannelAssigns positionOnly;
    positionOnly.Bind(kShaderChannelVertex, Vorlex::kVertexCompVertex);
    // Position alone is a different set of source channels, so it gets an object of its own beside
    // the first.
    vbo.Draw(positionOnly, 0, 6, 0, 2, 0, 4, 0, 0);
    EXPECT_EQ(vbo.GetVertexArrayObjectCount(), 2u);

    // Not directly wired (colour read as texture coordinates): no object.
    ChannelAssigns crossed = PositionColorAssigns();
    // The normal channel feeds texture coordinate 0 here, so source and component do not match and
    // the count must stay at 2.
    crossed.Bind(kShaderChannelNormal, Vorlex::kVertexCompTexCoord0);
    vbo.Draw(crossed, 0, 6, 0, 2, 0, 4, 0, 0);
    EXPECT_EQ(vbo.GetVertexArrayObjectCount(), 2u);

    // New data may change the layout: the objects are dropped.
    vbo.UpdateVertexData(square.data);
    EXPECT_EQ(vbo.GetVertexArrayObjectCount(), 0u);
}

TEST_F(VBOGLESTest, SphereMapTexGenRoutesNormalsAndSkipsVertexArrayObjects)
{
    GLESVBO vbo;
    SquareData square;
    FillSquare(square, 255, 0, 0);
    square.data.channel[kShaderChannelNormal] = square.normals;
    vbo.UpdateVertexData(square.data);
    vbo.UpdateIndexData(square.data);
    // 12 bytes of position, 12 of normal and 4 of colour. The normal therefore starts at byte 12,
    // which the pointer check at the end relies on.
    ASSERT_EQ(vbo.GetVertexStride(), 28);

    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    m_Device->SetTexture(1, m_Device->CreateTextureID(), kTexDim2D);
    // Sphere mapping on unit 1 generates its coordinates from normals, so the draw has to feed the
    // normals to that unit's texture coordinate array.
    m_Device->SetTextureTransform(1, kTexDim2D, kTexGenSphereMap, true, identity);
    ASSERT_TRUE(m_Device->IsNormalRequiredForTexGen(1));

    ChannelAssigns assigns = PositionColorAssigns();
    assigns.Bind(kShaderChannelNormal, Vorlex::kVertexCompNormal);
    vbo.Draw(assigns, 0, 6, 0, 2, 0, 4, 0, 0);
    // The channels are wired directly, which would normally earn an object, but active texgen
    // rules it out.
    EXPECT_EQ(vbo.GetVertexArrayObjectCount(), 0u);
    EXPECT_NE(GetVertexInputCacheGLES() & (1u << (Vorlex::kVertexCompTexCoord0 + 1)), 0u);

    // GL keeps one texture coordinate array per unit, and the queries below answer for the unit
    // selected here. Unit 0 is selected again at the end so that the change does not leak.
    glClientActiveTexture(GL_TEXTURE1);
    EXPECT_TRUE(Enabled(GL_TEXTURE_COORD_ARRAY));
    // Three components, because the array reads a normal rather than a two-component coordinate.
    EXPECT_EQ(Integer(GL_TEXTURE_COORD_ARRAY_SIZE), 3);
    void* pointer = nullptr;
    glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &pointer);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pointer), 12u); // the normal's offset in the buffer
    glClientActiveTexture(GL_TEXTURE0);
}

TEST_F(VBOGLESTest, DeviceCreatesAndRecreatesTheDynamicBuffer)
{
    VBO* vbo = m_Device->CreateVBO();
    EXPECT_NE(dynamic_cast<GLESVBO*>(vbo), nullptr);
    m_Device->DeleteVBO(vbo);

    DynamicVBO* first = m_Device->GetDynamicVBO();
    ASSERT_NE(dynamic_cast<DynamicGLESVBO*>(first), nullptr);
    // The dynamic buffer is shared: repeated calls return the same object until the state is
    // invalidated.
    EXPECT_EQ(m_Device->GetDynamicVBO(), first);
    // This drops the dynamic buffer, so `first` must not be used any more. The next request
    // creates a new one; only non-null is checked, as the allocator may reuse the old address.
    m_Device->InvalidateState();
    EXPECT_EQ(m_Device->GetDeviceState().dynamicVBO, nullptr);
    EXPECT_NE(m_Device->GetDynamicVBO(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Dynamic chunks

class DynamicVBOGLESTest : public VBOGLESTest
{
protected:
    static constexpr uint32_t kPositionColor = VERTEX_FORMAT_VERTEX | VERTEX_FORMAT_COLOR;

    // Writes one square as vertices 4 * index to 4 * index + 3 and returns its first vertex, so
    // that a caller can reorder the corners. The chunk must have been requested with
    // kPositionColor and enough vertices.
    ColoredVertex* Fill(void* vertices, int index, float x0, float y0, float x1, float y1,
                        const uint8_t rgb[3])
    {
        ColoredVertex* out = static_cast<ColoredVertex*>(vertices) + index * 4;
        float corners[4][3];
        SquarePositions(x0, y0, x1, y1, corners);
        for (int i = 0; i < 4; ++i)
        {
            std::memcpy(out[i].position, corners[i], sizeof(corners[i]));
            out[i].color[0] = rgb[0];
            out[i].color[1] = rgb[1];
            out[i].color[2] = rgb[2];
            out[i].color[3] = 255;
        }
        return out;
    }

    // GoogleTest constructs this with the fixture, before SetUp, and destroys it after TearDown.
    // Each test gets a fresh one, separate from the device's own dynamic buffer.
    DynamicGLESVBO m_Chunk;
};

TEST_F(DynamicVBOGLESTest, FourQuadsDrawTwentyFourIndicesFromTheQuadList)
{
    void* vertices = nullptr;
    // A non-null marker, so the check after GetChunk can tell an untouched pointer from one that
    // was set to null.
    void* indices = reinterpret_cast<void*>(0x1);
    ASSERT_TRUE(m_Chunk.GetChunk(kPositionColor, 16, 100, DynamicVBO::kDrawQuads, &vertices, &indices));
    EXPECT_EQ(indices, reinterpret_cast<void*>(0x1)); // quads never hand out the index buffer
    const uint8_t colors[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    Fill(vertices, 0, -1, -1, 0, 0, colors[0]);
    Fill(vertices, 1, 0, -1, 1, 0, colors[1]);
    Fill(vertices, 2, -1, 0, 0, 1, colors[2]);
    Fill(vertices, 3, 0, 0, 1, 1, colors[3]);
    m_Chunk.ReleaseChunk(16, 0);
    // The quad index list is built on the first quad draw, not when the chunk is requested or
    // released.
    EXPECT_FALSE(m_Chunk.HasQuadIndices());

    m_Device->GetFrameStats().ResetFrame();
    m_Chunk.DrawChunk(PositionColorAssigns(), 8);
    EXPECT_TRUE(m_Chunk.HasQuadIndices());
    EXPECT_PIXEL_NEAR(Pixel(16, 16), 255, 0, 0, 1);
    EXPECT_PIXEL_NEAR(Pixel(48, 16), 0, 255, 0, 1);
    EXPECT_PIXEL_NEAR(Pixel(16, 48), 0, 0, 255, 1);
    EXPECT_PIXEL_NEAR(Pixel(48, 48), 255, 255, 0, 1);
    // Four quads become 4 * 6 = 24 indices, or 8 triangles, sent in a single call over 16
    // vertices.
    EXPECT_EQ(DrawCalls(), 1);
    EXPECT_EQ(m_Device->GetFrameStats().GetDrawStats().triangles, 8);
    EXPECT_EQ(m_Device->GetFrameStats().GetDrawStats().vertices, 16);
}

TEST_F(DynamicVBOGLESTest, IndexedTrianglesAndStripsDraw)
{
    const uint8_t red[3] = {255, 0, 0};
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(
        m_Chunk.GetChunk(kPositionColor, 4, 6, DynamicVBO::kDrawIndexedTriangles, &vertices, &indices));
    ASSERT_NE(indices, nullptr);
    Fill(vertices, 0, -1, -1, 1, 1, red);
    std::memcpy(indices, kSquareIndices, sizeof(kSquareIndices));
    m_Chunk.ReleaseChunk(4, 6);
    m_Chunk.DrawChunk(PositionColorAssigns(), 2);
    EXPECT_PIXEL_NEAR(Pixel(5, 58), 255, 0, 0, 1);
    EXPECT_PIXEL_NEAR(Pixel(58, 5), 255, 0, 0, 1);

    // Strip order of the same corners: (x0,y0), (x0,y1), (x1,y0), (x1,y1).
    ClearTo(0, 0, 0);
    const uint8_t green[3] = {0, 255, 0};
    ASSERT_TRUE(m_Chunk.GetChunk(kPositionColor, 4, 0, DynamicVBO::kDrawTriangleStrip, &vertices, &indices));
    ColoredVertex* v = Fill(vertices, 0, -1, -1, 1, 1, green);
    // Fill writes the upper right corner before the lower right one. Left in that order, the strip
    // would draw (0, 1, 2) and (1, 2, 3) and leave the bottom quarter of the square empty.
    std::swap(v[2], v[3]);
    m_Chunk.ReleaseChunk(4, 0);
    m_Chunk.DrawChunk(PositionColorAssigns(), 2);
    EXPECT_PIXEL_NEAR(Pixel(5, 58), 0, 255, 0, 1);
    EXPECT_PIXEL_NEAR(Pixel(58, 5), 0, 255, 0, 1);
}

TEST_F(DynamicVBOGLESTest, ChunksThatCannotDrawDrawNothing)
{
    struct Case
    {
        DynamicVBO::RenderMode mode;
        // This count and the next are passed to ReleaseChunk. Every case reserves the same 4
        // vertices and 6 indices, so what is drawn depends on the released counts and the mode,
        // not on the reservation.
        uint32_t vertices;
        uint32_t indices;
    };
    const Case cases[] = {
        {DynamicVBO::kDrawIndexedTriangles, 4, 0},     // indexed without indices
        {DynamicVBO::kDrawIndexedTriangleStrip, 4, 0}, // the same for strips
        {DynamicVBO::kDrawQuads, 0, 0},                // no vertices
    };
    const uint8_t white[3] = {255, 255, 255};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        void* vertices = nullptr;
        void* indices = nullptr;
        ASSERT_TRUE(m_Chunk.GetChunk(kPositionColor, 4, 6, c.mode, &vertices, &indices));
        // The vertices are valid and cover the whole surface, so a draw that slipped through would
        // turn the centre pixel white.
        Fill(vertices, 0, -1, -1, 1, 1, white);
        m_Chunk.ReleaseChunk(c.vertices, c.indices);
        m_Device->GetFrameStats().ResetFrame();
        m_Chunk.DrawChunk(PositionColorAssigns(), 2);
        EXPECT_EQ(DrawCalls(), 0);
        EXPECT_PIXEL_NEAR(Pixel(32, 32), 0, 0, 0, 0);
    }
}

TEST_F(DynamicVBOGLESTest, BuffersGrowToExactlyWhatAChunkNeeds)
{
    // Both capacities are in bytes. They are settled inside GetChunk, so this test neither
    // releases nor draws its chunks.
    EXPECT_EQ(m_Chunk.GetVertexCapacity(), 0x8000u);
    EXPECT_EQ(m_Chunk.GetIndexCapacity(), 8096u);
    void* vertices = nullptr;
    void* indices = nullptr;
    // 0 vertices reserves 8; with a 60-byte stride that still fits the initial buffer.
    ASSERT_TRUE(m_Chunk.GetChunk(0x3F, 0, 0, DynamicVBO::kDrawIndexedTriangles, &vertices, &indices));
    // 8 vertices * 60 bytes = 480, far below the initial 32768.
    EXPECT_EQ(m_Chunk.GetVertexCapacity(), 0x8000u);

    ASSERT_TRUE(
        m_Chunk.GetChunk(kPositionColor, 4000, 5000, DynamicVBO::kDrawIndexedTriangles, &vertices, &indices));
    // 64000 bytes exceed the initial 32768, and the buffer grows to that size without rounding up.
    // Likewise 5000 two-byte indices need 10000 bytes, more than the initial 8096.
    EXPECT_EQ(m_Chunk.GetVertexCapacity(), 4000u * 16);
    EXPECT_EQ(m_Chunk.GetIndexCapacity(), 10000u);

    // Strips never touch the index buffer, however many indices are asked for.
    ASSERT_TRUE(
        m_Chunk.GetChunk(kPositionColor, 4, 100000, DynamicVBO::kDrawTriangleStrip, &vertices, &indices));
    EXPECT_EQ(m_Chunk.GetIndexCapacity(), 10000u);

    // A request whose size cannot be represented fails and keeps the buffer.
    EXPECT_FALSE(m_Chunk.GetChunk(0x3F, 0xFFFFFFFFu, 0, DynamicVBO::kDrawQuads, &vertices, &indices));
    EXPECT_EQ(m_Chunk.GetVertexCapacity(), 4000u * 16);
}

TEST_F(DynamicVBOGLESTest, ShaderChannelsTheChunkLacksAreNotPointedAt)
{
    void* vertices = nullptr;
    void* indices = nullptr;
    // With positions only, the vertices are tightly packed at 12 bytes each, which is why the
    // corner array can be copied in one piece below.
    ASSERT_TRUE(m_Chunk.GetChunk(VERTEX_FORMAT_VERTEX, 4, 0, DynamicVBO::kDrawQuads, &vertices, &indices));
    float* positions = static_cast<float*>(vertices);
    float corners[4][3];
    SquarePositions(-1, -1, 1, 1, corners);
    std::memcpy(positions, corners, sizeof(corners));
    m_Chunk.ReleaseChunk(4, 0);
    const float blue[4] = {0, 0, 1, 1};
    m_Device->SetColor(blue);
    // The assigns still ask for colour, which this chunk does not hold. The array stays off and
    // the square takes the blue set just above.
    m_Chunk.DrawChunk(PositionColorAssigns(), 2);
    EXPECT_FALSE(Enabled(GL_COLOR_ARRAY));
    EXPECT_PIXEL_NEAR(Pixel(32, 32), 0, 0, 255, 1);
}
