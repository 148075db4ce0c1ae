// plovex plays the bundle of tests/ScriptedPlayer/levels.json: a script that survives level loads asks
// for levels that are not in the build, loads level 1 asynchronously and waits for it in its Start
// coroutine (a second coroutine yields the same operation), then loads level 1 again additively.
#include "PlovexRun.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// An upper bound (the loader's frames last 10 ms each while its load runs): the probe quits once its
// last step ran, so a slow machine only takes longer.
constexpr int kLevelsFrames = 6000;

const ProcessResult& LevelsRun()
{
    static const ProcessResult run = RunPlovex(QUELT_LEVELS_BUNDLE, kLevelsFrames);
    return run;
}

std::vector<std::string> LoaderLines()
{
    return MarkedLines(LevelsRun().output, "loader: ");
}

// The position of the line, or the line count when it is missing.
size_t IndexOf(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

// The first line that begins with `start`, or the line count.
size_t IndexOfStart(const std::vector<std::string>& lines, const std::string& start)
{
    return static_cast<size_t>(std::find_if(lines.begin(), lines.end(),
                                            [&](const std::string& line)
                                            { return line.rfind(start, 0) == 0; }) -
                               lines.begin());
}

// Whether level 1's script has been awoken by then is up to the loading, not to the wait.
const char* const kResumed = "resumed isDone=True progress=1000m arrivals=";

const char* const kNotInBuild = "couldn't be loaded because it has not been added to the build settings.\n"
                                "To add a level to the build settings use the menu File->Build Settings...";
} // namespace

TEST(ScriptedLevels, LevelsOutsideTheBuildAreLoggedAndTheAsynchronousFormsAnswerNull)
{
    const ProcessResult& run = LevelsRun();
    ASSERT_EQ(run.status, 0) << run.output;
    // By name the index is -1; by index the name is empty. LoadLevel("nowhere") and
    // LoadLevelAdditiveAsync("nowhere") log the first line each.
    const std::string byName = std::string("Level 'nowhere' (-1) ") + kNotInBuild;
    const size_t first = run.output.find(byName);
    ASSERT_NE(first, std::string::npos) << run.output;
    EXPECT_NE(run.output.find(byName, first + 1), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(std::string("Level '' (9) ") + kNotInBuild), std::string::npos) << run.output;

    const std::vector<std::string> lines = LoaderLines();
    EXPECT_LT(IndexOf(lines, "missing async by index is null=True"), lines.size()) << run.output;
    EXPECT_LT(IndexOf(lines, "missing additive by name is null=True"), lines.size()) << run.output;
}

TEST(ScriptedLevels, CoroutineWaitingOnTheLoadResumesOnceTheNewLevelIsInPlace)
{
    const ProcessResult& run = LevelsRun();
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = LoaderLines();
    const size_t requested = IndexOf(lines, "requested isDone=False");
    const size_t doomed = IndexOf(lines, "doomed OnDestroy");
    const size_t wasLoaded = IndexOf(lines, "OnLevelWasLoaded 1");
    const size_t resumed = IndexOfStart(lines, kResumed);
    ASSERT_LT(resumed, lines.size()) << run.output;
    // The first level's objects go, the survivor hears of the new level, then its coroutine resumes.
    EXPECT_LT(requested, doomed) << run.output;
    EXPECT_LT(doomed, wasLoaded) << run.output;
    EXPECT_LT(wasLoaded, resumed) << run.output;
    EXPECT_EQ(IndexOfStart(std::vector<std::string>(lines.begin() + resumed + 1, lines.end()), kResumed),
              lines.size() - resumed - 1)
        << "resumed once";
    // The survivor lives on to the end of the run.
    EXPECT_EQ(IndexOf(lines, "OnDestroy"), lines.size() - 1) << run.output;
}

// The level load runs its after-load steps in the real player: its full collections of the script
// runtime (the unused-asset collection's and the after-load one) free garbage that a nursery
// collection would keep; without them all 64 objects would still be alive.
TEST(ScriptedLevels, LevelLoadCollectsTheScriptRuntimesOldGarbage)
{
    const ProcessResult& run = LevelsRun();
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = LoaderLines();
    const size_t at = IndexOfStart(lines, "old garbage alive=");
    ASSERT_LT(at, lines.size()) << run.output;
    const int alive = std::atoi(lines[at].c_str() + std::string("old garbage alive=").size());
    // Conservative stack scanning may keep one or two; a load without collection keeps all.
    EXPECT_LT(alive, 8) << lines[at];
}

// A keyboard open when the level load starts is closed by it, done with its own text.
TEST(ScriptedLevels, LevelLoadClosesTheOpenKeyboard)
{
    const std::vector<std::string> lines = LoaderLines();
    EXPECT_LT(IndexOf(lines, "keyboard after load active=False done=True text=kept"), lines.size())
        << LevelsRun().output;
}

TEST(ScriptedLevels, SecondCoroutineYieldingTheLoadIsRefusedAndGoesOnTheNextFrame)
{
    const ProcessResult& run = LevelsRun();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(
        run.output.find("This asynchronous operation is already being yielded from another coroutine. An "
                        "asynchronous operation can only be yielded once."),
        std::string::npos)
        << run.output;
    const std::vector<std::string> lines = LoaderLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "second waiter resumed"), 1) << run.output;
}

TEST(ScriptedLevels, SynchronousAdditiveLoadByNameAddsTheLevelAgainWithinAFrame)
{
    const ProcessResult& run = LevelsRun();
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = LoaderLines();
    const size_t resumed = IndexOfStart(lines, kResumed);
    const size_t second = IndexOf(lines, "arrival Awake 2");
    const size_t after = IndexOf(lines, "after additive arrivals=2");
    ASSERT_LT(after, lines.size()) << run.output;
    EXPECT_LT(resumed, second);
    EXPECT_LT(second, after);
    // An additive load tells nobody that a level was loaded.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "OnLevelWasLoaded 1"), 1) << run.output;
}
