// Race gates, the race indicator, rescue zones, victims, floaters and the small markers through
// plovex: the PiecesProbe fixture builds them at run time in the flight level and logs each case table.
#include "tests/ScriptedPlayer/PlovexRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(GamePieces, GatesCountInOrderAndDirectionZonesRescueOnceAndBodiesFloat)
{
    const fs::path dataHome = fs::path(QUELT_TEST_SCRATCH) / ("pieces-" + std::to_string(getpid()));
    fs::remove_all(dataHome);
    fs::create_directories(dataHome);
    const ProcessResult run = RunPlovex(QUELT_PIECES_BUNDLE, 900, {}, {"XDG_DATA_HOME=" + dataHome.string()});
    fs::remove_all(dataHome);
    ASSERT_EQ(run.status, 0) << run.output;
    const auto has = [&](const std::string& line) { return run.output.find(line) != std::string::npos; };
    const auto count = [&](const std::string& line)
    {
        size_t n = 0;
        for (size_t at = run.output.find(line); at != std::string::npos; at = run.output.find(line, at + 1))
            ++n;
        return n;
    };

    // The count after each crossing (velocity x, y), then each gate's colour.
    const char* const race[] = {
        // gate 2 first: nothing; then 1, 2; a gate once counted never counts again
        "race order: 0 1 2 2 2 green GG complete True",
        // direction up: vertical speed 0 is down; 0.1 up counts
        "race up at rest: 0 1 green G complete True",
        // direction right: horizontal speed 0 is right
        "race right at rest: 1 green G complete True",
        // down counts only moving down; left only moving left
        "race down and left: 0 1 1 2 green GG complete True",
        // up, or left at any vertical speed; right and down fails
        "race up or left: 0 1 2 2 green GG- complete False",
        // right, or down moving left
        "race right or down: 0 1 green G complete True",
        // an alternate on the direction's own axis never matches
        "race alternate on the same axis: 0 0 green - complete False",
        "race direction 5: 0 0 0 green - complete False",
        // two gates numbered 1: the first crossed counts, the other never does
        "race repeated number: 1 1 2 green -GG complete False",
        "race compare -1 1 0 invalid cast",
    };
    for (const char* line : race)
        EXPECT_TRUE(has(line)) << line << "\n" << run.output;
    // Gate 1's marker at (-61, 36) with angle 45; gate 2's box centre (0, 1) + (-50, 30) + (0, 9),
    // pointing up; gate 3 left; then the finish object at the arrow's place, scaled 2.
    EXPECT_TRUE(
        has("indicator gates 3 first 1 at -61,36,0 angle 45; next 1 at -50,40,0 angle 90; angle 180; "
            "done True finish True at True scale 2,2,2; no gates: done True finish True complete True"))
        << run.output;

    EXPECT_TRUE(has("Rescue zone entered by passer")) << run.output;
    EXPECT_TRUE(has("rescue passer: idle blue; entered: busy green taken count 0; later: gone gone count 1 "
                    "effects 1"))
        << run.output;
    // Leaving before the second is up calls the rescue off (blue again); another zone then counts it once.
    EXPECT_TRUE(has("rescue leaving: busy green taken; left: idle blue free; other zone: idle blue gone gone "
                    "count 2"))
        << run.output;
    EXPECT_TRUE(has("rescue overlapping: busy 1; later gone 1 idle 1 gone count 3")) << run.output;
    EXPECT_TRUE(has("victims compare 1 -1 0 invalid cast")) << run.output;

    // 3 g for 0.02 s: 29.43 x 0.02; the band's top and a floatHeight of 0 give nothing, the latter said once.
    EXPECT_TRUE(has("floating water 8.7 victim 0.589 floater 0 flat 0")) << run.output;
    EXPECT_EQ(count("Victim flat has floatHeight 0: no lift"), 1u) << run.output;

    EXPECT_TRUE(
        has("markers caster linked True hovering 0 timer True moving 1 inactive True timer 0.5 node gone "
            "sign asleep True fallen False turning True"))
        << run.output;
    EXPECT_TRUE(has("Animation tester awake")) << run.output;
    EXPECT_TRUE(has("pieces done")) << run.output;
    EXPECT_FALSE(has("Exception")) << run.output;
}
