// The game's settings on the real runtime: the level and achievement tables, scene numbers, the
// statistics and their bests, achievements, the sound and sensitivity settings and the reset, read
// back from the preferences file of a data folder of each test's own.
#include "tests/Game/GameDataHome.h"
#include "tests/Support/ConsoleCapture.h"
#include "tests/Support/ScriptFixtureRuntime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// A saved number outside its range (damaged or edited data) is clamped where the game reads it: the
// last level to the level table (2147483647 made the selection's "last + 1" overflow), the group to
// 1..3 (-7 locked level 1), the sound and the sensitivity to their choices, the statistics to what a
// landing can score, a time to 0..a day; each key is told in one line however often it is read, and a
// counter counts on without overflowing.
TEST_F(GameSettings, StoredNumbersOutOfRangeAreClampedWhereReadWithOneLineEach)
{
    ConsoleCapture console;
    const std::string clamped =
        "last 21 group 1 audio 1 sensitivity 0 menu 21 return 10 rating 3 points 50 stars 0 time 0 86400 "
        "share 1; ";
    EXPECT_EQ(Call("ClampedReads"), clamped + clamped + "counted 1000001; in range 20 0 absent 0");
    const std::string text = console.Text();
    const struct
    {
        const char* key;
        const char* line;
    } lines[] = {
        {"lastLevel", "Saved value lastLevel 2147483647 is outside its range 0..21: 21 is used"},
        {"levelGroup", "Saved value levelGroup -7 is outside its range 1..3: 1 is used"},
        {"audio", "Saved value audio 5 is outside its range 0..1: 1 is used"},
        {"sensitivity", "Saved value sensitivity -1 is outside its range 0..3: 0 is used"},
        {"levelMenu", "Saved value levelMenu 99 is outside its range 1..21: 21 is used"},
        {"returnScene", "Saved value returnScene 3 is outside its range 10..30: 10 is used"},
        {"level1_rating", "Saved value level1_rating 9 is outside its range 0..3: 3 is used"},
        {"levelbest1_landingPoints",
         "Saved value levelbest1_landingPoints 2147483647 is outside its range 0..50"},
        {"level1_stars", "Saved value level1_stars -3 is outside its range 0..1000000: 0 is used"},
        {"levelbest1_time", "Saved value levelbest1_time -2.5 is outside its range 0..86400: 0 is used"},
        {"level2_time", "Saved value level2_time "},
        {"levelbest1_starShare", "Saved value levelbest1_starShare 1.5 is outside its range 0..1: 1 is used"},
        {"runStars", "Saved value runStars 2147483647 is outside its range 0..1000000: 1000000 is used"},
    };
    size_t count = 0;
    for (size_t at = text.find("Saved value "); at != std::string::npos;
         at = text.find("Saved value ", at + 1))
        ++count;
    EXPECT_EQ(count, std::size(lines)) << text;
    for (const auto& line : lines)
    {
        const size_t first = text.find(line.line);
        EXPECT_NE(first, std::string::npos) << line.key << "\n" << text;
        EXPECT_EQ(text.find(line.line, first + 1), std::string::npos) << line.key << " twice\n" << text;
    }
}

// With the preferences unwritable ("quelt" a plain file in the data folder) nothing the game stores
// throws: the values are kept for the run, read back as stored, and the failure is told once by the
// engine and once by the game, however many values were stored.
TEST_F(GameSettings, AnUnwritableStoreKeepsTheRunsValuesAndSaysSoOnce)
{
    fs::remove_all(m_DataHome / "quelt");
    std::ofstream(m_DataHome / "quelt") << "not a folder";
    Reload();
    ConsoleCapture console;
    EXPECT_EQ(Call("UnwritableSaves"), "points 50 time 6.5 achievement True audio 1 stars 2 last 1");
    const std::string text = console.Text();
    EXPECT_EQ(text.find("Exception"), std::string::npos) << text;
    for (const char* line : {"PlayerPrefs: not saved", "The game's progress could not be saved"})
    {
        const size_t first = text.find(line);
        EXPECT_NE(first, std::string::npos) << line << "\n" << text;
        EXPECT_EQ(text.find(line, first + 1), std::string::npos) << line << " twice\n" << text;
    }
    EXPECT_TRUE(fs::is_regular_file(m_DataHome / "quelt"));
}
