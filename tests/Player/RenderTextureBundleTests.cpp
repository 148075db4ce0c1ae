// plovex on a bundle whose level holds a render texture built by the data builder: a camera rendering
// into it leaves the screen alone, through the player's own start-up, loading and frame loop.
#include "tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Level 0: "Offscreen" (depth -1) clears a 64x32 render texture to red; "Main" clears the left half of
// the screen to blue and leaves the right half alone.
const char* const kProject = R"({ "files": [ { "file": "mainData", "objects": [
    { "class": "RenderTexture", "key": "target",
      "fields": { "m_Name": "Target", "m_Width": 64, "m_Height": 32, "m_DepthFormat": 1 } },
    { "class": "GameObject", "key": "offscreen",
      "fields": { "m_Name": "Offscreen", "m_IsActive": 1,
                  "m_Component": [ [4, { "ref": "offscreenTransform" }], [20, { "ref": "offscreenCamera" }] ] } },
    { "class": "Transform", "key": "offscreenTransform", "fields": { "m_GameObject": { "ref": "offscreen" } } },
    { "class": "Camera", "key": "offscreenCamera",
      "fields": { "m_GameObject": { "ref": "offscreen" }, "m_Enabled": 1, "m_ClearFlags": 2, "m_Depth": -1,
                  "m_TargetTexture": { "ref": "target" },
                  "m_BackGroundColor": { "r": 1, "g": 0, "b": 0, "a": 1 } } },
    { "class": "GameObject", "key": "main",
      "fields": { "m_Name": "Main", "m_IsActive": 1,
                  "m_Component": [ [4, { "ref": "mainTransform" }], [20, { "ref": "mainCamera" }] ] } },
    { "class": "Transform", "key": "mainTransform", "fields": { "m_GameObject": { "ref": "main" } } },
    { "class": "Camera", "key": "mainCamera",
      "fields": { "m_GameObject": { "ref": "main" }, "m_Enabled": 1, "m_ClearFlags": 2,
                  "m_NormalizedViewPortRect": { "x": 0, "y": 0, "width": 0.5, "height": 1 },
                  "m_BackGroundColor": { "r": 0, "g": 0, "b": 1, "a": 1 } } } ] } ] })";
} // namespace

TEST(PlovexRenderTexture, CameraWithATargetTextureRendersOffTheScreen)
{
    const std::string bundle = BuildTestBundle("render-texture", kProject);
    ASSERT_FALSE(bundle.empty());
    const std::string screenshot = bundle + "/frame.png";
    const ProcessResult run = RunPlovex(
        {"--headless", "--frames", "3", "--fixed-dt", "--screenshot", screenshot, "--bundle", bundle});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Filename:"), std::string::npos) << "nothing logged:\n" << run.output;
    EXPECT_EQ(run.output.find("RenderTexture"), std::string::npos) << run.output;

    Picture image;
    ASSERT_TRUE(ReadPicture(screenshot, image));
    const int row = image.height / 2;
    const unsigned char* left = &image.rgba[(row * image.width + image.width / 4) * 4];
    const unsigned char* right = &image.rgba[(row * image.width + image.width * 3 / 4) * 4];
    EXPECT_NEAR(left[2], 255, 9);
    EXPECT_LT(left[0], 10);
    // Had the red clear reached the screen, the half the main camera leaves alone would show it.
    EXPECT_LT(right[0], 100) << "the offscreen camera's red reached the screen";
}
