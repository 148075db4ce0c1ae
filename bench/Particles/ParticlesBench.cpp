// 20 particle systems of 500 particles each (ellipsoid emitter, animator, renderer; sorted billboards
// for half of them) at 480x320 headless. BM_ParticleUpdate times one update of every system (the
// animator's step), BM_ParticleQuads the renderers building their quads for one camera (the time of
// the device's draw calls taken off; `with_draws_us` keeps it), and BM_BareQuads writes the same
// number of camera-facing quads straight into a vertex array. Each reports the fastest microseconds
// per frame (main-thread CPU time; wall time for the quads, less the draw calls' wall time); BM_ParticleQuads
// adds `x_bare`, its fastest frame over the bare one.
#include "External/vorlex/VorlexRuntime.h"
#include "Platform/HeadlessGLES.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistration.h"
#include "Runtime/Camera/RenderLoopRegistration.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/ScreenManagerIPhone.h"
#include "Runtime/Dynamics/DynamicsRegistration.h"
#include "Runtime/Filters/Mesh/MeshRegistration.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Filters/Particles/ParticlesRegistration.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceSetup.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/GraphicsRegistration.h"
#include "Runtime/Input/InputRegistration.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/ShaderRuntimeHooks.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/RenderingStartup.h"
#include <GLES/gl.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace
{
constexpr int kSystemCount = 20;
constexpr unsigned kParticlesPerSystem = 500;
constexpr int kWidth = 480, kHeight = 320;

double WallSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

double ThreadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

template <class T> T& Attach(Quelt::GameObject& gameObject)
{
    Object* component = Object::Produce(T::GetClassIDStatic());
    component->Reset();
    gameObject.AddComponent(*static_cast<Quelt::Component*>(component));
    return *static_cast<T*>(component);
}

struct BenchScene
{
    HeadlessGLES surface;
    Camera* camera = nullptr;
    Quelt::Material* material = nullptr;
    std::vector<EllipsoidParticleEmitter*> emitters;
    std::vector<ParticleRenderer*> renderers;
    std::string error;

    BenchScene()
    {
        if (!StartRenderingEngine(surface, kWidth, kHeight,
                                  []
                                  {
                                      RegisterTransformClasses();
                                      RegisterMiscTimeClasses();
                                      RegisterInputClasses();
                                      RegisterGraphicsClasses();
                                      RegisterMaterialsClasses();
                                      RegisterCameraClasses();
                                      RegisterMeshClasses();
                                      RegisterRenderLoopClasses();
                                      RegisterDynamicsClasses();
                                      RegisterParticleClasses();
                                  }))
        {
            error = surface.GetError();
            return;
        }
        RenderManager* render = InstallRenderingManagers(kWidth, kHeight).render;

        auto* cameraObject = static_cast<Quelt::GameObject*>(Object::Produce(ClassID(GameObject)));
        cameraObject->Reset();
        Attach<Transform>(*cameraObject).SetPosition(Vector3f(0, 0, -20));
        camera = &Attach<Camera>(*cameraObject);
        camera->SetClearFlags(Camera::kSolidColour);
        cameraObject->Activate();
        render->SetCurrentCamera(camera);

        material = Quelt::Material::CreateMaterial(
            "Shader \"Bench/Particles\" { SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { Blend "
            "SrcAlpha "
            "One ZWrite Off Cull Off BindChannels { Bind \"Color\", color Bind \"Vertex\", vertex } } } }",
            0);
        for (int i = 0; i < kSystemCount; ++i)
        {
            auto* object = static_cast<Quelt::GameObject*>(Object::Produce(ClassID(GameObject)));
            object->Reset();
            Attach<Transform>(*object).SetPosition(Vector3f(static_cast<float>(i % 5) * 4.0f - 8.0f,
                                                            static_cast<float>(i / 5) * 3.0f - 4.5f, 0.0f));
            EllipsoidParticleEmitter& emitter = Attach<EllipsoidParticleEmitter>(*object);
            ParticleAnimator& animator = Attach<ParticleAnimator>(*object);
            ParticleRenderer& renderer = Attach<ParticleRenderer>(*object);
            renderer.m_StretchParticles = i % 2 == 0 ? kSortedBillboard : kBillboard;
            renderer.SetMaterialCount(1);
            renderer.SetMaterial(PPtr<Quelt::Material>(material), 0);
            object->Activate();
            // Long lives and no timed emission keep 500 particles moving in every system.
            emitter.SetEmit(false);
            emitter.m_MinEnergy = emitter.m_MaxEnergy = 1.0e6f;
            emitter.m_RndVelocity = Vector3f(1, 1, 1);
            emitter.m_RndRotation = true;
            emitter.Emit(kParticlesPerSystem, 1.0f);
            animator.m_Damping = 0.99f;
            animator.m_RndForce = Vector3f(0.5f, 0.5f, 0.5f);
            emitters.push_back(&emitter);
            renderers.push_back(&renderer);
        }
        ParticleEmitter::UpdateAllParticleSystems();
        Renderer::UpdateAllRenderers();
    }
};

BenchScene& GetScene()
{
    static BenchScene* s_Scene = new BenchScene;
    return *s_Scene;
}

double gFastestBare = 0.0;

void BM_ParticleUpdate(benchmark::State& state)
{
    BenchScene& scene = GetScene();
    if (!scene.error.empty())
    {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    double fastest = 1e9;
    for (auto _ : state)
    {
        const double start = ThreadSeconds();
        for (EllipsoidParticleEmitter* emitter : scene.emitters)
            emitter->UpdateParticleSystem(1.0f / 30.0f);
        fastest = std::min(fastest, ThreadSeconds() - start);
    }
    state.counters["us_per_frame"] = fastest * 1e6;
}

void BM_BareQuads(benchmark::State& state)
{
    BenchScene& scene = GetScene();
    if (!scene.error.empty())
    {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    struct Vertex
    {
        float x, y, z, nx, ny, nz;
        UInt32 color;
        float u, v;
    };
    std::vector<Vertex> out(kSystemCount * kParticlesPerSystem * 4);
    const Matrix4x4f view = scene.camera->GetWorldToCameraMatrix();
    double fastest = 1e9;
    for (auto _ : state)
    {
        const double start = ThreadSeconds();
        Vertex* v = out.data();
        for (EllipsoidParticleEmitter* emitter : scene.emitters)
        {
            for (const Particle& p : emitter->GetParticles())
            {
                const Vector3f c = view.MultiplyPoint3(p.position);
                const float s = 0.5f * p.size;
                const float xs[4] = {-s, s, s, -s}, ys[4] = {s, s, -s, -s}, us[4] = {0, 1, 1, 0},
                            vs[4] = {1, 1, 0, 0};
                for (int k = 0; k < 4; ++k)
                    *v++ = Vertex{c.x + xs[k], c.y + ys[k], c.z, 0, 0, 1, p.color.GetUInt32(), us[k], vs[k]};
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        fastest = std::min(fastest, ThreadSeconds() - start);
    }
    gFastestBare = fastest;
    state.counters["us_per_frame"] = fastest * 1e6;
}

void BM_ParticleQuads(benchmark::State& state)
{
    BenchScene& scene = GetScene();
    if (!scene.error.empty())
    {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    double fastest = 1e9, fastestTotal = 0.0;
    for (auto _ : state)
    {
        scene.camera->Setup(Camera::kRenderFlagSetRenderTarget);
        device->GetFrameStats().ResetFrame();
        const Vorlex::ChannelAssigns* pass = scene.material->SetPass(0);
        if (pass == nullptr)
        {
            state.SkipWithError("the particle material has no pass");
            return;
        }
        // Wall time, as the device times its draw calls on the monotonic clock.
        const double start = WallSeconds();
        for (ParticleRenderer* renderer : scene.renderers)
            renderer->Render(0, *pass);
        const double total = WallSeconds() - start;
        // The device's own draw calls (llvmpipe transforms the vertices in them) are not building.
        const double built =
            total - static_cast<double>(device->GetFrameStats().GetDrawStats().drawTime) * 1e-9;
        glFinish();
        if (built < fastest)
        {
            fastest = built;
            fastestTotal = total;
        }
    }
    state.counters["us_per_frame"] = fastest * 1e6;
    state.counters["with_draws_us"] = fastestTotal * 1e6;
    if (gFastestBare > 0.0)
        state.counters["x_bare"] = fastest / gFastestBare;
}
} // namespace

BENCHMARK(BM_ParticleUpdate)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BM_BareQuads)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BM_ParticleQuads)->Unit(benchmark::kMicrosecond)->Iterations(50);
