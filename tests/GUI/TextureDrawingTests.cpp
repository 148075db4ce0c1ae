// Nine-slice texture drawing in GUI space on the headless device: edges snap to whole pixels, the
// border strips keep their pixel size and take the texture's outer texels, the middle stretches,
// and a texture without borders is one quad.
#include "External/vorlex/VorlexRuntime.h"
#include "Platform/HeadlessGLES.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GUI/GUITextureDrawing.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceSetup.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/GraphicsRegistration.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderRuntimeHooks.h"
#include "Runtime/Shaders/TexEnv.h"
#include "tests/Support/LogCapture.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace
{
// Side of the square surface in pixels. The viewport, the projection and the row flip in At all
// use it, so that one GUI unit stays one pixel.
constexpr int kSize = 64;

// The texture times the vertex colour, drawn over everything without blending.
const char* const kShader = R"(Shader "Test/GUITexture" {
Properties { _MainTex ("Texture", 2D) = "white" {} }
SubShader {
	Lighting Off Cull Off ZTest Always ZWrite Off Fog { Mode Off }
	Pass {
		BindChannels { Bind "Vertex", vertex Bind "Color", color Bind "TexCoord", texcoord }
		SetTexture [_MainTex] { combine texture * primary }
	}
}
})";

HeadlessGLES& Surface()
{
    // Built on first use and shared by the environment, which creates and destroys the surface,
    // and the tests, which read pixels and its error text.
    static HeadlessGLES s_Surface;
    return s_Surface;
}

// Prepares classes, surface, device and shader runtime once for the whole program, in that order,
// since each step builds on the ones before. The tests then share the one device.
class DrawingEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        Object::SetMaximumClassID(Object::kDefaultMaxClassID);
        RegisterBaseClassesClasses();
        RegisterGraphicsClasses();
        RegisterMaterialsClasses();
        RegisterPlaceholderClasses();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        ManagerContext::InitializeClasses();
        // Selects Mesa's software rasterizer, replacing a value already in the environment. It has
        // to be set before the surface is created, because Mesa reads it when it loads a driver.
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        // On failure no device is made. The fixture's SetUp then finds a null device and fails
        // each test with the surface's error text.
        if (!Surface().Create(kSize, kSize))
            return;
        SetGfxDeviceHooks(GfxDeviceHooks());
        device = CreateGLESGfxDevice();
        device->SetViewport(0, 0, kSize, kSize);
        Vorlex::InstallShaderRuntime();
        Vorlex::InitVorlex();
        builtintex::GenerateBuiltinTextures();
    }
    void TearDown() override
    {
        // The device goes first, while the surface it draws to still exists. Deleting a null
        // device does nothing, so this also works after a failed setup.
        delete device;
        device = nullptr;
        Surface().Destroy();
    }
};
// The initialiser registers the environment before main runs, and the variable exists only for
// that. GoogleTest takes ownership of the object and deletes it.
[[maybe_unused]] ::testing::Environment* const gDrawingEnvironment =
    ::testing::AddGlobalTestEnvironment(new DrawingEnvironment);

// 8 x 8 texels: the outer two rows and columns are the borders; corners red, edges green, the middle
// blue. Point filtered and clamped, so every screen pixel shows one texel.
Texture2D* BorderedTexture()
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    texture->Reset();
    texture->InitTexture(8, 8, kTexFormatRGBA32, 0, 1);
    uint8_t* texels = texture->GetRawImageData();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            // Columns and rows 0, 1, 6 and 7 are border. The pattern is the same upside down, so
            // the probes do not depend on which row is stored first.
            const bool edgeX = x < 2 || x > 5, edgeY = y < 2 || y > 5;
            uint8_t* t = texels + (y * 8 + x) * 4;
            // Exactly one channel is 255 in each texel: red where both flags hold, green where
            // just one does, blue where neither does. For example x 0, y 3 is only on a side edge
            // and becomes green.
            t[0] = edgeX && edgeY ? 255 : 0;
            t[1] = edgeX != edgeY ? 255 : 0;
            t[2] = !edgeX && !edgeY ? 255 : 0;
            t[3] = 255;
        }
    texture->SetFilterMode(kTexFilterNearest);
    texture->SetWrapMode(kTexWrapClamp);
    // Comes after the texels are written, so that the image handed on holds the finished pattern.
    texture->UpdateImageData();
    return texture;
}

class TextureDrawingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // device and the material without checking them.
        ASSERT_NE(device, nullptr) << Surface().GetError();
        const float black[4] = {0, 0, 0, 1};
        // Wipes what the previous test drew. Pixels that a test leaves untouched then read as 'k'.
        device->Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
        // GUI space: origin at the top left, y down, one unit per pixel.
        Matrix4x4f projection;
        // The rectangle starts at y 64 with height -64, which turns the y axis over: y 0 is the
        // top row and y grows downwards.
        CalcPixelMatrix(Rectf(0, kSize, kSize, -kSize), projection);
        device->SetProjectionMatrix(projection, true);
        device->SetViewMatrix(Matrix4x4f::identity.GetPtr());
        if (m_Material == nullptr)
            m_Material = Quelt::Material::CreateMaterial(kShader, 13);
        ASSERT_NE(m_Material, nullptr);
    }

    // The pixel at (x, y) from the top left: 'r', 'g', 'b', 'k' (black) or '?'.
    static char At(int x, int y)
    {
        // ReadPixel counts rows from the bottom, so y 0 reads row 63.
        const HeadlessGLES::Pixel p = Surface().ReadPixel(x, kSize - 1 - y);
        // The wide limits, above 200 and below 50, allow for rounding. A mixture of two texels
        // fits no case and gives '?', which no probe expects.
        if (p.r > 200 && p.g < 50 && p.b < 50)
            return 'r';
        if (p.g > 200 && p.r < 50 && p.b < 50)
            return 'g';
        if (p.b > 200 && p.r < 50 && p.g < 50)
            return 'b';
        if (p.r < 50 && p.g < 50 && p.b < 50)
            return 'k';
        return '?';
    }

    // A running count that the tests do not reset, so each takes the value before drawing and
    // compares the difference.
    static int Triangles() { return device->GetFrameStats().GetDrawStats().triangles; }

    Quelt::Material* m_Material = nullptr;
};
} // namespace

TEST_F(TextureDrawingTest, BordersKeepTheirPixelSizeWhileTheMiddleStretchesInsideSnappedEdges)
{
    Texture2D* texture = BorderedTexture();
    const int before = Triangles();
    // Snaps to x 10 .. 51, y 21 .. 41.
    DrawGUITexture(Rectf(10.4f, 20.5f, 40.2f, 20.0f), texture, 2, 2, 2, 2, ColorRGBA32(255, 255, 255, 255),
                   m_Material);
    // Nine patches of two triangles each.
    EXPECT_EQ(Triangles() - before, 18);
    struct Probe
    {
        // The probes sit in pairs on both sides of each boundary. The right and bottom edges are
        // exclusive: x 50 and y 40 are the last pixels drawn, x 51 and y 41 are still black. The
        // right edge comes from 10.4 + 40.2 = 50.6, rounded to 51.
        int x, y;
        char expected;
        const char* what;
    } probes[] = {
        {10, 21, 'r', "top-left corner"}, {11, 22, 'r', "its last pixel"},  {12, 21, 'g', "top edge"},
        {50, 40, 'r', "bottom-right"},    {49, 39, 'r', "its first pixel"}, {48, 40, 'g', "bottom edge"},
        {10, 30, 'g', "left edge"},       {11, 30, 'g', "left edge, 2nd"},  {12, 30, 'b', "middle"},
        {48, 38, 'b', "middle's corner"}, {30, 30, 'b', "middle"},          {9, 30, 'k', "left of it"},
        {51, 30, 'k', "right of it"},     {30, 20, 'k', "above"},           {30, 41, 'k', "below"},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(At(p.x, p.y), p.expected) << p.what << " at " << p.x << "," << p.y;
    // The material's sheet keeps the drawn texture.
    const Vorlex::TexEnv* environment =
        m_Material->GetProperties().GetTexEnv(Vorlex::FastPropertyName("_MainTex"));
    // Fatal, because the next line dereferences the pointer.
    ASSERT_NE(environment, nullptr);
    EXPECT_EQ(environment->GetTexture(), texture);
}

TEST_F(TextureDrawingTest, WithoutBordersTheTextureIsOneQuadStretchedOverTheRectangle)
{
    Texture2D* texture = BorderedTexture();
    const int before = Triangles();
    // This overload takes no border sizes, so the texture's outer texels stretch like the rest.
    DrawGUITexture(Rectf(0, 0, 16, 16), texture, ColorRGBA32(255, 255, 255, 255), m_Material);
    EXPECT_EQ(Triangles() - before, 2);
    // Each texel covers 2 x 2 pixels: the corner texels are pixels 0 .. 3.
    EXPECT_EQ(At(3, 3), 'r');
    // Pixel 4 across is texel 2, the first past the border, while pixel 3 down is still texel 1: a
    // top edge, so green.
    EXPECT_EQ(At(4, 3), 'g');
    EXPECT_EQ(At(8, 8), 'b');
    // The first column right of the rectangle, which ends at x 16.
    EXPECT_EQ(At(16, 8), 'k');
}

TEST_F(TextureDrawingTest, ANullTextureIsReportedAndDrawsNothing)
{
    // Has to exist before the draw call to catch its message.
    LogCapture log;
    const int before = Triangles();
    DrawGUITexture(Rectf(0, 0, 16, 16), nullptr, ColorRGBA32(255, 255, 255, 255), m_Material);
    EXPECT_EQ(Triangles(), before);
    EXPECT_TRUE(log.Contains("DrawGUITexture: texture is null"));
    // The same rectangle with a texture shows blue at this pixel, so black means that nothing was
    // drawn.
    EXPECT_EQ(At(8, 8), 'k');
}
