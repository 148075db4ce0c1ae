// Camera settings without drawing: validity, consistency, old clear flags, rectangles in pixels and
// their flipping for the screen orientation, and the serialized form.
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/ScreenManager.h"
#include "Runtime/Camera/ScreenManagerIPhone.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/TransferFunctions/TransferKinds.h"
#include "tests/Camera/CameraTestSupport.h"
#include "tests/Support/FileRoundTrip.h"
#include <cstring>

namespace
{
const Rectf kFull(0.0f, 0.0f, 1.0f, 1.0f);
const ColorRGBAf kRed(1.0f, 0.0f, 0.0f, 1.0f);

// Runs the object's own transfer function against a memory-backed stream. The writer has to
// complete before the bytes are returned.
std::vector<UInt8> WriteObject(Object& object)
{
    std::vector<UInt8> bytes;
    MemoryCacher store(&bytes, 0);
    StreamedBinaryWrite<false> stream;
    stream.Init(0, kNoBuildTargetPlatform);
    stream.GetCachedWriter().InitWrite(store);
    object.VirtualRedirectTransfer(stream);
    stream.GetCachedWriter().CompleteWriting();
    return bytes;
}

// True only if the read stayed within the buffer and stopped exactly at its end, so an object that
// consumes too few bytes fails just like one that consumes too many.
bool ReadObject(Object& object, std::vector<UInt8>& bytes)
{
    MemoryCacher store(&bytes, bytes.size());
    StreamedBinaryRead<false> stream;
    stream.Init(0);
    CachedReader& reader = stream.GetCachedReader();
    reader.InitRead(store, 0, bytes.size());
    object.VirtualRedirectTransfer(stream);
    return !reader.IsOutOfBounds() && reader.End() == bytes.size();
}

// Copies the bytes instead of casting the pointer, so the offset needn't be aligned for T. The
// caller must make sure that offset + sizeof(T) lies within the buffer.
template <class T> T At(const std::vector<UInt8>& bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}
} // namespace

TEST(CameraRectangles, RectfToViewportRoundsPositionsDownFromHalvesAndTruncatesSizes)
{
    struct Case
    {
        Rectf rect;
        int expected[4];
    };
    const Case cases[] = {
        {Rectf(-0.6f, 2.5f, 10.4f, 0.4f), {-1, 3, 10, 0}},
        {Rectf(1.49f, -1.5f, 2.5f, 3.0f), {1, -1, 3, 3}},
        {Rectf(0.0f, 0.0f, -4.0f, -0.2f), {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        int out[4];
        RectfToViewport(c.rect, out);
        EXPECT_EQ(std::vector<int>(out, out + 4), std::vector<int>(c.expected, c.expected + 4))
            << c.rect.x << ", " << c.rect.y << ", " << c.rect.width << ", " << c.rect.height;
    }
}

// 1, 3 and 4 come back unchanged. 256 becomes 3, the number kDepthOnly is stored as, unless the
// skybox applies, when it becomes 1. 16640 is 16384 + 256 and gives 2, as 16384 alone does. 0
// gives 4, and 7, which matches none of these, falls back to 1.
TEST(CameraRectangles, ConvertOldClearFlags)
{
    struct Case
    {
        unsigned stored;
        bool skyboxApplies;
        unsigned expected;
    };
    const Case cases[] = {{1, true, 1},      {3, true, 3},  {4, false, 4}, {256, false, 3}, {16640, false, 2},
                          {16384, false, 2}, {0, false, 4}, {7, false, 1}, {256, true, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(ConvertOldClearFlags(c.stored, c.skyboxApplies), c.expected)
            << c.stored << " " << c.skyboxApplies;
}

TEST_F(CameraTest, IsValidToRenderRefusesDegenerateSettings)
{
    Camera& camera = MakeCamera("A", 0.0f, kFull, kRed);
    struct Case
    {
        const char* what;
        std::function<void(Camera&)> change;
    };
    // Each entry spoils a camera that is otherwise at its defaults. Near 2000 lies beyond the
    // default far of 1000, and a rectangle from -1.5 with height 1 ends at -0.5, below the window.
    const Case cases[] = {
        {"zero width", [](Camera& c) { c.SetNormalizedViewportRect(Rectf(0, 0, 0, 1)); }},
        {"right of the view", [](Camera& c) { c.SetNormalizedViewportRect(Rectf(1.2f, 0, 0.5f, 1)); }},
        {"below the view", [](Camera& c) { c.SetNormalizedViewportRect(Rectf(0, -1.5f, 1, 1)); }},
        {"near beyond far", [](Camera& c) { c.SetNear(2000.0f); }},
        {"perspective near 0", [](Camera& c) { c.SetNear(0.0f); }},
        {"zero field of view", [](Camera& c) { c.SetFov(0.0f); }},
        {"zero orthographic size",
         [](Camera& c)
         {
             c.SetOrthographic(true);
             c.SetOrthographicSize(0.0f);
         }},
    };
    for (const Case& c : cases)
    {
        // Without the reset, a setting spoiled by an earlier case would stay and the later cases
        // would be refused for the wrong reason. The assertion after it shows that the change
        // alone causes the refusal.
        camera.Reset();
        ASSERT_TRUE(camera.IsValidToRender());
        c.change(camera);
        EXPECT_FALSE(camera.IsValidToRender()) << c.what;
    }
}

TEST_F(CameraTest, LoadingRaisesPlanesAndClampsThePath)
{
    Camera& camera = MakeCamera("A", 0.0f, kFull, kRed);
    camera.SetNear(0.0f);
    camera.SetFar(-3.0f);
    // The cast makes a path outside the enumeration, as a damaged or foreign file could hold.
    camera.SetRenderingPath(static_cast<Camera::RenderingPath>(7));
    FileRoundTrip files;
    Camera* loaded = files.Load(camera);
    ASSERT_NE(loaded, nullptr);
    // Near 0 is raised to 0.01 for a perspective camera. Far was -3, behind near, and comes back
    // as 0.02, which is 0.01 beyond the corrected near.
    EXPECT_FLOAT_EQ(loaded->GetNear(), 0.01f);
    EXPECT_FLOAT_EQ(loaded->GetFar(), 0.02f);
    EXPECT_EQ(loaded->GetRenderingPath(), 2);
    EXPECT_EQ(loaded->CalculateRenderingPath(), 0) << "only the vertex-lit path exists";

    camera.SetOrthographic(true);
    camera.SetNear(0.0f);
    loaded = files.Load(camera);
    ASSERT_NE(loaded, nullptr);
    EXPECT_FLOAT_EQ(loaded->GetNear(), 0.0f) << "orthographic cameras keep near 0";
}

TEST_F(CameraTest, ScreenViewportRectIsClippedToTheWindow)
{
    Camera& camera = MakeCamera("A", 0.0f, Rectf(0.5f, 0.0f, 1.0f, 1.0f), kRed);
    // Replaces the fixture's 64 x 64 window. The camera asks for 480 pixels from 240 on, and the
    // part past 480 is cut off, leaving 240 x 320 and an aspect of 0.75.
    m_RenderManager->SetWindowRect(Rectf(0, 0, 480, 320));
    EXPECT_EQ(camera.GetScreenViewportRect(), Rectf(240, 0, 240, 320));
    EXPECT_FLOAT_EQ(camera.GetAspect(), 0.75f);
    // In pixels this runs from -120 to 120 across and from 160 to 480 up. Clipping to 480 x 320
    // leaves 0 to 120 and 160 to 320.
    camera.SetNormalizedViewportRect(Rectf(-0.25f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(camera.GetScreenViewportRect(), Rectf(0, 160, 120, 160));
}

// Upside down mirrors both axes: x is 64 - 16 = 48 and y is 64 - 32 = 32. Landscape left mirrors
// only x and landscape right only y. The two landscape cases also swap x with y and width with
// height in device rectangles.
TEST_F(CameraTest, ScreenOrientationMirrorsThePhysicalRectAndSwapsDeviceRects)
{
    Camera& camera = MakeCamera("A", 0.0f, Rectf(0.0f, 0.0f, 0.25f, 0.5f), kRed);
    auto& screen = static_cast<ScreenManagerIPhone&>(GetScreenManager());
    struct Case
    {
        int orientation;
        Rectf physical; // on the 64 x 64 window, screen rect (0, 0, 16, 32)
        int flipped[4]; // of (10, 20, 100, 50)
    };
    const Case cases[] = {
        {kPortrait, Rectf(0, 0, 16, 32), {10, 20, 100, 50}},
        {kPortraitUpsideDown, Rectf(48, 32, 16, 32), {10, 20, 100, 50}},
        {kLandscapeLeft, Rectf(48, 0, 16, 32), {20, 10, 50, 100}},
        {kLandscapeRight, Rectf(0, 32, 16, 32), {20, 10, 50, 100}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.orientation);
        screen.SetScreenOrientation(c.orientation);
        m_RenderManager->SetWindowRect(Rectf(0, 0, 64, 64));
        EXPECT_EQ(camera.GetPhysicalViewportRect(), c.physical);
        // The flip works in place, so each case starts from a fresh rectangle.
        int rect[4] = {10, 20, 100, 50};
        FlipScreenRectIfNeeded(*m_Device, rect);
        EXPECT_EQ(std::vector<int>(rect, rect + 4), std::vector<int>(c.flipped, c.flipped + 4));
    }

    // While a render texture is active nothing is mirrored or swapped.
    {
        // The loop ends in landscape right, which both mirrors and swaps. The unchanged rectangles
        // below are therefore due to the active texture, not to the orientation.
        GfxDeviceHooks hooks = GetGfxDeviceHooks();
        // The device only asks whether one is active: any non-null answer stands for a texture.
        hooks.getActiveRenderTexture = []()
        {
            // Static so that its address stays valid after the lambda returns.
            static char s_Texture;
            return reinterpret_cast<Object*>(&s_Texture);
        };
        SetGfxDeviceHooks(hooks);
    }
    EXPECT_EQ(camera.GetPhysicalViewportRect(), Rectf(0, 0, 16, 32));
    int rect[4] = {10, 20, 100, 50};
    FlipScreenRectIfNeeded(*m_Device, rect);
    EXPECT_EQ(rect[0], 10);
    EXPECT_EQ(rect[2], 100);
}

// Pins the byte layout and then reads the bytes into a second camera. Adding, removing or
// reordering a field shifts the offsets and would make stored data unreadable in this form.
TEST_F(CameraTest, SerializedFormKeepsFieldOrderAndAlignment)
{
    Camera& camera = MakeCamera("A", 0.0f, Rectf(0.1f, 0.2f, 0.3f, 0.4f), kRed);
    camera.SetClearFlags(Camera::kDepthOnly);
    camera.SetNear(0.5f);
    camera.SetFar(50.0f);
    camera.SetFov(45.0f);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(7.0f);
    camera.SetDepth(-2.0f);
    camera.SetCullingMask(0x00FF00FFu);
    camera.SetRenderingPath(Camera::kRenderingPathVertexLit);
    std::vector<UInt8> bytes = WriteObject(camera);

    // game object reference (8), enabled byte + 3, clear flags, colour (16), rect (16), near, far,
    // fov, orthographic byte + 3, size, depth, mask, path, target texture (8).
    ASSERT_EQ(bytes.size(), 8u + 4 + 4 + 16 + 16 + 4 * 3 + 4 + 4 * 4 + 8);
    // Offsets add up the sizes listed above: the clear flags start at 8 + 4 = 12, the rectangle at
    // 12 + 4 + 16 = 32 and near at 32 + 16 = 48.
    EXPECT_EQ(At<UInt32>(bytes, 12), 3u);
    EXPECT_FLOAT_EQ(At<float>(bytes, 32), 0.1f);
    EXPECT_FLOAT_EQ(At<float>(bytes, 48), 0.5f);
    EXPECT_FLOAT_EQ(At<float>(bytes, 56), 45.0f);
    // The flag takes one byte and three bytes of padding, so the size after it starts at 64.
    EXPECT_EQ(bytes[60], 1);
    EXPECT_FLOAT_EQ(At<float>(bytes, 64), 7.0f);
    EXPECT_FLOAT_EQ(At<float>(bytes, 68), -2.0f);
    EXPECT_EQ(At<UInt32>(bytes, 72), 0x00FF00FFu);
    EXPECT_EQ(At<SInt32>(bytes, 76), 0);

    Camera& copy = MakeCamera("B", 0.0f, kFull, kRed);
    // Puts the second camera back to its defaults, so that the values checked below can only come
    // from the bytes.
    copy.Reset();
    ASSERT_TRUE(ReadObject(copy, bytes));
    EXPECT_EQ(copy.GetClearFlags(), Camera::kDepthOnly);
    EXPECT_EQ(copy.GetNormalizedViewportRect(), Rectf(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_TRUE(copy.GetOrthographic());
    EXPECT_FLOAT_EQ(copy.GetOrthographicSize(), 7.0f);
    EXPECT_EQ(copy.GetCullingMask(), 0x00FF00FFu);
}

// MakeCamera resets a camera before applying its own arguments, so these defaults are also the
// near, far and field of view that other tests count on. The culling mask is the exception: Reset
// leaves it at 5.
TEST_F(CameraTest, ResetGivesTheDefaultsButKeepsTheCullingMask)
{
    Camera& camera = MakeCamera("A", 3.0f, Rectf(0.1f, 0.2f, 0.3f, 0.4f), kRed);
    camera.SetCullingMask(5u);
    camera.Reset();
    EXPECT_EQ(camera.GetClearFlags(), Camera::kSkybox);
    EXPECT_EQ(camera.GetNormalizedViewportRect(), kFull);
    EXPECT_FLOAT_EQ(camera.GetNear(), 0.3f);
    EXPECT_FLOAT_EQ(camera.GetFar(), 1000.0f);
    EXPECT_FLOAT_EQ(camera.GetFov(), 60.0f);
    EXPECT_FLOAT_EQ(camera.GetOrthographicSize(), 100.0f);
    EXPECT_FLOAT_EQ(camera.GetBackgroundColor().b, 121.0f / 255.0f);
    EXPECT_EQ(camera.GetRenderingPath(), -1);
    EXPECT_EQ(camera.GetCullingMask(), 5u);
}
