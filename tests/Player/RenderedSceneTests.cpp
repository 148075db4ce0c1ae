// A lit scene played by plovex on a bundle the data builder made from tests/Player/Scenes/lit-scene.json:
// opaque meshes lit by a directional and two point lights, a transparent pane, linear fog and a
// six-sided skybox (Assets/Skyboxes/skybox.shader). The screenshot must match the reference picture beside
// the description (checked by eye when it was made) within a small tolerance.
#include "tests/Player/PlayerTestSupport.h"
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace
{
std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

TEST(PlovexRendering, ALitSceneWithFogAndSkyboxMatchesItsReferencePicture)
{
    const std::string project = ReadText(std::string(QUELT_SCENES_FOLDER) + "/lit-scene.json");
    ASSERT_FALSE(project.empty());
    const std::string bundle = BuildTestBundle("lit-scene", project, QUELT_ASSETS_FOLDER);
    ASSERT_FALSE(bundle.empty());
    const std::string screenshot = bundle + "/scene.png";
    const ProcessResult run = RunPlovex({"--headless", "--frames", "3", "--fixed-dt", "--size", "96x64",
                                         "--screenshot", screenshot, "--bundle", bundle});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Filename:"), std::string::npos) << "nothing logged:\n" << run.output;

    DecodedPNG image, reference;
    ASSERT_TRUE(ReadPNG(screenshot, image));
    ASSERT_TRUE(ReadPNG(std::string(QUELT_SCENES_FOLDER) + "/lit-scene.png", reference))
        << "the reference is missing; the run wrote " << screenshot;
    ASSERT_EQ(image.width, reference.width);
    ASSERT_EQ(image.height, reference.height);
    // llvmpipe draws the same bytes run to run; the tolerance allows for rounding on another Mesa.
    int differing = 0, largest = 0;
    for (size_t i = 0; i < image.rgba.size(); ++i)
    {
        const int difference = std::abs(image.rgba[i] - reference.rgba[i]);
        largest = std::max(largest, difference);
        differing += difference > 8;
    }
    EXPECT_LE(differing, static_cast<int>(image.rgba.size() / 100)) << "largest difference " << largest;
}
