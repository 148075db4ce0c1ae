// Bomb targets, cannons, achievement triggers and hint balloons on the real runtime: the game's
// scripts driven by the BombProbes fixture in process, each test with preferences of its own.
#include "tests/Game/GameDataHome.h"
#include "tests/Support/ScriptFixtureRuntime.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Runs a static method of QueltGameTest.BombProbes (the fixture runtime is set up by the settings tests).
std::string Call(const char* method)
{
    return ScriptFixtureRuntime::CallString("BombProbes", method);
}

using GameBombs = GameDataHomeTest;
} // namespace

TEST_F(GameBombs, HitsScoreByDistanceAndThreeCentreHitsInARowEarnTheStreak)
{
    // dx:points/message/streak/achievements 7 and 4. The radii are exclusive: 0.2 is a middle hit, 0.6
    // an outer one. The middle hit after the first centre one restarts the count, so 4 comes with the
    // third centre hit after it.
    EXPECT_EQ(Call("Accuracy"),
              "centre 1.17 radii 0.2 0.6; 0.1:20/2/1/10 0.2:10/1/0/10 -0.19:20/2/1/10 0:20/2/2/10 "
              "0.199:20/2/3/11 0.1:20/2/4/11 0.59:10/1/0/11 -0.6:5/0/0/11 5:5/0/0/11");
}

TEST_F(GameBombs, TargetsSortByAscendingX)
{
    EXPECT_EQ(Call("SortByX"), "-3 0 5 ; 1 -1 0");
}

TEST_F(GameBombs, CannonsRandomizeTheirTimesShootOnlyInRangeAndLeadTheTarget)
{
    // Random values 0.1 and 0.5: 4 s becomes 0.4, raised to 2, and the first delay 2.5. The range, 20, counts
    // from the muzzle at x 1. The craft 10 to the right moving up at 5: the shot flies at (10, 5) normalised
    // times 10.
    EXPECT_EQ(
        Call("Cannon"),
        "found True True True; times 2/2.5 3/5 2/0; range 20.9:1 21:0 30:0 null:0; shots 1 at 1 "
        "velocity 8.944,4.472; out of range shots 0; modifiers True; lost target turn 337 moving False");
}

TEST_F(GameBombs, AchievementTriggersAwardOrCountOnlyForTheCraft)
{
    // Number 9 lies outside the table: stored, then the title lookup fails (logged by the message).
    EXPECT_EQ(Call("AchievementTriggers"), "rock 0 ''; award 11 'Achievement: Daredevil' True; stars 1 "
                                           "visits 2 earned 0; outside 1 raised False");
}

TEST_F(GameBombs, BalloonsPointAtEachTargetInTurnThenThePadAndStartOverAtTheCeiling)
{
    // target x@pointer angle/height per step: left of the balloon +90, straight above 0, right -90; a
    // step that finds its target gone moves on without rising (a destroyed entry costs one more step).
    EXPECT_EQ(Call("Balloon"),
              "ceiling 45 bombs True targets 3 first -3; steps -3@90/0.01 0@90/0.01 0@0/0.02 none@0/0.02 "
              "30@0/0.02 30@-90/0.03 30@-90/0.04 30@-90/0.05; at ceiling y 1 x 2");
}
