// Platform/Audio/AudioDecoder.h
// Turns encoded sound bytes into interleaved float frames: WAV, AIFF and raw PCM by our own
// readers, MPEG audio by mpg123, Ogg Vorbis by libvorbisfile and tracker modules by libxmp.
// Every reader checks each chunk size against the bytes left; truncated or inconsistent bytes
// fail with kAudioKitErrFileBad, bytes no reader recognises with kAudioKitErrFormat.
// Safe to call from any thread.
#pragma once

#include "Platform/Audio/AudioKit.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct AudioDecodedSound
{
    int type = kAudioKitTypeUnknown;   // the format that was recognised
    int format = kAudioKitFormatPCM16; // the source's sample format
    int bits = 16;
    int channels = 0;
    float frequency = 0.0f;
    size_t frames = 0;
    std::vector<float> samples; // frames x channels, -1..1
};

// Raw PCM as described by its creator.
struct AudioRawDescription
{
    int channels = 0;
    int frequency = 0;
    int format = kAudioKitFormatNone;
};

// Decodes `size` bytes. `suggestedType` is tried first; other recognisable formats follow.
// `raw` describes headerless PCM (used when the suggested type is raw or `forceRaw` is set).
int DecodeAudio(const uint8_t* data, size_t size, int suggestedType, const AudioRawDescription& raw,
                bool forceRaw, AudioDecodedSound* out);

// Converts `frames` x `channels` samples of a PCM format to floats (appended to `out`).
bool ConvertPCMToFloat(const uint8_t* data, size_t frames, int channels, int format, bool bigEndian,
                       std::vector<float>* out);
