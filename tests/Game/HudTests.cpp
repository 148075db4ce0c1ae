// The in-level display and the landing on the real runtime: the game's scripts driven by the
// HudProbe fixture in process.
#include "tests/ScriptedPlayer/PlovexRun.h"
#include "tests/Support/ScriptFixtureRuntime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Runs a static method of QueltGameTest.HudProbe (the fixture runtime is set up by the settings tests).
std::string CallHud(const char* method)
{
    return ScriptFixtureRuntime::CallString("HudProbe", method);
}
} // namespace

TEST(GameHud, KeyboardAutorotationSwitchesAreOnePerOrientation)
{
    EXPECT_EQ(CallHud("KeyboardAutorotation"), "start 1111 p 0111 u 1011 l 1101 r 1110 all 0000 back 1111");
}

// The landing check through plovex: the craft dropped onto the pad five times (soft, hard, tilted, a
// bomb level with a target left and no bombs, tilted at exactly the speed limit), with the display's
// digit pictures in the first drop.
TEST(GameHud, TouchDownsAreJudgedScoredStoredAndEndTheLevel)
{
    const fs::path dataHome = fs::path(QUELT_TEST_SCRATCH) / ("landing-" + std::to_string(getpid()));
    fs::remove_all(dataHome);
    fs::create_directories(dataHome);
    const ProcessResult run =
        RunPlovex(QUELT_LANDING_BUNDLE, 600, {"--size", "960x640", "--draw-last-frame-only"},
                  {"XDG_DATA_HOME=" + dataHome.string()});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    const auto has = [&](const std::string& line) { return run.output.find(line) != std::string::npos; };
    // Points at |dx| 0, 0.19, 0.2, 0.2, 0.59, 0.6, 0.6, 5; ratings for (4 of 4 stars, 50 / 20 / 10) and
    // (3 of 4, 50 / 20); upright at q.z 0, 0.399, 0.4, -0.4, -0.399, 0.7; gauge frames at fuel 300,
    // 299, 263, 262, 37, 1, 0, -5 of 300; digit pictures of 0, 7, 42, 99, 100, 150 (above 99: 99).
    EXPECT_TRUE(
        has("judge points 50 50 20 20 20 10 10 10; scores 32111; upright 1 1 0 0 1 0; frames 0 1 1 2 8 8 8 "
            "8; digits 00 07 42 99 99 99; clock 01:15.45"))
        << run.output;
    // 3/12 left-aligned at 100 ends at 100 + 1.5 s; 0/0 right-aligned at W - 20 starts at W - 20 - 1.5 s.
    EXPECT_TRUE(has("numbers s 60 left 190 right 530 width 640")) << run.output;
    // The soft drop (checker at -10.99) is accepted: stored, the return scene kept, the result scene.
    EXPECT_TRUE(has("result scene 7 stars 0 points 10 rating 1 time 0.00 return 10 bullseye True"))
        << run.output;
    EXPECT_TRUE(has("death 1 cause 3")) << run.output; // dropped from high up
    EXPECT_TRUE(has("death 2 cause 4")) << run.output; // tilted
    EXPECT_TRUE(has("landing start scene 4 goal 2 required 1 ammo 0")) << run.output;
    EXPECT_TRUE(has("death 3 cause 7")) << run.output; // a target left, no bombs
    EXPECT_TRUE(has("death 4 cause 3")) << run.output; // tilted at exactly -11.0: the speed comes first
    EXPECT_TRUE(has("landing check done")) << run.output;
}
