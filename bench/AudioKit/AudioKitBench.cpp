// Mixing one 1,024-frame block of 32 looping 3-D sources spread around the listener at 44100 Hz
// stereo. The kit: every source in its own channel group with a low-pass unit (cutoff 2000 Hz),
// the 3-D update once a block, output through OpenAL's loopback device. The bare baseline does the
// same work in OpenAL Soft: 32 3-D mono sources, each through an EFX low-pass filter on its direct
// path (high frequencies at 0.16, about what the kit's 2000 Hz low-pass leaves at OpenAL's 5000 Hz
// reference), mixed through its loopback device. Each iteration times 20 blocks of both; the
// fastest run of each is kept. Counters: "us_per_block" (kit), "bare_us_per_block" and "x_bare",
// the kit's time over OpenAL's (target 1.5); reported, never enforced.
#include "Platform/Audio/AudioKit.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{
// Renders the same ring of looping tones through two independent mixers and compares the time they
// take. KitScene and BareScene each build their sources in the constructor and offer a Run that
// renders a fixed number of blocks into a private buffer and returns the seconds spent. Both take
// their samples from Tone and their positions from Around, so a change there reaches both sides.
// The benchmark function alternates the two runs and keeps the fastest of each.
constexpr int kSources = 32;
constexpr int kBlock = 1024;
constexpr int kBlocksPerRun = 20;
constexpr int kRate = 44100;
constexpr float kBareLowPassGainHF = 0.16f;

// One second of a sine with peak 0.1. A whole-number frequency fits whole cycles into the buffer,
// 440 of them in 44100 samples, so the loop point has no jump.
std::vector<float> Tone(double frequency)
{
    std::vector<float> samples(kRate);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(0.1 * std::sin(2.0 * M_PI * frequency * double(i) / kRate));
    return samples;
}

// Spaces the sources evenly on a circle of radius 5 in the plane y = 0, 11.25 degrees apart:
// source 0 is at (5, 0, 0) and source 8 at about (0, 0, 5).
AudioKitVector Around(int i)
{
    float angle = float(i) * 2.0f * float(M_PI) / kSources;
    return {5.0f * std::cos(angle), 0.0f, 5.0f * std::sin(angle)};
}

class KitScene
{
public:
    KitScene()
    {
        AudioKitSystem::Create(&m_System);
        m_System->SetOutput(kAudioKitOutputLoopback);
        m_System->SetSoftwareFormat(kRate);
        m_System->Init(100, 0, nullptr);
        std::vector<float> tone = Tone(440.0);
        AudioKitCreateSoundInfo info;
        // Raw memory has no header to describe it, so the length, channel count, rate and format
        // must be given here. The length is in bytes: 44100 floats of 4 bytes make 176400.
        info.length = unsigned(tone.size() * sizeof(float));
        info.channels = 1;
        info.defaultFrequency = kRate;
        info.format = kAudioKitFormatPCMFloat;
        m_System->CreateSound(reinterpret_cast<const char*>(tone.data()),
                              kAudioKit3D | kAudioKitLoopNormal | kAudioKitOpenMemory | kAudioKitOpenRaw,
                              &info, &m_Sound);
        AudioKitChannelGroup* master = nullptr;
        m_System->GetMasterChannelGroup(&master);
        const AudioKitVector still{0, 0, 0};
        for (int i = 0; i < kSources; ++i)
        {
            AudioKitChannelGroup* group = nullptr;
            m_System->CreateChannelGroup(nullptr, &group);
            master->AddGroup(group);
            AudioKitDSP* lowPass = nullptr;
            m_System->CreateDSPByType(kAudioKitDSPLowPass, &lowPass);
            lowPass->SetParameter(0, 2000.0f);
            group->AddDSP(lowPass);
            AudioKitChannel channel;
            // Started paused, so that position and group are in place before the channel is heard;
            // it is released as the last step.
            m_System->PlaySound(-1, m_Sound, true, &channel);
            AudioKitVector position = Around(i);
            channel.Set3DAttributes(&position, &still);
            channel.SetChannelGroup(group);
            channel.SetPaused(false);
        }
        // Two floats per frame for stereo, 2048 in all, while RenderLoopback is given the count in
        // frames.
        m_Out.resize(kBlock * 2);
    }
    ~KitScene() { m_System->Release(); }

    // Update is inside the timed loop on purpose, since the 3-D update is part of the kit's cost
    // per block. The result is the time of all 20 blocks, not of one.
    double Run()
    {
        auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < kBlocksPerRun; ++b)
        {
            m_System->Update();
            m_System->RenderLoopback(m_Out.data(), kBlock);
        }
        benchmark::DoNotOptimize(m_Out.data());
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    AudioKitSystem* m_System = nullptr;
    AudioKitSound* m_Sound = nullptr;
    std::vector<float> m_Out;
};

class BareScene
{
public:
    BareScene()
    {
        // Loopback functions are an extension and are fetched by name; the null device is used
        // because no device is open yet.
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        m_Render =
            reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        m_Device = open(nullptr);
        // Pairs of key and value ended by a zero. A loopback device has no hardware to take a
        // format from, so channels, sample type and rate are stated. HRTF and the output limiter
        // are switched off to keep their processing out of the baseline.
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                     ALC_STEREO_SOFT,
                                     ALC_FORMAT_TYPE_SOFT,
                                     ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY,
                                     kRate,
                                     ALC_HRTF_SOFT,
                                     ALC_FALSE,
                                     ALC_OUTPUT_LIMITER_SOFT,
                                     ALC_FALSE,
                                     0};
        m_Context = alcCreateContext(m_Device, attributes);
        alcMakeContextCurrent(m_Context);
        std::vector<float> tone = Tone(440.0);
        alGenBuffers(1, &m_Buffer);
        // OpenAL positions only mono buffers in space; a stereo one would play without regard to
        // AL_POSITION.
        alBufferData(m_Buffer, AL_FORMAT_MONO_FLOAT32, tone.data(), ALsizei(tone.size() * sizeof(float)),
                     kRate);
        // The EFX entry points are looked up through alGetProcAddress, after the context has been
        // made current.
        auto genFilters = reinterpret_cast<LPALGENFILTERS>(alGetProcAddress("alGenFilters"));
        auto filteri = reinterpret_cast<LPALFILTERI>(alGetProcAddress("alFilteri"));
        auto filterf = reinterpret_cast<LPALFILTERF>(alGetProcAddress("alFilterf"));
        m_DeleteFilters = reinterpret_cast<LPALDELETEFILTERS>(alGetProcAddress("alDeleteFilters"));
        m_Filters.resize(kSources);
        genFilters(kSources, m_Filters.data());
        m_Sources.resize(kSources);
        alGenSources(kSources, m_Sources.data());
        for (int i = 0; i < kSources; ++i)
        {
            AudioKitVector p = Around(i);
            // The type comes first, because a new filter is of the null type and has no low-pass
            // parameters to set.
            filteri(m_Filters[i], AL_FILTER_TYPE, AL_FILTER_LOWPASS);
            filterf(m_Filters[i], AL_LOWPASS_GAIN, 1.0f);
            filterf(m_Filters[i], AL_LOWPASS_GAINHF, kBareLowPassGainHF);
            // Attaching a filter copies its settings into the source. Later changes to the filter
            // would have no effect until it is attached again, so gain and high-frequency gain are
            // set before this.
            alSourcei(m_Sources[i], AL_DIRECT_FILTER, ALint(m_Filters[i]));
            alSourcei(m_Sources[i], AL_BUFFER, ALint(m_Buffer));
            alSourcei(m_Sources[i], AL_LOOPING, AL_TRUE);
            alSource3f(m_Sources[i], AL_POSITION, p.x, p.y, p.z);
            alSourcePlay(m_Sources[i]);
        }
        m_Out.resize(kBlock * 2);
    }
    ~BareScene()
    {
        // Sources go first, since a buffer still attached to a source cannot be deleted. The
        // context is then released as current before it is destroyed, and the device is closed
        // last.
        alDeleteSources(kSources, m_Sources.data());
        m_DeleteFilters(kSources, m_Filters.data());
        alDeleteBuffers(1, &m_Buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_Context);
        alcCloseDevice(m_Device);
    }

    double Run()
    {
        // Done before the clock starts, so a context switch is not counted in the render time.
        alcMakeContextCurrent(m_Context);
        auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < kBlocksPerRun; ++b)
            m_Render(m_Device, m_Out.data(), kBlock);
        benchmark::DoNotOptimize(m_Out.data());
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    LPALCRENDERSAMPLESSOFT m_Render = nullptr;
    ALCdevice* m_Device = nullptr;
    ALCcontext* m_Context = nullptr;
    ALuint m_Buffer = 0;
    LPALDELETEFILTERS m_DeleteFilters = nullptr;
    std::vector<ALuint> m_Filters;
    std::vector<ALuint> m_Sources;
    std::vector<float> m_Out;
};

void Mix32SourcesWithLowPass(benchmark::State& state)
{
    KitScene kit;
    // Declared after the kit and so destroyed before it, while the context its last Run made
    // current is still in place for the delete calls.
    BareScene bare;
    double kitBest = 1e30, bareBest = 1e30;
    for (auto _ : state)
    {
        const double kitTime = kit.Run();
        const double bareTime = bare.Run();
        kitBest = std::min(kitBest, kitTime);
        bareBest = std::min(bareBest, bareTime);
        // Reports one block's time although 20 were rendered. The library counts iterations by
        // this value, so the benchmark really runs over 20 times longer than the time it adds up.
        state.SetIterationTime(kitTime / kBlocksPerRun);
    }
    // Seconds for a run become microseconds per block: a best run of 0.004 s gives 200. The ratio
    // below needs no such scaling, as both runs have the same number of blocks.
    state.counters["us_per_block"] = kitBest * 1e6 / kBlocksPerRun;
    state.counters["bare_us_per_block"] = bareBest * 1e6 / kBlocksPerRun;
    state.counters["x_bare"] = kitBest / bareBest;
    // Reads the error flag of the current context, which is the one bare.Run selected last, and
    // marks the whole benchmark as failed if it is set.
    if (alGetError() != AL_NO_ERROR)
        state.SkipWithError("OpenAL reported an error");
}
} // namespace

BENCHMARK(Mix32SourcesWithLowPass)->UseManualTime()->Unit(benchmark::kMicrosecond);
