// Platform/Audio/AudioKitInternal.h
// The kit system's state: the channel pool, the group tree, the 3-D state and the output.
// Every field is guarded by `lock`; the mixer holds it for one block at a time.
#pragma once

#include "Platform/Audio/AudioKit.h"
#include "Platform/Audio/AudioKitDSP.h"
#include "Platform/Audio/AudioKitOutput.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// One voice of the pool. Its handle stays valid while `generation` is unchanged.
struct AudioKitChannelSlot
{
    uint32_t generation = 1;
    bool inUse = false;
    AudioKitSound* sound = nullptr;
    AudioKitChannelGroup* group = nullptr; // null: the master group
    bool paused = false;
    bool hasDelay = false;
    uint64_t startClock = 0;
    double position = 0.0; // in the sound's frames (a user-fed sound: in the feed buffer)
    float frequency = 44100.0f;
    float volume = 1.0f;
    float pan = 0.0f;
    bool mute = false;
    int priority = 128;
    unsigned mode = 0;
    uint64_t order = 0; // when it started, to steal the oldest of equals
    AudioKitVector position3D, velocity3D, coneOrientation;
    float minDistance = 1.0f, maxDistance = 10000.0f;
    float coneInside = 360.0f, coneOutside = 360.0f, coneOutsideVolume = 1.0f;
    float panLevel = 1.0f, spread = 0.0f, dopplerLevel = 1.0f;
    void* userData = nullptr;
    // Results of the last 3-D computation on the main thread, read by the mixer.
    float gain3D = 1.0f;
    float pan3D = 0.0f;
    float dopplerPitch = 1.0f;
    // Output tap.
    std::vector<float> history;
    size_t historyWrite = 0;
    size_t historyCount = 0;
    // A user-fed sound's frames not yet played.
    std::vector<float> feed;
};

struct AudioKitSystemState
{
    AudioKitSystem* self = nullptr;
    mutable std::recursive_mutex lock;
    bool initialised = false;
    int output = kAudioKitOutputAutoDetect;
    int activeOutput = kAudioKitOutputNoSound;
    AudioKitSpeakerMode speakerMode = kAudioKitSpeakerStereo;
    int outputChannels = 2;
    int sampleRate = 44100;
    unsigned blockLength = 1024;
    int blockCount = 4;
    int driver = 0;
    AudioKitSystemCallback systemCallback = nullptr;
    // The device list: how it is counted (OpenAL's list; tests substitute their own before Init),
    // how often it is looked at, and the count `Update` last reported.
    int (*countDevices)() = &AudioKitOpenALStream::CountDevices;
    std::chrono::steady_clock::duration devicePollInterval = std::chrono::seconds(1);
    int lastDeviceCount = 0;
    // OpenAL and ALSA allocate while they list the devices, so the list is counted on a watcher
    // thread of its own (running while a system callback is registered on an initialised system)
    // and `Update` only compares the watcher's last count. The watcher takes its own lock, never
    // `lock`, so that it can be joined while `lock` is held.
    std::thread deviceWatcher;
    std::mutex deviceWatchLock;
    std::condition_variable deviceWatchWake;              // tells the watcher to stop
    std::condition_variable devicePolled;                 // after each count (tests wait on it)
    bool deviceWatchStop = false;                         // guarded by deviceWatchLock
    std::chrono::steady_clock::time_point lastDevicePoll; // guarded by deviceWatchLock
    uint64_t devicePolls = 0;                             // guarded by deviceWatchLock
    std::atomic<int> watchedDeviceCount{0};
    AudioKitRolloffCallback rolloffCallback = nullptr;
    float dopplerScale = 1.0f, distanceFactor = 1.0f, rolloffScale = 1.0f;
    AudioKitVector listenerPosition, listenerVelocity, listenerForward{0, 0, 1}, listenerUp{0, 1, 0};
    uint64_t clock = 0;
    uint64_t playCounter = 0;
    std::vector<AudioKitChannelSlot> slots;
    AudioKitChannelGroup* master = nullptr;
    std::vector<AudioKitChannelGroup*> groups; // every group, the master first
    // Released groups kept with their storage for the next CreateChannelGroup: a source makes two
    // groups on its first Play, and a level's new sources should not allocate them afresh.
    std::vector<AudioKitChannelGroup*> spareGroups;
    std::vector<AudioKitDSP*> dsps;
    std::vector<AudioKitReverb*> reverbs;
    std::vector<AudioKitSound*> sounds;
    // The listener's 3-D reverb, from the strongest reverb around it.
    std::unique_ptr<AudioKitReverbCore> zoneReverb;
    float zoneWeight = 0.0f;
    bool zoneRinging = false;
    // Output.
    AudioKitOpenALStream stream;
    std::thread thread;
    std::atomic<bool> running{false};
    std::vector<float> mixBuffer;
    std::vector<float> channelScratch; // one channel's block before it joins its group
    // The biquads of sibling groups run side by side (ProcessGroup): the units and their buffers.
    std::vector<AudioKitDSPProcessor*> batchUnits;
    std::vector<float*> batchBuffers;
    std::vector<AudioKitChannelGroup*> batchGroups;

    static AudioKitSystemState& Of(AudioKitSystem& system) { return *system.m_Impl; }
    // The channel pool (AudioKitSystem.cpp).
    AudioKitChannelSlot* Resolve(const AudioKitChannel& channel);
    AudioKitChannel HandleOf(uint32_t index) const;
    void FreeSlot(AudioKitChannelSlot& slot);
    // 3-D (AudioKit3D.cpp) and the zone reverb (AudioKitReverb.cpp).
    void Recompute3D(uint32_t index);
    void UpdateZoneReverb();
    // The mixer (AudioKitMixer.cpp).
    void MixBlock(float* out, int frames);
    void MixChannel(AudioKitChannelSlot& slot, int frames);
    void ProcessGroup(AudioKitChannelGroup* group, int frames);
    void RunLeadingBiquadsOfChildren(AudioKitChannelGroup* group, int frames);
    // The output (AudioKitOutputThread.cpp).
    bool StartOutput();
    void StopOutput();
    void OutputThread(bool toDevice);
    // The device-list watcher (AudioKitOutputThread.cpp); started and stopped under `lock`.
    void StartDeviceWatcher();
    void StopDeviceWatcher();
    void DeviceWatcher(int (*count)(), std::chrono::steady_clock::duration interval);
};

// Setters refuse a vector with a NaN or infinite component.
inline bool AudioKitIsFiniteVector(const AudioKitVector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Taps shared by channels and groups (AudioKitTaps.cpp).
void AudioKitWriteHistory(std::vector<float>& history, size_t& write, size_t& count, const float* data,
                          int frames, int channels);
int AudioKitReadWave(const std::vector<float>& history, size_t write, size_t count, int channels,
                     float* values, int valueCount, int channelOffset);
int AudioKitReadSpectrum(const std::vector<float>& history, size_t write, size_t count, int channels,
                         float* values, int valueCount, int channelOffset, int window);
