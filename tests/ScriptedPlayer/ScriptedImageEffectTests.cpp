// plovex plays a bundle whose camera carries a script with OnRenderImage
// (tests/ScriptedPlayer/imageeffect.json): the script runs as the camera's image filter every frame,
// after Start, reading the temporary texture the camera rendered into and writing the screen.
#include "PlovexRun.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(ScriptedImageEffect, OnRenderImageRunsAfterTheCameraEveryFrame)
{
    constexpr int kFrames = 4;
    const ProcessResult run = RunPlovex(QUELT_IMAGE_EFFECT_BUNDLE, kFrames);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = MarkedLines(run.output, "image: ");
    ASSERT_FALSE(lines.empty()) << run.output;
    EXPECT_EQ(lines[0], "Start");
    int filterCalls = 0;
    for (size_t i = 1; i < lines.size(); ++i)
    {
        // The pool names its textures "TempBuffer <n>"; the one texture is reused every frame.
        EXPECT_EQ(lines[i], "OnRenderImage source=TempBuffer 1 destination=screen") << run.output;
        ++filterCalls;
    }
    EXPECT_GE(filterCalls, kFrames - 1) << run.output;
    EXPECT_LE(filterCalls, kFrames) << run.output;
}
