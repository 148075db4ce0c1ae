// plovex plays a bundle whose OnGUI draws a box, a button, a label and a toggle with the built-in skin,
// with recorded touches, headless. The game runs in landscape on the portrait device, so the frame is
// drawn pre-rotated; it is turned back into the game's orientation and compared with a reference
// image checked by eye: once with a finger held on the button (pressed look) and once after it was
// lifted there (hovered look). A tap on the button clicks it exactly once.
#include "tests/ScriptedPlayer/PlovexRun.h"

#include "tests/Support/PictureCompare.h"
#include "tests/Support/TextSearch.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// The device's frame turned into the game's orientation (landscape left: the game's x runs down the
// device, its y from the device's right edge to the left).
Picture ToGameOrientation(const Picture& device)
{
    Picture game;
    game.width = device.height;
    game.height = device.width;
    game.rgba.resize(device.rgba.size());
    for (int gy = 0; gy < game.height; ++gy)
        for (int gx = 0; gx < game.width; ++gx)
        {
            const int dx = device.width - 1 - gy, dy = gx;
            for (int c = 0; c < 4; ++c)
                game.rgba[(static_cast<size_t>(gy) * game.width + gx) * 4 + c] =
                    device.rgba[(static_cast<size_t>(dy) * device.width + dx) * 4 + c];
        }
    return game;
}

struct Played
{
    ProcessResult run;
    std::vector<std::string> lines;
    std::string screenshot;
};

Played Play(const std::string& touches)
{
    Played played;
    played.screenshot =
        (fs::temp_directory_path() / ("quelt-gui-" + touches + "-" + std::to_string(getpid()) + ".png"))
            .string();
    played.run = RunPlovex(QUELT_GUI_CONTROLS_BUNDLE, 30,
                           {"--input", std::string(QUELT_GUI_TEST_DIR) + "/" + touches + ".txt",
                            "--screenshot", played.screenshot},
                           {});
    played.lines = MarkedLines(played.run.output, "gui: ");
    return played;
}

// Channels may differ by a few steps (rasterisation), and a few pixels may differ more.
void ExpectMatchesReference(const Played& played, const std::string& name)
{
    ASSERT_EQ(played.run.status, 0) << played.run.output;
    Picture frame, reference;
    ASSERT_TRUE(ReadPicture(played.screenshot, frame)) << played.screenshot;
    const Picture actual = ToGameOrientation(frame);
    // Kept for a look when the comparison fails (and the start of a new reference).
    const std::string gamePath = played.screenshot.substr(0, played.screenshot.size() - 4) + "-game.png";
    WritePicture(gamePath, actual);
    const std::string referencePath = std::string(QUELT_GUI_TEST_DIR) + "/Reference/" + name + ".png";
    ASSERT_TRUE(ReadPicture(referencePath, reference))
        << "no reference " << referencePath << "; this run's frame is " << gamePath;
    ASSERT_EQ(actual.width, reference.width);
    ASSERT_EQ(actual.height, reference.height);
    size_t differing = 0;
    for (size_t i = 0; i < actual.rgba.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(actual.rgba[i + c]) - int(reference.rgba[i + c])) > 8)
            {
                ++differing;
                break;
            }
    const size_t pixels = actual.rgba.size() / 4;
    EXPECT_LE(differing, pixels / 500) << differing << " of " << pixels << " pixels differ from "
                                       << referencePath << "; this run's frame is " << gamePath;
    if (!::testing::Test::HasFailure())
        fs::remove(gamePath);
}

// The red channel of a pixel (x, y from the top left) of a picture.
int RedAt(const Picture& picture, int x, int y)
{
    return picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
}
} // namespace

// Each test plays the bundle once (ctest runs every test in a process of its own).
TEST(GUIControlsPlayer, ATapClicksTheButtonOnceATapTurnsTheToggleOnAndAHeldFingerDrawsTheButtonPressed)
{
    const Played played = Play("controls-press");
    ASSERT_EQ(played.run.status, 0) << played.run.output;
    EXPECT_EQ(LinesContaining(played.lines, "clicked"), 1u) << played.run.output;
    EXPECT_EQ(LinesContaining(played.lines, "frame=5 clicked clicks=1"), 1u) << played.run.output;
    EXPECT_EQ(LinesContaining(played.lines, "frame=9 toggle=True"), 1u) << played.run.output;
    EXPECT_EQ(LinesContaining(played.lines, "toggle="), 1u) << played.run.output;
    EXPECT_EQ(LinesContaining(played.lines, "skin GameSkin True True True True True True flash=2 12"), 1u)
        << played.run.output;
    // The texts' glyph meshes, destroyed by the script at frame 20, were made again for the frames after
    // (drawn freed, under ASan a use after free): the last frame is the reference.
    EXPECT_EQ(LinesContaining(played.lines, "hidden meshes destroyed True"), 1u) << played.run.output;
    ExpectMatchesReference(played, "controls-press");
    // The picture fitted into (220, 60, 60, 30) keeps its square shape in the middle of the rectangle.
    Picture frame;
    ASSERT_TRUE(ReadPicture(played.screenshot, frame));
    const Picture game = ToGameOrientation(frame);
    const int background = RedAt(game, 225, 75);
    EXPECT_GT(RedAt(game, 250, 75), background + 20) << RedAt(game, 250, 75) << " " << background;
    EXPECT_EQ(RedAt(game, 268, 75), background);
    if (!HasFailure())
        fs::remove(played.screenshot);
}

TEST(GUIControlsPlayer, AfterTheFingerLeftTheButtonItClicksAgainAndDrawsHovered)
{
    const Played played = Play("controls-hover");
    EXPECT_EQ(LinesContaining(played.lines, "clicked"), 2u) << played.run.output;
    ExpectMatchesReference(played, "controls-hover");
    // A pixel of the button's face away from its text is lighter hovered than pressed.
    Picture frame, pressedReference;
    ASSERT_TRUE(ReadPicture(played.screenshot, frame));
    ASSERT_TRUE(
        ReadPicture(std::string(QUELT_GUI_TEST_DIR) + "/Reference/controls-press.png", pressedReference));
    const int hovered = RedAt(ToGameOrientation(frame), 50, 90);
    const int pressed = RedAt(pressedReference, 50, 90);
    EXPECT_GT(hovered, pressed + 20) << hovered << " " << pressed;
    if (!HasFailure())
        fs::remove(played.screenshot);
}
