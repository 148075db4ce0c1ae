// The menu screens' logic on the real runtime: medal grading, the goal texts of the loading page, the
// one-time halving of the shared sizes, the touch list's rows, drag and flick (also over steps of no
// time), the credits' scrolling, the instruction pages and the main menu's start-up, driven by the
// ScreenProbes fixture in process.
#include "tests/Game/GameDataHome.h"
#include "tests/Support/ConsoleCapture.h"
#include "tests/Support/ScriptFixtureRuntime.h"
#include "tests/Support/TextSearch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Runs a static method of QueltGameTest.ScreenProbes (the fixture runtime is set up by the settings tests).
std::string CallScreens(const char* method)
{
    return ScriptFixtureRuntime::CallString("ScreenProbes", method);
}

using MenuScreens = GameDataHomeTest;
} // namespace

TEST_F(MenuScreens, MedalGradingFollowsTheLevelsTimesAndTheThresholds)
{
    // Perfect at exactly gold; a time above gold breaks it; 0.8 is the third grade, 0.81 the second;
    // 20 points the second landing grade and 10 the third; 0.7f captions as 69; a zero time is gold.
    EXPECT_EQ(CallScreens("MedalGrading"), "9(00:08.00) | 6(100% stars) 1(00:08.01) 8(Bullseye landing) | "
                                           "0(80% stars) 4(00:09.00) 5(Good landing) | "
                                           "3(81% stars) 1(00:11.00) 2(Rough landing) | "
                                           "0(69% stars) 7(00:08.80) 2(Rough landing) | "
                                           "0(50% stars) 7(00:00.00) 8(Bullseye landing)");
}

TEST_F(MenuScreens, LoadingPageHasAGoalTextForTheFourGoalsOnly)
{
    EXPECT_EQ(CallScreens("GoalTexts"), "0:empty 1:text 2:text 3:text 4:text 5:empty 6:empty distinct True");
}

TEST_F(MenuScreens, LowResolutionHalvesTheSharedSizesOnce)
{
    EXPECT_EQ(CallScreens("Halving"),
              "initial 160x80 title 512x128 picture 360x256 medal 150 preview 256 pending True; "
              "low 80x40 title 256x64 picture 180x128 medal 75 preview 128 pending False; "
              "again 80x40 title 256x64 picture 180x128 medal 75 preview 128 pending False; "
              "high 160x80 title 512x128 picture 360x256 medal 150 preview 256 pending False");
}

TEST_F(MenuScreens, TouchListMapsTouchesToRows)
{
    // The list starts 50 pixels below the screen's top (window 30 + list 20), rows 50 high, 10 rows.
    EXPECT_EQ(CallScreens("RowUnderTouch"), "top 0 above 0 row3 3 last 9 below 10 scrolled 2");
}

TEST_F(MenuScreens, TouchListDragsFlicksCoastsAndReportsStillTaps)
{
    ConsoleCapture console;
    // Flick 25 px over 0.1 s: 250, coasting 225, 200, 175, 150, 125 and then at rest; a slow release
    // leaves it at rest; a still tap is reported and starts nothing; a moved tap is not reported; a
    // touch-down stops a coast; two fingers clear the selection and the coast goes on.
    EXPECT_EQ(CallScreens("TouchScrolling"),
              "down row 0 speed 0 time 0 y 0; moved row -1 speed 0 time 0 y 20; flick row -1 speed 250 time "
              "1 y 20; "
              "coast 225,200,175,150,125,0 then 0; slow row -1 speed 0 time 2.1 y 68.75 after 68.75; "
              "tap row 2 speed 0 time 2.1 y 0; moved tap row -1 speed 0 time 4.1 y 5; cancelled -1 speed 0; "
              "two fingers row -1 y -31 speed -400");
    const std::string text = console.Text();
    EXPECT_EQ(Occurrences(text, "Tapped row 2"), 1u) << text;
    EXPECT_EQ(Occurrences(text, "Tapped row"), 1u) << text;
}

TEST_F(MenuScreens, TouchListAndCreditsTakeNoSpeedFromAStepOfNoTime)
{
    // 30 px over 0 s once gave the speed of an infinity cast to int (-2147483648), and the list flew off.
    EXPECT_EQ(CallScreens("ZeroTimeSteps"), "list row -1 speed 0 time 1 y 20 then y 20; coast without time "
                                            "speed 250 y 20; credits speed 250 time 1.5 y 0");
}

TEST_F(MenuScreens, CreditsKeepCoastingThroughATouchAndSmallGapsOnLowResolution)
{
    EXPECT_EQ(CallScreens("CreditsScrolling"),
              "down speed 250 slow release speed 250 time 1.2 y 4 coast y 24; gap low 8 high 15");
}

TEST_F(MenuScreens, InstructionPagesWrapAtBothEnds)
{
    EXPECT_EQ(CallScreens("InstructionPages"),
              "pages 6: 0/-1 1/0 2/1 3/1 4/2 5/3; previous from first 5 next from last 0 two on 2");
}

TEST_F(MenuScreens, MainMenuTurnsSoundOnAtFirstLaunchAndAfterAReset)
{
    EXPECT_EQ(CallScreens("MainMenuStartUp"), "before False first 1 off stays 0 after reset 1; "
                                              "low 192x48 shared 160 pending True high 384x96");
}
