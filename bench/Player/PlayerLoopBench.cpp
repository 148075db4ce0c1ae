// Frame-loop overhead of an empty level, headless: the engine core started, the time and input
// managers in place, no game objects, no GL device. What is left is the loop's own work per frame
// (time update, input, fixed-step bookkeeping, behaviour and delayed-call passes over nothing).
//
// Counters: us_per_frame, and budget_percent, the share of the 33 ms frame budget (30 frames a
// second) that one such frame takes.
//
// BM_PlayerLoopBatch:  PlayerLoop(batchMode = true, performRendering = false).
// BM_QueltPlayerLoop:  the shell's frame entry (running state; renders nothing without cameras).
#include "PlatformDependent/iPhonePlayer/QueltPlayer.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/PlayerPrefs.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Misc/TimeManager.h"
#include "Tools/DataBuilder/BuilderStartup.h"
#include <benchmark/benchmark.h>
#include <chrono>

namespace
{
constexpr double kFrameBudgetSeconds = 1.0 / 30.0;

// The empty level's managers, created once for the process.
void StartEmptyLevelOnce()
{
    static const bool started = []
    {
        InitializeDataBuilderEngine(&RegisterMiscLoadingClasses);
        PlayerPrefs::SetStoreFolder(std::string()); // never touched: no key is written
        GameManager* time = CreateManager(ClassID(TimeManager));
        GameManager* input = CreateManager(ClassID(InputManager));
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        SetManagerPtrInContext(ManagerContext::kInputManager, input);
        static_cast<TimeManager*>(time)->ResetTime();
        gPlayerPause = kPlayerRunning;
        ResetPlayerLoopState();
        return true;
    }();
    (void)started;
}

// The counters from the loop's own wall-clock time (the frame loop is the whole iteration).
void SetFrameCounters(benchmark::State& state, std::chrono::steady_clock::duration elapsed)
{
    const double frames = static_cast<double>(state.iterations());
    const double microsecondsPerFrame =
        frames > 0.0 ? std::chrono::duration<double, std::micro>(elapsed).count() / frames : 0.0;
    state.counters["us_per_frame"] = microsecondsPerFrame;
    state.counters["budget_percent"] = microsecondsPerFrame / (kFrameBudgetSeconds * 1e6) * 100.0;
}

void BM_PlayerLoopBatch(benchmark::State& state)
{
    StartEmptyLevelOnce();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlayerLoop(true, false));
    SetFrameCounters(state, std::chrono::steady_clock::now() - start);
}
BENCHMARK(BM_PlayerLoopBatch);

void BM_QueltPlayerLoop(benchmark::State& state)
{
    StartEmptyLevelOnce();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(QueltPlayerLoop());
    SetFrameCounters(state, std::chrono::steady_clock::now() - start);
}
BENCHMARK(BM_QueltPlayerLoop);
} // namespace
