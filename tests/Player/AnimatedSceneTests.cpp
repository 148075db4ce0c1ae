// Animation seen in the picture, on a bundle the data builder made from
// tests/Player/Scenes/animated-scene.json: three unlit red cubes, each animated by its own clip. "Seen"
// stands in view and culls by its renderer; its clip's material curves turn its own copy of the
// material green. "Hidden" culls by its renderer and starts out of view; its clip would put it in the
// middle, but an invisible culled animation does not update. "Control" is the same without culling: its
// clip puts it on the right.
#include "tests/Player/PlayerTestSupport.h"
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace
{
struct Pixel
{
    int r, g, b;
};

Pixel At(const Picture& image, int x, int y)
{
    const size_t at =
        (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4;
    return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]};
}
} // namespace

TEST(PlovexAnimation, MaterialCurvesTintTheRenderersCopyAndInvisibleCulledAnimationsWait)
{
    std::ifstream in(std::string(QUELT_SCENES_FOLDER) + "/animated-scene.json");
    std::stringstream project;
    project << in.rdbuf();
    ASSERT_FALSE(project.str().empty());
    const std::string bundle = BuildTestBundle("animated-scene", project.str(), QUELT_ASSETS_FOLDER);
    ASSERT_FALSE(bundle.empty());
    const std::string screenshot = bundle + "/animated.png";
    const ProcessResult run = RunPlovex({"--headless", "--frames", "4", "--fixed-dt", "--size", "96x64",
                                         "--screenshot", screenshot, "--bundle", bundle});
    ASSERT_EQ(run.status, 0) << run.output;
    Picture image;
    ASSERT_TRUE(ReadPicture(screenshot, image));
    ASSERT_EQ(image.width, 96);
    ASSERT_EQ(image.height, 64);
    const Pixel background = At(image, 2, 2);
    // Left: the culled cube in view turned green in its own material (the shared one stays red).
    const Pixel seen = At(image, 30, 32);
    EXPECT_EQ(seen.r, 0);
    EXPECT_EQ(seen.g, 255);
    EXPECT_EQ(seen.b, 0);
    // Middle: nothing, the invisible culled cube was never moved there.
    const Pixel hidden = At(image, 48, 32);
    EXPECT_EQ(hidden.r, background.r);
    EXPECT_EQ(hidden.g, background.g);
    EXPECT_EQ(hidden.b, background.b);
    // Right: the unculled cube was moved into view and keeps the shared red material.
    const Pixel control = At(image, 66, 32);
    EXPECT_EQ(control.r, 255);
    EXPECT_EQ(control.g, 0);
    EXPECT_EQ(control.b, 0);
}
