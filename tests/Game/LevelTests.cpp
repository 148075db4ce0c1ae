// The level attributes through plovex: a bundle whose scenes hold a level object, a display controller,
// bomb targets, a victim, race gates and stars is played for six cases of the level table (the scene
// index the level screens set), and the probe in each level logs what the level made of it.
#include "tests/ScriptedPlayer/PlovexRun.h"
#include "tests/Support/TextSearch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(GameLevel, GoalsSuppliesCountsGravityWallsAndServicesFollowTheTableAndTheScene)
{
    const fs::path dataHome = fs::path(QUELT_TEST_SCRATCH) / ("level-" + std::to_string(getpid()));
    fs::remove_all(dataHome);
    fs::create_directories(dataHome);
    const ProcessResult run = RunPlovex(QUELT_LEVEL_BUNDLE, 40, {}, {"XDG_DATA_HOME=" + dataHome.string()});
    ASSERT_EQ(run.status, 0) << run.output;

    // Goal, supplies and counts come from the table's level; gravity from the scene's configured goal
    // (5: low gravity, even on level 1; level 21 under a goal-1 scene keeps normal gravity). The run's
    // star counter the first scene left at 5 is reset by every level.
    const char* const cases[] = {
        "level case 0: number 1 goal 1 configured 1 ammo 0 required 0 weapons False gravity 0,-9.81,0 stars "
        "2 "
        "counter 0 same True controller linked True",
        "level case 1: number 5 goal 2 configured 1 ammo 10 required 2 weapons True gravity 0,-9.81,0",
        "level case 2: number 9 goal 3 configured 1 ammo 10 required 1 weapons True gravity 0,-9.81,0",
        "level case 3: number 4 goal 4 configured 1 ammo 0 required 3 weapons False gravity 0,-9.81,0",
        "level case 4: number 21 goal 5 configured 1 ammo 0 required 3 weapons False gravity 0,-9.81,0",
        "level case 5: number 1 goal 1 configured 5 ammo 0 required 0 weapons False gravity 0,-3,0 stars 2 "
        "counter 0 "
        "same True",
    };
    for (const char* line : cases)
        EXPECT_TRUE(Contains(run.output, line)) << line << "\n" << run.output;
    EXPECT_TRUE(Contains(run.output, "level cases done")) << run.output;

    // Bounds (-50, 0, 100, 60), walls 10 thick, the sides and floor reaching 5 further down.
    EXPECT_TRUE(Contains(run.output,
                         "level walls Left Wall 10,85,10 at -55,27.5,0 Right Wall 10,85,10 at 55,27.5,0 "
                         "Ceiling 120,10,10 at 0,65,0 Floor 120,10,10 at 0,-10,0"))
        << run.output;
    // With sound off: a silent pause that stops the clock, a resume, messages and the clock's text.
    EXPECT_TRUE(Contains(run.output,
                         "level timer 0; paused True scale 0; resumed False scale 1; message -1: True "
                         "'-1' -1; text: 'landed'; hidden False '' -1; times 00:00.00 01:23.45 62:05.50"))
        << run.output;
    EXPECT_FALSE(Contains(run.output, "Exception")) << run.output;
    fs::remove_all(dataHome);
}

// Every level scene of the game, loaded in turn in one run of the game's test copy: the probe checks
// what the scripts need of the scene (the level object's level and goal against the table, gravity,
// the display's pictures, stars, and the gates numbered 1..n with the race arrow, the targets fewer
// than the bombs, or the floating victims with their zones), for every level.
TEST(GameLevel, EveryBuiltLevelSceneHoldsWhatItsGoalNeeds)
{
    const fs::path dataHome = fs::path(QUELT_TEST_SCRATCH) / ("scenes-" + std::to_string(getpid()));
    fs::remove_all(dataHome);
    fs::create_directories(dataHome);
    const ProcessResult run =
        RunPlovex(QUELT_GAME_COPY_BUNDLE, 400, {"--size", "960x640", "--draw-last-frame-only"},
                  {"XDG_DATA_HOME=" + dataHome.string(), "QUELT_TEST_LEVEL=scenes"});
    fs::remove_all(dataHome);
    ASSERT_EQ(run.status, 0) << run.output;
    // Level: its goal, the goal objects the level counts, its stars.
    const char* const built[] = {
        "level 1: goal 1 required 0 stars 3 ok",  "level 2: goal 1 required 0 stars 3 ok",
        "level 3: goal 1 required 0 stars 3 ok",  "level 4: goal 4 required 3 stars 3 ok",
        "level 5: goal 2 required 3 stars 3 ok",  "level 6: goal 2 required 3 stars 3 ok",
        "level 7: goal 2 required 4 stars 4 ok",  "level 13: goal 2 required 3 stars 3 ok",
        "level 14: goal 2 required 4 stars 4 ok", "level 15: goal 2 required 5 stars 6 ok",
        "level 8: goal 4 required 4 stars 3 ok",  "level 9: goal 3 required 1 stars 3 ok",
        "level 10: goal 3 required 1 stars 3 ok", "level 11: goal 3 required 1 stars 3 ok",
        "level 12: goal 4 required 5 stars 3 ok", "level 16: goal 4 required 4 stars 3 ok",
        "level 17: goal 3 required 1 stars 3 ok", "level 18: goal 3 required 1 stars 3 ok",
        "level 19: goal 3 required 1 stars 3 ok", "level 20: goal 4 required 6 stars 3 ok",
        "level 21: goal 5 required 4 stars 3 ok",
    };
    for (const char* line : built)
        EXPECT_TRUE(Contains(run.output, std::string("scene check ") + line)) << line << "\n" << run.output;
    // The check walks the whole level table: a row above for each level it logs.
    size_t checked = 0;
    for (size_t at = run.output.find("scene check level "); at != std::string::npos;
         at = run.output.find("scene check level ", at + 1))
        checked++;
    EXPECT_EQ(checked, std::size(built)) << run.output;
    EXPECT_TRUE(Contains(run.output, "scene check done")) << run.output;
    EXPECT_FALSE(Contains(run.output, "Exception")) << run.output;
}
