// plovex plays a bundle whose camera carries a script with OnRenderImage
// (tests/ScriptedPlayer/imageeffect.json): the script runs as the camera's image filter every frame,
// after Start, reading the temporary texture the camera rendered into and writing the screen; its Start
// uses the camera's scripting API.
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

// The probe's Start works the camera through its scripting handle: a changed field of view, a half-width
// viewport of the 320x480 screen, the clear flags, the camera list, a world point to the screen and
// back, a ray through the viewport centre along the camera's forward axis, the 32 cull distances, and
// the refusal of 31.
TEST(ScriptedImageEffect, TheCameraAnswersScriptsThroughItsBindings)
{
    const ProcessResult run = RunPlovex(QUELT_IMAGE_EFFECT_BUNDLE, 2);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = MarkedLines(run.output, "camera: ");
    ASSERT_EQ(lines.size(), 2u) << run.output;
    EXPECT_EQ(lines[0],
              "fov=50 pixelRect=160x480 clear=SolidColour cameras=1 back=1,2,10 ray=0,0,1 distances=32");
    EXPECT_EQ(lines[1], "refused Array needs to contain exactly 32 floats for layerCullDistances.");
}
