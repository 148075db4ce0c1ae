// plovex plays the bundle of tests/ScriptedPlayer/services.json with a recorded input: its script reads
// the clock, the touch table and the simulated mouse, draws from a seeded generator, counts its runs in
// the preferences, loads resources by path, loads levels by index and by name, and quits the player.
#include "PlovexRun.h"
#include "tests/Support/TextSearch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// More frames than the script needs: it quits at frame 12 by itself.
constexpr int kServicesFrames = 60;

// A fresh data folder for one test's runs (the preferences live below it).
class DataFolder
{
public:
    DataFolder()
    {
        char pattern[] = "/tmp/quelt-services-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            m_Path = pattern;
    }
    ~DataFolder()
    {
        if (!m_Path.empty())
            std::system(("rm -rf '" + m_Path + "'").c_str());
    }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};

ProcessResult Play(const std::string& dataHome)
{
    return RunPlovex(QUELT_SERVICES_BUNDLE, kServicesFrames, {"--input", QUELT_SERVICES_INPUT},
                     {"XDG_DATA_HOME=" + dataHome});
}

std::vector<std::string> Lines(const ProcessResult& run)
{
    return MarkedLines(run.output, "services: ");
}

// One run shared by the tests that only read what it logged.
const DataFolder& SharedFolder()
{
    static DataFolder folder;
    return folder;
}

const ProcessResult& ServicesRun()
{
    static const ProcessResult run = Play(SharedFolder().Path());
    return run;
}
} // namespace

// The player's render loop answers the scripts' render-texture questions.
TEST(ScriptedServices, ThePlayerSupportsRenderTextures)
{
    const ProcessResult& run = ServicesRun();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(HasLine(Lines(run), "render textures supported=True format 0=True")) << run.output;
}

TEST(ScriptedServices, TimeReadsTheFixedStepAndRefusesScalesOutOfRange)
{
    const ProcessResult& run = ServicesRun();
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = Lines(run);
    EXPECT_TRUE(HasLine(lines, "time frame=4 deltaTime=33 fixedDeltaTime=20 scale=1000")) << run.output;
    // Below 0 and from 100 up the scale stays; 0.5 is taken.
    EXPECT_TRUE(HasLine(lines, "time after -1 scale=1000")) << run.output;
    EXPECT_TRUE(HasLine(lines, "time after 150 scale=1000")) << run.output;
    EXPECT_TRUE(HasLine(lines, "time after 0.5 scale=500")) << run.output;
    EXPECT_TRUE(HasLine(lines, "time maximumDeltaTime=20")) << run.output;
    size_t refusals = 0;
    for (size_t at = run.output.find("Time.timeScale is out of range. Needs to be between 0.01 and 100.");
         at != std::string::npos;
         at = run.output.find("Time.timeScale is out of range. Needs to be between 0.01 and 100.", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 2u) << run.output;
}

TEST(ScriptedServices, RecordedTouchesReachTheScriptsAndSimulateTheMouse)
{
    const ProcessResult& run = ServicesRun();
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = Lines(run);
    std::string seen;
    for (const std::string& line : lines)
        if (line.rfind("touches ", 0) == 0 || line.rfind("mouse ", 0) == 0 ||
            line.rfind("acceleration", 0) == 0)
            seen += line + "\n";
    // Screen pixels, origin at the bottom left of the 320x480 view; slots in finger order. The mouse is
    // the mean of the visible touches, held while a finger is down (button 1 too for two fingers). How
    // many samples share the event frame of the recorded one depends on the shell's timing.
    EXPECT_EQ(
        seen,
        "touches frame=3 count=1: 0/FingerPlaced/100000,280000/0,0/1\n"
        "mouse frame=3 at=100000,280000 held=True down=True up=False second=False\n"
        "touches frame=4 count=2: 0/FingerMoved/110000,260000/10000,-20000/1 "
        "1/FingerPlaced/50000,420000/0,0/1\n"
        "mouse frame=4 at=80000,340000 held=True down=False up=False second=True\n"
        "touches frame=5 count=2: 0/FingerLifted/110000,260000/0,0/1 1/FingerResting/50000,420000/0,0/1\n"
        "mouse frame=5 at=80000,340000 held=True down=False up=False second=False\n"
        "touches frame=6 count=1: 1/FingerLifted/50000,420000/0,0/1\n"
        "mouse frame=6 at=50000,420000 held=False down=False up=True second=False\n"
        "acceleration=250,-500,-750 has events=True\n"
        "touches frame=7 count=0:\n"
        "mouse frame=7 at=50000,420000 held=False down=False up=False second=False\n")
        << run.output;
}

TEST(ScriptedServices, VerticalOrientationIsPortraitAndFalseSetsLandscapeLeft)
{
    const ProcessResult& run = ServicesRun();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(HasLine(Lines(run),
                        "orientation start=1 after vertical false=3 vertical in 4=False after vertical "
                        "true=1 vertical=True"))
        << run.output;
}

TEST(ScriptedServices, SeededGeneratorGivesItsKnownValues)
{
    const ProcessResult& run = ServicesRun();
    ASSERT_EQ(run.status, 0) << run.output;
    // Seed 5: the first unit value, and the first state word is then the second one of the seed.
    EXPECT_TRUE(HasLine(Lines(run), "random seed=5 value=0.6595964 seed now=472231674")) << run.output;
}

TEST(ScriptedServices, ResourcesLoadByPathInAnyCaseAndBelowAFolder)
{
    const ProcessResult& run = ServicesRun();
    ASSERT_EQ(run.status, 0) << run.output;
    // "probes" takes its two entries, not the one of "probesextra": the marker (which as an Object also
    // gives its first component) and the script; the empty path takes every game object.
    EXPECT_TRUE(HasLine(Lines(run), "resources load=Marker component=True missing=True below probes=3 "
                                    "every game object=2"))
        << run.output;
}

TEST(ScriptedServices, UnusedAssetsAreCollectedByAnOperationThatACoroutineWaitsFor)
{
    const ProcessResult& run = ServicesRun();
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = Lines(run);
    const auto requested = std::find(lines.begin(), lines.end(), "unload requested isDone=False");
    const auto finished = std::find(lines.begin(), lines.end(),
                                    "unload finished isDone=True progress=1000 marker again=Marker");
    EXPECT_NE(requested, lines.end()) << run.output;
    EXPECT_NE(finished, lines.end()) << run.output;
    EXPECT_LT(requested, finished) << run.output;
}

// A screenshot asked for in frame 5 is written at that frame's end below the persistent data path.
TEST(ScriptedServices, AScreenshotRequestIsWrittenBelowThePersistentDataPath)
{
    const ProcessResult& run = ServicesRun();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("screen shot"), std::string::npos) << run.output;
    bool written = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(SharedFolder().Path()))
        written = written || entry.path().filename() == "frame5.png";
    EXPECT_TRUE(written);
}

TEST(ScriptedServices, LevelsLoadByIndexAndByNameAndTheScriptQuitsThePlayer)
{
    const ProcessResult& run = ServicesRun();
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = Lines(run);
    EXPECT_TRUE(HasLine(lines, "loaded level=1 loadedLevel=1 name=second count=3")) << run.output;
    EXPECT_TRUE(HasLine(lines, "loaded level=2 loadedLevel=2 name=third count=3")) << run.output;
    EXPECT_TRUE(HasLine(lines, "quitting at frame=12")) << run.output;
    // The player ends at the end of that frame, through its own quit path.
    for (const std::string& line : lines)
        EXPECT_NE(line.rfind("still running", 0), 0u) << line;
}

// The first run also finds what earlier runs killed between writing a replacement and renaming it
// left beside the file just now (no process holds them): those temporary files go, everything else in
// the folder stays.
TEST(ScriptedServices, PreferencesRoundTripAndSurviveARestart)
{
    DataFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string prefs = folder.Path() + "/quelt";
    ASSERT_TRUE(std::filesystem::create_directory(prefs));
    const std::vector<std::string> stale = {"playerprefs.txt.tmp.Ab3xY9", "playerprefs.txt.tmp.000000"};
    const std::vector<std::string> kept = {"playerprefs.txt.tmp.short", "playerprefs.txt.tmp.Ab3xY9z",
                                           "playerprefs.txt.tmp.Ab-xY9", "other.txt.tmp.Ab3xY9"};
    for (const std::string& name : stale)
        std::ofstream(prefs + "/" + name) << "half a replacement";
    for (const std::string& name : kept)
        std::ofstream(prefs + "/" + name) << "not ours";
    ASSERT_TRUE(std::filesystem::create_directory(prefs + "/playerprefs.txt.tmp.Folder"));
    const ProcessResult first = Play(folder.Path());
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_TRUE(HasLine(Lines(first), "prefs runs before=0 after=1 text=run 1")) << first.output;
    for (const std::string& name : stale)
        EXPECT_FALSE(std::filesystem::exists(prefs + "/" + name)) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(std::filesystem::exists(prefs + "/" + name)) << name;
    EXPECT_TRUE(std::filesystem::is_directory(prefs + "/playerprefs.txt.tmp.Folder"));
    const ProcessResult second = Play(folder.Path());
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_TRUE(HasLine(Lines(second), "prefs runs before=1 after=2 text=run 2")) << second.output;
}

TEST(ScriptedServices, PreferencesThatCannotBeWrittenRaiseInTheScriptAndAreKeptForTheRun)
{
    DataFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    // The preferences folder is a plain file: every write fails, whatever the permissions.
    std::ofstream(folder.Path() + "/quelt") << "not a folder";
    const ProcessResult run = Play(folder.Path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(HasLine(Lines(run), "prefs refused: Could not store preference value has=True"))
        << run.output;
    EXPECT_NE(run.output.find("PlayerPrefs: not saved"), std::string::npos) << run.output;
}
