// Platform/Audio/AudioKitDSP.cpp
#include "Platform/Audio/AudioKitDSP.h"
#include "Runtime/Math/FloatConversion.h"

#include <algorithm>
#include <cmath>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr int kMaxChannels = 8;

// 2000 millibels are 20 dB, a factor of ten in amplitude: 0 gives 1, -2000 gives 0.1 and -10000
// gives 0.00001, which is very quiet but not zero.
float MillibelsToGain(float millibels)
{
    return std::pow(10.0f, millibels / 2000.0f);
}

// Sizes the interleaved delay line of the echo and the chorus for `capacity` frames of `channels`
// samples; a line whose size changes (a new sample rate or channel count) restarts silent.
void FitDelayLine(std::vector<float>& line, size_t& write, size_t capacity, int channels)
{
    // With the size unchanged the contents stay, which lets an echo ring on from one block to the
    // next. Only the product is compared.
    if (line.size() == capacity * channels)
        return;
    line.assign(capacity * channels, 0.0f);
    // The old write position could lie beyond the end of a shorter line.
    write = 0;
}
} // namespace

// Sets the squared gain of the filter at the frequency equal to gain squared and solves the
// resulting quadratic for a. For a gain of 0.5 at a quarter of the sample rate, cosW is 0, g2 is
// 0.25 and root is 0.4375, so a = (1 - 0.661) / 0.75, about 0.451.
float AudioKitOnePoleCoefficient(float gain, float frequency, float sampleRate)
{
    gain = std::clamp(gain, 0.0001f, 1.0f);
    // A gain of 1 needs no filtering, and the division by 1 - g2 below would be a division by
    // zero.
    if (gain >= 0.9999f)
        return 0.0f;
    // Keeps the frequency below half the sample rate, where the cosine would begin to run back.
    float w = 2.0f * kPI * std::min(frequency, sampleRate * 0.49f) / sampleRate;
    float cosW = std::cos(w);
    float g2 = gain * gain;
    float root = 2.0f * g2 * (1.0f - cosW) - g2 * g2 * (1.0f - cosW * cosW);
    // The two solutions multiply to 1, so taking the minus sign picks the one below 1, which is
    // the stable filter. The max guards the square root against a slightly negative value from
    // rounding.
    float a = (1.0f - g2 * cosW - std::sqrt(std::max(root, 0.0f))) / (1.0f - g2);
    return std::clamp(a, 0.0f, 0.9999f);
}

AudioKitDSPProcessor::AudioKitDSPProcessor(int type, float sampleRate,
                                           std::vector<AudioKitParameterRange> ranges)
    : m_Type(type), m_SampleRate(sampleRate), m_Ranges(std::move(ranges))
{
    // Reads the member, since the parameter has been moved from. ParametersChanged is not called
    // here because a virtual call in a base constructor does not reach the derived class; units
    // with derived coefficients call it in their own constructors.
    for (const AudioKitParameterRange& range : m_Ranges)
        m_Values.push_back(range.defaultValue);
}

int AudioKitDSPProcessor::SetParameter(int index, float value)
{
    // NaN would pass through std::clamp unchanged and from there into the coefficients and the
    // filter state.
    if (index < 0 || index >= ParameterCount() || std::isnan(value))
        return kAudioKitErrInvalidParameter;
    m_Values[index] = std::clamp(value, m_Ranges[index].minimum, m_Ranges[index].maximum);
    // Runs after the value is stored, because the overrides recompute from m_Values. It runs on
    // each accepted call, even when the clamped value is the same as before.
    ParametersChanged();
    return kAudioKitOK;
}

int AudioKitDSPProcessor::GetParameter(int index, float* value) const
{
    if (index < 0 || index >= ParameterCount() || !value)
        return kAudioKitErrInvalidParameter;
    *value = m_Values[index];
    return kAudioKitOK;
}

namespace
{
// ---- Low-pass and high-pass: a resonant biquad per channel -------------------------------------
class BiquadFilter : public AudioKitDSPProcessor
{
public:
    // Value 0 is the cutoff in Hz and value 1 the resonance; both filter types share these ranges.
    BiquadFilter(int type, float sampleRate)
        : AudioKitDSPProcessor(type, sampleRate, {{10.0f, 22000.0f, 5000.0f}, {1.0f, 10.0f, 1.0f}})
    {
        // The member initializers have already run, so the coefficients computed here replace the
        // pass-through defaults.
        ParametersChanged();
    }

    void Process(float* buffer, int frames, int channels) override
    {
        channels = std::min(channels, kMaxChannels);
        // Local copies spare the loop from reloading the members after each write to the buffer.
        const float b0 = m_B0, b1 = m_B1, b2 = m_B2, a1 = m_A1, a2 = m_A2;
        if (channels == 2)
        {
            // Both channels side by side: two independent chains the processor overlaps.
            float l1 = m_Z1[0], l2 = m_Z2[0], r1 = m_Z1[1], r2 = m_Z2[1];
            for (int f = 0; f < frames; ++f)
            {
                float xl = buffer[2 * f], xr = buffer[2 * f + 1];
                float yl = b0 * xl + l1, yr = b0 * xr + r1;
                // The first state takes the second state's old value, so the second may only be
                // updated afterwards. The batch version relies on this same order of operations.
                l1 = b1 * xl - a1 * yl + l2;
                r1 = b1 * xr - a1 * yr + r2;
                l2 = b2 * xl - a2 * yl;
                r2 = b2 * xr - a2 * yr;
                buffer[2 * f] = yl;
                buffer[2 * f + 1] = yr;
            }
            // The state carries over to the next block; without it each block boundary would
            // click.
            m_Z1[0] = l1, m_Z2[0] = l2, m_Z1[1] = r1, m_Z2[1] = r2;
            return;
        }
        for (int c = 0; c < channels; ++c)
        {
            // One channel at a time keeps the state in registers.
            float z1 = m_Z1[c], z2 = m_Z2[c];
            float* sample = buffer + c;
            for (int f = 0; f < frames; ++f, sample += channels)
            {
                float x = *sample;
                float y = b0 * x + z1;
                z1 = b1 * x - a1 * y + z2;
                z2 = b2 * x - a2 * y;
                *sample = y;
            }
            m_Z1[c] = z1;
            m_Z2[c] = z2;
        }
    }

private:
    friend struct BiquadBatch;

    void ParametersChanged() override
    {
        // Holds the cutoff below half the sample rate, so that w0 stays under pi and alpha stays
        // positive. At 44100 Hz the maximum of 22000 becomes 19845.
        float cutoff = std::min(m_Values[0], m_SampleRate * 0.45f);
        float w0 = 2.0f * kPI * cutoff / m_SampleRate;
        float cosW = std::cos(w0);
        float alpha = std::sin(w0) / (2.0f * m_Values[1]);
        float a0 = 1.0f + alpha;
        if (m_Type == kAudioKitDSPLowPass)
        {
            // Dividing by a0 scales the leading feedback coefficient to 1, so Process need not
            // multiply by it. At 0 Hz the three b coefficients add up to the same value as 1 + a1
            // + a2, so the low-pass passes a constant signal at gain 1.
            m_B0 = (1.0f - cosW) * 0.5f / a0;
            m_B1 = (1.0f - cosW) / a0;
        }
        else
        {
            // Here b1 is minus twice b0, so the three b coefficients add up to zero and a constant
            // signal is removed.
            m_B0 = (1.0f + cosW) * 0.5f / a0;
            m_B1 = -(1.0f + cosW) / a0;
        }
        m_B2 = m_B0;
        m_A1 = -2.0f * cosW / a0;
        m_A2 = (1.0f - alpha) / a0;
    }

    float m_B0 = 1, m_B1 = 0, m_B2 = 0, m_A1 = 0, m_A2 = 0;
    // Two state values per channel, kept between blocks; changing a parameter replaces the
    // coefficients but leaves these alone.
    float m_Z1[kMaxChannels] = {}, m_Z2[kMaxChannels] = {};
};

// Stereo biquads of several buffers side by side. One biquad's chain of dependent operations per
// frame is long; independent buffers fill the wait. Two units share a vector of four lanes (left and
// right of each), up to four such pairs per pass, each lane doing exactly the scalar operations of
// Process in the same order (no fused operations), so the results are the same bit for bit.
struct BiquadBatch
{
#if defined(__SSE2__)
    // Needs 2 * Pairs units and as many stereo buffers. A unit may appear only once in a batch,
    // since its state is loaded before the loop and stored after it, and a second copy would
    // overwrite the first.
    template <int Pairs> static void Run(BiquadFilter* const* units, float* const* buffers, int frames)
    {
        __m128 b0[Pairs], b1[Pairs], b2[Pairs], a1[Pairs], a2[Pairs], z1[Pairs], z2[Pairs];
        for (int p = 0; p < Pairs; ++p)
        {
            const BiquadFilter& u = *units[2 * p];
            const BiquadFilter& v = *units[2 * p + 1];
            // Lane order is left and right of unit u, then left and right of unit v. The
            // coefficients are doubled because both channels of a unit share them, while the
            // states below differ in each lane.
            b0[p] = _mm_setr_ps(u.m_B0, u.m_B0, v.m_B0, v.m_B0);
            b1[p] = _mm_setr_ps(u.m_B1, u.m_B1, v.m_B1, v.m_B1);
            b2[p] = _mm_setr_ps(u.m_B2, u.m_B2, v.m_B2, v.m_B2);
            a1[p] = _mm_setr_ps(u.m_A1, u.m_A1, v.m_A1, v.m_A1);
            a2[p] = _mm_setr_ps(u.m_A2, u.m_A2, v.m_A2, v.m_A2);
            z1[p] = _mm_setr_ps(u.m_Z1[0], u.m_Z1[1], v.m_Z1[0], v.m_Z1[1]);
            z2[p] = _mm_setr_ps(u.m_Z2[0], u.m_Z2[1], v.m_Z2[0], v.m_Z2[1]);
        }
        for (int f = 0; f < frames; ++f)
        {
            for (int p = 0; p < Pairs; ++p)
            {
                // These names mean the lower and upper half of the vector: each points to a full
                // stereo frame of one of the two units.
                float* left = buffers[2 * p] + 2 * f;
                float* right = buffers[2 * p + 1] + 2 * f;
                // Moves two floats at once as one 8-byte load, which needs no 16-byte alignment;
                // the next line fills the upper half from the second buffer.
                __m128 x = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(left)));
                x = _mm_loadh_pi(x, reinterpret_cast<const __m64*>(right));
                __m128 y = _mm_add_ps(_mm_mul_ps(b0[p], x), z1[p]);
                // Uses z2 before the next line replaces it, as the scalar loop does.
                z1[p] = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(b1[p], x), _mm_mul_ps(a1[p], y)), z2[p]);
                z2[p] = _mm_sub_ps(_mm_mul_ps(b2[p], x), _mm_mul_ps(a2[p], y));
                _mm_storel_pi(reinterpret_cast<__m64*>(left), y);
                _mm_storeh_pi(reinterpret_cast<__m64*>(right), y);
            }
        }
        for (int p = 0; p < Pairs; ++p)
        {
            // _mm_store_ps requires an address aligned to 16 bytes.
            alignas(16) float one[4], two[4];
            _mm_store_ps(one, z1[p]);
            _mm_store_ps(two, z2[p]);
            BiquadFilter& u = *units[2 * p];
            BiquadFilter& v = *units[2 * p + 1];
            u.m_Z1[0] = one[0], u.m_Z1[1] = one[1], v.m_Z1[0] = one[2], v.m_Z1[1] = one[3];
            u.m_Z2[0] = two[0], u.m_Z2[1] = two[1], v.m_Z2[0] = two[2], v.m_Z2[1] = two[3];
        }
    }
#endif

    static void Process(AudioKitDSPProcessor* const* units, float* const* buffers, int count, int frames,
                        int channels)
    {
        int done = 0;
#if defined(__SSE2__)
        if (channels == 2)
        {
            // Room for the largest pass, four pairs. The casts below are valid only for units that
            // AudioKitIsBiquad accepts, which the caller must ensure.
            BiquadFilter* filters[8];
            while (count - done >= 2)
            {
                // Takes up to eight units per pass. With 11 units the first pass runs four pairs,
                // the second one pair, and the last unit falls to the scalar loop below.
                const int pairs = std::min((count - done) / 2, 4);
                for (int i = 0; i < 2 * pairs; ++i)
                    filters[i] = static_cast<BiquadFilter*>(units[done + i]);
                float* const* at = buffers + done;
                // The number of pairs is a template argument and must be a compile-time constant,
                // so each possible value has its own call. The loop condition guarantees at least
                // one pair, which is the default case.
                switch (pairs)
                {
                case 4:
                    Run<4>(filters, at, frames);
                    break;
                case 3:
                    Run<3>(filters, at, frames);
                    break;
                case 2:
                    Run<2>(filters, at, frames);
                    break;
                default:
                    Run<1>(filters, at, frames);
                    break;
                }
                done += 2 * pairs;
            }
        }
#endif
        // Handles an odd unit left over, and all units when the signal is not stereo or SSE2 is
        // not available.
        for (; done < count; ++done)
            units[done]->Process(buffers[done], frames, channels);
    }
};

// ---- Echo: a feedback delay line per channel ---------------------------------------------------
class EchoFilter : public AudioKitDSPProcessor
{
public:
    // In order of use in Process: value 0 is the delay in milliseconds, 1 the decay per repeat, 3
    // the dry level and 4 the wet level.
    explicit EchoFilter(float sampleRate)
        : AudioKitDSPProcessor(kAudioKitDSPEcho, sampleRate,
                               {{10.0f, 5000.0f, 500.0f},
                                {0.0f, 1.0f, 0.5f},
                                {0.0f, 16.0f, 0.0f},
                                {0.0f, 1.0f, 1.0f},
                                {0.0f, 1.0f, 1.0f}})
    {
    }

    void Process(float* buffer, int frames, int channels) override
    {
        channels = std::min(channels, kMaxChannels);
        // Sized for the longest delay of 5000 ms plus one frame, so changing the delay only moves
        // the read position and never reallocates the line.
        size_t capacity = size_t(5.0f * m_SampleRate) + 1;
        FitDelayLine(m_Line, m_Write, capacity, channels);
        // A delay of 0 or of the full capacity would read the very slot this frame is about to
        // write, so both ends are kept out.
        size_t delay = std::clamp<size_t>(size_t(m_Values[0] * 0.001f * m_SampleRate), 1, capacity - 1);
        float decay = m_Values[1], dry = m_Values[3], wet = m_Values[4];
        for (int f = 0; f < frames; ++f)
        {
            // Adding the capacity first keeps the unsigned subtraction from wrapping below zero.
            // With a capacity of 240001, a write position of 10 and a delay of 24000, the read
            // position is 216011.
            size_t read = (m_Write + capacity - delay) % capacity;
            for (int c = 0; c < channels; ++c)
            {
                float x = buffer[f * channels + c];
                float delayed = m_Line[read * channels + c];
                // The line stores the input plus the decayed old sample, which makes the echoes
                // repeat: at a decay of 0.5 an impulse returns at 1, 0.5, 0.25 and so on. The dry
                // and wet levels affect only the output, not the loop.
                m_Line[m_Write * channels + c] = x + decay * delayed;
                buffer[f * channels + c] = dry * x + wet * delayed;
            }
            m_Write = (m_Write + 1) % capacity;
        }
    }

private:
    std::vector<float> m_Line;
    size_t m_Write = 0;
};

// ---- Distortion: a soft-clipping wave shaper ---------------------------------------------------
class DistortionFilter : public AudioKitDSPProcessor
{
public:
    explicit DistortionFilter(float sampleRate)
        : AudioKitDSPProcessor(kAudioKitDSPDistortion, sampleRate, {{0.0f, 1.0f, 0.5f}})
    {
    }

    void Process(float* buffer, int frames, int channels) override
    {
        // A level of 1 would divide by zero in the next line; the cap limits k to about 1998.
        float level = std::min(m_Values[0], 0.999f);
        float k = 2.0f * level / (1.0f - level);
        for (int i = 0; i < frames * channels; ++i)
        {
            float x = buffer[i];
            // Small samples are raised by up to 1 + k while an input of 1 or -1 keeps its value.
            // At level 0.5, k is 2 and a sample of 0.5 becomes 1.5 / 2 = 0.75. At level 0, k is 0
            // and the signal passes unchanged.
            buffer[i] = (1.0f + k) * x / (1.0f + k * std::fabs(x));
        }
    }
};

// ---- Chorus: three taps of one delay line, swept by a sine a third of a period apart ----------
class ChorusFilter : public AudioKitDSPProcessor
{
public:
    // Process reads value 0 as the dry level, 1 to 3 as the levels of the three taps, 4 as the
    // delay in milliseconds, 5 as the sweep rate in Hz, 6 as the sweep depth and 7 as the
    // feedback.
    explicit ChorusFilter(float sampleRate)
        : AudioKitDSPProcessor(kAudioKitDSPChorus, sampleRate,
                               {{0.0f, 1.0f, 0.5f},
                                {0.0f, 1.0f, 0.5f},
                                {0.0f, 1.0f, 0.5f},
                                {0.0f, 1.0f, 0.5f},
                                {0.1f, 100.0f, 40.0f},
                                {0.0f, 20.0f, 0.8f},
                                {0.0f, 1.0f, 0.03f},
                                {0.0f, 1.0f, 0.0f}})
    {
    }

    void Process(float* buffer, int frames, int channels) override
    {
        channels = std::min(channels, kMaxChannels);
        // The longest delay of 100 ms doubles at full depth, so 0.21 seconds hold the widest
        // sweep.
        size_t capacity = size_t(0.21f * m_SampleRate) + 2;
        FitDelayLine(m_Line, m_Write, capacity, channels);
        float dry = m_Values[0];
        float delaySamples = m_Values[4] * 0.001f * m_SampleRate;
        float phaseStep = 2.0f * kPI * m_Values[5] / m_SampleRate;
        float depth = m_Values[6], feedback = m_Values[7];
        for (int f = 0; f < frames; ++f)
        {
            float taps[3];
            for (int c = 0; c < channels; ++c)
            {
                float x = buffer[f * channels + c];
                float wet = 0.0f;
                for (int t = 0; t < 3; ++t)
                {
                    float sweep = std::sin(m_Phase + float(t) * 2.0f * kPI / 3.0f);
                    // A depth of 1 swings the delay between zero and twice its value. The lower
                    // bound of one frame keeps the interpolation from using the slot not yet
                    // written: at exactly 1 that slot has weight 0.
                    float d = std::clamp(delaySamples * (1.0f + depth * sweep), 1.0f, float(capacity - 2));
                    // The capacity is added so that the position stays positive before it is
                    // converted to an unsigned index.
                    float position = float(m_Write) + float(capacity) - d;
                    size_t i0 = size_t(position) % capacity;
                    size_t i1 = (i0 + 1) % capacity;
                    // Blends the two stored frames around a fractional position. With a write
                    // position of 100, a capacity of 10082 and d = 1.25, the position is 10180.75,
                    // so i0 is 98, i1 is 99 and frac is 0.75.
                    float frac = position - std::floor(position);
                    taps[t] = m_Line[i0 * channels + c] * (1.0f - frac) + m_Line[i1 * channels + c] * frac;
                    wet += m_Values[1 + t] * taps[t];
                }
                // Only the first tap feeds back, at its full value rather than scaled by its
                // output level. The write comes after all three taps have been read.
                m_Line[m_Write * channels + c] = x + feedback * taps[0];
                buffer[f * channels + c] = dry * x + wet;
            }
            m_Write = (m_Write + 1) % capacity;
            // Steps once per frame, outside the channel loop, so all channels share the same
            // sweep.
            m_Phase += phaseStep;
            // The rate is at most 20 Hz, so one step is far below a full turn at audio rates and a
            // single subtraction is enough. A phase left to grow would lose float precision.
            if (m_Phase > 2.0f * kPI)
                m_Phase -= 2.0f * kPI;
        }
    }

private:
    std::vector<float> m_Line;
    size_t m_Write = 0;
    float m_Phase = 0.0f;
};

// ---- SFX reverb: dry level plus the reverb core -----------------------------------------------
class SFXReverbFilter : public AudioKitDSPProcessor
{
public:
    explicit SFXReverbFilter(float sampleRate)
        : AudioKitDSPProcessor(kAudioKitDSPSFXReverb, sampleRate,
                               {{-10000.0f, 0.0f, 0.0f},         // 0 dry level
                                {-10000.0f, 0.0f, 0.0f},         // 1 room
                                {-10000.0f, 0.0f, 0.0f},         // 2 room HF
                                {0.0f, 10.0f, 10.0f},            // 3 room rolloff (3-D only; stored)
                                {0.1f, 20.0f, 1.0f},             // 4 decay time s
                                {0.1f, 2.0f, 0.5f},              // 5 decay HF ratio
                                {-10000.0f, 1000.0f, -10000.0f}, // 6 reflections
                                {0.0f, 0.3f, 0.0f},              // 7 reflections delay s
                                {-10000.0f, 2000.0f, 0.0f},      // 8 reverb
                                {0.0f, 0.1f, 0.04f},             // 9 reverb delay s
                                {0.0f, 100.0f, 100.0f},          // 10 diffusion %
                                {0.0f, 100.0f, 100.0f},          // 11 density %
                                {20.0f, 20000.0f, 5000.0f},      // 12 HF reference Hz
                                {-10000.0f, 0.0f, 0.0f},         // 13 room LF
                                {20.0f, 1000.0f, 250.0f}}),      // 14 LF reference Hz
          m_Core(sampleRate)
    {
        // The core has already configured itself with its own default settings; this replaces them
        // with the defaults of this unit.
        ParametersChanged();
    }

    void Process(float* buffer, int frames, int channels) override
    {
        // The core needs the signal as it was before the dry level, and the buffer is scaled in
        // place below, so a copy is taken first.
        m_Input.assign(buffer, buffer + size_t(frames) * channels);
        float dry = MillibelsToGain(m_Values[0]);
        for (float& sample : std::span(buffer, size_t(frames) * channels))
            sample *= dry;
        // Adds to the buffer, which by now holds the dry signal. The send gain is 1 because the
        // room level is already part of the settings.
        m_Core.Process(m_Input.data(), buffer, frames, channels, 1.0f);
    }

private:
    void ParametersChanged() override
    {
        // Fills the settings anew from the stored values on each change. Value 0, the dry level,
        // is left out because Process applies it outside the core.
        AudioKitReverbCore::Settings s;
        s.room = m_Values[1];
        s.roomHF = m_Values[2];
        s.decayTime = m_Values[4];
        s.decayHFRatio = m_Values[5];
        s.reflections = m_Values[6];
        s.reflectionsDelay = m_Values[7];
        s.reverb = m_Values[8];
        s.reverbDelay = m_Values[9];
        s.diffusion = m_Values[10];
        s.density = m_Values[11];
        s.hfReference = m_Values[12];
        s.roomLF = m_Values[13];
        s.lfReference = m_Values[14];
        m_Core.Configure(s);
    }

    AudioKitReverbCore m_Core;
    std::vector<float> m_Input;
};
} // namespace

std::unique_ptr<AudioKitDSPProcessor> CreateAudioKitDSPProcessor(int type, float sampleRate)
{
    switch (type)
    {
    case kAudioKitDSPLowPass:
    case kAudioKitDSPHighPass:
        // One class serves both types; the type passed on decides which coefficients it computes.
        return std::make_unique<BiquadFilter>(type, sampleRate);
    case kAudioKitDSPEcho:
        return std::make_unique<EchoFilter>(sampleRate);
    case kAudioKitDSPDistortion:
        return std::make_unique<DistortionFilter>(sampleRate);
    case kAudioKitDSPChorus:
        return std::make_unique<ChorusFilter>(sampleRate);
    case kAudioKitDSPSFXReverb:
        return std::make_unique<SFXReverbFilter>(sampleRate);
    default:
        return nullptr;
    }
}

bool AudioKitIsBiquad(const AudioKitDSPProcessor* unit)
{
    // The factory above makes a BiquadFilter for exactly these two types, which is what the cast
    // in BiquadBatch::Process rests on.
    return unit != nullptr && (unit->Type() == kAudioKitDSPLowPass || unit->Type() == kAudioKitDSPHighPass);
}

void AudioKitProcessBiquads(AudioKitDSPProcessor* const* units, float* const* buffers, int count, int frames,
                            int channels)
{
    BiquadBatch::Process(units, buffers, count, frames, channels);
}

// ---- Reverb core ---------------------------------------------------------------------------------
namespace
{
// Delay-line lengths of the late reverb at full density, in seconds: mutually prime-ish so the
// echoes do not pile up.
constexpr float kLineSeconds[4] = {0.0297f, 0.0371f, 0.0411f, 0.0437f};
// Lengths of the two all-pass stages that the late signal passes through before it enters the
// delay lines.
constexpr float kDiffuserSeconds[2] = {0.0032f, 0.0086f};
// Multiples of the reflections delay, one per early tap: a delay of 20 ms puts the taps at 20,
// 24.2, 29.2 and 35.4 ms.
constexpr float kReflectionFactors[4] = {1.0f, 1.21f, 1.46f, 1.77f};
// The longest reflections delay times the largest factor, plus the longest reverb delay and a
// small margin: 0.531 + 0.1 + 0.01 = 0.641 seconds.
constexpr float kMaxPreDelaySeconds = 0.3f * 1.77f + 0.1f + 0.01f;
} // namespace

AudioKitReverbCore::AudioKitReverbCore(float sampleRate) : m_SampleRate(sampleRate)
{
    // All buffers get their full size here. Configure only moves taps and lengths within them, so
    // changing settings allocates nothing and keeps the ringing tail.
    m_PreDelay.assign(size_t(kMaxPreDelaySeconds * sampleRate) + 2, 0.0f);
    for (int i = 0; i < kLines; ++i)
        m_Lines[i].assign(size_t(kLineSeconds[i] * sampleRate) + 2, 0.0f);
    for (int i = 0; i < 2; ++i)
        m_Diffuser[i].assign(size_t(kDiffuserSeconds[i] * sampleRate) + 1, 0.0f);
    // Has to come last, since Configure limits its taps and line lengths by the buffer sizes set
    // above.
    Configure(m_Settings);
}

void AudioKitReverbCore::Configure(const Settings& settings)
{
    m_Settings = settings;
    m_RoomGain = MillibelsToGain(settings.room);
    m_ReflectionsGain = MillibelsToGain(settings.reflections);
    m_ReverbGain = MillibelsToGain(settings.reverb);
    m_InputHFCoefficient =
        AudioKitOnePoleCoefficient(MillibelsToGain(settings.roomHF), settings.hfReference, m_SampleRate);
    m_RoomLFGain = MillibelsToGain(settings.roomLF);
    // A gain of 0.7071 is -3 dB, so the reference frequency becomes the usual corner of the low
    // band.
    m_InputLFCoefficient = AudioKitOnePoleCoefficient(0.7071f, settings.lfReference, m_SampleRate);
    size_t preDelayCapacity = m_PreDelay.size();
    for (int i = 0; i < 4; ++i)
        m_ReflectionTaps[i] =
            int(std::clamp<size_t>(size_t(settings.reflectionsDelay * kReflectionFactors[i] * m_SampleRate),
                                   0, preDelayCapacity - 1));
    // The late reverb starts its own delay after the first reflection, so the two delays add up.
    m_LateTap = int(std::clamp<size_t>(
        size_t((settings.reflectionsDelay + settings.reverbDelay) * m_SampleRate), 0, preDelayCapacity - 1));
    // Lower density shortens the lines rather than removing any: 0 gives a scale of 0.3, 50 gives
    // 0.65 and 100 gives the full length.
    float densityScale = 0.3f + 0.7f * std::clamp(settings.density, 0.0f, 100.0f) / 100.0f;
    float decay = std::max(settings.decayTime, 0.01f);
    float hfDecay = decay * std::clamp(settings.decayHFRatio, 0.01f, 1.0f);
    for (int i = 0; i < kLines; ++i)
    {
        // At least one frame and at most one less than the buffer, so that the read position never
        // meets the slot about to be written.
        m_LineLength[i] = std::clamp<size_t>(size_t(kLineSeconds[i] * densityScale * m_SampleRate), 1,
                                             m_Lines[i].size() - 1);
        float seconds = float(m_LineLength[i]) / m_SampleRate;
        // The gain per pass at which the signal falls by 60 dB within the decay time. A line of
        // 0.0411 seconds with a decay of 1 second gets 10^-0.1233, about 0.753.
        m_LineGain[i] = std::pow(10.0f, -3.0f * seconds / decay);
        float hfGain = std::pow(10.0f, -3.0f * seconds / hfDecay);
        // The line gain already covers the broadband loss, so the filter supplies only the extra
        // loss at the reference frequency. The decay ratio is held to 1 at most, where the
        // quotient is 1 and the filter does nothing.
        m_LineDampCoefficient[i] =
            AudioKitOnePoleCoefficient(hfGain / m_LineGain[i], settings.hfReference, m_SampleRate);
    }
    // At most 0.7, since the all-pass loops need a coefficient below 1 to stay stable. At 0 they
    // turn into plain delays.
    m_DiffuserCoefficient = 0.7f * std::clamp(settings.diffusion, 0.0f, 100.0f) / 100.0f;
}

void AudioKitReverbCore::Process(const float* input, float* output, int frames, int channels, float sendGain)
{
    size_t preCapacity = m_PreDelay.size();
    for (int f = 0; f < frames; ++f)
    {
        float x = 0.0f;
        for (int c = 0; c < channels; ++c)
            x += input[f * channels + c];
        // The reverb is fed with the average of the channels, so its level does not grow with
        // their number.
        x *= sendGain / float(channels);

        // Room HF and LF shape what enters the room.
        m_InputHFState += (1.0f - m_InputHFCoefficient) * (x - m_InputHFState);
        x = m_InputHFState;
        m_InputLFState += (1.0f - m_InputLFCoefficient) * (x - m_InputLFState);
        // Adds the low band scaled by its gain minus 1, which puts that band at m_RoomLFGain and
        // leaves the rest as it is. A gain of 1 adds nothing.
        x += (m_RoomLFGain - 1.0f) * m_InputLFState;

        // Written before the taps are read, so that a tap delay of 0 returns the current sample.
        m_PreDelay[m_PreDelayWrite] = x;
        auto tap = [&](int delay)
        { return m_PreDelay[(m_PreDelayWrite + preCapacity - size_t(delay)) % preCapacity]; };
        float earlyLeft = 0.5f * (tap(m_ReflectionTaps[0]) + tap(m_ReflectionTaps[2]));
        float earlyRight = 0.5f * (tap(m_ReflectionTaps[1]) + tap(m_ReflectionTaps[3]));
        float late = tap(m_LateTap);
        // Must follow the last tap, because the lambda measures its delays from this position.
        m_PreDelayWrite = (m_PreDelayWrite + 1) % preCapacity;

        // Two all-pass stages in series: they smear the signal in time but keep its level the same
        // at all frequencies. Each reads the slot it then overwrites, so its delay is the whole
        // length of its buffer.
        for (int d = 0; d < 2; ++d)
        {
            std::vector<float>& line = m_Diffuser[d];
            float delayed = line[m_DiffuserWrite[d]];
            float v = late + m_DiffuserCoefficient * delayed;
            late = delayed - m_DiffuserCoefficient * v;
            line[m_DiffuserWrite[d]] = v;
            m_DiffuserWrite[d] = (m_DiffuserWrite[d] + 1) % line.size();
        }

        float outs[kLines];
        float sum = 0.0f;
        // All four lines are read before any is written, because the feedback of each needs the
        // sum of all.
        for (int i = 0; i < kLines; ++i)
        {
            size_t capacity = m_Lines[i].size();
            float o = m_Lines[i][(m_LineWrite[i] + capacity - m_LineLength[i]) % capacity];
            // Damping comes before the line gain, so high frequencies lose a little more on each
            // pass and die away sooner.
            m_LineDampState[i] += (1.0f - m_LineDampCoefficient[i]) * (o - m_LineDampState[i]);
            outs[i] = m_LineDampState[i] * m_LineGain[i];
            sum += outs[i];
        }
        for (int i = 0; i < kLines; ++i)
        {
            size_t capacity = m_Lines[i].size();
            // Subtracting half the sum mixes the four lines without changing their total energy:
            // outputs of 1, 0, 0, 0 return as 0.5, -0.5, -0.5, -0.5, whose squares still add up to
            // 1. The decay therefore comes only from the line gains and the damping.
            m_Lines[i][m_LineWrite[i]] = late + outs[i] - 0.5f * sum;
            m_LineWrite[i] = (m_LineWrite[i] + 1) % capacity;
        }
        // Left and right draw on different lines, as the early taps do, so a mono input still
        // gives two different sides.
        float lateLeft = 0.5f * (outs[0] + outs[2]);
        float lateRight = 0.5f * (outs[1] - outs[3]);

        float left = m_RoomGain * (m_ReflectionsGain * earlyLeft + m_ReverbGain * lateLeft);
        float right = m_RoomGain * (m_ReflectionsGain * earlyRight + m_ReverbGain * lateRight);
        if (channels == 1)
            output[f] += 0.5f * (left + right);
        else
        {
            // With more than two channels only the first two receive reverb, although all of them
            // feed the input.
            output[f * channels] += left;
            output[f * channels + 1] += right;
        }
    }
}

bool AudioKitReverbCore::IsSilent() const
{
    float energy = 0.0f;
    for (int i = 0; i < kLines; ++i)
        energy += std::fabs(m_LineDampState[i]);
    // Returns true when the damping states of the four lines add up to almost nothing, which also
    // holds for a new core. Absolute values are summed so that states of opposite sign cannot
    // cancel.
    return energy < 1e-7f;
}
