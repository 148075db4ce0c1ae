// The render loop on 2,000, 10,000 or 50,000 mesh renderers (the argument; the scene holds 50,000 and
// activates as many) with 20 materials at 480x320 headless, against the same
// draws issued straight to the device in the same run. BM_RenderLoop runs a camera's frame (renderer
// update, cull, render) and reports the main thread's CPU milliseconds per frame split into cull,
// sort (records, pass choice, lights and the sort) and submit (passes and draws); BM_DirectDraws sets
// each material's pass once and draws its meshes one by one with their world matrices. BM_RenderLoop
// reports `x_bare`, the ratio of its fastest frame to the fastest direct frame. Both report
// `us_per_renderer`, the fastest frame over the renderer count, which stays flat while a series grows
// linearly, and `growth_per_renderer`, that figure over the 2,000-renderer run's (1.0 while linear). The
// quads are small, so the loop's dynamic batching joins them where the direct path draws each.
#include "External/vorlex/VorlexRuntime.h"
#include "Platform/HeadlessGLES.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistration.h"
#include "Runtime/Camera/DrawUtil.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderLoopRegistration.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/ScreenManagerIPhone.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRegistration.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceSetup.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/GraphicsRegistration.h"
#include "Runtime/Input/InputRegistration.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/ShaderRuntimeHooks.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include "bench/Support/BenchClock.h"
#include "bench/Support/BenchScene.h"
#include "tests/Support/RenderingStartup.h"
#include <GLES/gl.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr int kRendererCount = 50000;
constexpr int kFirstCount = 2000;
constexpr int kMaterialCount = 20;
constexpr int kWidth = 480, kHeight = 320;

struct BenchScene
{
    HeadlessGLES surface;
    Camera* camera = nullptr;
    std::vector<Quelt::Material*> materials;
    std::vector<MeshRenderer*> renderers;
    Mesh* quad = nullptr;
    std::string error;

    BenchScene()
    {
        if (!StartSceneBench(surface, kWidth, kHeight, [] {}))
        {
            error = surface.GetError();
            return;
        }
        camera = &AddBenchCamera(Vector3f(0, 0, -20));

        for (int m = 0; m < kMaterialCount; ++m)
        {
            const std::string text = "Shader \"Bench/Tint" + std::to_string(m) +
                                     "\" { SubShader { Pass { Color (" + std::to_string((m % 5) * 0.2f) +
                                     ", " + std::to_string((m / 5) * 0.25f) + ", 0.5, 1) } } }";
            materials.push_back(Quelt::Material::CreateMaterial(text.c_str(), 0));
        }
        quad = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
        quad->Reset();
        const Vector3f vertices[] = {{-0.2f, -0.2f, 0}, {-0.2f, 0.2f, 0}, {0.2f, 0.2f, 0}, {0.2f, -0.2f, 0}};
        const UInt16 triangles[] = {0, 1, 2, 0, 2, 3};
        quad->SetVertices(vertices, 4);
        quad->SetTriangles(triangles, 6, 0, false);
        srand(7);
        for (int i = 0; i < kRendererCount; ++i)
        {
            Quelt::GameObject* gameObject = &NewGameObject();
            const Vector3f position((rand() % 2000) / 100.0f - 10.0f, (rand() % 1400) / 100.0f - 7.0f,
                                    (rand() % 2000) / 100.0f);
            Attach<Transform>(*gameObject).SetPosition(position);
            Attach<MeshFilter>(*gameObject).SetSharedMesh(PPtr<Mesh>(quad));
            MeshRenderer& renderer = Attach<MeshRenderer>(*gameObject);
            renderer.SetMaterialCount(1);
            renderer.SetMaterial(PPtr<Quelt::Material>(materials[i % kMaterialCount]), 0);
            gameObject->Activate();
            renderers.push_back(&renderer);
            gameObjects.push_back(gameObject);
        }
        Renderer::UpdateAllRenderers();
    }

    // Activates the first `count` renderers' objects and deactivates the others.
    void Prepare(int count)
    {
        if (count == activeCount)
            return;
        activeCount = count;
        for (int i = 0; i < kRendererCount; ++i)
        {
            if (i < count && !gameObjects[i]->IsActive())
                gameObjects[i]->Activate();
            else if (i >= count && gameObjects[i]->IsActive())
                gameObjects[i]->Deactivate();
        }
        Renderer::UpdateAllRenderers();
    }

    std::vector<Quelt::GameObject*> gameObjects;
    int activeCount = kRendererCount;
};

BenchScene& GetScene()
{
    static BenchScene* s_Scene = new BenchScene;
    return *s_Scene;
}

std::map<int, double> gFastestDirect; // by renderer count
std::map<int, double> gFastestLoop;   // by renderer count

// The time per renderer against the smallest series' (the first run of each benchmark).
void ReportGrowth(benchmark::State& state, const std::map<int, double>& fastest, int count)
{
    const auto first = fastest.find(kFirstCount);
    if (count != kFirstCount && first != fastest.end() && first->second > 0.0)
        state.counters["growth_per_renderer"] = (fastest.at(count) / count) / (first->second / kFirstCount);
}

void BM_DirectDraws(benchmark::State& state)
{
    BenchScene& scene = GetScene();
    if (!scene.error.empty())
    {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    const int count = static_cast<int>(state.range(0));
    scene.Prepare(count);
    double fastest = 1e9;
    for (auto _ : state)
    {
        const double start = ThreadSeconds();
        scene.camera->Setup(Camera::kRenderFlagSetRenderTarget);
        for (int m = 0; m < kMaterialCount; ++m)
        {
            const Vorlex::ChannelAssigns* pass = scene.materials[m]->SetPass(0);
            if (pass == nullptr)
                continue;
            for (int i = m; i < count; i += kMaterialCount)
            {
                GLSetupMatrixFromTransform(*scene.renderers[i]->QueryComponent<Transform>());
                DrawUtil::DrawMeshRaw(*pass, *scene.quad, 0);
            }
        }
        glFinish();
        fastest = std::min(fastest, ThreadSeconds() - start);
    }
    gFastestDirect[count] = fastest;
    state.counters["ms_per_frame"] = fastest * 1000.0;
    state.counters["us_per_renderer"] = fastest * 1e6 / count;
    ReportGrowth(state, gFastestDirect, count);
}

void BM_RenderLoop(benchmark::State& state)
{
    BenchScene& scene = GetScene();
    if (!scene.error.empty())
    {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    const int count = static_cast<int>(state.range(0));
    scene.Prepare(count);
    double fastest = 1e9, cull = 0, sort = 0, submit = 0;
    for (auto _ : state)
    {
        const double start = ThreadSeconds();
        Renderer::UpdateAllRenderers();
        scene.camera->Cull();
        const double culled = ThreadSeconds();
        scene.camera->Render(Camera::kRenderFlagSetRenderTarget, nullptr, std::string());
        glFinish();
        const double total = ThreadSeconds() - start;
        if (total < fastest)
        {
            fastest = total;
            cull = culled - start;
            sort = scene.camera->GetRenderLoop()->GetSortTicks() * 1e-9;
            submit = scene.camera->GetRenderLoop()->GetSubmitTicks() * 1e-9;
        }
    }
    gFastestLoop[count] = fastest;
    state.counters["ms_per_frame"] = fastest * 1000.0;
    state.counters["us_per_renderer"] = fastest * 1e6 / count;
    ReportGrowth(state, gFastestLoop, count);
    state.counters["cull_ms"] = cull * 1000.0;
    state.counters["sort_ms"] = sort * 1000.0;
    state.counters["submit_ms"] = submit * 1000.0;
    state.counters["visible"] = static_cast<double>(scene.camera->GetVisibleList().size());
    if (gFastestDirect[count] > 0.0)
        state.counters["x_bare"] = fastest / gFastestDirect[count];
}
} // namespace

BENCHMARK(BM_DirectDraws)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30)
    ->ArgName("renderers")
    ->Arg(kFirstCount)
    ->Arg(10000)
    ->Arg(50000);
BENCHMARK(BM_RenderLoop)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30)
    ->ArgName("renderers")
    ->Arg(kFirstCount)
    ->Arg(10000)
    ->Arg(50000);
