// Capabilities read from GL, device start-up and the frame statistics.
#include "GfxTestFixture.h"

#include "Runtime/GfxDevice/opengles/GLESExtFunctions.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

// A name counts as found only when a space or an end of the list bounds it on both sides, so a
// plain substring search would fail the first row, where the name is just a prefix. After a false
// match the search has to go on, as the XGL_B rows check.
TEST(QueryExtension, MatchesOnlyWholeNames)
{
    const struct
    {
        const char* extensions;
        const char* name;
        bool found;
    } cases[] = {
        {"GL_EXT_texture_lod_bias", "GL_EXT_texture", false},
        {"GL_A GL_EXT_texture_lod_bias GL_B", "GL_EXT_texture_lod_bias", true},
        {"GL_A GL_B", "GL_B", true},  // at the very end
        {"GL_B GL_A", "GL_B", true},  // at the very start
        {"XGL_B GL_B", "GL_B", true}, // a false match first, then the real one
        {"XGL_B GL_BB", "GL_B", false},
        {"GL_A GL_B", "", false},
        {"GL_A GL_B", "GL_A GL_B", false}, // names never hold a space
        {"", "GL_A", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindExtensionInString(c.extensions, c.name), c.found) << c.extensions << " / " << c.name;
    // A null list, which glGetString returns when it fails, reads as having no extensions.
    EXPECT_FALSE(FindExtensionInString(nullptr, "GL_A"));
}

// Most literals here describe the software renderer the tests run on, so a different driver can
// change them without the capability code being at fault.
TEST_F(GfxDeviceTest, CapabilitiesComeFromTheContext)
{
    EXPECT_EQ(gGraphicsCaps.rendererString, "OpenGLES");
    EXPECT_EQ(gGraphicsCaps.vendorString, "POWERVR");
    EXPECT_EQ(gGraphicsCaps.shaderCaps, 6);
    EXPECT_EQ(gGraphicsCaps.maxTexUnits, 8); // llvmpipe reports 8
    // Compared with a live query instead of a literal, so it holds for whatever limit the driver
    // reports.
    EXPECT_EQ(gGraphicsCaps.maxTextureSize, Integer(GL_MAX_TEXTURE_SIZE));
    EXPECT_TRUE(gGraphicsCaps.hasRenderToTexture);
    EXPECT_EQ(gGraphicsCaps.npotRenderTextures, 1);
    EXPECT_FALSE(gGraphicsCaps.hasCubeTextures);
    EXPECT_TRUE(gGraphicsCaps.hasMipLevelBias);
    // llvmpipe's GLES 1.1 context lists GL_OES_vertex_array_object but its entry points only raise
    // GL_INVALID_OPERATION: the probe turns them down and leaves no error pending.
    EXPECT_FALSE(gGraphicsCaps.hasVertexArrayObjects);
    // GL keeps an error flag until it is read, so an error left by any earlier call would also
    // surface here.
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_TRUE(gGraphicsCaps.supportsRenderTextureFormat[0]);
    EXPECT_FALSE(gGraphicsCaps.supportsRenderTextureFormat[2]);
    EXPECT_TRUE(gGraphicsCaps.supportsRenderTextureFormat[4]); // 565 renders on llvmpipe
    EXPECT_FALSE(gGraphicsCaps.supportsTextureFormat[5]);      // ARGB32
    EXPECT_TRUE(gGraphicsCaps.supportsTextureFormat[4]);
    // llvmpipe lists GL_EXT_texture_compression_dxt1 but refuses the uploads: DXT1 is decoded.
    EXPECT_FALSE(gGraphicsCaps.supportsTextureFormat[10]);
    EXPECT_FALSE(gGraphicsCaps.supportsTextureFormat[30]); // no PVRTC
    EXPECT_TRUE(gGraphicsCaps.supportsTextureFormat[34]);  // ETC1
    EXPECT_TRUE(QueryExtension("GL_OES_framebuffer_object"));
    // This is a prefix of the name found just above, so the whole-name rule is checked through the
    // context's own list too.
    EXPECT_FALSE(QueryExtension("GL_OES_framebuffer"));
    EXPECT_FALSE(QueryExtension("GL_OES_matrix_palette"));
}

TEST_F(GfxDeviceTest, FramebufferFormatCheckRestoresTheBindings)
{
    // Both bindings are recorded before the checker exists, so they can be compared once it is
    // gone.
    const GLint framebuffer = Integer(GL_FRAMEBUFFER_BINDING_OES);
    ASSERT_EQ(framebuffer, (GLint)m_Surface.GetFramebuffer());
    const GLint renderbuffer = Integer(GL_RENDERBUFFER_BINDING_OES);
    {
        // The inner scope ends the checker's life before the bindings are compared, so its
        // destructor has run by then.
        FBColorFormatCheckerGLES checker;
        EXPECT_TRUE(checker.CheckFormatSupported(GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE));
        // Proves that the check really left another framebuffer bound; without this the comparison
        // after the scope could pass trivially.
        EXPECT_NE(Integer(GL_FRAMEBUFFER_BINDING_OES), framebuffer);
    }
    EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING_OES), framebuffer);
    EXPECT_EQ(Integer(GL_RENDERBUFFER_BINDING_OES), renderbuffer);
    // The surface still renders.
    ClearTo(1, 0, 0);
    EXPECT_PIXEL_NEAR(Pixel(1, 1), 255, 0, 0, 0);
}

TEST_F(GfxDeviceTest, InitializeGfxDeviceUsesTheShellsSurface)
{
    // A failed start must also leave the global pointer null.
    EXPECT_FALSE(InitializeGfxDevice()); // no shell installed
    EXPECT_EQ(device, nullptr);

    {
        GfxDeviceHooks hooks = GetGfxDeviceHooks();
        // The current hooks are copied, one entry is replaced and the set is written back, which
        // keeps the other hooks as they were.
        hooks.createUniversalGLESGfxDevice = []() { return CreateGLESGfxDevice(); };
        SetGfxDeviceHooks(hooks);
    }
    // These two are assertions because the lines below dereference the pointer.
    ASSERT_TRUE(InitializeGfxDevice());
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->IsValidState());
    EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLES);
    EXPECT_TRUE(device->UsesOpenGLTextureCoords());
    EXPECT_FALSE(device->UsesHalfTexelOffset());
    EXPECT_FALSE(device->GetInvertProjectionMatrix());

    // Static storage lets the lambda count calls without capturing anything.
    static int s_Presented = 0;
    {
        GfxDeviceHooks hooks = GetGfxDeviceHooks();
        hooks.presentContextGLES = []() { ++s_Presented; };
        SetGfxDeviceHooks(hooks);
    }
    device->BeginFrame();
    device->EndFrame();
    device->PresentFrame();
    // The begin, end and present calls together reach the hook exactly once.
    EXPECT_EQ(s_Presented, 1);
    delete device;
    // A delete expression does not clear the pointer it is given, so the device's destruction has
    // to reset the global.
    EXPECT_EQ(device, nullptr);
}

TEST(GfxDeviceStats, DrawCallsAccumulateUntilTheFrameIsReset)
{
    GfxDeviceStats stats;
    // The arguments are triangles, vertices, draw time and triangles sent. The two calls add up to
    // 10 + 4 = 14 triangles, 30 + 8 = 38 vertices and a time of 5 + 7 = 12.
    stats.AddDrawCall(10, 30, 5, -1);
    stats.AddDrawCall(4, 8, 7, 6);
    // Without a count a change adds one. Redundant changes go into a table of their own, here with
    // a count of two.
    stats.AddStateChange(GfxDeviceStats::kStatRenderTarget);
    stats.AddRedundantStateChange(GfxDeviceStats::kStatTexture, 2);
    EXPECT_EQ(stats.GetDrawStats().calls, 2);
    EXPECT_EQ(stats.GetDrawStats().triangles, 14);
    EXPECT_EQ(stats.GetDrawStats().trianglesSent, 16); // 10 (no separate count) + 6
    EXPECT_EQ(stats.GetDrawStats().vertices, 38);
    EXPECT_EQ(stats.GetDrawStats().drawTime, 12);
    EXPECT_EQ(stats.GetChanges().values[GfxDeviceStats::kStatRenderTarget], 1);
    EXPECT_EQ(stats.GetRedundantChanges().values[GfxDeviceStats::kStatTexture], 2);
    stats.ResetFrame();
    EXPECT_EQ(stats.GetDrawStats().calls, 0);
    EXPECT_EQ(stats.GetDrawStats().trianglesSent, 0);
    EXPECT_EQ(stats.GetRedundantChanges().values[GfxDeviceStats::kStatTexture], 0);
}

TEST(GfxDeviceStats, ScreenMemoryCountsBackAndDepthPerSample)
{
    GfxDeviceStats stats;
    EXPECT_EQ(stats.GetScreenParams().memory, 64 * 64 * 12); // the constructor's 64x64, 4+4+4 bytes
    stats.SetScreenParams(100, 50, 2, 4, 2, 4);
    // Four bytes are counted once per pixel, while the two-byte back and depth buffers are counted
    // for each of the 4 samples: 5000 pixels * 20 bytes = 100000.
    EXPECT_EQ(stats.GetScreenParams().memory, 100 * 50 * (4 + (2 + 2) * 4));
    EXPECT_EQ(stats.GetScreenParams().antiAliasing, 4);
}

TEST(GfxDeviceStats, EnabledTimeAddsUpOverSwitchedOnPeriods)
{
    // The fake clock is static so that the hook can read it without a capture; the test advances
    // it by hand.
    static double s_Now = 10.0;
    {
        GfxDeviceHooks hooks = GetGfxDeviceHooks();
        hooks.getTimeSinceStartup = []() { return s_Now; };
        SetGfxDeviceHooks(hooks);
    }
    GfxDeviceStats stats;
    stats.SetStatsEnabled(true);
    s_Now = 12.5;
    stats.SetStatsEnabled(false);
    stats.SetStatsEnabled(false); // switching off twice adds nothing
    // The gap from 12.5 to 20 passes while statistics are off and must not count. The total is 2.5
    // + 1 = 3.5.
    s_Now = 20.0;
    stats.SetStatsEnabled(true);
    stats.SetStatsEnabled(true); // nor does switching on twice restart the period
    s_Now = 21.0;
    stats.SetStatsEnabled(false);
    EXPECT_FLOAT_EQ(stats.GetTotalEnabledTime(), 3.5f);
    EXPECT_FALSE(stats.IsStatsEnabled());
    // This test has no fixture to clean up after it, so it puts default hooks back itself;
    // otherwise later tests would read the fake clock.
    SetGfxDeviceHooks(GfxDeviceHooks());
}

TEST(DepthBufferFormat, FromBits)
{
    // Zero or fewer bits give 0 and anything above 16 gives 2; the 16 and 17 rows pin the
    // boundary.
    const int cases[][2] = {{-1, 0}, {0, 0}, {1, 1}, {16, 1}, {17, 2}, {24, 2}, {32, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(DepthBufferFormatFromBits(c[0]), c[1]) << c[0];
}
