// Projectors inside the camera's render loop: a red quad at the origin seen by the camera at
// (0, 0, -10), and a projector at (0, 0, -5) looking along +z that draws its solid green material
// again over what lies in both frusta; the render queue it registers at; the device matrices it puts
// back.
#include "Runtime/Camera/Projector.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Transform/Transform.h"
#include "tests/RenderLoop/RenderLoopTestSupport.h"

namespace
{
// The pass draws the same surface again, so its depths tie with the quad's; the offset pulls it
// slightly towards the viewer to win the depth test, and ZWrite Off leaves the stored depths
// alone. The plain green replaces the red, so a single pixel tells whether the projector drew.
const char* const kGreenProjection =
    "Shader \"Test/Projected Green\" { SubShader { Pass { ZWrite Off Offset -1, -1 Color (0, 1, 0, 1) } } }";
// Red is fixed in the pass, so this shader needs no _Color, and the quad looks the same as with
// RedMaterial() when nothing is projected on it.
const char* const kRedIgnoringProjectors = "Shader \"Test/Red Unprojected\" { SubShader { Tags { "
                                           "\"IgnoreProjector\" = \"True\" } Pass { Color (1, 0, "
                                           "0, 1) } } }";

class ProjectorTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        // Every object a draw of its own.
        m_BuildSettings->SetEnableDynamicBatching(false);
    }

    // The field of view, material and layer are all in place before Activate(). The queue test
    // looks for the registration as soon as this returns, with no frame in between, so a material
    // set later could miss it.
    Projector& MakeProjectorAt(const Vector3f& position, Quelt::Material* material, int layer = 0)
    {
        auto* gameObject = static_cast<Quelt::GameObject*>(Object::Produce(ClassID(GameObject)));
        gameObject->Reset();
        gameObject->SetName("projector");
        m_GameObjects.push_back(gameObject);
        auto* transform = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
        transform->Reset();
        gameObject->AddComponent(*transform);
        transform->SetPosition(position);
        auto* projector = static_cast<Projector*>(Object::Produce(ClassID(Projector)));
        projector->Reset();
        // Half the angle is 15 degrees: from z = -5 the cone reaches 5 * tan(15) = 1.34 to each
        // side at the origin, which covers the centre of the quad but nothing near x = -4.
        projector->m_FieldOfView = 30.0f;
        projector->m_Material = PPtr<Quelt::Material>(material);
        gameObject->AddComponent(*projector);
        gameObject->SetLayer(layer);
        gameObject->Activate();
        return *projector;
    }

    Quelt::Material* RedMaterial() { return Colored(MakeMaterial(SolidColorShader()), 1, 0, 0); }

    // Changes the material it is given and returns the same pointer, not a copy, so that calls can
    // be chained.
    static Quelt::Material* Colored(Quelt::Material* material, float r, float g, float b)
    {
        material->SetColor(Vorlex::FastPropertyName("_Color"), ColorRGBAf(r, g, b, 1));
        return material;
    }
};
} // namespace

// Each case changes one thing from the plain set-up; the centre of the quad shows whether the
// projector drew over it, and the draw count how many draws the frame made.
TEST_F(ProjectorTest, DrawsOnlyWhatBothFrustaHoldOnLayersItDoesNotIgnore)
{
    enum Change
    {
        kPlain,
        kIgnoredLayer,
        kProjectorLayerNotRendered,
        kShaderIgnoresProjectors,
        kCameraFarBeforeTheQuad,
        kNoMaterial,
        kQuadBesideTheProjector
    };
    // Two draws are the quad and its projection, one is the quad alone. With the quad beyond the
    // camera's far plane there is neither, although it still lies in front of the projector.
    const struct
    {
        Change change;
        const char* name;
        bool projected;
        size_t draws;
    } cases[] = {
        {kPlain, "plain", true, 2},
        {kIgnoredLayer, "ignored layer", false, 1},
        {kProjectorLayerNotRendered, "projector's layer not rendered", false, 1},
        {kShaderIgnoresProjectors, "shader ignores projectors", false, 1},
        {kCameraFarBeforeTheQuad, "camera cannot see the quad", false, 0},
        {kNoMaterial, "no material", false, 1},
        {kQuadBesideTheProjector, "quad outside the projector's frustum", false, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Gives each case a fresh scene. The order keeps the calls paired: the first TearDown()
        // closes the framework's own SetUp(), and the framework's final TearDown() closes the last
        // SetUp() made here.
        TearDown();
        SetUp();
        Camera& camera = MakeCamera(ColorRGBAf(0, 0, 1, 1));
        Quelt::Material* quadMaterial =
            c.change == kShaderIgnoresProjectors ? MakeMaterial(kRedIgnoringProjectors) : RedMaterial();
        // Beside: the projector's 30-degree cone is 1.3 wide at the quad; the camera still sees it.
        const Vector3f at = c.change == kQuadBesideTheProjector ? Vector3f(-4, 0, 0) : Vector3f(0, 0, 0);
        MakeRenderer("quad", MakeQuadMesh(1.0f), quadMaterial, at);
        Quelt::Material* green = c.change == kNoMaterial ? nullptr : MakeMaterial(kGreenProjection);
        Projector& projector =
            MakeProjectorAt(Vector3f(0, 0, -5), green, c.change == kProjectorLayerNotRendered ? 5 : 0);
        if (c.change == kIgnoredLayer)
            projector.m_IgnoreLayers.m_Bits = 1u << 0;
        // Only bit 5 is cleared, the projector's layer in this case, so the quad is still drawn
        // and the count stays at one.
        if (c.change == kProjectorLayerNotRendered)
            camera.SetCullingMask(~(1u << 5));
        // From z = -10 the camera now sees as far as z = -2, short of the quad at z = 0.
        if (c.change == kCameraFarBeforeTheQuad)
            camera.SetFar(8.0f);

        DrawRecorder recorder;
        RunFrame();
        EXPECT_EQ(DrawRecorder::Draws().size(), c.draws);
        // No quad covers the centre in these two cases, so the pixel is neither red nor green; the
        // draw count alone decides.
        if (c.change == kQuadBesideTheProjector || c.change == kCameraFarBeforeTheQuad)
            continue;
        if (c.projected)
            EXPECT_TRUE(PixelNear(Pixel(32, 32), 0, 255, 0));
        else
            EXPECT_TRUE(PixelNear(Pixel(32, 32), 255, 0, 0));
    }
}

TEST_F(ProjectorTest, RegistersAfterTheOpaqueQueueOrAtItsMaterialsQueue)
{
    // A "Geometry" material does not move the projector forward among the opaque objects: it
    // registers where one without a material does. The later "Transparent" queue is taken as it
    // is.
    const struct
    {
        const char* queue; // of the material's shader; null: no material
        int registered;
    } cases[] = {{nullptr, Projector::kAfterOpaqueQueue},
                 {"Geometry", Projector::kAfterOpaqueQueue},
                 {"Transparent", 3000}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.queue != nullptr ? c.queue : "no material");
        Quelt::Material* material = c.queue != nullptr ? MakeMaterial(SolidColorShader(c.queue)) : nullptr;
        Projector& projector = MakeProjectorAt(Vector3f(0, 0, 0), material);
        // If nothing is registered, found stays -1 and matches no case; the count catches a
        // projector listed twice, which found alone would hide.
        int found = -1, entries = 0;
        for (const auto& [queue, renderable] : m_RenderManager->GetRenderables())
        {
            if (renderable == &projector)
            {
                found = queue;
                ++entries;
            }
        }
        EXPECT_EQ(found, c.registered);
        EXPECT_EQ(entries, 1);
        // Disabling has to take the entry out at once, since no frame runs before the list is read
        // again.
        projector.SetEnabled(false);
        for (const auto& entry : m_RenderManager->GetRenderables())
            EXPECT_NE(entry.second, &projector);
    }
}

TEST_F(ProjectorTest, PutsTheDeviceViewAndWorldMatricesBackAndMapsAnOrthographicArea)
{
    Camera& camera = MakeCamera();
    MakeRenderer("quad", MakeQuadMesh(1.0f), RedMaterial(), Vector3f(0, 0, 0));
    Projector& projector = MakeProjectorAt(Vector3f(0, 0, -5), MakeMaterial(kGreenProjection));
    // RenderRenderable() is called directly here, not from a camera's render loop, so the test
    // names the current camera itself.
    m_RenderManager->SetCurrentCamera(&camera);
    // Neither matrix is the identity, so a projector that merely reset the device would fail the
    // comparison below.
    Matrix4x4f view, world;
    view.SetTranslate(Vector3f(1, 2, 3));
    world.SetScale(Vector3f(2, 2, 2));
    device->SetViewMatrix(view.GetPtr());
    device->SetWorldMatrix(world.GetPtr());
    projector.RenderRenderable();
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(device->GetViewMatrix().GetPtr()[i], view.GetPtr()[i]) << i;
        EXPECT_EQ(device->GetWorldMatrix().GetPtr()[i], world.GetPtr()[i]) << i;
    }

    // Size 10, aspect 1: the area runs from -10 to 10 on both axes.
    projector.m_Orthographic = true;
    // The point is a corner of the area: 10 / 10 = 1 and -10 / 10 = -1. The 30-degree field of
    // view must no longer count; in perspective, x at depth 1 would come out near 10 / tan(15) =
    // 37.
    const Matrix4x4f projection = projector.CalculateProjectionMatrix();
    EXPECT_FLOAT_EQ(projection.MultiplyPoint3(Vector3f(10, -10, -1)).x, 1.0f);
    EXPECT_FLOAT_EQ(projection.MultiplyPoint3(Vector3f(10, -10, -1)).y, -1.0f);
}
