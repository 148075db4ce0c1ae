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

const ProcessResult& PlayedOnce()
{
    static const ProcessResult run = RunPlovex(QUELT_BUNDLE, kFrames, {"--input", QUELT_STOCK_INPUT}, {});
    return run;
}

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

struct RangeCase
{
    const char* name;
    double low, high; // inclusive
    const char* why;
};

struct WordCase
{
    const char* name;
    const char* value;
    const char* why;
};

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
        const double value = std::strtod(found->second.c_str(), &end);
        EXPECT_TRUE(end != found->second.c_str() && value >= c.low && value <= c.high)
            << c.name << " = " << found->second << ", wanted " << c.low << " to " << c.high << ": " << c.why;
    }
}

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
    ExpectRanges({
        {"walker top speed", 9.95, 10.001, "holding w reaches the forward limit of 10"},
        {"walker largest acceleration", 0.0, 30.05, "the ground acceleration limit is 30 u/s^2"},
        {"walker air steps before the edge", 0, 0, "walking on the flat floor it stays grounded"},
        {"jumper tap height", 1.0, 1.1, "a tap rises to the base jump height of 1"},
        {"jumper held height", 4.9, 5.3, "a held jump adds 4.1"},
        {"ceiling top height", 0.0, 0.56, "the ceiling is 0.5 above the head"},
        {"slider descent", 1.0, 1000, "it slides down the 60-degree slope"},
        {"slider top speed", 5.0, 15.01, "sliding goes at up to the slide speed of 15"},
        {"platform moved", 3.9, 4.1, "the platform moves 4 units"},
        {"rider carried", 3.8, 4.2, "the platform carries its rider along"},
        {"turner largest turn per frame", 0.0, 12.01,
         "the platform controller turns 360 degrees a second at most"},
        {"turner final yaw", -0.5, 0.5, "it ends facing the motion, +z"},
    });
    ExpectWords({
        {"walker heard", "fell,landed,jumped,landed", "off the step, then the space bar's jump"},
        {"jumper heard", "jumped,landed,jumped,landed", "the tap and the held jump"},
        {"rider heard", "", "the rider never leaves its platform"},
        {"ceiling touched", "True", "a collision above shows as touching the ceiling"},
        {"ceiling held after the touch", "False", "a rise cut short ends the held boost"},
        {"slider slid", "True", "ground steeper than the slope limit slides"},
        {"waller left the ground", "False", "a wall of the floor's own mesh collider does not lift it off"},
        {"waller heard", "", "no fall message against the wall"},
        {"waller stopped before the wall", "True", "the wall stops it"},
        {"pauser finite", "True", "a frame of no time takes no step (it would divide by zero)"},
        {"pauser moved", "True", "after the pause it walks on"},
    });
}

TEST(StockMotor, ComputesSpeedsJumpsAndTurnsByTheirFormulas)
{
    ExpectRanges({
        {"top speed sideways", 5.999, 6.001, "the sideways limit"},
        {"top speed forward", 11.999, 12.001, "the forward limit"},
        {"top speed backward", 3.999, 4.001, "the backward limit"},
        {"top speed zero", 0, 0, "no direction, no speed"},
        {"jump speed of height 1", 4.472, 4.473, "sqrt(2 x 1 x 10)"},
        {"shaped full diagonal", 0.999, 1.001, "sqrt 2 is clamped to 1 before squaring"},
        {"shaped half deflection", 0.2499, 0.2501, "0.5 squared"},
    });
    ExpectWords({
        {"constant slerp same direction no angle", "0.000 to go 0.000",
         "agreeing directions give the target"},
        {"constant slerp apart no angle", "0.000 to go 90.000", "no angle to turn keeps the start"},
        {"constant slerp apart by 90 turning 30", "30.000 to go 60.000", "turns by the angle given"},
        {"constant slerp apart by 10 turning 30", "10.000 to go 0.000",
         "a smaller remaining angle reaches the target"},
    });
}
