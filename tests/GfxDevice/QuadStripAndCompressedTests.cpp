// Quad index lists (whole quads only, runs longer than the list), immediate strips split at the
// vertex limit, texture-coordinate units out of range, and DXT1 textures on an implementation
// that lists the extension but refuses the uploads.
#include "GfxTestFixture.h"

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/Graphics/Image/TextureFormat.h"

#include <cstring>

TEST_F(GfxDeviceTest, ImmediateQuadsDrawOnlyWholeQuads)
{
    const struct
    {
        int vertices;
        int triangles;
    } cases[] = {{4, 2}, {6, 2}, {7, 2}, {8, 4}, {3, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.vertices);
        m_Device->GetFrameStats().ResetFrame();
        m_Device->ImmediateBegin(kPrimitiveQuads);
        for (int i = 0; i < c.vertices; ++i)
            m_Device->ImmediateVertex((float)(i % 2), (float)(i % 3), 0);
        m_Device->ImmediateEnd();
        EXPECT_EQ(m_Device->GetFrameStats().GetDrawStats().triangles, c.triangles);
    }
}

// The two triangles that span the split point of a long strip must still be drawn: here they are
// the only ones with any area, covering the whole surface.
TEST_F(GfxDeviceTest, ImmediateStripSplitAtTheVertexLimitKeepsTheJoiningTriangles)
{
    ClearTo(0, 0, 0);
    m_Device->GetFrameStats().ResetFrame();
    m_Device->ImmediateBegin(kPrimitiveTriangleStrip);
    m_Device->ImmediateColor(0, 1, 0, 1);
    for (int i = 0; i < 250; ++i)
        m_Device->ImmediateVertex(0, 0, 0);
    m_Device->ImmediateVertex(-1, -1, 0);
    m_Device->ImmediateVertex(-1, 1, 0);
    m_Device->ImmediateVertex(1, -1, 0); // the 253rd vertex starts the second draw
    m_Device->ImmediateVertex(1, 1, 0);
    m_Device->ImmediateEnd();
    const GfxDeviceStats::DrawStats& draws = m_Device->GetFrameStats().GetDrawStats();
    EXPECT_EQ(draws.calls, 2);
    EXPECT_EQ(draws.triangles, 254 - 2); // as many as one unbroken strip
    EXPECT_PIXEL_NEAR(Pixel(2, 2), 0, 255, 0, 0);
    EXPECT_PIXEL_NEAR(Pixel(61, 61), 0, 255, 0, 0);
    EXPECT_PIXEL_NEAR(Pixel(61, 2), 0, 255, 0, 0);
}

TEST_F(GfxDeviceTest, ImmediateTexCoordRefusesUnitsOutsideTheDevice)
{
    for (int unit : {-1, 8, 1000})
    {
        SCOPED_TRACE(unit);
        m_Log->Clear();
        m_Device->ImmediateTexCoord(unit, 1, 1, 0);
        EXPECT_TRUE(LoggedError("Invalid unit for texcoord"));
    }
}

// A dynamic quad chunk longer than the shared index list draws in runs; the last quad, past the
// list's end, is the only one with area.
TEST_F(GfxDeviceTest, DynamicQuadsBeyondTheIndexListAreDrawnInRuns)
{
    device = m_Device;
    ClearTo(0, 0, 0);
    DynamicVBO* vbo = m_Device->GetDynamicVBO();
    ASSERT_NE(vbo, nullptr);
    const int quads = kDynamicVBOMaxQuads + 1;
    const int vertices = quads * 4 + 2; // and a partial quad that must not be drawn
    struct Vertex
    {
        float position[3];
        uint8_t color[4];
    };
    void* vertexData = nullptr;
    void* indexData = nullptr;
    const uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    ASSERT_TRUE(vbo->GetChunk(channels, vertices, 0, DynamicVBO::kDrawQuads, &vertexData, &indexData));
    Vertex* out = static_cast<Vertex*>(vertexData);
    std::memset(out, 0, sizeof(Vertex) * vertices);
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (int k = 0; k < 4; ++k)
    {
        Vertex& v = out[(quads - 1) * 4 + k];
        v.position[0] = corners[k][0];
        v.position[1] = corners[k][1];
        v.color[2] = v.color[3] = 255;
    }
    vbo->ReleaseChunk(vertices, 0);
    Vorlex::ChannelAssigns assigns;
    assigns.Bind(kShaderChannelVertex, Vorlex::kVertexCompVertex);
    assigns.Bind(kShaderChannelColor, Vorlex::kVertexCompColor);
    vbo->DrawChunk(assigns, quads * 2);
    EXPECT_PIXEL_NEAR(Pixel(32, 32), 0, 0, 255, 0);
    EXPECT_PIXEL_NEAR(Pixel(1, 62), 0, 0, 255, 0);
    device = nullptr;
}

// llvmpipe lists GL_EXT_texture_compression_dxt1 yet refuses DXT1 uploads with GL_INVALID_ENUM;
// the start-up probe must send DXT1 down the software decode path, so the texture shows its colour.
TEST_F(GfxDeviceTest, DXT1TextureDrawsItsRealColour)
{
    // One 4x4 block: colour 0 = red (RGB565 0xF800), colour 1 = black, every texel index 0.
    const uint8_t block[8] = {0x00, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    const TextureID texture = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(texture, kTexDim2D, block, 4, 4, kTexFormatDXT1, 1, true, 0, 0);
    m_Device->SetTextureParams(texture, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
    ClearTo(0, 0, 0);
    DrawImmediateQuad(0, 1, 1, 1);
    EXPECT_PIXEL_NEAR(Pixel(32, 32), 255, 0, 0, 0);
    EXPECT_PIXEL_NEAR(Pixel(3, 60), 255, 0, 0, 0);
    m_Device->DeleteTexture(texture);
}
