// Particles played by plovex on a bundle the data builder made from tests/Player/Scenes/particles.json:
// six ellipsoid emitters with animators, one per render mode (billboard, forward stretch, sorted
// billboard, stretch, horizontal and vertical billboards, left to right), and a fountain whose world
// particle collider bounces its particles off a box collider. After a fixed number of fixed-dt frames
// the screenshot matches the reference picture beside the description (checked by eye when it was
// made), and a second run draws the very same bytes.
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

std::string ParticleBundle()
{
    static const std::string bundle = BuildTestBundle(
        "particles", ReadText(std::string(QUELT_SCENES_FOLDER) + "/particles.json"), QUELT_ASSETS_FOLDER);
    return bundle;
}

bool PlayParticles(const std::string& screenshot, DecodedPNG& image)
{
    const ProcessResult run = RunPlovex({"--headless", "--frames", "45", "--fixed-dt", "--size", "160x96",
                                         "--screenshot", screenshot, "--bundle", ParticleBundle()});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Filename:"), std::string::npos) << "nothing logged:\n" << run.output;
    return ReadPNG(screenshot, image);
}
} // namespace

TEST(PlovexParticles, SixRenderModesAndABouncingFountainMatchTheirReferenceAndRepeatExactly)
{
    ASSERT_FALSE(ParticleBundle().empty());
    DecodedPNG first, second, reference;
    ASSERT_TRUE(PlayParticles(ParticleBundle() + "/first.png", first));
    ASSERT_TRUE(PlayParticles(ParticleBundle() + "/second.png", second));
    EXPECT_TRUE(first.rgba == second.rgba) << "fixed seeds and a fixed step give the same particles";

    ASSERT_TRUE(ReadPNG(std::string(QUELT_SCENES_FOLDER) + "/particles.png", reference))
        << "the reference is missing; the run wrote " << ParticleBundle() << "/first.png";
    ASSERT_EQ(first.width, reference.width);
    ASSERT_EQ(first.height, reference.height);
    // llvmpipe draws the same bytes run to run; the tolerance allows for rounding on another Mesa.
    int differing = 0, largest = 0;
    for (size_t i = 0; i < first.rgba.size(); ++i)
    {
        const int difference = std::abs(first.rgba[i] - reference.rgba[i]);
        largest = std::max(largest, difference);
        differing += difference > 8;
    }
    EXPECT_LE(differing, static_cast<int>(first.rgba.size() / 100)) << "largest difference " << largest;
}
