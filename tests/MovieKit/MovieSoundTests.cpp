// The player's movie sound (PlatformDependent/iPhonePlayer/MovieSound.h) feeding a movie clip in a real
// audio manager on the kit's loopback output, driven as the media player drives it: each frame of
// 1/30 s takes the movie's time, moves the picture there and feeds the sound. steps.mp4 shows four
// colours for a second each with a tone of its own per colour, so every frame's mix says which second of
// the sound is heard and its picture which second is shown.
#include "Platform/Movie/MovieDecoder.h"
#include "PlatformDependent/iPhonePlayer/MovieSound.h"
#include "tests/Audio/AudioTestSupport.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kFramesPerSecond = 30;
constexpr int kMixFrames = kRate / kFramesPerSecond;
constexpr double kTones[4] = {400.0, 800.0, 1200.0, 1600.0};

// The second of steps.mp4 its picture shows (0 red, 1 blue, 2 lime, 3 yellow), -1 for none.
int PictureSecond(const MovieDecoder& movie)
{
    const uint8_t* picture = movie.GetPicture();
    if (picture == nullptr)
        return -1;
    const int width = movie.GetPictureWidth(), height = movie.GetPictureHeight();
    const uint8_t* pixel = picture + (static_cast<size_t>(height / 2) * width + width / 2) * 4;
    const bool r = pixel[0] > 128, g = pixel[1] > 128, b = pixel[2] > 128;
    if (r && !g && !b)
        return 0;
    if (!r && !g && b)
        return 1;
    if (!r && g && !b)
        return 2;
    if (r && g && !b)
        return 3;
    return -1;
}

// The second of steps.mp4 a frame's mix holds the tone of, -1 when it is silent.
int HeardSecond(const Mix& mix)
{
    if (mix.Rms(0) < 0.02)
        return -1;
    int loudest = 0;
    for (int tone = 1; tone < 4; ++tone)
        if (mix.Magnitude(0, 0, mix.Frames(), kTones[tone]) >
            mix.Magnitude(0, 0, mix.Frames(), kTones[loudest]))
            loudest = tone;
    return loudest;
}

enum class Stall
{
    kReaderStopped, // nothing renders the mix: the kit reads nothing
    kChannelPaused, // the mix renders, the movie's channel is paused
};
} // namespace

// The kit stops reading the movie's sound for 3 s from the movie's first second, then reads again: the
// sound is held, not dropped (each second's tone is heard for a second, in order, 4 s in all), and the
// picture waits for it, so that every frame shows the second it plays (a frame's mix and the time of
// its picture may straddle a change by the allowance the picture has).
TEST_F(AudioTest, AMovieSoundHeldByAStalledKitLosesNothingAndKeepsThePictureInStep)
{
    for (Stall stall : {Stall::kReaderStopped, Stall::kChannelPaused})
    {
        SCOPED_TRACE(stall == Stall::kReaderStopped ? "reader stopped" : "channel paused");
        std::string error;
        MovieSoundFormat format;
        format.frequency = AudioClip::kMovieFrequency;
        format.channels = AudioClip::kMovieChannels;
        std::unique_ptr<MovieDecoder> movie =
            MovieDecoder::OpenFile(std::string(QUELT_TEST_MOVIES) + "/steps.mp4", format, &error);
        ASSERT_NE(movie, nullptr) << error;
        auto sound = std::make_unique<MovieSound>();
        ASSERT_TRUE(sound->Start(*movie));

        const int stallFrom = kFramesPerSecond, stallTo = 4 * kFramesPerSecond;
        int heardFrames[4] = {}, mismatches = 0, previous = -1;
        std::string order;
        for (int frame = 0; frame < 9 * kFramesPerSecond; ++frame)
        {
            const double seconds = sound->MovieTime(double(frame) / kFramesPerSecond);
            movie->AdvancePicture(seconds);
            sound->Feed(*movie, seconds);
            const bool stalled = frame >= stallFrom && frame < stallTo;
            if (stall == Stall::kChannelPaused)
                sound->GetChannel().SetPaused(stalled);
            else if (stalled)
                continue;
            const int heard = HeardSecond(Render(kMixFrames));
            if (heard < 0)
                continue;
            ++heardFrames[heard];
            if (heard != previous)
                order += char('0' + heard);
            previous = heard;
            // Near a change the frame's mix and its picture may fall on either side of it.
            const double toChange = std::abs(seconds - std::round(seconds));
            if (PictureSecond(*movie) != heard &&
                toChange > MovieSound::kStallAllowance + 2.0 / kFramesPerSecond)
                ++mismatches;
        }
        EXPECT_EQ(order, "0123");
        for (int second = 0; second < 4; ++second)
            EXPECT_NEAR(heardFrames[second], kFramesPerSecond, 2) << second;
        EXPECT_EQ(mismatches, 0);
        EXPECT_GE(sound->GetSamplesQueued(), uint64_t(4 * AudioClip::kMovieFrequency));
        sound.reset();
    }
}
