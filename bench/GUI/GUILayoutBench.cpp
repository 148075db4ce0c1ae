// An OnGUI of 200 automatically laid-out buttons on the real runtime, each GUI pass timed by itself:
// the layout event (records the tree and lays it out), an input event (a mouse move: every request
// walks the recorded tree) and the repaint (the same walk; nothing is drawn without a device).
// "native_allocs" counts the C++ heap allocations of one idle frame (a layout and a repaint), which
// should be none; managed allocations are the runtime's own and not counted. The runtime starts
// once, in main, before any benchmark.
//
// BM_MixedColumn: 100 mixed controls (25 each of toggles, sliders, text fields and toolbars) in a
// GUILayout column, one frame per iteration (its layout and repaint passes), against the same controls
// with the same styles placed at fixed rectangles through GUI by a script without automatic layout
// (its frame is the repaint alone) in the same iteration. Counters: layout_us and fixed_us per frame,
// x_bare their ratio; layout_event_us, the column's layout pass alone. The floor in the same
// iteration: fixed_layout_event_us, the fixed controls declared once more in a layout event (as every
// control of a script with automatic layout is, before its real event), and two_pass_floor, the
// ratio x_bare would have if the automatic layout cost nothing beyond that second declaration
// ((fixed_us + fixed_layout_event_us) / fixed_us).
//
// BM_TextFieldRepaint: a GUI.TextField of 200 characters whose on-screen keyboard is open, one repaint
// per iteration, against a bare GUI.Label of the same text and style repainted in the same iteration
// (both laid out with the small test font of the GUI tests; without a device nothing reaches the
// screen). Counters: field_us and label_us per repaint, field_over_label their ratio.
#include "Libraries/RegisterMonoModules.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/ScreenManagerIPhone.h"
#include "Runtime/Export/Generated/ScriptingApiRegistration.h"
#include "Runtime/Filters/Mesh/MeshRegistration.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Graphics/GraphicsRegistration.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/File.h"
#include "tests/GUI/TestFont.h"
#include "tests/Support/ScriptHostStartup.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace
{
std::atomic<long> gAllocations{0};
MonoBehaviour* gScript = nullptr;
MonoBehaviour* gTextField = nullptr;
MonoBehaviour* gLabel = nullptr;
MonoBehaviour* gMixedLayout = nullptr;
MonoBehaviour* gMixedFixed = nullptr;

// A new game object with the bench script `className`, or null (with a message).
MonoBehaviour* AddBenchScript(MonoImage* image, const char* name, const char* className)
{
    MonoClass* klass = image ? mono_class_from_name(image, "QueltGUIBench", className) : nullptr;
    if (klass == nullptr)
    {
        std::fprintf(stderr, "bench_gui: the bench script %s did not load\n", className);
        return nullptr;
    }
    Quelt::GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
    std::string error;
    MonoBehaviour* script = static_cast<MonoBehaviour*>(
        AddComponent(*gameObject, ClassID(MonoBehaviour), CreateMonoScriptFromMonoClass(klass), &error));
    if (script == nullptr || script->GetInstance() == nullptr)
    {
        std::fprintf(stderr, "bench_gui: the script component %s was refused: %s\n", className,
                     error.c_str());
        return nullptr;
    }
    return script;
}

bool StartRuntime()
{
    StartEngineClasses(
        []
        {
            RegisterTransformClasses();
            RegisterMiscTimeClasses();
            RegisterMonoClasses();
            RegisterGraphicsClasses();
            RegisterMaterialsClasses();
            RegisterMeshClasses();
            RegisterFontClasses();
        });
    InitScreenManager();
    static_cast<ScreenManagerIPhone&>(GetScreenManager()).SetScreenDimensions(480, 320);
    InitGUIManager();
    InitGUIClipGlobals();

    MonoManager* manager =
        StartScriptHost(QUELT_BENCH_MANAGED_DIR, QUELT_BENCH_DATA_DIR, "QueltGUIBenchScripts.dll");
    if (manager == nullptr)
        return false;
    MonoImage* image = manager->GetImage(2);
    GUIStyle::SetDefaultFont(MakeTestFont());
    gScript = AddBenchScript(image, "Buttons", "ButtonColumn");
    gTextField = AddBenchScript(image, "Text field", "TextFieldRepaint");
    gLabel = AddBenchScript(image, "Label", "LabelRepaint");
    // The mixed columns make a skin of their own, which needs the skin class's script.
    if (MonoClass* skin = manager->GetMonoClass("GUISkin", "QueltEngine"))
        if (manager->FindRuntimeScript(skin) == nullptr)
            if (MonoScript* script = CreateMonoScriptFromMonoClass(skin))
                manager->RegisterRuntimeScript(*script);
    if (MonoClass* mixed = image ? mono_class_from_name(image, "QueltGUIBench", "MixedControls") : nullptr)
        if (MonoMethod* setFont = mono_class_get_method_from_name(mixed, "SetFont", 1))
        {
            void* arguments[] = {ObjectToMonoObject(GUIStyle::GetDefaultFont())};
            MonoObject* exception = nullptr;
            mono_runtime_invoke(setFont, nullptr, arguments, &exception);
        }
    gMixedLayout = AddBenchScript(image, "Mixed layout", "MixedLayoutColumn");
    gMixedFixed = AddBenchScript(image, "Mixed fixed", "MixedFixedColumn");
    return gScript != nullptr && gTextField != nullptr && gLabel != nullptr && gMixedLayout != nullptr &&
           gMixedFixed != nullptr;
}

void Pass(MonoBehaviour* script, int type, Vector2f mousePosition = Vector2f(400, 300))
{
    InputEvent event;
    event.type = type;
    event.mousePosition = mousePosition;
    script->DoGUI(event, true, 1, false, 0);
}

void Pass(int type)
{
    Pass(gScript, type);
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

void FixedPass(MonoBehaviour* script, int type)
{
    InputEvent event;
    event.type = type;
    event.mousePosition = Vector2f(400, 300);
    script->DoGUI(event, false, 0, false, 0);
}

void BM_MixedColumn(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < 3; ++i)
    {
        Pass(gMixedLayout, InputEvent::kLayout);
        Pass(gMixedLayout, InputEvent::kRepaint);
        FixedPass(gMixedFixed, InputEvent::kRepaint);
    }
    Clock::duration layout{}, fixed{}, layoutEvent{}, fixedLayoutEvent{};
    long frames = 0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        Pass(gMixedLayout, InputEvent::kLayout);
        const Clock::time_point afterLayout = Clock::now();
        Pass(gMixedLayout, InputEvent::kRepaint);
        const Clock::time_point between = Clock::now();
        FixedPass(gMixedFixed, InputEvent::kRepaint);
        const Clock::time_point afterFixed = Clock::now();
        FixedPass(gMixedFixed, InputEvent::kLayout);
        fixedLayoutEvent += Clock::now() - afterFixed;
        fixed += afterFixed - between;
        layout += between - start;
        layoutEvent += afterLayout - start;
        ++frames;
    }
    const double layoutUs = std::chrono::duration<double, std::micro>(layout).count() / std::max(frames, 1L);
    const double fixedUs = std::chrono::duration<double, std::micro>(fixed).count() / std::max(frames, 1L);
    const double secondDeclarationUs =
        std::chrono::duration<double, std::micro>(fixedLayoutEvent).count() / std::max(frames, 1L);
    state.counters["layout_us"] = layoutUs;
    state.counters["fixed_us"] = fixedUs;
    state.counters["x_bare"] = fixedUs > 0.0 ? layoutUs / fixedUs : 0.0;
    state.counters["layout_event_us"] =
        std::chrono::duration<double, std::micro>(layoutEvent).count() / std::max(frames, 1L);
    state.counters["fixed_layout_event_us"] = secondDeclarationUs;
    state.counters["two_pass_floor"] = fixedUs > 0.0 ? (fixedUs + secondDeclarationUs) / fixedUs : 0.0;
}
BENCHMARK(BM_MixedColumn)->Unit(benchmark::kMicrosecond);

void BM_TextFieldRepaint(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    // A press inside the field opens its keyboard; the first repaints fill the layout caches.
    Pass(gTextField, InputEvent::kLayout, Vector2f(10, 10));
    Pass(gTextField, InputEvent::kMouseDown, Vector2f(10, 10));
    for (int i = 0; i < 3; ++i)
    {
        Pass(gTextField, InputEvent::kRepaint);
        Pass(gLabel, InputEvent::kRepaint);
    }
    Clock::duration field{}, label{};
    long repaints = 0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        Pass(gTextField, InputEvent::kRepaint);
        const Clock::time_point between = Clock::now();
        Pass(gLabel, InputEvent::kRepaint);
        label += Clock::now() - between;
        field += between - start;
        ++repaints;
    }
    const double fieldUs = std::chrono::duration<double, std::micro>(field).count() / std::max(repaints, 1L);
    const double labelUs = std::chrono::duration<double, std::micro>(label).count() / std::max(repaints, 1L);
    state.counters["field_us"] = fieldUs;
    state.counters["label_us"] = labelUs;
    state.counters["field_over_label"] = labelUs > 0.0 ? fieldUs / labelUs : 0.0;
}
BENCHMARK(BM_TextFieldRepaint)->Unit(benchmark::kMicrosecond);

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
