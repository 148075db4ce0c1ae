// Runtime/Audio/ReverbPresets.h
// The 27 environment reverb presets the reverb filter and the reverb zone share, in the kit's
// reverb-record layout. Index i is the preset number; 27 and above mean the user setting (no record).
#pragma once
#include "Platform/Audio/AudioKit.h"

constexpr int kReverbPresetCount = 27;
constexpr int kReverbPresetUser = 27;

// The record of preset `index` (0..26); callers check the range first.
const AudioKitReverbProperties& GetReverbPreset(int index);
inline bool IsReverbPreset(int index)
{
    return index >= 0 && index < kReverbPresetCount;
}
