// plovex plays a bundle whose script draws three text fields (one of them a password field), with
// recorded touches and on-screen keyboard records, headless. The same run plays the text editor's
// case tables and checks the laid-out text fields' rectangles inside the player. One test, so that
// the program's shards play the bundle once.
#include "Tools/DataBuilder/PictureDecoding.h"
#include "tests/ScriptedPlayer/PlovexRun.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
bool HasLineStarting(const std::vector<std::string>& lines, const std::string& start)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.compare(0, start.size(), start) == 0; });
}

size_t CountContaining(const std::vector<std::string>& lines, const std::string& part)
{
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// How many pixels of two equal-sized areas of the frame differ (x, y from the top left of the view;
// the decoded rows run bottom first).
int DifferingPixels(const DecodedPicture& picture, int x, int y1, int y2, int width, int height)
{
    int differing = 0;
    for (int dy = 0; dy < height; ++dy)
        for (int dx = 0; dx < width; ++dx)
        {
            const uint8_t* a =
                &picture.rgba[(static_cast<size_t>(picture.height - 1 - (y1 + dy)) * picture.width + x + dx) *
                              4];
            const uint8_t* b =
                &picture.rgba[(static_cast<size_t>(picture.height - 1 - (y2 + dy)) * picture.width + x + dx) *
                              4];
            if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 24)
                ++differing;
        }
    return differing;
}
} // namespace

TEST(TextFieldPlayer, TouchesOpenTheKeyboardItsTextShowsDoneReportsOnceAndPasswordsShowOnlyTheMask)
{
    namespace fs = std::filesystem;
    const std::string screenshot =
        (fs::temp_directory_path() / ("quelt-text-fields-" + std::to_string(getpid()) + ".png")).string();
    const std::string input = std::string(QUELT_GUI_TEST_DIR) + "/text-fields.txt";
    const ProcessResult run =
        RunPlovex(QUELT_GUI_TEXT_FIELDS_BUNDLE, 28, {"--input", input, "--screenshot", screenshot}, {});
    ASSERT_EQ(run.status, 0) << run.output;

    // The text editor's tables and the layout checks, played in the first repaints.
    const std::vector<std::string> edits = MarkedLines(run.output, "edit: ");
    EXPECT_EQ(CountContaining(edits, "FAIL"), 0u) << run.output;
    EXPECT_TRUE(HasLineStarting(edits, "passed=75 failed=0")) << run.output;
    EXPECT_NE(run.output.find("The text editor has no operation 8"), std::string::npos) << run.output;
    const std::vector<std::string> layout = MarkedLines(run.output, "layout: ");
    EXPECT_EQ(CountContaining(layout, "FAIL"), 0u) << run.output;
    EXPECT_TRUE(HasLineStarting(layout, "passed=7 failed=0")) << run.output;

    const std::vector<std::string> lines = MarkedLines(run.output, "gui: ");
    const char* expected[] = {
        // A max length cuts the text on every event, before any touch.
        "frame=1 layout B=abcde",
        // A touch on A uses the press, takes the hot and keyboard controls and opens the keyboard with
        // A's text; the keyboard's text shows at each repaint.
        "frame=3 press used=True",
        "frame=3 A=hello B=abcde P=pw hot=A keyboard=A editor=hello backup=hello password=False open=True",
        "frame=5 A=hello w B=abcde",
        "frame=6 A=hello wo B=abcde",
        // B's touch opens B's keyboard, which closes A's: A reports its change once, and stops.
        "frame=8 press used=True",
        "frame=8 A changed to hello wo count=1",
        "frame=8 A=hello wo B=abcde P=pw hot=B keyboard=B editor=abcde",
        // B's keyboard text is cut to 5; done reports once and gives the hot control back.
        "frame=10 A=hello wo B=xyz12 P=pw hot=B",
        "frame=12 B changed to xyz12 count=1",
        "frame=12 A=hello wo B=xyz12 P=pw hot=none keyboard=B editor=xyz12 backup=xyz12 password=False "
        "open=False",
        // A touch outside every field leaves the press unused.
        "frame=14 press used=False",
        // The password field's editor holds only the mask; the password changes once the keyboard is done.
        "frame=16 press used=True",
        "frame=16 A=hello wo B=xyz12 P=pw hot=P keyboard=P editor=** backup=** password=True open=True",
        "frame=19 A=hello wo B=xyz12 P=pw hot=P keyboard=P editor=** backup=** password=True open=True",
        "frame=20 P changed to hunter2 count=1",
        "frame=20 A=hello wo B=xyz12 P=hunter2 hot=none",
        "frame=22 press used=True",
        "frame=24 A=hello wo B=xyz12 P=hunter2 hot=P keyboard=P editor=******* backup=******* password=True "
        "open=True",
    };
    for (const char* line : expected)
    {
        EXPECT_TRUE(HasLineStarting(lines, line)) << line << "\n" << run.output;
    }
    EXPECT_EQ(CountContaining(lines, " changed to "), 3u) << run.output;
    EXPECT_EQ(CountContaining(lines, "editor=hunter2"), 0u) << run.output;
    EXPECT_EQ(CountContaining(lines, "backup=hunter2"), 0u) << run.output;

    // The last frame: P's keyboard holds "hunter2x". P (y 100) draws exactly what the label of eight
    // mask characters (y 140) draws, and not what the label of the clear text (y 180) draws.
    std::string bytes;
    {
        std::ifstream file(screenshot, std::ios::binary);
        ASSERT_TRUE(file) << screenshot;
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    DecodedPicture picture;
    std::string error;
    ASSERT_TRUE(DecodePicture(bytes, picture, error)) << error;
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 480);
    EXPECT_LE(DifferingPixels(picture, 20, 100, 140, 200, 30), 2);
    EXPECT_GT(DifferingPixels(picture, 20, 100, 180, 200, 30), 20);
    // The mask label is drawn at all: it differs from the empty band under the labels.
    EXPECT_GT(DifferingPixels(picture, 20, 140, 210, 200, 30), 20);
    if (!HasFailure())
        fs::remove(screenshot);
}
