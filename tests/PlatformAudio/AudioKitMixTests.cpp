// tests/PlatformAudio/AudioKitMixTests.cpp
// The mixer seen from outside: render through the loopback device and measure what comes out.
#include "AudioKitFixture.h"

#include "Platform/Audio/AudioKitDSP.h"
#include "Platform/Audio/AudioKitInternal.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

namespace
{
// Also passed as the velocity wherever nothing moves. With forward along +z and up along +y, +x
// lies to the listener's right, which is channel 1.
const AudioKitVector kOrigin{0, 0, 0};
const AudioKitVector kForward{0, 0, 1};
const AudioKitVector kUp{0, 1, 0};

// A constant level makes the expected output a single number at every frame, so starts, gains and
// overlaps can be checked on exact samples.
std::vector<float> Constant(float value, double seconds)
{
    return std::vector<float>(size_t(seconds * kTestRate), value);
}
} // namespace

using AudioKitMix = AudioKitFixture;

TEST_F(AudioKitMix, LoopbackOutputCarriesTheMixUnchanged)
{
    AudioKitChannel channel = Play(MakeSound(Tones({{440.0, 0.5}}, 1.0)));
    ASSERT_TRUE(channel);
    Rendered out = Render(3000);
    AudioKitChannelGroup* master = nullptr;
    m_System->GetMasterChannelGroup(&master);
    std::vector<float> left(2048), right(2048);
    // GetWaveData gives the newest frames the group has mixed, here the last 2048 of the 3000
    // rendered.
    ASSERT_EQ(master->GetWaveData(left.data(), 2048, 0), kAudioKitOK);
    ASSERT_EQ(master->GetWaveData(right.data(), 2048, 1), kAudioKitOK);
    for (size_t i = 0; i < 2048; ++i)
    {
        // 3000 - 2048 = 952 is the frame in the rendering at which the tapped history begins.
        ASSERT_NEAR(out.At(952 + i, 0), left[i], 1e-6f) << i;
        ASSERT_NEAR(out.At(952 + i, 1), right[i], 1e-6f) << i;
    }
    // Two silent buffers would also match each other. A centred sine of amplitude 0.5 gives 0.5 /
    // sqrt(2) * cos(45 degrees) = 0.25, so 0.2 shows that the tone was really there.
    EXPECT_GT(out.Rms(0, 0, 3000), 0.2);
}

TEST_F(AudioKitMix, ASourceIsLouderOnTheSideItLiesOn)
{
    struct Case
    {
        AudioKitVector position;
        // The channel expected to be louder: 0 is left, 1 is right.
        int louder;
    } cases[] = {{{5, 0, 0}, 1}, {{-5, 0, 0}, 0}, {{3, 0, 3}, 1}};
    m_System->Set3DListenerAttributes(0, &kOrigin, &kOrigin, &kForward, &kUp);
    AudioKitSound* sound = MakeSound(Tones({{500.0, 0.5}}, 1.0), kAudioKit3D);
    for (const Case& c : cases)
    {
        // Starts paused so that the position is in place before the channel can make any sound.
        AudioKitChannel channel = Play(sound, true);
        channel.Set3DAttributes(&c.position, &kOrigin);
        channel.SetPaused(false);
        m_System->Update();
        Rendered out = Render(4096);
        double louder = out.Rms(c.louder, 0, 4096), quieter = out.Rms(1 - c.louder, 0, 4096);
        EXPECT_GT(louder, 2.0 * quieter) << c.position.x << "," << c.position.z;
        // Without this the channel would keep playing into the next case and blur its left and
        // right levels.
        channel.Stop();
    }
}

TEST_F(AudioKitMix, SpreadWidensAndTheConeDimsASourceFacingAway)
{
    m_System->Set3DListenerAttributes(0, &kOrigin, &kOrigin, &kForward, &kUp);
    AudioKitSound* sound = MakeSound(Tones({{500.0, 0.5}}, 1.0), kAudioKit3D);
    // Plays the sound five units to the right with the given spread and cone, and returns the left
    // and right levels. Stopping the channel at the end keeps the calls independent of each other.
    auto render = [&](float spread, const AudioKitVector& facing, float outsideVolume)
    {
        AudioKitChannel channel = Play(sound, true);
        AudioKitVector right{5, 0, 0};
        channel.Set3DAttributes(&right, &kOrigin);
        // The source at distance 5 lies inside the minimum distance of 10, so no distance
        // attenuation mixes with the effects of spread and cone.
        channel.Set3DMinMaxDistance(10.0f, 100.0f);
        channel.Set3DSpread(spread);
        channel.Set3DConeSettings(90.0f, 180.0f, outsideVolume);
        channel.Set3DConeOrientation(&facing);
        channel.SetPaused(false);
        m_System->Update();
        Rendered out = Render(4096);
        channel.Stop();
        return std::pair(out.Rms(0, 0, 4096), out.Rms(1, 0, 4096));
    };
    // The source sits at +x, so facing -x points it at the listener and facing +x turns it
    // directly away.
    const AudioKitVector towards{-1, 0, 0}, away{1, 0, 0};
    auto [pointLeft, pointRight] = render(0.0f, towards, 0.2f);
    EXPECT_GT(pointRight, 10.0 * pointLeft);
    auto [halfLeft, halfRight] = render(180.0f, towards, 0.2f);
    EXPECT_NEAR(halfLeft, halfRight, 1e-3); // spread over half a circle: heard from both sides alike
    auto [fullLeft, fullRight] = render(360.0f, towards, 0.2f);
    EXPECT_GT(fullLeft, 10.0 * fullRight); // a full circle turns it inside out
    auto [awayLeft, awayRight] = render(0.0f, away, 0.2f);
    (void)awayLeft;
    // Facing away is 180 degrees off the axis, outside the 180-degree outer cone, which reaches 90
    // degrees to each side. The outside volume of 0.2 applies in full, and dividing by the facing
    // level cancels all other gains.
    EXPECT_NEAR(awayRight / pointRight, 0.2, 0.01);
}

TEST_F(AudioKitMix, PanLevelZeroPlaysA3DSoundAs2D)
{
    m_System->Set3DListenerAttributes(0, &kOrigin, &kOrigin, &kForward, &kUp);
    AudioKitChannel channel = Play(MakeSound(Tones({{500.0, 0.5}}, 1.0), kAudioKit3D), true);
    // As a 3D source this would be heard almost only on the right and much weaker from 50 units
    // away, so equal channels at full level show that both effects are gone.
    AudioKitVector right{50, 0, 0};
    channel.Set3DAttributes(&right, &kOrigin);
    channel.Set3DPanLevel(0.0f);
    channel.SetPaused(false);
    m_System->Update();
    Rendered out = Render(4096);
    EXPECT_NEAR(out.Rms(0, 0, 4096), out.Rms(1, 0, 4096), 1e-4);
    // A sine of amplitude 0.5 has an RMS of 0.354, and a centred 2D sound reaches each side at
    // cos(45 degrees), about 0.707. Together that is 0.25.
    EXPECT_NEAR(out.Rms(0, 0, 4096), 0.5 / std::sqrt(2.0) * std::cos(M_PI / 4), 0.01);
}

namespace
{
// The rolloff callback is a plain function and cannot capture anything, so the test passes the
// gain in and reads the distance and user data back through these globals.
float g_RolloffGain = 1.0f;
float g_RolloffDistance = -1.0f;
void* g_RolloffUserData = nullptr;

float TestRolloff(AudioKitChannel channel, float distance)
{
    g_RolloffDistance = distance;
    // Asks the channel for its user data from inside the callback, so the test can tell that the
    // handle it was given is the channel being played.
    channel.GetUserData(&g_RolloffUserData);
    return g_RolloffGain;
}
} // namespace

TEST_F(AudioKitMix, CustomRolloffGainIsFollowedAndClampedToZeroAndOne)
{
    m_System->Set3DRolloffCallback(TestRolloff);
    m_System->Set3DListenerAttributes(0, &kOrigin, &kOrigin, &kForward, &kUp);
    AudioKitSound* sound = MakeSound(Tones({{500.0, 0.5}}, 1.0), kAudioKit3D | kAudioKit3DCustomRolloff);
    // Returns the left level that results from one callback gain. Each call plays a new channel
    // and stops it, so the levels can be compared directly.
    auto levelFor = [&](float gain)
    {
        g_RolloffGain = gain;
        AudioKitChannel channel = Play(sound, true);
        // Only the address matters. It belongs to this call alone, so a value left over from
        // elsewhere cannot be mistaken for it.
        int marker = 0;
        channel.SetUserData(&marker);
        AudioKitVector ahead{0, 0, 10};
        channel.Set3DAttributes(&ahead, &kOrigin);
        channel.SetPaused(false);
        m_System->Update();
        EXPECT_EQ(g_RolloffUserData, &marker);
        Rendered out = Render(4096);
        channel.Stop();
        return out.Rms(0, 0, 4096);
    };
    double full = levelFor(1.0f);
    // The listener is at the origin and the source ten units ahead, so the callback must receive a
    // distance of 10.
    EXPECT_FLOAT_EQ(g_RolloffDistance, 10.0f);
    // full is the level at gain 1 and the divisor for every case below, so it must be clearly
    // above silence.
    ASSERT_GT(full, 0.1);
    struct Case
    {
        float gain;
        double expected;
    } cases[] = {{0.25f, 0.25},
                 {2.0f, 1.0},
                 {1000000.0f, 1.0},
                 {-0.2f, 0.0},
                 {std::numeric_limits<float>::quiet_NaN(), 0.0}};
    // Dividing by the level at gain 1 leaves only the gain the kit applied. Gains above 1 must
    // give 1, and a negative gain or NaN must give silence.
    for (const Case& c : cases)
        EXPECT_NEAR(levelFor(c.gain) / full, c.expected, 0.01) << c.gain;
}

TEST_F(AudioKitMix, BuiltInRolloffIsInverseDistanceFromTheMinimum)
{
    m_System->Set3DListenerAttributes(0, &kOrigin, &kOrigin, &kForward, &kUp);
    AudioKitSound* sound = MakeSound(Tones({{500.0, 0.5}}, 1.0), kAudioKit3D);
    auto levelAt = [&](float distance)
    {
        AudioKitChannel channel = Play(sound, true);
        AudioKitVector ahead{0, 0, distance};
        channel.Set3DAttributes(&ahead, &kOrigin);
        channel.Set3DMinMaxDistance(1.0f, 100.0f);
        channel.SetPaused(false);
        m_System->Update();
        Rendered out = Render(4096);
        channel.Stop();
        return out.Rms(0, 0, 4096);
    };
    // At 0.5 the source is closer than the minimum distance of 1, where the sound is at full
    // level. This is the reference for the distances that follow.
    double near = levelAt(0.5f);
    EXPECT_NEAR(levelAt(1.0f) / near, 1.0, 0.01);
    // The gain is the minimum distance over the distance: 1 / 4 = 0.25. Past the maximum the
    // distance counts as 100, so at 400 units the gain is 1 / 100 = 0.01.
    EXPECT_NEAR(levelAt(4.0f) / near, 0.25, 0.01);
    EXPECT_NEAR(levelAt(400.0f) / near, 0.01, 0.002); // no quieter beyond the maximum
}

TEST_F(AudioKitMix, DopplerShiftsPitchByTheStandardFactor)
{
    struct Case
    {
        AudioKitVector sourceVelocity, listenerVelocity;
        float dopplerScale;
        float channelLevel;
        // With sound travelling at 340 units a second, the factor is (340 + listener speed) / (340
        // - source speed), both speeds counted towards each other. A source approaching at 34
        // gives 340 / 306, about 1.111. At a Doppler scale of 2 the speed counts as 68, giving 340
        // / 272 = 1.25.
        double factor;
    } cases[] = {
        {{0, 0, -34}, {0, 0, 0}, 1.0f, 1.0f, 340.0 / 306.0}, // approaching source
        {{0, 0, 34}, {0, 0, 0}, 1.0f, 1.0f, 340.0 / 374.0},  // receding source
        {{0, 0, 0}, {0, 0, 34}, 1.0f, 1.0f, 374.0 / 340.0},  // listener moving towards the source
        {{0, 0, -34}, {0, 0, 0}, 2.0f, 1.0f, 340.0 / 272.0}, // the system's Doppler scale doubles the effect
        {{0, 0, -34}, {0, 0, 0}, 1.0f, 0.0f, 1.0},           // the channel's Doppler level turns it off
    };
    // Two seconds of sound, because a raised pitch uses up the source faster: at a factor of 1.25,
    // one rendered second consumes 1.25 seconds of it.
    AudioKitSound* sound = MakeSound(Tones({{1000.0, 0.5}}, 2.0), kAudioKit3D);
    for (const Case& c : cases)
    {
        // Set anew for every case, since the scale and the listener belong to the system and would
        // otherwise carry over from the case before.
        m_System->Set3DSettings(c.dopplerScale, 1.0f, 1.0f);
        m_System->Set3DListenerAttributes(0, &kOrigin, &c.listenerVelocity, &kForward, &kUp);
        AudioKitChannel channel = Play(sound, true);
        AudioKitVector ahead{0, 0, 10};
        channel.Set3DAttributes(&ahead, &c.sourceVelocity);
        channel.Set3DDopplerLevel(c.channelLevel);
        channel.SetPaused(false);
        m_System->Update();
        // A whole second keeps the measurement fine. One frame of error in the crossing positions
        // changes the result by only about 1 / 44100.
        Rendered out = Render(kTestRate);
        EXPECT_NEAR(out.Frequency(0, 0, kTestRate) / 1000.0, c.factor, 0.003) << c.factor;
        channel.Stop();
    }
}

TEST_F(AudioKitMix, AScheduledStartLandsOnTheExactSample)
{
    AudioKitSound* sound = MakeSound(Constant(0.5f, 0.5));
    // The delays cover the very next frame, both sides of frame 1024, and starts that lie further
    // in, so an implementation that only starts sounds at block edges would fail.
    for (uint64_t delay : {1u, 1023u, 1024u, 1500u, 5000u})
    {
        // Moves the clock on between cases, so the start times do not all count from a round
        // position.
        Render(1000);
        // The start is an absolute time on the mixer's clock, not a delay counted from the call.
        uint64_t start = Clock() + delay;
        AudioKitChannel first = Play(sound, true), second = Play(sound, true);
        for (AudioKitChannel* channel : {&first, &second})
        {
            // The 64-bit time is passed as its high and low halves, the same split that Clock()
            // puts back together.
            ASSERT_EQ(channel->SetDelay(kAudioKitDelayDSPClockStart, unsigned(start >> 32), unsigned(start)),
                      kAudioKitOK);
            channel->SetPaused(false);
        }
        bool playing = false;
        first.IsPlaying(&playing);
        EXPECT_TRUE(playing); // waiting counts as playing
        Rendered out = Render(8192);
        // Frame 0 of this rendering is the current clock value, so the first audible frame must be
        // exactly the delay. The sound is constant from its first sample, so no fade-in hides the
        // start.
        EXPECT_EQ(out.FirstSound(), delay) << delay;
        // Both start on the same sample: the level doubles at once.
        EXPECT_NEAR(out.At(size_t(delay), 0), 2.0f * 0.5f * std::cos(float(M_PI) / 4), 1e-5f) << delay;
        first.Stop();
        second.Stop();
    }
}

TEST_F(AudioKitMix, OneShotsOfOneSoundOverlap)
{
    AudioKitSound* sound = MakeSound(Constant(0.25f, 0.5));
    Play(sound);
    Rendered before = Render(500);
    Play(sound);
    Rendered after = Render(500);
    // What one instance contributes to each side: 0.25 * 0.707, about 0.177. Two instances must
    // give exactly twice that.
    float one = 0.25f * std::cos(float(M_PI) / 4);
    EXPECT_NEAR(before.At(100, 0), one, 1e-5f);
    EXPECT_NEAR(after.At(100, 0), 2.0f * one, 1e-5f);
    int count = 0;
    m_System->GetChannelsPlaying(&count);
    // The sound lasts 22050 frames and only 1000 have been rendered, so both channels must still
    // be playing.
    EXPECT_EQ(count, 2);
}

TEST_F(AudioKitMix, PauseSilencesAndResumeContinuesWhereItStopped)
{
    AudioKitChannel channel = Play(MakeSound(Tones({{440.0, 0.5}}, 1.0)));
    Render(2048);
    unsigned before = 0;
    channel.GetPosition(&before, kAudioKitTimePCM);
    // The sound has the mixer's own rate, so each rendered frame advances it by one sample.
    EXPECT_EQ(before, 2048u);
    channel.SetPaused(true);
    Rendered paused = Render(2048);
    // Compared with exactly zero, because a paused channel must add nothing at all, not merely
    // something quiet.
    EXPECT_EQ(paused.Rms(0, 0, 2048), 0.0);
    unsigned during = 0;
    channel.GetPosition(&during, kAudioKitTimePCM);
    EXPECT_EQ(during, before);
    bool playing = false;
    // A paused channel still counts as playing and its handle stays valid, so the caller can
    // resume it.
    EXPECT_EQ(channel.IsPlaying(&playing), kAudioKitOK);
    EXPECT_TRUE(playing);
    channel.SetPaused(false);
    Rendered resumed = Render(2048);
    EXPECT_GT(resumed.Rms(0, 0, 2048), 0.2);
    channel.GetPosition(&during, kAudioKitTimePCM);
    // 2048 frames before the pause and 2048 after it. The frames rendered while paused do not move
    // the position.
    EXPECT_EQ(during, 4096u);
}

TEST_F(AudioKitMix, AnEndedOrStolenChannelAnswersInvalidHandle)
{
    // 0.01 s is 441 frames, so the sound has ended well before the 1024 rendered next are over.
    AudioKitChannel ended = Play(MakeSound(Constant(0.1f, 0.01)));
    Render(1024);
    // Starts as true, so the check for false also shows that IsPlaying writes its answer although
    // it returns an error.
    bool playing = true;
    EXPECT_EQ(ended.IsPlaying(&playing), kAudioKitErrInvalidHandle);
    EXPECT_FALSE(playing);
    EXPECT_EQ(ended.SetVolume(0.5f), kAudioKitErrInvalidHandle);

    // Fill the 32 voices; the least important one is stolen for a new sound.
    AudioKitSound* looping = MakeSound(Constant(0.01f, 0.1), kAudioKit2D | kAudioKitLoopNormal);
    std::vector<AudioKitChannel> voices;
    for (int i = 0; i < 32; ++i)
    {
        voices.push_back(Play(looping));
        // A higher number means less important. Voice 7 at 200 is therefore the one given up, and
        // the voices at 64 keep playing.
        voices.back().SetPriority(i == 7 ? 200 : 64);
    }
    AudioKitChannel newcomer = Play(looping);
    ASSERT_TRUE(newcomer);
    EXPECT_EQ(voices[7].IsPlaying(&playing), kAudioKitErrInvalidHandle);
    // A neighbour at priority 64 still answers, so one voice was taken and not a whole range.
    EXPECT_EQ(voices[6].IsPlaying(&playing), kAudioKitOK);
    // Now every other voice is more important than a new one: nothing is stolen.
    newcomer.SetPriority(10);
    AudioKitChannel refused;
    // With every voice in use and none less important than the new sound, the call fails and the
    // handle stays empty.
    EXPECT_EQ(m_System->PlaySound(-1, looping, false, &refused), kAudioKitErrChannelsBusy);
    EXPECT_FALSE(refused);
}

TEST_F(AudioKitMix, ReplayingAStreamMovesItToTheNewChannel)
{
    std::vector<float> tone = Tones({{440.0, 0.5}}, 0.5);
    AudioKitCreateSoundInfo info;
    info.length = unsigned(tone.size() * sizeof(float));
    info.channels = 1;
    info.defaultFrequency = kTestRate;
    info.format = kAudioKitFormatPCMFloat;
    AudioKitSound* stream = nullptr;
    ASSERT_EQ(m_System->CreateSound(reinterpret_cast<const char*>(tone.data()),
                                    kAudioKitCreateStream | kAudioKitOpenMemory | kAudioKitOpenRaw, &info,
                                    &stream),
              kAudioKitOK);
    m_Sounds.push_back(stream);
    // A sound held in memory can overlap with itself, but a stream plays on one channel at a time.
    // The second Play therefore takes it over and the first handle goes dead.
    AudioKitChannel first = Play(stream), second = Play(stream);
    bool playing = false;
    EXPECT_EQ(first.IsPlaying(&playing), kAudioKitErrInvalidHandle);
    EXPECT_EQ(second.IsPlaying(&playing), kAudioKitOK);
}

TEST_F(AudioKitMix, ALoopingChannelPlaysOnPastTheEnd)
{
    AudioKitChannel channel = Play(MakeSound(Tones({{441.0, 0.5}}, 0.1), kAudioKit2D | kAudioKitLoopNormal));
    // Half a second covers the 0.1 s sound five times over.
    Rendered out = Render(kTestRate / 2);
    // Measures only the second half, from frame 11025 on, long after the first pass ended at frame
    // 4410.
    EXPECT_GT(out.Rms(0, kTestRate / 4, kTestRate / 2), 0.2);
    // Turning looping off makes the current pass the last one. At most 4410 frames of it remain,
    // so the 8820 rendered next are enough to reach the end.
    channel.SetMode(kAudioKitLoopOff);
    Render(kTestRate / 5);
    bool playing = false;
    EXPECT_EQ(channel.IsPlaying(&playing), kAudioKitErrInvalidHandle);
}

// The resampler takes runs of frames without its per-frame tests; across block edges, loop wraps,
// the end of a sound and backwards play every frame must still be the linear interpolation of a
// position advancing one step a frame.
TEST_F(AudioKitMix, ResamplingFollowsTheStepAcrossBlocksLoopsAndEnds)
{
    struct Case
    {
        // A negative frequency plays the sound backwards.
        float frequency;
        bool loop;
        size_t length;
    };
    // Divided by 44100 these give steps of 1, 0.5, 1.37, 2.9, about 0.68, -0.75 and one just above
    // 1. The short loops wrap many times within a block, and both one-shots end before the
    // rendering does.
    const Case cases[] = {{44100.0f, true, 257},  {44100.0f, false, 3001}, {22050.0f, true, 300},
                          {60417.0f, true, 199},  {127890.0f, true, 97},   {30011.0f, false, 2000},
                          {-33075.0f, true, 211}, {44100.5f, true, 1500}};
    const float gain = std::cos(float(M_PI) / 4);
    for (const Case& c : cases)
    {
        std::vector<float> sound(c.length);
        for (size_t i = 0; i < c.length; ++i)
            sound[i] = 0.5f * std::sin(0.37f * float(i)) + 0.001f * float(i % 7);
        AudioKitChannel channel =
            Play(MakeSound(sound, kAudioKit2D | (c.loop ? kAudioKitLoopNormal : kAudioKitLoopOff)), true);
        ASSERT_EQ(channel.SetFrequency(c.frequency), kAudioKitOK);
        channel.SetPaused(false);
        Rendered out;
        // The changing call lengths, down to a single frame, must not show in the result. The
        // blocks are joined and compared as one run of 4082 frames.
        for (int frames : {1000, 333, 1, 2048, 700})
        {
            Rendered block = Render(frames);
            out.samples.insert(out.samples.end(), block.samples.begin(), block.samples.end());
        }
        channel.Stop();

        const double step = double(c.frequency) / kTestRate;
        const double end = double(c.length);
        // From here on the test resamples the sound itself, one frame at a time in the plainest
        // way, and compares the mixer's output with that.
        double position = 0.0;
        bool ended = false;
        for (size_t f = 0; f < out.Frames(); ++f)
        {
            float expected = 0.0f;
            if (!ended)
            {
                const size_t i0 = size_t(position);
                // After its last sample a one-shot interpolates towards silence, while a loop
                // interpolates towards its first sample again.
                const bool haveNext = i0 + 1 < c.length || c.loop;
                const float a = sound[i0];
                const float b = haveNext ? sound[(i0 + 1) % c.length] : 0.0f;
                // For example, at position 2.25 the result is three quarters of sample 2 and one
                // quarter of sample 3, times the centre pan gain.
                expected = gain * (a + (b - a) * float(position - double(i0)));
                position += step;
                if (position >= end || position < 0.0)
                {
                    // Once a one-shot has run out, expected stays 0 for the rest of the rendering,
                    // so the test also checks the silence after the end.
                    ended = !c.loop;
                    // The overshoot is kept, or a loop would drift. With length 97 and step 2.9,
                    // position 98.6 becomes 1.6. Backwards with length 211, -0.75 stays negative
                    // after fmod, and adding 211 gives 210.25.
                    position = std::fmod(position, end);
                    if (position < 0.0)
                        position += end;
                }
            }
            ASSERT_NEAR(out.At(f, 0), expected, 1e-6f) << "frequency " << c.frequency << " frame " << f;
            ASSERT_NEAR(out.At(f, 1), expected, 1e-6f) << "frequency " << c.frequency << " frame " << f;
        }
    }
}

// Sibling groups' biquads run side by side; each must come out as if run alone, bit for bit.
TEST(AudioKitBiquads, RunTogetherTheyGiveWhatEachGivesAlone)
{
    for (int channels : {2, 1})
        for (int count : {1, 2, 3, 5, 8, 9, 13})
        {
            // Two sets of equal filters, one run singly and one run together. They are separate
            // objects because each filter remembers its recent samples, and a shared one would be
            // advanced twice.
            std::vector<std::unique_ptr<AudioKitDSPProcessor>> alone, together;
            std::vector<std::vector<float>> aloneBuffers, togetherBuffers;
            for (int u = 0; u < count; ++u)
            {
                // Every third unit is a high-pass and the rest are low-pass, so one batch mixes
                // both kinds.
                const int type = u % 3 == 2 ? kAudioKitDSPHighPass : kAudioKitDSPLowPass;
                for (auto* list : {&alone, &together})
                {
                    list->push_back(CreateAudioKitDSPProcessor(type, float(kTestRate)));
                    // Every unit gets its own cutoff, and the second parameter varies with u as
                    // well, so settings or state swapped between units would change the output.
                    list->back()->SetParameter(0, 300.0f + 700.0f * float(u));
                    list->back()->SetParameter(1, 0.7f + 0.3f * float(u % 4));
                }
            }
            // The filters are kept over three blocks, so what they carry from one block to the
            // next has to agree too. The middle block has 77 frames, a length that does not divide
            // evenly by 2, 4 or 8.
            for (int block = 0; block < 3; ++block)
            {
                const int frames = block == 1 ? 77 : 512;
                aloneBuffers.assign(size_t(count), std::vector<float>(size_t(frames) * channels));
                for (int u = 0; u < count; ++u)
                    for (size_t k = 0; k < aloneBuffers[size_t(u)].size(); ++k)
                        aloneBuffers[size_t(u)][k] =
                            std::sin(0.01f * float(k * (size_t(u) + 3) + size_t(block) * 131)) +
                            (k % 17 == 0 ? 0.8f : 0.0f);
                // Copied before anything is processed, because both ways of running the filters
                // overwrite their input.
                togetherBuffers = aloneBuffers;
                // Plain pointers for the batch call. The filters and buffers stay owned by the
                // vectors above.
                std::vector<AudioKitDSPProcessor*> units;
                std::vector<float*> buffers;
                for (int u = 0; u < count; ++u)
                {
                    alone[size_t(u)]->Process(aloneBuffers[size_t(u)].data(), frames, channels);
                    units.push_back(together[size_t(u)].get());
                    buffers.push_back(togetherBuffers[size_t(u)].data());
                }
                AudioKitProcessBiquads(units.data(), buffers.data(), count, frames, channels);
                // Compares the bytes, not the values within a tolerance, so even a difference in
                // the last bit or in the sign of a zero fails.
                for (int u = 0; u < count; ++u)
                    ASSERT_EQ(std::memcmp(aloneBuffers[size_t(u)].data(), togetherBuffers[size_t(u)].data(),
                                          aloneBuffers[size_t(u)].size() * sizeof(float)),
                              0)
                        << "channels " << channels << " count " << count << " unit " << u << " block "
                        << block;
            }
        }
}

TEST_F(AudioKitMix, LowPassAndHighPassSeparateTheTonesOfATwoToneSignal)
{
    AudioKitSound* sound = MakeSound(Tones({{200.0, 0.3}, {8000.0, 0.3}}, 1.0));
    AudioKitChannelGroup* group = nullptr;
    ASSERT_EQ(m_System->CreateChannelGroup(nullptr, &group), kAudioKitOK);
    // Plays the two-tone sound through the group with the given effect, or with none for null, and
    // returns the levels of the 200 Hz and 8000 Hz tones.
    auto measure = [&](AudioKitDSP* dsp)
    {
        if (dsp)
            group->AddDSP(dsp);
        AudioKitChannel channel = Play(sound, true);
        // The channel is moved into the group while paused, so none of its sound bypasses the
        // effect.
        channel.SetChannelGroup(group);
        channel.SetPaused(false);
        Rendered out = Render(16384);
        channel.Stop();
        // Takes the effect out of the group but does not destroy it, so the same one can be
        // measured again with other settings.
        if (dsp)
            dsp->Remove();
        // The first 4096 frames are left out, because a filter needs a moment to settle after the
        // sound starts.
        return std::pair(out.Magnitude(0, 4096, 16384, 200.0), out.Magnitude(0, 4096, 16384, 8000.0));
    };
    auto [lowDry, highDry] = measure(nullptr);
    // Each tone has amplitude 0.3 and reaches the left side at cos(45 degrees), which gives about
    // 0.212. The filtered levels below are compared with these dry ones.
    EXPECT_NEAR(lowDry, 0.3 * std::cos(M_PI / 4), 0.01);
    EXPECT_NEAR(highDry, 0.3 * std::cos(M_PI / 4), 0.01);

    AudioKitDSP* lowPass = nullptr;
    ASSERT_EQ(m_System->CreateDSPByType(kAudioKitDSPLowPass, &lowPass), kAudioKitOK);
    // The cutoff of 1000 Hz lies between the two tones.
    lowPass->SetParameter(0, 1000.0f);
    auto [lowLow, highLow] = measure(lowPass);
    EXPECT_NEAR(lowLow / lowDry, 1.0, 0.05);
    // A second-order low-pass falls with the square of the frequency. 8000 Hz is eight times the
    // cutoff, so about 1 / 64 = 0.016 remains.
    EXPECT_LT(highLow / highDry, 0.02);

    // Bypassed but still in the group, the filter must let the high tone through at its dry level.
    lowPass->SetBypass(true);
    auto [lowBypass, highBypass] = measure(lowPass);
    EXPECT_NEAR(highBypass / highDry, 1.0, 0.01);

    AudioKitDSP* highPass = nullptr;
    ASSERT_EQ(m_System->CreateDSPByType(kAudioKitDSPHighPass, &highPass), kAudioKitOK);
    highPass->SetParameter(0, 3000.0f);
    auto [lowHigh, highHigh] = measure(highPass);
    // 200 Hz is a fifteenth of the 3000 Hz cutoff, so only about 1 / 225 of it should be left.
    EXPECT_LT(lowHigh / lowDry, 0.02);
    EXPECT_NEAR(highHigh / highDry, 1.0, 0.1); // a resonance of 1 lifts a little above the cutoff
    lowPass->Release();
    highPass->Release();
    group->Release();
}

TEST_F(AudioKitMix, EchoDistortionChorusAndReverbChangeTheSignalAsTheyShould)
{
    AudioKitChannelGroup* master = nullptr;
    m_System->GetMasterChannelGroup(&master);
    // Echo: a short burst comes back after the delay, weaker by the decay ratio each time.
    {
        AudioKitDSP* echo = nullptr;
        ASSERT_EQ(m_System->CreateDSPByType(kAudioKitDSPEcho, &echo), kAudioKitOK);
        // Parameter 0 is the delay in milliseconds and parameter 1 the share that each further
        // repeat keeps.
        echo->SetParameter(0, 100.0f);
        echo->SetParameter(1, 0.5f);
        master->AddDSP(echo);
        Play(MakeSound(Tones({{1000.0, 0.5}}, 0.02)));
        Rendered out = Render(kTestRate / 2);
        // The first echo starts at frame 4410 and the burst lasts 882 frames, so direct sound and
        // echoes do not overlap and can be measured one by one.
        size_t echoStart = size_t(0.1 * kTestRate), burst = size_t(0.02 * kTestRate);
        double direct = out.Rms(0, 0, burst), first = out.Rms(0, echoStart, echoStart + burst),
               second = out.Rms(0, 2 * echoStart, 2 * echoStart + burst);
        // The first repeat comes back as loud as the direct sound. The decay ratio applies only
        // from one repeat to the next.
        EXPECT_NEAR(first / direct, 1.0, 0.05);
        EXPECT_NEAR(second / first, 0.5, 0.05);
        // Between the end of the burst and the first echo there must be silence. The small margins
        // keep the edges of both out of the window.
        EXPECT_LT(out.Rms(0, burst + 100, echoStart - 10), 1e-6);
        // Released before the next effect is added, so that each section hears one effect on the
        // master group only.
        echo->Release();
    }
    // Distortion: a pure sine gains odd harmonics.
    {
        AudioKitDSP* distortion = nullptr;
        ASSERT_EQ(m_System->CreateDSPByType(kAudioKitDSPDistortion, &distortion), kAudioKitOK);
        distortion->SetParameter(0, 0.9f);
        master->AddDSP(distortion);
        AudioKitChannel channel = Play(MakeSound(Tones({{500.0, 0.5}}, 0.5)));
        Rendered out = Render(8192);
        // 1500 Hz is the third harmonic of the 500 Hz tone. The sound itself does not contain it,
        // so a level there can only come from the distortion.
        EXPECT_GT(out.Magnitude(0, 0, 8192, 1500.0), 0.05);
        channel.Stop();
        distortion->Release();
    }
    // Chorus: the delayed, swept taps change the signal; with no wet mix it passes unchanged.
    {
        AudioKitDSP* chorus = nullptr;
        ASSERT_EQ(m_System->CreateDSPByType(kAudioKitDSPChorus, &chorus), kAudioKitOK);
        master->AddDSP(chorus);
        AudioKitSound* tone = MakeSound(Tones({{700.0, 0.5}}, 0.5));
        AudioKitChannel channel = Play(tone);
        Rendered wet = Render(8192);
        channel.Stop();
        for (int tap = 1; tap <= 3; ++tap)
            chorus->SetParameter(tap, 0.0f);
        // Parameter 0 is the unprocessed level and parameters 1 to 3 are the delayed taps. With
        // the taps at 0 and this at 1, the chorus should pass its input on.
        chorus->SetParameter(0, 1.0f);
        channel = Play(tone);
        Rendered dry = Render(8192);
        channel.Stop();
        double difference = 0.0;
        // Both runs start the tone from its beginning, so equal frame numbers can be subtracted.
        // The first half is skipped to give the delayed taps time to fill.
        for (size_t f = 4096; f < 8192; ++f)
            difference += std::fabs(wet.At(f, 0) - dry.At(f, 0));
        EXPECT_GT(difference / 4096.0, 0.01);
        // Frame 5000 is compared with the value the sine itself has there, times the pan gain, so
        // any gain or delay left in the dry path shows.
        EXPECT_NEAR(dry.At(5000, 0),
                    0.5f * std::cos(float(M_PI) / 4) *
                        std::sin(2.0f * float(M_PI) * 700.0f * 5000.0f / kTestRate),
                    1e-4f);
        chorus->Release();
    }
    // SFX reverb: a tail after the sound ends, none with the room at its minimum.
    for (float room : {0.0f, -10000.0f})
    {
        AudioKitDSP* reverb = nullptr;
        ASSERT_EQ(m_System->CreateDSPByType(kAudioKitDSPSFXReverb, &reverb), kAudioKitOK);
        reverb->SetParameter(1, room);
        reverb->SetParameter(4, 1.5f);
        reverb->SetParameter(8, 200.0f);
        master->AddDSP(reverb);
        // The sound lasts 0.1 s and the tail is measured from 0.2 s to 0.4 s, so whatever is heard
        // there comes from the reverb.
        Play(MakeSound(Tones({{600.0, 0.5}}, 0.1)));
        Rendered out = Render(kTestRate / 2);
        double tail = out.Rms(0, size_t(0.2 * kTestRate), size_t(0.4 * kTestRate));
        if (room == 0.0f)
            EXPECT_GT(tail, 0.005);
        else
            EXPECT_LT(tail, 1e-4);
        reverb->Release();
    }
}

TEST_F(AudioKitMix, AReverbZoneAddsATailInsideItsRadiusOnly)
{
    AudioKitReverb* zone = nullptr;
    ASSERT_EQ(m_System->CreateReverb(&zone), kAudioKitOK);
    AudioKitReverbProperties generic;
    generic.environment = 0;
    generic.room = -1000;
    generic.roomHF = -100;
    generic.decayTime = 1.49f;
    generic.decayHFRatio = 0.83f;
    generic.reflections = -2602;
    generic.reflectionsDelay = 0.007f;
    generic.reverb = 200;
    generic.reverbDelay = 0.011f;
    generic.diffusion = 100.0f;
    generic.density = 100.0f;
    ASSERT_EQ(zone->SetProperties(&generic), kAudioKitOK);
    AudioKitVector centre{0, 0, 0};
    // Around the centre the zone works in full up to distance 10, fades out from there, and has no
    // effect beyond 15.
    zone->Set3DAttributes(&centre, 10.0f, 15.0f);
    zone->SetActive(true);
    AudioKitSound* sound = MakeSound(Tones({{600.0, 0.5}}, 0.1), kAudioKit3D);
    // Moves the listener and returns the level well after the sound has ended.
    auto tailAt = [&](AudioKitVector listener)
    {
        m_System->Set3DListenerAttributes(0, &listener, &kOrigin, &kForward, &kUp);
        AudioKitChannel channel = Play(sound, true);
        // The source stays one unit ahead of the listener wherever that is, so the direct sound is
        // the same in every case and only the distance to the zone changes.
        AudioKitVector source{listener.x, listener.y, listener.z + 1.0f};
        channel.Set3DAttributes(&source, &kOrigin);
        channel.SetPaused(false);
        m_System->Update();
        Rendered out = Render(kTestRate / 2);
        Render(kTestRate * 2); // let the tail die before the next case
        return out.Rms(0, size_t(0.2 * kTestRate), size_t(0.4 * kTestRate));
    };
    EXPECT_GT(tailAt({0, 0, 0}), 0.002);
    EXPECT_GT(tailAt({12, 0, 0}), 0.0005); // fading out between the distances
    EXPECT_LT(tailAt({100, 0, 0}), 1e-6);
    zone->SetActive(false);
    // Back at the centre, where the first case had a clear tail, so the silence is due to
    // switching the zone off.
    EXPECT_LT(tailAt({0, 0, 0}), 1e-6);
    zone->Release();
}

TEST_F(AudioKitMix, OutputAndSpectrumTapsReturnTheMixAndItsSpectrum)
{
    AudioKitChannel channel = Play(MakeSound(Tones({{1000.0, 0.5}}, 1.0)));
    AudioKitChannelGroup* master = nullptr;
    m_System->GetMasterChannelGroup(&master);
    // Filled with 7, a value the mixer would not produce here, so that any write by the refused
    // call would show.
    std::vector<float> early(4096, 7.0f);
    EXPECT_EQ(master->GetWaveData(early.data(), 4096, 0), kAudioKitErrInvalidParameter); // not yet held
    EXPECT_EQ(early[0], 7.0f);
    // Renders as many frames as the history holds, so that the requests below can be answered.
    Rendered out = Render(kAudioKitHistoryFrames);

    std::vector<float> wave(512);
    ASSERT_EQ(channel.GetWaveData(wave.data(), 512, 1), kAudioKitOK);
    // The channel's tap equals the output, so it is taken after panning and volume. This holds
    // because one channel plays and the master group is at full volume.
    for (size_t i = 0; i < 512; ++i)
        ASSERT_NEAR(wave[i], out.At(out.Frames() - 512 + i, 1), 1e-6f);

    std::vector<float> spectrum(1024);
    ASSERT_EQ(master->GetSpectrum(spectrum.data(), 1024, 0, kAudioKitWindowHanning), kAudioKitOK);
    size_t peak = size_t(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin());
    // 1024 values come from a transform over 2048 frames, so each covers 44100 / 2048, about 21.5
    // Hz. 1000 Hz falls at 46.4 and the peak can be one bin off at most.
    double binWidth = double(kTestRate) / 2048.0;
    EXPECT_NEAR(double(peak) * binWidth, 1000.0, binWidth);
    // The expected amplitude is 0.354. The tone lies between two bins, which makes the nearest one
    // read somewhat low, hence the wide margin.
    EXPECT_NEAR(spectrum[peak], 0.5 * std::cos(M_PI / 4), 0.12);
    // Three times the peak's index is the third harmonic, where a clean sine must leave almost
    // nothing.
    EXPECT_LT(spectrum[peak * 3], 0.01f);

    // Refused requests leave the array as it was.
    struct Refusal
    {
        // offset is passed as the channel argument. The table covers spectrum sizes that are no
        // power of two, too small or too large, channels -1 and 2 of a stereo mix, more frames
        // than the history holds, and a count of zero.
        int count, offset;
        bool spectrumRequest;
    } refusals[] = {
        {100, 0, true},  {32, 0, true},    {16384, 0, true}, {1024, -1, true},
        {1024, 2, true}, {256, -1, false}, {256, 2, false},  {kAudioKitHistoryFrames + 1, 0, false},
        {0, 0, false}};
    for (const Refusal& r : refusals)
    {
        // At least one element, so that values[0] can be checked in the case that asks for
        // nothing.
        std::vector<float> values(size_t(std::max(r.count, 1)), 7.0f);
        int result = r.spectrumRequest
                         ? master->GetSpectrum(values.data(), r.count, r.offset, kAudioKitWindowRectangular)
                         : master->GetWaveData(values.data(), r.count, r.offset);
        EXPECT_EQ(result, kAudioKitErrInvalidParameter) << r.count << " " << r.offset;
        EXPECT_EQ(values[0], 7.0f);
    }
}

TEST_F(AudioKitMix, GroupVolumesScaleAndTheTreeSumsIntoTheOutput)
{
    AudioKitChannelGroup *master = nullptr, *outer = nullptr, *inner = nullptr, *outside = nullptr;
    m_System->GetMasterChannelGroup(&master);
    m_System->CreateChannelGroup(nullptr, &outer);
    m_System->CreateChannelGroup(nullptr, &inner);
    m_System->CreateChannelGroup(nullptr, &outside);
    master->AddGroup(outer);
    outer->AddGroup(inner);
    // outer already contains inner. Accepting this would make each group feed the other, so the
    // call is refused and the tree stays as it was.
    EXPECT_EQ(inner->AddGroup(outer), kAudioKitErrInvalidParameter); // no loops
    AudioKitSound* sound = MakeSound(Constant(0.5f, 0.5));
    AudioKitChannel a = Play(sound), b = Play(sound);
    a.SetChannelGroup(inner);
    b.SetChannelGroup(outside); // a group without parent goes straight to the output
    outer->SetVolume(0.5f);
    master->SetVolume(0.5f);
    Rendered out = Render(256);
    float one = 0.5f * std::cos(float(M_PI) / 4);
    // Channel a passes inner at 1, outer at 0.5 and master at 0.5, which makes 0.25. Channel b
    // goes past all of them at full level. The sum is 1.25 * 0.354, about 0.44.
    EXPECT_NEAR(out.At(100, 0), 0.25f * one + one, 1e-5f);
    // Releasing a group does not stop the channels in it. They go on playing through the master
    // group.
    inner->Release();
    outer->Release();
    outside->Release();
    Rendered after = Render(256);
    EXPECT_NEAR(after.At(100, 0), 0.5f * one + 0.5f * one, 1e-5f); // both moved to the master group
}

TEST_F(AudioKitMix, AReleasedGroupComesBackAsANewGroupAndIsReleasedOnlyOnce)
{
    AudioKitChannelGroup *master = nullptr, *parent = nullptr, *old = nullptr, *child = nullptr;
    m_System->GetMasterChannelGroup(&master);
    m_System->CreateChannelGroup(nullptr, &parent);
    m_System->CreateChannelGroup(nullptr, &old);
    m_System->CreateChannelGroup(nullptr, &child);
    AudioKitDSP* lowPass = nullptr;
    ASSERT_EQ(m_System->CreateDSPByType(kAudioKitDSPLowPass, &lowPass), kAudioKitOK);
    parent->AddGroup(old);
    old->AddGroup(child);
    old->AddDSP(lowPass);
    // The old group is given a parent, a child, an effect, a volume and a history, so that
    // anything carried over into a new group can be noticed below.
    old->SetVolume(0.25f);
    AudioKitSound* sound = MakeSound(Constant(0.5f, 0.5));
    AudioKitChannel first = Play(sound);
    first.SetChannelGroup(old);
    Render(256); // fills the group's history
    first.Stop();
    ASSERT_EQ(old->Release(), kAudioKitOK);
    // A second release through the same pointer must be answered with an error and have no further
    // effect.
    EXPECT_EQ(old->Release(), kAudioKitErrInvalidHandle);

    AudioKitChannelGroup* made = nullptr;
    ASSERT_EQ(m_System->CreateChannelGroup(nullptr, &made), kAudioKitOK);
    AudioKitChannelGroup* another = nullptr;
    ASSERT_EQ(m_System->CreateChannelGroup(nullptr, &another), kAudioKitOK);
    // If the double release had made the old group available twice, these two calls could hand out
    // the same one.
    EXPECT_NE(made, another);
    // These start with values that differ from the expected ones, so each getter has to write its
    // result for the checks to pass.
    float volume = 0.0f;
    int dsps = -1;
    AudioKitChannelGroup* madeParent = master;
    made->GetVolume(&volume);
    made->GetNumDSPs(&dsps);
    made->GetParent(&madeParent);
    EXPECT_EQ(volume, 1.0f);
    EXPECT_EQ(dsps, 0);
    EXPECT_EQ(madeParent, nullptr);
    float wave[16] = {};
    EXPECT_EQ(made->GetWaveData(wave, 16, 0), kAudioKitErrInvalidParameter); // nothing mixed through it yet
    AudioKitChannelGroup* childParent = nullptr;
    child->GetParent(&childParent);
    // The child goes to the master group, not to the parent its released group had.
    EXPECT_EQ(childParent, master);

    AudioKitChannel second = Play(sound);
    second.SetChannelGroup(made);
    Rendered out = Render(256);
    // Half of full level times the pan gain is about 0.354. With the old volume of 0.25 still in
    // force it would be only 0.088.
    EXPECT_NEAR(out.At(100, 0), 0.5f * std::cos(float(M_PI) / 4), 1e-5f); // no filter, full volume
    EXPECT_EQ(made->GetWaveData(wave, 16, 0), kAudioKitOK);
}

TEST_F(AudioKitMix, SettersClampTheirValueAndRefuseNaN)
{
    AudioKitChannel channel = Play(MakeSound(Constant(0.1f, 0.5), kAudioKit3D), true);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        // Pointers to the setter and getter let one loop test every property in the same way.
        int (AudioKitChannel::*set)(float);
        int (AudioKitChannel::*get)(float*) const;
        float input, expected;
    } cases[] = {
        {"volume", &AudioKitChannel::SetVolume, &AudioKitChannel::GetVolume, 1.5f, 1.0f},
        {"volume", &AudioKitChannel::SetVolume, &AudioKitChannel::GetVolume, -0.2f, 0.0f},
        {"pan", &AudioKitChannel::SetPan, &AudioKitChannel::GetPan, 2.0f, 1.0f},
        {"pan", &AudioKitChannel::SetPan, &AudioKitChannel::GetPan, -3.0f, -1.0f},
        {"pan level", &AudioKitChannel::Set3DPanLevel, &AudioKitChannel::Get3DPanLevel, 2.0f, 1.0f},
        {"spread", &AudioKitChannel::Set3DSpread, &AudioKitChannel::Get3DSpread, 400.0f, 360.0f},
        {"doppler", &AudioKitChannel::Set3DDopplerLevel, &AudioKitChannel::Get3DDopplerLevel, 7.0f, 5.0f},
    };
    for (const Case& c : cases)
    {
        // An out-of-range value is not an error: the call succeeds and the nearest limit is
        // stored.
        EXPECT_EQ((channel.*c.set)(c.input), kAudioKitOK) << c.name;
        float value = 0.0f;
        (channel.*c.get)(&value);
        EXPECT_FLOAT_EQ(value, c.expected) << c.name;
        // NaN compares false with everything, so it has no nearest limit. It is refused, and the
        // value set before must survive.
        EXPECT_EQ((channel.*c.set)(nan), kAudioKitErrInvalidParameter) << c.name;
        (channel.*c.get)(&value);
        EXPECT_FLOAT_EQ(value, c.expected) << c.name << " after NaN";
    }
    int priority = 0;
    channel.SetPriority(300);
    channel.GetPriority(&priority);
    EXPECT_EQ(priority, 255);
    channel.SetPriority(-5);
    channel.GetPriority(&priority);
    EXPECT_EQ(priority, 0);
    float low = 0, high = 0;
    channel.Set3DMinMaxDistance(-2.0f, 5.0f);
    channel.Get3DMinMaxDistance(&low, &high);
    EXPECT_EQ(low, 0.0f);
    EXPECT_EQ(high, 5.0f);
    // A maximum below the minimum is raised to it, so 3 and 1 become 3 and 3 and the range never
    // turns inside out.
    channel.Set3DMinMaxDistance(3.0f, 1.0f);
    channel.Get3DMinMaxDistance(&low, &high);
    EXPECT_EQ(high, 3.0f);
    EXPECT_EQ(channel.Set3DMinMaxDistance(nan, 1.0f), kAudioKitErrInvalidParameter);
    AudioKitVector bad{nan, 0, 0};
    // One bad component is enough for the whole position to be refused.
    EXPECT_EQ(channel.Set3DAttributes(&bad, nullptr), kAudioKitErrInvalidParameter);

    struct DSPCase
    {
        // index is the number of the parameter within the effect. Each row steps just outside one
        // limit and expects that limit back.
        int type, index;
        float input, expected;
    } dspCases[] = {{kAudioKitDSPLowPass, 0, 5.0f, 10.0f},    {kAudioKitDSPLowPass, 0, 30000.0f, 22000.0f},
                    {kAudioKitDSPLowPass, 1, 20.0f, 10.0f},   {kAudioKitDSPHighPass, 1, 0.0f, 1.0f},
                    {kAudioKitDSPEcho, 0, 7.0f, 10.0f},       {kAudioKitDSPEcho, 0, 9000.0f, 5000.0f},
                    {kAudioKitDSPChorus, 4, 0.0f, 0.1f},      {kAudioKitDSPDistortion, 0, 2.0f, 1.0f},
                    {kAudioKitDSPSFXReverb, 12, 5.0f, 20.0f}, {kAudioKitDSPSFXReverb, 6, 5000.0f, 1000.0f}};
    for (const DSPCase& c : dspCases)
    {
        AudioKitDSP* dsp = nullptr;
        ASSERT_EQ(m_System->CreateDSPByType(c.type, &dsp), kAudioKitOK);
        EXPECT_EQ(dsp->SetParameter(c.index, c.input), kAudioKitOK);
        float value = 0.0f;
        dsp->GetParameter(c.index, &value);
        EXPECT_FLOAT_EQ(value, c.expected) << c.type << ":" << c.index;
        EXPECT_EQ(dsp->SetParameter(c.index, nan), kAudioKitErrInvalidParameter);
        dsp->GetParameter(c.index, &value);
        EXPECT_FLOAT_EQ(value, c.expected);
        // The effect reports its own number of parameters. Valid indices run from 0 to count - 1,
        // so count itself is the first one that must be refused.
        int count = 0;
        dsp->GetNumParameters(&count);
        EXPECT_EQ(dsp->SetParameter(count, 1.0f), kAudioKitErrInvalidParameter);
        EXPECT_EQ(dsp->SetParameter(-1, 1.0f), kAudioKitErrInvalidParameter);
        dsp->Release();
    }
    AudioKitDSP* unknown = nullptr;
    // A type that does not exist is refused when the effect is created.
    EXPECT_EQ(m_System->CreateDSPByType(99, &unknown), kAudioKitErrInvalidParameter);
}

TEST(AudioKitTime, SecondsBecomeUnsignedPositionsWithoutWrapping)
{
    struct Case
    {
        // Converting a negative, NaN or too large double to unsigned is undefined in C++, so such
        // values must be caught before the cast. 1e12 seconds at 44100 Hz is 4.41e16 samples and
        // has to stop at the largest unsigned value.
        double seconds, rate;
        unsigned expected;
    } cases[] = {{2.0, 22050.0, 44100u},
                 {-1.0, 44100.0, 0u},
                 {std::numeric_limits<double>::quiet_NaN(), 44100.0, 0u},
                 {1e12, 44100.0, std::numeric_limits<unsigned>::max()}};
    for (const Case& c : cases)
        EXPECT_EQ(AudioKitSecondsToSamples(c.seconds, c.rate), c.expected) << c.seconds;
    EXPECT_EQ(AudioKitSecondsToMilliseconds(-0.5), 0u);
    EXPECT_EQ(AudioKitSecondsToMilliseconds(1.5), 1500u);
}

namespace
{
// A feed that hands out a rising 16-bit ramp, and refuses once it has run dry.
struct Feed
{
    int remaining = 0;
    int16_t next = 0;
};

// Fills each request with the value 8192, which is 8192 / 32768 = 0.25 of full scale. The sound's
// user data leads back to the test's own Feed.
int FeedPCM(AudioKitSound* sound, void* data, unsigned bytes)
{
    void* user = nullptr;
    sound->GetUserData(&user);
    Feed* feed = static_cast<Feed*>(user);
    unsigned count = bytes / 2;
    // All or nothing: if fewer samples remain than requested, nothing is written and the remainder
    // is not used up.
    if (feed->remaining < int(count))
        return kAudioKitErrNotReady;
    int16_t* out = static_cast<int16_t*>(data);
    for (unsigned i = 0; i < count; ++i)
        out[i] = 8192;
    feed->remaining -= int(count);
    return kAudioKitOK;
}
} // namespace

TEST_F(AudioKitMix, AUserFedSoundPlaysWhatItsCallbackGivesAndIsSilentWhenStarved)
{
    // 4096 samples are available at first, half of what the rendering below asks for.
    Feed feed{4096, 0};
    AudioKitCreateSoundInfo info;
    info.channels = 1;
    info.defaultFrequency = kTestRate;
    info.format = kAudioKitFormatPCM16;
    info.decodeBufferSize = 1024;
    info.pcmReadCallback = FeedPCM;
    info.userData = &feed;
    AudioKitSound* sound = nullptr;
    ASSERT_EQ(m_System->CreateSound(nullptr, kAudioKitOpenUser | kAudioKitCreateStream | kAudioKit2D, &info,
                                    &sound),
              kAudioKitOK);
    m_Sounds.push_back(sound);
    ASSERT_TRUE(Play(sound));
    Rendered out = Render(8192);
    EXPECT_NEAR(out.At(10, 0), 0.25f * std::cos(float(M_PI) / 4), 1e-4f);
    // Past the 4096 samples the feed could give. A refused request must sound as silence, not as a
    // repeat of the last buffer.
    EXPECT_EQ(out.At(7000, 0), 0.0f); // starved
    // The sound is not played again. The same channel has to pick up the new data by itself, so
    // running dry must not have ended it.
    feed.remaining = 100000;
    Rendered more = Render(1024);
    EXPECT_NEAR(more.At(500, 0), 0.25f * std::cos(float(M_PI) / 4), 1e-4f);
}

TEST(AudioKitOutputs, NoSoundOutputRunsTheMixerInRealTimeIntoNothing)
{
    AudioKitSystem* system = nullptr;
    ASSERT_EQ(AudioKitSystem::Create(&system), kAudioKitOK);
    int drivers = -1;
    ASSERT_EQ(system->GetNumDrivers(&drivers), kAudioKitOK);
    EXPECT_GE(drivers, 0);
    // Both branches must end in the same output, so the test works with and without audio hardware
    // and never opens a device.
    if (drivers == 0)
        system->SetOutput(kAudioKitOutputAutoDetect); // without hardware auto-detect mixes into nothing
    else
        system->SetOutput(kAudioKitOutputNoSound);
    ASSERT_EQ(system->Init(8, 0, nullptr), kAudioKitOK);
    int output = -1;
    system->GetOutput(&output);
    EXPECT_EQ(output, kAudioKitOutputNoSound);
    // Starts from a value that is no speaker mode, so the check shows that GetDriverCaps filled it
    // in.
    AudioKitSpeakerMode speakerMode = static_cast<AudioKitSpeakerMode>(-1);
    EXPECT_EQ(system->GetDriverCaps(0, nullptr, &speakerMode), kAudioKitOK);
    EXPECT_EQ(speakerMode, kAudioKitSpeakerStereo);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    unsigned high = 0, low = 0;
    system->GetDSPClock(&high, &low);
    // Nobody calls Render here, so the clock can only have moved because the output drives the
    // mixer itself. At 44100 Hz, 200 ms would be 8820 frames; asking for 2048 leaves room for a
    // slow machine.
    EXPECT_GT(low, 2048u);
    float out[2] = {0, 0};
    // Pulling frames by hand is for the loopback output only. Here the mixer already has something
    // that drives it.
    EXPECT_EQ(system->RenderLoopback(out, 1), kAudioKitErrInitialization);
    system->Close();
    EXPECT_EQ(system->Init(8, 0, nullptr), kAudioKitOK); // and again after a close
    system->Release();
}

TEST(AudioKitOutputs, AMonoSpeakerModeRendersOneChannel)
{
    AudioKitSystem* system = nullptr;
    ASSERT_EQ(AudioKitSystem::Create(&system), kAudioKitOK);
    system->SetOutput(kAudioKitOutputLoopback);
    EXPECT_EQ(system->SetSpeakerMode(kAudioKitSpeaker5Point1), kAudioKitErrInvalidParameter);
    // The speaker mode is set before Init. The refused 5.1 mode just before must not get in the
    // way of a valid one.
    ASSERT_EQ(system->SetSpeakerMode(kAudioKitSpeakerMono), kAudioKitOK);
    ASSERT_EQ(system->Init(8, 0, nullptr), kAudioKitOK);
    std::vector<float> dc(4410, 0.5f);
    AudioKitCreateSoundInfo info;
    info.length = unsigned(dc.size() * sizeof(float));
    info.channels = 1;
    info.defaultFrequency = 44100;
    info.format = kAudioKitFormatPCMFloat;
    AudioKitSound* sound = nullptr;
    ASSERT_EQ(system->CreateSound(reinterpret_cast<const char*>(dc.data()),
                                  kAudioKitOpenMemory | kAudioKitOpenRaw, &info, &sound),
              kAudioKitOK);
    AudioKitChannel channel;
    system->PlaySound(-1, sound, false, &channel);
    // One float a frame in mono; stereo would need 1024 values for the same 512 frames.
    std::vector<float> out(512, 0.0f);
    ASSERT_EQ(system->RenderLoopback(out.data(), 512), kAudioKitOK);
    // Checks the last element, so the buffer must be filled to its end. In mono the level stays
    // 0.5, without the cos(45 degrees) of a centred sound in stereo.
    EXPECT_NEAR(out[511], 0.5f, 1e-5f);
    sound->Release();
    system->Release();
}

namespace
{
// The fake device list is read on the kit's watcher thread.
std::atomic<int> g_DeviceCount{0};
// Not atomic, unlike the device count, because notices are meant to arrive only from Update on the
// test's thread. g_NoticeOffMainThread records any that do not.
int g_DeviceNotices = 0;
bool g_NoticeOffMainThread = false;
std::thread::id g_MainThread;
int FakeDeviceCount()
{
    return g_DeviceCount.load();
}
int CountNotice(AudioKitSystem*, int type, void*, void*)
{
    // Other kinds of notice are ignored, so the count holds only changes of the device list.
    if (type == kAudioKitCallbackDeviceListChanged)
        ++g_DeviceNotices;
    if (std::this_thread::get_id() != g_MainThread)
        g_NoticeOffMainThread = true;
    return kAudioKitOK;
}

// Waits until the watcher has counted the device list afresh since the call (the count under way
// when it is called may have read the list before the test changed it). The limit only guards
// against a hang: the watcher polls every millisecond here.
bool WaitForFreshDeviceCount(AudioKitSystemState& state)
{
    // The number of polls is guarded by this lock. wait_for gives the lock up while it sleeps, so
    // the watcher can count in the meantime.
    std::unique_lock<std::mutex> hold(state.deviceWatchLock);
    // With 5 polls done, it waits for 7: the sixth may have read the old list, but the seventh can
    // only have begun after this call.
    const uint64_t wanted = state.devicePolls + 2;
    // Gives false if the time runs out, which fails the caller's assertion instead of blocking the
    // whole run.
    return state.devicePolled.wait_for(hold, std::chrono::seconds(60),
                                       [&] { return state.devicePolls >= wanted; });
}

bool DeviceWatcherRuns(AudioKitSystemState& state)
{
    // A thread object is joinable from its start until it is joined, so this also tells whether a
    // stopped watcher was properly waited for.
    return state.deviceWatcher.joinable();
}
} // namespace

TEST(AudioKitOutputs, AChangedDeviceListIsReportedOnceFromUpdate)
{
    AudioKitSystem* system = nullptr;
    ASSERT_EQ(AudioKitSystem::Create(&system), kAudioKitOK);
    AudioKitSystemState& state = AudioKitSystemState::Of(*system);
    // The fake list and the short interval are put in place before Init and SetCallback, so the
    // watcher never starts with the real ones.
    state.countDevices = FakeDeviceCount;
    state.devicePollInterval = std::chrono::milliseconds(1);
    // The counters are globals shared with the other watcher test, so each test sets them back
    // first.
    g_DeviceCount = 0;
    g_DeviceNotices = 0;
    g_NoticeOffMainThread = false;
    g_MainThread = std::this_thread::get_id();
    system->SetOutput(kAudioKitOutputNoSound);
    ASSERT_EQ(system->Init(8, 0, nullptr), kAudioKitOK);
    system->Update(); // no listener yet: nothing is watched
    EXPECT_FALSE(DeviceWatcherRuns(state));
    system->SetCallback(CountNotice);
    ASSERT_TRUE(WaitForFreshDeviceCount(state));
    system->Update();
    // The list as first found is the starting point and not a change, so no notice is due yet.
    EXPECT_EQ(g_DeviceNotices, 0);
    g_DeviceCount = 2;
    ASSERT_TRUE(WaitForFreshDeviceCount(state));
    system->Update();
    ASSERT_TRUE(WaitForFreshDeviceCount(state));
    system->Update();
    // Two updates and several polls since the change, but still one notice: a change is reported
    // once, not for as long as it lasts.
    EXPECT_EQ(g_DeviceNotices, 1);
    int drivers = 0;
    system->GetNumDrivers(&drivers);
    EXPECT_EQ(drivers, 2);
    EXPECT_EQ(system->SetDriver(1), kAudioKitOK);
    // With two devices the valid indices are 0 and 1, so 2 is the first one refused.
    EXPECT_EQ(system->SetDriver(2), kAudioKitErrInvalidParameter);
    g_DeviceCount = 0;
    ASSERT_TRUE(WaitForFreshDeviceCount(state));
    system->Update();
    // Losing the devices counts as a change as well.
    EXPECT_EQ(g_DeviceNotices, 2);
    EXPECT_FALSE(g_NoticeOffMainThread);

    // Without a listener a change waits; a listener set again hears of it from Update.
    system->SetCallback(nullptr);
    EXPECT_FALSE(DeviceWatcherRuns(state));
    g_DeviceCount = 1;
    // Nobody is listening, so this update must neither report the change nor mark it as reported.
    system->Update();
    system->SetCallback(CountNotice);
    ASSERT_TRUE(WaitForFreshDeviceCount(state));
    system->Update();
    // The list went from 0 to 1 while no one listened. The notice still comes, so the last
    // reported count has to survive the time without a callback.
    EXPECT_EQ(g_DeviceNotices, 3);
    system->Release();
}

// The watcher runs only while someone listens on a running system, never polls sooner than its
// interval, and is woken at once to stop: with an hour's interval this would otherwise hang.
TEST(AudioKitOutputs, TheDeviceWatcherStopsAtOnceWithoutPollingEarly)
{
    AudioKitSystem* system = nullptr;
    ASSERT_EQ(AudioKitSystem::Create(&system), kAudioKitOK);
    AudioKitSystemState& state = AudioKitSystemState::Of(*system);
    state.countDevices = FakeDeviceCount;
    // An hour, so any wait that is not interrupted would hang the test, and any poll that happens
    // at all must have come too early.
    state.devicePollInterval = std::chrono::hours(1);
    g_DeviceCount = 0;
    g_DeviceNotices = 0;
    system->SetOutput(kAudioKitOutputNoSound);
    system->SetCallback(CountNotice);
    // The callback alone is not enough: the watcher also needs an initialised system.
    EXPECT_FALSE(DeviceWatcherRuns(state)); // not initialised yet
    ASSERT_EQ(system->Init(8, 0, nullptr), kAudioKitOK);
    EXPECT_TRUE(DeviceWatcherRuns(state));
    g_DeviceCount = 3;
    // Each round stops the watcher in the middle of its wait and starts a new one. Neither the
    // stop nor the fresh start may cause a poll, although the device count has just changed.
    for (int i = 0; i < 3; ++i)
    {
        system->SetCallback(nullptr);
        system->SetCallback(CountNotice);
        system->Update();
    }
    EXPECT_EQ(g_DeviceNotices, 0);
    {
        // The watcher is running at this point, so its poll count is read under the lock it shares
        // with it.
        std::lock_guard<std::mutex> hold(state.deviceWatchLock);
        EXPECT_EQ(state.devicePolls, 0u);
    }
    EXPECT_EQ(system->Close(), kAudioKitOK);
    // Close has to end the thread before it returns, even though the callback is still registered.
    EXPECT_FALSE(DeviceWatcherRuns(state));
    // Init again starts it for the registered callback; Release stops it.
    ASSERT_EQ(system->Init(8, 0, nullptr), kAudioKitOK);
    EXPECT_TRUE(DeviceWatcherRuns(state));
    // The watcher is again waiting out its hour, so returning from here shows that Release wakes
    // it too.
    system->Release();
}
