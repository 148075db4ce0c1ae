// Level loading through the preload manager, over files built with the data builder:
//   - BM_LevelLoadUntilIntegrated: a level of 5,000 objects (1,250 game objects, each with a transform
//     and two components) from queueing until the level is integrated and woken;
//   - BM_SharedAssetPhaseFrameTime: the main thread's time per frame while 5,000 shared assets
//     integrate, against the per-frame budget (counters: worst and mean frame, budget, frames);
//   - BM_ActivationFrame: the length of the one frame that activates the 5,000-object level.
// The loading thread polls for the end of each integration phase every 0.1 s, which bounds the whole
// load from below; the frame counters show the main thread's share.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tools/DataBuilder/BuilderClassRegistry.h"
#include "Tools/DataBuilder/BuilderStartup.h"
#include "Tools/DataBuilder/DataBuilder.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

// Builds a synthetic level and its shared assets in a temporary folder, then times the preload
// manager loading them. LoadingWorld turns MakeProject's JSON into data files, writes them to disk
// and maps their names in a persistent manager. The benchmarks queue a level operation, pump the
// preload manager from the main thread until it is done, pump once more and release it. Engine
// state is global, so each world clears up in its destructor before the next benchmark builds its
// own. The component's number must stay equal to the 171 that MakeProject writes into the
// component lists.
enum LoadingBenchClassIDs
{
    CLASS_BenchComponent = 171,
    CLASS_BenchAsset = 172
};

// The level's payload component: one plain value and one reference that can cross into the shared
// assets file.
class BenchComponent : public Quelt::Component
{
    REGISTER_DERIVED_CLASS(BenchComponent, Quelt::Component)
    DECLARE_OBJECT_SERIALIZE(BenchComponent)
public:
    BenchComponent(BaseAllocator* allocator, ObjectCreationMode mode) : Quelt::Component(allocator, mode) {}
    SInt32 m_Value = 0;
    // MakeProject leaves this field out of the JSON when the project has no shared assets.
    PPtr<Object> m_Asset;
};
// The base class's data goes first. The names given here are the field keys MakeProject uses, so
// renaming one means changing the JSON as well.
template <class TransferFunction> void BenchComponent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Asset, "m_Asset");
}

class BenchAsset : public NamedObject
{
    REGISTER_DERIVED_CLASS(BenchAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE(BenchAsset)
public:
    BenchAsset(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode) {}
    SInt32 m_Value = 0;
};
template <class TransferFunction> void BenchAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
}

IMPLEMENT_CLASS(BenchComponent)
IMPLEMENT_OBJECT_SERIALIZE(BenchComponent)
IMPLEMENT_CLASS(BenchAsset)
IMPLEMENT_OBJECT_SERIALIZE(BenchAsset)

namespace
{
constexpr int kGameObjects = 1250; // x (game object + transform + 2 components) = 5,000 objects
// More assets than the 1,250 game objects refer to, so most of them are loaded without any
// component pointing at them.
constexpr int kSharedAssets = 5000;

void RegisterBenchClasses()
{
    RegisterClass_BenchComponent();
    RegisterClass_BenchAsset();
    RegisterMiscLoadingClasses();
}

// Object keys are a letter plus an index, such as g7, t7, c7 and d7 for one game object and its
// three components. A reference within a file is the bare key, while one into the other file
// carries its name, as in sharedassets1.assets:a7.
std::string MakeProject(int gameObjects, int sharedAssets)
{
    std::string text = R"({ "files": [ { "file": "sharedassets1.assets", "objects": [)";
    // JSON allows no trailing comma, so each entry except the first puts one in front of itself.
    for (int i = 0; i < sharedAssets; ++i)
        text += std::string(i ? "," : "") + R"({ "class": "BenchAsset", "key": "a)" + std::to_string(i) +
                R"(", "fields": { "m_Value": )" + std::to_string(i) + " } }";
    text += R"( ] }, { "file": "level1", "objects": [)";
    for (int i = 0; i < gameObjects; ++i)
    {
        const std::string n = std::to_string(i);
        // The max avoids a modulo by zero when there are no shared assets; the string is then
        // built but not used. With 5,000 assets, game object 7 refers to a7 from both of its
        // components.
        const std::string asset = "sharedassets1.assets:a" + std::to_string(i % std::max(sharedAssets, 1));
        // Each m_Component entry pairs a class number with a reference: 4 for the transform, 171
        // for both BenchComponents.
        text += std::string(i ? "," : "") + R"({ "class": "GameObject", "key": "g)" + n +
                R"(", "fields": { "m_Name": "G)" + n +
                R"(", "m_IsActive": 1, "m_Component": [ [4, { "ref": "t)" + n + R"(" }], [171, { "ref": "c)" +
                n + R"(" }], [171, { "ref": "d)" + n + R"(" }] ] } },)";
        text += R"({ "class": "Transform", "key": "t)" + n + R"(", "fields": { "m_GameObject": { "ref": "g)" +
                n + R"(" }, "m_LocalPosition": [1, 2, 3] } },)";
        // The transform's text already ends in a comma, so only the d component adds one in front.
        for (const char* key : {"c", "d"})
            text += std::string(key[0] == 'd' ? "," : "") + R"({ "class": "BenchComponent", "key": ")" + key +
                    n + R"(", "fields": { "m_GameObject": { "ref": "g)" + n + R"(" }, "m_Value": 5)" +
                    (sharedAssets > 0 ? R"(, "m_Asset": { "ref": ")" + asset + R"(" })" : std::string()) +
                    " } }";
    }
    text += " ] } ] }";
    return text;
}

// The engine, a persistent manager and the built files of one project, for the whole benchmark.
struct LoadingWorld
{
    std::string folder;
    // Owned by this struct and deleted in the destructor, after the objects loaded through it are
    // gone.
    PathNamePersistentManager* manager = nullptr;
    // A failed build does not throw, so a benchmark has to test this before it loads anything.
    bool ok = false;

    explicit LoadingWorld(int gameObjects, int sharedAssets)
    {
        // Opened once per process and kept open, since each benchmark builds a world of its own;
        // it keeps log output out of the benchmark's report.
        static FILE* s_Null = fopen("/dev/null", "w");
        SetConsoleFile(s_Null);
        InitializeDataBuilderEngine(&RegisterBenchClasses);
        RegisterBuilderClass<BenchComponent>();
        RegisterBuilderClass<BenchAsset>();
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/bench-loadingXXXXXX";
        folder = mkdtemp(pattern);
        manager = new PathNamePersistentManager(0, 2);
        const DataBuildResult result = BuildData(MakeProject(gameObjects, sharedAssets), "bench.json");
        ok = result.succeeded;
        for (const BuiltDataFile& file : result.files)
        {
            // The temporary stream closes at the end of the statement, so the file is complete on
            // disk before any load opens it.
            std::ofstream(folder + "/" + file.name, std::ios::binary)
                .write(reinterpret_cast<const char*>(file.bytes.data()), std::streamsize(file.bytes.size()));
            // Lets the benchmarks ask for plain names such as level1 while the bytes live in the
            // temporary folder.
            manager->SetPathRemap(file.name, folder + "/" + file.name);
        }
        // The built project contains no manager objects, so every slot's class ID is set to -1.
        ManagerContext& context = GetManagerContext();
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            context.m_ManagerClassIDs[slot] = -1;
    }
    // The order matters: the preload manager goes first so that no load is still using the rest,
    // then the world and the remaining loaded objects, then the persistent manager, and the folder
    // last.
    ~LoadingWorld()
    {
        ReleasePreloadManager();
        DestroyWorld(true);
        std::vector<Object*> live;
        // Collects the objects into a list before unloading, so the search is not disturbed by
        // removals. Objects whose instance ID is zero or negative are left alone.
        Object::FindObjectsOfType(ClassID(Object), &live);
        for (Object* object : live)
            if (object->GetInstanceID() > 0)
                UnloadObject(object);
        delete manager;
        DeleteFileOrDirectory(folder);
        SetConsoleFile(nullptr);
    }
};

double Milliseconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

void BM_LevelLoadUntilIntegrated(benchmark::State& state)
{
    LoadingWorld world(kGameObjects, 0);
    if (!world.ok)
    {
        state.SkipWithError("the data builder failed");
        return;
    }
    int frames = 0;
    for (auto _ : state)
    {
        PreloadLevelOperation* operation =
            PreloadLevelOperation::LoadLevel("level1", "", 1, kLoadLevel, false);
        // Nothing paces this loop, so the frames counter tells how many updates the load took, not
        // how many frames a game would have shown.
        while (!operation->IsDone())
        {
            GetPreloadManager().UpdatePreloading();
            ++frames;
        }
        GetPreloadManager().UpdatePreloadingSingleStep();
        operation->Release();
    }
    // kAvgIterations divides by the iteration count: 1,000 updates over 5 iterations are reported
    // as 200.
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    state.counters["objects"] = 4 * kGameObjects;
}
// Real time is needed because part of the work happens on the loading thread, which the main
// thread's CPU time would miss.
BENCHMARK(BM_LevelLoadUntilIntegrated)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_SharedAssetPhaseFrameTime(benchmark::State& state)
{
    LoadingWorld world(kGameObjects, kSharedAssets);
    if (!world.ok)
    {
        state.SkipWithError("the data builder failed");
        return;
    }
    double worst = 0.0, total = 0.0, activation = 0.0;
    int sharedFrames = 0;
    for (auto _ : state)
    {
        PreloadLevelOperation* operation =
            PreloadLevelOperation::LoadLevel("level1", "sharedassets1.assets", 1, kLoadLevel, false);
        while (!operation->IsDone())
        {
            // Read before the update, so a frame belongs to the phase it began in. The frame that
            // finishes the operation counts as activation whatever this says, and an unfinished
            // frame that began at 0.9 or above enters no counter.
            const bool sharedPhase = operation->GetProgress() < 0.9f;
            const auto start = std::chrono::steady_clock::now();
            GetPreloadManager().UpdatePreloading();
            const double frame = Milliseconds(std::chrono::steady_clock::now() - start);
            if (operation->IsDone())
                activation = std::max(activation, frame);
            else if (sharedPhase)
            {
                worst = std::max(worst, frame);
                total += frame;
                ++sharedFrames;
            }
        }
        GetPreloadManager().UpdatePreloadingSingleStep();
        operation->Release();
        // The next load reads the shared assets again.
        DestroyWorld(true);
        std::vector<Object*> live;
        Object::FindObjectsOfType(ClassID(BenchAsset), &live);
        for (Object* object : live)
            UnloadObject(object);
    }
    // These figures come from the timer around each update, so they leave out the unloading at the
    // end of an iteration, which the benchmark's own time includes.
    state.counters["worst_frame_ms"] = worst;
    // Guards the division for a run in which no frame fell into the shared phase.
    state.counters["mean_frame_ms"] = sharedFrames > 0 ? total / sharedFrames : 0.0;
    // Scaled from seconds to milliseconds to match the frame counters: 0.004 would show as 4.
    state.counters["budget_ms"] = 1000.0 * GetIntegrationBudgetForPriority(Thread::kBelowNormalPriority);
    state.counters["shared_frames"] = benchmark::Counter(sharedFrames, benchmark::Counter::kAvgIterations);
    state.counters["activation_frame_ms"] = activation;
}
BENCHMARK(BM_SharedAssetPhaseFrameTime)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Splits one load at progress 0.9: the reading before it and the release after it run with the
// timer paused, so only the steps that finish the operation are measured.
void BM_ActivationFrame(benchmark::State& state)
{
    LoadingWorld world(kGameObjects, 0);
    if (!world.ok)
    {
        state.SkipWithError("the data builder failed");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        PreloadLevelOperation* operation =
            PreloadLevelOperation::LoadLevel("level1", "", 1, kLoadLevel, false);
        // Until the level is read and waits for its main-thread step.
        while (operation->GetProgress() < 0.9f)
            GetPreloadManager().UpdatePreloadingSingleStep();
        state.ResumeTiming();
        while (!operation->IsDone())
            GetPreloadManager().UpdatePreloadingSingleStep();
        state.PauseTiming();
        GetPreloadManager().UpdatePreloadingSingleStep();
        operation->Release();
        // The timer has to be running again when the loop begins its next pass, where the pause at
        // the top stops it.
        state.ResumeTiming();
    }
    state.counters["objects"] = 4 * kGameObjects;
}
BENCHMARK(BM_ActivationFrame)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
} // namespace
