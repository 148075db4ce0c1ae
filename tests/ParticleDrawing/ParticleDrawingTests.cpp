// One particle drawn in each render mode by a camera at (0, 0, -10) looking along +z (60 degrees, a
// 64x64 surface: one world unit at the particle's depth is about 5.5 pixels), read back as pixels;
// and many particles of several renderers drawn with one call per renderer.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistration.h"
#include "Runtime/Dynamics/DynamicsRegistration.h"
#include "Runtime/Filters/Mesh/MeshRegistration.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Filters/Particles/ParticlesRegistration.h"
#include "Runtime/GameCode/RenderingServiceHooks.h"
#include "Runtime/Graphics/GraphicsRegistration.h"
#include "Runtime/Input/InputRegistration.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Transform/Transform.h"

#include "tests/Support/RenderingStartup.h"
#include "tests/Support/SceneObjects.h"

#include <gtest/gtest.h>

namespace
{
// The surface, the viewport and the screen the managers get are all this size, and the pixel
// coordinates written out in the tests rest on it: the camera sees 11.5 units of height at a
// distance of 10, so 64 pixels give about 5.5 to a unit. Another size moves the expected pixels.
constexpr int kSize = 64;

HeadlessGLES& Surface()
{
    // Made on the first call and never deleted, so it is there for the environment and for each
    // fixture whatever the order of static initialisation, and no destructor runs at exit.
    static HeadlessGLES* s_Surface = new HeadlessGLES;
    return *s_Surface;
}

// Runs once around the whole test program: the engine and its class registrations are shared by
// the tests, while the managers, the camera and the material are made anew for each test by the
// fixture below.
class DrawingEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartRenderingEngine(Surface(), kSize, kSize,
                             []
                             {
                                 RegisterTransformClasses();
                                 RegisterMiscTimeClasses();
                                 RegisterPlayerSettingsClasses();
                                 RegisterInputClasses();
                                 RegisterGraphicsClasses();
                                 RegisterMaterialsClasses();
                                 RegisterCameraClasses();
                                 RegisterMeshClasses();
                                 RegisterRenderLoopClasses();
                                 RegisterDynamicsClasses();
                                 RegisterParticleClasses();
                             });
    }
    void TearDown() override { StopRenderingEngine(Surface()); }
};

// Added during static initialisation, so before the tests are run; googletest takes ownership of
// the environment and deletes it. The variable exists only to make the call happen.
[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new DrawingEnvironment);

class ParticleDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes googletest skip the test's body, so no test draws without a
        // device.
        ASSERT_NE(device, nullptr) << Surface().GetError();
        device->SetViewport(0, 0, kSize, kSize);
        const RenderingManagers managers = InstallRenderingManagers(kSize, kSize);
        m_Render = managers.render;
        m_Time = managers.time;
        m_Scene = managers.scene;

        Quelt::GameObject& cameraObject = NewObject("Camera", Vector3f(0, 0, -10));
        Camera& camera = Attach<Camera>(cameraObject);
        m_Camera = &camera;
        // A solid black background leaves the red channel at zero wherever no particle is drawn,
        // which is what Lit relies on.
        camera.SetClearFlags(Camera::kSolidColour);
        camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        camera.SetFov(60.0f);
        camera.SetNear(0.3f);
        camera.SetFar(100.0f);
        cameraObject.Activate();
        // Unlit and coloured by the vertices, so that a white particle reads back as white. With
        // culling off the winding of a quad does not matter, and without depth writes no quad
        // hides another.
        m_Material = Quelt::Material::CreateMaterial(
            "Shader \"Test/Particles\" { SubShader { Pass { Cull Off ZWrite Off Lighting Off "
            "BindChannels { Bind \"Color\", color Bind \"Vertex\", vertex } } } }",
            0);
    }
    void TearDown() override
    {
        for (Quelt::GameObject* object : m_Objects)
        {
            // The pointers are copied out first, so that the destroying loop does not depend on
            // the object's own component list staying as it was. The components go before the
            // object that holds them.
            std::vector<Object*> components;
            for (int i = 0; i < object->GetComponentCount(); ++i)
                components.push_back(object->GetComponentPtrAtIndex(i));
            for (Object* component : components)
                DestroySingleObject(component);
            DestroySingleObject(object);
        }
        m_Objects.clear();
        // Destroyed after the objects, since their renderers refer to it.
        DestroySingleObject(m_Material);
        RenderingServices::FlushCuller(nullptr);
        for (int slot : {ManagerContext::kScene, ManagerContext::kRenderSettings,
                         ManagerContext::kTimeManager, ManagerContext::kRenderManager})
        {
            Object* manager = GetManagerPtrFromContext(slot);
            // The slot is emptied before its manager is destroyed, so that the context does not
            // hold a pointer to a dead manager.
            SetManagerPtrInContext(slot, nullptr);
            DestroySingleObject(manager);
        }
        ReleaseScreenManager();
        Renderer::UpdateAllRenderers();
    }
    // The object comes back with a transform but not yet activated: the caller attaches and sets
    // up its components, then calls Activate. It is listed in m_Objects, through which TearDown
    // destroys it.
    Quelt::GameObject& NewObject(const char* name, const Vector3f& position)
    {
        auto* object = static_cast<Quelt::GameObject*>(Object::Produce(ClassID(GameObject)));
        object->Reset();
        object->SetName(name);
        Attach<Transform>(*object).SetPosition(position);
        m_Objects.push_back(object);
        return *object;
    }
    // A particle system at the origin in render mode `mode`, emission off.
    EllipsoidParticleEmitter& MakeSystem(ParticleRenderMode mode, ParticleRenderer** rendererOut = nullptr)
    {
        Quelt::GameObject& object = NewObject("Particles", Vector3f::zero);
        EllipsoidParticleEmitter& emitter = Attach<EllipsoidParticleEmitter>(object);
        ParticleRenderer& renderer = Attach<ParticleRenderer>(object);
        renderer.m_StretchParticles = mode;
        // One material slot has to exist before slot 0 is filled.
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Quelt::Material>(m_Material), 0);
        object.Activate();
        // With emission off the particles are just those a test asks for through Emit, so counts
        // of calls and vertices can be compared exactly.
        emitter.SetEmit(false);
        if (rendererOut != nullptr)
            *rendererOut = &renderer;
        return emitter;
    }
    // The order matters: particles move first, then the renderers take up the new state, then the
    // cameras draw. The statistics are reset right before the drawing, so that a test reads the
    // draws of the last frame alone.
    void RunFrame()
    {
        ParticleEmitter::UpdateAllParticleSystems();
        m_Scene->ReleaseInvisibleSlots(static_cast<short>(m_Time->GetSceneFrameCount()));
        m_Time->IncrementSceneFrameCount();
        Renderer::UpdateAllRenderers();
        device->GetFrameStats().ResetFrame();
        m_Render->RenderCameras();
    }
    // Red alone is enough, as the tests look for white on black; the threshold is half of the full
    // range, with 128 itself still dark.
    bool Lit(int x, int y) const
    {
        const HeadlessGLES::Pixel p = Surface().ReadPixel(x, y);
        return p.r > 128;
    }

    RenderManager* m_Render = nullptr;
    Camera* m_Camera = nullptr;
    TimeManager* m_Time = nullptr;
    Quelt::Scene* m_Scene = nullptr;
    Quelt::Material* m_Material = nullptr;
    // In the order of creation, the camera's object first.
    std::vector<Quelt::GameObject*> m_Objects;
};
} // namespace

TEST_F(ParticleDrawing, EachRenderModeBuildsItsQuadWhereItsModeSays)
{
    struct Case
    {
        const char* what;
        // An int, because the table also holds 9, which is meant to be no known mode; it is cast
        // where the system is made.
        int mode;
        Vector3f velocity;
        std::vector<std::pair<int, int>> lit, dark; // pixels (x, y from the bottom)
    };
    // The centre pixel is (32, 32); x 26 and 38 lie about one unit left and right of the particle. A
    // stretched quad (length 2 x size for a speed of 1) runs from the particle to one side only.
    const Case cases[] = {
        {"billboard", kBillboard, Vector3f::zero, {{32, 32}}, {{26, 32}, {38, 32}}},
        {"sorted billboard", kSortedBillboard, Vector3f::zero, {{32, 32}}, {{26, 32}, {38, 32}}},
        {"stretch trails behind the motion", kStretch, Vector3f(1, 0, 0), {{30, 32}, {26, 32}}, {{35, 32}}},
        {"forward stretch leads the motion",
         kForwardStretch,
         Vector3f(1, 0, 0),
         {{34, 32}, {38, 32}},
         {{29, 32}}},
        {"a horizontal quad is edge-on to a level camera",
         kHorizontalBillboard,
         Vector3f::zero,
         {},
         {{32, 34}, {32, 30}}},
        {"a vertical quad faces the camera",
         kVerticalBillboard,
         Vector3f::zero,
         {{32, 32}},
         {{26, 32}, {38, 32}}},
        {"an unknown mode draws a billboard", 9, Vector3f::zero, {{32, 32}}, {{26, 32}, {38, 32}}},
    };
    // A billboard of size 1 reaches 2.8 pixels either side of the centre, about 29 to 35, so 26
    // and 38 stay dark. A stretched quad is 2 units or 11 pixels long: trailing it covers about 21
    // to 32, leading about 32 to 43, which puts 35 and 29 on the empty sides.
    for (const Case& c : cases)
    {
        ParticleRenderer* renderer = nullptr;
        EllipsoidParticleEmitter& emitter = MakeSystem(static_cast<ParticleRenderMode>(c.mode), &renderer);
        emitter.Emit(Vector3f::zero, c.velocity, 1.0f, 5.0f, ColorRGBA32(255, 255, 255, 255), 0.0f, 0.0f);
        RunFrame();
        for (const auto& [x, y] : c.lit)
            EXPECT_TRUE(Lit(x, y)) << c.what << " at " << x << "," << y;
        for (const auto& [x, y] : c.dark)
            EXPECT_FALSE(Lit(x, y)) << c.what << " at " << x << "," << y;
        // This holds for the horizontal quad too: seen edge-on it lights neither of its pixels,
        // yet it is still submitted.
        EXPECT_EQ(device->GetFrameStats().GetDrawStats().calls, 1) << c.what;
        // The system lives until TearDown, so it is switched off here; otherwise the next case
        // would count its draw call and see its pixels as well.
        emitter.GetGameObject().Deactivate();
    }
}

TEST_F(ParticleDrawing, EveryRendererDrawsAllItsQuadsInOneCall)
{
    for (ParticleRenderMode mode : {kBillboard, kSortedBillboard, kStretch})
    {
        EllipsoidParticleEmitter& emitter = MakeSystem(mode);
        // Equal bounds give all particles the same size.
        emitter.m_MinSize = emitter.m_MaxSize = 0.2f;
        emitter.m_RndVelocity = Vector3f(1, 1, 1);
        emitter.Emit(300u, 1.0f);
    }
    RunFrame();
    const GfxDeviceStats::DrawStats& draws = device->GetFrameStats().GetDrawStats();
    EXPECT_EQ(draws.calls, 3);
    // Three systems of 300 particles with four vertices each make 3600, so no particle may be
    // dropped or culled on its own.
    EXPECT_EQ(draws.vertices, 3 * 300 * 4);
}

// Drawing sorts the emitter's own array, which is why the order can be read from the emitter after
// the frame. The camera looks along +z, so a larger z is farther: -2, 3, 0, 5, 1 must become 5, 3,
// 1, 0, -2.
TEST_F(ParticleDrawing, SortedBillboardsLeaveTheirEmitterBackToFront)
{
    EllipsoidParticleEmitter& emitter = MakeSystem(kSortedBillboard);
    for (float z : {-2.0f, 3.0f, 0.0f, 5.0f, 1.0f})
        emitter.Emit(Vector3f(0, 0, z), Vector3f::zero, 0.2f, 5.0f, ColorRGBA32(255, 255, 255, 255), 0, 0);
    RunFrame();
    const ParticleArray& particles = emitter.GetParticles();
    // Written as i + 1 < size() because size() - 1 would wrap round on an empty array.
    for (size_t i = 0; i + 1 < particles.size(); ++i)
        EXPECT_GT(particles[i].position.z, particles[i + 1].position.z) << "the farthest first";
}

TEST_F(ParticleDrawing, LocalSpaceParticlesAreDrawnWhereTheirTransformPutsThem)
{
    EllipsoidParticleEmitter& emitter = MakeSystem(kBillboard);
    emitter.SetUseWorldSpace(false);
    emitter.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
    emitter.Emit(Vector3f::zero, Vector3f::zero, 1.0f, 5.0f, ColorRGBA32(255, 255, 255, 255), 0.0f, 0.0f);
    RunFrame();
    // Three units right of the centre is about 16 pixels.
    EXPECT_TRUE(Lit(48, 32));
    // The centre is where the particle would appear if its local position were taken for a world
    // position.
    EXPECT_FALSE(Lit(32, 32));
}

// The largest size is a share of the screen's width: it must follow the camera from frame to frame (the
// far plane's width is reused only while the camera is unchanged).
TEST_F(ParticleDrawing, TheSizeLimitFollowsTheCameraFromFrameToFrame)
{
    ParticleRenderer* renderer = nullptr;
    EllipsoidParticleEmitter& emitter = MakeSystem(kBillboard, &renderer);
    renderer->m_MaxParticleSize = 0.1f; // 6.4 of the 64 pixels, the 5-unit particle's 27 were it unlimited
    emitter.Emit(Vector3f::zero, Vector3f::zero, 5.0f, 5.0f, ColorRGBA32(255, 255, 255, 255), 0.0f, 0.0f);
    // The limit keeps the quad 6.4 pixels wide, about 29 to 35, at each angle, since unlimited it
    // would be about 90 pixels wide at 20 degrees and 16 at 90. A width kept from the frame before
    // would show: from 60 to 20 degrees the quad would grow to about 21 pixels and light 27 and
    // 37; from 20 to 90 it would shrink to about one and leave 30 dark.
    for (float fov : {60.0f, 20.0f, 90.0f})
    {
        m_Camera->SetFov(fov);
        RunFrame();
        EXPECT_TRUE(Lit(32, 32)) << fov;
        EXPECT_TRUE(Lit(30, 32)) << fov;
        EXPECT_FALSE(Lit(27, 32)) << fov;
        EXPECT_FALSE(Lit(37, 32)) << fov;
    }
}
