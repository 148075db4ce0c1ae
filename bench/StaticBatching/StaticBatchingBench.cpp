// Static batching: 400 boxes in 4 materials at 480x320 headless. BM_Unbatched runs a camera's frame
// (renderer update, cull, render) over the boxes as they are; then the boxes are combined the way
// StaticBatchingUtility.Combine does it (sorted by material, one combined mesh with a sub-mesh per box,
// each renderer pointed at its sub-mesh) and BM_Batched runs the same frame. Each reports the main
// thread's CPU milliseconds of its fastest frame and the device's draw calls per frame; BM_Batched adds
// `x_unbatched`, the ratio of its fastest frame to the unbatched one, and `same_pixels` (1 when the
// batched frame reads back like the unbatched one).
#include "Platform/HeadlessGLES.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistration.h"
#include "Runtime/Camera/RenderLoopRegistration.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRegistration.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/GraphicsRegistration.h"
#include "Runtime/Input/InputRegistration.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "bench/Support/BenchClock.h"
#include "bench/Support/BenchScene.h"
#include "tests/Support/RenderingStartup.h"
#include <GLES/gl.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>
#include <string>
#include <vector>

namespace
{
constexpr int kBoxCount = 400;
constexpr int kMaterialCount = 4;
constexpr int kWidth = 480, kHeight = 320;

double ThreadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

struct Box
{
    Transform* transform;
    MeshFilter* filter;
    MeshRenderer* renderer;
    int material;
};

struct BenchScene
{
    HeadlessGLES surface;
    Camera* camera = nullptr;
    std::vector<Quelt::Material*> materials;
    std::vector<Box> boxes;
    Mesh* box = nullptr;
    std::string error;

    BenchScene()
    {
        if (!StartSceneBench(surface, kWidth, kHeight, [] {}))
        {
            error = surface.GetError();
            return;
        }
        device->GetFrameStats().SetStatsEnabled(true);
        camera = &AddBenchCamera(Vector3f(0, 0, -30));

        for (int m = 0; m < kMaterialCount; ++m)
        {
            const std::string text = "Shader \"Bench/Box" + std::to_string(m) +
                                     "\" { SubShader { Pass { Color (" + std::to_string(m * 0.25f) +
                                     ", 0.5, " + std::to_string(1.0f - m * 0.25f) + ", 1) } } }";
            materials.push_back(Quelt::Material::CreateMaterial(text.c_str(), 0));
        }
        box = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
        box->Reset();
        const float h = 0.3f;
        const Vector3f vertices[] = {{-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h},
                                     {-h, -h, h},  {-h, h, h},  {h, h, h},  {h, -h, h}};
        const UInt16 triangles[] = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1,
                                    3, 2, 6, 3, 6, 7, 1, 5, 6, 1, 6, 2, 0, 3, 7, 0, 7, 4};
        box->SetVertices(vertices, 8);
        box->SetTriangles(triangles, 36, 0, false);
        // A 20 x 20 grid; materials interleaved so that unbatched neighbours differ.
        for (int i = 0; i < kBoxCount; ++i)
        {
            Quelt::GameObject* gameObject = &NewGameObject();
            Transform& transform = Attach<Transform>(*gameObject);
            transform.SetPosition(Vector3f((i % 20) - 9.5f, (i / 20) * 0.65f - 6.0f, (i % 7) * 0.5f));
            MeshFilter& filter = Attach<MeshFilter>(*gameObject);
            filter.SetSharedMesh(PPtr<Mesh>(box));
            MeshRenderer& renderer = Attach<MeshRenderer>(*gameObject);
            renderer.SetMaterialCount(1);
            renderer.SetMaterial(PPtr<Quelt::Material>(materials[i % kMaterialCount]), 0);
            gameObject->Activate();
            boxes.push_back({&transform, &filter, &renderer, i % kMaterialCount});
        }
        Renderer::UpdateAllRenderers();
    }

    // What Combine does for these boxes: sorted by material, one mesh with a sub-mesh per box in
    // world space, each renderer drawing its own sub-mesh of it.
    void Combine()
    {
        std::stable_sort(boxes.begin(), boxes.end(),
                         [](const Box& a, const Box& b) { return a.material < b.material; });
        std::vector<CombineInstance> inputs;
        for (const Box& b : boxes)
        {
            CombineInstance instance;
            instance.mesh = box;
            instance.subMeshIndex = 0;
            instance.transform = b.transform->GetLocalToWorldMatrix();
            inputs.push_back(instance);
        }
        Mesh* combined = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
        combined->Reset();
        CombineMeshes(inputs, *combined, false, true);
        for (size_t k = 0; k < boxes.size(); ++k)
        {
            MeshRenderer& renderer = *boxes[k].renderer;
            renderer.SetSubsetIndex(0, static_cast<int>(k));
            boxes[k].filter->SetSharedMesh(PPtr<Mesh>(combined));
            renderer.SetEnabled(false);
            renderer.SetEnabled(true);
        }
        Renderer::UpdateAllRenderers();
    }
};

BenchScene& GetScene()
{
    static BenchScene* s_Scene = new BenchScene;
    return *s_Scene;
}

double gFastestUnbatched = 0.0;
std::vector<unsigned char> gUnbatchedPixels;

std::vector<unsigned char> ReadFrame()
{
    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

double RunFrames(benchmark::State& state, BenchScene& scene, int& drawCalls)
{
    double fastest = 1e9;
    for (auto _ : state)
    {
        device->GetFrameStats().ResetFrame();
        const double start = ThreadSeconds();
        Renderer::UpdateAllRenderers();
        scene.camera->Cull();
        scene.camera->Render(Camera::kRenderFlagSetRenderTarget, nullptr, std::string());
        glFinish();
        fastest = std::min(fastest, ThreadSeconds() - start);
        drawCalls = device->GetFrameStats().GetDrawStats().calls;
    }
    state.counters["ms_per_frame"] = fastest * 1000.0;
    state.counters["draw_calls"] = drawCalls;
    state.counters["visible"] = static_cast<double>(scene.camera->GetVisibleList().size());
    return fastest;
}

void BM_Unbatched(benchmark::State& state)
{
    BenchScene& scene = GetScene();
    if (!scene.error.empty())
    {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    int drawCalls = 0;
    gFastestUnbatched = RunFrames(state, scene, drawCalls);
    gUnbatchedPixels = ReadFrame();
}

void BM_Batched(benchmark::State& state)
{
    BenchScene& scene = GetScene();
    if (!scene.error.empty())
    {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    static bool combined = false;
    if (!combined)
    {
        scene.Combine();
        combined = true;
    }
    int drawCalls = 0;
    const double fastest = RunFrames(state, scene, drawCalls);
    if (gFastestUnbatched > 0.0)
        state.counters["x_unbatched"] = fastest / gFastestUnbatched;
    // 1 when the batched frame has the unbatched frame's pixels.
    state.counters["same_pixels"] = ReadFrame() == gUnbatchedPixels ? 1 : 0;
}
} // namespace

BENCHMARK(BM_Unbatched)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_Batched)->Unit(benchmark::kMillisecond)->Iterations(30);
