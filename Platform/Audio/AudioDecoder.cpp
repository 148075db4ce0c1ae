// Platform/Audio/AudioDecoder.cpp
#include "Platform/Audio/AudioDecoder.h"

#include <mpg123.h>
#include <vorbis/vorbisfile.h>
#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Tracker modules are rendered at this rate, stereo; a module that never ends is cut here.
constexpr int kModuleRate = 44100;
constexpr double kMaxModuleSeconds = 600.0;

uint32_t ReadLE32(const uint8_t* p)
{
    // The top byte is widened to unsigned before the shift, because a value of 0x80 or more
    // shifted by 24 would reach the sign bit of an int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint16_t ReadLE16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t ReadBE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
uint16_t ReadBE16(const uint8_t* p)
{
    return uint16_t((p[0] << 8) | p[1]);
}

// 0 marks a format without a fixed sample size. Callers divide by products of this value, so they
// must rule out 0 first, either directly or by taking the format from FormatForBits and refusing
// None.
int BytesPerSample(int format)
{
    switch (format)
    {
    case kAudioKitFormatPCM8:
        return 1;
    case kAudioKitFormatPCM16:
        return 2;
    case kAudioKitFormatPCM24:
        return 3;
    case kAudioKitFormatPCM32:
    case kAudioKitFormatPCMFloat:
        return 4;
    default:
        return 0;
    }
}

int FormatForBits(int bits, bool isFloat)
{
    // Floating-point sources are accepted at 32 bits only; 64-bit float gives None and the file is
    // refused.
    if (isFloat)
        return bits == 32 ? kAudioKitFormatPCMFloat : kAudioKitFormatNone;
    switch (bits)
    {
    case 8:
        return kAudioKitFormatPCM8;
    case 16:
        return kAudioKitFormatPCM16;
    case 24:
        return kAudioKitFormatPCM24;
    case 32:
        return kAudioKitFormatPCM32;
    default:
        return kAudioKitFormatNone;
    }
}

bool Matches(const uint8_t* data, size_t size, size_t offset, const char* tag)
{
    // The size test comes first, so a short input is a mismatch and not a read past its end. Tags
    // must be exactly four characters.
    return size >= offset + 4 && std::memcmp(data + offset, tag, 4) == 0;
}

// Last step of each decoder: fills in the description from samples already appended to out. The
// format is the one reported for the source; the samples themselves are floats whatever it says.
int Finish(AudioDecodedSound* out, int type, int format, int channels, float frequency)
{
    // Written as a negated comparison so that a NaN frequency is refused as well.
    if (channels <= 0 || !(frequency > 0.0f))
        return kAudioKitErrFileBad;
    out->type = type;
    out->format = format;
    out->bits = BytesPerSample(format) * 8;
    out->channels = channels;
    out->frequency = frequency;
    // Rounds down to whole frames and then trims the rest: 7 stereo samples give 3 frames, and the
    // vector shrinks to 6.
    out->frames = out->samples.size() / size_t(channels);
    out->samples.resize(out->frames * size_t(channels));
    return kAudioKitOK;
}

// ---- WAV ------------------------------------------------------------------------------------------
int DecodeWAV(const uint8_t* data, size_t size, AudioDecodedSound* out)
{
    if (!Matches(data, size, 0, "RIFF") || !Matches(data, size, 8, "WAVE"))
        return kAudioKitErrFormat;
    // Skips the 12-byte header. Its own size field is not consulted; the walk is bounded by the
    // bytes really present.
    size_t position = 12;
    int channels = 0, bits = 0, format = kAudioKitFormatNone;
    uint32_t rate = 0;
    bool haveFormat = false;
    while (position + 8 <= size)
    {
        const uint8_t* chunk = data + position;
        uint32_t chunkSize = ReadLE32(chunk + 4);
        size_t body = position + 8;
        // The loop condition guarantees body <= size, so the subtraction cannot wrap, whereas
        // adding an untrusted chunkSize to body could on a 32-bit size_t.
        if (chunkSize > size - body)
            return kAudioKitErrFileBad;
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            if (chunkSize < 16)
                return kAudioKitErrFileBad;
            uint16_t tag = ReadLE16(data + body);
            channels = ReadLE16(data + body + 2);
            rate = ReadLE32(data + body + 4);
            bits = ReadLE16(data + body + 14);
            if (tag == 0xFFFE && chunkSize >= 26)
                tag = ReadLE16(data + body + 24); // the sub-format of an extensible header
            // Tag 1 is integer PCM and tag 3 is IEEE float; compressed WAV variants end here.
            if (tag != 1 && tag != 3)
                return kAudioKitErrFormat;
            format = FormatForBits(bits, tag == 3);
            if (format == kAudioKitFormatNone || channels == 0 || rate == 0)
                return kAudioKitErrFormat;
            haveFormat = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            // The frame size comes from the format chunk, so that chunk has to precede the
            // samples. The first data chunk finishes the decode and later chunks are not read.
            if (!haveFormat)
                return kAudioKitErrFileBad;
            // Cannot be 0, since the format chunk was refused for an unknown format or no
            // channels. With 16-bit stereo it is 4, so a 10-byte chunk yields 2 frames and the
            // last 2 bytes are dropped.
            size_t frameBytes = size_t(BytesPerSample(format)) * channels;
            if (!ConvertPCMToFloat(data + body, chunkSize / frameBytes, channels, format, false,
                                   &out->samples))
                return kAudioKitErrFileBad;
            return Finish(out, kAudioKitTypeWAV, format, channels, float(rate));
        }
        // Chunks are padded to an even length without counting the pad byte: a size of 5 advances
        // by 6. Landing past the end merely ends the loop.
        position = body + chunkSize + (chunkSize & 1);
    }
    return kAudioKitErrFileBad;
}

// ---- AIFF -----------------------------------------------------------------------------------------
// The sample rate is an 80-bit IEEE extended float.
double ReadExtended(const uint8_t* p)
{
    int exponent = ((p[0] & 0x7F) << 8) | p[1];
    uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa = (mantissa << 8) | p[2 + i];
    if (exponent == 0 && mantissa == 0)
        return 0.0;
    // The mantissa carries its integer bit explicitly, hence the extra 63. For 44100 Hz the bytes
    // 40 0E AC 44 00... give exponent 16398 and a mantissa of 0xAC44 shifted left by 48; 16398 -
    // 16383 - 63 = -48 undoes that shift and leaves 44100.
    double value = std::ldexp(double(mantissa), exponent - 16383 - 63);
    return (p[0] & 0x80) ? -value : value;
}

int DecodeAIFF(const uint8_t* data, size_t size, AudioDecodedSound* out)
{
    if (!Matches(data, size, 0, "FORM") ||
        !(Matches(data, size, 8, "AIFF") || Matches(data, size, 8, "AIFC")))
        return kAudioKitErrFormat;
    bool isCompressedForm = Matches(data, size, 8, "AIFC");
    size_t position = 12;
    int channels = 0, bits = 0, format = kAudioKitFormatNone;
    uint32_t frames = 0;
    double rate = 0.0;
    bool littleEndian = false, haveCommon = false;
    // The walk only remembers where the samples are; they are converted after it, so the sound
    // chunk may come before the common chunk.
    const uint8_t* sound = nullptr;
    size_t soundBytes = 0;
    while (position + 8 <= size)
    {
        const uint8_t* chunk = data + position;
        uint32_t chunkSize = ReadBE32(chunk + 4);
        size_t body = position + 8;
        if (chunkSize > size - body)
            return kAudioKitErrFileBad;
        if (std::memcmp(chunk, "COMM", 4) == 0)
        {
            // The common fields take 2 + 4 + 2 + 10 = 18 bytes, and the compressed form adds a
            // 4-byte compression code that is read below.
            if (chunkSize < 18 || (isCompressedForm && chunkSize < 22))
                return kAudioKitErrFileBad;
            channels = ReadBE16(data + body);
            frames = ReadBE32(data + body + 2);
            bits = ReadBE16(data + body + 6);
            rate = ReadExtended(data + body + 8);
            bool isFloat = false;
            if (isCompressedForm)
            {
                const uint8_t* compression = data + body + 18;
                // "sowt" is plain PCM with its bytes in little-endian order; the other accepted
                // codes keep the big-endian order of AIFF.
                if (std::memcmp(compression, "sowt", 4) == 0)
                    littleEndian = true;
                else if (std::memcmp(compression, "fl32", 4) == 0 || std::memcmp(compression, "FL32", 4) == 0)
                    isFloat = true;
                else if (std::memcmp(compression, "NONE", 4) != 0)
                    return kAudioKitErrFormat;
            }
            format = FormatForBits(bits, isFloat);
            // The upper bound also catches infinity, which ReadExtended can return for a very
            // large exponent.
            if (format == kAudioKitFormatNone || channels == 0 || !(rate > 0.0 && rate < 1e7))
                return kAudioKitErrFormat;
            haveCommon = true;
        }
        else if (std::memcmp(chunk, "SSND", 4) == 0)
        {
            if (chunkSize < 8)
                return kAudioKitErrFileBad;
            // The offset is a gap between the 8-byte chunk header and the first sample. It is
            // compared with what remains after that header, which the size check above keeps from
            // wrapping.
            uint32_t offset = ReadBE32(data + body);
            if (offset > chunkSize - 8)
                return kAudioKitErrFileBad;
            sound = data + body + 8 + offset;
            soundBytes = chunkSize - 8 - offset;
        }
        position = body + chunkSize + (chunkSize & 1);
    }
    if (!haveCommon || !sound)
        return kAudioKitErrFileBad;
    size_t frameBytes = size_t(BytesPerSample(format)) * channels;
    size_t available = soundBytes / frameBytes;
    // The frame count of the common chunk decides the length. More sound bytes than it needs are
    // ignored; fewer mean a truncated file.
    if (frames > available)
        return kAudioKitErrFileBad;
    // 8-bit AIFF samples are signed, unlike WAV's.
    if (format == kAudioKitFormatPCM8)
    {
        // Reading the byte as signed maps 0x80 to -1.0, 0 to silence and 0x7F to about 0.992.
        // ConvertPCMToFloat expects unsigned 8-bit samples, so it cannot be used here.
        for (size_t i = 0; i < size_t(frames) * channels; ++i)
            out->samples.push_back(float(int8_t(sound[i])) / 128.0f);
    }
    else if (!ConvertPCMToFloat(sound, frames, channels, format, !littleEndian, &out->samples))
        return kAudioKitErrFileBad;
    return Finish(out, kAudioKitTypeAIFF, format, channels, float(rate));
}

// ---- MPEG audio (mpg123) --------------------------------------------------------------------------
bool LooksLikeMPEG(const uint8_t* data, size_t size)
{
    if (size >= 3 && std::memcmp(data, "ID3", 3) == 0)
        return true;
    // Without an ID3 tag, the 11 set bits of a frame sync are the only evidence: 0xFF followed by
    // a byte whose top three bits are set.
    return size >= 2 && data[0] == 0xFF && (data[1] & 0xE0) == 0xE0;
}

int DecodeMPEG(const uint8_t* data, size_t size, AudioDecodedSound* out)
{
    int error = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (!handle)
        return kAudioKitErrFormat;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Clears the accepted output formats and then allows each supported rate in mono and stereo as
    // 32-bit float only. The stream thus keeps its own rate and channel count, and the output
    // buffer can be read as floats.
    mpg123_format_none(handle);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    int result = kAudioKitErrFormat;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_open_feed(handle) == MPG123_OK)
    {
        // 32768 bytes are 8192 floats, a whole number of mono or stereo frames.
        std::vector<unsigned char> buffer(32768);
        const unsigned char* input = data;
        size_t inputSize = size;
        for (;;)
        {
            size_t done = 0;
            // The first call hands over the entire input; later calls pass none and only drain
            // what mpg123 has buffered.
            int status = mpg123_decode(handle, input, inputSize, buffer.data(), buffer.size(), &done);
            input = nullptr;
            inputSize = 0;
            // Rate and channels stay 0 until this status arrives, and the check after the loop
            // refuses a stream that never announced a format.
            if (status == MPG123_NEW_FORMAT)
                mpg123_getformat(handle, &rate, &channels, &encoding);
            const float* samples = reinterpret_cast<const float*>(buffer.data());
            // done counts bytes, not samples, and may be 0 when a new format is reported.
            out->samples.insert(out->samples.end(), samples, samples + done / sizeof(float));
            // Everything else ends the loop, whether the input is used up or an error occurred.
            // Samples decoded before that point are kept.
            if (status == MPG123_OK || status == MPG123_NEW_FORMAT)
                continue;
            break;
        }
        if (channels > 0 && rate > 0 && !out->samples.empty())
            result = Finish(out, kAudioKitTypeMPEG, kAudioKitFormatPCM16, channels, float(rate));
    }
    mpg123_delete(handle);
    return result;
}

// ---- Sample runs ----------------------------------------------------------------------------------
// Decoders append a whole buffer at once: one size change per buffer, then plain stores (a vector grown
// sample by sample paid a capacity check and a call for each sample). The fuzzers' coverage leaves
// these loops out (fuzz/uninstrumented.txt): they branch on nothing in the data (not inlined, so that
// their loops stay their own).
__attribute__((noinline)) void AppendSamples16(const int16_t* samples, size_t count, std::vector<float>& out)
{
    const size_t start = out.size();
    out.resize(start + count);
    float* target = out.data() + start;
    // Dividing by 32768 maps -32768 to exactly -1.0 and 32767 to just under 1.0.
    for (size_t i = 0; i < count; ++i)
        target[i] = float(samples[i]) / 32768.0f;
}

// Channel planes of `frames` samples each, interleaved frame by frame.
__attribute__((noinline)) void AppendInterleaved(float* const* planes, int channels, size_t frames,
                                                 std::vector<float>& out)
{
    const size_t start = out.size();
    out.resize(start + frames * size_t(channels));
    float* target = out.data() + start;
    // Sample f of channel c goes to f * channels + c. In stereo, frame 1 of the right channel
    // lands at 1 * 2 + 1 = 3, after L0, R0 and L1.
    for (int c = 0; c < channels; ++c)
        for (size_t f = 0; f < frames; ++f)
            target[f * size_t(channels) + size_t(c)] = planes[c][f];
}

// ---- Ogg Vorbis (vorbisfile over memory) ----------------------------------------------------------
struct MemoryFile
{
    const uint8_t* data;
    size_t size;
    // Stays within 0..size: reads advance it by no more than what is left and seeks outside the
    // range are refused. MemoryRead's subtraction depends on this.
    size_t position;
};

// Follows the contract of fread: copies what is left when less than the request remains, and
// returns whole elements, so 0 signals the end.
size_t MemoryRead(void* buffer, size_t elementSize, size_t count, void* source)
{
    MemoryFile* file = static_cast<MemoryFile*>(source);
    size_t wanted = elementSize * count;
    size_t n = std::min(wanted, file->size - file->position);
    std::memcpy(buffer, file->data + file->position, n);
    file->position += n;
    return elementSize ? n / elementSize : 0;
}

int MemorySeek(void* source, ogg_int64_t offset, int whence)
{
    MemoryFile* file = static_cast<MemoryFile*>(source);
    ogg_int64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? ogg_int64_t(file->position)
                                            : ogg_int64_t(file->size);
    ogg_int64_t target = base + offset;
    // A target equal to size is valid, because vorbisfile seeks to the end to learn the length of
    // the stream.
    if (target < 0 || target > ogg_int64_t(file->size))
        return -1;
    file->position = size_t(target);
    return 0;
}

long MemoryTell(void* source)
{
    return long(static_cast<MemoryFile*>(source)->position);
}

int DecodeVorbis(const uint8_t* data, size_t size, AudioDecodedSound* out)
{
    if (!Matches(data, size, 0, "OggS"))
        return kAudioKitErrFormat;
    MemoryFile file{data, size, 0};
    OggVorbis_File vorbis;
    // No close callback, as the bytes belong to the caller. Supplying seek and tell makes
    // vorbisfile treat the source as seekable.
    ov_callbacks callbacks{MemoryRead, MemorySeek, nullptr, MemoryTell};
    if (ov_open_callbacks(&file, &vorbis, nullptr, 0, callbacks) != 0)
        return kAudioKitErrFormat;
    vorbis_info* info = ov_info(&vorbis, -1);
    int channels = info ? info->channels : 0;
    float rate = info ? float(info->rate) : 0.0f;
    int section = 0;
    for (;;)
    {
        float** pcm = nullptr;
        long frames = ov_read_float(&vorbis, &pcm, 4096, &section);
        // A hole is a gap or damaged stretch that vorbisfile can skip, so reading goes on. Other
        // negative results and 0, the end of the stream, stop the loop.
        if (frames == OV_HOLE)
            continue;
        if (frames <= 0)
            break;
        vorbis_info* current = ov_info(&vorbis, section);
        if (!current || current->channels != channels)
            break; // a chained stream with another layout: keep what matches the first
        AppendInterleaved(pcm, channels, size_t(frames), out->samples);
    }
    // Runs before the empty check so that both outcomes free the decoder's state.
    ov_clear(&vorbis);
    if (out->samples.empty())
        return kAudioKitErrFileBad;
    return Finish(out, kAudioKitTypeOggVorbis, kAudioKitFormatPCM16, channels, rate);
}

// ---- Tracker modules (libxmp) ---------------------------------------------------------------------
int ModuleTypeFromName(const char* name)
{
    // Classifies by words in libxmp's description of the module. A null or unmatched description
    // counts as MOD, so this never fails.
    std::string type = name ? name : "";
    if (type.find("Impulse") != std::string::npos)
        return kAudioKitTypeIT;
    if (type.find("Scream Tracker 3") != std::string::npos)
        return kAudioKitTypeS3M;
    if (type.find("Fast Tracker") != std::string::npos || type.find("FastTracker") != std::string::npos)
        return kAudioKitTypeXM;
    return kAudioKitTypeMOD;
}

int DecodeModule(const uint8_t* data, size_t size, AudioDecodedSound* out)
{
    // The size is passed on as a long, which has 32 bits on some platforms; a larger value would
    // turn negative there.
    if (size > size_t(0x7FFFFFFF))
        return kAudioKitErrFormat;
    xmp_context context = xmp_create_context();
    if (!context)
        return kAudioKitErrFormat;
    if (xmp_load_module_from_memory(context, data, long(size)) != 0)
    {
        xmp_free_context(context);
        return kAudioKitErrFormat;
    }
    xmp_module_info info;
    xmp_get_module_info(context, &info);
    int type = ModuleTypeFromName(info.mod ? info.mod->type : nullptr);
    // Kept when the module loads but the player does not start or delivers no samples.
    int result = kAudioKitErrFileBad;
    // Format flags of 0 select signed 16-bit stereo, which the int16_t buffer and the channel
    // count of 2 below rely on.
    if (xmp_start_player(context, kModuleRate, 0) == 0)
    {
        std::vector<int16_t> buffer(4096);
        // 600 s x 44100 x 2 channels = 52,920,000 samples. The limit is tested before each buffer
        // of 4096, so a module that runs into it stops at 12,920 buffers, 320 samples over.
        size_t maxSamples = size_t(kMaxModuleSeconds * kModuleRate) * 2;
        // The player's own estimate of the length (its scan at load) sizes the samples once: a long
        // module grown sample by sample was copied again at every doubling and held up to twice its size.
        xmp_frame_info frame;
        xmp_get_frame_info(context, &frame);
        // total_time is in milliseconds: 90,000 becomes 90 s and reserves 7,938,000 samples plus
        // one buffer. The clamp keeps an odd estimate from reserving more than the limit allows.
        const double estimate = std::clamp(double(frame.total_time) / 1000.0, 0.0, kMaxModuleSeconds);
        out->samples.reserve(size_t(estimate * kModuleRate) * 2 + buffer.size());
        // The last argument of 1 ends playback once the module has looped back, so it is rendered
        // a single time.
        while (out->samples.size() < maxSamples &&
               xmp_play_buffer(context, buffer.data(), int(buffer.size() * sizeof(int16_t)), 1) == 0)
            AppendSamples16(buffer.data(), buffer.size(), out->samples);
        xmp_end_player(context);
        if (!out->samples.empty())
            result = Finish(out, type, kAudioKitFormatPCM16, 2, float(kModuleRate));
    }
    // Torn down in reverse order of set-up: player, module, context.
    xmp_release_module(context);
    xmp_free_context(context);
    return result;
}

int DecodeRaw(const uint8_t* data, size_t size, const AudioRawDescription& raw, AudioDecodedSound* out)
{
    int bytes = BytesPerSample(raw.format);
    // Refusing these values first also keeps the division below from dividing by 0.
    if (bytes == 0 || raw.channels <= 0 || raw.frequency <= 0)
        return kAudioKitErrInvalidParameter;
    // An incomplete last frame is dropped: 1001 bytes of 16-bit stereo give 250 frames.
    size_t frames = size / (size_t(bytes) * raw.channels);
    if (!ConvertPCMToFloat(data, frames, raw.channels, raw.format, false, &out->samples))
        return kAudioKitErrFileBad;
    return Finish(out, kAudioKitTypeRaw, raw.format, raw.channels, float(raw.frequency));
}

using Decoder = int (*)(const uint8_t*, size_t, AudioDecodedSound*);

// Null for raw and unknown types. DecodeAudio calls this both to pick the first decoder and to
// find out whether a recognised one has already been tried.
Decoder DecoderForType(int type)
{
    switch (type)
    {
    case kAudioKitTypeWAV:
        return DecodeWAV;
    case kAudioKitTypeAIFF:
        return DecodeAIFF;
    case kAudioKitTypeMPEG:
    case kAudioKitTypeAudioQueue:
        return DecodeMPEG;
    case kAudioKitTypeOggVorbis:
        return DecodeVorbis;
    case kAudioKitTypeIT:
    case kAudioKitTypeMOD:
    case kAudioKitTypeS3M:
    case kAudioKitTypeXM:
        return DecodeModule;
    default:
        return nullptr;
    }
}
} // namespace

// There is no size argument: the caller must guarantee that frames x channels x bytes per sample
// can be read at data. Returns false only for an unknown format or no channels, before out is
// touched.
bool ConvertPCMToFloat(const uint8_t* data, size_t frames, int channels, int format, bool bigEndian,
                       std::vector<float>* out)
{
    int bytes = BytesPerSample(format);
    if (bytes == 0 || channels <= 0)
        return false;
    size_t count = frames * size_t(channels);
    out->reserve(out->size() + count);
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t* p = data + i * size_t(bytes);
        uint8_t b[4] = {0, 0, 0, 0};
        // Putting either byte order into one layout lets each case below assume little-endian:
        // big-endian 12 34 becomes 34 12.
        for (int k = 0; k < bytes; ++k)
            b[k] = bigEndian ? p[bytes - 1 - k] : p[k]; // little-endian order in b
        float value = 0.0f;
        switch (format)
        {
        case kAudioKitFormatPCM8:
            // 8-bit samples are unsigned around 128: 0 gives -1.0, 128 gives 0 and 255 about
            // 0.992.
            value = (float(b[0]) - 128.0f) / 128.0f;
            break;
        case kAudioKitFormatPCM16:
            value = float(int16_t(b[0] | (b[1] << 8))) / 32768.0f;
            break;
        case kAudioKitFormatPCM24:
            // The three bytes go into the top of a 32-bit word, and the signed shift back by 8
            // extends the sign. FF FF FF becomes 0xFFFFFF00, then -1, where a plain assembly would
            // read 16777215.
            value =
                float(int32_t((uint32_t(b[0]) << 8) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 24)) >> 8) /
                8388608.0f;
            break;
        case kAudioKitFormatPCM32:
            // A double holds every 32-bit integer exactly, so rounding happens only in the final
            // cast to float.
            value = float(double(int32_t(ReadLE32(b))) / 2147483648.0);
            break;
        case kAudioKitFormatPCMFloat:
        {
            uint32_t bits = ReadLE32(b);
            std::memcpy(&value, &bits, 4);
            // NaN and infinity become silence, as they would otherwise spread through any sum they
            // enter. Finite values beyond -1..1 pass unchanged.
            if (!std::isfinite(value))
                value = 0.0f;
            break;
        }
        }
        out->push_back(value);
    }
    return true;
}

int DecodeAudio(const uint8_t* data, size_t size, int suggestedType, const AudioRawDescription& raw,
                bool forceRaw, AudioDecodedSound* out)
{
    *out = AudioDecodedSound();
    if (!data || size == 0)
        return kAudioKitErrFileBad;
    // Raw input never falls through to recognition: nearly any bytes are valid PCM, and the
    // caller's description is what counts.
    if (forceRaw || suggestedType == kAudioKitTypeRaw)
        return DecodeRaw(data, size, raw, out);

    int firstResult = kAudioKitErrFormat;
    // A failed attempt may leave samples behind, and decoders append, so out is reset before
    // another one runs.
    if (Decoder decoder = DecoderForType(suggestedType))
    {
        firstResult = decoder(data, size, out);
        if (firstResult == kAudioKitOK)
            return kAudioKitOK;
        *out = AudioDecodedSound();
    }
    // The suggestion was wrong or absent: recognise the bytes.
    Decoder chosen = nullptr;
    // Four-byte signatures are tested before the much weaker MPEG sync pattern.
    if (Matches(data, size, 0, "RIFF"))
        chosen = DecodeWAV;
    else if (Matches(data, size, 0, "FORM"))
        chosen = DecodeAIFF;
    else if (Matches(data, size, 0, "OggS"))
        chosen = DecodeVorbis;
    else if (LooksLikeMPEG(data, size))
        chosen = DecodeMPEG;
    // Compares decoders and not types, so bytes that look like MPEG are not decoded again after a
    // failed suggestion of either MPEG type.
    if (chosen && chosen != DecoderForType(suggestedType))
        return chosen(data, size, out);
    if (chosen)
        return firstResult;
    // Nothing matched a signature, so libxmp gets to examine the bytes itself by trying to load
    // them.
    int moduleResult = DecodeModule(data, size, out);
    if (moduleResult == kAudioKitOK)
        return kAudioKitOK;
    *out = AudioDecodedSound();
    // If the suggested decoder recognised its format but found the bytes damaged, that more
    // specific result is reported; the module attempt's own error is dropped.
    return firstResult == kAudioKitErrFileBad ? firstResult : kAudioKitErrFormat;
}
