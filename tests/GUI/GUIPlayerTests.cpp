// plovex plays a bundle whose script's OnGUI is a press-and-release control, with recorded touches:
// the player's frame loop queues the touch-made events, dispatches them to OnGUI with a layout pass
// first, and repaints once per frame.
#include "Tools/DataBuilder/PictureDecoding.h"
#include "tests/ScriptedPlayer/PlovexRun.h"
#include "tests/Support/PictureCompare.h"
#include "tests/Support/TextSearch.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
// One per process: the program's shards each play the bundle at once, and a shared file could be read
// while another shard's player rewrites it.
std::string Screenshot()
{
    return std::string(QUELT_GUI_BUNDLE) + "/last-frame-" + std::to_string(getpid()) + ".png";
}

const ProcessResult& PlayedOnce()
{
    static const ProcessResult run =
        RunPlovex(QUELT_GUI_BUNDLE, 40, {"--input", QUELT_GUI_TOUCHES, "--screenshot", Screenshot()}, {});
    return run;
}

std::vector<std::string> Lines()
{
    return MarkedLines(PlayedOnce().output, "gui: ");
}

} // namespace

TEST(GUIPlayer, ATouchPressedAndReleasedOnTheControlClicksItExactlyOnce)
{
    const ProcessResult& run = PlayedOnce();
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(LinesStartingWith(lines, "clicked"), 1u) << run.output;
    EXPECT_TRUE(HasLine(lines, "clicked clicks=1")) << run.output;
}

TEST(GUIPlayer, TheControlKeepsItsIDAndIsHotWhileTheTouchIsHeld)
{
    const std::vector<std::string> lines = Lines();
    // The script's OnGUI runs from the first frame on.
    ASSERT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("frame=1 layout id=") == 0; }))
        << PlayedOnce().output;
    // The one control gets the same ID in every layout, input and repaint pass of every frame.
    const std::string first = *std::find_if(lines.begin(), lines.end(),
                                            [](const std::string& l) { return l.find(" id=") != l.npos; });
    const std::string id =
        first.substr(first.find("id=") + 3, first.find(' ', first.find("id=")) - first.find("id=") - 3);
    for (const std::string& line : lines)
    {
        if (line.find(" id=") != std::string::npos)
        {
            EXPECT_NE(line.find(" id=" + id), std::string::npos) << line;
        }
    }
    // Pressed in frame 3, released in frame 5: hot in the repaints between. The used press and release
    // tell the scripts' Update that the GUI took the mouse; each repaint clears that again.
    EXPECT_TRUE(HasLine(lines, "frame=3 down id=" + id + " at 100,120")) << PlayedOnce().output;
    EXPECT_TRUE(HasLine(lines, "frame=3 update mouseUsed=True")) << PlayedOnce().output;
    EXPECT_TRUE(HasLine(lines, "frame=3 repaint id=" + id + " hot=True")) << PlayedOnce().output;
    EXPECT_TRUE(HasLine(lines, "frame=4 update mouseUsed=False")) << PlayedOnce().output;
    EXPECT_TRUE(HasLine(lines, "frame=4 repaint id=" + id + " hot=True")) << PlayedOnce().output;
    EXPECT_TRUE(HasLine(lines, "frame=5 up id=" + id + " at 102,122")) << PlayedOnce().output;
    EXPECT_TRUE(HasLine(lines, "frame=5 update mouseUsed=True")) << PlayedOnce().output;
    EXPECT_TRUE(HasLine(lines, "frame=6 repaint id=" + id + " hot=False")) << PlayedOnce().output;
    // A press outside is used by nothing.
    EXPECT_TRUE(HasLine(lines, "frame=10 update mouseUsed=False")) << PlayedOnce().output;
}

TEST(GUIPlayer, AReleaseOutsideOrAPressOutsideDoesNotClick)
{
    const std::vector<std::string> lines = Lines();
    // Pressed inside in frame 7, released outside in frame 8: the release reaches the hot control
    // although it is outside, and no click follows.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("frame=8 up") == 0; }))
        << PlayedOnce().output;
    // Pressed outside in frame 10: the control never becomes hot.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.find("frame=10 repaint") == 0 &&
                                       l.find("hot=False") != std::string::npos;
                            }))
        << PlayedOnce().output;
    EXPECT_EQ(LinesStartingWith(lines, "clicked"), 1u);
}

// The same run's frame: the bundle's camera has a GUI layer, and a GUI texture of a red 2 x 2 picture
// sits at the viewport's centre (position 0.5, 0.5, scale 0) with the pixel inset (-20, -20, 40, 40);
// a script's OnGUI draws the same picture through a GUI group that offsets and clips it.
TEST(GUIPlayer, TheGUILayerDrawsTheTextureAndHitTestsItAndAGUIGroupOffsetsAndClips)
{
    ASSERT_EQ(PlayedOnce().status, 0) << PlayedOnce().output;
    const std::vector<std::string> lines = Lines();
    // The far edges are outside the element, the near ones inside.
    for (const char* expected :
         {"hit 160,240 Picture", "hit 140,220 Picture", "hit 180,240 none", "hit 10,10 none"})
    {
        EXPECT_TRUE(HasLine(lines, expected)) << expected << "\n" << PlayedOnce().output;
    }

    std::string bytes;
    {
        std::ifstream file(Screenshot(), std::ios::binary);
        ASSERT_TRUE(file) << Screenshot();
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    DecodedPicture picture;
    std::string error;
    ASSERT_TRUE(DecodePicture(bytes, picture, error)) << error;
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 480);
    // Rows bottom first, like the element's own y-up pixels.
    auto red = [&](int x, int y)
    {
        const uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
        return p[0] > 200 && p[1] < 40 && p[2] < 40;
    };
    struct Probe
    {
        int x, y;
        bool red;
    };
    const Probe probes[] = {
        // The element covers x 140-179, y 220-259 (y up).
        {140, 220, true},
        {179, 259, true},
        {160, 240, true},
        {139, 240, false},
        {180, 240, false},
        {160, 219, false},
        {160, 260, false},
        // The group at (20, 300) from the top left, 40 x 40: the picture starts 10 inside it and stops
        // at the group's far edges, so it covers x 30-59 and, from the top, y 310-339.
        {30, 480 - 1 - 310, true},
        {59, 480 - 1 - 339, true},
        {45, 480 - 1 - 325, true},
        {29, 480 - 1 - 325, false},
        {45, 480 - 1 - 309, false},
        {60, 480 - 1 - 325, false},
        {45, 480 - 1 - 340, false},
    };
    for (const Probe& probe : probes)
    {
        EXPECT_EQ(red(probe.x, probe.y), probe.red) << probe.x << "," << probe.y;
    }
}

// The same run shows GUI texts (tests/GUI/touch-button.json): "Caption" in the default font, pixel
// correct at (0.05, 0.95) from its upper left; "Scaled", not pixel correct, at (0.5, 0.84) scaled
// (0.5, 0.35) and moved by (12, -6) pixels; "Lines", three lines centred in their block with tab stops;
// "Digits" in the grid font (16 x 16 pixel cells, '0' first) centred at (160, 96) at depth 1, "Over"
// ("99", a material of its own) 48 pixels to its left at depth 2, and a layer-2 picture at depth 5
// covering x 200..239, y 80..111. The probe (PlayerFixtures/GUITextProbe.cs) logs at six fingers.
namespace
{
std::vector<std::string> TextLines()
{
    return MarkedLines(PlayedOnce().output, "guitext: ");
}

} // namespace

TEST(GUIPlayer, HitTestsOnGUITextsTakeTheDeepestElementNeverLayerTwoAndExcludeTheFarEdges)
{
    ASSERT_EQ(PlayedOnce().status, 0) << PlayedOnce().output;
    const std::vector<std::string> lines = TextLines();
    // The digits cover x 80..239 and y 88..103 (far edges outside); "99" x 96..127.
    for (const char* expected : {
             "touch 100,96 layer=Over digits=True/True over=True",    // the deeper of two
             "touch 85,96 layer=Digits digits=True/True over=False",  //
             "touch 220,96 layer=Digits digits=True/True over=False", // the layer-2 picture is never hit
             "touch 240,96 layer=null digits=False/False over=False", // the right edge
             "touch 80,88 layer=Digits digits=True/True over=False",  // the left and bottom edges
             "touch 160,104 layer=null digits=False/False over=False" // the top edge
         })
    {
        EXPECT_TRUE(HasLine(lines, expected)) << expected << "\n" << PlayedOnce().output;
    }
}

TEST(GUIPlayer, ElementScreenRectanglesFollowTheirPlacementForTheCameraAndTheWindow)
{
    const std::vector<std::string> lines = TextLines();
    // The camera covers the window: both rectangles agree. Caption: anchored at the pixel
    // (16, 456), one line of the default font (19 high). Scaled: centred at (160 + 12, 403.2 - 6).
    // Lines: centred at (160, 336), three lines. Digits: ten cells centred at (160, 96); Over: two
    // cells centred 48 to the left. An empty text has no rectangle.
    for (const char* expected : {
             "rect Caption (16,437,112,19) (16,437,112,19)",
             "rect Scaled (150.8,389.22,42.4,15.96) (150.8,389.22,42.4,15.96)",
             "rect Lines (118,307.5,84,57) (118,307.5,84,57)",
             "rect Digits (80,88,160,16) (80,88,160,16)",
             "rect Over (96,88,32,16) (96,88,32,16)",
             "rect Scratch (0,0,0,0) (0,0,0,0)",
             // The pictures: centred at (160, 240) with the inset (-20, -20, 40, 40); the inset alone.
             "rect Picture (140,220,40,40) (140,220,40,40)",
             "rect Ignored (200,80,40,32) (200,80,40,32)",
         })
    {
        EXPECT_TRUE(HasLine(lines, expected)) << expected << "\n" << PlayedOnce().output;
    }
}

TEST(GUIPlayer, TheManagedGUITextAndFontMembersGiveTheirResults)
{
    const std::vector<std::string> lines = TextLines();
    for (const char* expected : {
             // One copy of the default font's material, kept by the text; cleared, a new one.
             "material Font Material (Instance) same=True default=Font Material copy=True",
             "material cleared Font Material (Instance) fresh=True",
             "own material Over Material (Instance)",
             "font Grid Digits",
             "font null Arial",
             // 16 bits: narrowed in, sign-extended out; values past the tables are kept as set.
             "anchor 4 reads 4 alignment 4",
             "anchor 65537 reads 1 alignment 1",
             "anchor 65535 reads -1 alignment -1",
             "anchor 9 reads 9 alignment 9",
             "text abc\xc3\xa9 length=4",
             "text null \"\"",
             "pixelOffset 0.4,-0.6",
             "lineSpacing 1.5 tabSize 2.25 fontSize 12 fontStyle 0",
             // Anchored at pixel (160, 239): one cell 16 wide, one line of spacing 1.5 hanging below.
             "anchored (160,215,16,24)",
             "empty (0,0,0,0)",
             // 16,383 cells of 16 pixels; the text itself is kept whole.
             "long width=262128 kept=16390",
             "font material Grid Font Material Font Material",
             "has True True False",
             "fontNames 0",
             "fontNames after 0",
             "font material cleared null",
             "font material back Grid Font Material",
             "new font raises",
         })
    {
        EXPECT_TRUE(HasLine(lines, expected)) << expected << "\n" << PlayedOnce().output;
    }
    // The long text is reported once although it was measured twice; names are only for dynamic fonts.
    EXPECT_EQ(Occurrences(PlayedOnce().output, "GUIText is longer than 16383 characters"), 1u);
    EXPECT_EQ(Occurrences(PlayedOnce().output, "Font.names can only be set for dynamic fonts."), 1u);
    EXPECT_EQ(Occurrences(PlayedOnce().output, "Couldn't load default font"), 0u);
}

// The frame against a reference checked by eye: the texts above, the centred picture, the group's
// clipped picture, the digits in yellow under a blue "99", and the layer-2 picture over the last digits.
TEST(GUIPlayer, TheGUITextsAndTexturesMatchTheReferenceFrame)
{
    ASSERT_EQ(PlayedOnce().status, 0) << PlayedOnce().output;
    Picture frame, reference;
    ASSERT_TRUE(ReadPicture(Screenshot(), frame)) << Screenshot();
    const std::string referencePath = std::string(QUELT_GUI_TEST_DIR) + "/Reference/gui-texts.png";
    ASSERT_TRUE(ReadPicture(referencePath, reference)) << "no reference " << referencePath;
    const PictureDifference difference = ComparePictures(frame, reference, kPictureTolerance);
    EXPECT_TRUE(PicturesMatch(difference))
        << difference.differing << " of " << difference.values << " values differ (largest "
        << difference.largest << ") from " << referencePath << "; this run's frame is " << Screenshot();

    // The glyphs drawn in the default font lie inside the rectangles the texts report (and are hit
    // tested by): every light pixel within 24 pixels of a rectangle is inside it.
    struct Box
    {
        const char* name;
        int x, y, width, height; // y up, the logged rectangles rounded outwards
    };
    const Box boxes[] = {
        {"Caption", 16, 437, 112, 19}, {"Scaled", 150, 389, 44, 17}, {"Lines", 118, 307, 84, 58}};
    for (const Box& box : boxes)
    {
        int inside = 0, outside = 0;
        for (int y = std::max(0, box.y - 24); y < std::min(frame.height, box.y + box.height + 24); ++y)
            for (int x = std::max(0, box.x - 24); x < std::min(frame.width, box.x + box.width + 24); ++x)
            {
                const unsigned char* p =
                    &frame.rgba[(static_cast<size_t>(frame.height - 1 - y) * frame.width + x) * 4];
                if (p[0] < 150 || p[1] < 150 || p[2] < 150)
                    continue;
                const bool in = x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
                ++(in ? inside : outside);
            }
        EXPECT_GT(inside, 20) << box.name;
        EXPECT_EQ(outside, 0) << box.name;
    }
}
