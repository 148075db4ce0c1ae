// The game in flight: the player started in process, headless at 960x640, on the game's own data
// (the benchmark's bundle: the build's game data with one empty scene after the levels, from
// make_bench_copy.py). Each run starts in scene 0, sets
// Settings.currentScene to 10 and calls Application.LoadLevel(10), as a level-selection screen does,
// then flies flight-input.txt in level 1 (scene 10, whatever its layout). Game time advances by exactly
// 1/30 s per frame (the time manager's capture frame rate), so every run flies the same flight while
// the frame loop's own timing sums stay real.
//
// BM_LevelOneInFlight, one iteration per run; every counter is the smallest of the runs:
//   startup_ms       the process's start of the player (QueltInitApplication) until the end of scene
//                    0's first frame loop, measured once; startup_texture_share the part of it spent
//                    uploading textures (Texture2D::UploadTexture: scaling, padding, the device's upload)
//   startup_wait_ms  of startup_ms, the specified waits on its critical path (the loading thread's
//                    reading): the loading thread asleep (its 1 ms after each picture, its 0.1 s
//                    integration poll), or the main thread asleep (its 0.02 s sleeps while the first
//                    data loads) while the loading thread waits for its step or has finished;
//                    startup_work_ms the rest. startup_main_sleep_ms,
//                    startup_loading_sleep_ms, startup_loading_step_wait_ms: each side's sleeps and the
//                    loading thread's waits for the main thread, summed whether or not they overlap;
//                    startup_loading_sleep_asked_ms what the loading thread's sleeps asked for (the
//                    rest of its sleeps is the machine's late wake-ups)
//   load_ms          Application.LoadLevel(10) issued in scene 0 until the end of the level's first
//                    frame loop (the load completes inside that frame); load_worst_ms the largest:
//                    the first run's scene 0 is the start-up's, the later ones came back from level 1;
//                    load_wait_ms, load_work_ms and the load's sleeps as for the start-up, of the
//                    fastest load; load_later_work_ms the smallest work of the loads after the
//                    process's first (the first's level frame is where the GL driver first compiles
//                    the level's draw states)
//   menu_load_ms     the way back between runs: Application.LoadLevel(0) in level 1 until the end of
//                    scene 0's first frame loop (only measured from the second run on)
//   frame_ms         one whole frame of the flight: input, frame loop and rendering, wall clock
//   scripts_ms       script FixedUpdate, Update and LateUpdate, and the delayed calls (coroutines)
//   gui_ms           the GUI passes: OnGUI for the queued input events and for the repaint
//   render_ms        cameras, end-of-frame calls and intermediate renderers, without the GUI repaint
//   physics_ms       the physics fixed steps
//   managed_bytes    managed bytes allocated per frame on the main thread (GC allocation counter of
//                    the runtime, which counts what is allocated, not what is left after collections)
//   native_allocs    heap allocations (malloc, calloc, realloc, aligned; operator new reaches malloc)
//                    per frame on the main thread whose nearest caller that is either the engine
//                    (this executable) or the GL driver (EGL, GLES, Mesa, LLVM) is the engine: what
//                    a library other than the driver (libc, libstdc++, the runtime, Bullet, OpenAL)
//                    allocates under an engine call counts as the engine's; driver_allocs those whose
//                    nearest such caller is the GL driver. Counted in
//                    the last run only (each allocation walks its stack), whose timings are left out
//   menu_managed_bytes, menu_native_allocs, menu_driver_allocs
//                    the same for an idle main menu: scene 0's frames before the load is issued
//   allocating_frames, menu_allocating_frames
//                    of the counted run's frames (the flight's, the idle menu's 30), how many
//                    allocated managed bytes or engine heap blocks at all: the frames of events
//                    (a contact and its log line, the flames switched) rather than steady ones
//   worst_frame_ms   the slowest frame of any run's flight (the frames after the level's first); the
//                    first run's flight is the process's first; worst_later_ms the same for the runs
//                    after the first; worst_first_ms the first flight's alone, broken down in the
//                    first_worst_* counters (its frame, main-thread processor time, render, present
//                    flush, scripts and GUI, physics, the rest, collections). Every flight frame over
//                    16 ms prints its breakdown to stderr, with the frame's slowest GL call (each call
//                    is timed through the engine's dispatch table)
//   QUELT_BENCH_TRACE_ALLOCATIONS=1 prints where the counted frames allocate: each managed
//                    allocation's class and managed callers, each engine native allocation's stack
//                    (addresses of this executable, for addr2line)
//   craft_rise       how far the craft climbed from the level's first frame to the flight's end (a
//                    check that it flew; the run fails if the craft is gone, dead, the level left or
//                    the craft rose less than one unit)
// The per-frame figures are means over the flight's frames, which follow the level's first frame.
//
// BM_BusiestLevelInFlight: level 18 (scene 27), the level with the most bodies and buoyancy calls
// (three floating crates and the person in the water, each lifted by the buoyancy step every physics
// step, besides the craft and its spinning stars), flown by the game checks' own replay of it
// (tests/Game/level18-land.txt) for kBusyFrames frames, through the push of the person, as plovex plays
// it in the checks' copy (the recording's frame N in the level's frame N - 1). Then
// the same scene loaded again with every script of the game's assembly disabled after its first frame
// and played for as many frames: the engine alone drawing and stepping the same objects. Counters
// (smallest of the runs): frame_ms, scripts_ms, gui_ms, render_ms, physics_ms as above, bodies (the
// scene's rigid bodies at the flight's start), bare_frame_ms and bare_physics_ms (the scripts
// disabled), x_bare = frame_ms / bare_frame_ms, x_bare_without_gui the same with gui_ms taken off the
// flight's frame; managed_bytes, native_allocs, driver_allocs and
// allocating_frames (of the flight's kBusyFrames) as for level 1, the native ones counted in the last
// run, whose timings are left out.
//
// Every flight starts from what the checks' flights start from, whatever ran before it in the process
// (level 1's flights, the menus, the other runs): the device at rest, no finger down (level 18's flight
// ends after a lift), and the level in the checks' place of the physics' step pattern. The 0.02 s
// steps fall within the frames of 1/30 s as 1, 2, 2 steps in turn; where a level starts in that
// pattern follows the frames run since start-up, which no level load resets, and the recorded flights
// replay as recorded only from the place they were made in: their level's second to fourth frames
// take 1, 2 and 2 steps (the run fails otherwise). So each load from scene 0 is issued after a frame
// of one step and a frame of two. Without this the busiest level's flight met other contacts (and
// crashed) after level 1 had run than alone, and its later runs flew otherwise than its first. What
// still differs between runs is the person's lift, a repeating call due in 32-bit seconds of game time
// since start-up: as that time grows it falls a physics step earlier or later, so a run flies one of
// two nearly equal flights (14 or 15 contact messages), whatever ran before it.
//
// BM_LevelLoads: every level scene (10 to 30) loaded from scene 0 as the selection does, against the
// benchmark bundle's empty scene (the last of its build settings, only a camera) loaded the same
// way in the same run: empty_load_ms, and for each level N levelN_over_empty (its load's smallest time
// over the empty scene's) and the worst of them, load_over_empty_worst.
#include "Classes/EAGLView.h"
#include "Classes/InputRecording.h"
#include "Classes/ShellGlobals.h"
#include "PlatformDependent/iPhonePlayer/InputEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/QueltPlayer.h"
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/GfxDevice/opengles/GLESDispatch.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/FrameStats.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Transform/Transform.h"
#include "bench/Support/BenchPlayer.h"

#include <benchmark/benchmark.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

#include <mono/metadata/profiler.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <filesystem>
#include <link.h>
#include <map>
#include <pthread.h>
#include <semaphore.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_memalign(size_t, size_t);

namespace fs = std::filesystem;

// The runtime's profiler record, which the runtime only hands back to the callbacks.
struct _MonoProfiler
{
};

// The counting allocator: off until a counted frame, then each main-thread allocation walks its stack
// to tell the engine's from the driver's.
namespace
{
struct AddressRange
{
    uintptr_t begin, end;
};
enum AllocationOwner
{
    kOwnerEngine,
    kOwnerDriver,
    kOwnerOther,
    kOwnerCount
};
std::atomic<bool> s_CountAllocations{false};
pthread_t s_CountedThread;
std::atomic<long> s_Allocations[kOwnerCount];
thread_local bool t_InAllocationHook = false;
std::vector<AddressRange> s_EngineRanges, s_DriverRanges; // filled before counting starts
uintptr_t s_EngineBase = 0;
bool s_TraceAllocations = false;
std::map<std::string, long>* s_NativeTrace = nullptr;

bool InRanges(const std::vector<AddressRange>& ranges, uintptr_t address)
{
    for (const AddressRange& r : ranges)
        if (address >= r.begin && address < r.end)
            return true;
    return false;
}

// Not inlined: the stack's first two frames are this and the allocation function.
__attribute__((noinline)) void NoteAllocation()
{
    if (!s_CountAllocations.load(std::memory_order_relaxed) || t_InAllocationHook ||
        !pthread_equal(pthread_self(), s_CountedThread))
        return;
    t_InAllocationHook = true;
    void* frames[48];
    const int depth = backtrace(frames, 48);
    AllocationOwner owner = kOwnerOther;
    for (int i = 2; i < depth && owner == kOwnerOther; ++i)
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(frames[i]);
        if (InRanges(s_EngineRanges, address))
            owner = kOwnerEngine;
        else if (InRanges(s_DriverRanges, address))
            owner = kOwnerDriver;
    }
    s_Allocations[owner].fetch_add(1, std::memory_order_relaxed);
    if (owner == kOwnerEngine && s_NativeTrace != nullptr)
    {
        std::string key;
        char buffer[32];
        bool reachedEngine = false;
        for (int i = 2; i < depth; ++i)
        {
            const uintptr_t address = reinterpret_cast<uintptr_t>(frames[i]);
            if (!InRanges(s_EngineRanges, address))
            {
                // The libraries' frames between the allocation and the engine, by name: they tell
                // which dependency allocated on the engine's behalf.
                Dl_info info;
                if (!reachedEngine && dladdr(frames[i], &info) != 0 && info.dli_sname != nullptr)
                {
                    key += " ";
                    key += info.dli_sname;
                }
                continue;
            }
            reachedEngine = true;
            std::snprintf(buffer, sizeof buffer, " 0x%zx", static_cast<size_t>(address - s_EngineBase));
            key += buffer;
            if (key.size() > 200)
                break;
        }
        ++(*s_NativeTrace)[key];
    }
    t_InAllocationHook = false;
}

bool IsDriverLibrary(const char* name)
{
    static const char* const kDriverNames[] = {"libEGL",     "libGLES", "libGLdispatch", "libGLX", "libglapi",
                                               "libgallium", "libLLVM", "_dri.so",       "libgbm", "libdrm"};
    for (const char* driver : kDriverNames)
        if (std::strstr(name, driver) != nullptr)
            return true;
    return false;
}

int CollectRange(dl_phdr_info* info, size_t, void*)
{
    const bool engine = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
    const bool driver = !engine && IsDriverLibrary(info->dlpi_name);
    if (!engine && !driver)
        return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD || (header.p_flags & PF_X) == 0)
            continue;
        const uintptr_t begin = info->dlpi_addr + header.p_vaddr;
        (engine ? s_EngineRanges : s_DriverRanges).push_back({begin, begin + header.p_memsz});
        if (engine)
            s_EngineBase = info->dlpi_addr;
    }
    return 0;
}

// The loaded code's ranges (the driver's libraries load with the GL context) and the counted thread.
void PrepareAllocationCounting()
{
    s_EngineRanges.clear();
    s_DriverRanges.clear();
    dl_iterate_phdr(CollectRange, nullptr);
    s_CountedThread = pthread_self();
    void* warm[4];
    backtrace(warm, 4); // loads the unwinder before any counted frame
}

struct AllocationCounts
{
    long counts[kOwnerCount];
};

AllocationCounts ReadAllocationCounts()
{
    AllocationCounts c;
    for (int i = 0; i < kOwnerCount; ++i)
        c.counts[i] = s_Allocations[i].load(std::memory_order_relaxed);
    return c;
}
} // namespace

// A sanitizer brings its own allocator, which these would bypass: there the counts stay 0.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" void* malloc(size_t size)
{
    NoteAllocation();
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size)
{
    NoteAllocation();
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* p, size_t size)
{
    NoteAllocation();
    return __libc_realloc(p, size);
}
extern "C" void* memalign(size_t alignment, size_t size)
{
    NoteAllocation();
    return __libc_memalign(alignment, size);
}
extern "C" void* aligned_alloc(size_t alignment, size_t size)
{
    NoteAllocation();
    return __libc_memalign(alignment, size);
}
extern "C" int posix_memalign(void** result, size_t alignment, size_t size)
{
    NoteAllocation();
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *result = p;
    return 0;
}
#endif

namespace
{
constexpr int kLevelScene = 10;
constexpr int kPlayerTag = 6;
constexpr int kMaxLoadFrames = 300; // a load that takes longer has failed
constexpr int kBusiestScene = 27;   // level 18
constexpr int kBusyFrames = 240;    // the replay's climb, the push of the person, on to a finger's lift
// The level's second frame, the flight's first, plays the busiest level's recording's frame 3: the
// recording counts frames as the checks' copy plays it, whose level first runs in frame 2.
constexpr int kBusyFirstRecordedFrame = 3;
// The physics steps of the level's second to fourth frames in the checks' copy.
constexpr unsigned kRecordedSteps[3] = {1, 2, 2};
constexpr int kFirstLevelScene = 10, kLastLevelScene = 30;
constexpr const char* kGameAssembly = "Assembly-CSharp.dll";
constexpr int kMenuWarmFrames = 5; // scene 0's frames after its load before the idle menu is counted
constexpr int kMenuFrames = 30;

using Clock = std::chrono::steady_clock;

// ---- the specified waits of the start-up and the level load -----------------------------------------
// The engine waits as specified only in Thread::Sleep (the loading thread's 1 ms after each picture and
// its 0.1 s integration poll, the main thread's 0.02 s while a load completes) and, on the loading
// thread, in the semaphore wait for the main thread's step of an operation. The benchmark's own
// nanosleep and sem_wait record those calls (told apart from every other caller by their return
// address lying in Thread::Sleep or Semaphore::WaitForSignal) while tracking is on. The loading
// thread's reading is the critical path of a load: a stretch of time is a wait of it while the loading
// thread sleeps, or while the main thread sleeps and the loading thread waits for the main thread's
// step or has finished (after its last recorded wait); the rest is work.
struct WaitRecord
{
    bool mainThread;
    bool sleep;         // a Thread::Sleep (else a wait for the main thread's step)
    double requestedMs; // a sleep's asked-for length
    Clock::time_point begin, end;
};
constexpr int kMaxWaitRecords = 8192;
WaitRecord s_WaitRecords[kMaxWaitRecords];
std::atomic<int> s_WaitRecordCount{0};
std::atomic<bool> s_TrackWaits{false};
pthread_t s_MainThread;

// Whether `address` lies within the first bytes of `function` (its body: both are short).
bool WithinFunction(void* address, const void* function)
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    const uintptr_t begin = reinterpret_cast<uintptr_t>(function);
    return at >= begin && at < begin + 256;
}

const void* SemaphoreWaitAddress()
{
    // A non-virtual member function's pointer holds its address first (the Itanium C++ ABI).
    void (Semaphore::*wait)() = &Semaphore::WaitForSignal;
    const void* address = nullptr;
    std::memcpy(&address, &wait, sizeof address);
    return address;
}

void RecordWait(bool sleep, double requestedMs, Clock::time_point begin)
{
    const int index = s_WaitRecordCount.fetch_add(1, std::memory_order_relaxed);
    if (index < kMaxWaitRecords)
        s_WaitRecords[index] = {pthread_equal(pthread_self(), s_MainThread) != 0, sleep, requestedMs, begin,
                                Clock::now()};
}

void StartTrackingWaits()
{
    s_MainThread = pthread_self();
    s_WaitRecordCount = 0;
    s_TrackWaits = true;
}

// The waits recorded since StartTrackingWaits, within [begin, end]: the critical path's (the main
// thread asleep while the others wait too) and each side's sleeps, in milliseconds.
struct WaitSums
{
    double critical = 0, mainSleeps = 0, loadingSleeps = 0, loadingStepWaits = 0;
    // What the loading thread's sleeps asked for: the specified part of loadingSleeps.
    double loadingSleepsAsked = 0;
};

WaitSums StopTrackingWaits(Clock::time_point begin, Clock::time_point end)
{
    s_TrackWaits = false;
    const int count = std::min(s_WaitRecordCount.load(), kMaxWaitRecords);
    WaitSums sums;
    for (int i = 0; i < count; ++i)
    {
        const WaitRecord& r = s_WaitRecords[i];
        const Clock::time_point from = std::max(r.begin, begin), to = std::min(r.end, end);
        if (to <= from)
            continue;
        const double ms = std::chrono::duration<double, std::milli>(to - from).count();
        if (r.mainThread)
            sums.mainSleeps += r.sleep ? ms : 0.0;
        else
            (r.sleep ? sums.loadingSleeps : sums.loadingStepWaits) += ms;
        if (!r.mainThread && r.sleep)
            sums.loadingSleepsAsked += r.requestedMs;
    }
    std::vector<Clock::time_point> points = {begin, end};
    Clock::time_point loadingDone = begin;
    for (int i = 0; i < count; ++i)
    {
        points.push_back(std::clamp(s_WaitRecords[i].begin, begin, end));
        points.push_back(std::clamp(s_WaitRecords[i].end, begin, end));
        if (!s_WaitRecords[i].mainThread)
            loadingDone = std::max(loadingDone, std::min(s_WaitRecords[i].end, end));
    }
    std::sort(points.begin(), points.end());
    auto within = [&](Clock::time_point t, bool mainThread, int kind)
    {
        // kind 1: sleeps only; kind 2: waits for the main thread's step only.
        for (int i = 0; i < count; ++i)
        {
            const WaitRecord& r = s_WaitRecords[i];
            if (r.mainThread == mainThread && (kind == 0 || r.sleep == (kind == 1)) && r.begin <= t &&
                t < r.end)
                return true;
        }
        return false;
    };
    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        if (points[i + 1] <= points[i])
            continue;
        const Clock::time_point middle = points[i] + (points[i + 1] - points[i]) / 2;
        const bool loadingSleeps = within(middle, false, 1);
        const bool mainSleeps = within(middle, true, 1);
        const bool loadingWaitsOrDone = within(middle, false, 2) || middle >= loadingDone;
        if (loadingSleeps || (mainSleeps && loadingWaitsOrDone))
            sums.critical += std::chrono::duration<double, std::milli>(points[i + 1] - points[i]).count();
    }
    return sums;
}
} // namespace

extern "C" int nanosleep(const timespec* request, timespec* remaining)
{
    using Real = int (*)(const timespec*, timespec*);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "nanosleep"));
    if (!s_TrackWaits.load(std::memory_order_relaxed) ||
        !WithinFunction(__builtin_return_address(0), reinterpret_cast<const void*>(&Thread::Sleep)))
        return real(request, remaining);
    const Clock::time_point begin = Clock::now();
    const double requestedMs = request ? request->tv_sec * 1e3 + request->tv_nsec * 1e-6 : 0.0;
    const int result = real(request, remaining);
    RecordWait(true, requestedMs, begin);
    return result;
}

extern "C" int sem_wait(sem_t* semaphore)
{
    using Real = int (*)(sem_t*);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "sem_wait"));
    static const void* const waitForSignal = SemaphoreWaitAddress();
    if (!s_TrackWaits.load(std::memory_order_relaxed) || pthread_equal(pthread_self(), s_MainThread) ||
        !WithinFunction(__builtin_return_address(0), waitForSignal))
        return real(semaphore);
    const Clock::time_point begin = Clock::now();
    const int result = real(semaphore);
    RecordWait(false, 0.0, begin);
    return result;
}

// The headless present's flush, timed: the driver's hand-over of a frame's commands, a part of the next
// frame's time (the present opens the frame loop).
std::atomic<int64_t> s_FlushNanoseconds{0};
extern "C" void glFlush()
{
    using Real = void (*)();
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "glFlush"));
    const Clock::time_point begin = Clock::now();
    real();
    s_FlushNanoseconds.fetch_add(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - begin).count(),
        std::memory_order_relaxed);
}

namespace
{

// The slowest GL call of the current frame, each call timed through the engine's dispatch table: a
// call that waits for the driver's drawing shows here (when the present queued frames unbounded, the
// glClear that found the driver's queue full waited for every frame in it).
struct SlowestGLCall
{
    const char* name = "";
    int64_t nanoseconds = 0;
};
SlowestGLCall s_SlowestGLCall;
GLESDispatch s_UntimedGL;

void RecordGLCall(const char* name, Clock::time_point begin)
{
    const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - begin).count();
    if (ns > s_SlowestGLCall.nanoseconds)
        s_SlowestGLCall = {name, ns};
}

// After the device is made (its extension entry points fetched): every entry becomes a timing wrapper,
// a captureless generic lambda converted to the entry's own pointer type.
void InstallGLTiming()
{
    s_UntimedGL = gGL;
#define BENCH_TIME_ENTRY(name, unused)                                                                       \
    if (s_UntimedGL.name != nullptr)                                                                         \
        gGL.name = static_cast<decltype(gGL.name)>(                                                          \
            [](auto... args)                                                                                 \
            {                                                                                                \
                const Clock::time_point begin = Clock::now();                                                \
                struct Record                                                                                \
                {                                                                                            \
                    Clock::time_point begin;                                                                 \
                    ~Record() { RecordGLCall("gl" #name, begin); }                                           \
                } record{begin};                                                                             \
                return s_UntimedGL.name(args...);                                                            \
            });
    GLES_CORE_ENTRY_POINTS(BENCH_TIME_ENTRY)
    GLES_EXTENSION_ENTRY_POINTS(BENCH_TIME_ENTRY)
#undef BENCH_TIME_ENTRY
}

struct Managed
{
    MonoMethod* loadLevel = nullptr;      // QueltEngine.Application.LoadLevel(int)
    MonoMethod* allocatedBytes = nullptr; // System.GC.GetAllocatedBytesForCurrentThread()
    MonoClassField* currentScene = nullptr;
    MonoClassField* playerDead = nullptr;
    MonoVTable* settings = nullptr;
    long long counterCost = 0; // bytes one reading of the counter allocates itself (its boxed result)
};
Managed s_Managed;
InputRecording s_Flight;
int s_FlightFrames = 0;
InputRecording s_BusyFlight;
unsigned s_StepsOfLastFrames[2] = {}; // the physics steps of the frame before the last and of the last
int s_EmptyScene = 0;                 // the benchmark bundle's last scene
std::string s_Failure;
double s_StartupMilliseconds = 0.0;
WaitSums s_StartupWaits;
double s_StartupTextureShare = 0.0;

// The trace of managed allocations: class and the innermost managed callers, while frames are counted.
std::map<std::string, std::pair<long, long>>* s_ManagedTrace = nullptr; // count, bytes

MonoProfiler s_Profiler;

mono_bool CollectManagedCaller(MonoMethod* method, int32_t, int32_t, mono_bool, void* data)
{
    std::vector<MonoMethod*>* callers = static_cast<std::vector<MonoMethod*>*>(data);
    callers->push_back(method);
    return callers->size() >= 4;
}

void TraceManagedAllocation(MonoProfiler*, MonoObject* object)
{
    if (!s_CountAllocations.load(std::memory_order_relaxed) || s_ManagedTrace == nullptr ||
        !pthread_equal(pthread_self(), s_CountedThread) || t_InAllocationHook)
        return;
    t_InAllocationHook = true;
    MonoClass* klass = mono_object_get_class(object);
    std::string key = std::string(mono_class_get_namespace(klass)) + "." + mono_class_get_name(klass) + " <-";
    std::vector<MonoMethod*> callers;
    mono_stack_walk_no_il(CollectManagedCaller, &callers);
    for (MonoMethod* method : callers)
    {
        char* name = mono_method_full_name(method, false);
        key += " ";
        key += name;
        mono_free(name);
    }
    std::pair<long, long>& entry = (*s_ManagedTrace)[key];
    ++entry.first;
    entry.second += mono_object_get_size(object);
    t_InAllocationHook = false;
}

// Before the runtime starts: the allocation callback needs the runtime's allocators instrumented.
void InstallAllocationTrace()
{
    s_TraceAllocations = true;
    s_ManagedTrace = new std::map<std::string, std::pair<long, long>>();
    s_NativeTrace = new std::map<std::string, long>();
    MonoProfilerHandle handle = mono_profiler_create(&s_Profiler);
    mono_profiler_enable_allocations();
    mono_profiler_set_gc_allocation_callback(handle, TraceManagedAllocation);
}

void PrintAllocationTrace(const char* title, long frames)
{
    if (!s_TraceAllocations)
        return;
    s_CountAllocations = false;
    std::fprintf(stderr, "== %s, %ld frames: managed allocations (count bytes class <- callers)\n", title,
                 frames);
    for (const auto& [key, entry] : *s_ManagedTrace)
        std::fprintf(stderr, "%6ld %8ld %s\n", entry.first, entry.second, key.c_str());
    std::fprintf(stderr, "== %s: engine native allocations (count, addresses in the executable)\n", title);
    for (const auto& [key, count] : *s_NativeTrace)
        std::fprintf(stderr, "%6ld%s\n", count, key.c_str());
    s_ManagedTrace->clear();
    s_NativeTrace->clear();
}

double TicksToMilliseconds(uint64_t ticks)
{
    return static_cast<double>(ticks) * GetSystemTicksToSeconds() * 1e3;
}

long long AllocatedBytes()
{
    MonoObject* result = nullptr;
    if (!InvokeStatic(s_Managed.allocatedBytes, nullptr, &result) || result == nullptr)
        return 0;
    return *static_cast<long long*>(mono_object_unbox(result));
}

bool FindManaged()
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return false;
    MonoClass* application = manager->GetMonoClass("Application", "QueltEngine");
    s_Managed.loadLevel = FindManagedMethod(application, "QueltEngine.Application:LoadLevel(int)");
    MonoClass* gc = mono_class_from_name(mono_get_corlib(), "System", "GC");
    s_Managed.allocatedBytes = FindManagedMethod(gc, "System.GC:GetAllocatedBytesForCurrentThread()");
    MonoClass* settings = manager->GetMonoClassWithAssemblyName("Settings", "", "Assembly-CSharp.dll");
    if (settings != nullptr)
    {
        s_Managed.currentScene = mono_class_get_field_from_name(settings, "currentScene");
        s_Managed.playerDead = mono_class_get_field_from_name(settings, "playerDead");
        s_Managed.settings = mono_class_vtable(mono_domain_get(), settings);
    }
    if (s_Managed.loadLevel == nullptr || s_Managed.allocatedBytes == nullptr ||
        s_Managed.currentScene == nullptr || s_Managed.playerDead == nullptr || s_Managed.settings == nullptr)
        return false;
    // The counter's own boxed answer, so that a frame's figure holds the frame's allocations only.
    long long smallest = -1;
    for (int i = 0; i < 8; ++i)
    {
        const long long before = AllocatedBytes();
        const long long after = AllocatedBytes();
        if (smallest < 0 || after - before < smallest)
            smallest = after - before;
    }
    s_Managed.counterCost = smallest;
    return true;
}

bool PlayerDead()
{
    MonoBoolean dead = 0;
    mono_field_static_get_value(s_Managed.settings, s_Managed.playerDead, &dead);
    return dead != 0;
}

// One frame as the shell runs it; `flightFrame` > 0 delivers that frame of the recorded flight first.
void RunFrame(int flightFrame, InputRecording& flight = s_Flight)
{
    if (flightFrame > 0)
    {
        // The recording stands in for the platform's touches: its own allocations are not the engine's.
        const bool counting = s_CountAllocations.exchange(false);
        flight.Deliver(flightFrame, static_cast<double>(GetSystemTicks()) * GetSystemTicksToSeconds());
        s_CountAllocations = counting;
    }
    QueltInputProcess();
    QueltPlayerLoop();
    s_StepsOfLastFrames[0] = s_StepsOfLastFrames[1];
    s_StepsOfLastFrames[1] = GetFrameStats().fixedUpdateCount;
}

// What a flight's level is loaded from: the device at rest, and scene 0 run on until its last two
// frames took one physics step and then two, so that the level (whose load completes in the frame
// after it is issued) runs its second to fourth frames with one, two and two steps.
void PrepareLevelLoad()
{
    QueltDidAccelerate(0.0f, 0.0f, -1.0f, static_cast<double>(GetSystemTicks()) * GetSystemTicksToSeconds());
    for (int frame = 0; frame < 3 && !(s_StepsOfLastFrames[0] == 1 && s_StepsOfLastFrames[1] == 2); ++frame)
        RunFrame(0);
}

// Issues Application.LoadLevel(scene) and runs frames until the level's first frame has run; the
// number of frames that took, or 0 when it never arrived.
int LoadScene(int scene)
{
    int index = scene;
    void* args[] = {&index};
    if (!InvokeStatic(s_Managed.loadLevel, args))
        return 0;
    for (int frame = 1; frame <= kMaxLoadFrames; ++frame)
    {
        RunFrame(0);
        if (gLoadLevel.GetLoadedLevel() == scene)
            return frame;
    }
    return 0;
}

bool CraftHeight(float* height)
{
    Quelt::GameObject* craft = FindGameObjectWithTag(kPlayerTag);
    Transform* transform = craft != nullptr ? craft->QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return false;
    *height = transform->GetPosition().y;
    return true;
}

double Milliseconds(Clock::duration elapsed)
{
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

struct Best
{
    double value = 1e300;
    void Take(double v) { value = std::min(value, v); }
};

// Where one frame's time went, for the frames over the frame budget: the frame loop's sums, the
// present's flush, the runtime's collections, the thread's page faults and context switches (a
// preempted frame is the machine's, not the engine's).
constexpr double kFrameBudgetMs = 16.0;
struct FrameBreakdown
{
    double totalMs = 0, cpuMs = 0, scriptsMs = 0, guiMs = 0, renderMs = 0, physicsMs = 0, animationMs = 0,
           skinningMs = 0, flushMs = 0;
    int collections = 0;
    const char* slowestGLCall = "";
    double slowestGLCallMs = 0;
    long minorFaults = 0, majorFaults = 0, voluntarySwitches = 0, involuntarySwitches = 0;

    double OtherMs() const
    {
        return totalMs - scriptsMs - guiMs - renderMs - physicsMs - animationMs - skinningMs - flushMs;
    }
};

struct FrameProbe
{
    int collections = 0;
    rusage usage{};
    timespec cpu{};
    int64_t flushNanoseconds = 0;
};

int Collections()
{
    int sum = 0;
    for (int g = 0; g <= mono_gc_max_generation(); ++g)
        sum += mono_gc_collection_count(g);
    return sum;
}

FrameProbe ProbeFrame()
{
    FrameProbe p;
    p.collections = Collections();
    getrusage(RUSAGE_THREAD, &p.usage);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &p.cpu);
    p.flushNanoseconds = s_FlushNanoseconds.load(std::memory_order_relaxed);
    return p;
}

FrameBreakdown BreakDownFrame(const FrameProbe& before, double totalMs)
{
    const SlowestGLCall slowest = std::exchange(s_SlowestGLCall, SlowestGLCall());
    const FrameProbe after = ProbeFrame();
    const FrameStats& stats = GetFrameStats();
    FrameBreakdown b;
    b.totalMs = totalMs;
    b.cpuMs = static_cast<double>(after.cpu.tv_sec - before.cpu.tv_sec) * 1e3 +
              static_cast<double>(after.cpu.tv_nsec - before.cpu.tv_nsec) * 1e-6;
    b.scriptsMs = TicksToMilliseconds(stats.fixedBehaviourTime + stats.behaviourTime + stats.delayedCallTime);
    b.guiMs = TicksToMilliseconds(stats.guiEventTime + stats.guiRepaintTime);
    b.renderMs = TicksToMilliseconds(stats.renderTime - stats.guiRepaintTime);
    b.physicsMs = TicksToMilliseconds(stats.physicsFixedTime);
    b.animationMs = TicksToMilliseconds(stats.animationTime);
    b.skinningMs = TicksToMilliseconds(stats.skinningTime);
    b.flushMs = static_cast<double>(after.flushNanoseconds - before.flushNanoseconds) * 1e-6;
    b.collections = after.collections - before.collections;
    b.slowestGLCall = slowest.name;
    b.slowestGLCallMs = static_cast<double>(slowest.nanoseconds) * 1e-6;
    b.minorFaults = after.usage.ru_minflt - before.usage.ru_minflt;
    b.majorFaults = after.usage.ru_majflt - before.usage.ru_majflt;
    b.voluntarySwitches = after.usage.ru_nvcsw - before.usage.ru_nvcsw;
    b.involuntarySwitches = after.usage.ru_nivcsw - before.usage.ru_nivcsw;
    return b;
}

void PrintFrameBreakdown(const char* flight, int frame, const FrameBreakdown& b)
{
    std::fprintf(stderr,
                 "%s, frame %d: %.2f ms (%.2f on the main thread's processor) = scripts %.2f, gui %.2f, "
                 "render %.2f, physics %.2f, animation %.2f, "
                 "skinning %.2f, present flush %.2f, other %.2f (the present's wait for the drawing among "
                 "it); slowest GL call %s %.2f; %d collections, %ld+%ld page faults, "
                 "%ld+%ld context switches (voluntary+involuntary)\n",
                 flight, frame, b.totalMs, b.cpuMs, b.scriptsMs, b.guiMs, b.renderMs, b.physicsMs,
                 b.animationMs, b.skinningMs, b.flushMs, b.OtherMs(), b.slowestGLCall, b.slowestGLCallMs,
                 b.collections, b.minorFaults, b.majorFaults, b.voluntarySwitches, b.involuntarySwitches);
}

void BM_LevelOneInFlight(benchmark::State& state)
{
    if (!s_Failure.empty())
    {
        state.SkipWithError(s_Failure.c_str());
        return;
    }
    Best load, laterLoadWork, loadTextureShare, menuLoad, frame, scripts, gui, render, physics, bytes,
        menuBytes;
    double loadWorst = 0.0, rise = 0.0, worstFrame = 0.0, worstLater = 0.0;
    double nativeAllocs = 0.0, driverAllocs = 0.0, menuNativeAllocs = 0.0, menuDriverAllocs = 0.0;
    int allocatingFrames = 0, menuAllocatingFrames = 0; // of the counted run
    WaitSums fastestLoadWaits;
    FrameBreakdown firstFlightWorst;
    int firstFlightWorstFrame = 0;
    double firstFlightWorstCpu = 0.0; // the first flight's most processor time in one frame
    int firstFlightCollections = 0;
    const int64_t runs = state.max_iterations;
    int64_t run = 0;
    for (auto _ : state)
    {
        ++run;
        const bool countNative = run == runs;
        // Back to scene 0: the load below is issued from the scene that starts the game.
        if (gLoadLevel.GetLoadedLevel() != 0)
        {
            const Clock::time_point menuStart = Clock::now();
            if (LoadScene(0) == 0)
            {
                state.SkipWithError("scene 0 did not load");
                return;
            }
            menuLoad.Take(Milliseconds(Clock::now() - menuStart));
        }
        for (int f = 0; f < kMenuWarmFrames; ++f)
            RunFrame(0);

        // The idle menu.
        {
            long long managed = 0;
            if (countNative)
                s_CountAllocations = true;
            const AllocationCounts nativeBefore = ReadAllocationCounts();
            for (int f = 0; f < kMenuFrames; ++f)
            {
                const long long before = AllocatedBytes();
                const long engineBefore = ReadAllocationCounts().counts[kOwnerEngine];
                RunFrame(0);
                const long long frameBytes = AllocatedBytes() - before - s_Managed.counterCost;
                managed += frameBytes;
                if (countNative &&
                    (frameBytes > 0 || ReadAllocationCounts().counts[kOwnerEngine] != engineBefore))
                    ++menuAllocatingFrames;
            }
            s_CountAllocations = false;
            const AllocationCounts nativeAfter = ReadAllocationCounts();
            menuBytes.Take(static_cast<double>(managed) / kMenuFrames);
            if (countNative)
            {
                menuNativeAllocs = static_cast<double>(nativeAfter.counts[kOwnerEngine] -
                                                       nativeBefore.counts[kOwnerEngine]) /
                                   kMenuFrames;
                menuDriverAllocs = static_cast<double>(nativeAfter.counts[kOwnerDriver] -
                                                       nativeBefore.counts[kOwnerDriver]) /
                                   kMenuFrames;
                PrintAllocationTrace("idle menu", kMenuFrames);
            }
        }

        PrepareLevelLoad();
        int scene = kLevelScene;
        mono_field_static_set_value(s_Managed.settings, s_Managed.currentScene, &scene);
        StartTrackingWaits();
        const Clock::time_point loadStart = Clock::now();
        const double uploadBefore = Texture2D::GetUploadSeconds();
        if (LoadScene(kLevelScene) == 0)
        {
            state.SkipWithError("scene 10 did not load");
            return;
        }
        const Clock::time_point loadEnd = Clock::now();
        const WaitSums loadWaits = StopTrackingWaits(loadStart, loadEnd);
        const double loadMilliseconds = Milliseconds(loadEnd - loadStart);
        // Each load apart: the fastest may be of either kind (its pictures new, or uploaded by an
        // earlier load, which leaves out the loading thread's 1 ms after each picture).
        std::fprintf(stderr,
                     "load %lld: %.1f ms = %.1f ms of waits (%.0f ms of sleeps asked) + %.1f ms of work\n",
                     static_cast<long long>(run), loadMilliseconds, loadWaits.critical,
                     loadWaits.loadingSleepsAsked, loadMilliseconds - loadWaits.critical);
        if (loadMilliseconds < load.value)
            fastestLoadWaits = loadWaits;
        if (run > 1)
            laterLoadWork.Take(loadMilliseconds - loadWaits.critical);
        load.Take(loadMilliseconds);
        loadTextureShare.Take((Texture2D::GetUploadSeconds() - uploadBefore) * 1e3 / loadMilliseconds);
        loadWorst = std::max(loadWorst, loadMilliseconds);

        float startHeight = 0.0f, endHeight = 0.0f;
        if (!CraftHeight(&startHeight))
        {
            state.SkipWithError("scene 10 has no craft (no game object tagged Player)");
            return;
        }
        uint64_t scriptTicks = 0, guiTicks = 0, renderTicks = 0, physicsTicks = 0;
        long long managedBytes = 0;
        double worst = 0.0;
        Clock::duration wall{};
        const int frames = s_FlightFrames;
        if (countNative)
            s_CountAllocations = true;
        const AllocationCounts nativeBefore = ReadAllocationCounts();
        for (int f = 1; f <= frames; ++f)
        {
            const long long before = AllocatedBytes();
            const long engineBefore = ReadAllocationCounts().counts[kOwnerEngine];
            const FrameProbe probe = ProbeFrame();
            s_SlowestGLCall = SlowestGLCall();
            const Clock::time_point start = Clock::now();
            RunFrame(f);
            const Clock::duration elapsed = Clock::now() - start;
            wall += elapsed;
            const double frameMs = Milliseconds(elapsed);
            const FrameBreakdown breakdown = BreakDownFrame(probe, frameMs);
            if (frameMs > kFrameBudgetMs)
                PrintFrameBreakdown(run == 1 ? "first flight" : "later flight", f, breakdown);
            if (run == 1 && frameMs > worst)
            {
                firstFlightWorst = breakdown;
                firstFlightWorstFrame = f;
            }
            if (run == 1)
            {
                firstFlightWorstCpu = std::max(firstFlightWorstCpu, breakdown.cpuMs);
                firstFlightCollections += breakdown.collections;
            }
            worst = std::max(worst, frameMs);
            const long long frameBytes = AllocatedBytes() - before - s_Managed.counterCost;
            managedBytes += frameBytes;
            if (countNative &&
                (frameBytes > 0 || ReadAllocationCounts().counts[kOwnerEngine] != engineBefore))
                ++allocatingFrames;
            const FrameStats& stats = GetFrameStats();
            scriptTicks += stats.fixedBehaviourTime + stats.behaviourTime + stats.delayedCallTime;
            guiTicks += stats.guiEventTime + stats.guiRepaintTime;
            renderTicks += stats.renderTime - stats.guiRepaintTime;
            physicsTicks += stats.physicsFixedTime;
        }
        s_CountAllocations = false;
        const AllocationCounts nativeAfter = ReadAllocationCounts();
        if (gLoadLevel.GetLoadedLevel() != kLevelScene || PlayerDead() || !CraftHeight(&endHeight))
        {
            state.SkipWithError("the flight did not stay in level 1 (the craft crashed or the level ended)");
            return;
        }
        rise = endHeight - startHeight;
        if (rise < 1.0)
        {
            state.SkipWithError("the craft did not climb: the recorded thrust had no effect");
            return;
        }
        bytes.Take(static_cast<double>(managedBytes) / frames);
        if (countNative && runs > 1)
        {
            nativeAllocs =
                static_cast<double>(nativeAfter.counts[kOwnerEngine] - nativeBefore.counts[kOwnerEngine]) /
                frames;
            driverAllocs =
                static_cast<double>(nativeAfter.counts[kOwnerDriver] - nativeBefore.counts[kOwnerDriver]) /
                frames;
            PrintAllocationTrace("flight", frames);
            continue; // the stack walks slow this run: its timings are left out
        }
        worstFrame = std::max(worstFrame, worst);
        if (run > 1)
            worstLater = std::max(worstLater, worst);
        frame.Take(Milliseconds(wall) / frames);
        scripts.Take(TicksToMilliseconds(scriptTicks) / frames);
        gui.Take(TicksToMilliseconds(guiTicks) / frames);
        render.Take(TicksToMilliseconds(renderTicks) / frames);
        physics.Take(TicksToMilliseconds(physicsTicks) / frames);
    }
    state.counters["startup_ms"] = s_StartupMilliseconds;
    state.counters["startup_texture_share"] = s_StartupTextureShare;
    state.counters["startup_wait_ms"] = s_StartupWaits.critical;
    state.counters["startup_work_ms"] = s_StartupMilliseconds - s_StartupWaits.critical;
    state.counters["startup_main_sleep_ms"] = s_StartupWaits.mainSleeps;
    state.counters["startup_loading_sleep_ms"] = s_StartupWaits.loadingSleeps;
    state.counters["startup_loading_step_wait_ms"] = s_StartupWaits.loadingStepWaits;
    state.counters["startup_loading_sleep_asked_ms"] = s_StartupWaits.loadingSleepsAsked;
    state.counters["load_ms"] = load.value;
    state.counters["load_wait_ms"] = fastestLoadWaits.critical;
    state.counters["load_work_ms"] = load.value - fastestLoadWaits.critical;
    if (laterLoadWork.value < 1e300)
        state.counters["load_later_work_ms"] = laterLoadWork.value;
    state.counters["load_main_sleep_ms"] = fastestLoadWaits.mainSleeps;
    state.counters["load_loading_sleep_ms"] = fastestLoadWaits.loadingSleeps;
    state.counters["load_loading_step_wait_ms"] = fastestLoadWaits.loadingStepWaits;
    state.counters["load_loading_sleep_asked_ms"] = fastestLoadWaits.loadingSleepsAsked;
    state.counters["load_texture_share"] = loadTextureShare.value;
    state.counters["load_worst_ms"] = loadWorst;
    if (menuLoad.value < 1e300)
        state.counters["menu_load_ms"] = menuLoad.value;
    state.counters["frame_ms"] = frame.value;
    state.counters["scripts_ms"] = scripts.value;
    state.counters["gui_ms"] = gui.value;
    state.counters["render_ms"] = render.value;
    state.counters["physics_ms"] = physics.value;
    state.counters["managed_bytes"] = bytes.value;
    state.counters["native_allocs"] = nativeAllocs;
    state.counters["driver_allocs"] = driverAllocs;
    state.counters["menu_managed_bytes"] = menuBytes.value;
    state.counters["menu_native_allocs"] = menuNativeAllocs;
    state.counters["menu_driver_allocs"] = menuDriverAllocs;
    state.counters["allocating_frames"] = allocatingFrames;
    state.counters["menu_allocating_frames"] = menuAllocatingFrames;
    state.counters["worst_frame_ms"] = worstFrame;
    state.counters["worst_later_ms"] = worstLater;
    // The first flight's slowest frame, broken down (the same line goes to stderr for every frame over
    // the budget).
    state.counters["worst_first_ms"] = firstFlightWorst.totalMs;
    state.counters["first_worst_frame"] = firstFlightWorstFrame;
    state.counters["first_worst_cpu_ms"] = firstFlightWorst.cpuMs;
    state.counters["first_flight_worst_cpu_ms"] = firstFlightWorstCpu;
    state.counters["first_flight_collections"] = firstFlightCollections;
    state.counters["first_worst_render_ms"] = firstFlightWorst.renderMs;
    state.counters["first_worst_flush_ms"] = firstFlightWorst.flushMs;
    state.counters["first_worst_scripts_ms"] = firstFlightWorst.scriptsMs + firstFlightWorst.guiMs;
    state.counters["first_worst_physics_ms"] = firstFlightWorst.physicsMs;
    state.counters["first_worst_other_ms"] = firstFlightWorst.OtherMs();
    state.counters["first_worst_collections"] = firstFlightWorst.collections;
    state.counters["craft_rise"] = rise;
}
BENCHMARK(BM_LevelOneInFlight)->Iterations(5)->Unit(benchmark::kMillisecond);

// Disables every script of the game's assembly in the loaded scenes; the number disabled.
int DisableGameScripts()
{
    std::vector<Object*> behaviours;
    Object::FindObjectsOfType(ClassID(MonoBehaviour), &behaviours);
    int disabled = 0;
    for (Object* object : behaviours)
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
        MonoScript* script = behaviour->GetScript();
        if (script != nullptr && script->GetAssemblyName() == kGameAssembly && behaviour->GetEnabled())
        {
            behaviour->SetEnabled(false);
            ++disabled;
        }
    }
    return disabled;
}

// Loads `scene` from scene 0 as the level selection does; its time in milliseconds, or a negative
// value when a load failed.
double LoadFromSceneZero(int scene)
{
    if (gLoadLevel.GetLoadedLevel() != 0 && LoadScene(0) == 0)
        return -1.0;
    RunFrame(0);
    PrepareLevelLoad();
    int current = scene;
    mono_field_static_set_value(s_Managed.settings, s_Managed.currentScene, &current);
    const Clock::time_point start = Clock::now();
    if (LoadScene(scene) == 0)
        return -1.0;
    return Milliseconds(Clock::now() - start);
}

// Sums of the frame loop's phases over a run of frames, in milliseconds per frame; with allocations
// counted, the managed bytes and engine and driver heap blocks per frame and the frames that allocated.
struct FrameSums
{
    double frame = 0, scripts = 0, gui = 0, render = 0, physics = 0;
    double managedBytes = 0, nativeAllocs = 0, driverAllocs = 0;
    int allocatingFrames = 0;
    unsigned firstSteps[3] = {}; // the physics steps of the first three frames
};

// Plays `frames` frames, the first with the frame `firstRecordedFrame` of `flight` (none: no input).
FrameSums PlayFrames(int frames, InputRecording* flight, bool countNative = false, int firstRecordedFrame = 1)
{
    FrameSums sums;
    uint64_t scriptTicks = 0, guiTicks = 0, renderTicks = 0, physicsTicks = 0;
    Clock::duration wall{};
    long long managed = 0;
    int allocatingFrames = 0;
    if (countNative)
        s_CountAllocations = true;
    const AllocationCounts nativeBefore = ReadAllocationCounts();
    for (int f = 1; f <= frames; ++f)
    {
        const long long before = AllocatedBytes();
        const long engineBefore = ReadAllocationCounts().counts[kOwnerEngine];
        const Clock::time_point start = Clock::now();
        if (flight != nullptr)
            RunFrame(firstRecordedFrame + f - 1, *flight);
        else
            RunFrame(0);
        wall += Clock::now() - start;
        if (f <= 3)
            sums.firstSteps[f - 1] = s_StepsOfLastFrames[1];
        const long long frameBytes = AllocatedBytes() - before - s_Managed.counterCost;
        managed += frameBytes;
        if (countNative && (frameBytes > 0 || ReadAllocationCounts().counts[kOwnerEngine] != engineBefore))
            ++allocatingFrames;
        const FrameStats& stats = GetFrameStats();
        scriptTicks += stats.fixedBehaviourTime + stats.behaviourTime + stats.delayedCallTime;
        guiTicks += stats.guiEventTime + stats.guiRepaintTime;
        renderTicks += stats.renderTime - stats.guiRepaintTime;
        physicsTicks += stats.physicsFixedTime;
    }
    s_CountAllocations = false;
    const AllocationCounts nativeAfter = ReadAllocationCounts();
    sums.managedBytes = static_cast<double>(managed) / frames;
    if (countNative)
    {
        sums.nativeAllocs =
            static_cast<double>(nativeAfter.counts[kOwnerEngine] - nativeBefore.counts[kOwnerEngine]) /
            frames;
        sums.driverAllocs =
            static_cast<double>(nativeAfter.counts[kOwnerDriver] - nativeBefore.counts[kOwnerDriver]) /
            frames;
        sums.allocatingFrames = allocatingFrames;
    }
    sums.frame = Milliseconds(wall) / frames;
    sums.scripts = TicksToMilliseconds(scriptTicks) / frames;
    sums.gui = TicksToMilliseconds(guiTicks) / frames;
    sums.render = TicksToMilliseconds(renderTicks) / frames;
    sums.physics = TicksToMilliseconds(physicsTicks) / frames;
    return sums;
}

// The two sides of the busiest level apart, for profilers (callgrind's --toggle-collect takes each).
__attribute__((noinline)) FrameSums PlayFlownFrames(int frames, InputRecording* flight, bool countNative)
{
    return PlayFrames(frames, flight, countNative, kBusyFirstRecordedFrame);
}
__attribute__((noinline)) FrameSums PlayBareFrames(int frames)
{
    return PlayFrames(frames, nullptr);
}

bool CraftPosition(Vector3f* position)
{
    Quelt::GameObject* craft = FindGameObjectWithTag(kPlayerTag);
    Transform* transform = craft != nullptr ? craft->QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return false;
    *position = transform->GetPosition();
    return true;
}

void BM_BusiestLevelInFlight(benchmark::State& state)
{
    if (!s_Failure.empty())
    {
        state.SkipWithError(s_Failure.c_str());
        return;
    }
    Best frame, scripts, gui, render, physics, bareFrame, barePhysics, bareRender, managedBytes;
    double nativeAllocs = 0.0, driverAllocs = 0.0;
    int allocatingFrames = 0;
    int bodies = 0;
    const int64_t runs = state.max_iterations;
    int64_t run = 0;
    for (auto _ : state)
    {
        ++run;
        // The last run counts native allocations (each walks its stack): its timings are left out.
        const bool countNative = run == runs && runs > 1;
        if (LoadFromSceneZero(kBusiestScene) < 0)
        {
            state.SkipWithError("level 18 did not load");
            return;
        }
        bodies = Object::FindObjectsOfType(ClassID(Rigidbody));
        Vector3f start, end;
        if (!CraftPosition(&start))
        {
            state.SkipWithError("level 18 has no craft (no game object tagged Player)");
            return;
        }
        const FrameSums flown = PlayFlownFrames(kBusyFrames, &s_BusyFlight, countNative);
        if (!std::equal(std::begin(kRecordedSteps), std::end(kRecordedSteps), flown.firstSteps))
        {
            state.SkipWithError(
                "level 18 did not run in the place of the physics' step pattern its flight was "
                "recorded in");
            return;
        }
        if (gLoadLevel.GetLoadedLevel() != kBusiestScene || PlayerDead() || !CraftPosition(&end) ||
            end.x - start.x < 10.0f)
        {
            state.SkipWithError("the flight did not carry the craft across level 18 (it crashed or the level "
                                "ended)");
            return;
        }
        managedBytes.Take(flown.managedBytes);
        if (countNative)
        {
            nativeAllocs = flown.nativeAllocs;
            driverAllocs = flown.driverAllocs;
            allocatingFrames = flown.allocatingFrames;
            PrintAllocationTrace("busiest level's flight", kBusyFrames);
            continue;
        }
        frame.Take(flown.frame);
        scripts.Take(flown.scripts);
        gui.Take(flown.gui);
        render.Take(flown.render);
        physics.Take(flown.physics);

        // The same scene with the game's scripts disabled after its first frame.
        if (LoadFromSceneZero(kBusiestScene) < 0 || DisableGameScripts() == 0)
        {
            state.SkipWithError("level 18 did not load again, or held no script of the game");
            return;
        }
        const FrameSums bare = PlayBareFrames(kBusyFrames);
        bareFrame.Take(bare.frame);
        barePhysics.Take(bare.physics);
        bareRender.Take(bare.render);
    }
    state.counters["frame_ms"] = frame.value;
    state.counters["scripts_ms"] = scripts.value;
    state.counters["gui_ms"] = gui.value;
    state.counters["render_ms"] = render.value;
    state.counters["physics_ms"] = physics.value;
    state.counters["bodies"] = bodies;
    state.counters["managed_bytes"] = managedBytes.value;
    state.counters["native_allocs"] = nativeAllocs;
    state.counters["driver_allocs"] = driverAllocs;
    state.counters["allocating_frames"] = allocatingFrames;
    state.counters["bare_frame_ms"] = bareFrame.value;
    state.counters["bare_physics_ms"] = barePhysics.value;
    state.counters["bare_render_ms"] = bareRender.value;
    state.counters["x_bare"] = frame.value / bareFrame.value;
    // The same without the GUI passes that the game's scripts ask for (their share is the GUI's).
    state.counters["x_bare_without_gui"] = (frame.value - gui.value) / bareFrame.value;
}
BENCHMARK(BM_BusiestLevelInFlight)->Iterations(4)->Unit(benchmark::kMillisecond);

void BM_LevelLoads(benchmark::State& state)
{
    if (!s_Failure.empty())
    {
        state.SkipWithError(s_Failure.c_str());
        return;
    }
    if (s_EmptyScene <= kLastLevelScene)
    {
        state.SkipWithError("the bundle has no empty scene after the levels (QUELT_BENCH_BUNDLE names "
                            "another bundle)");
        return;
    }
    Best empty;
    Best levels[kLastLevelScene - kFirstLevelScene + 1];
    for (auto _ : state)
    {
        const double emptyLoad = LoadFromSceneZero(s_EmptyScene);
        if (emptyLoad < 0)
        {
            state.SkipWithError("the empty scene did not load");
            return;
        }
        empty.Take(emptyLoad);
        for (int scene = kFirstLevelScene; scene <= kLastLevelScene; ++scene)
        {
            const double load = LoadFromSceneZero(scene);
            if (load < 0)
            {
                state.SkipWithError(("scene " + std::to_string(scene) + " did not load").c_str());
                return;
            }
            levels[scene - kFirstLevelScene].Take(load);
        }
    }
    state.counters["empty_load_ms"] = empty.value;
    double worst = 0.0;
    for (int scene = kFirstLevelScene; scene <= kLastLevelScene; ++scene)
    {
        const double ratio = levels[scene - kFirstLevelScene].value / empty.value;
        state.counters["level" + std::to_string(scene - 9) + "_over_empty"] = ratio;
        worst = std::max(worst, ratio);
    }
    state.counters["load_over_empty_worst"] = worst;
}
BENCHMARK(BM_LevelLoads)->Iterations(3)->Unit(benchmark::kMillisecond);

// Whether a finger of `recording` is still down once its frames up to `last` have been delivered.
bool FingerDownAfter(const InputRecording& recording, int last)
{
    std::set<int> down;
    for (const auto& [frame, events] : recording.GetFrames())
    {
        if (frame > last)
            break;
        for (const RecordedInputEvent& event : events)
            if (event.kind == InputRecordKind::kTouch && event.phase >= kTouchEnded)
                down.erase(event.finger);
            else if (event.kind == InputRecordKind::kTouch)
                down.insert(event.finger);
    }
    return !down.empty();
}

// The game's data folder holder: QUELT_BENCH_BUNDLE, else the benchmark's own bundle.
std::string BundlePath()
{
    if (const char* bundle = std::getenv("QUELT_BENCH_BUNDLE"))
        return bundle;
    return QUELT_BENCH_BUNDLE_DIR;
}

bool StartGame(const fs::path& dataHome)
{
    if (!s_Flight.ReadFile(QUELT_BENCH_FLIGHT_INPUT) || s_Flight.IsEmpty())
    {
        s_Failure = "the flight input did not read";
        return false;
    }
    s_FlightFrames = s_Flight.GetFrames().rbegin()->first;
    if (!s_BusyFlight.ReadFile(QUELT_BENCH_BUSY_INPUT) || s_BusyFlight.IsEmpty())
    {
        s_Failure = "the busiest level's flight input did not read";
        return false;
    }
    // A finger the cut flight leaves down would stay down into the next run (no load lifts it).
    if (FingerDownAfter(s_BusyFlight, kBusyFirstRecordedFrame + kBusyFrames - 1) ||
        FingerDownAfter(s_Flight, s_FlightFrames))
    {
        s_Failure = "a flight ends with a finger down";
        return false;
    }
    // The preferences live in a folder of the benchmark's own; the GL driver is the software one.
    PrepareBenchPlayer(dataHome, 960, 640, "bench_game");
    const std::string bundle = fs::absolute(BundlePath()).lexically_normal().string();
    StartTrackingWaits();
    const Clock::time_point start = Clock::now();
    if (!QueltInitApplication(bundle.c_str()))
    {
        s_Failure = "the player did not start on " + bundle;
        return false;
    }
    if (TimeManager* time = GetTimeManager())
        time->SetCaptureFrameRate(30);
    if (!FindManaged())
    {
        s_Failure = "the game's managed classes (Application, GC, Settings) were not found";
        return false;
    }
    if (BuildSettings* settings = GetBuildSettingsPtr())
        s_EmptyScene = static_cast<int>(settings->GetLevelCount()) - 1;
    // Scene 0's first frames, as the shell runs two at launch; the first ends the start-up.
    RunFrame(0);
    const Clock::time_point started = Clock::now();
    s_StartupWaits = StopTrackingWaits(start, started);
    s_StartupMilliseconds = Milliseconds(started - start);
    s_StartupTextureShare = Texture2D::GetUploadSeconds() * 1e3 / s_StartupMilliseconds;
    RunFrame(0);
    InstallGLTiming();
    PrepareAllocationCounting();
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (const char* trace = std::getenv("QUELT_BENCH_TRACE_ALLOCATIONS"); trace != nullptr && trace[0] == '1')
        InstallAllocationTrace();
    const fs::path dataHome = fs::temp_directory_path() / ("bench_game-" + std::to_string(getpid()));
    fs::create_directories(dataHome);
    const bool started = StartGame(dataHome);
    if (!started)
        std::fprintf(stderr, "bench_game: %s\n", s_Failure.c_str());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (started)
        QueltCleanup();
    std::error_code ignored;
    fs::remove_all(dataHome, ignored);
    return started ? 0 : 1;
}
