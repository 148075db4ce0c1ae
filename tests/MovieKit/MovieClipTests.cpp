// A movie clip in a real audio manager on the kit's loopback output: a user-fed kit stream of 16-bit
// mono PCM at 22050 Hz that the kit takes from the front of the clip's queue, a whole piece of 4096
// samples at a time or nothing.
#include "Platform/Movie/MovieDecoder.h"
#include "tests/Audio/AudioTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
std::vector<int16_t> Tone(double frequency, size_t samples, size_t offset = 0)
{
    std::vector<int16_t> tone(samples);
    for (size_t i = 0; i < samples; ++i)
        tone[i] =
            static_cast<int16_t>(16000.0 * std::sin(2.0 * M_PI * frequency * double(i + offset) / 22050.0));
    return tone;
}
} // namespace

TEST_F(AudioTest, AMovieClipPlaysWholePiecesOfItsQueueOnly)
{
    std::string error;
    std::unique_ptr<MovieDecoder> movie =
        MovieDecoder::OpenFile(std::string(QUELT_TEST_MOVIES) + "/pattern.mp4", MovieSoundFormat(), &error);
    ASSERT_NE(movie, nullptr) << error;
    auto* clip = static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip)));
    m_Objects.insert(m_Objects.begin(), clip);
    clip->Set3D(false);
    ASSERT_TRUE(clip->InitStream(nullptr, movie.get()));
    EXPECT_TRUE(clip->ReadyToPlay());
    EXPECT_EQ(clip->GetMovie(), movie.get());
    EXPECT_EQ(clip->GetFrequency(), 22050);
    EXPECT_EQ(clip->GetChannelCount(), 1);
    // A movie clip has no length of its own.
    EXPECT_EQ(clip->GetLengthSec(), 0.0f);
    EXPECT_EQ(clip->GetSampleCount(), 0u);
    ASSERT_NE(clip->GetSound(), nullptr);

    AudioKitChannel channel = clip->CreateChannel();
    ASSERT_TRUE(channel);
    ASSERT_EQ(channel.SetPaused(false), kAudioKitOK);
    // One sample short of a piece: the kit takes nothing and plays silence.
    const std::vector<int16_t> tone = Tone(441.0, 3 * AudioClip::kMovieReadSamples);
    clip->QueuePCM(tone.data(), AudioClip::kMovieReadSamples - 1);
    EXPECT_LT(Render(4096).Rms(0), 1e-6);
    EXPECT_EQ(clip->GetQueuedPCMBytes(), size_t(AudioClip::kMovieReadSamples - 1) * 2);

    // The rest of the tone: whole pieces go, in order, and are heard at the clip's 22050 Hz.
    clip->QueuePCM(tone.data() + AudioClip::kMovieReadSamples - 1,
                   tone.size() - (AudioClip::kMovieReadSamples - 1));
    const Mix mix = Render(4 * AudioClip::kMovieReadSamples);
    EXPECT_NEAR(mix.Magnitude(0, 0, 4 * AudioClip::kMovieReadSamples, 441.0),
                16000.0 / 32768.0 * std::sqrt(0.5), 0.05);
    EXPECT_LT(clip->GetQueuedPCMBytes(), size_t(AudioClip::kMovieReadSamples) * 2);
    EXPECT_EQ(clip->GetQueuedPCMBytes() % (size_t(AudioClip::kMovieReadSamples) * 2), 0u);
}
