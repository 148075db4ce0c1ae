// libFuzzer target for the movie kit (Platform/Movie, FFmpeg's demuxers and decoders behind it): each
// input is a movie held in memory, opened as a download's bytes are and played for a bounded number of
// steps of a tenth of a second, the picture advanced and the sound decoded a little ahead as the
// player's full-screen movie does. Byte 0 chooses: bit 0 the sound is ignored, bits 1-2 the sound
// format asked for (kSoundFormats), bit 3 the picture handed out at another size; the rest is the
// movie. Nothing may crash, read out of bounds or hit undefined behaviour; a picture handed out has
// the size asked for and every byte of it is read; sound comes in whole frames of the channels asked
// for; and once the movie is at its end it stays there.
#include "Platform/Movie/MovieDecoder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
const MovieSoundFormat kSoundFormats[] = {{22050, 1}, {44100, 2}, {8000, 1}, {48000, 6}};
// Steps per input: a second and a half, past the seed clips' end and their one-second allowance.
constexpr int kSteps = 15;
constexpr double kStep = 0.1;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const MovieSoundFormat sound = kSoundFormats[(mode >> 1) & 3];
    std::string error;
    std::unique_ptr<MovieDecoder> movie =
        MovieDecoder::OpenBytes(std::vector<uint8_t>(data + 1, data + size), sound, &error);
    if (!movie)
    {
        if (error.empty())
            std::abort(); // a refusal says why
        return 0;
    }
    if (!movie->HasPicture() && !movie->HasSound())
        std::abort();
    if (movie->HasPicture() && (movie->GetWidth() <= 0 || movie->GetWidth() > kMaxMovieSide ||
                                movie->GetHeight() <= 0 || movie->GetHeight() > kMaxMovieSide))
        std::abort();
    if (mode & 1)
        movie->IgnoreSound();
    // The size the picture is handed out at: the stored one, or another one asked for (within the limit).
    int width = movie->GetWidth(), height = movie->GetHeight();
    if (mode & 8)
    {
        width = std::min(width / 2 + 1, kMaxMovieSide);
        height = std::min(height + 3, kMaxMovieSide);
        movie->SetPictureSize(width, height);
    }

    std::vector<int16_t> samples;
    bool ended = false;
    unsigned checksum = 0;
    for (int step = 0; step < kSteps; ++step)
    {
        const double seconds = step * kStep;
        if (ended && !movie->IsAtEnd(seconds))
            std::abort();
        ended = movie->IsAtEnd(seconds);
        movie->AdvancePicture(seconds);
        if (const uint8_t* picture = movie->GetPicture())
        {
            if (movie->GetPictureWidth() != width || movie->GetPictureHeight() != height)
                std::abort();
            const size_t bytes = size_t(movie->GetPictureWidth()) * size_t(movie->GetPictureHeight()) * 4;
            for (size_t i = 0; i < bytes; i += 61)
                checksum += picture[i];
            checksum += picture[bytes - 1];
        }
        const size_t before = samples.size();
        movie->DecodeSound(seconds + 0.2, samples);
        if ((samples.size() - before) % size_t(sound.channels) != 0)
            std::abort();
        if ((mode & 1) && samples.size() != 0)
            std::abort(); // ignored sound is never decoded
    }
    // Keeps the reads of the picture from being optimized away.
    volatile unsigned sink = checksum;
    (void)sink;
    return 0;
}
