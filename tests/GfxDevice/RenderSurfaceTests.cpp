// Render surfaces on the real device: sizes reported for each format, rendering into a surface and
// back to the screen, the shared framebuffer kept through invalidation and deleted with the device,
// destroying the active surface, grabbing the screen into a surface's texture.
#include "Platform/DefaultFramebuffer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESDispatch.h"
#include "Runtime/GfxDevice/opengles/RenderTextureGLES.h"
#include "tests/GfxDevice/GfxTestFixture.h"

#include <EGL/egl.h>

#include <limits>

namespace
{
// Creates colour and depth surfaces through the device, binds them with SetRenderTarget and checks
// the outcome against GL itself: the bound framebuffer, its completeness and pixels read back.
// MakeTarget records its surfaces in m_Made, which TearDown empties through the device, so that
// loop has to run before the base class tears down. Surfaces made directly by a test are destroyed
// there or pushed into m_Made. Two empty handles passed to SetRenderTarget mean the screen, whose
// framebuffer name ends up in the global gDefaultFBO. That global outlives a test, so it is zeroed
// on both sides of each one.
class RenderSurfaceTest : public GfxDeviceTest
{
protected:
    void SetUp() override
    {
        GfxDeviceTest::SetUp();
        // As before the shell names its surface: the device reads the bound framebuffer.
        gDefaultFBO = 0;
    }
    void TearDown() override
    {
        // An entry may already be empty here: the test that destroys the active surface clears the
        // handle inside m_Made through its reference, so destroying an empty handle has to be
        // harmless.
        for (Surfaces& s : m_Made)
        {
            m_Device->DestroyRenderSurface(s.color, s.colorSize);
            m_Device->DestroyRenderSurface(s.depth, s.depthSize);
        }
        GfxDeviceTest::TearDown();
        gDefaultFBO = 0;
    }

    // Each handle travels with the byte size reported at creation, because DestroyRenderSurface
    // takes that size back to lower the device's running total.
    struct Surfaces
    {
        RenderSurfaceHandle color, depth;
        int colorSize = 0, depthSize = 0;
    };
    // A colour surface on a fresh texture and a 24-bit depth renderbuffer, destroyed at tear-down.
    Surfaces& MakeTarget(int width, int height, int format = kRTFormatARGB32)
    {
        Surfaces s;
        s.color = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), width, height, format,
                                                     false, false, false, s.colorSize);
        // An empty texture id asks for a renderbuffer instead of a depth texture, and depth format
        // 2 is the 24-bit one.
        s.depth = m_Device->CreateRenderDepthSurface(TextureID(), width, height, 2, false, s.depthSize);
        m_Made.push_back(s);
        // The reference points into a vector, so a later MakeTarget call may move the element and
        // leave it dangling. Finish with one target before making the next.
        return m_Made.back();
    }
    static GLint BoundFramebuffer() { return Integer(GL_FRAMEBUFFER_BINDING_OES); }
    static GLboolean IsFramebuffer(GLuint name)
    {
        // The entry point belongs to an extension and is looked up at run time. GL answers false
        // for a deleted name, which is how the test sees that the device removed its framebuffer.
        auto isFramebuffer = reinterpret_cast<GLboolean (*)(GLuint)>(eglGetProcAddress("glIsFramebufferOES"));
        return isFramebuffer(name);
    }
    HeadlessGLES::Pixel ReadBound(int x, int y)
    {
        // Zeroed first, so a read that GL refuses gives zeros and not leftover stack bytes. The
        // pixel comes from whichever framebuffer is bound, with y counted from the bottom.
        HeadlessGLES::Pixel p{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
        return p;
    }

    std::vector<Surfaces> m_Made;
};
} // namespace

TEST_F(RenderSurfaceTest, SurfacesReportTheirDeviceBytesPerFormat)
{
    // For colour rows the format is a render texture format; for depth rows it is the depth code,
    // where 0 means no depth, 1 is 16-bit and 2 is 24-bit.
    struct Case
    {
        const char* what;
        bool color;
        int format;
        bool withTexture;
        int expected;
    } cases[] = {
        {"32-bit colour", true, kRTFormatARGB32, true, 128 * 64 * 4},
        {"565 colour", true, kRTFormatRGB565, true, 16384},
        {"4444 colour", true, kRTFormatARGB4444, true, 16384},
        {"depth-format colour (no storage)", true, kRTFormatDepth, true, 0},
        {"16-bit depth renderbuffer", false, 1, false, 128 * 64 * 2},
        {"24-bit depth renderbuffer", false, 2, false, 128 * 64 * 4},
        {"no depth", false, 0, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int before = m_Device->GetRenderSurfaceMemory();
        // Starts at -1 so that the rows expecting 0 prove the device wrote the size.
        int size = -1;
        const TextureID texture = c.withTexture ? m_Device->CreateTextureID() : TextureID();
        RenderSurfaceHandle surface =
            c.color ? m_Device->CreateRenderColorSurface(texture, 128, 64, c.format, false, false, true, size)
                    : m_Device->CreateRenderDepthSurface(texture, 128, 64, c.format, false, size);
        // A surface without storage is still a valid handle; only its size is 0.
        ASSERT_TRUE(surface.IsValid());
        // With 128 * 64 = 8192 pixels, two bytes each give 16384 and four give 32768. The 24-bit
        // depth is counted at four bytes a pixel.
        EXPECT_EQ(size, c.expected);
        EXPECT_EQ(m_Device->GetRenderSurfaceMemory(), before + c.expected);
        // Mip maps were asked for; this device makes none.
        EXPECT_FALSE(surface.object->mipmaps);
        m_Device->DestroyRenderSurface(surface, size);
        EXPECT_FALSE(surface.IsValid());
        EXPECT_EQ(m_Device->GetRenderSurfaceMemory(), before);
    }
}

TEST_F(RenderSurfaceTest, ReportedBytesSaturateForSidesWhoseProductPassesAnInt)
{
    // Sides beyond the driver's renderbuffer limit: GL refuses the storage, the reported size is the point.
    int size = 0;
    // 65536 * 65536 * 4 is 2^34, far above the largest int, and the pixel count alone would
    // already wrap to 0 in 32 bits.
    RenderSurfaceHandle surface =
        m_Device->CreateRenderDepthSurface(TextureID(), 1 << 16, 1 << 16, 2, true, size);
    ASSERT_TRUE(surface.IsValid());
    EXPECT_EQ(size, std::numeric_limits<int>::max());
    m_Device->DestroyRenderSurface(surface, size);
    // Creation and destruction must count the same saturated number, otherwise the total would not
    // come back to zero.
    EXPECT_EQ(m_Device->GetRenderSurfaceMemory(), 0);
}

TEST_F(RenderSurfaceTest, CubeMapsNeedCubeRenderingAndFormatsWithoutLayoutAreRefused)
{
    // Six faces of storage where the device renders into cube maps (llvmpipe does), none without.
    ASSERT_TRUE(gGraphicsCaps.hasRenderToCubemap);
    int size = -1;
    const int before = m_Device->GetRenderSurfaceMemory();
    RenderSurfaceHandle cube =
        m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 64, 64, 0, true, true, false, size);
    ASSERT_TRUE(cube.IsValid());
    // One face is 64 * 64 * 4 = 16384 bytes, so six make 98304.
    EXPECT_EQ(size, 6 * 64 * 64 * 4);
    EXPECT_EQ(m_Device->GetRenderSurfaceMemory(), before + size);
    m_Device->DestroyRenderSurface(cube, size);
    EXPECT_EQ(m_Device->GetRenderSurfaceMemory(), before);
    // The capability is a global shared with other tests. Between here and its restoration only an
    // EXPECT is used, since a failing ASSERT would return early and leave it off.
    gGraphicsCaps.hasRenderToCubemap = false;
    size = -1;
    EXPECT_FALSE(
        m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 64, 64, 0, true, true, false, size)
            .IsValid());
    gGraphicsCaps.hasRenderToCubemap = true;
    // A refused creation reports 0 bytes, overwriting the -1 set above.
    EXPECT_EQ(size, 0);
    // The capability is on again, so these refusals come from the format and not from the cube map
    // check.
    EXPECT_FALSE(m_Device
                     ->CreateRenderColorSurface(m_Device->CreateTextureID(), 64, 64, kRTFormatARGBHalf, true,
                                                false, false, size)
                     .IsValid());
    EXPECT_FALSE(
        m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 64, 64, 9, true, false, false, size)
            .IsValid());
}

TEST_F(RenderSurfaceTest, DrawingGoesIntoTheSurfaceAndTheScreenIsUntouched)
{
    // The screen is made blue before the switch, so red drawn into the surface would show up if it
    // leaked here.
    ClearTo(0, 0, 1);
    const GLint screen = BoundFramebuffer();
    Surfaces& target = MakeTarget(32, 16);
    ASSERT_TRUE(target.color.IsValid() && target.depth.IsValid());

    EXPECT_TRUE(m_Device->SetRenderTarget(target.color, target.depth, -1));
    EXPECT_NE(BoundFramebuffer(), screen);
    EXPECT_EQ(gGL.CheckFramebufferStatusOES(GL_FRAMEBUFFER_OES), (GLenum)GL_FRAMEBUFFER_COMPLETE_OES);
    m_Device->SetViewport(0, 0, 32, 16);
    ClearTo(1, 0, 0);
    // The far corner of the 32x16 surface, which shows that the clear reached its full size.
    EXPECT_PIXEL_NEAR(ReadBound(31, 15), 255, 0, 0, 0);

    EXPECT_TRUE(m_Device->SetRenderTarget(RenderSurfaceHandle(), RenderSurfaceHandle(), -1));
    EXPECT_EQ(BoundFramebuffer(), screen);
    // SetUp left the global at 0, so the device must have taken this name from the framebuffer
    // bound at the time.
    EXPECT_EQ((unsigned)screen, gDefaultFBO);
    EXPECT_PIXEL_NEAR(Pixel(5, 5), 0, 0, 255, 0);

    // The surface's texture holds what was drawn: draw it over the whole screen.
    m_Device->SetViewport(0, 0, kSize, kSize);
    m_Device->SetTexture(0, target.color.object->textureID, kTexDim2D);
    // Replace mode outputs the texel as it is, so the quad's own white colour has no part in the
    // result.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    DrawImmediateQuad(0, 1, 1, 1);
    m_Device->ClearTexture(0);
    EXPECT_PIXEL_NEAR(Pixel(5, 5), 255, 0, 0, 0);
    EXPECT_PIXEL_NEAR(Pixel(60, 60), 255, 0, 0, 0);
}

TEST_F(RenderSurfaceTest, SettingTheSameTargetAgainIssuesNoGLCall)
{
    Surfaces& target = MakeTarget(16, 16);
    ASSERT_TRUE(m_Device->SetRenderTarget(target.color, target.depth, -1));
    // The count is taken after the first switch, so that the repeated call can be shown to leave
    // it alone.
    const int switches = m_Device->GetFrameStats().GetChanges().values[GfxDeviceStats::kStatRenderTarget];
    {
        GLESCallCounter calls;
        // The return value tells whether the target changed: false for a repeat, true for a real
        // switch. The empty pair that stands for the screen follows the same rule below.
        EXPECT_FALSE(m_Device->SetRenderTarget(target.color, target.depth, -1));
        EXPECT_EQ(calls.Total(), 0u);
    }
    EXPECT_EQ(m_Device->GetFrameStats().GetChanges().values[GfxDeviceStats::kStatRenderTarget], switches);
    EXPECT_TRUE(m_Device->SetRenderTarget(RenderSurfaceHandle(), RenderSurfaceHandle(), -1));
    EXPECT_FALSE(m_Device->SetRenderTarget(RenderSurfaceHandle(), RenderSurfaceHandle(), -1));
}

TEST_F(RenderSurfaceTest, InvalidationKeepsTheSharedFramebufferAndTheDeviceDeletesIt)
{
    const GLint screen = BoundFramebuffer();
    Surfaces& first = MakeTarget(16, 16);
    ASSERT_TRUE(m_Device->SetRenderTarget(first.color, first.depth, -1));
    const GLint shared = BoundFramebuffer();
    // Both checks are needed for the later comparisons to mean anything: a shared framebuffer
    // equal to 0 or to the screen's would pass them by accident.
    ASSERT_NE(shared, 0);
    ASSERT_NE(shared, screen);

    m_Device->InvalidateState();
    EXPECT_EQ(m_Device->GetDeviceState().sharedFBO, (GLuint)shared);

    // Destroying a surface invalidates too; a later target still binds the same shared framebuffer,
    // never framebuffer 0 or the screen's.
    Surfaces& second = MakeTarget(8, 8);
    int size = 0;
    RenderSurfaceHandle spare =
        m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 8, 8, 0, false, false, false, size);
    m_Device->DestroyRenderSurface(spare, size);
    ASSERT_TRUE(m_Device->SetRenderTarget(second.color, second.depth, -1));
    EXPECT_EQ(BoundFramebuffer(), shared);
    ClearTo(0, 1, 0);
    EXPECT_PIXEL_NEAR(ReadBound(7, 7), 0, 255, 0, 0);

    // Back to the screen first, because destroying a surface that is still active takes the
    // warning path.
    m_Device->SetRenderTarget(RenderSurfaceHandle(), RenderSurfaceHandle(), -1);
    for (Surfaces& s : m_Made)
    {
        m_Device->DestroyRenderSurface(s.color, s.colorSize);
        m_Device->DestroyRenderSurface(s.depth, s.depthSize);
    }
    // The list is emptied so that TearDown does not hand entries of the old device to the new one.
    m_Made.clear();
    EXPECT_EQ(IsFramebuffer((GLuint)shared), GL_TRUE);
    delete m_Device;
    // The fixture's tear-down still needs a device, so a new one takes the place of the one
    // deleted.
    m_Device = CreateGLESGfxDevice();
    EXPECT_EQ(IsFramebuffer((GLuint)shared), GL_FALSE);
}

TEST_F(RenderSurfaceTest, DestroyingTheActiveSurfaceWarnsAndReturnsToTheScreen)
{
    ClearTo(0, 0, 1);
    const GLint screen = BoundFramebuffer();
    Surfaces& target = MakeTarget(16, 16);
    ASSERT_TRUE(m_Device->SetRenderTarget(target.color, target.depth, -1));
    m_Device->DestroyRenderSurface(target.color, target.colorSize);
    EXPECT_TRUE(
        LoggedError("RenderTexture warning: Destroying active render texture. Switching to main context."));
    EXPECT_EQ(BoundFramebuffer(), screen);
    EXPECT_FALSE(m_Device->GetActiveRenderColorSurface().IsValid());
    // The blue from before the switch is still there, so the fallback neither cleared nor replaced
    // the screen.
    EXPECT_PIXEL_NEAR(Pixel(1, 1), 0, 0, 255, 0);
}

TEST_F(RenderSurfaceTest, GrabCopiesTheCurrentFramebufferIntoTheSurfaceTexture)
{
    ClearTo(0, 1, 0);
    Surfaces& target = MakeTarget(16, 16);
    // No target has been set yet, so the source is the green screen. The surface is bound only
    // afterwards, to read its texture back through the framebuffer.
    m_Device->GrabIntoRenderTexture(target.color, target.depth, 0, 0, 16, 16);
    ASSERT_TRUE(m_Device->SetRenderTarget(target.color, target.depth, -1));
    EXPECT_PIXEL_NEAR(ReadBound(0, 0), 0, 255, 0, 0);
    EXPECT_PIXEL_NEAR(ReadBound(15, 15), 0, 255, 0, 0);
}

TEST_F(RenderSurfaceTest, CurrentColorFormatFollowsTheTargetAndTheScreenRenderbuffer)
{
    Surfaces& target = MakeTarget(16, 16, kRTFormatRGB565);
    ASSERT_TRUE(m_Device->SetRenderTarget(target.color, target.depth, -1));
    EXPECT_EQ(m_Device->GetDefaultRTFormat(), kRTFormatRGB565);
    EXPECT_TRUE(IsActiveRenderTargetWithColorGLES(*m_Device));
    m_Device->SetRenderTarget(RenderSurfaceHandle(), RenderSurfaceHandle(), -1);

    // On the screen the bound renderbuffer's storage decides.
    GLuint renderbuffer = 0;
    // The binding is changed behind the device's back, so the old one is kept and put back at the
    // end.
    GLint previous = Integer(GL_RENDERBUFFER_BINDING_OES);
    gGL.GenRenderbuffersOES(1, &renderbuffer);
    gGL.BindRenderbufferOES(GL_RENDERBUFFER_OES, renderbuffer);
    gGL.RenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_RGB565_OES, 4, 4);
    EXPECT_EQ(m_Device->GetDefaultRTFormat(), kRTFormatRGB565);
    gGL.RenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_RGBA4_OES, 4, 4);
    EXPECT_EQ(m_Device->GetDefaultRTFormat(), kRTFormatARGB4444);

    // A screen whose colour is a 565 texture, its depth renderbuffer bound: the colour bits decide.
    GLint previousFramebuffer = Integer(GL_FRAMEBUFFER_BINDING_OES);
    // A texture name far above the device's own (it numbers textures itself, from 1).
    GLuint framebuffer = 0, colour = 0xF000;
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 4, 4, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, nullptr);
    gGL.GenFramebuffersOES(1, &framebuffer);
    gGL.BindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
    gGL.FramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, colour, 0);
    // The renderbuffer now holds depth, so its storage no longer names a colour format and the
    // device has to find 565 another way.
    gGL.RenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, 4, 4);
    gGL.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES,
                                   renderbuffer);
    EXPECT_EQ(m_Device->GetDefaultRTFormat(), kRTFormatRGB565);
    gGL.BindFramebufferOES(GL_FRAMEBUFFER_OES, (GLuint)previousFramebuffer);
    gGL.DeleteFramebuffersOES(1, &framebuffer);
    glDeleteTextures(1, &colour);
    // The raw texture and framebuffer calls above bypassed the device's cached state, which must
    // be dropped before it binds anything again.
    m_Device->InvalidateState();

    gGL.BindRenderbufferOES(GL_RENDERBUFFER_OES, (GLuint)previous);
    gGL.DeleteRenderbuffersOES(1, &renderbuffer);

    // A depth-only target has no colour.
    int size = 0;
    Surfaces depthOnly;
    // The size goes into a local and colorSize stays 0, which matches what a depth-format colour
    // surface reports, so tear-down passes the right number.
    depthOnly.color =
        m_Device->CreateRenderColorSurface(TextureID(), 16, 16, kRTFormatDepth, false, false, false, size);
    depthOnly.depth = m_Device->CreateRenderDepthSurface(TextureID(), 16, 16, 1, false, depthOnly.depthSize);
    m_Made.push_back(depthOnly);
    m_Device->SetRenderTarget(depthOnly.color, depthOnly.depth, -1);
    EXPECT_FALSE(IsActiveRenderTargetWithColorGLES(*m_Device));
}
