// Cameras on the real device: clearing by clear flags into their viewport rectangles, matrices and
// viewport on the device, built-in shader values, layers and renders on demand.
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Camera/CameraTestSupport.h"
#include <GLES/gl.h>
#include <cmath>

namespace
{
// Viewport rectangles are fractions of the window, so this one covers all 64 x 64 pixels.
const Rectf kFull(0.0f, 0.0f, 1.0f, 1.0f);
const ColorRGBAf kRed(1.0f, 0.0f, 0.0f, 1.0f);
const ColorRGBAf kGreen(0.0f, 1.0f, 0.0f, 1.0f);
const ColorRGBAf kYellow(1.0f, 1.0f, 0.0f, 1.0f);

// Turns the shader-visible name into its index in the device's built-in table and reads the value
// stored there. The values are those of the last render, so call it after RenderCameras.
Vector4f BuiltinVector(const char* name)
{
    int index = -1;
    EXPECT_TRUE(IsVectorBuiltinParam(name, &index)) << name;
    return device->GetBuiltinParamValues().GetVectorParam(index);
}

// The view matrix a camera at this transform should load. The transform looks down +z but view
// space looks down -z, so z is negated after the world-to-local step: a point at local (0, 0, 5)
// ends at (0, 0, -5). The flip has to stand on the left; on the right it would mirror the world
// instead. The transform's scale is left out.
Matrix4x4f ExpectedView(Transform& transform)
{
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    return flip * transform.GetWorldToLocalMatrixNoScale();
}
} // namespace

// The first camera owns columns 0 to 31 over the full height, the second columns 32 to 63 and rows
// 32 to 63. The sampled pixels sit on those borders, so a rectangle that is off by one pixel
// fails.
TEST_F(CameraTest, TwoCamerasClearTheirOwnRectanglesWithTheirColours)
{
    MakeCamera("Left", 0.0f, Rectf(0.0f, 0.0f, 0.5f, 1.0f), kRed);
    MakeCamera("TopRight", 1.0f, Rectf(0.5f, 0.5f, 0.5f, 0.5f), kGreen);
    // Blue is neither camera's colour, so a pixel that is still blue was not cleared by either of
    // them.
    FillSurface(0, 0, 1);
    m_RenderManager->RenderCameras();

    EXPECT_TRUE(PixelIs(Pixel(0, 0), 255, 0, 0));
    EXPECT_TRUE(PixelIs(Pixel(31, 63), 255, 0, 0));
    EXPECT_TRUE(PixelIs(Pixel(32, 32), 0, 255, 0));
    EXPECT_TRUE(PixelIs(Pixel(63, 63), 0, 255, 0));
    EXPECT_TRUE(PixelIs(Pixel(32, 31), 0, 0, 255)) << "below the second rectangle nothing is cleared";
    EXPECT_TRUE(PixelIs(Pixel(63, 0), 0, 0, 255));
}

// Depth decides the order, not creation: -3 renders first and 2 last. In creation order the
// full-window red clear would come second and wipe out the yellow.
TEST_F(CameraTest, DeeperCameraClearsOverTheShallowerOne)
{
    // Added in the opposite order of their depths.
    MakeCamera("Inner", 2.0f, Rectf(0.25f, 0.25f, 0.5f, 0.5f), kYellow);
    MakeCamera("Back", -3.0f, kFull, kRed);
    m_RenderManager->RenderCameras();
    // The inner rectangle spans pixels 16 to 47 on both axes, so (32, 32) is inside while (5, 5)
    // and (60, 40) are outside.
    EXPECT_TRUE(PixelIs(Pixel(32, 32), 255, 255, 0));
    EXPECT_TRUE(PixelIs(Pixel(5, 5), 255, 0, 0));
    EXPECT_TRUE(PixelIs(Pixel(60, 40), 255, 0, 0));
}

// The back camera paints the whole window red and the front one may then clear the right half to
// green. Because red is painted anew in each round, green from one case can't leak into the next.
TEST_F(CameraTest, ClearFlagsDecideWhetherTheColourIsCleared)
{
    struct Case
    {
        Camera::ClearMode clearFlags;
        bool skyboxExists;
        bool clearsColour;
    };
    // kSkybox clears the colour only when there is no skybox material. With one, the colour clear
    // is left out and the red from the back camera remains.
    const Case cases[] = {
        {Camera::kSkybox, false, true},     {Camera::kSkybox, true, false},
        {Camera::kSolidColour, true, true}, {Camera::kDepthOnly, false, false},
        {Camera::kDontClear, false, false},
    };
    // Static because the hook below is a lambda without captures, which can't use an ordinary
    // local variable.
    static Object* s_Skybox = nullptr;
    Object* material = Object::Produce(ClassID(Material));
    Camera& back = MakeCamera("Back", 0.0f, kFull, kRed);
    Camera& front = MakeCamera("Front", 1.0f, Rectf(0.5f, 0.0f, 0.5f, 1.0f), kGreen);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.clearFlags);
        s_Skybox = c.skyboxExists ? material : nullptr;
        {
            // Copying the current hooks and changing one member keeps the others as they were.
            CameraHooks hooks = GetCameraHooks();
            hooks.getRenderSettingsSkyboxMaterial = []() { return s_Skybox; };
            SetCameraHooks(hooks);
        }
        back.SetClearFlags(Camera::kSolidColour);
        front.SetClearFlags(c.clearFlags);
        m_RenderManager->RenderCameras();
        // Column 10 lies outside the front camera's rectangle, so it is red whatever the front
        // camera does.
        EXPECT_TRUE(PixelIs(Pixel(10, 10), 255, 0, 0));
        if (c.clearsColour)
            EXPECT_TRUE(PixelIs(Pixel(50, 10), 0, 255, 0));
        else
            EXPECT_TRUE(PixelIs(Pixel(50, 10), 255, 0, 0)) << "the previous camera's colour stays";
    }
    // The last case sets s_Skybox to null, so the hook no longer hands out the material when it is
    // destroyed.
    DestroySingleObject(material);
}

TEST_F(CameraTest, InvalidCameraSendsNoMessagesAndClearsNothing)
{
    // The rectangle starts at 1.2, to the right of the window's edge at 1, so no part of it can be
    // seen. Such a camera is skipped before its first message, not merely before its clear.
    Camera& camera = MakeCamera("A", 0.0f, Rectf(1.2f, 0.0f, 0.5f, 1.0f), kRed);
    FillSurface(0, 0, 1);
    m_RenderManager->RenderCameras();
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(PixelIs(Pixel(63, 10), 0, 0, 255));
    EXPECT_FALSE(camera.IsValidToRender());
}

TEST_F(CameraTest, PerspectiveProjectionViewAndViewportReachTheDevice)
{
    Camera& camera = MakeCamera("A", 0.0f, Rectf(0.25f, 0.0f, 0.5f, 1.0f), kRed);
    Transform& transform = *camera.QueryComponent<Transform>();
    transform.SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    // A quaternion holds the half angle: sin(22.5 degrees) = 0.38268 in y and cos(22.5 degrees) =
    // 0.92388 in w.
    transform.SetRotation(Quaternionf(0.0f, 0.38268343f, 0.0f, 0.92387953f)); // 45 degrees about y
    m_RenderManager->RenderCameras();

    Matrix4x4f expectedProjection;
    // Field of view 60, near 0.3 and far 1000 are the values Reset gives, and MakeCamera leaves
    // them alone. The aspect is 32 / 64 = 0.5.
    expectedProjection.SetPerspective(60.0f, 0.5f, 0.3f, 1000.0f); // 32 x 64 pixels
    EXPECT_TRUE(MatricesNear(m_Device->GetProjectionMatrix(), expectedProjection));
    float glProjection[16];
    // Reads the matrix back from GL itself, so a device that only remembered the matrix without
    // loading it would fail.
    glGetFloatv(GL_PROJECTION_MATRIX, glProjection);
    EXPECT_TRUE(MatricesNear(*reinterpret_cast<Matrix4x4f*>(glProjection), expectedProjection));

    EXPECT_TRUE(MatricesNear(m_Device->GetViewMatrix(), ExpectedView(transform)));
    // The camera looks down +z of its transform: a point ahead lies at negative view-space z.
    const Vector3f ahead =
        m_Device->GetViewMatrix().MultiplyPoint3(transform.TransformPoint(Vector3f(0, 0, 5)));
    EXPECT_NEAR(ahead.x, 0.0f, 1e-4f);
    EXPECT_NEAR(ahead.z, -5.0f, 1e-4f);

    int viewport[4];
    m_Device->GetViewport(viewport);
    EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{16, 0, 32, 64}));
    const int* current = m_RenderManager->GetCurrentViewPort();
    EXPECT_EQ(std::vector<int>(current, current + 4), (std::vector<int>{16, 0, 32, 64}));
    GLint glViewport[4];
    glGetIntegerv(GL_VIEWPORT, glViewport);
    EXPECT_EQ(glViewport[0], 16);
    EXPECT_EQ(glViewport[2], 32);

    // Moving the transform makes the next render load the new view.
    transform.SetPosition(Vector3f(-4.0f, 0.0f, 0.0f));
    m_RenderManager->RenderCameras();
    EXPECT_TRUE(MatricesNear(m_Device->GetViewMatrix(), ExpectedView(transform)));
}

TEST_F(CameraTest, OrthographicAndExplicitProjections)
{
    Camera& camera = MakeCamera("A", 0.0f, kFull, kRed);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(5.0f);
    camera.SetNear(0.0f); // valid for orthographic cameras
    ASSERT_TRUE(camera.IsValidToRender());
    m_RenderManager->RenderCameras();
    Matrix4x4f ortho;
    // The orthographic size is half the height. The full window is square, so half the width is 5
    // as well.
    ortho.SetOrtho(-5.0f, 5.0f, -5.0f, 5.0f, 0.0f, 1000.0f);
    EXPECT_TRUE(MatricesNear(m_Device->GetProjectionMatrix(), ortho));

    Matrix4x4f custom;
    custom.SetScale(Vector3f(2.0f, 3.0f, 4.0f));
    camera.SetProjectionMatrix(custom);
    // Neither setter may replace the explicit matrix, but the size is still stored: 9 takes effect
    // once the matrix is reset below.
    camera.SetOrthographicSize(9.0f);
    camera.SetFov(20.0f);
    m_RenderManager->RenderCameras();
    EXPECT_TRUE(MatricesNear(m_Device->GetProjectionMatrix(), custom)) << "an explicit matrix survives";
    EXPECT_TRUE(MatricesNear(camera.GetWorldToClipMatrix(), custom * camera.GetWorldToCameraMatrix()));

    camera.ResetProjectionMatrix();
    m_RenderManager->RenderCameras();
    ortho.SetOrtho(-9.0f, 9.0f, -9.0f, 9.0f, 0.0f, 1000.0f);
    EXPECT_TRUE(MatricesNear(m_Device->GetProjectionMatrix(), ortho));
}

TEST_F(CameraTest, CameraShaderValuesFollowTimeAndPlanes)
{
    // The fixture creates no time manager, so this test makes one, registers it in the context and
    // destroys it at the end.
    auto* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
    time->Reset();
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    time->SetTime(10.0);
    Camera& camera = MakeCamera("A", 0.0f, Rectf(0.0f, 0.0f, 0.5f, 1.0f), kRed);
    camera.SetNear(0.5f);
    camera.SetFar(100.0f);
    camera.QueryComponent<Transform>()->SetPosition(Vector3f(7.0f, 8.0f, 9.0f));
    m_RenderManager->RenderCameras();

    // The four parts are t / 20, t, 2t and 3t: at 10 seconds 0.5, 10, 20 and 30.
    const Vector4f t = BuiltinVector("_Time");
    EXPECT_FLOAT_EQ(t.x, 0.5f);
    EXPECT_FLOAT_EQ(t.y, 10.0f);
    EXPECT_FLOAT_EQ(t.z, 20.0f);
    EXPECT_FLOAT_EQ(t.w, 30.0f);
    EXPECT_NEAR(BuiltinVector("_SinTime").w, std::sin(10.0f), 1e-5f);
    // 10 less three times pi is about 0.5752.
    EXPECT_NEAR(BuiltinVector("_PiTime").x, std::fmod(10.0f, 3.14159265f), 1e-4f);
    const Vector4f projection = BuiltinVector("_ProjectionParams");
    EXPECT_FLOAT_EQ(projection.x, 1.0f);
    EXPECT_FLOAT_EQ(projection.y, 0.5f);
    EXPECT_FLOAT_EQ(projection.z, 100.0f);
    // One over the far distance: 1 / 100.
    EXPECT_FLOAT_EQ(projection.w, 0.01f);
    const Vector4f screen = BuiltinVector("_ScreenParams");
    EXPECT_FLOAT_EQ(screen.x, 32.0f);
    EXPECT_FLOAT_EQ(screen.y, 64.0f);
    EXPECT_FLOAT_EQ(screen.z, 1.0f + 1.0f / 32.0f);
    // With far / near = 100 / 0.5 = 200, x is 1 - 200 = -199, y is 200 and w is y / far = 2.
    const Vector4f zBuffer = BuiltinVector("_ZBufferParams");
    EXPECT_FLOAT_EQ(zBuffer.x, -199.0f);
    EXPECT_FLOAT_EQ(zBuffer.y, 200.0f);
    EXPECT_FLOAT_EQ(zBuffer.w, 2.0f);
    const Vector4f position = BuiltinVector("_WorldSpaceCameraPos");
    EXPECT_FLOAT_EQ(position.x, 7.0f);
    EXPECT_FLOAT_EQ(position.z, 9.0f);
    EXPECT_FLOAT_EQ(position.w, 0.0f);

    DestroySingleObject(time);
}

// Layers nest around the drawing: the one whose pre step runs last, "first", has its post step run
// first.
TEST_F(CameraTest, LayersRunAroundTheDrawingAndReplacementSkipsThem)
{
    Camera& camera = MakeCamera("A", 0.0f, kFull, kRed);
    RecordingLayer first("first"), second("second");
    camera.AddRenderable(&first);
    camera.AddRenderable(&second);
    m_RenderManager->RenderCameras();
    EXPECT_EQ(Events(), (std::vector<std::string>{"A OnPreCull", "second pre", "first pre", "A OnPreRender",
                                                  "A OnPostRender", "first post", "second post"}));

    // An explicit replacement shader: no messages, no layers; the scene goes to the replacement hook.
    static int s_ReplacementDraws = 0;
    // The initializer of a static runs only once per process, so the count is set again in case
    // the test is repeated.
    s_ReplacementDraws = 0;
    {
        CameraHooks hooks = GetCameraHooks();
        hooks.renderSceneShaderReplacement = [](std::vector<SceneSlot*>&, Object*, const std::string& tag)
        {
            EXPECT_EQ(tag, "RenderType");
            ++s_ReplacementDraws;
        };
        SetCameraHooks(hooks);
    }
    Object* shader = Object::Produce(ClassID(Shader));
    // Drops the messages of the render above; otherwise the check for an empty list would see
    // them.
    Events().clear();
    FillSurface(0, 0, 1);
    camera.Render(Camera::kRenderFlagSetRenderTarget, shader, "RenderType");
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(s_ReplacementDraws, 1);
    EXPECT_TRUE(PixelIs(Pixel(32, 32), 255, 0, 0)) << "the camera still clears";

    // The layers are locals while the camera lives until TearDown, so they must be taken out
    // before they go out of scope.
    camera.RemoveRenderable(&first);
    camera.RemoveRenderable(&second);
    DestroySingleObject(shader);
}

TEST_F(CameraTest, RenderOnDemandDrawsADisabledCameraAndRestoresTheDevice)
{
    Camera& listed = MakeCamera("Listed", 0.0f, kFull, kRed);
    Camera& script = MakeCamera("Script", 0.0f, Rectf(0.0f, 0.0f, 0.5f, 0.5f), kGreen);
    script.SetEnabled(false);
    RecordingLayer layer("layer");
    script.AddRenderable(&layer);

    // Makes this camera the current one, the state that the render on demand has to bring back.
    listed.StandaloneSetup();
    const Matrix4x4f projectionBefore = m_Device->GetProjectionMatrix();
    m_Device->SetViewport(1, 2, 30, 40);
    FillSurface(0, 0, 1);
    // FillSurface sets the viewport to the whole surface, so it is narrowed again here. The render
    // then starts from a viewport that isn't the script camera's own (0, 0, 32, 32).
    m_Device->SetViewport(1, 2, 30, 40);
    Events().clear();

    script.StandaloneRender(Camera::kRenderFlagSetRenderTarget, nullptr, "");
    EXPECT_TRUE(PixelIs(Pixel(10, 10), 0, 255, 0));
    EXPECT_TRUE(PixelIs(Pixel(40, 40), 0, 0, 255));
    EXPECT_EQ(Events(), (std::vector<std::string>{"Script OnPreCull", "layer pre", "Script OnPreRender",
                                                  "Script OnPostRender", "layer post"}));
    // The previous camera is current and set up again.
    EXPECT_EQ(m_RenderManager->GetCurrentCameraPtr(), &listed);
    EXPECT_TRUE(MatricesNear(m_Device->GetProjectionMatrix(), projectionBefore));
    script.RemoveRenderable(&layer);
}
