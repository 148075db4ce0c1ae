// plovex plays a bundle whose mainData the data builder wrote from tests/ScriptedPlayer/animation.json:
// an Animation component plays a looping clip automatically; its position curve moves the child
// transform "Arm", its float curve drives a field of the probe script (under forced collections), and
// its events call the probe script by name with a string and an int.
#include "PlovexRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
constexpr int kAnimationFrames = 60;

const ProcessResult& AnimationRun()
{
    static const ProcessResult run = RunPlovex(QUELT_ANIMATION_BUNDLE, kAnimationFrames);
    return run;
}

std::vector<std::string> AnimationLines()
{
    return MarkedLines(AnimationRun().output, "anim: ");
}
} // namespace

TEST(ScriptedAnimation, TheClipMovesTheChildAlongItsCurveAndLoops)
{
    const ProcessResult& run = AnimationRun();
    ASSERT_EQ(run.status, 0) << run.output;
    int frames = 0;
    bool wrapped = false;
    for (const std::string& line : AnimationLines())
    {
        int frame = 0;
        float time = 0, x = 0, y = 0, power = 0;
        if (std::sscanf(line.c_str(), "frame %d time %f arm %f %f power %f", &frame, &time, &x, &y, &power) !=
            5)
            continue;
        ++frames;
        // The curve runs from x 0 to 3 in one second with matching slopes (a straight line), looped.
        const float expected = 3.0f * (time - std::floor(time));
        EXPECT_NEAR(x, expected, 2e-3f) << line;
        EXPECT_NEAR(y, 1.0f, 1e-4f) << line;
        // The script's float field follows its curve (10 to 30) although the script forces a
        // collection every Update and LateUpdate: the instance it is written into is pinned.
        EXPECT_NEAR(power, 10.0f + 20.0f * (time - std::floor(time)), 2e-3f) << line;
        wrapped = wrapped || time > 1.0f;
    }
    EXPECT_EQ(frames, kAnimationFrames) << run.output;
    EXPECT_TRUE(wrapped);
}

TEST(ScriptedAnimation, EventsCallTheScriptByNameOncePerPass)
{
    const ProcessResult& run = AnimationRun();
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<float> halfway;
    int counted = 0;
    for (const std::string& line : AnimationLines())
    {
        float time = 0;
        if (std::sscanf(line.c_str(), "event half at %f", &time) == 1)
            halfway.push_back(time);
        if (line == "count 42")
            ++counted;
    }
    // Two seconds of play: the event at 0.5 s fires in the first and the second pass, in the frame
    // that passes it.
    ASSERT_EQ(halfway.size(), 2u) << run.output;
    EXPECT_GE(halfway[0], 0.5f);
    EXPECT_LT(halfway[0], 0.5f + 1 / 30.0f + 1e-4f);
    EXPECT_GE(halfway[1], 1.5f);
    EXPECT_LT(halfway[1], 1.5f + 1 / 30.0f + 1e-4f);
    EXPECT_EQ(counted, 2) << run.output;
}

TEST(ScriptedAnimation, EventMethodsReceiveEachParameterKind)
{
    const ProcessResult& run = AnimationRun();
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = AnimationLines();
    auto count = [&](const std::string& text) { return std::count(lines.begin(), lines.end(), text); };
    // The event method's own AnimationEvent reads the record and refuses writes.
    EXPECT_EQ(
        count("record rec rec 1.5 7 WithRecord 0.2 read-only: AnimationEvents sent by an Animation Event "
              "callback may not modify the AnimationEvent data"),
        2)
        << run.output;
    EXPECT_EQ(count("own mine 0 True"), 2);
    // The event names the state that sent it (the script's own tracked state); a script-made one none.
    EXPECT_EQ(count("sender reach same True own True"), 2) << run.output;
    EXPECT_EQ(count("float 2.5"), 2);
    // Kept beyond its call, it is out of scope.
    EXPECT_EQ(count("kept gone: Animation Event is out of scope"), 2) << run.output;
    EXPECT_EQ(count("object Arm"), 2);
    // A bool parameter is refused with the error, per firing; the method is not called.
    EXPECT_EQ(count("bool called"), 0);
    size_t refusals = 0;
    for (size_t at = run.output.find("Failed to call AnimationEvent WithBool of class AnimationProbe.");
         at != std::string::npos; at = run.output.find("Failed to call AnimationEvent WithBool", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 2u);
}

// The event method's AnimationEvent is the clip's own record, not a copy made for the call: two
// events of the same time lie at different places, each at the same place in both passes.
TEST(ScriptedAnimation, AnEventMethodReceivesTheClipsOwnRecord)
{
    const ProcessResult& run = AnimationRun();
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::string> where;
    for (const std::string& line : AnimationLines())
        if (line.rfind("where ", 0) == 0)
            where.push_back(line);
    ASSERT_EQ(where.size(), 4u) << run.output;
    EXPECT_EQ(where[0].rfind("where first ", 0), 0u) << where[0];
    EXPECT_EQ(where[1].rfind("where second ", 0), 0u) << where[1];
    EXPECT_NE(where[0].substr(12), where[1].substr(13));
    EXPECT_EQ(where[2], where[0]);
    EXPECT_EQ(where[3], where[1]);
}

TEST(ScriptedAnimation, ScriptsSeeTheComponentAndItsStates)
{
    const ProcessResult& run = AnimationRun();
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = AnimationLines();
    EXPECT_EQ(
        std::count(
            lines.begin(), lines.end(),
            "states 1 1 reach 1.0 Loop True 1.0 True True True True True Animation State out of bounds!"),
        1)
        << run.output;
}

TEST(ScriptedAnimation, WhatAnEventMethodDestroysOrRemovesWaitsForTheEndOfTheWalk)
{
    const ProcessResult& run = AnimationRun();
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::string> doom;
    for (const std::string& line : AnimationLines())
        if (line.rfind("doom ", 0) == 0)
            doom.push_back(line);
    // Inside the method the destroyed component, game object or clip is still there and the next event
    // of the same time still fires; after the walk each is gone. A state removed from inside the walk
    // vanishes from lookups and enumeration at once.
    const std::vector<std::string> expected = {"doom 0 inside animation True object True clip True",
                                               "doom 0 walk went on",
                                               "doom 1 inside animation True object True clip True",
                                               "doom 1 walk went on",
                                               "doom 2 inside animation True object True clip True",
                                               "doom 2 walk went on",
                                               "doom 3 removed True added True states 1 clips 1",
                                               "doom 1 destroyed",
                                               "doom 0 after animation False clip True",
                                               "doom 2 after animation True clip False",
                                               "doom 3 after animation True clip True"};
    EXPECT_EQ(doom, expected) << run.output;
}

TEST(ScriptedAnimation, SamplingAClipOntoAHierarchyWithoutAnimationWrapsByTheClipsMode)
{
    const ProcessResult& run = AnimationRun();
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = AnimationLines();
    // The arm's curve runs x 0 to 3 over one looping second: 0.5 s gives 1.5, 1.25 s wraps to 0.25.
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "sampled 1.500 1.000 0.750 null clip: NullReferenceException"),
        lines.end())
        << run.output;
}
