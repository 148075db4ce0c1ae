// Matrices with the screen-orientation pre-rotation, and immediate-mode drawing.
#include "GfxTestFixture.h"

#include <cmath>

namespace
{
// The 1.5 aspect gives x and y different scales (about 1.15 and 1.73), so a rotation that is
// missing or turned the wrong way cannot go unnoticed.
Matrix4x4f SampleProjection()
{
    Matrix4x4f m;
    m.SetPerspective(60.0f, 1.5f, 0.3f, 100.0f);
    return m;
}

// Counter-clockwise for column vectors, with Get taking row then column: -90 degrees takes (-1, 0)
// to (0, 1).
Matrix4x4f RotationZ(float degrees)
{
    const float r = degrees * 3.14159265f / 180.0f;
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 0) = std::cos(r);
    m.Get(0, 1) = -std::sin(r);
    m.Get(1, 0) = std::sin(r);
    m.Get(1, 1) = std::cos(r);
    return m;
}

// Reads the matrix GL holds, which includes the pre-rotation; the device's GetProjectionMatrix
// returns the one the caller asked for.
Matrix4x4f LoadedProjection()
{
    Matrix4x4f m;
    glGetFloatv(GL_PROJECTION_MATRIX, m.GetPtr());
    return m;
}
} // namespace

TEST_F(GfxDeviceTest, ProjectionIsPreRotatedForTheScreenOrientation)
{
    struct Case
    {
        int orientation;
        float degrees;
    };
    // Orientations 0 and 1 both leave the image upright. The rotation is multiplied on the left,
    // so it acts on clip space after the projection.
    const Case cases[] = {{0, 0}, {1, 0}, {2, 180}, {3, -90}, {4, 90}};
    // Static, so the lambda can read it without a capture; the hook is installed once and the loop
    // only changes this value.
    static int s_Orientation = 0;
    {
        GfxDeviceHooks hooks = GetGfxDeviceHooks();
        hooks.getScreenOrientation = []() { return s_Orientation; };
        SetGfxDeviceHooks(hooks);
    }
    const Matrix4x4f requested = SampleProjection();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.orientation);
        s_Orientation = c.orientation;
        m_Device->SetProjectionMatrix(requested);
        EXPECT_TRUE(CompareApproximately(LoadedProjection(), RotationZ(c.degrees) * requested, 1e-5f));
        EXPECT_TRUE(CompareApproximately(m_Device->GetProjectionMatrix(), requested, 1e-9f));
        // Later matrix loads expect modelview mode, so setting the projection must not leave GL in
        // projection mode.
        EXPECT_EQ(Integer(GL_MATRIX_MODE), GL_MODELVIEW);
    }
}

TEST_F(GfxDeviceTest, RenderTexturesAreNeverRotated)
{
    {
        GfxDeviceHooks hooks = GetGfxDeviceHooks();
        // Orientation 3 means a -90 degree turn on screen, so an unrotated result can only come
        // from the render texture check.
        hooks.getScreenOrientation = []() { return 3; };
        // The device only asks whether one is active: any non-null answer stands for a texture.
        hooks.getActiveRenderTexture = []()
        {
            // Static storage keeps the address valid after the lambda returns. It is not a real
            // Object and must not be dereferenced.
            static char s_Texture;
            return reinterpret_cast<Object*>(&s_Texture);
        };
        SetGfxDeviceHooks(hooks);
    }
    const Matrix4x4f requested = SampleProjection();
    m_Device->SetProjectionMatrix(requested);
    EXPECT_TRUE(CompareApproximately(LoadedProjection(), requested, 1e-6f));
}

TEST_F(GfxDeviceTest, WorldMatrixIsLoadedAfterTheView)
{
    Matrix4x4f view;
    // A translation and an uneven scale do not commute: view * world keeps the z offset at -5,
    // while the reverse order would give 4 * -5 = -20.
    view.SetTranslate(Vector3f(0, 0, -5));
    Matrix4x4f world;
    world.SetScale(Vector3f(2, 3, 4));
    m_Device->SetViewMatrix(view.GetPtr());
    m_Device->SetWorldMatrix(world.GetPtr());
    Matrix4x4f loaded;
    m_Device->GetMatrix(loaded.GetPtr());
    EXPECT_TRUE(CompareApproximately(loaded, view * world, 1e-6f));
    EXPECT_TRUE(CompareApproximately(m_Device->GetWorldMatrix(), world, 1e-6f));

    m_Device->SetViewMatrix(view.GetPtr()); // resets the world matrix
    EXPECT_TRUE(m_Device->GetWorldMatrix().IsIdentity());
}

TEST_F(GfxDeviceTest, RotatedProjectionTurnsTheRenderedImage)
{
    // A square covering the left half of clip space; landscape-left rotates it by -90 degrees,
    // which puts it into the top half of the surface.
    {
        GfxDeviceHooks hooks = GetGfxDeviceHooks();
        hooks.getScreenOrientation = []() { return 3; };
        SetGfxDeviceHooks(hooks);
    }
    // With an identity projection the vertices are clip coordinates, and only the pre-rotation
    // moves them. It sends x in -1..0 to y in 0..1; row 56 lies at y of about 0.77 and row 8 at
    // about -0.73.
    m_Device->SetProjectionMatrix(Matrix4x4f::identity);
    ClearTo(0, 0, 0);
    m_Device->ImmediateBegin(kPrimitiveQuads);
    m_Device->ImmediateColor(1, 1, 1, 1);
    m_Device->ImmediateVertex(-1, -1, 0);
    m_Device->ImmediateVertex(-1, 1, 0);
    m_Device->ImmediateVertex(0, 1, 0);
    m_Device->ImmediateVertex(0, -1, 0);
    m_Device->ImmediateEnd();
    EXPECT_PIXEL_NEAR(Pixel(32, 56), 255, 255, 255, 0);
    EXPECT_PIXEL_NEAR(Pixel(32, 8), 0, 0, 0, 0);
}

TEST_F(GfxDeviceTest, DeviceProjectionRemapsDepthOnlyWithoutOpenGLConventions)
{
    const Matrix4x4f m = SampleProjection();
    Matrix4x4f unchanged = m;
    CalculateDeviceProjectionMatrix(unchanged, true, true);
    EXPECT_TRUE(CompareApproximately(unchanged, m, 1e-9f));

    Matrix4x4f remapped = m;
    // With the second argument false, row 1 changes sign, which flips y, and row 2 becomes half
    // the sum of rows 2 and 3. Depth (z + w) / 2 then runs from 0 to w instead of -w to w: z = -w
    // gives 0 and z = w gives w.
    CalculateDeviceProjectionMatrix(remapped, false, true);
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_FLOAT_EQ(remapped.Get(1, c), -m.Get(1, c));
        EXPECT_FLOAT_EQ(remapped.Get(2, c), 0.5f * m.Get(2, c) + 0.5f * m.Get(3, c));
        EXPECT_FLOAT_EQ(remapped.Get(0, c), m.Get(0, c));
    }
}

TEST_F(GfxDeviceTest, ImmediateQuadsDrawTwoTrianglesEach)
{
    ClearTo(0, 0, 0);
    m_Device->GetFrameStats().ResetFrame();
    m_Device->ImmediateBegin(kPrimitiveQuads);
    m_Device->ImmediateColor(0, 1, 0, 1);
    // The quads leave x from 0 to 0.2 uncovered, which is pixel columns 32 to about 38, so column
    // 35 still shows the clear colour.
    const float left[2] = {-1, 0}, right[2] = {0.2f, 1};
    for (int q = 0; q < 2; ++q)
    {
        const float x0 = q == 0 ? left[0] : right[0], x1 = q == 0 ? left[1] : right[1];
        m_Device->ImmediateVertex(x0, -1, 0);
        m_Device->ImmediateVertex(x0, 1, 0);
        m_Device->ImmediateVertex(x1, 1, 0);
        m_Device->ImmediateVertex(x1, -1, 0);
    }
    m_Device->ImmediateEnd();
    const GfxDeviceStats::DrawStats& draws = m_Device->GetFrameStats().GetDrawStats();
    EXPECT_EQ(draws.calls, 1);
    EXPECT_EQ(draws.triangles, 4);
    EXPECT_EQ(draws.vertices, 8);
    EXPECT_PIXEL_NEAR(Pixel(10, 32), 0, 255, 0, 0);
    EXPECT_PIXEL_NEAR(Pixel(35, 32), 0, 0, 0, 0); // the gap between the quads
    EXPECT_PIXEL_NEAR(Pixel(60, 32), 0, 255, 0, 0);
    // Client arrays are off again after the draw.
    EXPECT_FALSE(Enabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(Enabled(GL_COLOR_ARRAY));
}

TEST_F(GfxDeviceTest, ImmediateTriangleListSplitsAfter252Vertices)
{
    struct Case
    {
        GfxPrimitiveType type;
        int vertices;
        int calls;
        int primitives;
    };
    // 252 divides by 2, 3 and 4, so a split there cuts no line, triangle or quad. 255 vertices
    // make 84 + 1 triangles, 256 line vertices make 126 + 2 lines, and a strip of 10 makes 10 - 2
    // = 8 triangles. The triangles statistic counts lines as well.
    const Case cases[] = {
        {kPrimitiveTriangles, 252, 1, 84},
        {kPrimitiveTriangles, 253 + 2, 2, 85}, // the 253rd vertex starts a new draw
        {kPrimitiveLines, 256, 2, 128},
        {kPrimitiveTriangleStrip, 10, 1, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.vertices);
        m_Device->GetFrameStats().ResetFrame();
        m_Device->ImmediateBegin(c.type);
        for (int i = 0; i < c.vertices; ++i)
            m_Device->ImmediateVertex((float)(i % 2), (float)(i % 3), 0);
        m_Device->ImmediateEnd();
        EXPECT_EQ(m_Device->GetFrameStats().GetDrawStats().calls, c.calls);
        EXPECT_EQ(m_Device->GetFrameStats().GetDrawStats().triangles, c.primitives);
        EXPECT_EQ(m_Device->GetFrameStats().GetDrawStats().vertices, c.vertices);
    }
    m_Device->GetFrameStats().ResetFrame();
    m_Device->ImmediateBegin(kPrimitiveTriangles);
    m_Device->ImmediateEnd(); // nothing to draw
    EXPECT_EQ(m_Device->GetFrameStats().GetDrawStats().calls, 0);
}

TEST_F(GfxDeviceTest, ImmediateColourIsClampedAndTruncated)
{
    ClearTo(0, 0, 0);
    // 2.0 clamps to 255 and -1.0 to 0; 0.5 * 255 = 127.5 is cut to 127. Zero tolerance matters
    // here, as rounding would give 128.
    DrawImmediateQuad(0, 2.0f, 0.5f, -1.0f);
    EXPECT_PIXEL_NEAR(Pixel(32, 32), 255, 127, 0, 0);
}

TEST_F(GfxDeviceTest, ImmediateTexCoordRejectsUnitsAboveSeven)
{
    m_Device->ImmediateTexCoord(8, 1, 1, 0);
    EXPECT_TRUE(LoggedError("Invalid unit for texcoord"));
    // Emptying the log keeps the error for unit 8 from failing the check on unit 7.
    m_Log->Clear();
    m_Device->ImmediateTexCoord(7, 1, 1, 0);
    EXPECT_TRUE(CapturedErrors().empty());
}

TEST_F(GfxDeviceTest, CaptureScreenshotReadsTheRequestedRectangle)
{
    ClearTo(0, 0, 1);
    // Clearing obeys the scissor, so only pixels (0,0) and (1,0) turn red and the rest stay blue.
    m_Device->SetScissor(true);
    m_Device->SetScissorRect(0, 0, 2, 1);
    ClearTo(1, 0, 0);
    m_Device->SetScissor(false);
    // The filler 7 keeps bytes that were not written from passing as 255. Rows are packed at 3
    // pixels each, so (0,1) is pixel 3 and its blue byte is 3 * 4 + 2 = 14.
    std::vector<uint8_t> pixels(3 * 2 * 4, 7);
    EXPECT_TRUE(m_Device->CaptureScreenshot(0, 0, 3, 2, pixels.data()));
    EXPECT_EQ(pixels[0], 255);               // (0,0) red
    EXPECT_EQ(pixels[2 * 4 + 2], 255);       // (2,0) blue
    EXPECT_EQ(pixels[(3 + 0) * 4 + 2], 255); // (0,1) blue
    EXPECT_EQ(pixels[3], 255);
}
