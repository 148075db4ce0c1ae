// plovex plays the bundle of make_views_project.py once, with views.txt: look and follow cameras,
// camera and transform utilities, triggers, timed destruction, water, dragging, touch joysticks with
// the four control schemes on them, the tilt ball, tap control and a side-view level, each rig apart
// from the others. The probe (ViewsProbe/) logs one "stock: " line per result at the frames where the
// input has placed its touches and tilts; these tests read them back.
#include "tests/ScriptedPlayer/PlovexRun.h"
#include "tests/Support/PictureCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// The probe's last report is at frame 338.
constexpr int kFrames = 340;

// The process id keeps test processes that run at the same time from overwriting one another's
// picture. Within a process the name stays the same, so the reading test finds the file its own
// run wrote.
std::string Screenshot()
{
    return std::string(QUELT_VIEWS_BUNDLE) + "/last-frame-" + std::to_string(getpid()) + ".png";
}

const ProcessResult& PlayedOnce()
{
    static const ProcessResult run = RunPlovex(
        QUELT_VIEWS_BUNDLE, kFrames, {"--input", QUELT_VIEWS_INPUT, "--screenshot", Screenshot()}, {});
    return run;
}

const std::vector<std::string>& Lines()
{
    static const std::vector<std::string> lines = MarkedLines(PlayedOnce().output, "stock: ");
    return lines;
}

// Compares whole lines, so a result that differs in its last decimal counts as not logged.
bool Logged(const std::string& line)
{
    return std::find(Lines().begin(), Lines().end(), line) != Lines().end();
}

// Takes the first match in log order; rfind with position 0 tests just the start of the line. With
// no match the returned text names the prefix, which then shows in the messages of the checks that
// fail on it.
std::string FirstStarting(const std::string& prefix)
{
    for (const std::string& line : Lines())
        if (line.rfind(prefix, 0) == 0)
            return line;
    return "missing: " + prefix;
}

// The number after `word` in `line` (NaN-free: a missing word reads as a huge value).
double NumberAfter(const std::string& line, const std::string& word)
{
    // The huge value fails an upper limit but passes a lower one, so a lower limit needs another
    // check that the word is there. A word with no number after it reads as 0.
    const size_t at = line.find(word);
    return at == std::string::npos ? 1e9 : std::strtod(line.c_str() + at + word.size(), nullptr);
}

// Collects the frame numbers that follow the prefix, in log order. No match gives an empty list,
// so callers check the size before indexing.
std::vector<int> FramesOf(const std::string& prefix)
{
    std::vector<int> frames;
    for (const std::string& line : Lines())
        if (line.rfind(prefix, 0) == 0)
            frames.push_back(std::atoi(line.c_str() + prefix.size()));
    return frames;
}

// Each line must be logged as it stands; `why` says what it shows.
struct LineCase
{
    const char* line;
    const char* why;
};

// A failed run ends the table at once, as its log could be cut short. Otherwise the lines are
// independent, and each missing one is reported with its reason.
void ExpectLines(const std::vector<LineCase>& cases)
{
    ASSERT_EQ(PlayedOnce().status, 0) << PlayedOnce().output;
    for (const LineCase& c : cases)
        EXPECT_TRUE(Logged(c.line)) << c.why << "\n  expected: " << c.line;
}
} // namespace

TEST(StockViews, LookAndFollowCamerasKeepTheirLimitsAndTargets)
{
    // The angle clamp first corrects by one full turn: -400 + 360 = -40, which the lower limit
    // raises to -20, and 370 - 360 = 10, which lies inside.
    ExpectLines({
        {"look after upward drag pitch 60.00 orbit pitch -20.00",
         "a long drag up stops both pitches at a limit"},
        {"look after downward drag pitch -60.00 orbit pitch 80.00", "and a long drag down at the other"},
        {"look pitch stayed in -60.00..60.00", "the look never passes its pitch limits"},
        {"orbit pitch stayed in -20.00..80.00 distance off by at most 0.000",
         "the orbit keeps its distance 10 and its pitch in -20..80"},
        {"clamp angle -400 -> -20.00, 370 -> 10.00", "one correction each way, then the clamp"},
        {"smooth follow: behind -10.00,4.92,-0.03 looks at it True",
         "ends 10 behind the target turned to +x, nearly 5 above, looking at it"},
        {"smooth look at: looks at it True", "an unsmoothed look-at faces the target"},
    });
}

TEST(StockViews, CameraAndTransformUtilities)
{
    // The constraint and the oblique plane are tried on both sides, so code that limits or clips
    // everything fails as well: 40 degrees becomes 30, but 20 stays 20.
    ExpectLines({
        {"zoom 8 -> zoom 5.00 local z -5.00", "zoom 8 clamps to 5, applied at once along the view axis"},
        {"zoom behind a wall: local z -5.50 in front of the wall True",
         "a wall on the line of sight pulls the camera in to one unit before it"},
        {"constraint 40 -> 30.00", "40 degrees about y is set back to the 30 limit"},
        {"constraint 20 -> 20.00", "20 is inside the limits"},
        {"follow: same position True own yaw -20.00", "following without the forward keeps its own rotation"},
        {"follow 2D: 210.00,7.00,1990.00", "the 2-D follow reaches x and y and never changes z"},
        {"oblique near: point below the plane kept",
         "the near plane is the horizontal plane through its object"},
        {"oblique near: point above the plane clipped", "what lies above that plane is clipped"},
    });
}

// The mirror camera draws last: a red post across the oblique near plane (y 2, seen at about row 365
// of 480) over a dark blue clear. Above the plane the post is clipped away, below it is drawn.
TEST(StockViews, TheObliqueNearPlaneClipsTheDrawingAtItsObject)
{
    // The run must come first, since it writes the picture read below.
    ASSERT_EQ(PlayedOnce().status, 0) << PlayedOnce().output;
    Picture frame;
    ASSERT_TRUE(ReadPicture(Screenshot(), frame)) << Screenshot();
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 480);
    // Four bytes a pixel, red first: pixel (160, 300) starts at (300 x 320 + 160) x 4 = 384640.
    // The size checks above keep the index inside the expected picture.
    auto red = [&](int x, int y) { return frame.rgba[(static_cast<size_t>(y) * frame.width + x) * 4]; };
    // Rows of the post above the plane (world y 3.5 and 6) and below it (y 1 and -0.3).
    for (int row : {300, 200})
        EXPECT_LT(red(160, row), 60) << "row " << row << " above the plane is clipped";
    // Both pairs of rows keep away from the edge at about 365, and the gap between 60 and 180
    // leaves room for shading.
    for (int row : {400, 470})
        EXPECT_GT(red(160, row), 180) << "row " << row << " below the plane is drawn";
    unlink(Screenshot().c_str());
}

TEST(StockViews, TriggersActOnTheirCountAndChainWithoutRecursion)
{
    // The count runs down from two: entry 1 does nothing and entry 2 fires, which the report at
    // entry 3 shows as 2 messages received. The same 2 at entry 5 shows that later entries add
    // none.
    ExpectLines({
        {"trigger entry 1 relay received 0 lamp False",
         "with two triggers left the first entry does nothing"},
        // The relay's repeating broadcast trigger reaches itself; it must not recurse.
        {"trigger entry 3 relay received 2 lamp True",
         "the second entry broadcasts to the relay, whose own broadcast reaches the lamp switch"},
        {"trigger entry 5 relay received 2 lamp True", "later entries act no more"},
        {"enable on a behaviour True, on a game object False; deactivate on a behaviour leaves its object "
         "active False",
         "a behaviour target is its game object for every action but Enable, which enables the behaviour"},
        {"replace: old crate gone True, replacement at -290.00,0.00,10.00",
         "replace puts a copy of the source where the target was"},
        {"timed destruction: releasing False, released child True, taking False, taken child False",
         "a released child outlives its destroyed parent; a kept one goes with it"},
        {"water offsets outside [0, 1): 0 of 1352, moving True", "the water offsets wrap into [0, 1)"},
    });
    EXPECT_EQ(PlayedOnce().output.find("StackOverflow"), std::string::npos);
}

TEST(StockViews, ATouchDragsALooseBoxAndRestoresItsDrag)
{
    ExpectLines({
        {"press on the kinematic box made a dragger False", "kinematic bodies are not picked"},
        {"drag anchor at the centre of mass True, which is off the middle True",
         "the anchor is the centre of mass turned by the body's own transform"},
        {"released box drag 0.50 angular 0.25 joint body False",
         "the release restores the drags and lets go"},
    });
    // The distance moved is not fixed, so the line is checked in parts: its start, its end, then
    // the number. The start check also catches a missing line, for which NumberAfter would give
    // its huge value.
    const std::string held = FirstStarting("held box drag ");
    EXPECT_EQ(held.rfind("held box drag 10.00 angular 5.00 moved ", 0), 0u) << held;
    EXPECT_NE(held.find(" joint body True"), std::string::npos) << held;
    EXPECT_GT(NumberAfter(held, " moved "), 0.0) << held;
}

TEST(StockViews, TouchJoysticksReadTheirFingers)
{
    // The dead zone is cut off and the rest stretched back to the full range: (0.6 - 0.2) / (1 -
    // 0.2) = 0.5. Finger -1 means that no finger holds the stick, so the slide from A to B must
    // leave A at -1 and give B finger 0.
    ExpectLines({
        {"thumb far right: position 1.00,0.00 finger 0", "a finger far outside stops the stick at 1"},
        {"pad A inset x 64.00 bound 64.00", "the texture stops at its bounds"},
        {"thumb at 0.3,-0.8: position 0.30,-0.80 finger 0", "inside the bounds the offset is the position"},
        {"pad A after the finger slid onto B: position 0.00,0.00 finger -1",
         "the finger slid off A leaves it at rest"},
        {"pad B holds finger 0", "and B has it"},
        {"zone at 0.6 raw: position 0.50,0.00 finger 0", "dead zone 0.2, rescaled: 0.6 reads 0.5"},
        {"zone past its edge: position 1.00,0.00 finger 0", "past half the zone's width the position is 1"},
        {"zone inside its dead zone: position 0.00,0.00 finger 0", "-0.1 is inside the dead zone"},
        {"zone taps 2", "two taps within 0.3 s"},
        {"pad of no width: position 0.00,0.00 finger -1", "a pad without width reads 0 on that axis"},
        {"joysticks listed after one started late 6", "a joystick that starts later joins the shared list"},
        {"joysticks listed after one was destroyed 5", "a destroyed joystick leaves the shared list"},
    });
}

TEST(StockViews, ControlSchemesMoveTheirCharacters)
{
    // The camera-relative speed takes the larger stick axis, 5 x 0.8 = 4.00, and not the length
    // 0.854 of (0.3, -0.8), which would give 4.27. The direction is normalised: 0.8 / 0.854 = 0.94
    // and 0.3 / 0.854 = 0.35.
    ExpectLines({
        {"camera-relative speed 4.00 direction -0.94,0.00,-0.35",
         "the stick (0.3, -0.8) walks at 5 x 0.8 along the camera's view of it (the camera turned 90 "
         "degrees)"},
        {"scheme velocities: player-relative 0.80 first-person 0.80 side-scroll 1.20,0.00,0.00",
         "backward at 1 x 0.8 in the character's frame; side-scroll forward at 4 x 0.3 along x"},
        {"first-person tilt turns yaw 11.11/s pitch -12.50/s",
         "a tilt of (-0.8, -0.1, -0.5) turns by 0.222 x 50 and raises by 0.5 x 25 degrees a second"},
        {"tilt ball rolled towards -z True and +x True moving 0.07",
         "the ball rolls the way the device tips"},
        {"end game: side-scroll enabled False, pad A active False, pad B active False",
         "OnEndGame from a script switches the scheme and its joysticks off"},
        {"tilt reading -0.20,0.00,-0.90 -> 0.00,-0.50", "tipped a little: lower"},
        {"tilt reading 0.00,0.00,-1.00 -> 0.00,0.00", "flat: nothing"},
        {"tilt reading -0.80,0.00,-0.50 -> 0.00,0.50", "tipped far: raise"},
        {"tilt reading 0.00,0.10,-1.00 -> 0.00,0.00", "0.1 to the side is the minimum: no turn"},
        {"tilt reading 0.00,-0.10,-1.00 -> 0.22,0.00", "the other side is not its mirror image"},
    });
    // Side-scroll: pad B taken at 81 jumps; held from 95 through the landing it does not; released and
    // touched anew at 160 it jumps again. Camera-relative: only the double tap (160, 164) jumps.
    const std::vector<int> side = FramesOf("side-scroll takeoff at frame ");
    // The exact count matters as much as the frames: a third takeoff could be the held touch
    // jumping again on landing. Each range admits the frame of the touch and the one after it.
    ASSERT_EQ(side.size(), 2u) << PlayedOnce().output;
    EXPECT_GE(side[0], 81);
    EXPECT_LE(side[0], 82);
    EXPECT_GE(side[1], 160);
    EXPECT_LE(side[1], 161);
    const std::vector<int> camera = FramesOf("camera-relative takeoff at frame ");
    ASSERT_EQ(camera.size(), 1u) << PlayedOnce().output;
    EXPECT_GE(camera[0], 164);
    EXPECT_LE(camera[0], 165);
}

TEST(StockViews, TapControlWalksJumpsTwistsAndPinches)
{
    // Crossing the threshold turns by the last step and not by the whole angle: 2 - 0.5 = 1.5. The
    // pinch adds both changes, 40 + 20 = 60 points, which at 1 zoom per point per second makes
    // 2.00 over steps of 1/30 s.
    ExpectLines({
        {"gesture frame 276 state 3 target yaw 0.00",
         "a 0.5 degree twist stays under the 1 degree threshold"},
        {"gesture frame 277 state 5 target yaw -1.50", "at 2 degrees it is a twist, turning by the last 1.5"},
        {"gesture frame 279 state 5 target yaw -19.50", "and the target yaw follows the fingers"},
        {"pinch state 4 zoom 2.00", "fingers 40 then 20 points further apart at 1 zoom per point per second"},
    });
    // If the line is missing, both numbers read as 1e9, and the upper limit on the distance left
    // rejects that.
    const std::string walk = FirstStarting("tap walk: ");
    EXPECT_GT(NumberAfter(walk, "walked "), 1.0) << walk;
    EXPECT_LT(NumberAfter(walk, "left to target "), 1.0) << walk;
    EXPECT_NE(walk.find("moving False"), std::string::npos) << walk;
    const std::string jump = FirstStarting("tap jump rise ");
    EXPECT_GT(NumberAfter(jump, "rise "), 0.1) << jump;
    // The arc cosine is undefined below -1, where rounding can put the cosine of two opposite
    // directions. The first line confirms that the probe's offsets really get there, so the second
    // tests that very case.
    ExpectLines({
        {"opposite offsets round below -1 True", "the case below reaches the rounding"},
        {"opposite fingers: state 5 target yaw kept True twisted True",
         "a finger jumping to the opposite side turns by nothing, not by not-a-number"},
        {"tap pivot yaw within 1 of the target True turned True", "the pivot follows the target yaw"},
    });
}

TEST(StockViews, SideViewLevelWallsDeathAndBothSpawnPoints)
{
    // The walls are 10 thick and stand outside the bounds. The bottom one lies the margin of 5
    // lower, so the side walls span -15 to 60: height 75, centre 22.5. The centres are 0 - 5 = -5
    // at the left, 100 + 5 = 105 at the right, 50 + 5 = 55 at the top and 0 - 5 - 5 = -10 at the
    // bottom; the width is 100 + 2 x 10 = 120.
    ExpectLines({
        {"level instance found True", "GetInstance finds the scene's one level"},
        {"wall Left Wall size 10.00,75.00,10.00 centre -5.00,22.50,0.00 trigger False",
         "bounds (0, 0, 100, 50): the left wall"},
        {"wall Right Wall size 10.00,75.00,10.00 centre 105.00,22.50,0.00 trigger False", "the right wall"},
        {"wall Top Wall size 120.00,10.00,10.00 centre 50.00,55.00,0.00 trigger False", "the top wall"},
        {"wall Bottom Wall size 120.00,10.00,10.00 centre 50.00,-10.00,0.00 trigger False",
         "the bottom wall, the margin of 5 below the rectangle"},
        {"death Doomed Ball", "the death trigger sends its message"},
        {"spawn Game Spawn runs SpawnPoint of StockViewsProbe",
         "the game's SpawnPoint (placed as Assembly-CSharp) runs its own class"},
        {"spawn Stock Spawn runs SpawnPoint of Assembly-CSharp-firstpass",
         "the stock one runs the stock class"},
    });
    EXPECT_TRUE(Logged("level instance after the level went: none True"));
    size_t errors = 0;
    for (size_t at = PlayedOnce().output.find("The scene has no LevelAttributes object");
         at != std::string::npos;
         at = PlayedOnce().output.find("The scene has no LevelAttributes object", at + 1))
        ++errors;
    EXPECT_EQ(errors, 2u) << "one error line per call without a level";
    EXPECT_EQ(PlayedOnce().output.find("Indifferent Ball"), std::string::npos)
        << "a ball without a handler for the message enters too: nothing happens and nothing is logged";
}

TEST(StockViews, NoStockScriptRaisesAnException)
{
    // The status comes first, because a run that broke off early could lack exceptions simply by
    // not reaching them. The search covers the whole output, not just the probe's lines.
    ASSERT_EQ(PlayedOnce().status, 0) << PlayedOnce().output;
    EXPECT_EQ(PlayedOnce().output.find("Exception"), std::string::npos) << PlayedOnce().output;
}
