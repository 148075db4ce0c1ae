// Platform/Audio/AudioKitSystem.cpp
// The system: set-up and shut-down, the output and 3-D settings, the DSP clock, sound creation (the
// bytes are read and decoded outside the kit's lock), playing sounds on the channel pool (stealing the
// least important voice when it is full), making groups, DSP units and 3-D reverbs, and loopback
// rendering; also the result texts and the time conversions.
#include "Platform/Audio/AudioDecoder.h"
#include "Platform/Audio/AudioKitInternal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

using Lock = std::lock_guard<std::recursive_mutex>;

namespace
{
// Reads all of a sound's bytes: from memory, through the file callbacks, or from a file.
int ReadSoundBytes(const char* nameOrData, unsigned mode, const AudioKitCreateSoundInfo& info,
                   std::vector<uint8_t>* bytes)
{
    if (mode & kAudioKitOpenMemory)
    {
        // A block of memory carries no size of its own, so the length is required here, while for
        // files 0 means read to the end.
        if (!nameOrData || info.length == 0)
            return kAudioKitErrInvalidParameter;
        const uint8_t* data = reinterpret_cast<const uint8_t*>(nameOrData);
        // The bytes are copied, so the caller's block is no longer needed once CreateSound
        // returns.
        bytes->assign(data, data + info.length);
        return kAudioKitOK;
    }
    // Giving either the open or the read callback selects this path, and then open, read and close
    // must all be there.
    if (info.fileOpen || info.fileRead)
    {
        if (!info.fileOpen || !info.fileRead || !info.fileClose)
            return kAudioKitErrInvalidParameter;
        unsigned fileSize = 0;
        void* handle = nullptr;
        void* userData = nullptr;
        int result = info.fileOpen(nameOrData, &fileSize, &handle, &userData);
        if (result != kAudioKitOK)
            return result;
        if (info.fileOffset && info.fileSeek)
            result = info.fileSeek(handle, info.fileOffset, userData);
        std::vector<uint8_t> chunk(16384);
        while (result == kAudioKitOK)
        {
            unsigned got = 0;
            result = info.fileRead(handle, chunk.data(), unsigned(chunk.size()), &got, userData);
            // Caps the count the callback reports, so the insert below cannot run past the end of
            // the chunk.
            got = std::min<unsigned>(got, unsigned(chunk.size()));
            bytes->insert(bytes->end(), chunk.begin(), chunk.begin() + got);
            // A successful read of no bytes counts as the end; without this test such a callback
            // would keep the loop going for ever.
            if (result == kAudioKitOK && got == 0)
                break;
            // Reads ask for whole chunks, so the total may overshoot: a length of 20000 takes two
            // reads of 16384, and the 32768 bytes are cut back to 20000 below.
            if (info.length && bytes->size() >= info.length)
                break;
        }
        // Closed before the result is judged, so a failed seek or read does not leak the handle.
        info.fileClose(handle, userData);
        // End of file is a normal way for the callback to finish, so what was read until then is
        // kept.
        if (result != kAudioKitOK && result != kAudioKitErrEndOfFile)
            return result;
        if (info.length && bytes->size() > info.length)
            bytes->resize(info.length);
        return kAudioKitOK;
    }
    if (!nameOrData)
        return kAudioKitErrInvalidParameter;
    FILE* file = std::fopen(nameOrData, "rb");
    if (!file)
        return kAudioKitErrFileNotFound;
    int result = kAudioKitOK;
    if (std::fseek(file, long(info.fileOffset), SEEK_SET) != 0)
        result = kAudioKitErrFileBad;
    std::vector<uint8_t> chunk(65536);
    while (result == kAudioKitOK)
    {
        size_t wanted = chunk.size();
        // Asks for no more than is still missing: a length of 100000 is read as 65536, then 34464,
        // and then nothing is wanted and the loop ends.
        if (info.length)
            wanted = std::min(wanted, size_t(info.length) - bytes->size());
        if (wanted == 0)
            break;
        size_t got = std::fread(chunk.data(), 1, wanted, file);
        bytes->insert(bytes->end(), chunk.begin(), chunk.begin() + got);
        // A short read means the end of the file or a read error; either way the loop stops, and
        // the length check below decides whether enough arrived.
        if (got < wanted)
            break;
    }
    std::fclose(file);
    // With a length given, a file that ends early is an error; without one, whatever was read is
    // accepted.
    if (result == kAudioKitOK && info.length && bytes->size() < info.length)
        result = kAudioKitErrFileBad;
    return result;
}
} // namespace

// ---- Result texts and time conversions ------------------------------------------------------------
const char* AudioKitErrorString(int result)
{
    switch (result)
    {
    case kAudioKitOK:
        return "No errors.";
    case kAudioKitErrInitialization:
        return "The audio system is not initialized, or already is.";
    case kAudioKitErrOutput:
        return "The sound output could not be opened.";
    case kAudioKitErrFileNotFound:
        return "File not found.";
    case kAudioKitErrFileBad:
        return "Error loading file.";
    case kAudioKitErrSeekFailed:
        return "Couldn't perform seek operation.";
    case kAudioKitErrEndOfFile:
        return "End of file unexpectedly reached while trying to read essential data.";
    case kAudioKitErrFormat:
        return "Unsupported file or audio format.";
    case kAudioKitErrChannelsBusy:
        return "Every channel is in use by a more important sound.";
    case kAudioKitErrInvalidHandle:
        return "An invalid object handle was used.";
    case kAudioKitErrInvalidParameter:
        return "An invalid parameter was passed to this function.";
    case kAudioKitErrNotReady:
        return "Operation could not be performed because specified sound is not ready.";
    default:
        return "Unknown error.";
    }
}

unsigned AudioKitSecondsToSamples(double seconds, double sampleRate)
{
    double samples = seconds * sampleRate;
    // Written as a negated test so that NaN gives 0 as well, along with zero and negative
    // products.
    if (!(samples > 0.0))
        return 0;
    // Converting a double too large for unsigned is undefined in C++, so large products stop at
    // the maximum. Smaller ones lose their fraction.
    if (samples >= double(std::numeric_limits<unsigned>::max()))
        return std::numeric_limits<unsigned>::max();
    return unsigned(samples);
}

unsigned AudioKitSecondsToMilliseconds(double seconds)
{
    // Milliseconds are samples at a rate of 1000 a second: 1.5 seconds gives 1500, with the same
    // handling of NaN and overflow.
    return AudioKitSecondsToSamples(seconds, 1000.0);
}

// ---- The channel pool ------------------------------------------------------------------------------
AudioKitChannelSlot* AudioKitSystemState::Resolve(const AudioKitChannel& channel)
{
    // The index is checked against the current pool because Close empties it and a later Init may
    // make it smaller.
    if (channel.m_System != self || channel.m_Index >= slots.size())
        return nullptr;
    AudioKitChannelSlot& slot = slots[channel.m_Index];
    // A handle stays good only while its voice lives: one made at generation 4 stops resolving
    // when FreeSlot moves the slot to 5, even if another sound plays there by then. Callers get
    // null for a stale handle and must test for it.
    return slot.inUse && slot.generation == channel.m_Generation ? &slot : nullptr;
}

AudioKitChannel AudioKitSystemState::HandleOf(uint32_t index) const
{
    return AudioKitChannel(self, index, slots[index].generation);
}

void AudioKitSystemState::FreeSlot(AudioKitChannelSlot& slot)
{
    slot.inUse = false;
    slot.sound = nullptr;
    slot.group = nullptr;
    slot.userData = nullptr;
    // The feed's contents are dropped, but the history vector is left in place for PlaySound to
    // take over. The caller holds the lock, since the mixer works on the same slots.
    slot.feed.clear();
    // Every handle given out for the voice that just ended becomes stale here.
    ++slot.generation;
}

// ---- System ----------------------------------------------------------------------------------------
AudioKitSystem::AudioKitSystem() : m_Impl(std::make_unique<AudioKitSystemState>())
{
    // Resolve and HandleOf compare and hand out this pointer, so it is set before any channel can
    // exist.
    m_Impl->self = this;
    // The master group is made with the system, not in Init, so it can be fetched before the
    // output is open and it outlives Close.
    AudioKitChannelGroup* master = new AudioKitChannelGroup();
    master->m_System = this;
    master->m_IsMaster = true;
    m_Impl->master = master;
    m_Impl->groups.push_back(master);
}

AudioKitSystem::~AudioKitSystem()
{
    // Must come first: it joins the output thread and the watcher, so nothing is mixing while the
    // objects below are deleted.
    Close();
    AudioKitSystemState& s = *m_Impl;
    for (AudioKitSound* sound : s.sounds)
        delete sound;
    for (AudioKitDSP* dsp : s.dsps)
    {
        // The link is cleared before the delete, so the unit no longer refers to a group while it
        // is being destroyed.
        dsp->m_Group = nullptr;
        delete dsp;
    }
    for (AudioKitChannelGroup* group : s.groups)
        delete group;
    // Spare groups are not in the main list, as CreateChannelGroup moves them there on reuse, so
    // they need a loop of their own.
    for (AudioKitChannelGroup* group : s.spareGroups)
        delete group;
    for (AudioKitReverb* reverb : s.reverbs)
        delete reverb;
}

int AudioKitSystem::Create(AudioKitSystem** system)
{
    if (!system)
        return kAudioKitErrInvalidParameter;
    *system = new AudioKitSystem();
    return kAudioKitOK;
}

int AudioKitSystem::Release()
{
    // Takes every sound, group, DSP unit and reverb the system still owns with it, so no pointer
    // to them may be used afterwards.
    delete this;
    return kAudioKitOK;
}

int AudioKitSystem::GetNumDrivers(int* count) const
{
    if (!count)
        return kAudioKitErrInvalidParameter;
    *count = m_Impl->countDevices();
    return kAudioKitOK;
}

int AudioKitSystem::GetDriverInfo(int id, std::string* name) const
{
    if (!name || id < 0 || id >= AudioKitOpenALStream::CountDevices())
        return kAudioKitErrInvalidParameter;
    *name = AudioKitOpenALStream::DeviceName(id);
    return kAudioKitOK;
}

int AudioKitSystem::GetDriver(int* id) const
{
    if (!id)
        return kAudioKitErrInvalidParameter;
    Lock guard(m_Impl->lock);
    *id = m_Impl->driver;
    return kAudioKitOK;
}

int AudioKitSystem::SetDriver(int id)
{
    AudioKitSystemState& s = *m_Impl;
    bool restart = false;
    {
        Lock guard(s.lock);
        int count = s.countDevices();
        // With three devices the ids 0 to 2 are accepted; with none, only 0 is, so that a default
        // choice does not fail on a machine without sound.
        if (id < 0 || (count > 0 && id >= count) || (count == 0 && id != 0))
            return kAudioKitErrInvalidParameter;
        // Without a restart the id is just remembered, and StartOutput uses it the next time it
        // opens a device.
        s.driver = id;
        // A running system on automatic output moves to the chosen device (or into nothing).
        restart = s.initialised && s.output == kAudioKitOutputAutoDetect;
    }
    if (!restart)
        return kAudioKitOK;
    // The lock was released at the end of the block above because StopOutput joins the output
    // thread, which takes that lock for each block; joining while holding it could wait for ever.
    s.StopOutput();
    Lock guard(s.lock);
    return s.StartOutput() ? kAudioKitOK : kAudioKitErrOutput;
}

int AudioKitSystem::GetDriverCaps(int id, unsigned* caps, AudioKitSpeakerMode* speakerMode) const
{
    if (id < 0)
        return kAudioKitErrInvalidParameter;
    // Every output we drive (a device, the loopback device or none) takes a stereo mix.
    if (caps)
        *caps = 0;
    if (speakerMode)
        *speakerMode = kAudioKitSpeakerStereo;
    return kAudioKitOK;
}

int AudioKitSystem::SetOutput(int output)
{
    Lock guard(m_Impl->lock);
    // The output is read when it starts, so it can be chosen only before Init or after Close.
    if (m_Impl->initialised)
        return kAudioKitErrInitialization;
    if (output != kAudioKitOutputAutoDetect && output != kAudioKitOutputNoSound &&
        output != kAudioKitOutputLoopback)
        return kAudioKitErrInvalidParameter;
    m_Impl->output = output;
    return kAudioKitOK;
}

int AudioKitSystem::GetOutput(int* output) const
{
    if (!output)
        return kAudioKitErrInvalidParameter;
    // Before Init this is the requested output, afterwards the one really in use: automatic output
    // that found no device reads back as no sound.
    Lock guard(m_Impl->lock);
    *output = m_Impl->initialised ? m_Impl->activeOutput : m_Impl->output;
    return kAudioKitOK;
}

int AudioKitSystem::SetSpeakerMode(AudioKitSpeakerMode speakerMode)
{
    Lock guard(m_Impl->lock);
    // StartOutput sizes the mix buffer and opens the stream from the channel count, so it must not
    // change while the system runs.
    if (m_Impl->initialised)
        return kAudioKitErrInitialization;
    // The unsupported modes return from inside the switch, so a refused call changes neither the
    // channel count nor the stored mode.
    switch (speakerMode)
    {
    case kAudioKitSpeakerMono:
        m_Impl->outputChannels = 1;
        break;
    case kAudioKitSpeakerRaw:
    case kAudioKitSpeakerStereo:
    case kAudioKitSpeakerProLogic:
        m_Impl->outputChannels = 2;
        break;
    default:
        return kAudioKitErrInvalidParameter; // the mixer places sound on one or two speakers
    }
    m_Impl->speakerMode = speakerMode;
    return kAudioKitOK;
}

int AudioKitSystem::GetSpeakerMode(AudioKitSpeakerMode* speakerMode) const
{
    if (!speakerMode)
        return kAudioKitErrInvalidParameter;
    Lock guard(m_Impl->lock);
    *speakerMode = m_Impl->speakerMode;
    return kAudioKitOK;
}

int AudioKitSystem::SetSoftwareFormat(int sampleRate)
{
    Lock guard(m_Impl->lock);
    if (m_Impl->initialised)
        return kAudioKitErrInitialization;
    // Checked before anything is stored, so a refused rate leaves the previous one in force.
    if (sampleRate < 8000 || sampleRate > 192000)
        return kAudioKitErrInvalidParameter;
    m_Impl->sampleRate = sampleRate;
    return kAudioKitOK;
}

int AudioKitSystem::SetDSPBufferSize(unsigned length, int count)
{
    Lock guard(m_Impl->lock);
    if (m_Impl->initialised)
        return kAudioKitErrInitialization;
    if (length < 64 || length > 16384 || count < 2 || count > 16)
        return kAudioKitErrInvalidParameter;
    // Length is in frames per block and count is how many blocks a device stream gets as buffers.
    // Together they set the delay: 4 blocks of 1024 frames at 48000 Hz are 4096 frames, about 85
    // ms.
    m_Impl->blockLength = length;
    m_Impl->blockCount = count;
    return kAudioKitOK;
}

int AudioKitSystem::GetDSPBufferSize(unsigned* length, int* count) const
{
    Lock guard(m_Impl->lock);
    if (length)
        *length = m_Impl->blockLength;
    if (count)
        *count = m_Impl->blockCount;
    return kAudioKitOK;
}

int AudioKitSystem::Init(int maxChannels, unsigned, void*)
{
    // Held to the end of Init. The output thread may start inside StartOutput, but it needs this
    // lock to mix, so it waits until the set-up is complete.
    Lock guard(m_Impl->lock);
    AudioKitSystemState& s = *m_Impl;
    if (s.initialised)
        return kAudioKitErrInitialization;
    if (maxChannels < 1 || maxChannels > 4093)
        return kAudioKitErrInvalidParameter;
    s.slots.assign(size_t(maxChannels), AudioKitChannelSlot());
    s.clock = 0;
    // Dropped because the core is built for one sample rate, and that may have changed since the
    // last run.
    s.zoneReverb.reset();
    s.zoneWeight = 0.0f;
    s.zoneRinging = false;
    // Both counts start from the present device list, so Update reports changes after Init and not
    // the devices already there.
    s.lastDeviceCount = s.countDevices();
    s.watchedDeviceCount.store(s.lastDeviceCount, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> hold(s.deviceWatchLock);
        // The list has just been counted, so the watcher's first poll is due one full interval
        // from now.
        s.lastDevicePoll = std::chrono::steady_clock::now();
    }
    if (!s.StartOutput())
    {
        // The initialised flag is still false here, so the caller may choose another output and
        // call Init again.
        s.slots.clear();
        return kAudioKitErrOutput;
    }
    s.initialised = true;
    // Covers a callback set before Init; for one set later, SetCallback starts the watcher itself.
    if (s.systemCallback)
        s.StartDeviceWatcher();
    return kAudioKitOK;
}

int AudioKitSystem::Close()
{
    AudioKitSystemState& s = *m_Impl;
    // The output thread takes the lock per block: stop it before holding the lock for long.
    s.StopOutput();
    Lock guard(s.lock);
    // The watcher thread waits on its own mutex and not on the kit's lock, so it can be joined
    // while that lock is held.
    s.StopDeviceWatcher();
    // Just the voices end here. Sounds, groups, DSP units and reverbs stay until they are released
    // or the system is destroyed, and can be used again after another Init.
    for (AudioKitChannelSlot& slot : s.slots)
        if (slot.inUse)
            s.FreeSlot(slot);
    s.slots.clear();
    s.initialised = false;
    return kAudioKitOK;
}

int AudioKitSystem::SetStreamBufferSize(unsigned size, unsigned timeUnit)
{
    // Streams are decoded whole when they are made, so the size only needs to be sane.
    if (size == 0 ||
        (timeUnit != kAudioKitTimeRawBytes && timeUnit != kAudioKitTimeMS && timeUnit != kAudioKitTimePCM))
        return kAudioKitErrInvalidParameter;
    return kAudioKitOK;
}

int AudioKitSystem::SetCallback(AudioKitSystemCallback callback)
{
    Lock guard(m_Impl->lock);
    // Before Init the callback is merely stored, and Init starts the watcher for it.
    m_Impl->systemCallback = callback;
    // The device list is watched only for someone who listens.
    if (!callback)
        m_Impl->StopDeviceWatcher();
    else if (m_Impl->initialised)
        m_Impl->StartDeviceWatcher();
    return kAudioKitOK;
}

int AudioKitSystem::Set3DRolloffCallback(AudioKitRolloffCallback callback)
{
    Lock guard(m_Impl->lock);
    m_Impl->rolloffCallback = callback;
    return kAudioKitOK;
}

int AudioKitSystem::Set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    // The negated comparisons refuse NaN, and the finite checks refuse infinity. Zero is allowed
    // for the two scales, where it is a valid setting, but not for the distance factor.
    if (!(dopplerScale >= 0.0f) || !(distanceFactor > 0.0f) || !(rolloffScale >= 0.0f) ||
        !std::isfinite(dopplerScale) || !std::isfinite(distanceFactor) || !std::isfinite(rolloffScale))
        return kAudioKitErrInvalidParameter;
    Lock guard(m_Impl->lock);
    // Scales above 10 are lowered to 10 without an error, so Get3DSettings may return less than
    // was set.
    m_Impl->dopplerScale = std::min(dopplerScale, 10.0f);
    m_Impl->distanceFactor = distanceFactor;
    m_Impl->rolloffScale = std::min(rolloffScale, 10.0f);
    return kAudioKitOK;
}

int AudioKitSystem::Get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale) const
{
    Lock guard(m_Impl->lock);
    if (dopplerScale)
        *dopplerScale = m_Impl->dopplerScale;
    if (distanceFactor)
        *distanceFactor = m_Impl->distanceFactor;
    if (rolloffScale)
        *rolloffScale = m_Impl->rolloffScale;
    return kAudioKitOK;
}

int AudioKitSystem::Set3DListenerAttributes(int listener, const AudioKitVector* position,
                                            const AudioKitVector* velocity, const AudioKitVector* forward,
                                            const AudioKitVector* up)
{
    // There is a single listener, number 0.
    if (listener != 0)
        return kAudioKitErrInvalidParameter;
    // All the vectors are checked before the first is stored, so a refused call never leaves the
    // listener half updated. A null vector keeps its old value.
    if ((position && !AudioKitIsFiniteVector(*position)) ||
        (velocity && !AudioKitIsFiniteVector(*velocity)) || (forward && !AudioKitIsFiniteVector(*forward)) ||
        (up && !AudioKitIsFiniteVector(*up)))
        return kAudioKitErrInvalidParameter;
    Lock guard(m_Impl->lock);
    if (position)
        m_Impl->listenerPosition = *position;
    if (velocity)
        m_Impl->listenerVelocity = *velocity;
    if (forward)
        m_Impl->listenerForward = *forward;
    if (up)
        m_Impl->listenerUp = *up;
    return kAudioKitOK;
}

int AudioKitSystem::Get3DListenerAttributes(int listener, AudioKitVector* position, AudioKitVector* velocity,
                                            AudioKitVector* forward, AudioKitVector* up) const
{
    if (listener != 0)
        return kAudioKitErrInvalidParameter;
    Lock guard(m_Impl->lock);
    if (position)
        *position = m_Impl->listenerPosition;
    if (velocity)
        *velocity = m_Impl->listenerVelocity;
    if (forward)
        *forward = m_Impl->listenerForward;
    if (up)
        *up = m_Impl->listenerUp;
    return kAudioKitOK;
}

int AudioKitSystem::GetSoftwareFormat(int* sampleRate, int* outputChannels) const
{
    Lock guard(m_Impl->lock);
    if (sampleRate)
        *sampleRate = m_Impl->sampleRate;
    if (outputChannels)
        *outputChannels = m_Impl->outputChannels;
    return kAudioKitOK;
}

int AudioKitSystem::LockDSP()
{
    // Holds off the mixer so that several changes land in the same block. The mutex is recursive,
    // so this thread can still call the other methods meanwhile. Every call needs one UnlockDSP
    // from the same thread, and output stalls if the lock is held longer than the queued blocks
    // last.
    m_Impl->lock.lock();
    return kAudioKitOK;
}

int AudioKitSystem::UnlockDSP()
{
    m_Impl->lock.unlock();
    return kAudioKitOK;
}

int AudioKitSystem::GetDSPClock(unsigned* high, unsigned* low) const
{
    if (!high || !low)
        return kAudioKitErrInvalidParameter;
    // Both halves are taken under one lock so they belong together. A clock of 4294967301 gives
    // high 1 and low 5.
    Lock guard(m_Impl->lock);
    *high = unsigned(m_Impl->clock >> 32);
    *low = unsigned(m_Impl->clock & 0xFFFFFFFFu);
    return kAudioKitOK;
}

int AudioKitSystem::Update()
{
    AudioKitSystemState& s = *m_Impl;
    AudioKitSystemCallback notify = nullptr;
    {
        Lock guard(s.lock);
        if (!s.initialised)
            return kAudioKitErrInitialization;
        // Voices in use get their 3-D state worked out again on each call, so a game that moves
        // things has to call Update regularly.
        for (uint32_t i = 0; i < s.slots.size(); ++i)
            if (s.slots[i].inUse)
                s.Recompute3D(i);
        // Runs under the lock because it rewrites the zone settings and walks the list that
        // releasing a reverb shortens.
        s.UpdateZoneReverb();
        // The watcher counts the device list (at most once per poll interval) while a callback is
        // set; a count that differs from the one last reported is reported once.
        if (s.systemCallback)
        {
            // Relaxed order is enough: the count stands alone, and no other data is handed over
            // through it.
            int count = s.watchedDeviceCount.load(std::memory_order_relaxed);
            if (count != s.lastDeviceCount)
            {
                // Remembered before the callback runs, so one change is told once. A count that
                // goes from 2 to 3 and back to 2 between two calls goes unnoticed.
                s.lastDeviceCount = count;
                notify = s.systemCallback;
            }
        }
    }
    // Outside the lock: the callback may pick another driver, which restarts the output thread.
    if (notify)
        notify(this, kAudioKitCallbackDeviceListChanged, nullptr, nullptr);
    return kAudioKitOK;
}

int AudioKitSystem::GetChannelsPlaying(int* count) const
{
    if (!count)
        return kAudioKitErrInvalidParameter;
    // Counts the slots in use, so paused voices are included.
    Lock guard(m_Impl->lock);
    *count = int(std::count_if(m_Impl->slots.begin(), m_Impl->slots.end(),
                               [](const AudioKitChannelSlot& slot) { return slot.inUse; }));
    return kAudioKitOK;
}

int AudioKitSystem::CreateSound(const char* nameOrData, unsigned mode, const AudioKitCreateSoundInfo* info,
                                AudioKitSound** sound)
{
    if (!sound)
        return kAudioKitErrInvalidParameter;
    *sound = nullptr;
    // Without an info block the defaults apply, so the code below never has to test for null.
    AudioKitCreateSoundInfo given = info ? *info : AudioKitCreateSoundInfo();
    // Held by a smart pointer until the end, so each early return on bad parameters, failed reads
    // or failed decoding frees the half-made sound.
    auto made = std::unique_ptr<AudioKitSound>(new AudioKitSound());
    made->m_System = this;
    made->m_Mode = mode;
    made->m_UserData = given.userData;
    if (mode & kAudioKitOpenUser)
    {
        // A feed: PCM arrives through the callback while the channel plays.
        if (!given.pcmReadCallback || given.channels < 1 || given.channels > 8 ||
            given.defaultFrequency <= 0 || given.format != kAudioKitFormatPCM16)
            return kAudioKitErrInvalidParameter;
        made->m_PCMRead = given.pcmReadCallback;
        made->m_Channels = given.channels;
        made->m_Frequency = float(given.defaultFrequency);
        made->m_Format = kAudioKitFormatPCM16;
        made->m_Bits = 16;
        made->m_Type = kAudioKitTypeRaw;
        made->m_DecodeFrames = given.decodeBufferSize;
    }
    else
    {
        // Decoding happens outside the kit's lock, so a loading thread never stalls the mixer.
        std::vector<uint8_t> bytes;
        int result = ReadSoundBytes(nameOrData, mode, given, &bytes);
        // The sound is not yet in the system's list at this point, so a failure needs nothing
        // undone there.
        if (result != kAudioKitOK)
            return result;
        AudioRawDescription raw{given.channels, given.defaultFrequency, given.format};
        AudioDecodedSound decoded;
        result = DecodeAudio(bytes.data(), bytes.size(), given.suggestedSoundType, raw,
                             (mode & kAudioKitOpenRaw) != 0, &decoded);
        if (result != kAudioKitOK)
            return result;
        made->m_Type = decoded.type;
        made->m_Format = decoded.format;
        made->m_Bits = decoded.bits;
        made->m_Channels = decoded.channels;
        made->m_Frequency = decoded.frequency;
        made->m_Frames = decoded.frames;
        made->m_Samples = std::move(decoded.samples);
    }
    // The lock is needed just to add the finished sound to the list.
    Lock guard(m_Impl->lock);
    // Added before the smart pointer lets go, so the sound is still freed if growing the list
    // throws.
    m_Impl->sounds.push_back(made.get());
    *sound = made.release();
    return kAudioKitOK;
}

int AudioKitSystem::PlaySound(int index, AudioKitSound* sound, bool paused, AudioKitChannel* channel)
{
    // The channel is needed even for a new voice, since the handle is returned through it. A sound
    // made by another system is refused.
    if (!sound || !channel || sound->m_System != this)
        return kAudioKitErrInvalidParameter;
    Lock guard(m_Impl->lock);
    AudioKitSystemState& s = *m_Impl;
    if (!s.initialised)
        return kAudioKitErrInitialization;
    int chosen = -1;
    // An index of 0 or more names a slot, -1 takes a free or stolen one, and -2 reuses the slot of
    // the handle passed in, falling back to the -1 search if that handle is stale.
    if (index >= 0)
    {
        if (index >= int(s.slots.size()))
            return kAudioKitErrInvalidParameter;
        // An explicit slot is taken whatever plays there; the priority rules below apply to the
        // search alone.
        chosen = index;
    }
    else if (index == -2 && s.Resolve(*channel))
        chosen = int(channel->m_Index);
    else if (index == -1 || index == -2)
    {
        // The lowest free slot wins, and nothing is stolen while one exists.
        for (size_t i = 0; i < s.slots.size() && chosen < 0; ++i)
            if (!s.slots[i].inUse)
                chosen = int(i);
        if (chosen < 0)
        {
            // Steal the least important voice: the largest priority number, then the quietest,
            // then the oldest; never one more important than a new voice (priority 128).
            for (size_t i = 0; i < s.slots.size(); ++i)
            {
                const AudioKitChannelSlot& slot = s.slots[i];
                // A larger number is less important. With priorities 50, 128 and 200 in a full
                // pool, the voice at 200 goes; if all are below 128, none does and the call fails.
                if (slot.priority < 128)
                    continue;
                if (chosen < 0)
                {
                    chosen = int(i);
                    continue;
                }
                const AudioKitChannelSlot& best = s.slots[size_t(chosen)];
                // Loudness is judged by the voice's own volume times its 3-D gain: 0.5 * 0.4 = 0.2
                // loses to a voice at 0.3 of equal priority. Group volumes are not counted.
                float audibility = slot.volume * slot.gain3D, bestAudibility = best.volume * best.gain3D;
                if (slot.priority > best.priority ||
                    (slot.priority == best.priority &&
                     (audibility < bestAudibility ||
                      (audibility == bestAudibility && slot.order < best.order))))
                    chosen = int(i);
            }
            // Returns before any slot has been touched, so a refused sound leaves the playing
            // voices as they were.
            if (chosen < 0)
                return kAudioKitErrChannelsBusy;
        }
    }
    else
        return kAudioKitErrInvalidParameter;

    // A stream has one read position: playing it again moves it to the new channel.
    if (sound->m_Mode & kAudioKitCreateStream)
        for (AudioKitChannelSlot& other : s.slots)
            if (other.inUse && other.sound == sound)
                s.FreeSlot(other);

    AudioKitChannelSlot& slot = s.slots[size_t(chosen)];
    // The chosen slot may already have been freed by the stream loop above, so it is tested again;
    // freeing it twice would move its generation on needlessly.
    if (slot.inUse)
        s.FreeSlot(slot);
    // Carried across the reset below. A generation that started again from its default could match
    // a handle from an earlier voice, which would then control the new one.
    uint32_t generation = slot.generation;
    // The vector's storage is moved out and back so that a new voice can reuse it without another
    // allocation. The zeroed write position and count mark its old contents as not belonging to
    // this voice.
    std::vector<float> history = std::move(slot.history);
    slot = AudioKitChannelSlot();
    slot.generation = generation;
    slot.history = std::move(history);
    slot.historyWrite = 0;
    slot.historyCount = 0;
    slot.inUse = true;
    slot.sound = sound;
    slot.paused = paused;
    // Frequency and mode are copied into the slot, so changing the sound's mode later does not
    // alter a voice that is already playing.
    slot.frequency = sound->m_Frequency;
    slot.mode = sound->m_Mode;
    // Rises with each voice started, so the smaller number is the older voice when the search
    // above breaks a tie.
    slot.order = ++s.playCounter;
    *channel = s.HandleOf(uint32_t(chosen));
    // Done at once, under the same lock, so the first mixed block has the right 3-D state instead
    // of the defaults until the next Update.
    s.Recompute3D(uint32_t(chosen));
    return kAudioKitOK;
}

int AudioKitSystem::GetMasterChannelGroup(AudioKitChannelGroup** group)
{
    if (!group)
        return kAudioKitErrInvalidParameter;
    *group = m_Impl->master;
    return kAudioKitOK;
}

int AudioKitSystem::CreateChannelGroup(const char*, AudioKitChannelGroup** group)
{
    if (!group)
        return kAudioKitErrInvalidParameter;
    Lock guard(m_Impl->lock);
    AudioKitChannelGroup* made = nullptr;
    // The name is ignored. A spare group is reused before a new one is made, the latest added
    // first; either way the group joins the main list, from which the destructor deletes it.
    if (!m_Impl->spareGroups.empty())
    {
        made = m_Impl->spareGroups.back();
        m_Impl->spareGroups.pop_back();
    }
    else
    {
        made = new AudioKitChannelGroup();
        made->m_System = this;
    }
    m_Impl->groups.push_back(made);
    *group = made;
    return kAudioKitOK;
}

int AudioKitSystem::CreateDSPByType(int type, AudioKitDSP** dsp)
{
    if (!dsp)
        return kAudioKitErrInvalidParameter;
    *dsp = nullptr;
    Lock guard(m_Impl->lock);
    // The processor is built for the sample rate set at this moment. SetSoftwareFormat does not
    // rebuild it, so the rate should be chosen before units are made.
    std::unique_ptr<AudioKitDSPProcessor> processor =
        CreateAudioKitDSPProcessor(type, float(m_Impl->sampleRate));
    // A null processor means the type is not supported; the caller's pointer has already been set
    // to null.
    if (!processor)
        return kAudioKitErrInvalidParameter;
    AudioKitDSP* made = new AudioKitDSP();
    made->m_System = this;
    made->m_Processor = std::move(processor);
    // The system keeps the unit in its list and deletes it at the end if it is still there.
    m_Impl->dsps.push_back(made);
    *dsp = made;
    return kAudioKitOK;
}

int AudioKitSystem::CreateReverb(AudioKitReverb** reverb)
{
    if (!reverb)
        return kAudioKitErrInvalidParameter;
    Lock guard(m_Impl->lock);
    AudioKitReverb* made = new AudioKitReverb();
    made->m_System = this;
    // From here on UpdateZoneReverb considers the reverb, provided it is active.
    m_Impl->reverbs.push_back(made);
    *reverb = made;
    return kAudioKitOK;
}

int AudioKitSystem::RenderLoopback(float* out, int frames)
{
    if (!out || frames < 0)
        return kAudioKitErrInvalidParameter;
    Lock guard(m_Impl->lock);
    AudioKitSystemState& s = *m_Impl;
    // Works with the loopback output alone, where no output thread runs and the caller's thread
    // does the mixing. The out buffer must hold frames times outputChannels floats.
    if (!s.initialised || s.activeOutput != kAudioKitOutputLoopback)
        return kAudioKitErrInitialization;
    int done = 0;
    while (done < frames)
    {
        // The mix buffer holds one block, so longer requests are split: 2500 frames with a block
        // of 1024 are rendered as 1024, 1024 and 452. Zero frames skips the loop and succeeds.
        int chunk = std::min<int>(frames - done, int(s.blockLength));
        s.MixBlock(s.mixBuffer.data(), chunk);
        // The offset is in floats, not frames: after 1024 stereo frames the next chunk goes to out
        // + 2048. If a chunk fails, those before it have already been written.
        if (!s.stream.RenderThrough(s.mixBuffer.data(), out + size_t(done) * s.outputChannels, chunk))
            return kAudioKitErrOutput;
        done += chunk;
    }
    return kAudioKitOK;
}
