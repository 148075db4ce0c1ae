// The touch scroll list played in plovex from recorded touches: a still tap reports its row once, a
// drag scrolls the list by the finger's travel, and a flick lets it coast on after the finger lifts.
#include "tests/ScriptedPlayer/PlovexRun.h"
#include "tests/Support/TextSearch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
struct ListState
{
    float y = 0;
    int row = 0;
};

// "List frame N y Y row R" lines by frame.
std::map<int, ListState> ParseList(const std::string& output)
{
    std::map<int, ListState> frames;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
    {
        int frame = 0, row = 0;
        float y = 0;
        if (std::sscanf(line.c_str(), "List frame %d y %f row %d", &frame, &y, &row) == 3)
            frames[frame] = {y, row};
    }
    return frames;
}

} // namespace

TEST(GameScrollList, TapReportsItsRowOnceDragScrollsAndFlickCoasts)
{
    const fs::path dataHome = fs::path(QUELT_TEST_SCRATCH) / ("scroll-list-" + std::to_string(getpid()));
    fs::remove_all(dataHome);
    fs::create_directories(dataHome);
    const ProcessResult run =
        RunPlovex(QUELT_SCROLL_LIST_BUNDLE, 70, {"--size", "480x320", "--input", QUELT_SCROLL_LIST_INPUT},
                  {"XDG_DATA_HOME=" + dataHome.string()});
    fs::remove_all(dataHome);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    const std::map<int, ListState> frames = ParseList(run.output);
    ASSERT_TRUE(frames.count(10) && frames.count(30) && frames.count(43) && frames.count(65)) << run.output;

    // The tap on row 2: selected while the finger rests, reported once, and nothing scrolled.
    EXPECT_EQ(Occurrences(run.output, "Tapped row"), 1u) << run.output;
    EXPECT_EQ(Occurrences(run.output, "Tapped row 2"), 1u) << run.output;
    EXPECT_EQ(frames.at(10).y, 0.0f);
    EXPECT_EQ(frames.at(10).row, -1);

    // The drag: three steps of 20 points up scroll the list by 60; a slow release does not coast.
    EXPECT_EQ(frames.at(30).y, 60.0f) << run.output;
    EXPECT_EQ(frames.at(30).row, -1);

    // The flick: one step of 30 points, then the release keeps it moving for a while, and it comes to rest.
    const float afterRelease = frames.at(43).y;
    EXPECT_GT(afterRelease, 90.0f) << run.output;
    EXPECT_GT(frames.at(50).y, afterRelease) << run.output;
    EXPECT_EQ(frames.at(65).y, frames.at(60).y) << run.output;
}
