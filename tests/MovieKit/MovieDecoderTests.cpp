// The movie kit over the movies of tests/Support/make_movies.sh: pattern.mp4 is red for 0.5 s and then
// blue, with a 1000 Hz tone at half scale while red; green.mp4 is 2 s of green with the tone.
#include "Platform/Movie/MovieDecoder.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace
{
std::string MoviePath(const char* name)
{
    return std::string(QUELT_TEST_MOVIES) + "/" + name;
}

std::vector<uint8_t> MovieBytes(const char* name)
{
    std::ifstream in(MoviePath(name), std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The picture's centre pixel: 'r', 'g', 'b' for the pattern's colours, '?' else.
char CentreColour(const MovieDecoder& movie)
{
    const uint8_t* picture = movie.GetPicture();
    if (picture == nullptr)
        return '?';
    const int width = movie.GetPictureWidth(), height = movie.GetPictureHeight();
    const uint8_t* pixel = picture + (static_cast<size_t>(height / 2) * width + width / 2) * 4;
    if (pixel[0] > 240 && pixel[1] < 16 && pixel[2] < 16)
        return 'r';
    if (pixel[0] < 16 && pixel[1] > 100 && pixel[1] < 150 && pixel[2] < 16)
        return 'g';
    if (pixel[0] < 16 && pixel[1] < 16 && pixel[2] > 240)
        return 'b';
    return '?';
}

double Rms(const std::vector<int16_t>& samples, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to && i < samples.size(); ++i)
        sum += double(samples[i]) * samples[i];
    return to > from ? std::sqrt(sum / double(to - from)) / 32768.0 : 0.0;
}

// Plays a movie by the player's steps of 1/30 s (sound 0.4 s ahead) until it ends, at most `limit`
// steps; answers the steps taken.
int PlayOut(MovieDecoder& movie, int limit, std::vector<int16_t>* sound = nullptr)
{
    std::vector<int16_t> scratch;
    int step = 0;
    for (; step < limit && !movie.IsAtEnd(step / 30.0); ++step)
    {
        movie.AdvancePicture(step / 30.0);
        movie.DecodeSound(step / 30.0 + 0.4, sound != nullptr ? *sound : scratch);
    }
    return step;
}
} // namespace

// The picture of a time is the last frame due by then (red up to 0.5 s, then blue), from a file and
// from bytes alike, at the size asked for; the sound is the tone while red and silence after, 22050
// samples a second; the movie ends once its last frame and sample are due.
TEST(MovieDecoder, HandsOutThePictureAndSoundOfEachTime)
{
    for (const bool fromBytes : {false, true})
    {
        SCOPED_TRACE(fromBytes ? "bytes" : "file");
        std::string error;
        std::unique_ptr<MovieDecoder> movie =
            fromBytes ? MovieDecoder::OpenBytes(MovieBytes("pattern.mp4"), MovieSoundFormat(), &error)
                      : MovieDecoder::OpenFile(MoviePath("pattern.mp4"), MovieSoundFormat(), &error);
        ASSERT_NE(movie, nullptr) << error;
        EXPECT_TRUE(movie->HasPicture());
        EXPECT_TRUE(movie->HasSound());
        EXPECT_EQ(movie->GetWidth(), 64);
        EXPECT_EQ(movie->GetHeight(), 48);
        EXPECT_EQ(movie->GetDisplayWidth(), 64);
        EXPECT_NEAR(movie->GetDeclaredLength(), 1.0, 0.05);
        EXPECT_EQ(movie->GetPicture(), nullptr);
        movie->SetPictureSize(128, 64);

        struct Step
        {
            double seconds;
            bool changes;
            char colour;
        };
        const Step steps[] = {{0.0, true, 'r'},  {0.2, true, 'r'},  {0.2, false, 'r'}, {0.49, true, 'r'},
                              {0.51, true, 'b'}, {0.99, true, 'b'}, {0.99, false, 'b'}};
        std::vector<int16_t> sound;
        for (const Step& step : steps)
        {
            SCOPED_TRACE(step.seconds);
            EXPECT_EQ(movie->AdvancePicture(step.seconds), step.changes);
            EXPECT_EQ(CentreColour(*movie), step.colour);
            EXPECT_EQ(movie->GetPictureWidth(), 128);
            EXPECT_EQ(movie->GetPictureHeight(), 64);
            movie->DecodeSound(step.seconds, sound);
            EXPECT_GE(sound.size(), static_cast<size_t>(step.seconds * 22050));
            EXPECT_EQ(sound.size(), movie->GetSoundSamplesProduced());
            EXPECT_FALSE(movie->IsAtEnd(step.seconds));
        }
        EXPECT_EQ(movie->GetError(), "");
        movie->DecodeSound(2.0, sound);
        EXPECT_TRUE(movie->IsSoundFinished());
        EXPECT_NEAR(static_cast<double>(sound.size()), 22050.0, 1024.0);
        EXPECT_NEAR(Rms(sound, 1000, 10000), 0.5 / std::sqrt(2.0), 0.02);
        EXPECT_LT(Rms(sound, 12000, 21000), 0.001);
        movie->AdvancePicture(1.1);
        EXPECT_TRUE(movie->IsAtEnd(1.1));
        EXPECT_EQ(movie->GetError(), "");
    }
}

// Without anyone to hear it, the sound is dropped and does not hold the end; the sound format is the
// caller's (here 44100 Hz in stereo: twice the samples, each twice).
TEST(MovieDecoder, SoundIsMadeInTheFormatAskedForOrIgnored)
{
    std::string error;
    std::unique_ptr<MovieDecoder> ignored =
        MovieDecoder::OpenFile(MoviePath("green.mp4"), MovieSoundFormat(), &error);
    ASSERT_NE(ignored, nullptr) << error;
    ignored->IgnoreSound();
    EXPECT_EQ(PlayOut(*ignored, 200), 60);
    EXPECT_EQ(ignored->GetSoundSamplesProduced(), 0u);
    EXPECT_EQ(ignored->GetError(), "");

    MovieSoundFormat stereo;
    stereo.frequency = 44100;
    stereo.channels = 2;
    std::unique_ptr<MovieDecoder> movie = MovieDecoder::OpenFile(MoviePath("green.mp4"), stereo, &error);
    ASSERT_NE(movie, nullptr) << error;
    std::vector<int16_t> sound;
    PlayOut(*movie, 200, &sound);
    EXPECT_NEAR(static_cast<double>(movie->GetSoundSamplesProduced()), 2.0 * 44100, 2048.0);
    EXPECT_EQ(sound.size(), 2 * movie->GetSoundSamplesProduced());
    for (size_t i = 0; i + 1 < sound.size(); i += 2)
        ASSERT_EQ(sound[i], sound[i + 1]) << i;
}

// Damage never crashes and never holds: bytes that are no movie are refused at once with a reason; a
// movie cut short, or with text written over a part of it, plays what it can and ends, within its
// length, and a cut one that ends before its length always says so. Every reason is one line.
TEST(MovieDecoder, DamagedOrCutMoviesAreRefusedOrEndWithOneLine)
{
    std::string error;
    for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>(), MovieBytes("notes.mov")})
    {
        EXPECT_EQ(MovieDecoder::OpenBytes(bytes, MovieSoundFormat(), &error), nullptr);
        EXPECT_EQ(error.rfind("no movie the player can read (", 0), 0u) << error;
    }
    EXPECT_EQ(MovieDecoder::OpenFile(MoviePath("no-such.mp4"), MovieSoundFormat(), &error), nullptr);
    EXPECT_NE(error, "");

    for (const char* name : {"pattern.mp4", "green.mp4"})
    {
        const std::vector<uint8_t> whole = MovieBytes(name);
        ASSERT_FALSE(whole.empty()) << name;
        for (int percent = 5; percent < 100; percent += 5)
        {
            for (const bool cut : {true, false})
            {
                SCOPED_TRACE(std::string(name) + (cut ? " cut at " : " overwritten at ") +
                             std::to_string(percent));
                std::vector<uint8_t> bytes = whole;
                const size_t at = bytes.size() * percent / 100;
                if (cut)
                {
                    bytes.resize(at);
                }
                else
                {
                    for (size_t i = at; i < std::min(bytes.size(), at + 64); ++i)
                        bytes[i] = "damage\n"[i % 7];
                }
                std::unique_ptr<MovieDecoder> movie =
                    MovieDecoder::OpenBytes(bytes, MovieSoundFormat(), &error);
                if (movie == nullptr)
                {
                    EXPECT_NE(error, "");
                    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
                    continue;
                }
                EXPECT_LE(PlayOut(*movie, 200), 62);
                EXPECT_TRUE(movie->IsAtEnd(60.0));
                EXPECT_EQ(movie->GetError().find('\n'), std::string::npos) << movie->GetError();
                if (cut && percent <= 80)
                {
                    EXPECT_NE(movie->GetError(), "");
                }
            }
        }
    }
}

// A movie whose sound changes part way (channels.ts: the tone in stereo for 0.5 s, then in mono) plays
// its whole second of sound in the format asked for, the tone in both halves, and ends without error.
TEST(MovieDecoder, SoundThatChangesItsChannelsPlaysOn)
{
    for (const int channels : {1, 2})
    {
        SCOPED_TRACE(std::to_string(channels) + " channels asked for");
        MovieSoundFormat format;
        format.frequency = 44100;
        format.channels = channels;
        std::string error;
        std::unique_ptr<MovieDecoder> movie =
            MovieDecoder::OpenFile(MoviePath("channels.ts"), format, &error);
        ASSERT_NE(movie, nullptr) << error;
        std::vector<int16_t> sound;
        EXPECT_LE(PlayOut(*movie, 200, &sound), 40);
        EXPECT_TRUE(movie->IsAtEnd(60.0));
        EXPECT_EQ(movie->GetError(), "");
        EXPECT_NEAR(static_cast<double>(movie->GetSoundSamplesProduced()), 44100.0, 4410.0);
        ASSERT_EQ(sound.size(), channels * movie->GetSoundSamplesProduced());
        const size_t half = sound.size() / 2, tenth = sound.size() / 10;
        EXPECT_GT(Rms(sound, tenth, half - tenth), 0.03);
        EXPECT_GT(Rms(sound, half + tenth, sound.size() - tenth), 0.03);
    }
}
