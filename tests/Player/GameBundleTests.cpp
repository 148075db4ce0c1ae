// The game bundle of this build (the build folder holding the Data folder made from the game's project):
// level 0's shared-asset file and its preload list, and plovex running it in a real SDL2 window under
// Xvfb.
#include "tests/Player/PlayerTestSupport.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "tests/Support/TextSearch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
const char* const kLevelZeroSharedAssets = "sharedassets0.assets";

fs::path GameData()
{
    return fs::path(QUELT_DATA_FOLDER);
}

// The folder holding Data/: what plovex takes as --bundle.
std::string GameBundle()
{
    return GameData().parent_path().string();
}

// A scratch bundle that reads the game's own files, with level 0's shared-asset file replaced by
// `sharedAssetsBytes`, or linked to the game's when that is empty.
std::string GameBundleWithSharedAssets(const std::string& name, const std::string& sharedAssetsBytes)
{
    const fs::path bundle = fs::path(QUELT_TEST_SCRATCH) / name;
    const fs::path data = bundle / "Data";
    fs::remove_all(bundle);
    fs::create_directories(data);
    for (const char* file : {"mainData", "quelt default resources", "Managed"})
        fs::create_symlink(GameData() / file, data / file);
    if (sharedAssetsBytes.empty())
        fs::create_symlink(GameData() / kLevelZeroSharedAssets, data / kLevelZeroSharedAssets);
    else
        std::ofstream(data / kLevelZeroSharedAssets, std::ios::binary) << sharedAssetsBytes;
    return bundle.string();
}

// The first folder of PATH holding an executable of that name, or empty.
std::string FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    size_t start = 0;
    while (start <= folders.size())
    {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const fs::path candidate = fs::path(folders.substr(start, end - start)) / name;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        start = end + 1;
    }
    return std::string();
}

// Runs plovex in a window (no --headless) inside its own Xvfb server. SDL may only use its X11 driver,
// so a start-up that could not open a real window fails instead of drawing into SDL's offscreen one;
// Mesa draws in software. Both the server and the player are bounded in time.
[[maybe_unused]] ProcessResult RunPlovexUnderXvfb(const std::string& xvfbRun,
                                                  const std::vector<std::string>& plovexArguments,
                                                  const std::vector<std::string>& environment = {})
{
    // -a searches upwards from -n for a free display; starting from a number of our own keeps
    // concurrent runs on one machine from racing for the same one.
    const std::string firstDisplay = std::to_string(200 + getpid() % 4000);
    std::vector<std::string> arguments{"150", xvfbRun, "-a", "-n", firstDisplay};
    arguments.insert(arguments.end(), {"-s", "-screen 0 1024x768x24 -nolisten tcp"});
    arguments.insert(arguments.end(), {"timeout", "120", QUELT_PLOVEX});
    arguments.insert(arguments.end(), plovexArguments.begin(), plovexArguments.end());
    std::vector<std::string> settings{"ASAN_OPTIONS=detect_stack_use_after_return=0:detect_leaks=0",
                                      "SDL_VIDEODRIVER=x11", "GALLIUM_DRIVER=llvmpipe",
                                      "LIBGL_ALWAYS_SOFTWARE=1"};
    settings.insert(settings.end(), environment.begin(), environment.end());
    return RunProgram("timeout", arguments, settings);
}

// Runs a shell script inside its own Xvfb server (as RunPlovexUnderXvfb does for plovex alone), with the
// plovex path as its first argument, so the script can drive the window with xdotool.
ProcessResult RunScriptUnderXvfb(const std::string& xvfbRun, const std::string& script)
{
    const std::string firstDisplay = std::to_string(200 + getpid() % 4000);
    return RunProgram("timeout",
                      {"150", xvfbRun, "-a", "-n", firstDisplay, "-s", "-screen 0 640x480x24 -nolisten tcp",
                       "sh", "-c", script, "drive", QUELT_PLOVEX},
                      {"ASAN_OPTIONS=detect_stack_use_after_return=0:detect_leaks=0", "SDL_VIDEODRIVER=x11",
                       "GALLIUM_DRIVER=llvmpipe", "LIBGL_ALWAYS_SOFTWARE=1"});
}
} // namespace

// ---- level 0's shared assets ---------------------------------------------------------------------------

// The loader takes the object at file ID 1 of a shared-asset file as its preload list; every asset it
// lists must exist, since the loader reads them before anything else of the level.
TEST(GameData, LevelZeroSharedAssetsHoldTheirPreloadDataAtFileIDOne)
{
    StartPlayerTestEngine();
    const fs::path file = GameData() / kLevelZeroSharedAssets;
    ASSERT_TRUE(fs::is_regular_file(file)) << file;

    PathNamePersistentManager manager(0, 2);
    manager.SetPathRemap(kLevelZeroSharedAssets, file.string());
    ASSERT_EQ(manager.GetClassIDFromPathAndFileID(kLevelZeroSharedAssets, 1), ClassID(PreloadData));
    Object* object = manager.ReadObject(manager.GetInstanceIDFromPathAndFileID(kLevelZeroSharedAssets, 1));
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(object->IsDerivedFrom(ClassID(PreloadData)));

    std::vector<Object*> loaded{object};
    for (const PPtr<Object>& asset : static_cast<PreloadData*>(object)->m_Assets)
    {
        Object* listed = asset;
        EXPECT_NE(listed, nullptr) << "preloaded asset " << asset.GetInstanceID();
        if (listed != nullptr)
            loaded.push_back(listed);
    }
    for (Object* each : loaded)
        UnloadObject(each);
}

// Start-up reads level 0's shared-asset file by its fixed name: a broken one is reported by name (and the
// start-up goes on with what it could read), the game's own one reads without a complaint.
TEST(Plovex, ReadsTheSharedAssetsOfLevelZeroAtStartUp)
{
    struct Case
    {
        const char* name;
        std::string bytes; // empty: the game's own file
        bool reported;
    };
    const Case cases[] = {{"own-shared-assets", "", false},
                          {"broken-shared-assets", "not a serialized file at all, only text", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string bundle = GameBundleWithSharedAssets(c.name, c.bytes);
        const ProcessResult run =
            RunPlovex({"--headless", "--frames", "3", "--fixed-dt", "--bundle", bundle});
        EXPECT_EQ(run.status, 0) << run.output;
        // Reported once: the refusal is kept for the rest of the run, not opened again at every lookup.
        EXPECT_EQ(Occurrences(run.output, "sharedassets0.assets' can not be loaded"), c.reported ? 1u : 0u)
            << run.output;
        EXPECT_FALSE(Contains(run.output, "mainData' can not be loaded")) << run.output;
    }
}

// The player's start-up connects every seam it owns: plovex on the game's bundle reports no empty
// entry among those it must fill, walked through every hook table's own list of entries and the single
// hooks (Runtime/Misc/PlayerHookTables.cpp; docs/Hooks.md is the map of them). The first level's load
// drained the texture upload queue, and a material lookup finds the built-in "Default-Diffuse.mat".
TEST(Plovex, StartUpFillsEveryHookThePlayerOwns)
{
    const ProcessResult run =
        RunPlovex({"--headless", "--frames", "2", "--fixed-dt", "--report-hooks", "--bundle", GameBundle()});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "plovex: hooks checked\n")) << run.output;
    EXPECT_FALSE(Contains(run.output, "plovex: empty hook")) << run.output;
    EXPECT_TRUE(Contains(run.output, "plovex: texture upload queue 0\n")) << run.output;
    EXPECT_TRUE(Contains(run.output, "plovex: built-in material Default-Diffuse.mat found\n")) << run.output;
    EXPECT_FALSE(Contains(run.output, "could not be loaded from the resource file")) << run.output;
}

// --draw-last-frame-only (for checks that judge only the log and the last frame): the game's first
// frames make the same draw calls as without it, and the last frame is the same picture; the frames
// before it go to a screen of one pixel. Without a frame count there is no last frame to know of.
TEST(Plovex, DrawingOnlyTheLastFrameMakesTheSameDrawCallsAndTheSameLastFrame)
{
    const fs::path scratch = fs::path(QUELT_TEST_SCRATCH) / ("last-frame-" + std::to_string(getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    std::string draws[2], pictures[2];
    for (int run = 0; run < 2; ++run)
    {
        const fs::path screenshot = scratch / (run == 0 ? "every-frame.png" : "last-frame.png");
        std::vector<std::string> arguments = {"--headless",     "--frames",     "12",
                                              "--fixed-dt",     "--size",       "240x160",
                                              "--report-draws", "--screenshot", screenshot.string(),
                                              "--bundle",       GameBundle()};
        if (run == 1)
            arguments.push_back("--draw-last-frame-only");
        const ProcessResult played =
            RunPlovex(arguments, {"XDG_DATA_HOME=" + (scratch / ("home-" + std::to_string(run))).string()});
        ASSERT_EQ(played.status, 0) << played.output;
        for (const std::string& line : MarkedLines(played.output, "plovex: frame "))
            draws[run] += line + "\n";
        std::ifstream in(screenshot, std::ios::binary);
        pictures[run].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_TRUE(Contains(draws[0], "\n12 draws ")) << draws[0];
    EXPECT_EQ(draws[1], draws[0]);
    ASSERT_FALSE(pictures[0].empty());
    EXPECT_TRUE(pictures[1] == pictures[0]) << "the last frames differ";

    const ProcessResult refused =
        RunPlovex({"--headless", "--draw-last-frame-only", "--bundle", GameBundle()});
    EXPECT_EQ(refused.status, 2) << refused.output;
    EXPECT_TRUE(Contains(refused.output, "usage: plovex")) << refused.output;
    if (!HasFailure())
        fs::remove_all(scratch);
}

// ---- a real window -------------------------------------------------------------------------------------

// The game's bundle in an SDL2 window on an X server: thirty fixed frames at 960x640, a quit through
// the player's own path, and a last frame that is the game's main menu (tests/Game's reference of it).
TEST(PlovexWindow, RunsTheGameInAnSDLWindowUnderXvfb)
{
    const std::string xvfbRun = FindOnPath("xvfb-run");
    if (xvfbRun.empty())
        GTEST_SKIP() << "xvfb-run is not installed";
#ifndef QUELT_CHECK_SCREENSHOT
    GTEST_SKIP() << "the screenshot checker is built with the application bundle";
#else
    const fs::path screenshot =
        fs::path(QUELT_TEST_SCRATCH) / ("window-" + std::to_string(getpid())) / "last-frame.png";
    fs::create_directories(screenshot.parent_path());
    fs::remove(screenshot);
    // The game keeps its preferences: a data home of the test's own makes the run a first launch.
    const ProcessResult run =
        RunPlovexUnderXvfb(xvfbRun,
                           {"--frames", "30", "--fixed-dt", "--size", "960x640", "--screenshot",
                            screenshot.string(), "--bundle", GameBundle()},
                           {"XDG_DATA_HOME=" + (screenshot.parent_path() / "preferences").string()});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "-> applicationDidFinishLaunching()")) << run.output;
    EXPECT_TRUE(Contains(run.output, "-> applicationWillTerminate()")) << run.output;
    EXPECT_FALSE(Contains(run.output, "can not be loaded")) << run.output;

    const ProcessResult check =
        RunProgram(QUELT_CHECK_SCREENSHOT, {screenshot.string(), QUELT_MAIN_MENU_REFERENCE, "4"}, {});
    EXPECT_EQ(check.status, 0) << check.output;
    if (!HasFailure())
        fs::remove_all(screenshot.parent_path());
#endif
}

TEST(Plovex, StopsWithStatusOneWhenAnAssemblyHasNoAheadOfTimeImage)
{
    // The game's bundle with every managed file but the engine assembly's compiled image.
    const fs::path bundle = fs::path(QUELT_TEST_SCRATCH) / "no-aot-image";
    const fs::path data = bundle / "Data";
    fs::remove_all(bundle);
    fs::create_directories(data / "Managed");
    for (const fs::directory_entry& entry : fs::directory_iterator(GameData()))
        if (entry.path().filename() != "Managed")
            fs::create_symlink(entry.path(), data / entry.path().filename());
    for (const fs::directory_entry& entry : fs::directory_iterator(GameData() / "Managed"))
        if (entry.path().filename() != "QueltEngine.dll.so")
            fs::create_symlink(entry.path(), data / "Managed" / entry.path().filename());
    ASSERT_TRUE(fs::exists(data / "Managed" / "QueltEngine.dll"));

    const ProcessResult run =
        RunPlovex({"--headless", "--frames", "2", "--fixed-dt", "--bundle", bundle.string()});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(Contains(run.output, "The assembly Managed/QueltEngine.dll has no ahead-of-time compiled "
                                     "image; the player cannot run its scripts"))
        << run.output;
    if (!HasFailure())
        fs::remove_all(bundle);
}

// The game's bundle with a built-in resource file the reader refuses: before, the player went on without
// its GUI skin, logged that on every GUI pass and its menu scripts threw on the missing skin; now the
// start-up stops with one line naming the file.
TEST(Plovex, StopsWithStatusOneAndOneLineWhenTheBuiltinResourceFileIsRefused)
{
    const std::string bundle = GameBundleWithSharedAssets("refused-resources", std::string());
    const fs::path resources = fs::path(bundle) / "Data" / "quelt default resources";
    fs::remove(resources);
    std::ofstream(resources, std::ios::binary) << "not a serialized file";

    const ProcessResult run = RunPlovex({"--headless", "--frames", "30", "--fixed-dt", "--bundle", bundle});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(Occurrences(run.output, "The built-in resource file "), 1u) << run.output;
    EXPECT_EQ(Occurrences(run.output, "Data/quelt default resources could not be loaded, quitting player!"),
              1u)
        << run.output;
    EXPECT_TRUE(Contains(run.output, "   gfx intialization failed")) << run.output;
    EXPECT_FALSE(Contains(run.output, "GameSkin")) << run.output;
    EXPECT_FALSE(Contains(run.output, "NullReferenceException")) << run.output;
    if (!HasFailure())
        fs::remove_all(bundle);
}

// The check above counts only because the window cannot fall back silently: with a display that does not
// answer, the same start-up stops at the graphics device with status 1.
TEST(PlovexWindow, StopsWithStatusOneWhenTheDisplayDoesNotAnswer)
{
    int display = 9000;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(display)) ||
           fs::exists("/tmp/.X" + std::to_string(display) + "-lock"))
        ++display;
    const ProcessResult run =
        RunPlovex({"--frames", "3", "--fixed-dt", "--bundle", GameBundle()},
                  {"DISPLAY=:" + std::to_string(display), "SDL_VIDEODRIVER=x11", "GALLIUM_DRIVER=llvmpipe"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(Contains(run.output, "Could not open the GL window")) << run.output;
    EXPECT_TRUE(Contains(run.output, "   gfx device intialization failed")) << run.output;
}

// plovex --record in a window driven by xdotool: Left held ramps the landscape lean along +y to its
// limit and back to rest once released, a mouse press becomes one finger's began, moved and ended in
// view points, the keys reach the input manager by their names (recorded as key records, Left too, and
// a key held down is one press), and the file the run wrote replays headless with --fixed-dt.
TEST(PlovexWindow, RecordsTheArrowLeanAndTheMouseFingerAsAReplayableInputFile)
{
    const std::string xvfbRun = FindOnPath("xvfb-run");
    if (xvfbRun.empty() || FindOnPath("xdotool").empty())
        GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    const fs::path folder = fs::path(QUELT_TEST_SCRATCH) / ("record-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path recorded = folder / "recorded.txt";
    // A 480x320 view in a 480x320 window: window pixels are view points.
    const std::string script = "\"$1\" --record '" + recorded.string() +
                               "' --frames 400 --size 480x320 --bundle '" + GameBundle() +
                               "' & pid=$!\n"
                               "w=$(xdotool search --sync --name plovex | head -1)\n"
                               // Keys pressed before the frame loop runs would be seen only released.
                               "while ! grep -q '^accel' '" +
                               recorded.string() +
                               "'; do sleep 0.1; done\n"
                               "xdotool windowfocus --sync $w; sleep 0.3\n"
                               "xdotool keydown Left; sleep 2.4; xdotool keyup Left\n"
                               "xdotool keydown w; sleep 0.5; xdotool keyup w; sleep 0.1\n"
                               "xdotool mousemove --window $w 400 100 mousedown 1; sleep 0.2\n"
                               "xdotool mousemove --window $w 410 120; sleep 0.2; xdotool mouseup 1\n"
                               "wait $pid\n";
    const ProcessResult run = RunScriptUnderXvfb(xvfbRun, script);
    ASSERT_EQ(run.status, 0) << run.output;

    std::ifstream in(recorded);
    ASSERT_TRUE(in) << recorded;
    std::string line;
    float highest = 0.0f, previous = 0.0f, last = 1.0f;
    bool rose = true, fell = true, reachedLimit = false, onlyY = true;
    std::vector<std::string> touches, keys;
    while (std::getline(in, line))
    {
        float x = 0, y = 0, z = 0;
        if (std::sscanf(line.c_str(), "accel %f %f %f", &x, &y, &z) == 3)
        {
            onlyY = onlyY && x == 0.0f;
            EXPECT_NEAR(x * x + y * y + z * z, 1.0f, 1e-5f) << line;
            EXPECT_LE(y, 0.3f + 1e-6f) << line;
            if (!reachedLimit)
                rose = rose && y >= previous;
            else
                fell = fell && y <= previous;
            reachedLimit = reachedLimit || y > 0.3f - 1e-6f;
            highest = std::max(highest, y);
            previous = last = y;
        }
        else if (line.rfind("touch ", 0) == 0)
            touches.push_back(line);
        else if (line.rfind("key ", 0) == 0)
            keys.push_back(line);
    }
    EXPECT_TRUE(reachedLimit) << "highest lean " << highest;
    EXPECT_TRUE(rose && fell && onlyY);
    EXPECT_EQ(last, 0.0f);
    const std::vector<std::string> expected{"touch began 1 400 100", "touch moved 1 410 120",
                                            "touch ended 1 410 120"};
    EXPECT_EQ(touches, expected);
    const std::vector<std::string> expectedKeys{"key down left", "key up left", "key down w", "key up w"};
    EXPECT_EQ(keys, expectedKeys);

    const ProcessResult replay =
        RunPlovex({"--headless", "--frames", "150", "--fixed-dt", "--size", "480x320", "--input",
                   recorded.string(), "--bundle", GameBundle()});
    EXPECT_EQ(replay.status, 0) << replay.output;
    if (!HasFailure())
        fs::remove_all(folder);
}
