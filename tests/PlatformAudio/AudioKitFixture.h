// tests/PlatformAudio/AudioKitFixture.h
// A kit system on the loopback output at 44100 Hz stereo, sounds made from generated float PCM,
// and measures of rendered signals.
#pragma once

#include "Platform/Audio/AudioKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The rate the fixture sets the mixer to. Generated tones default to it and the measures below
// assume it, so changing one without the others would give wrong frequencies.
constexpr int kTestRate = 44100;

// Interleaved stereo frames.
struct Rendered
{
    std::vector<float> samples;
    size_t Frames() const { return samples.size() / 2; }
    float At(size_t frame, int channel) const { return samples[frame * 2 + size_t(channel)]; }
    // Covers the frames from `from` up to but not including `to`. A sine of amplitude 0.5 over
    // many cycles gives about 0.354, a constant gives its own absolute value, and an empty range
    // gives 0.
    double Rms(int channel, size_t from, size_t to) const
    {
        double sum = 0.0;
        for (size_t f = from; f < to; ++f)
            sum += double(At(f, channel)) * At(f, channel);
        return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
    }
    // The first frame whose sample on either channel is not silent.
    size_t FirstSound(float threshold = 1e-6f) const
    {
        for (size_t f = 0; f < Frames(); ++f)
            if (std::fabs(At(f, 0)) > threshold || std::fabs(At(f, 1)) > threshold)
                return f;
        // A silent rendering gives the frame count, one past the last valid index, so a comparison
        // with an expected start fails instead of matching frame 0.
        return Frames();
    }
    // Frequency from rising zero crossings between two frames.
    double Frequency(int channel, size_t from, size_t to) const
    {
        int crossings = 0;
        size_t first = 0, last = 0;
        // Starts one frame in, because each step compares a frame with the one before it and must
        // not look outside the range.
        for (size_t f = from + 1; f < to; ++f)
            if (At(f - 1, channel) < 0.0f && At(f, channel) >= 0.0f)
            {
                if (crossings == 0)
                    first = f;
                last = f;
                ++crossings;
            }
        // Divides the periods between the first and last crossing by the time between them, so
        // partial cycles at the edges do not count. Fewer than two crossings give 0.
        return crossings > 1 ? double(crossings - 1) * kTestRate / double(last - first) : 0.0;
    }
    // Magnitude of one frequency (Goertzel), normalised so a sine of amplitude A reads A.
    double Magnitude(int channel, size_t from, size_t to, double frequency) const
    {
        // w is the angle the wanted frequency turns through in one frame. s1 and s2 hold the last
        // two values of a resonator tuned to it, which builds up only where the signal contains
        // that frequency.
        double w = 2.0 * M_PI * frequency / kTestRate, coefficient = 2.0 * std::cos(w), s1 = 0.0, s2 = 0.0;
        for (size_t f = from; f < to; ++f)
        {
            double s0 = At(f, channel) + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        // Rounding can leave the power a hair below zero, hence the max before the root. A sine of
        // amplitude A adds up to about A * n / 2 over n frames, so 2 / n scales it back to A. The
        // range must not be empty.
        return 2.0 * std::sqrt(std::max(power, 0.0)) / double(to - from);
    }
};

// Mono float PCM: the sum of sines (frequency, amplitude), `seconds` long.
inline std::vector<float> Tones(std::initializer_list<std::pair<double, double>> tones, double seconds,
                                int rate = kTestRate)
{
    // The vector starts at zero, so each tone can be added on top of the others. The length is cut
    // to whole frames, for example 0.02 s * 44100 = 882.
    std::vector<float> samples(size_t(seconds * rate));
    for (size_t i = 0; i < samples.size(); ++i)
        for (const auto& [frequency, amplitude] : tones)
            samples[i] += float(amplitude * std::sin(2.0 * M_PI * frequency * double(i) / rate));
    return samples;
}

// Each test gets a fresh system that produces sound only when the test calls Render, so the
// results do not depend on timing or on audio hardware.
class AudioKitFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(AudioKitSystem::Create(&m_System), kAudioKitOK);
        // Output and format are chosen before Init, which starts the system with them. The first
        // argument of Init gives 32 voices.
        ASSERT_EQ(m_System->SetOutput(kAudioKitOutputLoopback), kAudioKitOK);
        ASSERT_EQ(m_System->SetSoftwareFormat(kTestRate), kAudioKitOK);
        ASSERT_EQ(m_System->Init(32, 0, nullptr), kAudioKitOK);
    }

    void TearDown() override
    {
        // Sounds are released while the system that made them still exists. A test that releases a
        // sound itself must therefore not put it in m_Sounds as well.
        for (AudioKitSound* sound : m_Sounds)
            sound->Release();
        // TearDown also runs when SetUp failed, in which case no system may have been created.
        if (m_System)
            m_System->Release();
    }

    AudioKitSound* MakeSound(const std::vector<float>& mono, unsigned mode = kAudioKit2D | kAudioKitLoopOff,
                             int channels = 1, int rate = kTestRate)
    {
        AudioKitCreateSoundInfo info;
        // The length is in bytes, not samples. The data has no header, so this description is all
        // the kit knows about it. For more than one channel the values must already be
        // interleaved.
        info.length = unsigned(mono.size() * sizeof(float));
        info.channels = channels;
        info.defaultFrequency = rate;
        info.format = kAudioKitFormatPCMFloat;
        AudioKitSound* sound = nullptr;
        EXPECT_EQ(m_System->CreateSound(reinterpret_cast<const char*>(mono.data()),
                                        mode | kAudioKitOpenMemory | kAudioKitOpenRaw, &info, &sound),
                  kAudioKitOK);
        // Only a sound that was really made is kept, so TearDown never meets a null pointer.
        if (sound)
            m_Sounds.push_back(sound);
        return sound;
    }

    AudioKitChannel Play(AudioKitSound* sound, bool paused = false)
    {
        AudioKitChannel channel;
        EXPECT_EQ(m_System->PlaySound(-1, sound, paused, &channel), kAudioKitOK);
        return channel;
    }

    Rendered Render(int frames)
    {
        Rendered rendered;
        // Two floats a frame. The buffer starts silent, so if rendering fails the measures see
        // silence.
        rendered.samples.assign(size_t(frames) * 2, 0.0f);
        EXPECT_EQ(m_System->RenderLoopback(rendered.samples.data(), frames), kAudioKitOK);
        return rendered;
    }

    uint64_t Clock() const
    {
        unsigned high = 0, low = 0;
        m_System->GetDSPClock(&high, &low);
        // The high half is widened before the shift, because shifting a 32-bit value by 32 is
        // undefined.
        return (uint64_t(high) << 32) | low;
    }

    AudioKitSystem* m_System = nullptr;
    std::vector<AudioKitSound*> m_Sounds;
};
