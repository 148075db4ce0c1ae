// Platform/Audio/AudioKitReverb.cpp
// 3-D reverbs: their clamped properties and placement, and the zone reverb the listener hears (the
// strongest active reverb around it).
#include "Platform/Audio/AudioKitInternal.h"

#include <algorithm>
#include <cmath>
#include <memory>

using Lock = std::lock_guard<std::recursive_mutex>;

// The strongest active 3-D reverb around the listener: full inside its minimum distance, fading
// to nothing at its maximum.
void AudioKitSystemState::UpdateZoneReverb()
{
    // This pointer stays null when no active reverb reaches the listener, and the early return
    // below relies on that.
    const AudioKitReverb* strongest = nullptr;
    float best = 0.0f;
    for (const AudioKitReverb* reverb : reverbs)
    {
        // A negative environment takes a reverb out of the running just as clearing its active
        // flag does.
        if (!reverb->m_Active || reverb->m_Properties.environment < 0)
            continue;
        float dx = listenerPosition.x - reverb->m_Position.x, dy = listenerPosition.y - reverb->m_Position.y,
              dz = listenerPosition.z - reverb->m_Position.z;
        float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        float weight = 0.0f;
        // The weight falls linearly between the two distances: with a minimum of 10 and a maximum
        // of 30, a listener 15 away gets (30 - 15) / (30 - 10) = 0.75. The division is reached
        // only when the distance lies strictly between the two, so the divisor is never zero.
        if (distance <= reverb->m_MinDistance)
            weight = 1.0f;
        else if (distance < reverb->m_MaxDistance)
            weight = (reverb->m_MaxDistance - distance) / (reverb->m_MaxDistance - reverb->m_MinDistance);
        // The strict comparison means a weight of 0 never selects a reverb, and on a tie the one
        // earlier in the list wins.
        if (weight > best)
        {
            best = weight;
            strongest = reverb;
        }
    }
    // Stored before the early return, so the weight drops to 0 once the listener leaves every
    // reverb; the core and its last settings stay as they were.
    zoneWeight = best;
    if (!strongest)
        return;
    // The core is built when a reverb is first heard and then reused. Init discards it, so the
    // next one is built with the sample rate set by then.
    if (!zoneReverb)
        zoneReverb = std::make_unique<AudioKitReverbCore>(float(sampleRate));
    const AudioKitReverbProperties& p = strongest->m_Properties;
    AudioKitReverbCore::Settings s;
    s.room = float(p.room);
    s.roomHF = float(p.roomHF);
    s.roomLF = float(p.roomLF);
    s.decayTime = p.decayTime;
    s.decayHFRatio = p.decayHFRatio;
    s.reflections = float(p.reflections);
    s.reflectionsDelay = std::clamp(p.reflectionsDelay, 0.0f, 0.3f);
    s.reverb = float(p.reverb);
    s.reverbDelay = std::clamp(p.reverbDelay, 0.0f, 0.1f);
    s.diffusion = p.diffusion;
    s.density = p.density;
    s.hfReference = std::clamp(p.hfReference, 20.0f, 20000.0f);
    s.lfReference = std::clamp(p.lfReference, 20.0f, 1000.0f);
    zoneReverb->Configure(s);
    zoneRinging = true;
}

int AudioKitReverb::Release()
{
    AudioKitSystemState& s = *m_System->m_Impl;
    {
        Lock guard(s.lock);
        // Leaving the list under the lock keeps UpdateZoneReverb from meeting this object once it
        // is deleted. The zone core holds copied settings, not a pointer to this reverb.
        s.reverbs.erase(std::remove(s.reverbs.begin(), s.reverbs.end(), this), s.reverbs.end());
    }
    delete this;
    return kAudioKitOK;
}

int AudioKitReverb::SetProperties(const AudioKitReverbProperties* properties)
{
    if (!properties)
        return kAudioKitErrInvalidParameter;
    const AudioKitReverbProperties& p = *properties;
    // std::clamp hands a NaN straight through, because both of its comparisons are false, so NaN
    // has to be refused first. Infinities simply end up at a limit.
    for (float value : {p.decayTime, p.decayHFRatio, p.reflectionsDelay, p.reverbDelay, p.hfReference,
                        p.lfReference, p.diffusion, p.density})
        if (std::isnan(value))
            return kAudioKitErrInvalidParameter;
    AudioKitReverbProperties clamped = p;
    // Values out of range are pulled to the nearest limit, not refused: a room of 500 becomes 0.
    // The environment is copied unchanged.
    clamped.room = std::clamp(p.room, -10000, 0);
    clamped.roomHF = std::clamp(p.roomHF, -10000, 0);
    clamped.roomLF = std::clamp(p.roomLF, -10000, 0);
    clamped.decayTime = std::clamp(p.decayTime, 0.1f, 20.0f);
    clamped.decayHFRatio = std::clamp(p.decayHFRatio, 0.1f, 2.0f);
    clamped.reflections = std::clamp(p.reflections, -10000, 1000);
    clamped.reflectionsDelay = std::clamp(p.reflectionsDelay, 0.0f, 0.3f);
    clamped.reverb = std::clamp(p.reverb, -10000, 2000);
    clamped.reverbDelay = std::clamp(p.reverbDelay, 0.0f, 0.1f);
    clamped.hfReference = std::clamp(p.hfReference, 20.0f, 20000.0f);
    clamped.lfReference = std::clamp(p.lfReference, 20.0f, 1000.0f);
    clamped.diffusion = std::clamp(p.diffusion, 0.0f, 100.0f);
    clamped.density = std::clamp(p.density, 0.0f, 100.0f);
    // The checks and clamping work on a local copy, so a refused call leaves the old properties
    // whole and the lock covers just the assignment.
    Lock guard(m_System->m_Impl->lock);
    m_Properties = clamped;
    return kAudioKitOK;
}

int AudioKitReverb::GetProperties(AudioKitReverbProperties* properties) const
{
    if (!properties)
        return kAudioKitErrInvalidParameter;
    // Returns the clamped values, which may differ from those passed to SetProperties.
    Lock guard(m_System->m_Impl->lock);
    *properties = m_Properties;
    return kAudioKitOK;
}

int AudioKitReverb::Set3DAttributes(const AudioKitVector* position, float minDistance, float maxDistance)
{
    if ((position && !AudioKitIsFiniteVector(*position)) || std::isnan(minDistance) ||
        std::isnan(maxDistance))
        return kAudioKitErrInvalidParameter;
    Lock guard(m_System->m_Impl->lock);
    if (position)
        m_Position = *position;
    // Keeps 0 <= minimum <= maximum, which the fade in UpdateZoneReverb needs: (10, 4) is stored
    // as (10, 10), full up to 10 and silent beyond.
    m_MinDistance = std::max(minDistance, 0.0f);
    m_MaxDistance = std::max(maxDistance, m_MinDistance);
    return kAudioKitOK;
}

int AudioKitReverb::Get3DAttributes(AudioKitVector* position, float* minDistance, float* maxDistance) const
{
    Lock guard(m_System->m_Impl->lock);
    if (position)
        *position = m_Position;
    if (minDistance)
        *minDistance = m_MinDistance;
    if (maxDistance)
        *maxDistance = m_MaxDistance;
    return kAudioKitOK;
}

int AudioKitReverb::SetActive(bool active)
{
    Lock guard(m_System->m_Impl->lock);
    // Takes effect when UpdateZoneReverb next picks the strongest reverb.
    m_Active = active;
    return kAudioKitOK;
}

int AudioKitReverb::GetActive(bool* active) const
{
    if (!active)
        return kAudioKitErrInvalidParameter;
    Lock guard(m_System->m_Impl->lock);
    *active = m_Active;
    return kAudioKitOK;
}
