// plovex plays a bundle whose mainData the data builder wrote from tests/ScriptedPlayer/project.json:
// the probe script logs its life cycle and the field values the description gave it.
#include "PlovexRun.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace
{
constexpr int kFrames = 5;

// The probe's own lines, without the "probe: " mark, in output order.
std::vector<std::string> ProbeLines(const std::string& output)
{
    return MarkedLines(output, "probe: ");
}

const ProcessResult& PlayedOnce()
{
    static const ProcessResult run = RunPlovex(QUELT_BUNDLE, kFrames);
    return run;
}
} // namespace

TEST(ScriptedPlayer, TheProbeRunsItsLifeCycleInOrderAndExitsCleanly)
{
    const ProcessResult& run = PlayedOnce();
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = ProbeLines(run.output);
    ASSERT_GE(lines.size(), 5u) << run.output;

    size_t at = 0;
    auto expectNext = [&](const std::string& expected)
    {
        ASSERT_LT(at, lines.size()) << "missing \"" << expected << "\"\n" << run.output;
        EXPECT_EQ(lines[at], expected) << "line " << at << "\n" << run.output;
        ++at;
    };
    expectNext("Awake");
    ASSERT_LT(at, lines.size());
    EXPECT_EQ(lines[at++].rfind("fields ", 0), 0u);
    ASSERT_LT(at, lines.size());
    EXPECT_TRUE(std::regex_match(lines[at++], std::regex("instance -?[1-9][0-9]*")));
    expectNext("OnEnable");
    expectNext("Start");
    int fixedSteps = 0;
    for (int frame = 1; frame <= kFrames; ++frame)
    {
        while (at < lines.size() && lines[at] == "FixedUpdate")
        {
            ++fixedSteps;
            ++at;
        }
        expectNext("Update " + std::to_string(frame));
        expectNext("LateUpdate " + std::to_string(frame));
    }
    // Fixed steps of 0.02 s in frames of 1/30 s: at least one per frame.
    EXPECT_GE(fixedSteps, kFrames);
    expectNext("OnDisable");
    expectNext("OnDestroy");
    EXPECT_EQ(at, lines.size()) << run.output;
}

TEST(ScriptedPlayer, TheProbeSeesTheFieldValuesOfTheDescription)
{
    const ProcessResult& run = PlayedOnce();
    const std::vector<std::string> lines = ProbeLines(run.output);
    // The values of tests/ScriptedPlayer/project.json; "watched" refers to the camera's game object.
    const std::string expected = "fields greeting=hello from the builder count=7 speed=2500m flag=True "
                                 "offset=1000m,-2000m,500m words=red;green; numbers=3;1;4; "
                                 "settings=lives:3;level:12; watched=Main Camera";
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << run.output;
}

TEST(ScriptedPlayer, AnExceptionFromUpdateIsLoggedAndTheFramesGoOn)
{
    const ProcessResult& run = PlayedOnce();
    ASSERT_EQ(run.status, 0) << run.output;
    // The message, then the stack trace with the script's file and line, then the console's
    // file-and-line trailer.
    const std::regex logged("InvalidOperationException: probe failure in update 2[^]*"
                            "LifecycleProbe[.:]Update[^]*ScriptedPlayerProbe\\.cs:[0-9]+[^]*"
                            "\\(Filename: [^ ]*ScriptedPlayerProbe\\.cs Line: [0-9]+\\)");
    EXPECT_TRUE(std::regex_search(run.output, logged)) << run.output;
    const std::vector<std::string> lines = ProbeLines(run.output);
    // The update that threw still got its LateUpdate, and the next frames ran.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "LateUpdate 2"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Update " + std::to_string(kFrames)), lines.end());
}
