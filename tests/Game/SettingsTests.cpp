// The game's settings on the real runtime: the level and achievement tables, scene numbers, the
// statistics and their bests, achievements, the sound and sensitivity settings and the reset, read
// back from the preferences file of a data folder of each test's own.
#include "tests/Game/GameDataHome.h"
#include "tests/Support/ConsoleCapture.h"
#include "tests/Support/ScriptFixtureRuntime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{
[[maybe_unused]] ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(
    new ScriptFixtureRuntime(QUELT_TEST_MANAGED_DIR, "QueltGameScripts.dll", "the game scripts",
                             "QueltGameTest", "SettingsProbe"));

std::string Call(const char* method)
{
    return ScriptFixtureRuntime::CallString(method);
}

using GameSettings = GameDataHomeTest;
} // namespace

TEST_F(GameSettings, TablesHoldTwentyOneLevelsAndEightAchievements)
{
    // Level 12 keeps its silver time below its gold; level 21 has no times; entry 0 is the default.
    EXPECT_EQ(Call("Tables"),
              "levels 22 achievements 9; -1/null/-1/-1/0/0/0/0 1/named/1/1/0/0/8/8 "
              "2/named/1/1/0/0/7/12 3/named/1/1/0/0/8.8/10.92 4/named/4/1/0/0/21.1/26.1 "
              "12/named/4/2/0/2/52/13 17/named/3/3/6/3/23/28 21/named/5/3/0/5/0/0; numbered True "
              "named True achievements True; offset 9");
}

TEST_F(GameSettings, SceneNumbersMapToLevelsAndOutOfTableScenesRaise)
{
    EXPECT_EQ(Call("SceneIndex"), "level -1 index 1 scene 10; level 3 gold 8.8; scene 30 is level 21; "
                                  "scene 31 IndexOutOfRangeException");
}

TEST_F(GameSettings, LowResolutionIsGenerationsTwoToSixAndUnknownIsAskedAgain)
{
    // The desktop reports generation 0: high resolution, and the cache stays unread.
    EXPECT_EQ(Call("HighRes"),
              "desktop True kept 0; 1:True 2:False 3:False 4:False 5:False 6:False 7:True 8:True");
}

TEST_F(GameSettings, StatisticsKeepTheirBestsAndTheBestTimeIsTheLowestAboveZero)
{
    EXPECT_EQ(Call("IntAndFloatStats"),
              "points 10 best 20; replays 0 1 2 rating 1 best 3; share 0.25 best 0.5; time best before 0 "
              "9.5->9.5/9.5 8.25->8.25/8.25 12->12/8.25 0->0/8.25; level 2 untouched 0 0");
    // Written through to the file: a fresh read finds the same values.
    ASSERT_TRUE(fs::is_regular_file(PrefsFile()));
    Reload();
    EXPECT_EQ(PlayerPrefs::GetInt("level1_landingPoints"), 10);
    EXPECT_EQ(PlayerPrefs::GetInt("levelbest1_landingPoints"), 20);
    EXPECT_EQ(PlayerPrefs::GetFloat("level1_time"), 0.0f);
    EXPECT_EQ(PlayerPrefs::GetFloat("levelbest1_time"), 8.25f);
    EXPECT_EQ(PlayerPrefs::GetInt("replays"), 2);
}

TEST_F(GameSettings, LevelStatsStoreTheSevenStatisticsAndABetterBestOnly)
{
    // The second, worse run overwrites every statistic; the bests keep the first run's (time: the lower);
    // its rating over the first run's counts one replay.
    EXPECT_EQ(Call("LevelStats"),
              "stars 1/3 goals 0/0 best 2 points 10/50 rating 1/3 time 9/7.5 share 0.25/0.75 "
              "replays 1");
    Reload();
    const char* const names[] = {"stars", "goals", "goalsDone", "landingPoints", "rating"};
    for (const char* name : names)
        EXPECT_TRUE(PlayerPrefs::HasKey(std::string("level2_") + name)) << name;
    EXPECT_EQ(PlayerPrefs::GetFloat("level2_starShare"), 0.25f);
    EXPECT_EQ(PlayerPrefs::GetFloat("levelbest2_time"), 7.5f);
}

TEST_F(GameSettings, AchievementsAreStoredOnceAndClearingUnearnsOnlyNewOnes)
{
    ConsoleCapture console;
    // 7 was earned and seen (marker cleared); 3 and 8 are new. Clearing with "also earned" keeps 7.
    EXPECT_EQ(Call("Achievements"), "after keep 00000010; earned 00100011; after clear 00000010");
    const std::string text = console.Text();
    for (const char* line : {"Achievement earned: 7", "Achievement earned: 3", "Achievement earned: 8"})
    {
        const size_t first = text.find(line);
        EXPECT_NE(first, std::string::npos) << line << "\n" << text;
        EXPECT_EQ(text.find(line, first + 1), std::string::npos) << line << " twice\n" << text;
    }
    Reload();
    EXPECT_EQ(PlayerPrefs::GetInt("achievement7"), 1);
    EXPECT_FALSE(PlayerPrefs::HasKey("achievement7_new"));
    EXPECT_FALSE(PlayerPrefs::HasKey("achievement3"));
}

TEST_F(GameSettings, ResetErasesEveryKeyAndSoundReadsOff)
{
    EXPECT_EQ(Call("SettingsAndReset"), "audio 0 sensitivity 0; set 1 3; reset 0 0 0 0 False");
    Reload();
    EXPECT_FALSE(PlayerPrefs::HasKey("audio"));
    EXPECT_FALSE(PlayerPrefs::HasKey("levelbest4_time"));
}
