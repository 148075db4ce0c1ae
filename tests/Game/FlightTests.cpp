// The craft through plovex: a small level with the launch platform, a crash wall on the left, the
// following camera and the velocity watchers, flown by flight-input.txt (sound off). The probe logs
// the craft's state every frame (the console shows its lines without a stack trace); the death scene's probe
// logs the cause and then plays a level whose tank is empty, and that level without a fall sound with sound
// off and on.
#include "tests/Game/ReferencePictures.h"
#include "tests/ScriptedPlayer/PlovexRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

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
    // The console holds what the logging gives it: the scripts' lines without a managed stack trace
    // under them, and not the runtime's notice that it uses another profile than the one asked for.
    EXPECT_EQ(run.output.find("QueltEngine.Debug:Log"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("runtime version"), std::string::npos) << run.output;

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

// The game's own levels 1 to 3 and its bomb levels (a test copy whose scene 0 starts level
// QUELT_TEST_LEVEL and whose levels carry the flight probe), flown by the inputs that search_flight.py
// found against these same runs. Each line of the probe ends with "stars S qz Q checker VX,VY elapsed E
// landed B points P time T achieved A ammo B".
namespace
{
struct LevelRun
{
    std::string output;
    std::map<int, Frame> frames;
    std::map<int, std::string> tails; // each probe line's end from "stars" on
};

// With `keptHome` the run plays in that data home as it is and leaves it; else in a fresh one it removes.
// With `screenshot` the last frame is written there.
LevelRun FlyLevel(int level, const std::string& input, int frames, const fs::path& keptHome = fs::path(),
                  const fs::path& screenshot = fs::path(), const std::string& size = "960x640")
{
    const fs::path dataHome =
        keptHome.empty() ? fs::path(QUELT_TEST_SCRATCH) / ("level-" + std::to_string(getpid())) : keptHome;
    if (keptHome.empty())
        fs::remove_all(dataHome);
    fs::create_directories(dataHome);
    std::vector<std::string> options = {"--size", size, "--draw-last-frame-only", "--input",
                                        std::string(QUELT_GAME_INPUTS) + "/" + input};
    if (!screenshot.empty())
        options.insert(options.end(), {"--screenshot", screenshot.string()});
    const ProcessResult run =
        RunPlovex(QUELT_GAME_COPY_BUNDLE, frames, options,
                  {"XDG_DATA_HOME=" + dataHome.string(), "QUELT_TEST_LEVEL=" + std::to_string(level)});
    if (keptHome.empty())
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
    float offset;       // the aimed first contact, right of the pad's centre
    const char* points; // what the pad scores for it
    const char* name;
    int targets = 0; // bomb targets, each destroyed by one of the level's ten bombs
    int frames = 320;
    int rescued = 0; // victims pushed into a rescue zone
};

class LevelLanding : public ::testing::TestWithParam<Landing>
{
};

// A landing row per level of the level table (the layout tour checks that none is missing).
const Landing kLandings[] = {
    Landing{1, "level1-land.txt", 36.0f, 3, 8.0f, 0.0f, "50", "Level1"},
    Landing{1, "level1-land-off-centre.txt", 36.0f, 3, 8.0f, 2.0f, "10", "Level1TwoUnitsOff"},
    Landing{2, "level2-land.txt", 25.0f, 3, 7.0f, 0.0f, "50", "Level2"},
    Landing{3, "level3-land.txt", 43.0f, 3, 8.8f, 0.0f, "50", "Level3"},
    Landing{5, "level5-land.txt", 75.0f, 3, 20.1f, 0.0f, "50", "Level5", 3, 540},
    Landing{6, "level6-land.txt", 58.0f, 3, 14.9f, 0.0f, "50", "Level6", 3, 520},
    Landing{7, "level7-land.txt", 105.0f, 4, 27.0f, 0.0f, "50", "Level7", 4, 650},
    Landing{13, "level13-land.txt", 64.0f, 3, 14.0f, 0.0f, "50", "Level13", 3, 500},
    Landing{14, "level14-land.txt", 100.0f, 4, 28.0f, 0.0f, "50", "Level14", 4, 650},
    Landing{15, "level15-land.txt", 112.0f, 6, 40.0f, 0.0f, "50", "Level15", 5, 700},
    // the races: every gate in order
    Landing{4, "level4-land.txt", 48.0f, 3, 21.1f, 0.0f, "50", "Level4"},
    Landing{8, "level8-land.txt", 60.0f, 3, 36.2f, 0.0f, "50", "Level8", 0, 420},
    Landing{12, "level12-land.txt", 70.0f, 3, 52.0f, 0.0f, "50", "Level12", 0, 400},
    Landing{16, "level16-land.txt", 60.0f, 3, 35.0f, 0.0f, "50", "Level16"},
    Landing{20, "level20-land.txt", 74.0f, 3, 50.0f, 0.0f, "50", "Level20", 0, 440},
    // the final race under low gravity; it has no time marks
    Landing{21, "level21-land.txt", 60.0f, 3, 1000.0f, 0.0f, "50", "Level21", 0, 470},
    // the rescues: the victim pushed into the zone on the way
    Landing{9, "level9-land.txt", 66.0f, 3, 14.2f, 0.0f, "50", "Level9", 0, 420, 1},
    Landing{10, "level10-land.txt", 74.0f, 3, 27.0f, 0.0f, "50", "Level10", 0, 440, 1},
    Landing{11, "level11-land.txt", 70.0f, 3, 34.0f, 0.0f, "50", "Level11", 0, 500, 1},
    Landing{17, "level17-land.txt", 64.0f, 3, 23.0f, 0.0f, "50", "Level17", 0, 420, 1},
    Landing{18, "level18-land.txt", 78.0f, 3, 26.0f, 0.0f, "50", "Level18", 0, 660, 1},
    Landing{19, "level19-land.txt", 68.0f, 3, 23.0f, 0.0f, "50", "Level19", 0, 600, 1},
};
} // namespace

// Every star, a slow upright touch-down on the pad's centre (50 points) or 2 units off it (10: 0.6 and
// more) within the gold time: the pad
// accepts it, the timer stops, and the result screen follows after the landing's delays, although the
// flight probe shoves the craft off the pad towards the terrain and asks it to crash all through them
// (a stored landing never turns into a crash).
TEST_P(LevelLanding, EveryStarThenATouchDownScoredByItsDistanceFromThePadsCentre)
{
    const Landing& c = GetParam();
    const LevelRun run = FlyLevel(c.level, c.input, c.frames);
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    int touch = 0;
    float contactX = 0;
    ASSERT_TRUE(PadContact(run.output, touch, contactX)) << run.output;
    ASSERT_TRUE(run.tails.count(touch)) << run.output;
    const std::string& at = run.tails.at(touch);
    // Margins inside the judgement's limits (|dx| 0.2, vy above -11, |q.z| below 0.4).
    EXPECT_LT(std::abs(c.padX + c.offset - contactX), 0.12f) << at;
    EXPECT_GT(std::stof(Field(at, "checker").substr(Field(at, "checker").find(',') + 1)), -7.0f) << at;
    EXPECT_LT(std::abs(std::stof(Field(at, "qz"))), 0.15f) << at;
    EXPECT_EQ(Field(at, "stars"), std::to_string(c.stars)) << at;
    EXPECT_EQ(Field(at, "landed"), "True") << at;
    EXPECT_EQ(Field(at, "points"), c.points) << at;
    EXPECT_LT(std::stof(Field(at, "time")), c.goldTime - 0.3f) << at;
    EXPECT_EQ(run.frames.at(touch).cause, 0) << at;
    EXPECT_EQ(run.frames.at(touch).timer, "stopped") << at;
    EXPECT_EQ(Field(at, "achieved"), std::to_string(c.targets + c.rescued)) << at;
    // The courses keep out of the cannons' range (levels 6 and 14): they aim and never fire.
    EXPECT_EQ(run.output.find("Cannon fires"), std::string::npos) << run.output;
    if (c.targets > 0)
    {
        EXPECT_EQ(Field(at, "ammo"), std::to_string(10 - c.targets)) << at;
    }
    // Fireworks twice (50 points), then the result screen (scene 7) after the end delays: the probe
    // stops logging.
    const int last = run.frames.rbegin()->first;
    EXPECT_LT(last, touch + 70) << run.output;
    for (const auto& [number, f] : run.frames)
        EXPECT_EQ(f.cause, 0) << number;
}

// Level 1 at 960x640 as a player sees it at its start and on the pad (level1-land.txt touches down in
// frame 214; the frame after 22 more shows the craft parked and the landing's first fireworks) matches
// its reference pictures.
TEST(GameFlight, LevelOneAtItsStartAndOnThePadLooksLikeItsReferencePictures)
{
    const fs::path dataHome = fs::path(QUELT_TEST_SCRATCH) / ("pictures-" + std::to_string(getpid()));
    fs::remove_all(dataHome);
    fs::create_directories(dataHome);
    for (const auto& [name, frames] : {std::pair<std::string, int>{"level1-start", 4}, {"level1-pad", 236}})
    {
        const fs::path screenshot = dataHome / (name + ".png");
        const ProcessResult run = RunPlovex(QUELT_GAME_COPY_BUNDLE, frames,
                                            {"--size", "960x640", "--draw-last-frame-only", "--input",
                                             std::string(QUELT_GAME_INPUTS) + "/level1-land.txt",
                                             "--screenshot", screenshot.string()},
                                            {"XDG_DATA_HOME=" + dataHome.string(), "QUELT_TEST_LEVEL=1"});
        EXPECT_EQ(run.status, 0) << run.output;
        ExpectMatchesReference(screenshot, name);
    }
    fs::remove_all(dataHome);
}

// A race and a rescue in flight as a player sees them: level 8 in frame 140 (gates 1 and 2 passed and
// green, gate 3 next in the indicator's frame with its arrow pointing down, gate 4 later, each with its
// number and direction), level 9 in frame 140 (the craft low over the sea, the person waving in it,
// the rescue zone's buoys, patch and sign beside them, the bullets in the ammunition box).
TEST(GameFlight, ARaceAndARescueInFlightLookLikeTheirReferencePictures)
{
    const fs::path dataHome = fs::path(QUELT_TEST_SCRATCH) / ("in-flight-" + std::to_string(getpid()));
    fs::remove_all(dataHome);
    fs::create_directories(dataHome);
    for (const auto& [name, level, input, frames] :
         {std::tuple<std::string, int, std::string, int>{"race-in-flight", 8, "level8-land.txt", 140},
          {"rescue-in-flight", 9, "level9-land.txt", 140}})
    {
        const fs::path screenshot = dataHome / (name + ".png");
        const ProcessResult run =
            RunPlovex(QUELT_GAME_COPY_BUNDLE, frames,
                      {"--size", "960x640", "--draw-last-frame-only", "--input",
                       std::string(QUELT_GAME_INPUTS) + "/" + input, "--screenshot", screenshot.string()},
                      {"XDG_DATA_HOME=" + dataHome.string(), "QUELT_TEST_LEVEL=" + std::to_string(level)});
        EXPECT_EQ(run.status, 0) << run.output;
        ExpectMatchesReference(screenshot, name);
    }
    fs::remove_all(dataHome);
}

INSTANTIATE_TEST_SUITE_P(GameFlight, LevelLanding, ::testing::ValuesIn(kLandings),
                         [](const auto& info) { return std::string(info.param.name); });

// Landings before the goal is met: a race flown over its second gate (the third, crossed out of order,
// does not count) and a rescue flown high over its victim. Each landing is refused with the goal's
// text; the craft stays in the level, alive and not landed, its clock running. The last frame, a
// dozen frames after the touch, parked on the pad, shows the level's display with the goal's text
// between the ammunition box and the fuel gauge and under the race clock (the race's gates passed and
// clock, the rescue's counter, bullets and fire zone) like its reference picture.
struct UnmetGoal
{
    int level;
    const char* input;
    const char* text;
    const char* picture;
    int frames; // the run's length: the touch-down and 12 frames
};

class LandingBeforeTheGoal : public ::testing::TestWithParam<UnmetGoal>
{
};

TEST_P(LandingBeforeTheGoal, ShowsTheGoalAndStaysInTheLevel)
{
    const UnmetGoal& c = GetParam();
    const fs::path screenshot =
        fs::path(QUELT_TEST_SCRATCH) / (std::string(c.picture) + "-" + std::to_string(getpid()) + ".png");
    const LevelRun run = FlyLevel(c.level, c.input, c.frames, fs::path(), screenshot);
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    int touch = 0;
    float contactX = 0;
    ASSERT_TRUE(PadContact(run.output, touch, contactX)) << run.output;
    std::string shown = c.text;
    std::replace(shown.begin(), shown.end(), ' ', '_');
    EXPECT_NE(run.output.find("message " + shown), std::string::npos) << run.output;
    for (const auto& [number, tail] : run.tails)
        EXPECT_EQ(Field(tail, "landed"), "False") << number;
    const int last = run.frames.rbegin()->first;
    EXPECT_GE(last, touch + 10) << run.output;
    EXPECT_EQ(run.frames.at(last).cause, 0);
    EXPECT_NE(run.frames.at(last).timer, "stopped");
    EXPECT_EQ(run.frames.at(last).message, shown) << "the goal's text is still shown";
    ExpectMatchesReference(screenshot, c.picture);
    fs::remove(screenshot);
}

INSTANTIATE_TEST_SUITE_P(GameFlight, LandingBeforeTheGoal,
                         ::testing::Values(UnmetGoal{4, "level4-skip-gate.txt",
                                                     "Fly through every gate, then land", "hud-race", 338},
                                           UnmetGoal{9, "level9-skip-rescue.txt",
                                                     "Rescue everybody, then land", "hud-rescue", 353}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

namespace
{
struct Death
{
    const char* input;
    int cause;
    const char* name;
    int level = 1;
    const char* contact = nullptr; // the object the craft dies on, when it is to be checked
    int frames = 320;
};

class LevelOneDeath : public ::testing::TestWithParam<Death>
{
};
} // namespace

// Level 1's deaths: into the terrain (2), onto the pad too fast (3) and not upright (4); and level 9's
// sea, which crashes the craft that touches it (2). The cause is set at the fatal contact and the death
// screen follows; the pad accepts no landing.
TEST_P(LevelOneDeath, EndsWithItsCause)
{
    const Death& c = GetParam();
    // No pixel is judged: a small view.
    const LevelRun run = FlyLevel(c.level, c.input, c.frames, fs::path(), fs::path(), "480x320");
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
    if (c.contact != nullptr)
    {
        // "contact N name first X,Y ...": the craft's first contact with the named object.
        const size_t at = run.output.find(std::string(" ") + c.contact + " first ");
        ASSERT_NE(at, std::string::npos) << run.output;
        EXPECT_EQ(std::atoi(run.output.c_str() + run.output.rfind("\ncontact ", at) + 9), died) << run.output;
    }
    // The crash message stays up until the death screen, also when the craft died low (the
    // low-altitude warning does not replace it).
    for (int frame = died + 2; run.frames.count(frame); ++frame)
        EXPECT_EQ(run.frames.at(frame).message, "#9") << frame;
    // The death screen (scene 6) loads a second after the crash: the level's probe falls silent.
    EXPECT_LT(run.frames.rbegin()->first, died + 40) << run.output;
}

INSTANTIATE_TEST_SUITE_P(GameFlight, LevelOneDeath,
                         ::testing::Values(Death{"level1-crash.txt", 2, "Crash"},
                                           Death{"level1-too-fast.txt", 3, "TooFast"},
                                           Death{"level1-tilted.txt", 4, "Tilted"},
                                           Death{"level9-into-the-sea.txt", 2, "IntoTheSea", 9, "Sea", 200}),
                         [](const auto& info) { return std::string(info.param.name); });

// The pad judges a touch-down on its top only, at the speed the craft had one unit above it. Flown
// into the pad's left side (x 31, top 4) low over the ground, the craft is not landed and no landing
// message shows; the fall of level1-too-fast.txt braked late (12 units a second down 3 units above
// the pad, about 1.3 at the touch) is a landing. No pixel is judged: a small view.
TEST(GameFlight, ThePadJudgesATouchDownOnItsTopAtTheSpeedJustAboveIt)
{
    const float kPadLeft = 31.0f, kPadTop = 4.0f, kFeet = 2.4f;
    const LevelRun side = FlyLevel(1, "level1-into-the-side.txt", 260, fs::path(), fs::path(), "480x320");
    EXPECT_EQ(side.output.find("Exception"), std::string::npos) << side.output;
    int touch = 0;
    float contactX = 0;
    ASSERT_TRUE(PadContact(side.output, touch, contactX)) << side.output;
    EXPECT_NEAR(contactX, kPadLeft, 0.1f);
    ASSERT_TRUE(side.frames.count(touch - 1)) << side.output;
    EXPECT_LT(side.frames.at(touch - 1).y, kPadTop + 1.2f); // the capsule's lower end below the top
    EXPECT_EQ(side.frames.at(touch).cause, 0);
    const auto landing = std::find_if(side.tails.begin(), side.tails.end(),
                                      [&](const auto& entry)
                                      {
                                          const std::string& message = side.frames.at(entry.first).message;
                                          return Field(entry.second, "landed") != "False" ||
                                                 Field(entry.second, "points") != "0" || message == "#3" ||
                                                 message == "#4" || message == "#5";
                                      });
    EXPECT_TRUE(landing == side.tails.end())
        << "judged a landing in frame " << landing->first << ": " << landing->second;

    const LevelRun late = FlyLevel(1, "level1-late-braking.txt", 260, fs::path(), fs::path(), "480x320");
    EXPECT_EQ(late.output.find("Exception"), std::string::npos) << late.output;
    ASSERT_TRUE(PadContact(late.output, touch, contactX)) << late.output;
    ASSERT_TRUE(late.tails.count(touch)) << late.output;
    // Faster than the limit (-11) as the feet passed 3 units above the pad, slow at the touch.
    const auto above = std::find_if(late.frames.begin(), late.frames.end(),
                                    [&](const auto& entry)
                                    { return entry.second.y - kFeet < kPadTop + 3.0f && entry.first > 100; });
    ASSERT_NE(above, late.frames.end());
    EXPECT_LT(above->second.vy, -11.0f) << above->first;
    EXPECT_GT(late.frames.at(touch - 1).vy, -2.0f);
    const std::string& at = late.tails.at(touch);
    EXPECT_GT(std::stof(Field(at, "checker").substr(Field(at, "checker").find(',') + 1)), -11.0f) << at;
    EXPECT_EQ(Field(at, "landed"), "True") << at;
    EXPECT_EQ(Field(at, "points"), "10") << at;
    EXPECT_EQ(late.frames.at(touch).cause, 0);
    EXPECT_EQ(late.frames.at(touch).message, "#3");
}

namespace
{
// One level's line of the layout tour (Fixtures/LayoutProbe.cs says what each value is).
struct Layout
{
    float boundsW = 0, boundsH = 0, viewW = 0, viewH = 0, inside = 0, launch = 0, pad = 0, feet = 0;
    float left = 0, top = 0, right = 0, bottom = 0;
    std::string padClear, weapons;
    int goal = 0, required = 0;
};

std::map<int, Layout> ParseLayouts(const std::string& output)
{
    std::map<int, Layout> layouts;
    std::istringstream lines(output);
    std::string line, word;
    while (std::getline(lines, line))
    {
        if (line.rfind("layout ", 0) != 0)
            continue;
        std::istringstream in(line);
        Layout l;
        int level = 0;
        char comma;
        float x = 0, y = 0, padX = 0;
        in >> word >> level >> word >> x >> comma >> y >> comma >> l.boundsW >> comma >> l.boundsH >> word >>
            l.viewW >> comma >> l.viewH >> word >> l.inside >> word >> l.launch >> word >> l.pad >> word >>
            padX >> word >> l.padClear >> word >> x >> comma >> y >> word >> l.feet >> word >> l.left >>
            comma >> l.top >> comma >> l.right >> comma >> l.bottom >> word >> l.weapons >> word >> l.goal >>
            word >> l.required;
        if (in)
            layouts[level] = l;
    }
    return layouts;
}

bool Overlaps(const Layout& l, float left, float top, float right, float bottom)
{
    return l.left < right && l.right > left && l.top < bottom && l.bottom > top;
}

// A screen rectangle in pixels, x from the left and y from the top.
struct ScreenBox
{
    float left = 0, top = 0, right = 0, bottom = 0;
    bool Overlaps(float x0, float y0, float x1, float y1) const
    {
        return left < x1 && right > x0 && top < y1 && bottom > y0;
    }
};

// The pad and the craft on it, seen for the craft resting on the pad's centre and above it: "padview L
// above H pad X0,Y0,X1,Y1 craft X0,Y0,X1,Y1", by level and height.
std::map<int, std::map<float, std::pair<ScreenBox, ScreenBox>>> ParsePadViews(const std::string& output)
{
    std::map<int, std::map<float, std::pair<ScreenBox, ScreenBox>>> views;
    std::istringstream lines(output);
    std::string line, word;
    while (std::getline(lines, line))
    {
        if (line.rfind("padview ", 0) != 0)
            continue;
        std::istringstream in(line);
        int level = 0;
        float above = 0;
        char comma;
        ScreenBox pad, craft;
        in >> word >> level >> word >> above >> word >> pad.left >> comma >> pad.top >> comma >> pad.right >>
            comma >> pad.bottom >> word >> craft.left >> comma >> craft.top >> comma >> craft.right >>
            comma >> craft.bottom;
        if (in)
            views[level][above] = {pad, craft};
    }
    return views;
}

// Named screen boxes of the lines "KIND L NAME X0,Y0,X1,Y1" (the display's elements, the goal objects
// at the start), by level.
std::map<int, std::vector<std::pair<std::string, ScreenBox>>> ParseNamedBoxes(const std::string& output,
                                                                              const std::string& kind)
{
    std::map<int, std::vector<std::pair<std::string, ScreenBox>>> boxes;
    std::istringstream lines(output);
    std::string line, word, name;
    while (std::getline(lines, line))
    {
        if (line.rfind(kind + " ", 0) != 0)
            continue;
        std::istringstream in(line);
        int level = 0;
        char comma;
        ScreenBox box;
        in >> word >> level >> name >> box.left >> comma >> box.top >> comma >> box.right >> comma >>
            box.bottom;
        if (in)
            boxes[level].push_back({name, box});
    }
    return boxes;
}

// What each race gate's sign parts run into: "badge L ORDER PART hits NAME|none", as
// "ORDER PART hits NAME" by level.
std::map<int, std::vector<std::string>> ParseBadges(const std::string& output)
{
    std::map<int, std::vector<std::string>> badges;
    std::istringstream lines(output);
    std::string line, word, order, part, hits, what;
    while (std::getline(lines, line))
    {
        if (line.rfind("badge ", 0) != 0)
            continue;
        std::istringstream in(line);
        int level = 0;
        in >> word >> level >> order >> part >> hits >> what;
        if (in)
            badges[level].push_back(order + " " + part + " hits " + what);
    }
    return badges;
}

// A text message as the display draws it: "plate L X0,Y0,X1,Y1 text X0,Y0,X1,Y1 lines LINE|LINE".
struct MessagePlate
{
    ScreenBox plate, text;
    std::vector<std::string> lines; // spaces as '_'
};

std::map<int, std::vector<MessagePlate>> ParseMessagePlates(const std::string& output)
{
    std::map<int, std::vector<MessagePlate>> plates;
    std::istringstream lines(output);
    std::string line, word, shown;
    while (std::getline(lines, line))
    {
        if (line.rfind("plate ", 0) != 0)
            continue;
        std::istringstream in(line);
        int level = 0;
        char comma;
        MessagePlate m;
        in >> word >> level >> m.plate.left >> comma >> m.plate.top >> comma >> m.plate.right >> comma >>
            m.plate.bottom >> word >> m.text.left >> comma >> m.text.top >> comma >> m.text.right >> comma >>
            m.text.bottom >> word >> shown;
        if (!in)
            continue;
        std::istringstream parts(shown);
        std::string part;
        while (std::getline(parts, part, '|'))
            m.lines.push_back(part);
        plates[level].push_back(m);
    }
    return plates;
}

// The number in the line "WORD N" of the output; -1 without one.
int LoggedNumber(const std::string& output, const std::string& word)
{
    const size_t at = output.find("\n" + word + " ");
    return at == std::string::npos ? -1 : std::atoi(output.c_str() + at + word.size() + 2);
}
} // namespace

// Every level scene of the build, loaded in turn in one run at 960x640 and measured with the view the
// camera eases towards at the spawn: the view fits inside the bounds (so the camera follows the craft
// instead of staying pinned to a corner), the craft resting on its launch platform and on the pad is
// above the low-altitude height (so that message means low), the pad has room above it, and the craft
// starts in sight at a readable size, under the top bar and clear of the corner panels. A level with a
// layout of its own and a bomb, rescue or race goal has something to count (with none, a plain landing
// would meet the goal); the others are stand-ins on level 1's layout. The pad and the craft on it stay
// in sight, clear of the corner panels, while the craft comes down to it and rests there, and clear
// of every element of the display (the counters, the race clock, the messages, the gauges and any label
// display), whose elements keep clear of one another; the goal objects of a rescue start clear of the
// panels. In the level's first frame, before the camera has moved, the part of the pad in sight is clear
// of the panels and the display too, and no race gate's number or arrow is drawn inside the level's rock.
// Each text message a level can show (its goal's refusal, its achievements) stands on a plate wholly on
// the screen with a margin and clear of the corner panels, holds its lettering with a margin,
// and is broken over lines without leaving a word alone where a better break exists.
// The tour covers every level of the level table.
TEST(GameLevels, EveryLevelFitsTheViewRestsAboveTheLowAltitudeHeightAndStartsInSight)
{
    const fs::path dataHome = fs::path(QUELT_TEST_SCRATCH) / ("layout-" + std::to_string(getpid()));
    fs::remove_all(dataHome);
    fs::create_directories(dataHome);
    const ProcessResult run =
        RunPlovex(QUELT_GAME_COPY_BUNDLE, 400, {"--size", "960x640", "--draw-last-frame-only"},
                  {"XDG_DATA_HOME=" + dataHome.string(), "QUELT_TEST_LEVEL=layout"});
    fs::remove_all(dataHome);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    const std::map<int, Layout> layouts = ParseLayouts(run.output);
    const float kLowAltitude = 5.0f; // the craft's height at or below which message 6 shows
    const float kTopBar = 100.0f;    // the star counter and the pause button
    const float kPanel = 300.0f;     // the corner panels' side at 960x640
    const float kWidth = 960.0f, kHeight = 640.0f;
    const int levelCount = LoggedNumber(run.output, "levels");
    ASSERT_GT(levelCount, 0) << run.output;
    ASSERT_EQ(layouts.size(), size_t(levelCount)) << run.output;
    // Each level of the table is landed by its searched flight (LevelLanding's rows).
    for (int level = 1; level <= levelCount; level++)
    {
        const std::string input = "level" + std::to_string(level) + "-land.txt";
        EXPECT_TRUE(std::any_of(std::begin(kLandings), std::end(kLandings),
                                [&](const Landing& row) { return row.level == level && row.input == input; }))
            << "no landing row for level " << level;
    }
    for (const auto& [level, l] : layouts)
    {
        SCOPED_TRACE("level " + std::to_string(level));
        EXPECT_LE(l.viewW, l.boundsW);
        EXPECT_LE(l.viewH, l.boundsH);
        EXPECT_GT(l.inside, 0.999f);
        EXPECT_GT(l.launch + l.feet, kLowAltitude);
        EXPECT_GT(l.pad + l.feet, kLowAltitude);
        EXPECT_EQ(l.padClear, "True");
        EXPECT_GE(l.bottom - l.top, 60.0f);
        EXPECT_GE(l.left, 0.0f);
        EXPECT_LE(l.right, kWidth);
        EXPECT_GE(l.top, kTopBar);
        EXPECT_LE(l.bottom, kHeight);
        EXPECT_FALSE(Overlaps(l, kWidth - kPanel, kHeight - kPanel, kWidth, kHeight))
            << "under the thrust panel";
        const bool built = fs::exists(fs::path(QUELT_GAME_INPUTS) / ".." / ".." / "Assets" / "Levels" /
                                      ("level" + std::to_string(level) + ".json"));
        if (built && (l.goal == 2 || l.goal == 3 || l.goal == 4))
        {
            EXPECT_GT(l.required, 0) << "goal " << l.goal;
        }
        if (l.weapons == "True")
        {
            EXPECT_FALSE(Overlaps(l, 0, kHeight - kPanel, kPanel, kHeight)) << "under the weapon panel";
        }
    }
    // The display's elements keep clear of one another; the text messages and a message picture take
    // the same place, as only one message shows at a time.
    const auto displays = ParseNamedBoxes(run.output, "display");
    ASSERT_EQ(displays.size(), size_t(levelCount)) << run.output;
    const auto isMessage = [](const std::string& name) { return name == "text" || name == "picture"; };
    for (const auto& [level, elements] : displays)
        for (size_t i = 0; i < elements.size(); i++)
            for (size_t j = i + 1; j < elements.size(); j++)
            {
                const auto& [first, a] = elements[i];
                const auto& [second, b] = elements[j];
                if (isMessage(first) && isMessage(second))
                    continue;
                EXPECT_FALSE(a.Overlaps(b.left, b.top, b.right, b.bottom))
                    << "level " << level << ": the " << first << " over the " << second;
            }
    // The text messages: each plate stands wholly on the screen with a margin and clear of both corner
    // panels (the plate keeps to the room between them whether or not the weapon panel shows); the
    // lettering keeps a margin inside its plate; a text broken over lines leaves no more words alone on
    // a line than its number of words makes unavoidable.
    // The plate's room to the screen's edges. The corner panels beside it run past the screen's edges
    // and the boxes on them (ammunition, fuel) stand 3 pixels above the bottom, as the plate did; the
    // strip under the race clock leaves 10 pixels below two lines of lettering.
    const float kPlateMargin = 10.0f;
    const float kLetteringMargin = 6.0f; // inside the plate: its 3-pixel border and clear room beyond it
    const auto plates = ParseMessagePlates(run.output);
    for (int level : {5, 9, 4})
        EXPECT_TRUE(plates.count(level)) << "level " << level << " shows no refused text";
    for (const auto& [level, messages] : plates)
        for (const MessagePlate& m : messages)
        {
            std::string shown;
            size_t words = 0;
            for (const std::string& line : m.lines)
            {
                shown += (shown.empty() ? "" : "|") + line;
                words += 1 + std::count(line.begin(), line.end(), '_');
            }
            SCOPED_TRACE("level " + std::to_string(level) + ", the text " + shown);
            const ScreenBox& p = m.plate;
            EXPECT_GE(p.left, kPlateMargin) << "the plate is not wholly on the screen";
            EXPECT_LE(p.right, kWidth - kPlateMargin) << "the plate is not wholly on the screen";
            EXPECT_LE(p.bottom, kHeight - kPlateMargin) << "the plate sits on the screen's bottom edge";
            EXPECT_FALSE(p.Overlaps(0, kHeight - kPanel, kPanel, kHeight)) << "over the weapon panel";
            EXPECT_FALSE(p.Overlaps(kWidth - kPanel, kHeight - kPanel, kWidth, kHeight))
                << "over the thrust panel";
            EXPECT_GE(m.text.left - p.left, kLetteringMargin) << "the lettering reaches the plate's side";
            EXPECT_GE(p.right - m.text.right, kLetteringMargin) << "the lettering reaches the plate's side";
            EXPECT_GE(m.text.top - p.top, kLetteringMargin) << "the lettering reaches the plate's top";
            EXPECT_GE(p.bottom - m.text.bottom, kLetteringMargin)
                << "the lettering reaches the plate's bottom";
            // n words on k lines leave at least 2k - n of them alone; a break that leaves more has a
            // better one.
            const int lines = int(m.lines.size());
            const int alone = int(std::count_if(m.lines.begin(), m.lines.end(),
                                                [](const std::string& line)
                                                { return line.find('_') == std::string::npos; }));
            if (lines > 1)
            {
                EXPECT_LE(alone, std::max(0, 2 * lines - int(words))) << "a word stands alone";
            }
            // The goals' refusals take two lines, broken after their commas (not at the evener
            // "Destroy every|target, then land"); the achievements' titles take one.
            if (shown.rfind("Achievement:", 0) == 0)
            {
                EXPECT_EQ(lines, 1);
            }
            else
            {
                EXPECT_TRUE(shown == "Destroy_every_target,|then_land" ||
                            shown == "Fly_through_every_gate,|then_land" ||
                            shown == "Rescue_everybody,|then_land");
            }
        }
    // The goal objects of a rescue level are in sight at the start, clear of the corner panels.
    const auto starts = ParseNamedBoxes(run.output, "startview");
    for (const auto& [level, pieces] : starts)
        for (const auto& [name, box] : pieces)
        {
            SCOPED_TRACE("level " + std::to_string(level) + ", a " + name + " at the start");
            EXPECT_FALSE(box.Overlaps(kWidth - kPanel, kHeight - kPanel, kWidth, kHeight))
                << "under the thrust panel";
            EXPECT_FALSE(box.Overlaps(0, kHeight - kPanel, kPanel, kHeight)) << "under the weapon panel";
        }
    for (int level : {9, 10, 11, 17, 18, 19})
        EXPECT_TRUE(starts.count(level)) << "level " << level << " shows no person or zone at the start";
    // The pad and the craft on it stay in sight and clear of the corner panels and the display while
    // the craft comes down to the pad and rests there.
    const auto padViews = ParsePadViews(run.output);
    ASSERT_EQ(padViews.size(), size_t(levelCount)) << run.output;
    for (const auto& [level, views] : padViews)
    {
        ASSERT_EQ(views.size(), 3u) << "level " << level;
        const bool weapons = layouts.at(level).weapons == "True";
        const auto& elements = displays.at(level);
        for (const auto& [above, seen] : views)
        {
            SCOPED_TRACE("level " + std::to_string(level) + ", the craft " + std::to_string(above) +
                         " above its rest on the pad");
            for (const ScreenBox& box : {seen.first, seen.second})
            {
                EXPECT_GE(box.left, 0.0f);
                EXPECT_LE(box.right, kWidth);
                EXPECT_GE(box.top, kTopBar);
                EXPECT_LE(box.bottom, kHeight);
                EXPECT_FALSE(box.Overlaps(kWidth - kPanel, kHeight - kPanel, kWidth, kHeight))
                    << "under the thrust panel";
                if (weapons)
                {
                    EXPECT_FALSE(box.Overlaps(0, kHeight - kPanel, kPanel, kHeight))
                        << "under the weapon panel";
                }
                for (const auto& [name, element] : elements)
                    EXPECT_FALSE(box.Overlaps(element.left, element.top, element.right, element.bottom))
                        << "under the " << name;
            }
        }
    }
    // The level's first frame: whatever part of the pad the screen shows is clear of the panels and
    // the display, and a pad that shows at all shows enough of itself to be read as the goal (at least
    // half of its drawn width and height); one wholly beyond the screen's edge comes into sight as the
    // camera moves.
    const auto firstViews = ParseNamedBoxes(run.output, "firstview");
    ASSERT_EQ(firstViews.size(), size_t(levelCount)) << run.output;
    for (const auto& [level, seen] : firstViews)
    {
        SCOPED_TRACE("level " + std::to_string(level) + ", the pad in the first frame");
        ASSERT_EQ(seen.size(), 1u);
        const ScreenBox& pad = seen.front().second;
        const ScreenBox shown{std::max(pad.left, 0.0f), std::max(pad.top, 0.0f), std::min(pad.right, kWidth),
                              std::min(pad.bottom, kHeight)};
        if (shown.left >= shown.right || shown.top >= shown.bottom)
            continue;
        EXPECT_GE(shown.right - shown.left, 0.5f * (pad.right - pad.left))
            << "mostly beyond the screen's side";
        EXPECT_GE(shown.bottom - shown.top, 0.5f * (pad.bottom - pad.top))
            << "mostly beyond the screen's edge";
        EXPECT_FALSE(shown.Overlaps(kWidth - kPanel, kHeight - kPanel, kWidth, kHeight))
            << "under the thrust panel";
        if (layouts.at(level).weapons == "True")
        {
            EXPECT_FALSE(shown.Overlaps(0, kHeight - kPanel, kPanel, kHeight)) << "under the weapon panel";
        }
        for (const auto& [name, element] : displays.at(level))
            EXPECT_FALSE(shown.Overlaps(element.left, element.top, element.right, element.bottom))
                << "under the " << name;
    }
    // Every gate's number and arrow stand clear of the level's rock, the launch platform and the pad.
    const auto badges = ParseBadges(run.output);
    for (const auto& [level, l] : layouts)
    {
        if (l.goal != 4 && l.goal != 5)
            continue;
        SCOPED_TRACE("level " + std::to_string(level) + "'s gate signs");
        const auto found = badges.find(level);
        ASSERT_NE(found, badges.end());
        EXPECT_EQ(found->second.size(), size_t(2 * l.required));
        for (const std::string& badge : found->second)
            EXPECT_EQ(badge.substr(badge.size() - 4), "none") << "gate " << badge;
    }
}

namespace
{
// A 960x640 screenshot of the game's test copy after `frames` frames in the scene QUELT_TEST_LEVEL
// names, compared with its reference picture when `reference` is set; the run must end cleanly and
// throw nothing.
Picture TestCopyScreenshot(const std::string& chosen, int frames, const std::string& name, bool reference,
                           const std::vector<std::string>& environment = {})
{
    const std::string tag = name + "-" + std::to_string(getpid());
    const fs::path dataHome = fs::path(QUELT_TEST_SCRATCH) / ("home-" + tag);
    const fs::path screenshot = fs::path(QUELT_TEST_SCRATCH) / (tag + ".png");
    fs::remove_all(dataHome);
    fs::create_directories(dataHome);
    const ProcessResult run =
        RunPlovex(QUELT_GAME_COPY_BUNDLE, frames,
                  {"--size", "960x640", "--draw-last-frame-only", "--screenshot", screenshot.string()},
                  [&]
                  {
                      std::vector<std::string> all = {"XDG_DATA_HOME=" + dataHome.string(),
                                                      "QUELT_TEST_LEVEL=" + chosen};
                      all.insert(all.end(), environment.begin(), environment.end());
                      return all;
                  }());
    fs::remove_all(dataHome);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    Picture picture;
    EXPECT_TRUE(ReadPicture(screenshot.string(), picture)) << run.output;
    if (reference)
        ExpectMatchesReference(screenshot, name);
    fs::remove(screenshot);
    return picture;
}

// The largest channel value, and the mean of all three channels, of the pixels of (x0, y0)-(x1, y1).
std::pair<int, double> Brightness(const Picture& picture, int x0, int y0, int x1, int y1)
{
    int most = 0;
    double sum = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            for (int c = 0; c < 3; c++)
            {
                const int value = picture.rgba[(size_t(y) * picture.width + x) * 4 + c];
                most = std::max(most, value);
                sum += value;
            }
    return {most, sum / (3.0 * (x1 - x0) * (y1 - y0))};
}
} // namespace

// The plain label display in the test scene that shows it (level 1 with the display added, as no level
// of the game holds it): "Fuel: 300" at (20, 20) and "Stars: 0 / 3" at (screen width - 210, 20), 200
// wide and 90 high, over the level's own display. The same frame without it differs only inside the
// two labels' rectangles, and inside each of them.
TEST(GameLevels, TheLabelDisplayShowsFuelAndStarsInATestSceneOfItsOwn)
{
    const Picture labels = TestCopyScreenshot("labels", 30, "label-display", true);
    const Picture plain = TestCopyScreenshot("1", 30, "level1-plain", false);
    ASSERT_EQ(labels.rgba.size(), plain.rgba.size());
    ASSERT_EQ(labels.width, 960);
    struct Area
    {
        int x0, y0, x1, y1;
        size_t changed = 0;
    };
    Area areas[] = {{20, 20, 220, 110}, {750, 20, 950, 110}};
    size_t changedOutside = 0;
    for (int y = 0; y < labels.height; y++)
        for (int x = 0; x < labels.width; x++)
        {
            const size_t at = (size_t(y) * labels.width + x) * 4;
            if (std::equal(&labels.rgba[at], &labels.rgba[at] + 3, &plain.rgba[at]))
                continue;
            bool inside = false;
            for (Area& area : areas)
                if (x >= area.x0 && x < area.x1 && y >= area.y0 && y < area.y1)
                {
                    area.changed++;
                    inside = true;
                }
            changedOutside += inside ? 0 : 1;
        }
    EXPECT_GT(areas[0].changed, 100u) << "no fuel label at (20, 20)";
    EXPECT_GT(areas[1].changed, 100u) << "no stars label at (W - 210, 20)";
    EXPECT_EQ(changedOutside, 0u) << "the label display draws outside its two labels";
}

// What the label display's labels say: its frame is, pixel for pixel, the frame of the same scene with
// "Fuel: 300" (the craft's full tank, as an int) and "Stars: 0 / 3" (the run's stars, none yet, of the
// level's three) drawn in their places in the same skin instead.
TEST(GameLevels, TheLabelDisplaysTextsAreTheFuelAndTheRunsStarsOfTheLevelsTotal)
{
    const Picture labels = TestCopyScreenshot("labels", 30, "label-display-texts", false);
    const Picture expected = TestCopyScreenshot("label-texts", 30, "label-texts", false,
                                                {"QUELT_TEST_LABEL_TEXTS=Fuel: 300|Stars: 0 / 3"});
    ASSERT_EQ(labels.width, expected.width);
    ASSERT_EQ(labels.rgba.size(), expected.rgba.size());
    size_t differing = 0;
    for (size_t at = 0; at < labels.rgba.size(); at += 4)
        differing += std::equal(&labels.rgba[at], &labels.rgba[at] + 3, &expected.rgba[at]) ? 0 : 1;
    EXPECT_EQ(differing, 0u) << "the label display does not show \"Fuel: 300\" and \"Stars: 0 / 3\"";
}

// A cloud behind the top-right goal counter (level 4, one of its clouds held there): the cloud lies
// under the counter, and the counter's white digits stand out from it, as the cloud's dusky tone stays
// well below their white.
TEST(GameLevels, TheGoalCounterReadsOverACloudBehindIt)
{
    const Picture seen = TestCopyScreenshot("cloud", 30, "cloud-behind-counter", true);
    ASSERT_EQ(seen.width, 960);
    // Level 4's counter (0 to 3 gates) fills x 800..940, y 20..80; the cloud (its puffs lie left of and
    // above its root) shows its lit top between the gate icon and the digits, and the sky at the same
    // height further left is the cloudless measure.
    const auto [cloudBrightest, cloudMean] = Brightness(seen, 852, 56, 868, 72);
    const double skyMean = Brightness(seen, 600, 56, 650, 72).second;
    const int digits = Brightness(seen, 880, 24, 940, 76).first;
    EXPECT_GT(cloudMean, skyMean + 20) << "no cloud behind the counter";
    EXPECT_GE(digits, 240) << "no white digits";
    const int cloud = cloudBrightest;
    EXPECT_LT(cloud, 170) << "the cloud is nearly as bright as the digits over it";
}

namespace
{
// The frames of the lines holding `marker`, in order.
std::vector<int> FramesOf(const std::string& output, const std::string& marker)
{
    std::vector<int> found;
    std::istringstream lines(output);
    std::string line;
    int frame = 0;
    while (std::getline(lines, line))
    {
        if (line.rfind("flight ", 0) == 0)
            frame = std::atoi(line.c_str() + 7);
        else if (line.find(marker) != std::string::npos)
            found.push_back(frame + 1); // logged before the frame's probe line
    }
    return found;
}

// The first frame whose cause of death is set; -1 when none is.
int FirstDeath(const LevelRun& run)
{
    for (const auto& [number, f] : run.frames)
        if (f.cause != 0)
            return number;
    return -1;
}
} // namespace

// Level 5's landing flown without its drops: the pad shows the targets' goal text and the craft stays
// in the level, alive and not landed; the display's last frame shows the bombs left and the targets'
// counter. Flown with all ten bombs spent in the climb: the pad's first
// contact ends the run with cause 7.
TEST(GameFlight, ABombLevelLandedWithTargetsLeftShowsTheGoalOrDiesWithTheBombsSpent)
{
    const fs::path screenshot =
        fs::path(QUELT_TEST_SCRATCH) / ("bomb-display-" + std::to_string(getpid()) + ".png");
    const LevelRun kept = FlyLevel(5, "level5-no-bombs.txt", 520, fs::path(), screenshot);
    EXPECT_EQ(kept.output.find("Exception"), std::string::npos) << kept.output;
    int touch = 0;
    float x = 0;
    ASSERT_TRUE(PadContact(kept.output, touch, x)) << kept.output;
    ASSERT_TRUE(kept.tails.count(touch)) << kept.output;
    EXPECT_EQ(Field(kept.tails.at(touch), "text"), "Destroy_every_target,_then_land") << kept.tails.at(touch);
    EXPECT_EQ(FirstDeath(kept), -1) << kept.output;
    ASSERT_TRUE(kept.tails.count(519)) << kept.output; // still in the level at the end
    EXPECT_EQ(Field(kept.tails.at(519), "landed"), "False");
    EXPECT_EQ(Field(kept.tails.at(519), "achieved"), "0");
    EXPECT_EQ(Field(kept.tails.at(519), "ammo"), "10");
    ExpectMatchesReference(screenshot, "hud-bombs");
    fs::remove(screenshot);

    const LevelRun spent = FlyLevel(5, "level5-bombs-spent.txt", 520);
    EXPECT_EQ(spent.output.find("Exception"), std::string::npos) << spent.output;
    ASSERT_TRUE(PadContact(spent.output, touch, x)) << spent.output;
    EXPECT_EQ(FirstDeath(spent), touch) << spent.output;
    EXPECT_EQ(spent.frames.at(touch).cause, 7);
    EXPECT_EQ(Field(spent.tails.at(touch), "ammo"), "0");
    EXPECT_EQ(Field(spent.tails.at(touch), "achieved"), "0");
    EXPECT_EQ(Field(spent.tails.at(touch), "landed"), "False");
    // The bombs burst in the ground's trigger layer, none of them on a target.
    EXPECT_GE(FramesOf(spent.output, "Bomb entered Untagged").size(), 9u) << spent.output;
    EXPECT_TRUE(FramesOf(spent.output, "Achievement earned: 7").empty()) << spent.output;
}

// Level 6's cannon west of the launch platform, range 14: the craft flies into its range and hovers; the
// cannon fires only within range, and its shot crashes the craft (cause 2) at the shot's contact.
TEST(GameFlight, ACannonShootsOnlyWithinRangeAndItsHitCrashesTheCraft)
{
    const LevelRun run = FlyLevel(6, "level6-cannon.txt", 200);
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    size_t at = 0;
    int shots = 0;
    while ((at = run.output.find("Cannon fires from ", at)) != std::string::npos)
    {
        at += 18;
        EXPECT_LT(std::strtof(run.output.c_str() + at, nullptr), 14.0f) << run.output;
        ++shots;
    }
    EXPECT_GE(shots, 1) << run.output;
    const size_t hit = run.output.find(" Cannon Shot(Clone) first ");
    ASSERT_NE(hit, std::string::npos) << run.output;
    const int hitFrame = std::atoi(run.output.c_str() + run.output.rfind("\ncontact ", hit) + 9);
    EXPECT_EQ(FirstDeath(run), hitFrame) << run.output;
    EXPECT_EQ(run.frames.at(hitFrame).cause, 2);
    EXPECT_EQ(run.frames.at(hitFrame).dead, "True");
}

namespace
{
// The saved preferences of a data home, as the file holds them.
std::string PrefsText(const fs::path& home)
{
    std::ifstream in(home / "quelt" / "playerprefs.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}
} // namespace

// Level 6's course passes under the bridge through achievement 5's trigger: it awards 5 with its title
// on the display and goes; on the next visit, with 5 earned, the trigger is gone before the craft
// arrives. A run that earns it and then crashes loses it to the death screen, while an achievement
// earned and confirmed before stays.
TEST(GameFlight, AnAchievementTriggerAwardsOnceIsGoneNextTimeAndACrashTakesItBack)
{
    const fs::path home = fs::path(QUELT_TEST_SCRATCH) / ("award-" + std::to_string(getpid()));
    fs::remove_all(home);
    const LevelRun first = FlyLevel(6, "level6-land.txt", 520, home);
    EXPECT_EQ(first.output.find("Exception"), std::string::npos) << first.output;
    const std::vector<int> awards = FramesOf(first.output, "Achievement trigger 5");
    ASSERT_EQ(awards.size(), 1u) << first.output;
    ASSERT_TRUE(first.tails.count(awards[0])) << first.output;
    EXPECT_EQ(Field(first.tails.at(awards[0]), "text"), "Achievement:_Daredevil")
        << first.tails.at(awards[0]);
    EXPECT_TRUE(Has(PrefsText(home), "i achievement5 1\n")) << PrefsText(home);

    const LevelRun again = FlyLevel(6, "level6-land.txt", 520, home);
    EXPECT_TRUE(FramesOf(again.output, "Achievement trigger 5").empty()) << again.output;
    int touch = 0;
    float x = 0;
    ASSERT_TRUE(PadContact(again.output, touch, x)) << again.output;
    EXPECT_EQ(Field(again.tails.at(touch), "landed"), "True") << again.tails.at(touch);
    fs::remove_all(home);

    // Achievement 3 earned and seen before (no new marker).
    fs::create_directories(home / "quelt");
    std::ofstream(home / "quelt" / "playerprefs.txt") << "QueltPlayerPrefs 1\ni achievement3 1\n";
    const LevelRun crashed = FlyLevel(6, "level6-award-crash.txt", 300, home);
    EXPECT_EQ(FramesOf(crashed.output, "Achievement trigger 5").size(), 1u) << crashed.output;
    const int died = FirstDeath(crashed);
    ASSERT_GT(died, 0) << crashed.output;
    EXPECT_EQ(crashed.frames.at(died).cause, 2);
    const std::string prefs = PrefsText(home);
    EXPECT_FALSE(Has(prefs, "achievement5")) << prefs;
    EXPECT_TRUE(Has(prefs, "i achievement3 1\n")) << prefs;
    fs::remove_all(home);
}
