// plovex plays the bundle of make_stock_project.py once, with stock-input.txt: characters with the
// stock motor and its input controllers, the third-person controller and camera, and the mesh
// combiner, each on its own patch of ground. The probe scripts log "stock: NAME=VALUE" lines of what
// they measured; these tests read them back against tables of expected values.
#include "tests/ScriptedPlayer/PlovexRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{
// The probe reports at frame 330; the run ends a few frames later.
constexpr int kFrames = 335;

// The run starts on the first call and its result is kept in the static, so the tests of one
// process share one run. The reference stays valid while they run.
const ProcessResult& PlayedOnce()
{
    static const ProcessResult run =
        RunPlovex(QUELT_BUNDLE, kFrames, {"--input", QUELT_STOCK_INPUT, "--report-draws"}, {});
    return run;
}

// Parses the log once into a map from name to value. The split is at the first equals sign, so
// a=b=c gives the name a and the value b=c. A name logged twice keeps its last value, and a line
// without an equals sign is passed over.
const std::map<std::string, std::string>& Values()
{
    static const std::map<std::string, std::string> values = []
    {
        std::map<std::string, std::string> found;
        for (const std::string& line : MarkedLines(PlayedOnce().output, "stock: "))
        {
            const size_t equals = line.find('=');
            if (equals != std::string::npos)
                found[line.substr(0, equals)] = line.substr(equals + 1);
        }
        return found;
    }();
    return values;
}

// A measured number and the limits it must lie within. Equal limits ask for one exact value; a
// limit such as 1000 or -1000 leaves that side practically open.
struct RangeCase
{
    const char* name;
    double low, high; // inclusive
    const char* why;
};

// A logged text that must match to the last character, so a change in the probe's number format
// fails here too.
struct WordCase
{
    const char* name;
    const char* value;
    const char* why;
};

// Checks a table of numbers against the log. When the run failed, the assertion ends just this
// function, and the calling test still goes on to its next table.
void ExpectRanges(const std::vector<RangeCase>& cases)
{
    ASSERT_EQ(PlayedOnce().status, 0) << PlayedOnce().output;
    for (const RangeCase& c : cases)
    {
        auto found = Values().find(c.name);
        if (found == Values().end())
        {
            ADD_FAILURE() << "not logged: " << c.name;
            continue;
        }
        char* end = nullptr;
        // strtod leaves end at the start of the text when it finds no number, and the check below
        // fails on that instead of taking the 0 it returns. A value of nan fails too, as its
        // comparisons are false.
        const double value = std::strtod(found->second.c_str(), &end);
        EXPECT_TRUE(end != found->second.c_str() && value >= c.low && value <= c.high)
            << c.name << " = " << found->second << ", wanted " << c.low << " to " << c.high << ": " << c.why;
    }
}

// Checks a table of texts in the same way. A name that was not logged fails whatever value is
// expected.
void ExpectWords(const std::vector<WordCase>& cases)
{
    ASSERT_EQ(PlayedOnce().status, 0) << PlayedOnce().output;
    for (const WordCase& c : cases)
    {
        auto found = Values().find(c.name);
        EXPECT_TRUE(found != Values().end() && found->second == c.value)
            << c.name << " = " << (found != Values().end() ? found->second : "(not logged)") << ", wanted "
            << c.value << ": " << c.why;
    }
}
} // namespace

TEST(StockMotor, WalksJumpsSlidesAndRidesAsItsSettingsSay)
{
    // Where the probe logs a maximum, the upper limit is the real check and the lower limit of 0
    // merely admits it. The held jump is 1 + 4.1 = 5.1, inside 4.9 to 5.3. The turner's 360
    // degrees a second come to 12 over a step of 1/30 s, just under its limit of 12.01.
    ExpectRanges({
        {"walker top speed", 9.95, 10.001, "holding w reaches the forward limit of 10"},
        {"walker largest acceleration", 0.0, 30.05, "the ground acceleration limit is 30 u/s^2"},
        {"walker air steps before the edge", 0, 0, "walking on the flat floor it stays grounded"},
        {"jumper tap height", 1.0, 1.1, "a tap rises to the base jump height of 1"},
        {"jumper held height", 4.9, 5.3, "a held jump adds 4.1"},
        {"ceiling top height", 0.0, 0.56, "the ceiling is 0.5 above the head"},
        {"slider descent", 1.0, 1000, "it slides down the 60-degree slope"},
        {"slider top speed", 5.0, 15.01, "sliding goes at up to the slide speed of 15"},
        {"stander 30 drift", 0.0, 0.001, "without input on a ramp under its slope limit it stands"},
        {"stander 40 drift", 0.0, 0.001, "also on a ramp just under its slope limit"},
        {"platform moved", 3.9, 4.1, "the platform moves 4 units"},
        {"rider carried", 3.8, 4.2, "the platform carries its rider along"},
        {"turner largest turn per frame", 0.0, 12.01,
         "the platform controller turns 360 degrees a second at most"},
        {"turner final yaw", -0.5, 0.5, "it ends facing the motion, +z"},
        {"cling platform moved", 3.9, 4.1, "the second platform moves 4 units"},
        {"clinger carried", 3.8, 4.2, "attached to the platform, it follows it also through its jump"},
        {"braker largest braking", 0.0, 30.05,
         "without input control it brakes at the ground acceleration limit"},
        {"braker speed after braking", 0.0, 0.001, "down to rest"},
        {"slider fastest fall", 19.9, 20.001, "falling speed stops at the fall speed limit of 20"},
        {"jumper resting speed", 0.0, 0.001, "no input on flat ground: no horizontal speed"},
    });
    // The heard lists give the messages in order, so a missing, extra or swapped one fails. The
    // short and long press bracket the time for which a press is remembered: 0.1 s before landing
    // still counts, 0.5 s does not.
    ExpectWords({
        {"walker heard", "fell,landed,jumped,landed", "off the step, then the space bar's jump"},
        {"jumper heard", "jumped,landed,jumped,landed", "the tap and the held jump"},
        {"rider heard", "", "the rider never leaves its platform"},
        {"turner heard", "jumped,landed", "it walks up a step lower than its step offset without falling"},
        {"turner on the step", "True", "and stands on it"},
        {"braker uncontrolled air speed", "5.000 to 5.000",
         "in the air without control its horizontal speed stays"},
        {"braker heard", "velocity,landed", "a set velocity leaves the ground without a fall message"},
        {"jumper resting grounded", "True", "pushed down by its step offset, it stays grounded"},
        {"clinger heard", "jumped,landed", "it jumped off the platform and landed on it"},
        {"short press heard", "fell,landed,jumped,landed",
         "a press made 0.1 s before landing jumps on landing"},
        {"long press heard", "fell,landed", "a press made 0.5 s before landing is too old"},
        {"ceiling touched", "True", "a collision above shows as touching the ceiling"},
        {"ceiling held after the touch", "False", "a rise cut short ends the held boost"},
        {"slider slid", "True", "ground steeper than the slope limit slides"},
        {"stander 30 grounded", "True", "a ramp under the slope limit is ground to stand on"},
        {"stander 30 sliding", "False", "30 degrees is under its slope limit of 45"},
        {"stander 40 grounded", "True", "a ramp under the slope limit is ground to stand on"},
        {"stander 40 sliding", "False", "40 degrees is under its slope limit of 45"},
        {"waller left the ground", "False", "a wall of the floor's own mesh collider does not lift it off"},
        {"waller heard", "", "no fall message against the wall"},
        {"waller stopped before the wall", "True", "the wall stops it"},
        {"pauser finite", "True", "a frame of no time takes no step (it would divide by zero)"},
        {"pauser moved", "True", "after the pause it walks on"},
    });
}

TEST(StockMotor, ComputesSpeedsJumpsAndTurnsByTheirFormulas)
{
    // The angle distance brings both angles into one turn and subtracts, without taking the
    // shorter way round: -10 becomes 350 and 350 - 10 = 340, while 720 becomes 0 and leaves 90.
    // The hero's equal limits match a value logged with three decimals, as the text 4.472 reads
    // back as the same double.
    ExpectRanges({
        {"top speed sideways", 5.999, 6.001, "the sideways limit"},
        {"top speed forward", 11.999, 12.001, "the forward limit"},
        {"top speed backward", 3.999, 4.001, "the backward limit"},
        {"top speed zero", 0, 0, "no direction, no speed"},
        {"jump speed of height 1", 4.472, 4.473, "sqrt(2 x 1 x 10)"},
        {"shaped full diagonal", 0.999, 1.001, "sqrt 2 is clamped to 1 before squaring"},
        {"shaped half deflection", 0.2499, 0.2501, "0.5 squared"},
        {"angle distance 350 10", 340, 340, "not the shorter arc"},
        {"angle distance -10 10", 340, 340, "-10 is taken as 350"},
        {"angle distance 10 350", 340, 340, "either way round"},
        {"angle distance 720 90", 90, 90, "whole turns drop out"},
        {"hero take-off speed of its height", 4.472, 4.472, "sqrt(2 x 0.5 x 20) = 4.4721"},
    });
    // Each value gives the angle turned and the angle left. From 90 apart a turn of 30 leaves 60;
    // from 10 apart the same turn stops after 10 and does not overshoot.
    ExpectWords({
        {"constant slerp same direction no angle", "0.000 to go 0.000",
         "agreeing directions give the target"},
        {"constant slerp apart no angle", "0.000 to go 90.000", "no angle to turn keeps the start"},
        {"constant slerp apart by 90 turning 30", "30.000 to go 60.000", "turns by the angle given"},
        {"constant slerp apart by 10 turning 30", "10.000 to go 0.000",
         "a smaller remaining angle reaches the target"},
    });
}

TEST(StockThirdPerson, WalksTrotsRunsAndJumpsWithTheClipOfItsStateAndTheCameraBehind)
{
    // The three speed ranges do not overlap, so a character in the wrong gait fails. For the climb
    // the upper limit is 0: the camera may sink during the rise but must not go up.
    ExpectRanges({
        {"hero walking speed", 1.95, 2.05, "walking speed is 2"},
        {"hero trotting speed", 3.95, 4.05, "after 3 s of walking it trots at 4"},
        {"hero running speed", 5.95, 6.05, "with shift it runs at 6"},
        {"hero take-off speed", 4.472, 4.472, "sqrt(2 x 0.5 x 20) = 4.4721"},
        {"hero camera behind", 6.99, 7.01, "the camera rests 7 behind the centre"},
        {"hero camera above the centre", 2.99, 3.01, "and 3 above it"},
        {"hero camera off the back", 0.0, 0.5, "straight behind the character"},
        {"hero camera climb during the rise", -1000, 0.0, "the camera does not climb while the jump rises"},
    });
    // Trotting shares the walk clip with walking, so the clip cannot tell them apart and the state
    // is checked beside it. The two grace cases lie on either side of 0.25 s.
    ExpectWords({
        {"hero walking state", "Walking", "moving for less than 3 s"},
        {"hero walking clip", "walk", "the walk clip while walking"},
        {"hero trotting state", "Trotting", "moving for more than 3 s"},
        {"hero trotting clip", "walk", "trotting plays the walk clip faster"},
        {"hero running state", "Running", "shift held"},
        {"hero running clip", "run", "the run clip while running"},
        {"hero jumping state", "Airborne", "after the take-off"},
        {"hero jumping clip", "jumpPose", "the jump pose in the air"},
        {"hero resting clip", "idle", "standing still plays idle"},
        {"hero grounded with grace shortly after the take-off", "True",
         "0.1 s is within the 0.25 s of grace"},
        {"hero grounded with grace later in the air", "False", "0.3 s is past it"},
        {"plain hero walked", "True", "without clips or an Animation component the character still moves"},
        {"main camera stayed", "True", "a third-person camera without a character moves no camera"},
    });
    EXPECT_NE(PlayedOnce().output.find(
                  "The third-person camera needs a ThirdPersonController on its object; it does nothing"),
              std::string::npos);
    // Its start says why its animations are off: the component and each clip missing.
    for (const char* line :
         {"No animation component found: the character's animations are off",
          "No idle clip given: the character's animations are off",
          "No walk clip given: the character's animations are off",
          "No run clip given: the character's animations are off",
          "No jump pose clip given and jumping is allowed: the character's animations are off"})
        EXPECT_NE(PlayedOnce().output.find(line), std::string::npos) << line;
}

TEST(StockCombiner, MergesChildrenByMaterialIntoFewerDrawsOfTheSamePicture)
{
    // A join costs 2 indices when the strip so far has an even length and 3 when it is odd. Red: 4
    // + 2 + 5 = 11, then 11 + 3 + 4 = 18. Blue: 5 + 3 + 4 = 12, then 12 + 2 + 5 = 19. The
    // triangles figure counts indices, three to a triangle, without the joins: strips of 4, 5 and
    // 4 hold 2 + 3 + 2 triangles, so 21. Over the limit, two pieces make 50000 vertices; a third
    // would make 75000, past 65535.
    ExpectWords({
        // Red: strips of 4, 5, 4 (joins of 2 and 3); blue: 5, 4, 5 (joins of 3 and 2).
        {"group combined children",
         "Blue vertices 14 strip 19 triangles 24 normals 14 uv1 14; Red vertices 13 strip 18 triangles 21 "
         "normals "
         "13 uv1 13",
         "one mesh per material holding the summed vertices, every channel set"},
        {"combine 4 then 5", "vertices 9 strip 11 triangles 15", "an even join adds 2 indices"},
        {"combine 5 then 4", "vertices 9 strip 12 triangles 15", "an odd join adds 3"},
        {"combine strip then list", "vertices 7 strip 0 triangles 9", "a piece without a strip makes a list"},
        {"combine strip then none", "vertices 4 strip 4 triangles 6", "a piece without a mesh is skipped"},
        {"combine stretched normal", "-0.500,-0.866", "normals turn by the inverse transpose"},
        {"combine missing normals", "0 then 1", "a piece without normals leaves zeros"},
        // Disabled, without renderer, an empty slot, two materials over one sub-mesh; one material.
        {"edge group combined children", "", "one material: no child is made"},
        {"edge group own mesh", "Red vertices 14 strip 19 triangles 24 normals 14 uv1 14",
         "the empty slot is passed over; the extra material repeats the last sub-mesh"},
        {"edge group disabled child still off", "True", "a disabled renderer is left as it was"},
        // 3 x 25000 vertices: one mesh takes 65535 at most.
        {"over limit group combined children",
         "Red vertices 25000 strip 0 triangles 24999 normals 25000 uv1 25000; Red vertices 50000 strip 0 "
         "triangles "
         "49998 normals 50000 uv1 50000",
         "pieces past the vertex limit go to a second mesh, none left undrawn"},
        {"combined picture red and blue", "True", "both materials are drawn"},
    });
    // The renderer counts are exact, since a child left on would draw its surface a second time
    // without changing the picture much. The picture itself may differ in up to 20 pixels.
    ExpectRanges({
        {"group renderers drawing", 2, 2, "the six children's renderers are off, two combined ones on"},
        {"edge group renderers drawing", 1, 1, "the group's own renderer"},
        {"over limit group renderers drawing", 2, 2, "two combined meshes"},
        {"combined picture differing pixels", 0, 20, "the combined meshes draw what the children drew"},
    });
    // Only the combiner's group is in view: six draws before it combines at frame 4, two after.
    const std::vector<std::string> draws = MarkedLines(PlayedOnce().output, "plovex: frame ");
    // Guards the indexing below. Frames count from 1, so draws[2] is frame 3, the last before the
    // combine; draws[4] is the first after it, and draws[7] shows that the count stays down. Frame
    // 4, where the change happens, is left unchecked.
    ASSERT_GE(draws.size(), 8u) << PlayedOnce().output;
    EXPECT_EQ(draws[2], "3 draws 6");
    EXPECT_EQ(draws[4], "5 draws 2");
    EXPECT_EQ(draws[7], "8 draws 2");
}
