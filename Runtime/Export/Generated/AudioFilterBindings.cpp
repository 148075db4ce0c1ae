// Native bodies of the filters' and the reverb zone's internal calls (their .bindings tables). Filter
// setters store the value and apply every parameter at once; zone setters store, verify and apply.
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

#include <algorithm>

namespace
{
// The echo delay is kept in whole milliseconds: truncated toward zero, negative and NaN giving 0.
UInt32 WholeMilliseconds(float value)
{
    if (!(value > 0.0f))
        return 0;
    return value >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<UInt32>(value);
}
} // namespace

// ---- AudioLowPassFilter ----

float AudioLowPassFilter_GetCutoffFrequency(Reference<AudioLowPassFilter> self)
{
    return self.GetReference().GetCutoffFrequency();
}

void AudioLowPassFilter_SetCutoffFrequency(Reference<AudioLowPassFilter> self, float value)
{
    self.GetReference().SetCutoffFrequency(value);
}

float AudioLowPassFilter_GetLowpassResonanceQ(Reference<AudioLowPassFilter> self)
{
    return self.GetReference().GetLowpassResonanceQ();
}

void AudioLowPassFilter_SetLowpassResonanceQ(Reference<AudioLowPassFilter> self, float value)
{
    self.GetReference().SetLowpassResonanceQ(value);
}

// ---- AudioHighPassFilter ----

float AudioHighPassFilter_GetCutoffFrequency(Reference<AudioHighPassFilter> self)
{
    return self.GetReference().GetCutoffFrequency();
}

void AudioHighPassFilter_SetCutoffFrequency(Reference<AudioHighPassFilter> self, float value)
{
    self.GetReference().SetCutoffFrequency(value);
}

float AudioHighPassFilter_GetHighpassResonanceQ(Reference<AudioHighPassFilter> self)
{
    return self.GetReference().GetHighpassResonanceQ();
}

void AudioHighPassFilter_SetHighpassResonanceQ(Reference<AudioHighPassFilter> self, float value)
{
    self.GetReference().SetHighpassResonanceQ(value);
}

// ---- AudioDistortionFilter ----

float AudioDistortionFilter_GetDistortionLevel(Reference<AudioDistortionFilter> self)
{
    return self.GetReference().GetDistortionLevel();
}

void AudioDistortionFilter_SetDistortionLevel(Reference<AudioDistortionFilter> self, float value)
{
    self.GetReference().SetDistortionLevel(value);
}

// ---- AudioEchoFilter ----

float AudioEchoFilter_GetDelay(Reference<AudioEchoFilter> self)
{
    return static_cast<float>(self.GetReference().GetDelay());
}

void AudioEchoFilter_SetDelay(Reference<AudioEchoFilter> self, float value)
{
    self.GetReference().SetDelay(WholeMilliseconds(value));
}

float AudioEchoFilter_GetDecayRatio(Reference<AudioEchoFilter> self)
{
    return self.GetReference().GetDecayRatio();
}

void AudioEchoFilter_SetDecayRatio(Reference<AudioEchoFilter> self, float value)
{
    self.GetReference().SetDecayRatio(value);
}

float AudioEchoFilter_GetDryMix(Reference<AudioEchoFilter> self)
{
    return self.GetReference().GetDryMix();
}

void AudioEchoFilter_SetDryMix(Reference<AudioEchoFilter> self, float value)
{
    self.GetReference().SetDryMix(value);
}

float AudioEchoFilter_GetWetMix(Reference<AudioEchoFilter> self)
{
    return self.GetReference().GetWetMix();
}

void AudioEchoFilter_SetWetMix(Reference<AudioEchoFilter> self, float value)
{
    self.GetReference().SetWetMix(value);
}

// ---- AudioChorusFilter ----

float AudioChorusFilter_GetDryMix(Reference<AudioChorusFilter> self)
{
    return self.GetReference().Get(AudioChorusFilter::kDryMix);
}

void AudioChorusFilter_SetDryMix(Reference<AudioChorusFilter> self, float value)
{
    self.GetReference().Set(AudioChorusFilter::kDryMix, value);
}

float AudioChorusFilter_GetWetMix1(Reference<AudioChorusFilter> self)
{
    return self.GetReference().Get(AudioChorusFilter::kWetMix1);
}

void AudioChorusFilter_SetWetMix1(Reference<AudioChorusFilter> self, float value)
{
    self.GetReference().Set(AudioChorusFilter::kWetMix1, value);
}

float AudioChorusFilter_GetWetMix2(Reference<AudioChorusFilter> self)
{
    return self.GetReference().Get(AudioChorusFilter::kWetMix2);
}

void AudioChorusFilter_SetWetMix2(Reference<AudioChorusFilter> self, float value)
{
    self.GetReference().Set(AudioChorusFilter::kWetMix2, value);
}

float AudioChorusFilter_GetWetMix3(Reference<AudioChorusFilter> self)
{
    return self.GetReference().Get(AudioChorusFilter::kWetMix3);
}

void AudioChorusFilter_SetWetMix3(Reference<AudioChorusFilter> self, float value)
{
    self.GetReference().Set(AudioChorusFilter::kWetMix3, value);
}

float AudioChorusFilter_GetDelay(Reference<AudioChorusFilter> self)
{
    return self.GetReference().Get(AudioChorusFilter::kDelay);
}

void AudioChorusFilter_SetDelay(Reference<AudioChorusFilter> self, float value)
{
    self.GetReference().Set(AudioChorusFilter::kDelay, value);
}

float AudioChorusFilter_GetRate(Reference<AudioChorusFilter> self)
{
    return self.GetReference().Get(AudioChorusFilter::kRate);
}

void AudioChorusFilter_SetRate(Reference<AudioChorusFilter> self, float value)
{
    self.GetReference().Set(AudioChorusFilter::kRate, value);
}

float AudioChorusFilter_GetDepth(Reference<AudioChorusFilter> self)
{
    return self.GetReference().Get(AudioChorusFilter::kDepth);
}

void AudioChorusFilter_SetDepth(Reference<AudioChorusFilter> self, float value)
{
    self.GetReference().Set(AudioChorusFilter::kDepth, value);
}

float AudioChorusFilter_GetFeedBack(Reference<AudioChorusFilter> self)
{
    return self.GetReference().Get(AudioChorusFilter::kFeedback);
}

void AudioChorusFilter_SetFeedBack(Reference<AudioChorusFilter> self, float value)
{
    self.GetReference().Set(AudioChorusFilter::kFeedback, value);
}

// ---- AudioReverbFilter ----

float AudioReverbFilter_GetDryLevel(Reference<AudioReverbFilter> self)
{
    return self.GetReference().Get(AudioReverbFilter::kDryLevel);
}

void AudioReverbFilter_SetDryLevel(Reference<AudioReverbFilter> self, float value)
{
    self.GetReference().Set(AudioReverbFilter::kDryLevel, value);
}

float AudioReverbFilter_GetRoom(Reference<AudioReverbFilter> self)
{
    return self.GetReference().Get(AudioReverbFilter::kRoom);
}

void AudioReverbFilter_SetRoom(Reference<AudioReverbFilter> self, float value)
{
    self.GetReference().Set(AudioReverbFilter::kRoom, value);
}

float AudioReverbFilter_GetRoomHF(Reference<AudioReverbFilter> self)
{
    return self.GetReference().Get(AudioReverbFilter::kRoomHF);
}

void AudioReverbFilter_SetRoomHF(Reference<AudioReverbFilter> self, float value)
{
    self.GetReference().Set(AudioReverbFilter::kRoomHF, value);
}

float AudioReverbFilter_GetRoomRolloff(Reference<AudioReverbFilter> self)
{
    return self.GetReference().Get(AudioReverbFilter::kRoomRolloff);
}

void AudioReverbFilter_SetRoomRolloff(Reference<AudioReverbFilter> self, float value)
{
    self.GetReference().Set(AudioReverbFilter::kRoomRolloff, value);
}

float AudioReverbFilter_GetDecayTime(Reference<AudioReverbFilter> self)
{
    return self.GetReference().Get(AudioReverbFilter::kDecayTime);
}

void AudioReverbFilter_SetDecayTime(Reference<AudioReverbFilter> self, float value)
{
    self.GetReference().Set(AudioReverbFilter::kDecayTime, value);
}

float AudioReverbFilter_GetDecayHFRatio(Reference<AudioReverbFilter> self)
{
    return self.GetReference().Get(AudioReverbFilter::kDecayHFRatio);
}

void AudioReverbFilter_SetDecayHFRatio(Reference<AudioReverbFilter> self, float value)
{
    self.GetReference().Set(AudioReverbFilter::kDecayHFRatio, value);
}

float AudioReverbFilter_GetReflectionsLevel(Reference<AudioReverbFilter> self)
{
    return self.GetReference().Get(AudioReverbFilter::kReflectionsLevel);
}

void AudioReverbFilter_SetReflectionsLevel(Reference<AudioReverbFilter> self, float value)
{
    self.GetReference().Set(AudioReverbFilter::kReflectionsLevel, value);
}

float AudioReverbFilter_GetReflectionsDelay(Reference<AudioReverbFilter> self)
{
    return self.GetReference().Get(AudioReverbFilter::kReflectionsDelay);
}

void AudioReverbFilter_SetReflectionsDelay(Reference<AudioReverbFilter> self, float value)
{
    self.GetReference().Set(AudioReverbFilter::kReflectionsDelay, value);
}

float AudioReverbFilter_GetReverbLevel(Reference<AudioReverbFilter> self)
{
    return self.GetReference().Get(AudioReverbFilter::kReverbLevel);
}

void AudioReverbFilter_SetReverbLevel(Reference<AudioReverbFilter> self, float value)
{
    self.GetReference().Set(AudioReverbFilter::kReverbLevel, value);
}

float AudioReverbFilter_GetReverbDelay(Reference<AudioReverbFilter> self)
{
    return self.GetReference().Get(AudioReverbFilter::kReverbDelay);
}

void AudioReverbFilter_SetReverbDelay(Reference<AudioReverbFilter> self, float value)
{
    self.GetReference().Set(AudioReverbFilter::kReverbDelay, value);
}

float AudioReverbFilter_GetDiffusion(Reference<AudioReverbFilter> self)
{
    return self.GetReference().Get(AudioReverbFilter::kDiffusion);
}

void AudioReverbFilter_SetDiffusion(Reference<AudioReverbFilter> self, float value)
{
    self.GetReference().Set(AudioReverbFilter::kDiffusion, value);
}

float AudioReverbFilter_GetDensity(Reference<AudioReverbFilter> self)
{
    return self.GetReference().Get(AudioReverbFilter::kDensity);
}

void AudioReverbFilter_SetDensity(Reference<AudioReverbFilter> self, float value)
{
    self.GetReference().Set(AudioReverbFilter::kDensity, value);
}

float AudioReverbFilter_GetHFReference(Reference<AudioReverbFilter> self)
{
    return self.GetReference().Get(AudioReverbFilter::kHFReference);
}

void AudioReverbFilter_SetHFReference(Reference<AudioReverbFilter> self, float value)
{
    self.GetReference().Set(AudioReverbFilter::kHFReference, value);
}

float AudioReverbFilter_GetRoomLF(Reference<AudioReverbFilter> self)
{
    return self.GetReference().Get(AudioReverbFilter::kRoomLF);
}

void AudioReverbFilter_SetRoomLF(Reference<AudioReverbFilter> self, float value)
{
    self.GetReference().Set(AudioReverbFilter::kRoomLF, value);
}

float AudioReverbFilter_GetLFReference(Reference<AudioReverbFilter> self)
{
    return self.GetReference().Get(AudioReverbFilter::kLFReference);
}

void AudioReverbFilter_SetLFReference(Reference<AudioReverbFilter> self, float value)
{
    self.GetReference().Set(AudioReverbFilter::kLFReference, value);
}

SInt32 AudioReverbFilter_GetReverbPreset(Reference<AudioReverbFilter> self)
{
    return self.GetReference().GetReverbPreset();
}

void AudioReverbFilter_SetReverbPreset(Reference<AudioReverbFilter> self, SInt32 value)
{
    self.GetReference().SetReverbPreset(value);
}

// ---- AudioReverbZone ----

float AudioReverbZone_GetMinDistance(Reference<AudioReverbZone> self)
{
    return self.GetReference().GetMinDistance();
}

void AudioReverbZone_SetMinDistance(Reference<AudioReverbZone> self, float value)
{
    self.GetReference().SetMinDistance(value);
}

float AudioReverbZone_GetMaxDistance(Reference<AudioReverbZone> self)
{
    return self.GetReference().GetMaxDistance();
}

void AudioReverbZone_SetMaxDistance(Reference<AudioReverbZone> self, float value)
{
    self.GetReference().SetMaxDistance(value);
}

SInt32 AudioReverbZone_GetReverbPreset(Reference<AudioReverbZone> self)
{
    return self.GetReference().GetReverbPreset();
}

void AudioReverbZone_SetReverbPreset(Reference<AudioReverbZone> self, SInt32 value)
{
    self.GetReference().SetReverbPreset(value);
}

SInt32 AudioReverbZone_GetRoom(Reference<AudioReverbZone> self)
{
    return self.GetReference().GetRoom();
}

void AudioReverbZone_SetRoom(Reference<AudioReverbZone> self, SInt32 value)
{
    self.GetReference().SetRoom(value);
}

SInt32 AudioReverbZone_GetRoomHF(Reference<AudioReverbZone> self)
{
    return self.GetReference().GetRoomHF();
}

void AudioReverbZone_SetRoomHF(Reference<AudioReverbZone> self, SInt32 value)
{
    self.GetReference().SetRoomHF(value);
}

SInt32 AudioReverbZone_GetRoomLF(Reference<AudioReverbZone> self)
{
    return self.GetReference().GetRoomLF();
}

void AudioReverbZone_SetRoomLF(Reference<AudioReverbZone> self, SInt32 value)
{
    self.GetReference().SetRoomLF(value);
}

float AudioReverbZone_GetDecayTime(Reference<AudioReverbZone> self)
{
    return self.GetReference().GetDecayTime();
}

void AudioReverbZone_SetDecayTime(Reference<AudioReverbZone> self, float value)
{
    self.GetReference().SetDecayTime(value);
}

float AudioReverbZone_GetDecayHFRatio(Reference<AudioReverbZone> self)
{
    return self.GetReference().GetDecayHFRatio();
}

void AudioReverbZone_SetDecayHFRatio(Reference<AudioReverbZone> self, float value)
{
    self.GetReference().SetDecayHFRatio(value);
}

SInt32 AudioReverbZone_GetReflections(Reference<AudioReverbZone> self)
{
    return self.GetReference().GetReflections();
}

void AudioReverbZone_SetReflections(Reference<AudioReverbZone> self, SInt32 value)
{
    self.GetReference().SetReflections(value);
}

float AudioReverbZone_GetReflectionsDelay(Reference<AudioReverbZone> self)
{
    return self.GetReference().GetReflectionsDelay();
}

void AudioReverbZone_SetReflectionsDelay(Reference<AudioReverbZone> self, float value)
{
    self.GetReference().SetReflectionsDelay(value);
}

SInt32 AudioReverbZone_GetReverb(Reference<AudioReverbZone> self)
{
    return self.GetReference().GetReverb();
}

void AudioReverbZone_SetReverb(Reference<AudioReverbZone> self, SInt32 value)
{
    self.GetReference().SetReverb(value);
}

float AudioReverbZone_GetReverbDelay(Reference<AudioReverbZone> self)
{
    return self.GetReference().GetReverbDelay();
}

void AudioReverbZone_SetReverbDelay(Reference<AudioReverbZone> self, float value)
{
    self.GetReference().SetReverbDelay(value);
}

float AudioReverbZone_GetHFReference(Reference<AudioReverbZone> self)
{
    return self.GetReference().GetHFReference();
}

void AudioReverbZone_SetHFReference(Reference<AudioReverbZone> self, float value)
{
    self.GetReference().SetHFReference(value);
}

float AudioReverbZone_GetLFReference(Reference<AudioReverbZone> self)
{
    return self.GetReference().GetLFReference();
}

void AudioReverbZone_SetLFReference(Reference<AudioReverbZone> self, float value)
{
    self.GetReference().SetLFReference(value);
}

float AudioReverbZone_GetRoomRolloffFactor(Reference<AudioReverbZone> self)
{
    return self.GetReference().GetRoomRolloffFactor();
}

void AudioReverbZone_SetRoomRolloffFactor(Reference<AudioReverbZone> self, float value)
{
    self.GetReference().SetRoomRolloffFactor(value);
}

float AudioReverbZone_GetDiffusion(Reference<AudioReverbZone> self)
{
    return self.GetReference().GetDiffusion();
}

void AudioReverbZone_SetDiffusion(Reference<AudioReverbZone> self, float value)
{
    self.GetReference().SetDiffusion(value);
}

float AudioReverbZone_GetDensity(Reference<AudioReverbZone> self)
{
    return self.GetReference().GetDensity();
}

void AudioReverbZone_SetDensity(Reference<AudioReverbZone> self, float value)
{
    self.GetReference().SetDensity(value);
}
