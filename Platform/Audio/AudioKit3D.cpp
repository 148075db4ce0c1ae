// Platform/Audio/AudioKit3D.cpp
// The 3-D maths of one channel: distance rolloff (or the system's rolloff callback), the cone, the pan
// with its spread, and the Doppler pitch, from the channel's and the listener's attributes.
#include "Platform/Audio/AudioKitInternal.h"
#include "Runtime/Math/FloatConversion.h"

#include <algorithm>
#include <cmath>

// The 3-D gain, pan and Doppler pitch of one channel. Runs on the caller's (main) thread; the
// rolloff callback may read the channel's user data back through the kit.
void AudioKitSystemState::Recompute3D(uint32_t index)
{
    AudioKitChannelSlot& slot = slots[index];
    if (!slot.inUse || !(slot.mode & kAudioKit3D))
    {
        slot.gain3D = 1.0f;
        slot.pan3D = 0.0f;
        slot.dopplerPitch = 1.0f;
        return;
    }
    AudioKitVector d{slot.position3D.x - listenerPosition.x, slot.position3D.y - listenerPosition.y,
                     slot.position3D.z - listenerPosition.z};
    float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);

    float gain = 1.0f;
    if ((slot.mode & kAudioKit3DCustomRolloff) && rolloffCallback)
        gain = rolloffCallback(HandleOf(index), distance);
    else
    {
        float clamped = std::clamp(distance, slot.minDistance, std::max(slot.minDistance, slot.maxDistance));
        float denominator = slot.minDistance + rolloffScale * (clamped - slot.minDistance);
        gain = denominator > 0.0f ? slot.minDistance / denominator : 1.0f;
    }
    if (!slots[index].inUse) // the callback stopped it
        return;
    gain = std::isnan(gain) ? 0.0f : std::clamp(gain, 0.0f, 1.0f);

    // Cone: full volume inside the inner angle, the outside volume beyond the outer one.
    AudioKitVector o = slot.coneOrientation;
    float oLength = std::sqrt(o.x * o.x + o.y * o.y + o.z * o.z);
    if (oLength > 1e-6f && distance > 1e-6f && slot.coneInside < 360.0f)
    {
        float cosAngle = -(o.x * d.x + o.y * d.y + o.z * d.z) / (oLength * distance);
        float angle = 2.0f * std::acos(std::clamp(cosAngle, -1.0f, 1.0f)) * 180.0f / kPI;
        float cone = 1.0f;
        if (angle > slot.coneOutside)
            cone = slot.coneOutsideVolume;
        else if (angle > slot.coneInside)
        {
            float t = (angle - slot.coneInside) / std::max(slot.coneOutside - slot.coneInside, 1e-6f);
            cone = 1.0f + t * (slot.coneOutsideVolume - 1.0f);
        }
        gain *= cone;
    }
    slot.gain3D = gain;

    // Pan: the side of the listener the source lies on; a spread arc pulls it towards the middle
    // (half a circle) and mirrors it beyond.
    float pan = 0.0f;
    AudioKitVector f = listenerForward, u = listenerUp;
    AudioKitVector right{u.y * f.z - u.z * f.y, u.z * f.x - u.x * f.z, u.x * f.y - u.y * f.x};
    float rightLength = std::sqrt(right.x * right.x + right.y * right.y + right.z * right.z);
    if (distance > 1e-6f && rightLength > 1e-6f)
        pan = (d.x * right.x + d.y * right.y + d.z * right.z) / (distance * rightLength);
    pan *= std::cos(slot.spread * 0.5f * kPI / 180.0f);
    slot.pan3D = std::clamp(pan, -1.0f, 1.0f);

    // Doppler: f' = f (c - DF vls) / (c - DF vss), velocities along the source-to-listener line.
    float factor = dopplerScale * slot.dopplerLevel;
    float c = 340.0f * distanceFactor;
    slot.dopplerPitch = 1.0f;
    if (factor > 0.0f && distance > 1e-6f && c > 0.0f)
    {
        AudioKitVector sl{-d.x / distance, -d.y / distance, -d.z / distance};
        float vls = listenerVelocity.x * sl.x + listenerVelocity.y * sl.y + listenerVelocity.z * sl.z;
        float vss = slot.velocity3D.x * sl.x + slot.velocity3D.y * sl.y + slot.velocity3D.z * sl.z;
        float limit = c / factor * 0.99f;
        vls = std::clamp(vls, -limit, limit);
        vss = std::clamp(vss, -limit, limit);
        float pitch = (c - factor * vls) / (c - factor * vss);
        if (std::isfinite(pitch) && pitch > 0.0f)
            slot.dopplerPitch = pitch;
    }
}
