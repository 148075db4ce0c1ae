// 20 particle systems (ellipsoid emitter, animator, renderer; sorted billboards for half of them, every
// particle turned) at 480x320 headless, with 100, 1,000, 10,000 or 100,000 particles in all (the
// argument).
// BM_ParticleUpdate times one update of every system (the animator's step), BM_ParticleQuads the
// renderers building and submitting their quads for one camera, and BM_BareQuads does the same work
// without the engine: the same number of camera-facing, turned quads in the engine's vertex layout, the
// sorted systems' particles first sorted back to front by view depth (std::sort of depth and index
// pairs), and per system one modelview load and one raw GLES 1.1 draw of its quads. Before each frame
// the particles of every system are shuffled (untimed, the same shuffle for both), so each sort starts
// from an unsorted array. Both report the fastest microseconds per frame in wall time less the wall time
// of their draw calls (llvmpipe transforms the vertices inside them), `with_draws_us` keeping it;
// BM_ParticleQuads adds `x_bare`, its fastest frame over the bare one at the same count. Every series
// reports `ns_per_particle` and, past 1,000 particles, `growth_per_particle`: that figure over the
// 1,000-particle run's of the same benchmark (1.0 while the cost grows linearly; 100 particles are
// mostly each system's fixed cost).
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
#include "bench/Support/BenchClock.h"
#include "bench/Support/BenchScene.h"
#include "tests/Support/RenderingStartup.h"
#include <GLES/gl.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int kSystemCount = 20;
constexpr int kWidth = 480, kHeight = 320;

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
        RenderingManagers managers;
        if (!StartSceneBench(
                surface, kWidth, kHeight,
                []
                {
                    RegisterDynamicsClasses();
                    RegisterParticleClasses();
                },
                &managers))
        {
            error = surface.GetError();
            return;
        }
        camera = &AddBenchCamera(Vector3f(0, 0, -20));
        managers.render->SetCurrentCamera(camera);

        material = Quelt::Material::CreateMaterial(
            "Shader \"Bench/Particles\" { SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { Blend "
            "SrcAlpha "
            "One ZWrite Off Cull Off BindChannels { Bind \"Color\", color Bind \"Vertex\", vertex } } } }",
            0);
        for (int i = 0; i < kSystemCount; ++i)
        {
            Quelt::GameObject* object = &NewGameObject();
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
            animator.m_Damping = 0.99f;
            animator.m_RndForce = Vector3f(0.5f, 0.5f, 0.5f);
            emitters.push_back(&emitter);
            renderers.push_back(&renderer);
        }
    }

    // Gives every system total / 20 particles (once per count) and shuffles each system's array.
    void Prepare(int total)
    {
        if (total != particleTotal)
        {
            particleTotal = total;
            for (EllipsoidParticleEmitter* emitter : emitters)
            {
                emitter->ClearParticles();
                emitter->Emit(static_cast<unsigned>(total / kSystemCount), 1.0f);
            }
            ParticleEmitter::UpdateAllParticleSystems();
            Renderer::UpdateAllRenderers();
        }
        for (EllipsoidParticleEmitter* emitter : emitters)
            std::shuffle(emitter->GetParticles().begin(), emitter->GetParticles().end(), shuffler);
    }

    int particleTotal = -1;
    std::minstd_rand shuffler{12345};
};

BenchScene& GetScene()
{
    static BenchScene* s_Scene = new BenchScene;
    return *s_Scene;
}

std::map<int, double> gFastestBare; // by particle total
constexpr int kGrowthBase = 1000;

// The fastest frame per particle, and against the same benchmark's 1,000-particle run (kept by name).
void ReportPerParticle(benchmark::State& state, const char* series, int total, double fastestSeconds)
{
    static std::map<std::string, double> perParticleAtBase;
    const double perParticle = fastestSeconds * 1e9 / total;
    state.counters["ns_per_particle"] = perParticle;
    if (total == kGrowthBase)
        perParticleAtBase[series] = perParticle;
    else if (total > kGrowthBase && perParticleAtBase.count(series) && perParticleAtBase[series] > 0.0)
        state.counters["growth_per_particle"] = perParticle / perParticleAtBase[series];
}

void BM_ParticleUpdate(benchmark::State& state)
{
    BenchScene& scene = GetScene();
    if (!scene.error.empty())
    {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    scene.Prepare(static_cast<int>(state.range(0)));
    double fastest = 1e9;
    for (auto _ : state)
    {
        const double start = ThreadSeconds();
        for (EllipsoidParticleEmitter* emitter : scene.emitters)
            emitter->UpdateParticleSystem(1.0f / 30.0f);
        fastest = std::min(fastest, ThreadSeconds() - start);
    }
    state.counters["us_per_frame"] = fastest * 1e6;
    ReportPerParticle(state, "update", static_cast<int>(state.range(0)), fastest);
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
    static_assert(sizeof(Vertex) == 36, "the engine's particle vertex");
    const int total = static_cast<int>(state.range(0));
    std::vector<Vertex> out(static_cast<size_t>(total) * 4);
    std::vector<std::pair<float, unsigned>> order;
    // Six indices a quad, in the engine's order (its dynamic buffer's shared quad list).
    std::vector<GLushort> quadIndices(static_cast<size_t>(total / kSystemCount + 1) * 6);
    for (size_t q = 0; q * 6 < quadIndices.size(); ++q)
    {
        const GLushort base = static_cast<GLushort>(q * 4);
        const GLushort corners[6] = {1, 2, 0, 2, 3, 0};
        for (int k = 0; k < 6; ++k)
            quadIndices[q * 6 + k] = static_cast<GLushort>(base + corners[k]);
    }
    const Matrix4x4f view = scene.camera->GetWorldToCameraMatrix();
    double fastest = 1e9, fastestTotal = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.Prepare(total);
        // The engine frame's untimed set-up: the camera's matrices and the material's blend state.
        scene.camera->Setup(Camera::kRenderFlagSetRenderTarget);
        if (scene.material->SetPass(0) == nullptr)
        {
            state.SkipWithError("the particle material has no pass");
            return;
        }
        // Only positions and colours are read, as the material binds; no other array may point at
        // memory the engine has since reused.
        glDisableClientState(GL_NORMAL_ARRAY);
        for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0})
        {
            glClientActiveTexture(unit);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        state.ResumeTiming();
        const double start = WallSeconds();
        double drawSeconds = 0.0;
        Vertex* v = out.data();
        for (size_t system = 0; system < scene.emitters.size(); ++system)
        {
            const ParticleArray& particles = scene.emitters[system]->GetParticles();
            Vertex* const first = v;
            order.resize(particles.size());
            for (unsigned i = 0; i < particles.size(); ++i)
                order[i] = {0.0f, i};
            if (scene.renderers[system]->m_StretchParticles == kSortedBillboard)
            {
                for (unsigned i = 0; i < particles.size(); ++i)
                    order[i].first = view.MultiplyPoint3(particles[i].position).z;
                std::sort(order.begin(), order.end());
            }
            for (const auto& entry : order)
            {
                const Particle& p = particles[entry.second];
                const Vector3f c = view.MultiplyPoint3(p.position);
                const float s = 0.5f * p.size, cosR = std::cos(p.rotation), sinR = std::sin(p.rotation);
                const float xs[4] = {-s, s, s, -s}, ys[4] = {s, s, -s, -s}, us[4] = {0, 1, 1, 0},
                            vs[4] = {1, 1, 0, 0};
                for (int k = 0; k < 4; ++k)
                    *v++ = Vertex{c.x + xs[k] * cosR + ys[k] * sinR,
                                  c.y - xs[k] * sinR + ys[k] * cosR,
                                  c.z,
                                  0,
                                  0,
                                  1,
                                  p.color.GetUInt32(),
                                  us[k],
                                  vs[k]};
            }
            // The quads are in camera space: one draw of the system's quads under an identity modelview.
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &first->x);
            glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), &first->color);
            const double drawStart = WallSeconds();
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(particles.size() * 6), GL_UNSIGNED_SHORT,
                           quadIndices.data());
            drawSeconds += WallSeconds() - drawStart;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        const double frame = WallSeconds() - start;
        glFinish();
        if (frame - drawSeconds < fastest)
        {
            fastest = frame - drawSeconds;
            fastestTotal = frame;
        }
    }
    // Raw GL changed the matrix and the arrays behind the device's back.
    device->InvalidateState();
    gFastestBare[total] = fastest;
    state.counters["us_per_frame"] = fastest * 1e6;
    state.counters["with_draws_us"] = fastestTotal * 1e6;
    ReportPerParticle(state, "bare", total, fastest);
}

void BM_ParticleQuads(benchmark::State& state)
{
    BenchScene& scene = GetScene();
    if (!scene.error.empty())
    {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    const int total = static_cast<int>(state.range(0));
    double fastest = 1e9, fastestTotal = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.Prepare(total);
        state.ResumeTiming();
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
    ReportPerParticle(state, "quads", total, fastest);
    if (gFastestBare[total] > 0.0)
        state.counters["x_bare"] = fastest / gFastestBare[total];
}
} // namespace

BENCHMARK(BM_ParticleUpdate)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(50)
    ->ArgName("particles")
    ->Arg(kGrowthBase)
    ->Arg(10000)
    ->Arg(100000);
BENCHMARK(BM_BareQuads)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(50)
    ->ArgName("particles")
    ->Arg(100)
    ->Arg(kGrowthBase)
    ->Arg(10000)
    ->Arg(100000);
BENCHMARK(BM_ParticleQuads)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(50)
    ->ArgName("particles")
    ->Arg(100)
    ->Arg(kGrowthBase)
    ->Arg(10000)
    ->Arg(100000);
