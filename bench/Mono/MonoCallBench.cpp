// Call costs of the scripting host, each measured against the bare runtime call doing the same work
// in the same run:
//   * internal calls from script code: the engine binding Object.hideFlags against a trivial internal
//     call registered straight with mono_add_internal_call, N calls in a managed loop per iteration;
//   * the per-frame Update: 1,000 script components driven by the behaviour manager (one entry into
//     managed code for the run of them) against the fastest bare native call of the same Update
//     method on the same 1,000 instances under full AOT
//     (the lesser of mono_runtime_invoke and a native entry compiled ahead of time that calls Update
//     directly; both are reported);
//   * a script frame: 1,000 (and, for how it grows, 10,000) script components each moving its transform
//     (read, add, write) and looking up one component by type, against the same work done natively on
//     the same game objects.
// The engine path's counter "x_bare" is its time per call over the bare path's (targets: internal
// calls within 1.5x, Update within 1.2x, the script frame within 3x native); it is reported, never
// enforced. The script frame also reports the runtime's floor measured in the same run: the four bare
// internal calls (BM_InternalCall_Bare) a script makes on top of the native work, over the native
// work ("floor_x_bare"; the behaviour manager enters managed code once for a run of script
// components, so the bare native entry, "bare_entry_ns", is no longer paid per script), and its cost
// per script against the 1,000-script frame's ("ns_per_script", "growth_per_script": 1.0 while it
// grows linearly). The runtime starts once, in main, before any benchmark.
#include "Libraries/RegisterMonoModules.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Export/Generated/ScriptingApiRegistration.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MainThreadReleaseQueue.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/File.h"
#include "tests/Support/ScriptHostStartup.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr int kCallsPerLoop = 1000;
constexpr int kComponentCount = 1000;
// The frame movers: the script frame runs on the first 1,000 or on all of them.
constexpr int kMoverCount = 10000;
// Internal calls a FrameMover.Update makes: transform, position read and write, GetComponent.
constexpr int kInternalCallsPerMover = 4;
constexpr double kTargetRatio = 1.5;
constexpr double kUpdateTargetRatio = 1.2;
constexpr double kScriptFrameTargetRatio = 3.0;

MonoManager* gManager = nullptr;
MonoMethod* gEngineLoop = nullptr;
MonoMethod* gBareLoop = nullptr;
MonoMethod* gUpdate = nullptr;
MonoClassField* gCallsField = nullptr;
MonoVTable* gUpdateTargetVTable = nullptr;
std::vector<MonoBehaviour*> gComponents;
std::vector<MonoBehaviour*> gMovers;
MonoClassField* gFoundField = nullptr;
MonoVTable* gFrameMoverVTable = nullptr;
std::vector<MonoObject*> gInstances;
uint64_t gTicks = 1000000000000ull;

// The bare path's time per call from its latest run (the run Google Benchmark reports).
double gBareIcallNs = 0.0;
double gBareInvokeNs = 0.0;
double gBareEntryNs = 0.0;
typedef void (*BareUpdateEntry)(int index);
BareUpdateEntry gBareUpdateEntry = nullptr;
// The native script frame's time per object, by mover count, from its latest run.
double gNativeFrameNs[2] = {0.0, 0.0};
double gScriptNsAtFirstSize = 0.0;

uint64_t FakeTicks()
{
    return gTicks;
}

int BareCall(MonoObject*)
{
    return 0;
}

// One frame in the frame loop's order, so start-up delayed calls (Awake/Start) settle before timing.
void Frame()
{
    gTicks += 20000000ull;
    TimeManager& time = *GetTimeManager();
    DelayedCallManager& calls = *GetDelayedCallManager();
    time.Update();
    calls.Update(kRunStartupFrame);
    while (time.StepFixedTime())
    {
        GetFixedBehaviourManager().Update();
        calls.Update(kRunFixedFrameRate);
    }
    GetBehaviourManager().Update();
    calls.Update(kRunDynamicFrameRate);
    GetLateBehaviourManager().Update();
    calls.Update(kRunDynamicFrameRate);
    calls.Update(kEndOfFrame);
    ProcessMainThreadReleases();
}

int ReadUpdateCalls()
{
    int value = 0;
    mono_field_static_get_value(gUpdateTargetVTable, gCallsField, &value);
    return value;
}

bool StartRuntime()
{
    StartEngineClasses(
        []
        {
            RegisterTransformClasses();
            RegisterMiscTimeClasses();
            RegisterMonoClasses();
        });
    InstallTimeAndDelayedCalls(&FakeTicks);
    gManager = StartScriptHost(QUELT_BENCH_MANAGED_DIR, QUELT_BENCH_DATA_DIR, "QueltMonoBenchScripts.dll",
                               [] {
                                   mono_add_internal_call("QueltMonoBench.CallLoops::BareCall",
                                                          reinterpret_cast<const void*>(&BareCall));
                               });
    if (gManager == nullptr)
        return false;

    MonoImage* image = gManager->GetImage(2);
    MonoClass* loops = image ? mono_class_from_name(image, "QueltMonoBench", "CallLoops") : nullptr;
    MonoClass* target = image ? mono_class_from_name(image, "QueltMonoBench", "UpdateTarget") : nullptr;
    MonoClass* mover = image ? mono_class_from_name(image, "QueltMonoBench", "FrameMover") : nullptr;
    if (loops == nullptr || target == nullptr || mover == nullptr)
    {
        std::fprintf(stderr, "bench_mono: the bench scripts did not load\n");
        return false;
    }
    gEngineLoop = mono_class_get_method_from_name(loops, "EngineLoop", 2);
    gBareLoop = mono_class_get_method_from_name(loops, "BareLoop", 2);
    gUpdate = mono_class_get_method_from_name(target, "Update", 0);
    gCallsField = mono_class_get_field_from_name(target, "s_Calls");
    gUpdateTargetVTable = mono_class_vtable(mono_domain_get(), target);
    gFoundField = mono_class_get_field_from_name(mover, "s_Found");
    gFrameMoverVTable = mono_class_vtable(mono_domain_get(), mover);
    MonoMethod* getCallEntry = mono_class_get_method_from_name(target, "GetCallEntry", 0);
    MonoObject* entryException = nullptr;
    MonoObject* entry =
        getCallEntry ? mono_runtime_invoke(getCallEntry, nullptr, nullptr, &entryException) : nullptr;
    if (entry != nullptr && entryException == nullptr)
        gBareUpdateEntry = reinterpret_cast<BareUpdateEntry>(*static_cast<void**>(mono_object_unbox(entry)));
    if (!gEngineLoop || !gBareLoop || !gBareUpdateEntry || !gUpdate || !gCallsField || !gUpdateTargetVTable ||
        !gFoundField || !gFrameMoverVTable)
    {
        std::fprintf(stderr, "bench_mono: a bench script method is missing\n");
        return false;
    }

    // Past the time manager's start-up steps, then the components, then frames to settle their
    // Awake and Start: from here an Update pass does nothing but call Update.
    for (int i = 0; i < 3; ++i)
        Frame();
    MonoScript* script = CreateMonoScriptFromMonoClass(target);
    for (int i = 0; i < kComponentCount; ++i)
    {
        Quelt::GameObject* gameObject =
            CreateGameObject(("Bench" + std::to_string(i)).c_str(), "Transform", nullptr);
        std::string error;
        Quelt::Component* component = AddComponent(*gameObject, ClassID(MonoBehaviour), script, &error);
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(component);
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
        {
            std::fprintf(stderr, "bench_mono: script component %d refused: %s\n", i, error.c_str());
            return false;
        }
        gComponents.push_back(behaviour);
        gInstances.push_back(behaviour->GetInstance());
    }
    // The frame movers wait disabled (out of the behaviour manager) until their benchmark runs.
    MonoScript* moverScript = CreateMonoScriptFromMonoClass(mover);
    for (int i = 0; i < kMoverCount; ++i)
    {
        Quelt::GameObject* gameObject =
            CreateGameObject(("Mover" + std::to_string(i)).c_str(), "Transform", nullptr);
        std::string error;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(
            AddComponent(*gameObject, ClassID(MonoBehaviour), moverScript, &error));
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
        {
            std::fprintf(stderr, "bench_mono: mover %d refused: %s\n", i, error.c_str());
            return false;
        }
        behaviour->SetEnabled(false);
        gMovers.push_back(behaviour);
    }
    for (int i = 0; i < 3; ++i)
        Frame();
    const size_t listed = GetBehaviourManager().CountBehaviours();
    if (listed != static_cast<size_t>(kComponentCount))
    {
        std::fprintf(stderr, "bench_mono: the behaviour manager lists %zu behaviours, expected %d\n", listed,
                     kComponentCount);
        return false;
    }
    return true;
}

// Runs one managed loop of kCallsPerLoop internal calls; answers false on a managed exception.
bool RunLoop(MonoMethod* loop)
{
    int count = kCallsPerLoop;
    void* args[] = {gInstances[0], &count};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(loop, nullptr, args, &exception);
    return exception == nullptr;
}

void BareInvokeAll()
{
    for (MonoObject* instance : gInstances)
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(gUpdate, instance, nullptr, &exception);
    }
}

void BareEntryAll()
{
    for (int i = 0; i < kComponentCount; ++i)
        gBareUpdateEntry(i);
}

double NsPerCall(std::chrono::steady_clock::duration elapsed, int64_t calls)
{
    return calls > 0 ? std::chrono::duration<double, std::nano>(elapsed).count() / static_cast<double>(calls)
                     : 0.0;
}

// Time per call of the bare path when its own benchmark was filtered out of this run.
template <class Body> double MeasureBare(Body body, int callsPerBody)
{
    const int repeats = 200;
    body();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i)
        body();
    return NsPerCall(std::chrono::steady_clock::now() - start, static_cast<int64_t>(repeats) * callsPerBody);
}

void ReportRatio(benchmark::State& state, double engineNs, double bareNs, double target = kTargetRatio)
{
    state.counters["bare_ns"] = bareNs;
    const double ratio = bareNs > 0.0 ? engineNs / bareNs : 0.0;
    state.counters["x_bare"] = ratio;
    char label[96];
    std::snprintf(label, sizeof label, "%.2fx the bare path (target <= %.1fx: %s)", ratio, target,
                  ratio <= target ? "met" : "missed");
    state.SetLabel(label);
}

void SetPerCallCounter(benchmark::State& state, int callsPerIteration)
{
    state.SetItemsProcessed(state.iterations() * callsPerIteration);
    state.counters["ns_per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * callsPerIteration,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_InternalCall_Bare(benchmark::State& state)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        if (!RunLoop(gBareLoop))
        {
            state.SkipWithError("the bare loop threw");
            break;
        }
    }
    gBareIcallNs = NsPerCall(std::chrono::steady_clock::now() - start, state.iterations() * kCallsPerLoop);
    SetPerCallCounter(state, kCallsPerLoop);
}

void BM_InternalCall_EngineBinding(benchmark::State& state)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        if (!RunLoop(gEngineLoop))
        {
            state.SkipWithError("the engine loop threw");
            break;
        }
    }
    const double engineNs =
        NsPerCall(std::chrono::steady_clock::now() - start, state.iterations() * kCallsPerLoop);
    SetPerCallCounter(state, kCallsPerLoop);
    const double bareNs =
        gBareIcallNs > 0.0 ? gBareIcallNs : MeasureBare([] { RunLoop(gBareLoop); }, kCallsPerLoop);
    ReportRatio(state, engineNs, bareNs);
}

void BM_Update_BareRuntimeInvoke(benchmark::State& state)
{
    const int before = ReadUpdateCalls();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        BareInvokeAll();
    gBareInvokeNs = NsPerCall(std::chrono::steady_clock::now() - start, state.iterations() * kComponentCount);
    SetPerCallCounter(state, kComponentCount);
    if (ReadUpdateCalls() - before != static_cast<int>(state.iterations() * kComponentCount))
        state.SkipWithError("Update ran a different number of times than invoked");
}

void BM_Update_BareNativeEntry(benchmark::State& state)
{
    const int before = ReadUpdateCalls();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        BareEntryAll();
    gBareEntryNs = NsPerCall(std::chrono::steady_clock::now() - start, state.iterations() * kComponentCount);
    SetPerCallCounter(state, kComponentCount);
    if (ReadUpdateCalls() - before != static_cast<int>(state.iterations() * kComponentCount))
        state.SkipWithError("Update ran a different number of times than called");
}

void BM_Update_BehaviourManager(benchmark::State& state)
{
    BehaviourManager& manager = GetBehaviourManager();
    const int before = ReadUpdateCalls();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        manager.Update();
    const double engineNs =
        NsPerCall(std::chrono::steady_clock::now() - start, state.iterations() * kComponentCount);
    SetPerCallCounter(state, kComponentCount);
    // A pass that skipped components would look fast; the managed counter proves every Update ran.
    if (ReadUpdateCalls() - before != static_cast<int>(state.iterations() * kComponentCount))
    {
        state.SkipWithError("the behaviour manager did not call every component's Update");
        return;
    }
    const double invokeNs =
        gBareInvokeNs > 0.0 ? gBareInvokeNs : MeasureBare(&BareInvokeAll, kComponentCount);
    const double entryNs = gBareEntryNs > 0.0 ? gBareEntryNs : MeasureBare(&BareEntryAll, kComponentCount);
    state.counters["invoke_ns"] = invokeNs;
    state.counters["entry_ns"] = entryNs;
    ReportRatio(state, engineNs, std::min(invokeNs, entryNs), kUpdateTargetRatio);
}

int ReadMoverFinds()
{
    int value = 0;
    mono_field_static_get_value(gFrameMoverVTable, gFoundField, &value);
    return value;
}

// Only one set of script components is in the behaviour manager at a time: the first `count` of `on`.
void EnableOnly(std::vector<MonoBehaviour*>& on, size_t count, std::vector<MonoBehaviour*>& off)
{
    for (MonoBehaviour* behaviour : off)
        behaviour->SetEnabled(false);
    for (size_t i = 0; i < on.size(); ++i)
        on[i]->SetEnabled(i < count);
}

double NsPerObject(std::chrono::steady_clock::duration elapsed, int64_t frames, int objects)
{
    return frames > 0 ? std::chrono::duration<double, std::nano>(elapsed).count() /
                            (static_cast<double>(frames) * static_cast<double>(objects))
                      : 0.0;
}

int SizeIndex(int movers)
{
    return movers == kComponentCount ? 0 : 1;
}

// The same work as FrameMover.Update, natively: the transform read-modify-write and the lookup of the
// script component on each of the first `count` movers' game objects.
int NativeFrame(int count)
{
    const Vector3f step(0.001f, 0.0f, -0.001f);
    int found = 0;
    for (int i = 0; i < count; ++i)
    {
        MonoBehaviour* mover = gMovers[static_cast<size_t>(i)];
        Quelt::GameObject& gameObject = mover->GetGameObject();
        Transform* transform = gameObject.QueryComponent<Transform>();
        transform->SetPosition(transform->GetPosition() + step);
        if (gameObject.QueryComponentImplementation(ClassID(MonoBehaviour)) != nullptr)
            ++found;
    }
    return found;
}

void BM_ScriptFrame_Native(benchmark::State& state)
{
    const int movers = static_cast<int>(state.range(0));
    int found = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        found += NativeFrame(movers);
    const double nsPerObject =
        NsPerObject(std::chrono::steady_clock::now() - start, state.iterations(), movers);
    gNativeFrameNs[SizeIndex(movers)] = nsPerObject;
    state.counters["us_per_frame"] = nsPerObject * movers / 1000.0;
    state.counters["ns_per_object"] = nsPerObject;
    if (found != static_cast<int>(state.iterations() * movers))
        state.SkipWithError("a native lookup missed its component");
}

void BM_ScriptFrame_Scripts(benchmark::State& state)
{
    const int movers = static_cast<int>(state.range(0));
    EnableOnly(gMovers, static_cast<size_t>(movers), gComponents);
    BehaviourManager& manager = GetBehaviourManager();
    const int before = ReadMoverFinds();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        manager.Update();
    const double scriptNs = NsPerObject(std::chrono::steady_clock::now() - start, state.iterations(), movers);
    const int finds = ReadMoverFinds() - before;
    EnableOnly(gComponents, gComponents.size(), gMovers);
    state.counters["us_per_frame"] = scriptNs * movers / 1000.0;
    state.counters["ns_per_script"] = scriptNs;
    if (finds != static_cast<int>(state.iterations() * movers))
    {
        state.SkipWithError("not every script found its component");
        return;
    }
    double nativeNs = gNativeFrameNs[SizeIndex(movers)];
    if (nativeNs <= 0.0)
    {
        const int repeats = 50;
        NativeFrame(movers);
        const auto nativeStart = std::chrono::steady_clock::now();
        for (int i = 0; i < repeats; ++i)
            NativeFrame(movers);
        nativeNs = NsPerObject(std::chrono::steady_clock::now() - nativeStart, repeats, movers);
    }
    state.counters["native_ns_per_object"] = nativeNs;
    const double ratio = nativeNs > 0.0 ? scriptNs / nativeNs : 0.0;
    state.counters["x_bare"] = ratio;
    // The runtime's own share: four bare internal calls per script.
    const double entryNs = gBareEntryNs > 0.0 ? gBareEntryNs : MeasureBare(&BareEntryAll, kComponentCount);
    const double icallNs =
        gBareIcallNs > 0.0 ? gBareIcallNs : MeasureBare([] { RunLoop(gBareLoop); }, kCallsPerLoop);
    state.counters["bare_entry_ns"] = entryNs;
    state.counters["bare_icall_ns"] = icallNs;
    if (nativeNs > 0.0)
        state.counters["floor_x_bare"] = (kInternalCallsPerMover * icallNs + nativeNs) / nativeNs;
    if (movers == kComponentCount)
        gScriptNsAtFirstSize = scriptNs;
    else if (gScriptNsAtFirstSize > 0.0)
        state.counters["growth_per_script"] = scriptNs / gScriptNsAtFirstSize;
    char label[96];
    std::snprintf(label, sizeof label, "%.2fx native (target <= %.1fx: %s)", ratio, kScriptFrameTargetRatio,
                  ratio <= kScriptFrameTargetRatio ? "met" : "missed");
    state.SetLabel(label);
}

// The bare path of each pair is registered first so the engine path compares with this run's figure.
BENCHMARK(BM_InternalCall_Bare);
BENCHMARK(BM_InternalCall_EngineBinding);
BENCHMARK(BM_Update_BareRuntimeInvoke);
BENCHMARK(BM_Update_BareNativeEntry);
BENCHMARK(BM_Update_BehaviourManager);
BENCHMARK(BM_ScriptFrame_Native)->ArgName("scripts")->Arg(kComponentCount)->Arg(kMoverCount);
BENCHMARK(BM_ScriptFrame_Scripts)->ArgName("scripts")->Arg(kComponentCount)->Arg(kMoverCount);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!StartRuntime())
        return 1;
    benchmark::AddCustomContext("mono_execution", IsMonoFullAot() ? "full AOT" : "JIT");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CleanupMono();
    return 0;
}
