// tests/Audio/WavBytes.h
// The bytes of a mono 16-bit WAV file at 44100 Hz holding the sum of sines (frequency, amplitude),
// `seconds` long: test sounds made in memory, for clips that SetAudioData loads.
#pragma once
#include "Runtime/BaseClasses/ObjectDefines.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

inline std::vector<UInt8> MakeWav(std::initializer_list<std::pair<double, double>> tones, double seconds)
{
    constexpr uint32_t kWavRate = 44100;
    const uint32_t frames = uint32_t(seconds * kWavRate);
    std::vector<UInt8> out;
    auto append16 = [&out](uint32_t v)
    {
        out.push_back(UInt8(v & 0xFF));
        out.push_back(UInt8((v >> 8) & 0xFF));
    };
    auto append32 = [&append16](uint32_t v)
    {
        append16(v & 0xFFFF);
        append16(v >> 16);
    };
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    append32(36 + frames * 2);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    append32(16);
    append16(1); // PCM
    append16(1); // mono
    append32(kWavRate);
    append32(kWavRate * 2);
    append16(2);
    append16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    append32(frames * 2);
    for (uint32_t i = 0; i < frames; ++i)
    {
        double value = 0.0;
        for (const auto& [frequency, amplitude] : tones)
            value += amplitude * std::sin(2.0 * M_PI * frequency * double(i) / kWavRate);
        append16(uint16_t(int16_t(std::lround(std::clamp(value, -1.0, 1.0) * 32767.0))));
    }
    return out;
}
