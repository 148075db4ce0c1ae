// Platform/Audio/AudioKitChannel.cpp
// Channel handles: every call resolves the handle under the kit's lock and answers
// kAudioKitErrInvalidHandle once the voice has gone.
#include "Platform/Audio/AudioKitInternal.h"

#include <algorithm>
#include <cmath>

using Lock = std::lock_guard<std::recursive_mutex>;

// Resolves the handle into `slot` under the lock, or answers an invalid handle.
#define AUDIOKIT_RESOLVE()                                                                                   \
    if (!m_System)                                                                                           \
        return kAudioKitErrInvalidHandle;                                                                    \
    AudioKitSystemState& state = *m_System->m_Impl;                                                          \
    Lock guard(state.lock);                                                                                  \
    AudioKitChannelSlot* slot = state.Resolve(*this);                                                        \
    if (!slot)                                                                                               \
        return kAudioKitErrInvalidHandle;

// Storing the flag is followed by a full recompute, so attributes that were only stored since the
// last one, such as a position from Set3DAttributes, reach the gain, pan and pitch as the channel
// pauses or resumes.
int AudioKitChannel::SetPaused(bool paused)
{
    // The macro declares `state`, `guard` and `slot` in the method's own scope, so the lock is
    // held until the method returns and covers the recompute too. Putting it inside an inner block
    // would end the lock early.
    AUDIOKIT_RESOLVE();
    slot->paused = paused;
    state.Recompute3D(m_Index);
    return kAudioKitOK;
}

int AudioKitChannel::GetPaused(bool* paused) const
{
    AUDIOKIT_RESOLVE();
    if (!paused)
        return kAudioKitErrInvalidParameter;
    *paused = slot->paused;
    return kAudioKitOK;
}

// Any handle that still resolves counts as playing, a paused or delayed one included.
int AudioKitChannel::IsPlaying(bool* playing) const
{
    // The answer is set to false before the handle is resolved, because AUDIOKIT_RESOLVE returns
    // early on a dead handle. The caller then reads false along with the error code.
    if (!playing)
        return kAudioKitErrInvalidParameter;
    *playing = false;
    AUDIOKIT_RESOLVE();
    *playing = true;
    return kAudioKitOK;
}

// A rolloff callback can call this from inside Recompute3D: the lock is recursive, so the same
// thread gets in again, and Recompute3D checks inUse after the callback before it writes any
// result.
int AudioKitChannel::Stop()
{
    AUDIOKIT_RESOLVE();
    state.FreeSlot(*slot);
    return kAudioKitOK;
}

int AudioKitChannel::SetDelay(int type, unsigned clockHigh, unsigned clockLow)
{
    AUDIOKIT_RESOLVE();
    if (type != kAudioKitDelayDSPClockStart)
        return kAudioKitErrInvalidParameter;
    // The high word is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    slot->startClock = (uint64_t(clockHigh) << 32) | clockLow;
    // A start clock of zero means no delay, so passing 0, 0 clears one set earlier.
    slot->hasDelay = slot->startClock != 0;
    return kAudioKitOK;
}

int AudioKitChannel::GetDelay(int type, unsigned* clockHigh, unsigned* clockLow) const
{
    AUDIOKIT_RESOLVE();
    if (type != kAudioKitDelayDSPClockStart || !clockHigh || !clockLow)
        return kAudioKitErrInvalidParameter;
    // Without a delay both words read as zero, the same pair that clears it in SetDelay.
    uint64_t start = slot->hasDelay ? slot->startClock : 0;
    *clockHigh = unsigned(start >> 32);
    *clockLow = unsigned(start & 0xFFFFFFFFu);
    return kAudioKitOK;
}

int AudioKitChannel::SetChannelGroup(AudioKitChannelGroup* group)
{
    AUDIOKIT_RESOLVE();
    // The pointer is only compared with the known groups and not dereferenced, so an unknown one
    // is refused without touching its memory. Null skips the search.
    if (group && std::find(state.groups.begin(), state.groups.end(), group) == state.groups.end())
        return kAudioKitErrInvalidParameter;
    // Null in the slot stands for the master group, so a null argument and the master itself end
    // up stored alike. GetChannelGroup turns the null back into the master.
    slot->group = group == state.master ? nullptr : group;
    return kAudioKitOK;
}

int AudioKitChannel::GetChannelGroup(AudioKitChannelGroup** group) const
{
    AUDIOKIT_RESOLVE();
    if (!group)
        return kAudioKitErrInvalidParameter;
    *group = slot->group ? slot->group : state.master;
    return kAudioKitOK;
}

// Changes only the settings that `mode` names and keeps the rest. A slot with loop off and 3-D
// that is given just kAudioKitLoopNormal becomes looping and stays 3-D.
int AudioKitChannel::SetMode(unsigned mode)
{
    AUDIOKIT_RESOLVE();
    // The two loop bits exclude each other, so setting one clears the other. If the caller passes
    // both, normal looping wins.
    if (mode & kAudioKitLoopNormal)
        slot->mode = (slot->mode & ~unsigned(kAudioKitLoopOff)) | kAudioKitLoopNormal;
    else if (mode & kAudioKitLoopOff)
        slot->mode = (slot->mode & ~unsigned(kAudioKitLoopNormal)) | kAudioKitLoopOff;
    // The same holds for 2-D and 3-D, with 3-D winning when both are given.
    if (mode & kAudioKit3D)
        slot->mode = (slot->mode & ~unsigned(kAudioKit2D)) | kAudioKit3D;
    else if (mode & kAudioKit2D)
        slot->mode = (slot->mode & ~unsigned(kAudioKit3D)) | kAudioKit2D;
    // This bit is only ever added here; a mode without it leaves the slot's rolloff choice as it
    // was.
    if (mode & kAudioKit3DCustomRolloff)
        slot->mode |= kAudioKit3DCustomRolloff;
    // A switch to 2-D has to reset the gain to 1, the pan to 0 and the pitch to 1, which
    // Recompute3D does for a slot without the 3-D bit.
    state.Recompute3D(m_Index);
    return kAudioKitOK;
}

int AudioKitChannel::GetMode(unsigned* mode) const
{
    AUDIOKIT_RESOLVE();
    if (!mode)
        return kAudioKitErrInvalidParameter;
    *mode = slot->mode;
    return kAudioKitOK;
}

int AudioKitChannel::Set3DAttributes(const AudioKitVector* position, const AudioKitVector* velocity)
{
    AUDIOKIT_RESOLVE();
    // Both vectors are checked before either is stored, so a bad velocity leaves the old position
    // in place as well. A null pointer means that attribute stays unchanged.
    if ((position && !AudioKitIsFiniteVector(*position)) || (velocity && !AudioKitIsFiniteVector(*velocity)))
        return kAudioKitErrInvalidParameter;
    if (position)
        slot->position3D = *position;
    if (velocity)
        slot->velocity3D = *velocity;
    // The values are only stored; gain, pan and pitch keep their earlier results until the next
    // Recompute3D.
    return kAudioKitOK;
}

int AudioKitChannel::Get3DAttributes(AudioKitVector* position, AudioKitVector* velocity) const
{
    AUDIOKIT_RESOLVE();
    if (position)
        *position = slot->position3D;
    if (velocity)
        *velocity = slot->velocity3D;
    return kAudioKitOK;
}

int AudioKitChannel::Set3DMinMaxDistance(float minDistance, float maxDistance)
{
    AUDIOKIT_RESOLVE();
    // NaN has to be refused here, since std::max(NaN, 0.0f) returns the NaN and would store it.
    if (std::isnan(minDistance) || std::isnan(maxDistance))
        return kAudioKitErrInvalidParameter;
    slot->minDistance = std::max(minDistance, 0.0f);
    // The maximum is raised to at least the minimum, so 5 and 2 are stored as 5 and 5. With 1 and
    // 100, a rolloff scale of 1 and a distance of 4, the built-in rolloff gives 1 / (1 + 3) =
    // 0.25.
    slot->maxDistance = std::max(maxDistance, slot->minDistance);
    state.Recompute3D(m_Index);
    return kAudioKitOK;
}

int AudioKitChannel::Get3DMinMaxDistance(float* minDistance, float* maxDistance) const
{
    AUDIOKIT_RESOLVE();
    if (minDistance)
        *minDistance = slot->minDistance;
    if (maxDistance)
        *maxDistance = slot->maxDistance;
    return kAudioKitOK;
}

int AudioKitChannel::Set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume)
{
    AUDIOKIT_RESOLVE();
    if (std::isnan(insideAngle) || std::isnan(outsideAngle) || std::isnan(outsideVolume))
        return kAudioKitErrInvalidParameter;
    // The inside angle must be settled first, as it is the lower bound for the outside one: 90 and
    // 60 become 90 and 90. Both are full cone angles, so with 90, 180 and an outside volume of
    // 0.5, a listener 67.5 degrees off the axis is at 135, halfway, and gets 0.75. An inside angle
    // of 360 switches the cone off.
    slot->coneInside = std::clamp(insideAngle, 0.0f, 360.0f);
    slot->coneOutside = std::clamp(outsideAngle, slot->coneInside, 360.0f);
    slot->coneOutsideVolume = std::clamp(outsideVolume, 0.0f, 1.0f);
    return kAudioKitOK;
}

int AudioKitChannel::Get3DConeSettings(float* insideAngle, float* outsideAngle, float* outsideVolume) const
{
    AUDIOKIT_RESOLVE();
    if (insideAngle)
        *insideAngle = slot->coneInside;
    if (outsideAngle)
        *outsideAngle = slot->coneOutside;
    if (outsideVolume)
        *outsideVolume = slot->coneOutsideVolume;
    return kAudioKitOK;
}

int AudioKitChannel::Set3DConeOrientation(const AudioKitVector* orientation)
{
    AUDIOKIT_RESOLVE();
    // The vector need not have unit length, because Recompute3D divides by its length. A zero
    // vector is accepted and makes the cone have no effect.
    if (!orientation || !AudioKitIsFiniteVector(*orientation))
        return kAudioKitErrInvalidParameter;
    slot->coneOrientation = *orientation;
    return kAudioKitOK;
}

// Setters of one float clamped into a range.
#define AUDIOKIT_CLAMPED_SETTER(Name, field, low, high, recompute)                                           \
    int AudioKitChannel::Name(float value)                                                                   \
    {                                                                                                        \
        AUDIOKIT_RESOLVE();                                                                                  \
        if (std::isnan(value))                                                                               \
            return kAudioKitErrInvalidParameter;                                                             \
        slot->field = std::clamp(value, low, high);                                                          \
        if (recompute)                                                                                       \
            state.Recompute3D(m_Index);                                                                      \
        return kAudioKitOK;                                                                                  \
    }
// Getters resolve the handle before they check the pointer, so a dead handle with a null pointer
// answers kAudioKitErrInvalidHandle. On any error `*value` is left unwritten.
#define AUDIOKIT_GETTER(Name, Type, field)                                                                   \
    int AudioKitChannel::Name(Type* value) const                                                             \
    {                                                                                                        \
        AUDIOKIT_RESOLVE();                                                                                  \
        if (!value)                                                                                          \
            return kAudioKitErrInvalidParameter;                                                             \
        *value = slot->field;                                                                                \
        return kAudioKitOK;                                                                                  \
    }

// Values out of range are clamped, not refused, so a getter may return something other than what
// was set: a volume of 1.5 reads back as 1. The last setter argument asks for an immediate
// recompute; the Doppler level goes without and takes effect at the next one. Frequency may be
// negative.
AUDIOKIT_CLAMPED_SETTER(Set3DPanLevel, panLevel, 0.0f, 1.0f, true)
AUDIOKIT_GETTER(Get3DPanLevel, float, panLevel)
AUDIOKIT_CLAMPED_SETTER(Set3DSpread, spread, 0.0f, 360.0f, true)
AUDIOKIT_GETTER(Get3DSpread, float, spread)
AUDIOKIT_CLAMPED_SETTER(Set3DDopplerLevel, dopplerLevel, 0.0f, 5.0f, false)
AUDIOKIT_GETTER(Get3DDopplerLevel, float, dopplerLevel)
AUDIOKIT_CLAMPED_SETTER(SetVolume, volume, 0.0f, 1.0f, false)
AUDIOKIT_GETTER(GetVolume, float, volume)
AUDIOKIT_CLAMPED_SETTER(SetPan, pan, -1.0f, 1.0f, false)
AUDIOKIT_GETTER(GetPan, float, pan)
AUDIOKIT_CLAMPED_SETTER(SetFrequency, frequency, -1.0e6f, 1.0e6f, false)
AUDIOKIT_GETTER(GetFrequency, float, frequency)
AUDIOKIT_GETTER(GetMute, bool, mute)
AUDIOKIT_GETTER(GetPriority, int, priority)
AUDIOKIT_GETTER(GetUserData, void*, userData)

int AudioKitChannel::SetMute(bool mute)
{
    AUDIOKIT_RESOLVE();
    // Muting leaves the stored volume alone, so GetVolume still answers the set value and unmuting
    // needs no restore.
    slot->mute = mute;
    return kAudioKitOK;
}

int AudioKitChannel::SetPriority(int priority)
{
    AUDIOKIT_RESOLVE();
    slot->priority = std::clamp(priority, 0, 255);
    return kAudioKitOK;
}

int AudioKitChannel::SetUserData(void* userData)
{
    AUDIOKIT_RESOLVE();
    // The pointer is kept as given and not dereferenced here. A rolloff callback can read it back
    // through GetUserData on the handle it receives.
    slot->userData = userData;
    return kAudioKitOK;
}

int AudioKitChannel::SetPosition(unsigned position, unsigned timeUnit)
{
    AUDIOKIT_RESOLVE();
    const AudioKitSound* sound = slot->sound;
    if (sound->m_PCMRead)
        return kAudioKitErrInvalidParameter; // a feed has no positions to seek to
    // A double holds every 32-bit position exactly and keeps the fraction that the units below can
    // produce.
    double frame = 0.0;
    switch (timeUnit)
    {
    case kAudioKitTimePCM:
        frame = double(position);
        break;
    case kAudioKitTimeMS:
        // 1500 ms at 44100 Hz is frame 66150.
        frame = double(position) * double(sound->m_Frequency) / 1000.0;
        break;
    case kAudioKitTimeRawBytes:
        // Divides by the bytes of one frame across all channels: 16-bit stereo has 4, so byte 10
        // gives 2.5 and ends on frame 2.
        frame = double(position) / double(sound->m_Channels * (sound->m_Bits / 8));
        break;
    default:
        return kAudioKitErrInvalidParameter;
    }
    // The last valid position lies just before the end, so a sound with no frames refuses even
    // position 0.
    if (frame >= double(sound->m_Frames))
        return kAudioKitErrInvalidParameter;
    // Rounding down starts playback on a whole frame and cannot pass the end checked above.
    slot->position = std::floor(frame);
    return kAudioKitOK;
}

int AudioKitChannel::GetPosition(unsigned* position, unsigned timeUnit) const
{
    AUDIOKIT_RESOLVE();
    if (!position)
        return kAudioKitErrInvalidParameter;
    // A negative playback position is reported as the start. The result of FramesIn is returned as
    // it is, so a failed conversion reaches the caller.
    return slot->sound->FramesIn(std::max(slot->position, 0.0), timeUnit, position);
}

int AudioKitChannel::GetCurrentSound(AudioKitSound** sound) const
{
    AUDIOKIT_RESOLVE();
    if (!sound)
        return kAudioKitErrInvalidParameter;
    *sound = slot->sound;
    return kAudioKitOK;
}

int AudioKitChannel::GetWaveData(float* values, int count, int channelOffset) const
{
    AUDIOKIT_RESOLVE();
    // Reads this channel's own history while the lock is held. Only the handle is checked here;
    // the buffer, count and offset go on as given, and the helper's result is the answer.
    return AudioKitReadWave(slot->history, slot->historyWrite, slot->historyCount, state.outputChannels,
                            values, count, channelOffset);
}

int AudioKitChannel::GetSpectrum(float* values, int count, int channelOffset, int window) const
{
    AUDIOKIT_RESOLVE();
    return AudioKitReadSpectrum(slot->history, slot->historyWrite, slot->historyCount, state.outputChannels,
                                values, count, channelOffset, window);
}
