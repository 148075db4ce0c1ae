// The repaint's device set-up for a clip on the headless device: the viewport covers the screen, the
// projection maps the clip's local coordinates onto its screen pixels (y down), and the clip
// rectangle's texture matrix maps the visible rectangle onto the opaque interior of the clip texture.
#include "Platform/HeadlessGLES.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/Camera/ScreenManagerIPhone.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIClipDevice.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceSetup.h"
#include "Runtime/Graphics/GraphicsRegistration.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderRuntimeHooks.h"
#include "Runtime/Shaders/TexEnv.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

namespace
{
constexpr int kSize = 64;

class GUIClipDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static bool s_ClassesRegistered = false;
        if (!s_ClassesRegistered)
        {
            s_ClassesRegistered = true;
            Object::SetMaximumClassID(Object::kDefaultMaxClassID);
            RegisterBaseClassesClasses();
            RegisterGraphicsClasses();
            RegisterPlaceholderClasses();
            Object::InitializeAllClasses();
            Object::CallInitializeClass();
            ManagerContext::InitializeClasses();
        }
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        ASSERT_TRUE(m_Surface.Create(kSize, kSize)) << m_Surface.GetError();
        SetGfxDeviceHooks(GfxDeviceHooks());
        device = CreateGLESGfxDevice();
        InitScreenManager();
        static_cast<ScreenManagerIPhone&>(GetScreenManager()).SetScreenDimensions(kSize, kSize);
        InitGUIClipGlobals();
        InstallGUIClipDevice();
        if (Vorlex::g_GlobalProperties == nullptr)
            Vorlex::g_GlobalProperties = new Vorlex::PropertySheet();
    }
    void TearDown() override
    {
        SetGUIClipDeviceHooks(GUIClipDeviceHooks());
        ReleaseGUIClipGlobals();
        ReleaseScreenManager();
        delete device;
        device = nullptr;
        m_Surface.Destroy();
    }

    // Normalised device coordinates of a local point under the device's projection and view.
    static Vector2f ToDevice(float x, float y)
    {
        const Matrix4x4f& p = device->GetProjectionMatrix();
        const float cx = p.Get(0, 0) * x + p.Get(0, 1) * y + p.Get(0, 3);
        const float cy = p.Get(1, 0) * x + p.Get(1, 1) * y + p.Get(1, 3);
        const float cw = p.Get(3, 0) * x + p.Get(3, 1) * y + p.Get(3, 3);
        return Vector2f(cx / cw, cy / cw);
    }
    // Normalised device coordinates of a screen pixel in GUI coordinates (origin top left).
    static Vector2f Pixel(float x, float y)
    {
        return Vector2f(2.0f * x / kSize - 1.0f, 1.0f - 2.0f * y / kSize);
    }

    HeadlessGLES m_Surface;
};

void ExpectNear(const Vector2f& a, const Vector2f& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
}
} // namespace

TEST_F(GUIClipDeviceTest, ARepaintMapsTheClipsLocalCoordinatesOntoItsScreenPixels)
{
    InputEvent event;
    event.type = InputEvent::kRepaint;
    GUIClip::Begin(event, event.type);
    GUIClip::Push(event, event.type, Rectf(10, 20, 30, 40), Vector2f(), Vector2f(), false);
    ExpectNear(ToDevice(0, 0), Pixel(10, 20), "the clip's corner");
    ExpectNear(ToDevice(30, 40), Pixel(40, 60), "the opposite corner");
    int viewport[4];
    device->GetViewport(viewport);
    EXPECT_EQ(viewport[2], kSize);
    EXPECT_EQ(viewport[3], kSize);

    // The clip texture's matrix: the visible rectangle covers texels 1 .. 15 of 16.
    const Matrix4x4f* m =
        Vorlex::g_GlobalProperties->FindMatrix(Vorlex::FastPropertyName("_GUIClipTextureMatrix"));
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->Get(0, 0) * 0 + m->Get(0, 3), 0.0625f);
    EXPECT_FLOAT_EQ(m->Get(0, 0) * 30 + m->Get(0, 3), 0.9375f);
    EXPECT_FLOAT_EQ(m->Get(1, 1) * 40 + m->Get(1, 3), 0.9375f);
    // Texture environments read the name as a built-in parameter, which holds the same matrix.
    const Vorlex::FastPropertyName name("_GUIClipTextureMatrix");
    ASSERT_TRUE(name.IsBuiltinMatrix());
    const Matrix4x4f& builtin = Vorlex::GetBuiltinParamValues().GetMatrixParam(name.BuiltinIndex());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(builtin.GetPtr()[i], m->GetPtr()[i]) << i;

    // A scaling GUI matrix scales what the clip draws about the screen origin.
    GUIClip::Pop(event, event.type);
    GUIClip::SetMatrix(event, event.type, Matrix4x4f().SetScale(Vector3f(2, 2, 1)));
    ExpectNear(ToDevice(10, 5), Pixel(20, 10), "scaled");
}

TEST_F(GUIClipDeviceTest, AnEmptyClipRectangleDrawsNothingInsteadOfAnInfiniteMatrix)
{
    const Matrix4x4f m = GUIStyle::CalculateGUIClipTextureMatrix(Rectf(5, 5, 0, 10));
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(m.GetPtr()[i])) << i;
    // Every position samples the transparent border texel.
    EXPECT_FLOAT_EQ(m.Get(0, 0) * 7 + m.Get(0, 3), 0.0f);

    // The repaint's projection of a clip without width or height (also one that rounds to none) is
    // finite and puts every vertex beyond the far plane, where the device clips it.
    for (const Rectf& rect : {Rectf(10, 20, 0, 40), Rectf(10, 20, 30, 0), Rectf(10, 20, 0.3f, 0.2f)})
    {
        InputEvent event;
        event.type = InputEvent::kRepaint;
        GUIClip::Begin(event, event.type);
        GUIClip::Push(event, event.type, rect, Vector2f(), Vector2f(), false);
        const Matrix4x4f& p = device->GetProjectionMatrix();
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(std::isfinite(p.GetPtr()[i]))
                << rect.width << " x " << rect.height << ", element " << i;
        for (const Vector2f& point : {Vector2f(0, 0), Vector2f(5, 7), Vector2f(-100, 300)})
        {
            const float z = p.Get(2, 0) * point.x + p.Get(2, 1) * point.y + p.Get(2, 3);
            const float w = p.Get(3, 0) * point.x + p.Get(3, 1) * point.y + p.Get(3, 3);
            EXPECT_GT(z, w) << rect.width << " x " << rect.height;
        }
        GUIClip::Pop(event, event.type);
    }
}

TEST_F(GUIClipDeviceTest, EventsOtherThanTheRepaintLeaveTheDeviceAlone)
{
    const Matrix4x4f before = device->GetProjectionMatrix();
    InputEvent event;
    event.type = InputEvent::kMouseDown;
    GUIClip::Begin(event, event.type);
    GUIClip::Push(event, event.type, Rectf(10, 20, 30, 40), Vector2f(), Vector2f(), false);
    const Matrix4x4f& after = device->GetProjectionMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(before.GetPtr()[i], after.GetPtr()[i]) << i;
}

TEST_F(GUIClipDeviceTest, TheClipTextureIsOpaqueInsideItsTransparentBorderAndBuiltOnce)
{
    GUIClip::InitializeGUIClipTexture();
    Texture2D* texture = GUIStyle::GetGUIClipTexture();
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->GetDataWidth(), 16);
    const uint8_t* texels = texture->GetRawImageData();
    EXPECT_EQ(texels[7 * 16 + 0], 0);
    EXPECT_EQ(texels[15 * 16 + 15], 0);
    EXPECT_EQ(texels[1 * 16 + 1], 255);
    EXPECT_EQ(texels[14 * 16 + 14], 255);
    Vorlex::TexEnv* environment =
        Vorlex::g_GlobalProperties->GetTexEnv(Vorlex::FastPropertyName("_GUIClipTexture"));
    ASSERT_NE(environment, nullptr);
    EXPECT_EQ(environment->GetTexture(), texture);
    EXPECT_EQ(environment->GetTexGen(), kTexGenEyeLinear);
    GUIClip::InitializeGUIClipTexture();
    EXPECT_EQ(GUIStyle::GetGUIClipTexture(), texture);
}
