// libFuzzer target for the audio kit's decoders (WAV, AIFF and raw PCM by our own readers, MPEG audio
// by mpg123, Ogg Vorbis by vorbisfile, tracker modules by libxmp), called as a sound is created from
// memory. The input's first byte chooses the suggested sound type, the second describes raw PCM
// (channels - 1 in the low three bits, the format - 1 above them); the rest are the sound's bytes,
// copied into a heap block of exactly their size so that any read past them is caught. No input may
// crash, read out of bounds, leak or hit undefined behaviour; a decoded sound holds whole frames at a
// usable rate and only finite samples (one not-a-number would silence every voice mixed with it).
#include "Platform/Audio/AudioDecoder.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
const int kSuggestedTypes[] = {kAudioKitTypeUnknown,    kAudioKitTypeWAV,       kAudioKitTypeAIFF,
                               kAudioKitTypeMPEG,       kAudioKitTypeOggVorbis, kAudioKitTypeMOD,
                               kAudioKitTypeXM,         kAudioKitTypeIT,        kAudioKitTypeS3M,
                               kAudioKitTypeAudioQueue, kAudioKitTypeRaw};
constexpr size_t kHeaderSize = 2;
constexpr int kRawFrequency = 8000;

// Left out of the coverage instrumentation (fuzz/uninstrumented.txt): a long module's millions of
// samples each paid comparison callbacks here, most of the fuzzer's time, and teach it nothing. Not
// inlined, or its loop would be instrumented as part of its caller.
__attribute__((noinline)) bool AllFinite(const float* samples, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (!std::isfinite(samples[i]))
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHeaderSize)
        return 0;
    const int suggestedType =
        kSuggestedTypes[data[0] % (sizeof(kSuggestedTypes) / sizeof(kSuggestedTypes[0]))];
    AudioRawDescription raw;
    raw.channels = 1 + (data[1] & 7);
    raw.format = kAudioKitFormatPCM8 + (data[1] >> 3) % 5;
    raw.frequency = kRawFrequency;

    const size_t soundSize = size - kHeaderSize;
    std::unique_ptr<uint8_t[]> sound(new uint8_t[soundSize == 0 ? 1 : soundSize]);
    if (soundSize != 0)
        std::memcpy(sound.get(), data + kHeaderSize, soundSize);

    AudioDecodedSound decoded;
    if (DecodeAudio(soundSize == 0 ? nullptr : sound.get(), soundSize, suggestedType, raw, false, &decoded) !=
        kAudioKitOK)
        return 0;
    if (decoded.channels <= 0 || !(decoded.frequency > 0.0f) ||
        decoded.samples.size() != decoded.frames * size_t(decoded.channels))
        std::abort();
    if (!AllFinite(decoded.samples.data(), decoded.samples.size()))
        std::abort();
    return 0;
}
