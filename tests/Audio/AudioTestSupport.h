// tests/Audio/AudioTestSupport.h
// The engine core started once with the audio classes, and a fixture with a real audio manager on
// the kit's loopback output (44100 Hz stereo): game objects with sources and listeners, clips made
// from WAV bytes generated here, the mix rendered into memory and measured.
#pragma once
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Vector3.h"
#include "tests/Audio/WavBytes.h"
#include <cmath>
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>
#include <vector>

constexpr int kRate = 44100;

// Interleaved stereo frames.
struct Mix
{
    std::vector<float> samples;
    size_t Frames() const { return samples.size() / 2; }
    float At(size_t frame, int channel) const { return samples[frame * 2 + size_t(channel)]; }
    double Rms(int channel, size_t from, size_t to) const;
    double Rms(int channel) const { return Rms(channel, 0, Frames()); }
    // The first frame with a sample above the threshold on either channel (Frames() when silent).
    size_t FirstSound(float threshold = 1e-4f) const;
    // Magnitude of one frequency (Goertzel), a sine of amplitude A reading A.
    double Magnitude(int channel, size_t from, size_t to, double frequency) const;
};

class AudioTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An active game object at `position` with a transform.
    Quelt::GameObject& MakeObject(const char* name, const Vector3f& position);
    template <class T> T& Add(Quelt::GameObject& gameObject)
    {
        return *static_cast<T*>(AddComponentOfClass(gameObject, T::GetClassIDStatic()));
    }
    Object* AddComponentOfClass(Quelt::GameObject& gameObject, int classID);
    // A 3-D (or 2-D) decode-on-load clip of the tones.
    AudioClip& MakeClip(std::initializer_list<std::pair<double, double>> tones, double seconds,
                        bool threeD = true);
    // A listener at the origin facing +z.
    AudioListener& MakeListener(const Vector3f& position = Vector3f(0, 0, 0));
    AudioSource& MakeSource(AudioClip& clip, const Vector3f& position);
    void SetPosition(Quelt::GameObject& gameObject, const Vector3f& position);
    // The manager's frame update, then `frames` frames rendered.
    Mix UpdateAndRender(int frames);
    Mix Render(int frames);

    AudioManager* m_Manager = nullptr;
    std::vector<Object*> m_Objects; // destroyed in reverse order
};
