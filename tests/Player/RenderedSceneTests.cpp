// Scenes played by plovex on bundles the data builder made from tests/Player/Scenes:
// - lit-scene.json: opaque meshes lit by a directional and two point lights, a transparent pane, linear
//   fog, a six-sided skybox (Assets/Skyboxes/skybox.shader) and a projector casting a slide
//   (Assets/Textures/cookie.png through Assets/Projectors/Projector-Multiply.shader) onto the floor in
//   front of the camera, with the halo of the warm lamp and a halo component's green glow, whose lens
//   flare (Assets/Textures/flare.png in layout 1's cells) the camera's flare layer draws at full
//   strength once it has faded in (12 frames of 1/30 s). The screenshot
//   must match the reference picture beside the description (checked by eye when it was made) within a small
//   tolerance, and the slide's red square and blue marker must lie where the projector throws them (too small
//   a part of the picture for the tolerance to miss).
// - lines-and-text.json: a line, a trail behind an animated object and a text mesh, checked by pixels:
//   the line's strip runs red to yellow through its four points, the trail spans from where the object
//   started to where it is now, green at the head, and the text shows in the built-in font's white.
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
struct Rgb
{
    int r, g, b;
};

class Screenshot
{
public:
    explicit Screenshot(const Picture& image) : m_Image(image) {}
    // Row 0 is the top of the picture.
    Rgb At(int x, int y) const
    {
        const size_t at = (static_cast<size_t>(y) * m_Image.width + static_cast<size_t>(x)) * 4;
        return Rgb{m_Image.rgba[at], m_Image.rgba[at + 1], m_Image.rgba[at + 2]};
    }
    // How many pixels of the rectangle [x0, x1) x [y0, y1) satisfy `test`.
    template <class Test> int Count(int x0, int y0, int x1, int y1, Test test) const
    {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                count += test(At(x, y)) ? 1 : 0;
        return count;
    }

private:
    const Picture& m_Image;
};

// The camera's clear colour (0.1, 0.1, 0.2) on the 16-bit surface.
bool IsBackground(const Rgb& c)
{
    return std::abs(c.r - 25) <= 4 && std::abs(c.g - 25) <= 4 && std::abs(c.b - 51) <= 4;
}

bool IsWhite(const Rgb& c)
{
    return c.r > 180 && c.g > 180 && c.b > 180;
}
} // namespace

TEST(PlovexRendering, ALitSceneWithFogAndSkyboxMatchesItsReferencePicture)
{
    const std::string project = ReadText(std::string(QUELT_SCENES_FOLDER) + "/lit-scene.json");
    ASSERT_FALSE(project.empty());
    const std::string bundle = BuildTestBundle("lit-scene", project, QUELT_ASSETS_FOLDER);
    ASSERT_FALSE(bundle.empty());
    const std::string screenshot = bundle + "/scene.png";
    const ProcessResult run = RunPlovex({"--headless", "--frames", "12", "--fixed-dt", "--size", "96x64",
                                         "--screenshot", screenshot, "--bundle", bundle});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Filename:"), std::string::npos) << "nothing logged:\n" << run.output;

    Picture image, reference;
    ASSERT_TRUE(ReadPicture(screenshot, image));
    ASSERT_TRUE(ReadPicture(std::string(QUELT_SCENES_FOLDER) + "/lit-scene.png", reference))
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

    // The slide multiplies the floor: its red square darkens it to deep red, its blue marker (towards
    // the slide's top left, which the projector turns to the far left) to deep blue; its white
    // border leaves the floor as it was, so neither colour shows anywhere else.
    const Screenshot shot(image);
    auto slideRed = [](const Rgb& c) { return c.r > 70 && c.g < 40 && c.b < 40; };
    auto slideBlue = [](const Rgb& c) { return c.b > 70 && c.r < 40 && c.g < 50; };
    const int red = shot.Count(44, 45, 62, 53, slideRed), blue = shot.Count(38, 44, 48, 49, slideBlue);
    EXPECT_GE(red, 30);
    EXPECT_GE(blue, 2);
    EXPECT_EQ(shot.Count(0, 0, image.width, image.height, slideRed), red);
    EXPECT_EQ(shot.Count(0, 0, image.width, image.height, slideBlue), blue);
}

TEST(PlovexRendering, ALineATrailAndATextMeshDrawTheirStripsAndGlyphs)
{
    const std::string project = ReadText(std::string(QUELT_SCENES_FOLDER) + "/lines-and-text.json");
    ASSERT_FALSE(project.empty());
    const std::string bundle = BuildTestBundle("lines-and-text", project, QUELT_ASSETS_FOLDER);
    ASSERT_FALSE(bundle.empty());
    const std::string screenshot = bundle + "/lines.png";
    const ProcessResult run = RunPlovex({"--headless", "--frames", "20", "--fixed-dt", "--size", "128x96",
                                         "--screenshot", screenshot, "--bundle", bundle});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Filename:"), std::string::npos) << "nothing logged:\n" << run.output;
    Picture image;
    ASSERT_TRUE(ReadPicture(screenshot, image));
    ASSERT_EQ(image.width, 128);
    ASSERT_EQ(image.height, 96);
    const Screenshot shot(image);
    // 8.3 pixels per world unit around the centre (64, 48), y up.
    const Rgb lineStart = shot.At(24, 22), lineEnd = shot.At(95, 11);
    EXPECT_TRUE(lineStart.r > 200 && lineStart.g < 60 && lineStart.b < 60) << "red at the line's start";
    EXPECT_TRUE(lineEnd.r > 200 && lineEnd.g > 200 && lineEnd.b < 60) << "yellow at its end";

    // The object flew from x = -4 (pixel 31) for 20 frames of 1/30 s at 8 units a second: the trail's
    // head is on it near x = 0.8 (pixel 71) and nothing lies ahead of it.
    const Rgb head = shot.At(66, 73), tail = shot.At(34, 73);
    EXPECT_TRUE(head.g > 200 && head.r < 60) << "green at the head";
    EXPECT_TRUE(tail.b > 200 && tail.r < 60 && tail.g < 120) << "blue towards the tail";
    int first = -1, last = -1;
    for (int x = 0; x < image.width; ++x)
    {
        if (!IsBackground(shot.At(x, 73)))
        {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    EXPECT_GE(first, 29);
    EXPECT_LE(first, 35);
    EXPECT_GE(last, 67);
    EXPECT_LE(last, 75);
    EXPECT_TRUE(IsBackground(shot.At(64, 62))) << "the trail is a thin strip";

    // The text's glyphs are the only white in the picture, in the band between line and trail.
    EXPECT_GT(shot.Count(36, 28, 93, 50, IsWhite), 60);
    EXPECT_EQ(shot.Count(0, 0, image.width, image.height, IsWhite), shot.Count(36, 28, 93, 50, IsWhite));
}
