// The stock control scripts' cost, on the player started in process, headless, on the bundle of
// make_bench_project.py (50 characters with the motor and first-person input, 50 bare controllers).
// Game time advances by exactly 1/30 s per frame (the capture frame rate); the timing sums are real.
//
// BM_MotorCrowd, per iteration 60 frames with the motors on, then 60 with the bare mover on (each
// set switched on 10 frames before it is measured); counters are the smallest of the runs:
//   motor_us        the scripts' time per frame (FixedUpdate, Update, LateUpdate) with 50 motors and
//                   their first-person input controllers
//   bare_us         the same with one script making the same 50 CharacterController.Move calls
//   motor_over_bare motor_us / bare_us, from the same iteration
// BM_CombineChildren, per iteration a group of 500 children of a 4-vertex strip mesh:
//   children_ms     CombineChildren.Start over them
//   engine_ms       the engine's Mesh.CombineMeshes over the same pieces
//   children_over_engine  children_ms / engine_ms, from the same iteration
#include "Classes/EAGLView.h"
#include "Classes/ShellGlobals.h"
#include "PlatformDependent/iPhonePlayer/QueltPlayer.h"
#include "Runtime/Misc/FrameStats.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "bench/Support/BenchPlayer.h"

#include <benchmark/benchmark.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
constexpr int kMeasuredFrames = 60;
constexpr int kSettleFrames = 10;
constexpr int kCombinedChildren = 500;

MonoMethod* s_UseMotors = nullptr;
MonoMethod* s_CombineTimes = nullptr;
std::string s_Failure;

// The scripts' time of `frames` frames, in microseconds per frame.
double ScriptMicrosecondsPerFrame(int frames)
{
    uint64_t ticks = 0;
    for (int f = 0; f < frames; ++f)
    {
        QueltInputProcess();
        QueltPlayerLoop();
        const FrameStats& stats = GetFrameStats();
        ticks += stats.fixedBehaviourTime + stats.behaviourTime;
    }
    return static_cast<double>(ticks) * GetSystemTicksToSeconds() * 1e6 / frames;
}

bool UseMotors(bool motors)
{
    MonoBoolean value = motors ? 1 : 0;
    void* args[] = {&value};
    return InvokeStatic(s_UseMotors, args);
}

void BM_MotorCrowd(benchmark::State& state)
{
    if (!s_Failure.empty())
    {
        state.SkipWithError(s_Failure.c_str());
        return;
    }
    double motor = 1e300, bare = 1e300, ratio = 1e300;
    for (auto _ : state)
    {
        if (!UseMotors(true))
        {
            state.SkipWithError("switching the motors on threw");
            return;
        }
        ScriptMicrosecondsPerFrame(kSettleFrames);
        const double withMotors = ScriptMicrosecondsPerFrame(kMeasuredFrames);
        if (!UseMotors(false))
        {
            state.SkipWithError("switching the bare mover on threw");
            return;
        }
        ScriptMicrosecondsPerFrame(kSettleFrames);
        const double withBare = ScriptMicrosecondsPerFrame(kMeasuredFrames);
        motor = std::min(motor, withMotors);
        bare = std::min(bare, withBare);
        if (withBare > 0)
            ratio = std::min(ratio, withMotors / withBare);
    }
    state.counters["motor_us"] = motor;
    state.counters["bare_us"] = bare;
    state.counters["motor_over_bare"] = ratio;
}
BENCHMARK(BM_MotorCrowd)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_CombineChildren(benchmark::State& state)
{
    if (!s_Failure.empty())
    {
        state.SkipWithError(s_Failure.c_str());
        return;
    }
    double children = 1e300, engine = 1e300, ratio = 1e300;
    for (auto _ : state)
    {
        int count = kCombinedChildren;
        void* args[] = {&count};
        MonoObject* result = nullptr;
        if (!InvokeStatic(s_CombineTimes, args, &result) || result == nullptr)
        {
            state.SkipWithError("the combining threw");
            return;
        }
        MonoArray* times = reinterpret_cast<MonoArray*>(result);
        const double ownTime = mono_array_get(times, double, 0);
        const double engineTime = mono_array_get(times, double, 1);
        children = std::min(children, ownTime);
        engine = std::min(engine, engineTime);
        if (engineTime > 0)
            ratio = std::min(ratio, ownTime / engineTime);
        // The destroyed group goes at the end of a frame.
        QueltInputProcess();
        QueltPlayerLoop();
    }
    state.counters["children_ms"] = children;
    state.counters["engine_ms"] = engine;
    state.counters["children_over_engine"] = ratio;
}
BENCHMARK(BM_CombineChildren)->Iterations(5)->Unit(benchmark::kMillisecond);

bool StartPlayer(const fs::path& dataHome)
{
    PrepareBenchPlayer(dataHome, 320, 480, "bench_stock");
    const std::string bundle = fs::absolute(QUELT_BENCH_BUNDLE_DIR).lexically_normal().string();
    if (!QueltInitApplication(bundle.c_str()))
    {
        s_Failure = "the player did not start on " + bundle;
        return false;
    }
    if (TimeManager* time = GetTimeManager())
        time->SetCaptureFrameRate(30);
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* bench = manager != nullptr ? manager->GetMonoClassWithAssemblyName(
                                                "StockBenchSwitch", "QueltStockBench", "Assembly-CSharp.dll")
                                          : nullptr;
    s_UseMotors = FindManagedMethod(bench, "QueltStockBench.StockBenchSwitch:UseMotors(bool)");
    s_CombineTimes = FindManagedMethod(bench, "QueltStockBench.StockBenchSwitch:CombineTimes(int)");
    if (s_UseMotors == nullptr || s_CombineTimes == nullptr)
    {
        s_Failure = "the bench scripts (StockBenchSwitch) were not found";
        return false;
    }
    QueltInputProcess();
    QueltPlayerLoop();
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const fs::path dataHome = fs::temp_directory_path() / ("bench_stock-" + std::to_string(getpid()));
    fs::create_directories(dataHome);
    const bool started = StartPlayer(dataHome);
    if (!started)
        std::fprintf(stderr, "bench_stock: %s\n", s_Failure.c_str());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (started)
        QueltCleanup();
    std::error_code ignored;
    fs::remove_all(dataHome, ignored);
    return started ? 0 : 1;
}
