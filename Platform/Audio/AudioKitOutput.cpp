// Platform/Audio/AudioKitOutput.cpp
#include "Platform/Audio/AudioKitOutput.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cstring>
#include <mutex>

namespace
{
// Looked up at run time, so the result is null where the OpenAL library lacks loopback rendering.
// OpenLoopback tests both entry points before it opens anything.
LPALCLOOPBACKOPENDEVICESOFT LoopbackOpen()
{
    return reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
}

LPALCRENDERSAMPLESSOFT RenderSamples()
{
    return reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
}

// Each stream keeps its context current on its own thread, so several kit systems (tests) and the
// output thread never fight over OpenAL's process-wide current context.
PFNALCSETTHREADCONTEXTPROC ThreadContext()
{
    // Null when the library has no per-thread contexts; MakeCurrent and Close then work with the
    // process-wide one.
    return reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
}

// OpenAL hands out its device list in a buffer that the next enumeration replaces, and the kit lists
// devices from its watcher thread as well as from the caller's: every listing, and every device
// open (OpenAL may list the devices for it), holds this lock while it reads the list.
std::mutex& DeviceListLock()
{
    // A function-local static is built on first use, and C++ makes that safe when two threads
    // arrive together.
    static std::mutex lock;
    return lock;
}

// The device list is a sequence of strings ended by an empty one.
const char* DeviceList()
{
    // The extension's list covers all output devices; the plain specifier is the fallback. Both
    // come back as one packed block of strings owned by OpenAL.
    if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT"))
        return alcGetString(nullptr, ALC_ALL_DEVICES_SPECIFIER);
    return alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
}

// Copies the names out so they outlive OpenAL's buffer. The caller must already hold
// DeviceListLock: it is not taken here, and callers that hold it could not lock it a second time.
std::vector<std::string> ListDevices()
{
    std::vector<std::string> names;
    const char* list = DeviceList();
    while (list && *list)
    {
        names.emplace_back(list);
        // Steps over the name and its terminator. With "A\0BC\0\0" the first step is 2, the second
        // 3, and the walk then stands on the empty string and stops with two names.
        list += std::strlen(list) + 1;
    }
    return names;
}
} // namespace

AudioKitOpenALStream::~AudioKitOpenALStream()
{
    Close();
}

int AudioKitOpenALStream::CountDevices()
{
    // Counted in place: the system polls the count during play.
    std::lock_guard<std::mutex> hold(DeviceListLock());
    int count = 0;
    for (const char* list = DeviceList(); list && *list; list += std::strlen(list) + 1)
        ++count;
    return count;
}

std::string AudioKitOpenALStream::DeviceName(int index)
{
    std::lock_guard<std::mutex> hold(DeviceListLock());
    std::vector<std::string> names = ListDevices();
    // Valid indices run from 0 to CountDevices() - 1 while the list is unchanged; any other index
    // gives an empty name.
    return index >= 0 && index < int(names.size()) ? names[index] : std::string();
}

void AudioKitOpenALStream::MakeCurrent()
{
    if (PFNALCSETTHREADCONTEXTPROC setThreadContext = ThreadContext())
        setThreadContext(m_Context);
    else
        alcMakeContextCurrent(m_Context);
}

// Expects m_Context to be created already. On failure it cleans up nothing itself: the callers run
// Close, which deletes whatever was generated.
bool AudioKitOpenALStream::SetUpSource(int bufferCount)
{
    MakeCurrent();
    // Reading the error also clears it, so the check at the end reports only failures from this
    // setup.
    alGetError();
    alGenSources(1, &m_Source);
    // The source sits on the listener with no distance rolloff and unit gain, and its channels go
    // directly to the matching outputs, so OpenAL does not place or attenuate a mix that is
    // already finished.
    alSourcei(m_Source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(m_Source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(m_Source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcef(m_Source, AL_GAIN, 1.0f);
    alSourcei(m_Source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    // Filled with 0 first: if generation fails, Close passes zeros to alDeleteBuffers, which
    // ignores them.
    m_Buffers.assign(size_t(bufferCount), 0);
    alGenBuffers(bufferCount, m_Buffers.data());
    // m_Buffers keeps the full set for deletion, while m_FreeBuffers holds those that can be
    // filled now. At the start that is all of them.
    m_FreeBuffers = m_Buffers;
    return alGetError() == AL_NO_ERROR;
}

bool AudioKitOpenALStream::OpenLoopback(int sampleRate, int channels)
{
    // Drops any earlier device first, so a stream can be reopened without leaking its context.
    Close();
    LPALCLOOPBACKOPENDEVICESOFT open = LoopbackOpen();
    if (!open || !RenderSamples())
        return false;
    m_Device = open(nullptr);
    if (!m_Device)
        return false;
    // Asks for float samples in the same layout and rate as the mix, with HRTF and the output
    // limiter off so that neither alters the signal. The final 0 ends the list.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 channels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,
                                 sampleRate,
                                 ALC_HRTF_SOFT,
                                 ALC_FALSE,
                                 ALC_OUTPUT_LIMITER_SOFT,
                                 ALC_FALSE,
                                 0};
    m_Context = alcCreateContext(m_Device, attributes);
    if (!m_Context)
    {
        Close();
        return false;
    }
    m_SampleRate = sampleRate;
    m_Channels = channels;
    m_Loopback = true;
    // One buffer is enough, because RenderThrough plays a block completely before it returns.
    if (!SetUpSource(1))
    {
        Close();
        return false;
    }
    return true;
}

bool AudioKitOpenALStream::OpenDevice(int deviceIndex, int sampleRate, int channels, int bufferCount)
{
    Close();
    {
        // Held across both the listing and the open, so the index is resolved and the device
        // opened without another listing by the kit in between.
        std::lock_guard<std::mutex> hold(DeviceListLock());
        std::vector<std::string> names = ListDevices();
        const bool listed = deviceIndex >= 0 && deviceIndex < int(names.size());
        // An index outside the list passes a null name, which opens the default device.
        m_Device = alcOpenDevice(listed ? names[size_t(deviceIndex)].c_str() : nullptr);
    }
    if (!m_Device)
        return false;
    const ALCint attributes[] = {ALC_FREQUENCY, sampleRate, ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT,
                                 ALC_FALSE,     0};
    m_Context = alcCreateContext(m_Device, attributes);
    if (!m_Context)
    {
        Close();
        return false;
    }
    m_SampleRate = sampleRate;
    m_Channels = channels;
    m_Loopback = false;
    // At least two buffers, so that one can play while the other is filled: a request for 1
    // becomes 2, and 4 stays 4.
    if (!SetUpSource(bufferCount < 2 ? 2 : bufferCount))
    {
        Close();
        return false;
    }
    return true;
}

void AudioKitOpenALStream::Close()
{
    // The teardown runs from the inside out: source, buffers, context, device. The AL calls need
    // the context current, and a buffer still attached to a source cannot be deleted.
    if (m_Context)
    {
        MakeCurrent();
        if (m_Source)
        {
            alSourceStop(m_Source);
            alSourcei(m_Source, AL_BUFFER, 0);
            alDeleteSources(1, &m_Source);
        }
        if (!m_Buffers.empty())
            alDeleteBuffers(ALsizei(m_Buffers.size()), m_Buffers.data());
        // A context must not be current when it is destroyed, so it is released from this thread
        // first, and then from the process if it is current there.
        if (PFNALCSETTHREADCONTEXTPROC setThreadContext = ThreadContext())
            setThreadContext(nullptr);
        if (alcGetCurrentContext() == m_Context)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_Context);
    }
    if (m_Device)
        alcCloseDevice(m_Device);
    // Clearing the handles makes a second Close do nothing, which matters because both open
    // functions and the destructor call it.
    m_Device = nullptr;
    m_Context = nullptr;
    m_Source = 0;
    m_Buffers.clear();
    m_FreeBuffers.clear();
}

bool AudioKitOpenALStream::RenderThrough(const float* mix, float* out, int frames)
{
    if (!m_Device || !m_Loopback || m_FreeBuffers.empty())
        return false;
    MakeCurrent();
    ALenum format = m_Channels == 1 ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_STEREO_FLOAT32;
    // Read but not taken off the free list, since the buffer is detached again before this
    // function returns.
    ALuint buffer = m_FreeBuffers.back();
    // The size is in bytes: 1024 stereo frames take 1024 * 2 * 4 = 8192.
    alBufferData(buffer, format, mix, ALsizei(size_t(frames) * m_Channels * sizeof(float)), m_SampleRate);
    alSourceQueueBuffers(m_Source, 1, &buffer);
    alSourcePlay(m_Source);
    // A loopback device advances only when samples are requested, so this renders exactly the
    // block just queued. `out` needs room for frames * m_Channels floats.
    RenderSamples()(m_Device, out, frames);
    // The block has played through: the source stopped and its one buffer is free again.
    alSourceStop(m_Source);
    // Setting buffer 0 empties the source's queue; a buffer still queued could not be refilled by
    // the next call.
    alSourcei(m_Source, AL_BUFFER, 0);
    return alGetError() == AL_NO_ERROR;
}

bool AudioKitOpenALStream::CanQueue()
{
    if (!m_Device || m_Loopback)
        return false;
    MakeCurrent();
    ALint processed = 0;
    alGetSourcei(m_Source, AL_BUFFERS_PROCESSED, &processed);
    // Moves each played buffer from the source back to the free list. The count is tested before
    // it is decremented, so 2 gives two passes and 0 gives none.
    while (processed-- > 0)
    {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(m_Source, 1, &buffer);
        m_FreeBuffers.push_back(buffer);
    }
    return !m_FreeBuffers.empty();
}

void AudioKitOpenALStream::Queue(const float* mix, int frames)
{
    // With no free buffer the block is dropped without a report, so call CanQueue first; it is
    // also what refills the list.
    if (m_FreeBuffers.empty())
        return;
    MakeCurrent();
    ALenum format = m_Channels == 1 ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_STEREO_FLOAT32;
    ALuint buffer = m_FreeBuffers.back();
    m_FreeBuffers.pop_back();
    alBufferData(buffer, format, mix, ALsizei(size_t(frames) * m_Channels * sizeof(float)), m_SampleRate);
    alSourceQueueBuffers(m_Source, 1, &buffer);
    ALint state = 0;
    alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
    // A source stops by itself when its queue runs dry, and it has not started before the first
    // block. Playing is conditional because alSourcePlay on a source already playing would restart
    // it from the head of its queue.
    if (state != AL_PLAYING)
        alSourcePlay(m_Source);
}
