// plovex plays a bundle whose camera carries a script with OnRenderImage
// (tests/ScriptedPlayer/imageeffect.json): the script runs as the camera's image filter every frame,
// after Start, reading the temporary texture the camera rendered into and writing the screen inverted
// through Graphics.Blit; its Start uses the camera's scripting API. A second script draws a red quad in
// OnRenderObject with a pass it sets up itself.
#include "PlovexRun.h"
#include "tests/Support/PictureCompare.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
const unsigned char* PixelAt(const Picture& picture, int x, int y)
{
    return &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
}
} // namespace

TEST(ScriptedImageEffect, OnRenderImageRunsAfterTheCameraEveryFrame)
{
    constexpr int kFrames = 4;
    const std::string screenshot = std::string(QUELT_IMAGE_EFFECT_BUNDLE) + "/frame.png";
    std::remove(screenshot.c_str());
    const ProcessResult run = RunPlovex(QUELT_IMAGE_EFFECT_BUNDLE, kFrames, {"--screenshot", screenshot}, {});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("requires material.SetPass"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("material is null"), std::string::npos) << run.output;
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

    const std::vector<std::string> draws = MarkedLines(run.output, "draw: ");
    ASSERT_EQ(draws.size(), 1u) << run.output;
    EXPECT_EQ(draws[0], "passes=1 set=True");
    // The blue background, the red quad and the queued quad the block turned green, inverted: yellow
    // around a cyan centre, magenta above it (the probe's 50 degrees put 2 units up at 5 units 206 of the 240
    // pixels above the centre).
    Picture shot;
    ASSERT_TRUE(ReadPicture(screenshot, shot));
    const unsigned char* centre = PixelAt(shot, shot.width / 2, shot.height / 2);
    const unsigned char* corner = PixelAt(shot, 4, 4);
    EXPECT_LT(centre[0], 10) << "the quad drawn in OnRenderObject is missing or not inverted";
    EXPECT_GT(centre[1], 245);
    EXPECT_GT(centre[2], 245);
    EXPECT_GT(corner[0], 245) << "the image effect did not invert the frame";
    EXPECT_GT(corner[1], 245);
    EXPECT_LT(corner[2], 10);
    const unsigned char* queued = PixelAt(shot, shot.width / 2, shot.height / 2 - 206);
    EXPECT_GT(queued[0], 245) << "the mesh queued with Graphics.DrawMesh is missing or not green";
    EXPECT_LT(queued[1], 10);
    EXPECT_GT(queued[2], 245);
}

// The probe's Start works the camera through its scripting handle: a changed field of view, a half-width
// viewport of the 320x480 screen, the clear flags, the camera list, a world point to the screen and
// back, a ray through the viewport centre along the camera's forward axis, the 32 cull distances, and
// the refusal of 31. Then, with five more cameras, the internal fill of a kept array that the mouse
// messages use: a short array takes the first cameras, a long one all six and its other slots are
// cleared, both answer six, in the order of Camera.allCameras.
TEST(ScriptedImageEffect, TheCameraAnswersScriptsThroughItsBindings)
{
    const ProcessResult run = RunPlovex(QUELT_IMAGE_EFFECT_BUNDLE, 2);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = MarkedLines(run.output, "camera: ");
    ASSERT_EQ(lines.size(), 3u) << run.output;
    EXPECT_EQ(lines[0],
              "fov=50 pixelRect=160x480 clear=SolidColour cameras=1 back=1,2,10 ray=0,0,1 distances=32");
    EXPECT_EQ(lines[1], "refused Array needs to contain exactly 32 floats for layerCullDistances.");
    EXPECT_EQ(lines[2], "fill 6 6 of 6 same=True cleared=2");
}
