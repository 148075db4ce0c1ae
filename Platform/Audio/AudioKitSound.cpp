// Platform/Audio/AudioKitSound.cpp
// Sounds: their mode, format, defaults and length, their user data, and release, which stops every
// channel that plays them.
#include "Platform/Audio/AudioKitInternal.h"

#include <algorithm>

using Lock = std::lock_guard<std::recursive_mutex>;

int AudioKitSound::Release()
{
    AudioKitSystemState& s = *m_System->m_Impl;
    {
        Lock guard(s.lock);
        // Slots hold a bare pointer to their sound, so each one playing it must be freed before
        // the delete. FreeSlot also moves the slot's generation on, so channel handles to those
        // voices stop resolving.
        for (AudioKitChannelSlot& slot : s.slots)
            if (slot.inUse && slot.sound == this)
                s.FreeSlot(slot);
        s.sounds.erase(std::remove(s.sounds.begin(), s.sounds.end(), this), s.sounds.end());
    }
    delete this;
    return kAudioKitOK;
}

int AudioKitSound::SetMode(unsigned mode)
{
    Lock guard(m_System->m_Impl->lock);
    // Each pair of flags is exclusive, and a pair absent from the argument keeps its current
    // setting. If both flags of a pair are given, normal looping and 3-D win. Voices already
    // playing keep the mode PlaySound copied into their slot.
    if (mode & kAudioKitLoopNormal)
        m_Mode = (m_Mode & ~unsigned(kAudioKitLoopOff)) | kAudioKitLoopNormal;
    else if (mode & kAudioKitLoopOff)
        m_Mode = (m_Mode & ~unsigned(kAudioKitLoopNormal)) | kAudioKitLoopOff;
    if (mode & kAudioKit3D)
        m_Mode = (m_Mode & ~unsigned(kAudioKit2D)) | kAudioKit3D;
    else if (mode & kAudioKit2D)
        m_Mode = (m_Mode & ~unsigned(kAudioKit3D)) | kAudioKit2D;
    return kAudioKitOK;
}

int AudioKitSound::GetMode(unsigned* mode) const
{
    if (!mode)
        return kAudioKitErrInvalidParameter;
    *mode = m_Mode;
    return kAudioKitOK;
}

int AudioKitSound::GetFormat(int* type, int* format, int* channels, int* bits) const
{
    if (type)
        *type = m_Type;
    if (format)
        *format = m_Format;
    if (channels)
        *channels = m_Channels;
    if (bits)
        *bits = m_Bits;
    return kAudioKitOK;
}

int AudioKitSound::GetDefaults(float* frequency, float* volume, float* pan, int* priority) const
{
    if (frequency)
        *frequency = m_Frequency;
    if (volume)
        *volume = 1.0f;
    if (pan)
        *pan = 0.0f;
    // The same number that PlaySound takes as the importance of a new voice when it looks for one
    // to steal.
    if (priority)
        *priority = 128;
    return kAudioKitOK;
}

int AudioKitSound::FramesIn(double frames, unsigned timeUnit, unsigned* value) const
{
    // Fractions are cut off, not rounded. For 16-bit stereo at 44100 Hz, 22050 frames give 22050
    // PCM, 500 ms or 22050 * 2 * 2 = 88200 raw bytes. An unknown unit leaves the value untouched.
    // Callers check the pointer, as GetLength does.
    switch (timeUnit)
    {
    case kAudioKitTimePCM:
        *value = unsigned(frames);
        return kAudioKitOK;
    case kAudioKitTimeMS:
        *value = unsigned(frames * 1000.0 / double(m_Frequency));
        return kAudioKitOK;
    case kAudioKitTimeRawBytes:
        *value = unsigned(size_t(frames) * size_t(m_Channels) * size_t(m_Bits / 8));
        return kAudioKitOK;
    default:
        return kAudioKitErrInvalidParameter;
    }
}

int AudioKitSound::GetLength(unsigned* length, unsigned timeUnit) const
{
    if (!length)
        return kAudioKitErrInvalidParameter;
    return FramesIn(double(m_Frames), timeUnit, length);
}

int AudioKitSound::SetUserData(void* userData)
{
    // Kept as a bare pointer: Release does not free what it points to.
    m_UserData = userData;
    return kAudioKitOK;
}

int AudioKitSound::GetUserData(void** userData) const
{
    if (!userData)
        return kAudioKitErrInvalidParameter;
    *userData = m_UserData;
    return kAudioKitOK;
}
