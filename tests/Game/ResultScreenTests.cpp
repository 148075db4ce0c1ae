// The level selection, result, death, settings and achievements screens on the real runtime: each
// screen is added to a game object (the engine sends its Awake) and its steps that need no GUI pass
// are driven by the ResultProbes fixture; the preferences are read back from each test's own file.
// GUI calls outside a GUI pass raise, so the pages themselves are left to the plovex runs.
#include "tests/Game/GameDataHome.h"
#include "tests/Support/ConsoleCapture.h"
#include "tests/Support/ScriptFixtureRuntime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Runs a static method of QueltGameTest.ResultProbes (the fixture runtime is set up by the settings tests).
std::string Call(const char* method)
{
    return ScriptFixtureRuntime::CallString("ResultProbes", method);
}

// The last-level key's text (PrefKeys.LastLevel).
constexpr const char* kLastLevelKey = "lastLevel";

using ResultScreens = GameDataHomeTest;
} // namespace

TEST_F(ResultScreens, LevelSelectionOpensAfterTheLastFinishedLevelAndCreatesTheGroupValue)
{
    // By the stored last level (none, or a value): the level after it, at least 1 and at most 21.
    EXPECT_EQ(Call("SelectLevelStart"),
              "none:1 0:1 -3:1 1:2 4:5 20:21 21:21 30:21 ; no group key: 1 stored True 1; "
              "group 3: 3");
}

TEST_F(ResultScreens, LevelSelectionClampsAtBothEndsAndWritesTheLevelMenuKeyOnlyThere)
{
    EXPECT_EQ(Call("SelectLevelStepping"), "1 prev->1 key 1; 2 prev->1 key -; 20 next->21 key 21; "
                                           "21 next->21 key 21; 5 next->6 key -; ");
}

TEST_F(ResultScreens, LevelsOfAClosedGroupOrNotBuiltYetAreLockedAndPlayDoesNotStartThem)
{
    // level=chosen level after play; L marks a locked level.
    EXPECT_EQ(Call("SelectLevelLocks"), "group 1: 1=1 4=4 5L=0 12L=0 13L=0 21L=0; "
                                        "group 2: 1=1 4=4 5=5 12=12 13L=0 21L=0; "
                                        "group 3: 1=1 4=4 5=5 12=12 13=13 21=21; "
                                        "built 1-3: 1=1 4L=0 5L=0 12L=0 13L=0 21L=0; ");
}

TEST_F(ResultScreens, ResultScreenAwardsThePerfectRunAndShowsNewAchievementsHighestFirst)
{
    // Earned flags per achievement 1..8: N earned with its new marker, 1 earned and seen. Level 3's gold
    // time is 8.8: equal is perfect, 8.81 is not; 0.9 of the stars or 20 points are not either.
    EXPECT_EQ(Call("WinAchievements"),
              "perfect: last 3 new [38] at 1 earned 00N0000N; again: last 3 new [] at -1 earned 00000001; "
              "slow: last 3 new [] at -1 earned 00000000; stars: last 3 new [] at -1 earned 00000000; "
              "points: last 3 new [] at -1 earned 00000000; several: last 7 new [146] at 2 earned N10N0N00");
    // 8 is shown before 3, each dismissal readies the next jingle; leaving from the game-finished
    // window clears the markers but keeps the achievements, the group-locked window keeps both.
    EXPECT_EQ(Call("WinDismissals"), "8 jingle False 3 jingle False at -1; locked window keeps 00N0000N; "
                                     "finished window clears 00100001");
    Reload();
    EXPECT_EQ(PlayerPrefs::GetInt(kLastLevelKey), 3);
}

TEST_F(ResultScreens, GroupProgressionOpensTheNextGroupWhenEveryLevelOfTheLastHasATime)
{
    ConsoleCapture console;
    EXPECT_EQ(Call("WinProgression"),
              "1 all: key 2 unlocked 2 new True finished False finishedKey False; "
              "1 gap: key 1 unlocked 1 new False finished False finishedKey False; "
              "2 all: key 3 unlocked 3 new True finished False finishedKey False; "
              "2 gap: key 2 unlocked 2 new False finished False finishedKey False; "
              "3 all: key 3 unlocked 3 new False finished True finishedKey True; "
              "3 shown: key 3 unlocked 3 new False finished False finishedKey True; "
              "3 gap: key 3 unlocked 3 new False finished False finishedKey False; "
              "none: key 1 unlocked 0 new False finished False finishedKey False; "
              // A stored value outside 1..3 is read clamped: 0 and -1 as 1, 4 as 3.
              "0: key 2 unlocked 2 new True finished False finishedKey False; "
              "4: key 3 unlocked 3 new False finished True finishedKey True; "
              "-1: key 2 unlocked 2 new True finished False finishedKey False; second False");
    EXPECT_NE(console.Text().find("All level groups are open: 3"), std::string::npos) << console.Text();
    // Levels 1..4 and 6 timed, level 7 with a negative time.
    EXPECT_EQ(Call("CheckLicense"),
              "1-4:True 2-3:True 4-4:True 1-5:False 5-1:False 4-3:False 6-6:True 6-7:False 0-4:False ");
}

TEST_F(ResultScreens, NextLevelIntoAClosedGroupKeepsTheSceneAndShowsTheLockedWindow)
{
    EXPECT_EQ(
        Call("WinButtons"),
        "next from 4 group 1: scene 13 chosen 0 locked True; next from 4 group 2: scene 14 chosen 5 locked "
        "False; next from 3 group 1: scene 13 chosen 4 locked False; next from 12 group 2: scene 21 chosen 0 "
        "locked True; next from 12 group 3: scene 22 chosen 13 locked False; next from 20 group 3: scene 30 "
        "chosen 21 locked False; retry 6: chosen 6 scene 15");
}

TEST_F(ResultScreens, DeathScreenTakesBackTheAchievementsStillMarkedNew)
{
    // 2 and 7 earned and seen, 3 and 8 earned in the failed run.
    EXPECT_EQ(Call("LoseArrival"), "before 01N0001N after 01000010; retry chosen 5");
    Reload();
    EXPECT_FALSE(PlayerPrefs::HasKey("achievement3"));
    EXPECT_FALSE(PlayerPrefs::HasKey("achievement8_new"));
    EXPECT_EQ(PlayerPrefs::GetInt("achievement7"), 1);
    // Message lengths per cause: none for 0 and unknown causes; cause 5 differs on a rescue level.
    EXPECT_EQ(Call("DeathMessages"),
              "0:0 1:37 2:29 3:26 4:41 5:20 6:0 7:55 8:0 ; rescue differs True; distinct 7");
}

TEST_F(ResultScreens, SettingsStoreSensitivityTwoOnTheFirstPassAndTheResetErasesEverything)
{
    EXPECT_EQ(Call("SettingsSensitivity"), "first 0 stored 2 second 2 kept 3 3");
    EXPECT_EQ(Call("SettingsReset"), "popup 2 audio 0 sensitivity 0 best 0 achievement False group False");
    Reload();
    EXPECT_FALSE(PlayerPrefs::HasKey("audio"));
    EXPECT_FALSE(PlayerPrefs::HasKey("levelbest2_landingPoints"));
    EXPECT_FALSE(PlayerPrefs::HasKey(kLastLevelKey));
}

TEST_F(ResultScreens, AchievementsScreenMarksTheEarnedOnesWhenItAwakes)
{
    // 1 and 8 earned and seen, 4 new: all three count as earned.
    EXPECT_EQ(Call("AchievementsEarned"), "10010001 after reset 00000000 shown 0");
}
