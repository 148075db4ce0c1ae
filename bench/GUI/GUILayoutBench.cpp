// An OnGUI of 200 automatically laid-out buttons on the real runtime, each GUI pass timed by itself:
// the layout event (records the tree and lays it out), an input event (a mouse move: every request
// walks the recorded tree) and the repaint (the same walk; nothing is drawn without a device).
// "native_allocs" counts the C++ heap allocations of one idle frame (a layout and a repaint), which
// should be none; managed allocations are the runtime's own and not counted. The runtime starts
// once, in main, before any benchmark.
#include "Libraries/RegisterMonoModules.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/ScreenManagerIPhone.h"
#include "Runtime/Export/Generated/ScriptingApiRegistration.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/File.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace
{
std::atomic<long> gAllocations{0};
MonoBehaviour* gScript = nullptr;

bool StartRuntime()
{
    Object::SetMaximumClassID(Object::kDefaultMaxClassID);
    RegisterBaseClassesClasses();
    RegisterTransformClasses();
    RegisterMiscTimeClasses();
    RegisterMonoClasses();
    RegisterPlaceholderClasses();
    Object::InitializeAllClasses();
    Quelt::GameObject::InitializeMessageIdentifiers();
    ManagerContext::InitializeClasses();
    RegisterDefaultTagsAndLayerMasks();
    Object::CallInitializeClass();
    Quelt::GameObject::InitializeMessageHandlers();
    InitScreenManager();
    static_cast<ScreenManagerIPhone&>(GetScreenManager()).SetScreenDimensions(480, 320);
    InitGUIManager();
    InitGUIClipGlobals();

    InstallScriptingApiHooks();

    RegisterMonoModules();
    if (!InitializeMonoFromMain({QUELT_BENCH_MANAGED_DIR}, QUELT_BENCH_MANAGED_DIR, 0, nullptr))
        return false;
    File::SetCurrentDirectory(std::string(QUELT_BENCH_BINARY_DIR) + "/Data");
    MonoManager* manager = static_cast<MonoManager*>(Object::Produce(ClassID(MonoManager)));
    manager->GetAssemblyNames() = {"QueltEngine.dll", "NeverLoaded.dll",
                                   "../../bench/GUI/Managed/QueltGUIBenchScripts.dll"};
    SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
    manager->AwakeFromLoad(kDidLoadFromDisk);
    MonoImage* image = manager->GetImage(2);
    MonoClass* column = image ? mono_class_from_name(image, "QueltGUIBench", "ButtonColumn") : nullptr;
    if (column == nullptr)
    {
        std::fprintf(stderr, "bench_gui: the bench script did not load\n");
        return false;
    }
    Quelt::GameObject* gameObject = CreateGameObject("Buttons", "Transform", nullptr);
    std::string error;
    gScript = static_cast<MonoBehaviour*>(
        AddComponent(*gameObject, ClassID(MonoBehaviour), CreateMonoScriptFromMonoClass(column), &error));
    if (gScript == nullptr || gScript->GetInstance() == nullptr)
    {
        std::fprintf(stderr, "bench_gui: the script component was refused: %s\n", error.c_str());
        return false;
    }
    return true;
}

void Pass(int type)
{
    InputEvent event;
    event.type = type;
    event.mousePosition = Vector2f(400, 300);
    gScript->DoGUI(event, true, 1, false, 0);
}

// A layout pass first in every iteration of the event passes, untimed, as the GUI manager sends one
// before each event.
void BM_LayoutPass(benchmark::State& state)
{
    for (auto _ : state)
        Pass(InputEvent::kLayout);
}
BENCHMARK(BM_LayoutPass)->Unit(benchmark::kMicrosecond);

void BM_EventPass(benchmark::State& state, int type)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        Pass(InputEvent::kLayout);
        state.ResumeTiming();
        Pass(type);
    }
}
BENCHMARK_CAPTURE(BM_EventPass, mouse_move, static_cast<int>(InputEvent::kMouseMove))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EventPass, repaint, static_cast<int>(InputEvent::kRepaint))
    ->Unit(benchmark::kMicrosecond);

void BM_IdleFrameAllocations(benchmark::State& state)
{
    // Warm up: the first passes create the caches and state objects.
    for (int i = 0; i < 3; ++i)
    {
        Pass(InputEvent::kLayout);
        Pass(InputEvent::kRepaint);
    }
    long allocations = 0;
    long frames = 0;
    for (auto _ : state)
    {
        const long before = gAllocations.load();
        Pass(InputEvent::kLayout);
        Pass(InputEvent::kRepaint);
        allocations += gAllocations.load() - before;
        ++frames;
    }
    state.counters["native_allocs"] = frames != 0 ? static_cast<double>(allocations) / frames : 0.0;
}
BENCHMARK(BM_IdleFrameAllocations)->Unit(benchmark::kMicrosecond);
} // namespace

// Every C++ heap allocation of the process is counted. Once these are inlined into a caller, gcc sees
// std::free receive what operator new returned, which is exactly the pairing intended here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!StartRuntime())
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CleanupGUIManager();
    ReleaseGUIClipGlobals();
    CleanupMono();
    return 0;
}
