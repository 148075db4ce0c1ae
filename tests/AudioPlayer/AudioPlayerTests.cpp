// The audio components through the real player: plovex plays a bundle the data builder made from the
// game's sounds (WAV decoded on load, Ogg Vorbis kept compressed, MP3 streamed from the streaming
// resource image, a tracker module), each source playing on awake, and reports the kit's mix. A script
// destroys a clip while one-shots of it play and goes on using their source.
#include "tests/Support/ProcessRun.h"
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace
{
std::string Value(const std::string& output, const std::string& mark)
{
    const std::vector<std::string> lines = MarkedLines(output, mark);
    return lines.empty() ? std::string() : lines.back();
}

const ProcessResult& PlayedOnce()
{
    static const ProcessResult run =
        RunRuntimeHost(QUELT_PLOVEX, {"--headless", "--frames", "20", "--fixed-dt", "--report-audio",
                                      "--bundle", QUELT_AUDIO_BUNDLE});
    return run;
}
} // namespace

TEST(AudioPlayer, SourcesThatPlayOnAwakeAreMixedByTheFrameLoop)
{
    EXPECT_TRUE(
        std::filesystem::exists(std::string(QUELT_AUDIO_BUNDLE) + "/Data/mainData.streamingResourceImage"));
    const ProcessResult& run = PlayedOnce();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Value(run.output, "plovex: audio kit "), "running") << run.output;
    EXPECT_EQ(Value(run.output, "plovex: audio channels playing "), "4") << run.output;
    EXPECT_EQ(Value(run.output, "plovex: audio sources playing "), "4") << run.output;
    EXPECT_GT(std::stod(Value(run.output, "plovex: audio mix level ") + "0"), 0.005) << run.output;
}

// The source read the destroyed clip's frequency for its one-shots when its pitch changed, when it
// played and when it played another one-shot (under ASan: a use after free).
TEST(AudioPlayer, OneShotsOfADestroyedClipNoLongerReadIt)
{
    const ProcessResult& run = PlayedOnce();
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = MarkedLines(run.output, "oneshots: ");
    EXPECT_EQ(lines, (std::vector<std::string>{"after destroy clip gone=True pitch=1 playing=True",
                                               "stopped playing=False"}))
        << run.output;
}

TEST(AudioPlayer, ASoundFileThatCannotBeDecodedIsABuildErrorNamingIt)
{
    const std::string output = testing::TempDir() + "/audio-bad-sound";
    const ProcessResult run = RunRuntimeHost(QUELT_DATABUILDER, {"bad-sound.json", output});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("the sound \"not-a-sound.wav\" cannot be decoded"), std::string::npos)
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(output + "/mainData"));
}
