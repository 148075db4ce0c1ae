// The craft through plovex: a small level with the launch platform, a crash wall on the left, the
// following camera and the velocity watchers, flown by flight-input.txt (sound off). The probe logs
// the craft's state every frame; the death scene's probe logs the cause and then plays a level whose
// tank is empty, and that level without a fall sound with sound off and on.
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

// The frame the death screen's probe logged its death number `death` at; -1 when it did not.
int DeathFrame(const std::string& output, int death)
{
    const size_t at = output.find("death scene " + std::to_string(death) + " ");
    const size_t frame = at == std::string::npos ? at : output.find(" at frame ", at);
    return frame == std::string::npos ? -1 : std::atoi(output.c_str() + frame + 10);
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

    // The empty tank in a scene without a fall sound, with sound off and then on: the fall is timed by
    // its 5 s stand-in (death at 0.4 of it, 60 frames, plus the 13 frames of the scene's start and
    // the craft's settling that the fall above took too) and reaches the death screen each time.
    int previousDeath = DeathFrame(run.output, 2);
    for (int death : {3, 4})
    {
        const std::string line = "death scene " + std::to_string(death) + " cause 1 dead True gravity -20";
        ASSERT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
        const int frame = DeathFrame(run.output, death);
        EXPECT_NEAR(frame - previousDeath, 73, 2) << death;
        previousDeath = frame;
    }
    fs::remove_all(dataHome);
}

// The game's own levels 1 to 3 (a test copy whose scene 0 starts level QUELT_TEST_LEVEL and whose
// levels carry the flight probe), flown by the inputs that search_flight.py found against these same
// runs. Each line of the probe ends with "stars S qz Q checker VX,VY elapsed E landed B points P time T".
namespace
{
struct LevelRun
{
    std::string output;
    std::map<int, Frame> frames;
    std::map<int, std::string> tails; // each probe line's end from "stars" on
};

LevelRun FlyLevel(int level, const std::string& input, int frames)
{
    const fs::path dataHome = fs::path(QUELT_TEST_SCRATCH) / ("level-" + std::to_string(getpid()));
    fs::remove_all(dataHome);
    fs::create_directories(dataHome);
    const ProcessResult run =
        RunPlovex(QUELT_GAME_COPY_BUNDLE, frames,
                  {"--size", "960x640", "--input", std::string(QUELT_GAME_INPUTS) + "/" + input},
                  {"XDG_DATA_HOME=" + dataHome.string(), "QUELT_TEST_LEVEL=" + std::to_string(level)});
    fs::remove_all(dataHome);
    EXPECT_EQ(run.status, 0) << run.output;
    LevelRun result{run.output, ParseFrames(run.output), {}};
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("flight ", 0) == 0 && line.find(" stars ") != std::string::npos)
            result.tails[std::atoi(line.c_str() + 7)] = line.substr(line.find(" stars ") + 1);
    return result;
}

// The value after "name " in a probe line's end.
std::string Field(const std::string& tail, const std::string& name)
{
    const size_t at = tail.find(name + " ");
    if (at == std::string::npos)
        return "";
    std::istringstream in(tail.substr(at + name.size() + 1));
    std::string value;
    in >> value;
    return value;
}

// The pad's first contact point with the craft, as the pad sees it ("padcontact N craft first X,Y").
bool PadContact(const std::string& output, int& frame, float& x)
{
    const size_t at = output.find("padcontact ");
    if (at == std::string::npos)
        return false;
    std::istringstream in(output.substr(at + 11));
    std::string name, word;
    in >> frame >> name >> word >> x;
    return bool(in) && name == "craft";
}

struct Landing
{
    int level;
    const char* input;
    float padX;
    int stars;
    float goldTime;
    int frames = 320; // enough for the touch-down and the end delays
    int points = 50;  // 20: a touch-down between 0.2 and 0.6 from the pad's centre
};

class LevelLanding : public ::testing::TestWithParam<Landing>
{
};
} // namespace

// Every star, a slow upright touch-down on the pad's centre (50 points; a rescue flight fitted after its
// push lands 20 where the list says) within the gold time: the pad
// accepts it, the timer stops, and the result screen follows after the landing's delays, although the
// flight probe shoves the craft off the pad towards the terrain and asks it to crash all through them
// (a stored landing never turns into a crash).
TEST_P(LevelLanding, EveryStarAndAFiftyPointLandingWithinTheGoldTime)
{
    const Landing& c = GetParam();
    const LevelRun run = FlyLevel(c.level, c.input, c.frames);
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    int touch = 0;
    float contactX = 0;
    ASSERT_TRUE(PadContact(run.output, touch, contactX)) << run.output;
    ASSERT_TRUE(run.tails.count(touch)) << run.output;
    const std::string& at = run.tails.at(touch);
    // Margins inside the judgement's limits (|dx| 0.2 or 0.6, vy above -11, |q.z| below 0.4).
    if (c.points == 50)
        EXPECT_LT(std::abs(c.padX - contactX), 0.12f) << at;
    else
    {
        EXPECT_GT(std::abs(c.padX - contactX), 0.25f) << at;
        EXPECT_LT(std::abs(c.padX - contactX), 0.55f) << at;
    }
    EXPECT_GT(std::stof(Field(at, "checker").substr(Field(at, "checker").find(',') + 1)), -7.0f) << at;
    EXPECT_LT(std::abs(std::stof(Field(at, "qz"))), 0.15f) << at;
    EXPECT_EQ(Field(at, "stars"), std::to_string(c.stars)) << at;
    EXPECT_EQ(Field(at, "landed"), "True") << at;
    EXPECT_EQ(Field(at, "points"), std::to_string(c.points)) << at;
    EXPECT_LT(std::stof(Field(at, "time")), c.goldTime - 0.3f) << at;
    EXPECT_EQ(run.frames.at(touch).cause, 0) << at;
    EXPECT_EQ(run.frames.at(touch).timer, "stopped") << at;
    // Fireworks twice, then the result screen (scene 7) after two end delays: the probe stops logging.
    const int last = run.frames.rbegin()->first;
    EXPECT_LT(last, touch + 70) << run.output;
    for (const auto& [number, f] : run.frames)
        EXPECT_EQ(f.cause, 0) << number;
}

INSTANTIATE_TEST_SUITE_P(GameFlight, LevelLanding,
                         ::testing::Values(Landing{1, "level1-land.txt", 36.0f, 3, 8.0f},
                                           Landing{2, "level2-land.txt", 25.0f, 3, 7.0f},
                                           Landing{3, "level3-land.txt", 41.0f, 3, 8.8f},
                                           // the race: three gates in order, each crossed flying right
                                           Landing{4, "level4-land.txt", 48.0f, 3, 21.1f},
                                           Landing{8, "level8-land.txt", 60.0f, 3, 36.2f, 420},
                                           // the rescue: the victim pushed into the zone on the way
                                           Landing{9, "level9-land.txt", 66.0f, 3, 14.2f, 420},
                                           Landing{10, "level10-land.txt", 74.0f, 3, 27.0f, 440},
                                           Landing{11, "level11-land.txt", 70.0f, 3, 34.0f, 500},
                                           Landing{12, "level12-land.txt", 70.0f, 3, 52.0f, 400},
                                           Landing{16, "level16-land.txt", 60.0f, 3, 35.0f},
                                           Landing{17, "level17-land.txt", 64.0f, 3, 23.0f, 420, 20},
                                           Landing{19, "level19-land.txt", 68.0f, 3, 23.0f, 600},
                                           Landing{20, "level20-land.txt", 74.0f, 3, 50.0f, 440},
                                           // the final race under low gravity; it has no time marks
                                           Landing{21, "level21-land.txt", 60.0f, 3, 1000.0f, 400}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

// Landings before the goal is met: a race flown over its second gate (the third, crossed out of order,
// does not count) and a rescue flown high over its victim. Each landing is refused with the goal's
// text; the craft stays in the level, alive, its clock running.
struct UnmetGoal
{
    int level;
    const char* input;
    const char* text;
};

class LandingBeforeTheGoal : public ::testing::TestWithParam<UnmetGoal>
{
};

TEST_P(LandingBeforeTheGoal, ShowsTheGoalAndStaysInTheLevel)
{
    const UnmetGoal& c = GetParam();
    const LevelRun run = FlyLevel(c.level, c.input, 420);
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    int touch = 0;
    float contactX = 0;
    ASSERT_TRUE(PadContact(run.output, touch, contactX)) << run.output;
    EXPECT_NE(run.output.find(std::string("message ") + c.text), std::string::npos) << run.output;
    for (const auto& [number, tail] : run.tails)
        EXPECT_EQ(Field(tail, "landed"), "False") << number;
    const int last = run.frames.rbegin()->first;
    EXPECT_GT(last, touch + 70) << run.output;
    EXPECT_EQ(run.frames.at(last).cause, 0);
    EXPECT_NE(run.frames.at(last).timer, "stopped");
}

INSTANTIATE_TEST_SUITE_P(
    GameFlight, LandingBeforeTheGoal,
    ::testing::Values(UnmetGoal{4, "level4-skip-gate.txt", "Fly through every gate before you land"},
                      UnmetGoal{9, "level9-skip-rescue.txt", "Rescue everybody before you land"}),
    [](const auto& info) { return "Level" + std::to_string(info.param.level); });

namespace
{
struct Death
{
    const char* input;
    int cause;
    const char* name;
};

class LevelOneDeath : public ::testing::TestWithParam<Death>
{
};
} // namespace

// Level 1's deaths: into the terrain (2), onto the pad too fast (3) and not upright (4). The cause is
// set at the fatal contact and the death screen follows; the pad accepts no landing.
TEST_P(LevelOneDeath, EndsWithItsCause)
{
    const Death& c = GetParam();
    const LevelRun run = FlyLevel(1, c.input, 320);
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    int died = -1;
    for (const auto& [number, f] : run.frames)
        if (f.cause != 0)
        {
            died = number;
            break;
        }
    ASSERT_GT(died, 12) << run.output;
    EXPECT_EQ(run.frames.at(died).cause, c.cause) << run.tails.at(died);
    EXPECT_EQ(run.frames.at(died).dead, "True");
    EXPECT_EQ(Field(run.tails.at(died), "landed"), "False");
    if (c.cause != 2)
    {
        int touch = 0;
        float x = 0;
        ASSERT_TRUE(PadContact(run.output, touch, x)) << run.output;
        EXPECT_EQ(touch, died);
    }
    // The death screen (scene 6) loads a second after the crash: the level's probe falls silent.
    EXPECT_LT(run.frames.rbegin()->first, died + 40) << run.output;
}

INSTANTIATE_TEST_SUITE_P(GameFlight, LevelOneDeath,
                         ::testing::Values(Death{"level1-crash.txt", 2, "Crash"},
                                           Death{"level1-too-fast.txt", 3, "TooFast"},
                                           Death{"level1-tilted.txt", 4, "Tilted"}),
                         [](const auto& info) { return std::string(info.param.name); });
