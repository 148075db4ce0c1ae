// Platform/Audio/AudioKitOutput.h
// The one stream through which the kit's final mix reaches OpenAL Soft: a relative source with
// direct channels (no panning, no HRTF, no limiter) fed with float blocks. Either a real device,
// fed by the kit's output thread, or the loopback device, rendered synchronously. Internal to the kit.
#pragma once

#include <AL/alc.h>

#include <string>
#include <vector>

class AudioKitOpenALStream
{
public:
    ~AudioKitOpenALStream();

    // Output devices OpenAL lists (0 without sound hardware) and their names.
    static int CountDevices();
    static std::string DeviceName(int index);

    bool OpenLoopback(int sampleRate, int channels);
    bool OpenDevice(int deviceIndex, int sampleRate, int channels, int bufferCount);
    void Close();
    bool IsOpen() const { return m_Device != nullptr; }

    // Loopback: plays `frames` frames of `mix` through OpenAL and renders them into `out`.
    bool RenderThrough(const float* mix, float* out, int frames);
    // Device: reclaims played buffers; true when one is free for the next block.
    bool CanQueue();
    void Queue(const float* mix, int frames);

private:
    void MakeCurrent();
    bool SetUpSource(int bufferCount);

    ALCdevice* m_Device = nullptr;
    ALCcontext* m_Context = nullptr;
    unsigned m_Source = 0;
    std::vector<unsigned> m_Buffers;
    std::vector<unsigned> m_FreeBuffers;
    int m_SampleRate = 0;
    int m_Channels = 0;
    bool m_Loopback = false;
};
