// Render textures and the temporary pool on the real device: awakening rules, creation and its
// refusals, cameras rendering into a texture that is then drawn on the screen, activation, release
// on level loads, pooled reuse and collection, and the grab pass copying the screen.
#include "Platform/DefaultFramebuffer.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/RenderTexture.h"
#include "Runtime/Camera/RenderTextureHooks.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderRuntimeHooks.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Camera/CameraTestSupport.h"
#include "tests/Support/GfxTestDrawing.h"
#include "tests/Support/LogCapture.h"
#include <GLES/gl.h>
#include <GLES/glext.h>
#include <algorithm>
#include <functional>
#include <optional>

namespace
{
const ColorRGBAf kRed(1.0f, 0.0f, 0.0f, 1.0f);
const ColorRGBAf kGreen(0.0f, 1.0f, 0.0f, 1.0f);

class RenderTextureTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // In OpenGL ES, 0 names the default framebuffer, which these tests use as the screen. The
        // variable is global, so TearDown sets it again.
        gDefaultFBO = 0;
        // Both sets of hooks are saved before InstallRenderTextureHooks runs. Copies taken later
        // could already contain what it installs, and TearDown would then restore the wrong state.
        m_SavedShaderHooks = Vorlex::GetShaderRuntimeHooks();
        m_SavedLevelHooks = GetLevelLoadingHooks();
        InstallRenderTextureHooks();
        // Capture starts last, so messages from the set-up itself do not count in the tests.
        m_Log.emplace();
    }
    void TearDown() override
    {
        m_Log.reset();
        // The screen becomes the target before any texture is destroyed, since releasing the
        // active texture is reported as an error.
        RenderTexture::SetActive(nullptr);
        for (RenderTexture* texture : m_Textures)
            DestroySingleObject(texture);
        m_Textures.clear();
        // The pool holds its own textures, apart from those in m_Textures, so it is cleaned up
        // separately.
        RenderBufferManager::CleanupRenderBufferManager();
        Vorlex::SetShaderRuntimeHooks(m_SavedShaderHooks);
        SetLevelLoadingHooks(m_SavedLevelHooks);
        CameraTest::TearDown();
        gDefaultFBO = 0;
    }

    // A render texture of that description, awakened as one loaded from a file.
    RenderTexture& MakeTexture(int width, int height, bool powerOfTwo = false, bool cubemap = false)
    {
        RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture)));
        texture->Reset();
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetIsPowerOfTwo(powerOfTwo);
        texture->SetIsCubemap(cubemap);
        // Awakening comes after the setters because it works on the finished description. A test
        // that needs an invalid description must change it after this call.
        texture->AwakeFromLoad(kDidLoadFromDisk);
        // The fixture keeps the pointer and destroys the texture in TearDown, so tests must not
        // destroy it themselves.
        m_Textures.push_back(texture);
        return *texture;
    }
    // The errors logged since SetUp.
    std::vector<std::string> Logged() const { return m_Log->MessagesOf(LogType_Error); }
    // Looks for an error with exactly this text, logged since SetUp or since the last Clear of the
    // capture.
    bool WasLogged(const std::string& message) const
    {
        return m_Log->CountExactly(message, LogType_Error) > 0;
    }
    // A pixel of the render texture, read from its surface.
    HeadlessGLES::Pixel TexturePixel(RenderTexture& texture, int x, int y)
    {
        // glReadPixels reads the bound framebuffer, so the texture is activated for the read and
        // the previous target is put back, which keeps later reads of the screen valid.
        RenderTexture* previous = RenderTexture::GetActive();
        RenderTexture::SetActive(&texture);
        HeadlessGLES::Pixel p{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
        RenderTexture::SetActive(previous);
        return p;
    }

    // The textures made by MakeTexture, owned by the fixture until TearDown.
    std::vector<RenderTexture*> m_Textures;
    Vorlex::ShaderRuntimeHooks m_SavedShaderHooks;
    LevelLoadingHooks m_SavedLevelHooks;
    // Optional so that capturing starts in SetUp and ends in TearDown, not with the lifetime of
    // the fixture object.
    std::optional<LogCapture> m_Log;
};
} // namespace

TEST_F(RenderTextureTest, AwakeningNormalisesTheDescription)
{
    // Powers of two are chosen by nearness, with ties going up: 300 becomes 256, 200 becomes 256,
    // while 384 and 96 lie halfway and become 512 and 128. A cube map takes its height from its
    // width, so 100x50 ends as 128x128 or, without the power-of-two rule, 100x100. Sizes below 1
    // become 1.
    struct Case
    {
        int width, height;
        bool powerOfTwo, cubemap;
        int expectedWidth, expectedHeight;
    } cases[] = {
        {300, 200, true, false, 256, 256}, {384, 96, true, false, 512, 128}, {100, 50, true, true, 128, 128},
        {100, 50, false, true, 100, 100},  {0, -5, false, false, 1, 1},      {64, 64, true, false, 64, 64},
    };
    for (const Case& c : cases)
    {
        RenderTexture& texture = MakeTexture(c.width, c.height, c.powerOfTwo, c.cubemap);
        EXPECT_EQ(texture.GetWidth(), c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(texture.GetHeight(), c.expectedHeight) << c.width << "x" << c.height;
        // The texel size must follow the corrected width, not the requested one: 300 gives 1 /
        // 256.
        EXPECT_FLOAT_EQ(texture.GetTexelSizeX(), 1.0f / c.expectedWidth);
    }

    RenderTexture& repeat = MakeTexture(30, 20);
    repeat.GetSettings().m_WrapMode = kTexWrapRepeat;
    // The wrap mode is corrected only on awakening, so the texture is awakened again after the
    // change. Repeat falls back to clamp here, and stays on the power-of-two texture below.
    repeat.AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(repeat.GetSettings().m_WrapMode, kTexWrapClamp);
    RenderTexture& powerRepeat = MakeTexture(32, 32, true);
    powerRepeat.GetSettings().m_WrapMode = kTexWrapRepeat;
    powerRepeat.AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(powerRepeat.GetSettings().m_WrapMode, kTexWrapRepeat);
}

TEST_F(RenderTextureTest, CameraRendersIntoItsTargetTextureAndTheTextureDrawsOnTheScreen)
{
    FillSurface(0, 0, 1);
    RenderTexture& texture = MakeTexture(32, 16);
    Camera& camera = MakeCamera("Offscreen", 0.0f, Rectf(0, 0, 1, 1), kRed);
    // Nobody calls Create on this texture; its surfaces come into being when the camera activates
    // it.
    camera.SetTargetTexture(&texture);
    EXPECT_EQ(camera.GetScreenViewportRect(), Rectf(0, 0, 32, 16));
    m_RenderManager->RenderOffscreenCameras();

    EXPECT_TRUE(texture.IsCreated());
    EXPECT_EQ(RenderTexture::GetActive(), &texture) << "the target until an on-screen camera sets up";
    // Back to the screen before reading. TexturePixel restores whatever was active before it, so
    // the read of the screen below would otherwise hit the texture.
    RenderTexture::SetActive(nullptr);
    // Two opposite corners show that the clear covered the full 32x16 and not just part of it.
    EXPECT_TRUE(PixelIs(TexturePixel(texture, 0, 0), 255, 0, 0));
    EXPECT_TRUE(PixelIs(TexturePixel(texture, 31, 15), 255, 0, 0));
    EXPECT_TRUE(PixelIs(Pixel(10, 10), 0, 0, 255)) << "the screen is untouched";

    // Another draw samples the texture.
    m_Device->SetViewport(0, 0, kSize, kSize);
    // From here the texture is a source, not a target; the screen was made active above, so it is
    // not read and written at once.
    m_Device->SetTexture(0, texture.GetTextureID(), kTexDim2D);
    // With GL_REPLACE the texture's colour takes the place of the quad's own, so red on the screen
    // can only have come from the texture.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    m_Device->SetViewMatrix(Matrix4x4f::identity.GetPtr());
    m_Device->SetProjectionMatrix(Matrix4x4f::identity);
    GfxTestDrawing::DrawImmediateQuad(*m_Device, 0, 1, 1, 1, 1);
    m_Device->ClearTexture(0);
    EXPECT_TRUE(PixelIs(Pixel(10, 10), 255, 0, 0));
    EXPECT_TRUE(PixelIs(Pixel(60, 60), 255, 0, 0));
}

// A cube render texture: the camera renders each face selected by the mask into that face's own
// storage (here each face cleared in its own colour, chosen as the face comes up), and activating a
// face reads that face back; a flat texture is refused.
TEST_F(RenderTextureTest, CameraRendersTheFacesOfACubeRenderTexture)
{
    ASSERT_TRUE(gGraphicsCaps.hasRenderToCubemap) << "llvmpipe offers GL_OES_texture_cube_map";
    // Six different colours, so that a picture stored in the wrong face is noticed.
    static const int kFaceColours[6][3] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                           {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    RenderTexture& cube = MakeTexture(16, 16, true, true);
    ASSERT_TRUE(cube.Create());
    Camera& camera = MakeCamera("Cube", 0.0f, Rectf(0, 0, 1, 1), kRed);
    // Disabled so that the camera is rendered only by the explicit calls below.
    // StandaloneRenderToCubemap works on a disabled camera.
    camera.SetEnabled(false);
    int shift = 0; // the second render colours the faces one on
    // A reaction runs once, but up to six faces are rendered per call. The function therefore
    // installs itself again at its end, and is a std::function so that it can refer to itself.
    std::function<void()> colourFace = [&]
    {
        // Face and shift are added modulo 6. With shift 1, face 3 gets colour 4 and face 5 would
        // wrap around to colour 0.
        const int* c = kFaceColours[(camera.GetCurrentCubeFace() + shift) % 6];
        // OnPreRender comes before the camera clears, so a background set here already applies to
        // the face being rendered.
        camera.SetBackgroundColor(ColorRGBAf(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1));
        RecorderOf(camera).m_Reactions["OnPreRender"] = colourFace;
    };
    RecorderOf(camera).m_Reactions["OnPreRender"] = colourFace;
    // Reads the middle pixel of one 16x16 face and returns to the screen, so that each call starts
    // from the same target.
    auto faceCentre = [&](int face)
    {
        RenderTexture::SetActive(&cube, face);
        HeadlessGLES::Pixel p{};
        glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
        RenderTexture::SetActive(nullptr);
        return p;
    };

    // 63 is binary 111111, one bit for each of the six faces.
    EXPECT_TRUE(camera.StandaloneRenderToCubemap(&cube, 63));
    for (int face = 0; face < 6; ++face)
    {
        const int* c = kFaceColours[face];
        EXPECT_TRUE(PixelIs(faceCentre(face), c[0], c[1], c[2])) << "face " << face;
    }
    EXPECT_EQ(camera.GetTargetTexture(), nullptr) << "the camera's own target comes back";

    // Mask 8 renders face 3 alone; the others keep their pictures.
    shift = 1;
    EXPECT_TRUE(camera.StandaloneRenderToCubemap(&cube, 8));
    for (int face = 0; face < 6; ++face)
    {
        // Mask 8 is 1 << 3, which selects face 3. Its colour is now (3 + 1) % 6 = 4, while the
        // others keep the colour of their own index from the first render.
        const int* c = kFaceColours[face == 3 ? 4 : face];
        EXPECT_TRUE(PixelIs(faceCentre(face), c[0], c[1], c[2])) << "face " << face;
    }
    // Checked after both renders and all the reads, so an error raised by any of these GL calls
    // would appear here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    RenderTexture& flat = MakeTexture(16, 16, true);
    EXPECT_FALSE(camera.StandaloneRenderToCubemap(&flat, 63));
    EXPECT_TRUE(WasLogged("Render texture must be a cubemap"));
}

TEST_F(RenderTextureTest, ActivationSetsTheViewportAndRefusesARepeat)
{
    RenderTexture& texture = MakeTexture(20, 10);
    // The result tells whether the target changed. The first activation also creates the surfaces,
    // as Create was not called.
    EXPECT_TRUE(RenderTexture::SetActive(&texture));
    int viewport[4];
    m_Device->GetViewport(viewport);
    EXPECT_EQ(viewport[2], 20);
    EXPECT_EQ(viewport[3], 10);
    // Other parts of the engine learn of the active texture through these services, which must
    // agree with RenderTexture.
    EXPECT_EQ(CameraServices::GetActiveRenderTexture(), &texture);
    EXPECT_TRUE(GfxDeviceServices::IsRenderTextureActive());

    EXPECT_FALSE(RenderTexture::SetActive(&texture));
    // Written while the texture is the target, so the values can only reach the device when the
    // screen becomes active again.
    const int current[4] = {4, 8, 40, 48};
    std::copy(current, current + 4, m_RenderManager->GetCurrentViewPortWriteable());
    // Returning to the screen applies the render manager's current viewport, here 4, 8, 40, 48,
    // and not the full surface.
    EXPECT_TRUE(RenderTexture::SetActive(nullptr));
    m_Device->GetViewport(viewport);
    EXPECT_TRUE(std::equal(current, current + 4, viewport)) << "the render manager's viewport on the screen";
    EXPECT_FALSE(RenderTexture::SetActive(nullptr));
}

TEST_F(RenderTextureTest, DescriptionCannotChangeOnceCreated)
{
    RenderTexture& texture = MakeTexture(16, 16);
    // The setters refuse only while surfaces exist, so the texture must be created first.
    ASSERT_TRUE(texture.Create());
    texture.SetWidth(32);
    EXPECT_TRUE(WasLogged("Resizing of render texture that is loaded not supported!"));
    EXPECT_EQ(texture.GetWidth(), 16);
    texture.SetColorFormat(kRTFormatRGB565);
    EXPECT_TRUE(WasLogged("Changing format of render texture that is loaded not supported!"));
    texture.SetDepthFormat(0);
    EXPECT_TRUE(WasLogged("Setting depth of render texture that is loaded not supported!"));
    texture.SetIsCubemap(true);
    EXPECT_TRUE(WasLogged("Setting cubemap mode of render texture that is loaded not supported!"));
    // Releasing drops the surfaces but keeps the object, after which the width setter that was
    // refused above is accepted.
    texture.Release();
    texture.SetWidth(32);
    EXPECT_EQ(texture.GetWidth(), 32);
}

TEST_F(RenderTextureTest, CreationRefusesImpossibleDescriptions)
{
    // Taken from the device, so that one more than this is too large on any driver.
    const int maxSize = gGraphicsCaps.maxRenderTextureSize;
    struct Case
    {
        const char* message;
        int width, height, format;
        bool powerOfTwo, cubemap;
    } cases[] = {
        {"RenderTexture.Create failed: width or height is not a power of two", 30, 32, 0, true, false},
        {"RenderTexture.Create failed: width & height must be larger than 0", 0, 32, 0, false, false},
        {"RenderTexture.Create failed: cube maps must be power of two and width must match height", 32, 32, 0,
         false, true},
        {"RenderTexture.Create failed: requested size is too large.", maxSize + 1, maxSize + 1, 0, false,
         false},
        {"RenderTexture.Create failed: requested size is too large.", maxSize + 1, 16, 0, false, false},
        {"RenderTexture.Create failed: format unsupported.", 16, 16, kRTFormatARGBHalf, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // Two cases expect the same message, so without clearing the log the first could satisfy
        // the second.
        m_Log->Clear();
        // A valid 16x16 texture to start from; the setters below then give it the description of
        // the case.
        RenderTexture& texture = MakeTexture(16, 16);
        // Set after awakening, which would otherwise repair the description.
        texture.SetIsPowerOfTwo(c.powerOfTwo);
        texture.SetWidth(c.width);
        texture.SetHeight(c.height);
        texture.SetColorFormat(c.format);
        texture.SetIsCubemap(c.cubemap);
        EXPECT_FALSE(texture.Create());
        EXPECT_FALSE(texture.IsCreated());
        EXPECT_TRUE(WasLogged(c.message));
        // Activating it makes the screen the target.
        RenderTexture::SetActive(&texture);
        // SetActive tries to create the surfaces itself. When that fails, it falls back to the
        // screen instead of keeping the former target or the broken texture.
        EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    }

    // A power-of-two texture too large on either side is halved until neither side exceeds the limit
    // (under a small limit, so that nothing of the real limit's size is allocated).
    const int savedMaxSize = gGraphicsCaps.maxRenderTextureSize;
    gGraphicsCaps.maxRenderTextureSize = 64;
    // Both sides are halved together: 128x256 becomes 64x128, which is still too tall, and then
    // 32x64, which fits the limit of 64.
    RenderTexture& large = MakeTexture(128, 256, true);
    EXPECT_TRUE(large.Create());
    EXPECT_EQ(large.GetWidth(), 32);
    EXPECT_EQ(large.GetHeight(), 64);
    // The width of 16 fits already, but it is halved along with the height, which keeps the
    // proportions: 16x128 becomes 8x64.
    RenderTexture& tall = MakeTexture(16, 128, true);
    EXPECT_TRUE(tall.Create());
    EXPECT_EQ(tall.GetWidth(), 8);
    EXPECT_EQ(tall.GetHeight(), 64);
    // The capabilities are global, so the real limit has to be put back for the tests that follow.
    gGraphicsCaps.maxRenderTextureSize = savedMaxSize;
}

TEST_F(RenderTextureTest, ReleasingTheActiveTextureAndLevelLoadsReturnToTheScreen)
{
    RenderTexture& a = MakeTexture(16, 16);
    RenderTexture& b = MakeTexture(8, 8);
    // One texture is created without being active and the other by its activation, so the level
    // load below meets both kinds.
    ASSERT_TRUE(b.Create());
    ASSERT_TRUE(RenderTexture::SetActive(&a));
    const int memory = m_Device->GetRenderSurfaceMemory();
    EXPECT_GT(memory, 0);
    // Releasing the active texture is reported as an error but still carried out: the surfaces go
    // and the screen becomes the target.
    a.Release();
    EXPECT_TRUE(WasLogged("Releasing render texture that is set to be RenderTexture.active!"));
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_FALSE(a.IsCreated());

    // A level load releases the surfaces of every render texture.
    ASSERT_TRUE(RenderTexture::SetActive(&a));
    // Only the surfaces are released. The texture objects live on, which is why they can still be
    // queried and activated below.
    LevelLoadingServices::ReleaseGraphicsCaches();
    EXPECT_FALSE(a.IsCreated());
    EXPECT_FALSE(b.IsCreated());
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    // Zero shows that the surfaces of both textures were given back, not just those of the active
    // one.
    EXPECT_EQ(m_Device->GetRenderSurfaceMemory(), 0);

    // Switched off, nothing is created and every texture counts as the screen.
    RenderTexture::SetEnabled(false);
    EXPECT_FALSE(Vorlex::ShaderRuntimeServices::AreRenderTexturesAvailable());
    EXPECT_FALSE(a.Create());
    // The texture counts as the screen, which is already the target, so this is a repeat and
    // returns false.
    EXPECT_FALSE(RenderTexture::SetActive(&a));
    // The switch is static and outlives the test, so it must be turned on again.
    RenderTexture::SetEnabled(true);
    EXPECT_TRUE(CameraServices::AreRenderTexturesAvailable());
}

TEST_F(RenderTextureTest, TemporaryBuffersTakeTheCameraSizeAndAreReusedByExactDescription)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    // A size of -1 asks for the size of the current camera, so without one there is nothing to
    // measure and the result is null.
    EXPECT_EQ(pool.GetTempBuffer(-1, -1, 2, 0, false, false), nullptr) << "no current camera";

    // A fractional width, to show that the camera's size is rounded and not cut off: 479.6 gives
    // 480.
    m_RenderManager->SetWindowRect(Rectf(0, 0, 479.6f, 320));
    Camera& camera = MakeCamera("C", 0, Rectf(0, 0, 1, 1), kRed);
    m_RenderManager->SetCurrentCamera(&camera);
    RenderTexture* screenSized = pool.GetTempBuffer(-1, -1, 2, 0, false, false);
    ASSERT_NE(screenSized, nullptr);
    EXPECT_EQ(screenSized->GetWidth(), 480);
    EXPECT_EQ(screenSized->GetHeight(), 320);
    // The number counts buffers that were made, so the request that failed above did not use one
    // up.
    EXPECT_EQ(screenSized->GetName(), std::string("TempBuffer 1"));
    EXPECT_TRUE(screenSized->TestHideFlag(Object::kDontSaveHideFlag));
    EXPECT_FALSE(screenSized->IsCreated()) << "surfaces come with the first activation";
    EXPECT_EQ(pool.GetTempBuffer(64, 32, 2, 0, true, false), nullptr) << "a cube map must be square";

    RenderTexture* a = pool.GetTempBuffer(64, 32, 2, 0, false, false);
    ASSERT_NE(a, nullptr);
    // Changed on purpose, so that the reuse below can show that the pool resets the sampler
    // settings.
    a->GetSettings().m_FilterMode = kTexFilterNearest;
    pool.ReleaseTempBuffer(a);
    // The first texture is free and has the right size, but its depth format is 2 and not 1, so
    // the pool makes another.
    EXPECT_NE(pool.GetTempBuffer(64, 32, 1, 0, false, false), a) << "another depth format never shares";
    // Now every part of the description matches, and the same object comes back.
    EXPECT_EQ(pool.GetTempBuffer(64, 32, 2, 0, false, false), a);
    EXPECT_EQ(a->GetSettings().m_FilterMode, kTexFilterBilinear) << "sampler settings are reset";
    EXPECT_EQ(a->GetSettings().m_WrapMode, kTexWrapClamp);

    pool.ReleaseTempBuffer(a);
    EXPECT_TRUE(Logged().empty());
    // The texture went back to the pool just above, so it is no longer on loan and the second
    // release is an error.
    pool.ReleaseTempBuffer(a);
    EXPECT_TRUE(WasLogged("Attempting to release RenderTexture that were not gotten as a temp buffer"));
    RenderTexture& own = MakeTexture(8, 8);
    // Cleared so that the single error counted below belongs to the release of a texture the pool
    // never handed out.
    m_Log->Clear();
    pool.ReleaseTempBuffer(&own);
    EXPECT_EQ(Logged().size(), 1u);
}

TEST_F(RenderTextureTest, FreeTemporaryBuffersLiveFifteenCollections)
{
    RenderBufferManager::InitRenderBufferManager();
    RenderBufferManager& pool = GetRenderBufferManager();
    // Each collection advances the frame number by one. Starting from 100 shows that a buffer's
    // age is counted from its release, not from frame 0.
    for (int i = 0; i < 100; ++i)
        GarbageCollectRenderBuffers();
    ASSERT_EQ(pool.GetFrameNumber(), 100);
    RenderTexture* texture = pool.GetTempBuffer(16, 16, 0, 0, false, false);
    // The ID is kept because the pointer must not be used once the texture is destroyed, while
    // looking up the ID then gives null.
    const int id = texture->GetInstanceID();
    pool.ReleaseTempBuffer(texture);
    // Released at frame 100, the buffer is 15 frames old at frame 115 and still kept.
    for (int i = 0; i < 15; ++i)
        GarbageCollectRenderBuffers();
    EXPECT_EQ(pool.GetFrameNumber(), 115);
    EXPECT_NE(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    // The sixteenth collection brings the age to 16, past the limit, and the buffer is destroyed.
    GarbageCollectRenderBuffers();
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(pool.GetFreeCount(), 0u);
}

TEST_F(RenderTextureTest, GrabPassCopiesTheCameraViewIntoThePublishedTexture)
{
    Vorlex::PropertySheet globals;
    Vorlex::PropertySheet* previousGlobals = Vorlex::g_GlobalProperties;
    // The grab pass publishes its texture in the global properties, so a local sheet is installed
    // there to look into.
    Vorlex::g_GlobalProperties = &globals;
    Vorlex::kSLPropGrabTexture.Init("_GrabTexture");

    // The camera covers the left half of the surface, 0.5 * 64 = 32 by 64 pixels, so the size of
    // the grabbed texture shows whether the camera's area or the whole screen was copied.
    Camera& camera = MakeCamera("C", 0, Rectf(0, 0, 0.5f, 1), kGreen);
    m_RenderManager->RenderCameras();
    // The grab takes the view of the current camera, which is set by hand because the grab runs
    // outside a camera's render.
    m_RenderManager->SetCurrentCamera(&camera);
    Vorlex::ShaderRuntimeServices::GrabScreen();

    Vorlex::TexEnv* environment = globals.GetTexEnv(Vorlex::kSLPropGrabTexture);
    ASSERT_NE(environment, nullptr);
    RenderTexture* grabbed = static_cast<RenderTexture*>(environment->GetTexture());
    ASSERT_NE(grabbed, nullptr);
    EXPECT_EQ(grabbed->GetWidth(), 32);
    EXPECT_EQ(grabbed->GetHeight(), 64);
    EXPECT_EQ(environment->GetTexGen(), kTexGenEyeLinear);
    EXPECT_TRUE(PixelIs(TexturePixel(*grabbed, 5, 5), 0, 255, 0));
    // The last pixel of the 32x64 copy. Green here, as near the other corner, shows that the
    // camera's whole area arrived.
    EXPECT_TRUE(PixelIs(TexturePixel(*grabbed, 31, 63), 0, 255, 0));

    // A second grab returns the first texture to the pool before borrowing.
    Vorlex::ShaderRuntimeServices::GrabScreen();
    // Two grabs leave only one buffer on loan, so the first was returned and did not stay taken.
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 1u);
    Vorlex::Pass::DidClearAllTempRenderTextures();
    // Put back before the local sheet goes out of scope, as the global pointer would otherwise
    // refer to a destroyed object.
    Vorlex::g_GlobalProperties = previousGlobals;
}
