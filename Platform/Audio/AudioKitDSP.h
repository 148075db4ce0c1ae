// Platform/Audio/AudioKitDSP.h
// The kit's effect units: low-pass, high-pass, echo, distortion, chorus and an I3DL2-style reverb,
// each processing interleaved float blocks in place. Internal to the kit.
#pragma once

#include "Platform/Audio/AudioKit.h"

#include <memory>
#include <vector>

struct AudioKitParameterRange
{
    float minimum;
    float maximum;
    float defaultValue;
};

class AudioKitDSPProcessor
{
public:
    virtual ~AudioKitDSPProcessor() = default;
    int Type() const { return m_Type; }
    int ParameterCount() const { return int(m_Ranges.size()); }
    // Clamps to the range; NaN and an unknown index are refused.
    int SetParameter(int index, float value);
    int GetParameter(int index, float* value) const;
    // Processes `frames` interleaved frames of `channels` channels in place.
    virtual void Process(float* buffer, int frames, int channels) = 0;

protected:
    AudioKitDSPProcessor(int type, float sampleRate, std::vector<AudioKitParameterRange> ranges);
    virtual void ParametersChanged() {}
    int m_Type;
    float m_SampleRate;
    std::vector<AudioKitParameterRange> m_Ranges;
    std::vector<float> m_Values;
};

// True for the low-pass and high-pass units (biquads).
bool AudioKitIsBiquad(const AudioKitDSPProcessor* unit);
// Runs biquad units (AudioKitIsBiquad) each on its own buffer, as each unit's Process would, with
// the same results; several stereo units run side by side. The buffers must be distinct.
void AudioKitProcessBiquads(AudioKitDSPProcessor* const* units, float* const* buffers, int count, int frames,
                            int channels);

// Makes the processor of a DSP type at the output rate; null for a type the kit lacks.
std::unique_ptr<AudioKitDSPProcessor> CreateAudioKitDSPProcessor(int type, float sampleRate);

// The reverb engine shared by the SFX reverb unit and the 3-D reverbs: early reflections and a
// four-line feedback delay network with high-frequency damping. Levels in millibels.
class AudioKitReverbCore
{
public:
    struct Settings
    {
        float room = -1000.0f;
        float roomHF = -100.0f;
        float roomLF = 0.0f;
        float decayTime = 1.49f;
        float decayHFRatio = 0.83f;
        float reflections = -2602.0f;
        float reflectionsDelay = 0.007f;
        float reverb = 200.0f;
        float reverbDelay = 0.011f;
        float diffusion = 100.0f;
        float density = 100.0f;
        float hfReference = 5000.0f;
        float lfReference = 250.0f;
    };

    explicit AudioKitReverbCore(float sampleRate);
    void Configure(const Settings& settings);
    // Adds the reverb of `input` (scaled by `sendGain`) to `output`; both interleaved.
    void Process(const float* input, float* output, int frames, int channels, float sendGain);
    // True when the late reverb still holds energy (its tail is ringing).
    bool IsSilent() const;

private:
    float m_SampleRate;
    Settings m_Settings;
    float m_RoomGain = 0, m_ReflectionsGain = 0, m_ReverbGain = 0;
    float m_InputHFCoefficient = 0, m_InputLFCoefficient = 0, m_RoomLFGain = 1;
    float m_InputHFState = 0, m_InputLFState = 0;
    std::vector<float> m_PreDelay;
    size_t m_PreDelayWrite = 0;
    int m_ReflectionTaps[4] = {};
    int m_LateTap = 0;
    static constexpr int kLines = 4;
    std::vector<float> m_Lines[kLines];
    size_t m_LineLength[kLines] = {};
    size_t m_LineWrite[kLines] = {};
    float m_LineGain[kLines] = {};
    float m_LineDampCoefficient[kLines] = {};
    float m_LineDampState[kLines] = {};
    float m_DiffuserCoefficient = 0;
    std::vector<float> m_Diffuser[2];
    size_t m_DiffuserWrite[2] = {};
};

// The coefficient of a one-pole low-pass (y += (1 - a)(x - y)) whose gain at `frequency` is `gain`.
float AudioKitOnePoleCoefficient(float gain, float frequency, float sampleRate);
