// libFuzzer target for loading a level as the player does: the input is written as the level file
// "level1", loaded through the persistent manager by a level-load operation on the loading thread,
// activated and awoken on the main thread by the frame loop, and played for a few more frames. Then
// the world is destroyed and every object still loaded from the file is deleted, so that each input
// starts from the same empty scene. No input may crash, read out of bounds, leak or hit undefined
// behaviour.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tools/DataBuilder/BuilderStartup.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
const char* const kLevelName = "level1";
// Frames the loading may take before the input is given up (each sleeps 0.1 ms: the loading thread
// runs meanwhile).
constexpr int kMaximumLoadingFrames = 20000;
// Frames played after the level is in.
constexpr int kPlayedFrames = 3;

std::string s_LevelFolder;
std::string s_LevelPath;

void RemoveLevelFolder()
{
    std::remove(s_LevelPath.c_str());
    rmdir(s_LevelFolder.c_str());
}

void StartOnce()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    InitializeDataBuilderEngine();

    // The level is written anew for every input: in memory (tmpfs) where there is one, since
    // truncating a file on disk took a third of each input's time.
    char inMemory[] = "/dev/shm/quelt-level-fuzzXXXXXX";
    char onDisk[] = "/tmp/quelt-level-fuzzXXXXXX";
    const char* folder = mkdtemp(inMemory);
    if (folder == nullptr)
        folder = mkdtemp(onDisk);
    if (folder == nullptr)
        std::abort();
    s_LevelFolder = folder;
    s_LevelPath = s_LevelFolder + "/" + kLevelName;
    std::atexit(RemoveLevelFolder);
    PathNamePersistentManager* manager = new PathNamePersistentManager(0, 2);
    manager->SetPathRemap(kLevelName, s_LevelPath);

    // Only the global managers the frame loop steps without a graphics device; the level slots take
    // whatever level managers the file holds.
    ManagerContext& context = GetManagerContext();
    const SInt32 kept[] = {ManagerContext::kInputManager, ManagerContext::kTagManager,
                           ManagerContext::kTimeManager, ManagerContext::kDelayedCallManager};
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        if (std::find(std::begin(kept), std::end(kept), slot) == std::end(kept))
            context.m_ManagerClassIDs[slot] = -1;
    }
    LoadManagers({});
    gLoadLevel.ResetLoadLevel(0);

    // Rejections are logged on every run; keep the fuzzer's output readable.
    static FILE* s_Null = std::fopen("/dev/null", "w");
    if (s_Null != nullptr)
        SetConsoleFile(s_Null);
}

bool WriteLevel(const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(s_LevelPath.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartOnce();
    if (!WriteLevel(data, size))
        return 0;

    PreloadLevelOperation* operation = PreloadLevelOperation::LoadLevel(kLevelName, "", 1, kLoadLevel, false);
    for (int frame = 0; frame < kMaximumLoadingFrames && GetPreloadManager().IsLoadingOrQueued(); ++frame)
    {
        PlayerLoop(true, false);
        Thread::Sleep(0.0001);
    }
    for (int frame = 0; frame < kPlayedFrames; ++frame)
        PlayerLoop(true, false);
    operation->Release();

    // Back to an empty scene: the level's game objects and managers, then its remaining assets.
    DestroyWorld(false);
    DestroyAllAtPath(kLevelName);
    GetPersistentManager()->UnloadStream(kLevelName);
    return 0;
}
