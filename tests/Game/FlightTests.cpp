// The craft through plovex: a small level with the launch platform, a crash wall on the left, the
// following camera and the velocity watchers, flown by flight-input.txt (sound off). The probe logs
// the craft's state every frame; the death scene's probe logs the cause and then plays a level whose
// tank is empty.
#include "tests/ScriptedPlayer/PlovexRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// The searched flight's length; it takes no star, so the counter stays as the level reset it.
constexpr int kLevelOneFrames = 520;
const char* const kLevelOneStars = "i runStars 0";

// One logged frame: "flight N pos X,Y roll R vel VX,VY fuel F parked B walking B timer T|stopped
// message M gravity G cause C dead B paused B scale S camera X,Y,Z shield X thrust B flames B|none".
struct Frame
{
    float x = 0, y = 0, roll = 0, vx = 0, vy = 0, fuel = 0, gravity = 0, cameraX = 0, cameraY = 0,
          cameraZ = 0, shield = 0;
    std::string parked, timer, message, dead, paused, flames;
    int cause = -1;
};

std::map<int, Frame> ParseFrames(const std::string& output)
{
    std::map<int, Frame> frames;
    std::istringstream lines(output);
    std::string line, word;
    while (std::getline(lines, line))
    {
        if (line.rfind("flight ", 0) != 0)
            continue;
        std::istringstream in(line);
        Frame f;
        int number = 0;
        char comma;
        std::string walking, scale, thrust;
        in >> word >> number >> word >> f.x >> comma >> f.y >> word >> f.roll >> word >> f.vx >> comma >>
            f.vy >> word >> f.fuel >> word >> f.parked >> word >> walking >> word >> f.timer >> word >>
            f.message >> word >> f.gravity >> word >> f.cause >> word >> f.dead >> word >> f.paused >> word >>
            scale >> word >> f.cameraX >> comma >> f.cameraY >> comma >> f.cameraZ >> word >> f.shield >>
            word >> thrust >> word >> f.flames;
        if (in)
            frames[number] = f;
    }
    return frames;
}

int FrameOf(const std::string& output, const std::string& marker)
{
    const size_t at = output.find(marker);
    const size_t next = at == std::string::npos ? at : output.find("\nflight ", at);
    return next == std::string::npos ? -1 : std::atoi(output.c_str() + next + 8);
}
} // namespace

TEST(GameFlight, TheCraftLaunchesThrustsLeansPausesCrashesAndFallsWithAnEmptyTank)
{
    const fs::path dataHome = fs::path(QUELT_TEST_SCRATCH) / ("flight-" + std::to_string(getpid()));
    fs::remove_all(dataHome);
    fs::create_directories(dataHome);
    const ProcessResult run =
        RunPlovex(QUELT_FLIGHT_BUNDLE, 400, {"--size", "480x320", "--input", QUELT_FLIGHT_INPUT},
                  {"XDG_DATA_HOME=" + dataHome.string()});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::map<int, Frame> frames = ParseFrames(run.output);
    ASSERT_GT(frames.size(), 150u) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;

    // Parked from spawn until the first touch of the launch platform, which starts the timer.
    const int launched = FrameOf(run.output, "Craft touched Launch");
    ASSERT_GT(launched, 2) << run.output;
    for (const auto& [number, f] : frames)
    {
        if (number >= launched)
            break;
        EXPECT_EQ(f.parked, "True") << number;
        EXPECT_EQ(f.timer, "stopped") << number;
        EXPECT_EQ(f.roll, 0.0f) << number;
    }
    EXPECT_EQ(frames.at(launched).parked, "False");
    EXPECT_NE(frames.at(launched).timer, "stopped");

    // Thrust from frame 26 to 55 less the paused frames: 12 fuel units a second, 1/30 s a frame; drag
    // holds the climb near 9 units a second.
    EXPECT_NEAR(frames.at(55).fuel, 300.0f - 12.0f * 25.0f / 30.0f, 0.01f);
    // The flame emitter under the craft emits while it thrusts, and not before or after.
    EXPECT_EQ(frames.at(launched).flames, "False");
    EXPECT_EQ(frames.at(30).flames, "True");
    EXPECT_EQ(frames.at(58).flames, "False");
    float fastest = 0;
    for (int n = 26; n <= 55; ++n)
        fastest = std::max(fastest, frames.at(n).vy);
    EXPECT_GT(frames.at(55).y, 7.0f);
    EXPECT_LT(fastest, 13.0f);

    // Three fingers pause the level at frame 40: the craft stops and no fuel burns until the resume.
    for (int n = 40; n <= 44; ++n)
    {
        EXPECT_EQ(frames.at(n).paused, "True") << n;
        EXPECT_EQ(frames.at(n).y, frames.at(40).y) << n;
        EXPECT_EQ(frames.at(n).fuel, frames.at(39).fuel) << n;
    }
    EXPECT_EQ(frames.at(45).paused, "False");

    // A lean of 0.2 g rolls the craft towards 44 degrees; thrusting it then drifts left. The camera
    // follows from 90 units (the craft's attributes) and keeps the view's bottom on the bounds (-10):
    // half the view's height at 90 units and 54 degrees is 45.86.
    EXPECT_NEAR(frames.at(100).roll, 44.0f, 0.1f);
    EXPECT_LT(frames.at(100).vx, -4.0f);
    EXPECT_NEAR(frames.at(100).cameraZ, -90.0f, 0.05f);
    EXPECT_NEAR(frames.at(100).cameraY, -10.0f + 90.0f * std::tan(27.0f * 3.14159265f / 180.0f), 0.05f);
    EXPECT_LT(frames.at(100).cameraX, -4.0f);
    for (const auto& entry : frames)
        EXPECT_EQ(entry.second.shield, 3000.0f) << entry.first; // never falling faster than 14

    // The crash wall: cause 2, message 9, the craft out of sight, the camera still, and the death
    // screen one second later.
    const int crashed = FrameOf(run.output, "Craft crashed");
    ASSERT_GT(crashed, 100) << run.output;
    const Frame& crash = frames.at(crashed);
    EXPECT_EQ(crash.cause, 2);
    EXPECT_EQ(crash.dead, "True");
    EXPECT_EQ(crash.message, "9"); // without message pictures the number shows as its text
    EXPECT_LT(crash.x, -4999.0f);
    EXPECT_EQ(frames.at(crashed + 20).cameraX, frames.at(crashed).cameraX);
    const int firstDeath = FrameOf(run.output, "death scene 1 cause 2 dead True");
    ASSERT_GT(firstDeath, 0) << run.output;
    EXPECT_NEAR(firstDeath - crashed, 31, 2);

    // The empty tank: from the launch contact on, gravity -20 and cause 1; with sound off the fall
    // ends by its time over the fall sound's length (1 s): the camera stops after 0.2 s, the death
    // screen loads after 0.4 s.
    const int emptyLaunch =
        FrameOf(run.output.substr(run.output.find("death scene 1")), "Craft touched Launch");
    ASSERT_GT(emptyLaunch, firstDeath) << run.output;
    const Frame& falling = frames.at(emptyLaunch);
    EXPECT_EQ(falling.gravity, -20.0f);
    EXPECT_EQ(falling.cause, 1);
    EXPECT_EQ(falling.dead, "False");
    EXPECT_EQ(frames.at(emptyLaunch + 8).dead, "True");
    EXPECT_EQ(frames.at(emptyLaunch + 12).cameraY, frames.at(emptyLaunch + 8).cameraY);
    EXPECT_NE(run.output.find("death scene 2 cause 1 dead True gravity -20"), std::string::npos)
        << run.output;
    fs::remove_all(dataHome);
}

// Level 1 of the game's own data (a test copy whose scene 0 starts it and whose level carries the
// probe), flown by level1-input.txt, which search_flight.py found against these same runs: the craft
// leaves the launch platform, clears the ridge and ends above the pad, upright and alive; the run's
// star counter in the preferences is the level's reset one.
TEST(GameFlight, LevelOneIsFlownFromTheLaunchPlatformOverTheRidgeToAboveThePad)
{
    const fs::path dataHome = fs::path(QUELT_TEST_SCRATCH) / ("level1-" + std::to_string(getpid()));
    fs::remove_all(dataHome);
    fs::create_directories(dataHome);
    const ProcessResult run = RunPlovex(QUELT_GAME_COPY_BUNDLE, kLevelOneFrames,
                                        {"--size", "960x640", "--input", QUELT_LEVEL1_INPUT},
                                        {"XDG_DATA_HOME=" + dataHome.string()});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    const std::map<int, Frame> frames = ParseFrames(run.output);
    ASSERT_FALSE(frames.empty()) << run.output;
    const int launched = FrameOf(run.output, "Craft touched Launch");
    ASSERT_GT(launched, 0) << run.output;
    EXPECT_NE(frames.at(launched).timer, "stopped");

    // The ridge stands from x 45 to 55 and 30 high; the craft is 3 tall.
    bool cleared = false;
    for (const auto& entry : frames)
    {
        const Frame& f = entry.second;
        cleared = cleared || (f.x > 56.0f && f.y > 31.5f);
        EXPECT_EQ(f.cause, 0) << entry.first;
        EXPECT_EQ(f.dead, "False") << entry.first;
    }
    EXPECT_TRUE(cleared);
    // Above the pad (x 95 to 105, top at 2), upright, with fuel left.
    const Frame& last = frames.rbegin()->second;
    EXPECT_GT(last.x, 96.0f);
    EXPECT_LT(last.x, 104.0f);
    EXPECT_GT(last.y, 10.0f);
    EXPECT_LT(std::abs(last.roll), 5.0f);
    EXPECT_GT(last.fuel, 150.0f);

    std::ifstream prefs(dataHome / "quelt" / "playerprefs.txt");
    std::stringstream text;
    text << prefs.rdbuf();
    EXPECT_NE(text.str().find(kLevelOneStars), std::string::npos) << text.str();
    fs::remove_all(dataHome);
}
