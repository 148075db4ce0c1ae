// Platform/Audio/AudioKitSystem.cpp
// The system: set-up, output, sound creation, the object lifetimes and the mixer.
#include "Platform/Audio/AudioDecoder.h"
#include "Platform/Audio/AudioKitInternal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

using Lock = std::lock_guard<std::recursive_mutex>;

namespace
{
constexpr float kPi = 3.14159265358979f;

bool IsFiniteVector(const AudioKitVector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void ConstantPowerPan(float pan, float* left, float* right)
{
    float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * kPi * 0.25f;
    *left = std::cos(angle);
    *right = std::sin(angle);
}

// Reads all of a sound's bytes: from memory, through the file callbacks, or from a file.
int ReadSoundBytes(const char* nameOrData, unsigned mode, const AudioKitCreateSoundInfo& info,
                   std::vector<uint8_t>* bytes)
{
    if (mode & kAudioKitOpenMemory)
    {
        if (!nameOrData || info.length == 0)
            return kAudioKitErrInvalidParameter;
        const uint8_t* data = reinterpret_cast<const uint8_t*>(nameOrData);
        bytes->assign(data, data + info.length);
        return kAudioKitOK;
    }
    if (info.fileOpen || info.fileRead)
    {
        if (!info.fileOpen || !info.fileRead || !info.fileClose)
            return kAudioKitErrInvalidParameter;
        unsigned fileSize = 0;
        void* handle = nullptr;
        void* userData = nullptr;
        int result = info.fileOpen(nameOrData, &fileSize, &handle, &userData);
        if (result != kAudioKitOK)
            return result;
        if (info.fileOffset && info.fileSeek)
            result = info.fileSeek(handle, info.fileOffset, userData);
        std::vector<uint8_t> chunk(16384);
        while (result == kAudioKitOK)
        {
            unsigned got = 0;
            result = info.fileRead(handle, chunk.data(), unsigned(chunk.size()), &got, userData);
            got = std::min<unsigned>(got, unsigned(chunk.size()));
            bytes->insert(bytes->end(), chunk.begin(), chunk.begin() + got);
            if (result == kAudioKitOK && got == 0)
                break;
            if (info.length && bytes->size() >= info.length)
                break;
        }
        info.fileClose(handle, userData);
        if (result != kAudioKitOK && result != kAudioKitErrEndOfFile)
            return result;
        if (info.length && bytes->size() > info.length)
            bytes->resize(info.length);
        return kAudioKitOK;
    }
    if (!nameOrData)
        return kAudioKitErrInvalidParameter;
    FILE* file = std::fopen(nameOrData, "rb");
    if (!file)
        return kAudioKitErrFileNotFound;
    int result = kAudioKitOK;
    if (std::fseek(file, long(info.fileOffset), SEEK_SET) != 0)
        result = kAudioKitErrFileBad;
    std::vector<uint8_t> chunk(65536);
    while (result == kAudioKitOK)
    {
        size_t wanted = chunk.size();
        if (info.length)
            wanted = std::min(wanted, size_t(info.length) - bytes->size());
        if (wanted == 0)
            break;
        size_t got = std::fread(chunk.data(), 1, wanted, file);
        bytes->insert(bytes->end(), chunk.begin(), chunk.begin() + got);
        if (got < wanted)
            break;
    }
    std::fclose(file);
    if (result == kAudioKitOK && info.length && bytes->size() < info.length)
        result = kAudioKitErrFileBad;
    return result;
}
} // namespace

const char* AudioKitErrorString(int result)
{
    switch (result)
    {
    case kAudioKitOK:
        return "No errors.";
    case kAudioKitErrInitialization:
        return "The audio system is not initialized, or already is.";
    case kAudioKitErrOutput:
        return "The sound output could not be opened.";
    case kAudioKitErrFileNotFound:
        return "File not found.";
    case kAudioKitErrFileBad:
        return "Error loading file.";
    case kAudioKitErrSeekFailed:
        return "Couldn't perform seek operation.";
    case kAudioKitErrEndOfFile:
        return "End of file unexpectedly reached while trying to read essential data.";
    case kAudioKitErrFormat:
        return "Unsupported file or audio format.";
    case kAudioKitErrChannelsBusy:
        return "Every channel is in use by a more important sound.";
    case kAudioKitErrInvalidHandle:
        return "An invalid object handle was used.";
    case kAudioKitErrInvalidParameter:
        return "An invalid parameter was passed to this function.";
    case kAudioKitErrNotReady:
        return "Operation could not be performed because specified sound is not ready.";
    default:
        return "Unknown error.";
    }
}

unsigned AudioKitSecondsToSamples(double seconds, double sampleRate)
{
    double samples = seconds * sampleRate;
    if (!(samples > 0.0))
        return 0;
    if (samples >= double(std::numeric_limits<unsigned>::max()))
        return std::numeric_limits<unsigned>::max();
    return unsigned(samples);
}

unsigned AudioKitSecondsToMilliseconds(double seconds)
{
    return AudioKitSecondsToSamples(seconds, 1000.0);
}

// ---- Taps ------------------------------------------------------------------------------------------
void AudioKitWriteHistory(std::vector<float>& history, size_t& write, size_t& count, const float* data,
                          int frames, int channels)
{
    size_t capacity = size_t(kAudioKitHistoryFrames);
    if (history.size() != capacity * channels)
    {
        history.assign(capacity * channels, 0.0f);
        write = 0;
        count = 0;
    }
    // At most two straight copies: up to the end of the ring, then from its start.
    size_t remaining = size_t(frames);
    while (remaining > 0)
    {
        size_t run = std::min(remaining, capacity - write);
        std::copy(data, data + run * channels, history.begin() + write * channels);
        data += run * channels;
        remaining -= run;
        write = (write + run) % capacity;
    }
    count = std::min(capacity, count + size_t(frames));
}

int AudioKitReadWave(const std::vector<float>& history, size_t write, size_t count, int channels,
                     float* values, int valueCount, int channelOffset)
{
    if (!values || valueCount <= 0 || channelOffset < 0 || channelOffset >= channels ||
        size_t(valueCount) > count)
        return kAudioKitErrInvalidParameter;
    size_t capacity = size_t(kAudioKitHistoryFrames);
    size_t start = (write + capacity - size_t(valueCount)) % capacity;
    for (int i = 0; i < valueCount; ++i)
        values[i] = history[((start + size_t(i)) % capacity) * channels + channelOffset];
    return kAudioKitOK;
}

int AudioKitReadSpectrum(const std::vector<float>& history, size_t write, size_t count, int channels,
                         float* values, int valueCount, int channelOffset, int window)
{
    if (valueCount < kAudioKitMinSpectrumLength || valueCount > kAudioKitMaxSpectrumLength ||
        (valueCount & (valueCount - 1)) != 0)
        return kAudioKitErrInvalidParameter;
    int n = 2 * valueCount;
    std::vector<float> signal(size_t(n), 0.0f);
    int result = AudioKitReadWave(history, write, count, channels, signal.data(), n, channelOffset);
    if (result != kAudioKitOK)
        return result;
    // Window, then an iterative radix-2 transform.
    std::vector<double> re(size_t(n), 0.0);
    std::vector<double> im(size_t(n), 0.0);
    double windowSum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        double t = 2.0 * M_PI * i / n;
        double w = 1.0;
        switch (window)
        {
        case kAudioKitWindowTriangle:
            w = 1.0 - std::fabs(2.0 * i / n - 1.0);
            break;
        case kAudioKitWindowHamming:
            w = 0.54 - 0.46 * std::cos(t);
            break;
        case kAudioKitWindowHanning:
            w = 0.5 - 0.5 * std::cos(t);
            break;
        case kAudioKitWindowBlackman:
            w = 0.42 - 0.5 * std::cos(t) + 0.08 * std::cos(2 * t);
            break;
        case kAudioKitWindowBlackmanHarris:
            w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
            break;
        default:
            break;
        }
        re[size_t(i)] = signal[size_t(i)] * w;
        windowSum += w;
    }
    for (int i = 1, j = 0; i < n; ++i)
    {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
        {
            std::swap(re[size_t(i)], re[size_t(j)]);
            std::swap(im[size_t(i)], im[size_t(j)]);
        }
    }
    for (int length = 2; length <= n; length <<= 1)
    {
        double angle = -2.0 * M_PI / length;
        for (int i = 0; i < n; i += length)
        {
            for (int k = 0; k < length / 2; ++k)
            {
                double wr = std::cos(angle * k), wi = std::sin(angle * k);
                size_t a = size_t(i + k), b = size_t(i + k + length / 2);
                double xr = re[b] * wr - im[b] * wi, xi = re[b] * wi + im[b] * wr;
                re[b] = re[a] - xr;
                im[b] = im[a] - xi;
                re[a] += xr;
                im[a] += xi;
            }
        }
    }
    double scale = windowSum > 0.0 ? 2.0 / windowSum : 0.0;
    for (int k = 0; k < valueCount; ++k)
        values[k] = float(std::sqrt(re[size_t(k)] * re[size_t(k)] + im[size_t(k)] * im[size_t(k)]) * scale);
    return kAudioKitOK;
}

// ---- State helpers ---------------------------------------------------------------------------------
AudioKitChannelSlot* AudioKitSystemState::Resolve(const AudioKitChannel& channel)
{
    if (channel.m_System != self || channel.m_Index >= slots.size())
        return nullptr;
    AudioKitChannelSlot& slot = slots[channel.m_Index];
    return slot.inUse && slot.generation == channel.m_Generation ? &slot : nullptr;
}

AudioKitChannel AudioKitSystemState::HandleOf(uint32_t index) const
{
    return AudioKitChannel(self, index, slots[index].generation);
}

void AudioKitSystemState::FreeSlot(AudioKitChannelSlot& slot)
{
    slot.inUse = false;
    slot.sound = nullptr;
    slot.group = nullptr;
    slot.userData = nullptr;
    slot.feed.clear();
    ++slot.generation;
}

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
        float angle = 2.0f * std::acos(std::clamp(cosAngle, -1.0f, 1.0f)) * 180.0f / kPi;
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
    pan *= std::cos(slot.spread * 0.5f * kPi / 180.0f);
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

// The strongest active 3-D reverb around the listener: full inside its minimum distance, fading
// to nothing at its maximum.
void AudioKitSystemState::UpdateZoneReverb()
{
    const AudioKitReverb* strongest = nullptr;
    float best = 0.0f;
    for (const AudioKitReverb* reverb : reverbs)
    {
        if (!reverb->m_Active || reverb->m_Properties.environment < 0)
            continue;
        float dx = listenerPosition.x - reverb->m_Position.x, dy = listenerPosition.y - reverb->m_Position.y,
              dz = listenerPosition.z - reverb->m_Position.z;
        float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        float weight = 0.0f;
        if (distance <= reverb->m_MinDistance)
            weight = 1.0f;
        else if (distance < reverb->m_MaxDistance)
            weight = (reverb->m_MaxDistance - distance) / (reverb->m_MaxDistance - reverb->m_MinDistance);
        if (weight > best)
        {
            best = weight;
            strongest = reverb;
        }
    }
    zoneWeight = best;
    if (!strongest)
        return;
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

// ---- Mixer -----------------------------------------------------------------------------------------
namespace
{
// Resamples (linear interpolation) decoded frames into `out` from frame `start` on, advancing the
// slot's position; returns the frames produced, setting `ended` when a non-looping sound ran out.
template <int InChannels, int OutChannels>
int MixSamples(AudioKitChannelSlot& slot, const float* data, size_t length, bool loop, double step,
               const float (&gains)[2][2], int start, int frames, float* out, bool* ended)
{
    double position = slot.position;
    const double end = double(length);
    for (int i = start; i < frames; ++i)
    {
        size_t i0 = size_t(position);
        size_t i1 = i0 + 1;
        float frac = float(position - double(i0));
        bool haveNext = true;
        if (i1 >= length)
        {
            i1 = 0;
            haveNext = loop;
        }
        float in[InChannels];
        for (int c = 0; c < InChannels; ++c)
        {
            float a = data[i0 * InChannels + c];
            float b = haveNext ? data[i1 * InChannels + c] : 0.0f;
            in[c] = a + (b - a) * frac;
        }
        for (int o = 0; o < OutChannels; ++o)
        {
            float value = 0.0f;
            for (int c = 0; c < InChannels; ++c)
                value += gains[c][o] * in[c];
            out[size_t(i) * OutChannels + o] = value;
        }
        position += step;
        if (position >= end || position < 0.0)
        {
            if (!loop)
            {
                slot.position = position;
                *ended = true;
                return i + 1;
            }
            position = std::fmod(position, end);
            if (position < 0.0)
                position += end;
        }
    }
    slot.position = position;
    return frames;
}
} // namespace

void AudioKitSystemState::MixChannel(AudioKitChannelSlot& slot, int frames)
{
    if (!slot.inUse || slot.paused || !slot.sound)
        return;
    int start = 0;
    if (slot.hasDelay)
    {
        if (slot.startClock >= clock + uint64_t(frames))
            return;
        if (slot.startClock > clock)
            start = int(slot.startClock - clock);
    }
    AudioKitSound* sound = slot.sound;
    AudioKitChannelGroup* group = slot.group ? slot.group : master;
    float* destination = group->m_Buffer.data();
    const int outChannels = outputChannels;
    const int channels = sound->m_Channels;
    const bool userFed = sound->m_PCMRead != nullptr;

    float volume = slot.mute ? 0.0f : std::clamp(slot.volume, 0.0f, 1.0f);
    bool is3D = (slot.mode & kAudioKit3D) != 0;
    float panLevel = is3D ? std::clamp(slot.panLevel, 0.0f, 1.0f) : 0.0f;
    float gain3D = std::clamp(slot.gain3D, 0.0f, 1.0f);
    float left2D, right2D;
    if (channels == 1)
        ConstantPowerPan(slot.pan, &left2D, &right2D);
    else
    {
        left2D = slot.pan <= 0.0f ? 1.0f : 1.0f - slot.pan;
        right2D = slot.pan >= 0.0f ? 1.0f : 1.0f + slot.pan;
    }
    float left3D, right3D;
    ConstantPowerPan(slot.pan3D, &left3D, &right3D);
    left3D *= gain3D;
    right3D *= gain3D;
    float flat = volume * (1.0f - panLevel), placed = volume * panLevel;

    double step = double(slot.frequency) * (is3D ? slot.dopplerPitch : 1.0f) / double(sampleRate);
    bool loop = (slot.mode & kAudioKitLoopNormal) != 0;
    size_t length = sound->m_Frames;
    bool ended = false;

    std::vector<float>& produced = channelScratch;
    if (!userFed && length > 0 && channels <= 2)
    {
        // Only the frames before a delayed start need clearing; the rest are all written.
        produced.resize(size_t(frames) * outChannels);
        std::fill(produced.begin(), produced.begin() + size_t(start) * outChannels, 0.0f);
        // Decoded samples: the gains of each input channel on each output are fixed for the block.
        float gains[2][2];
        if (outChannels == 1)
            gains[0][0] = gains[1][0] = (flat + placed * gain3D) / float(channels);
        else if (channels == 1)
        {
            gains[0][0] = flat * left2D + placed * left3D;
            gains[0][1] = flat * right2D + placed * right3D;
        }
        else
        {
            gains[0][0] = flat * left2D + 0.5f * placed * left3D;
            gains[1][0] = 0.5f * placed * left3D;
            gains[0][1] = 0.5f * placed * right3D;
            gains[1][1] = flat * right2D + 0.5f * placed * right3D;
        }
        int producedFrames = 0;
        if (channels == 1 && outChannels == 2)
            producedFrames = MixSamples<1, 2>(slot, sound->m_Samples.data(), length, loop, step, gains, start,
                                              frames, produced.data(), &ended);
        else if (channels == 2 && outChannels == 2)
            producedFrames = MixSamples<2, 2>(slot, sound->m_Samples.data(), length, loop, step, gains, start,
                                              frames, produced.data(), &ended);
        else if (channels == 1)
            producedFrames = MixSamples<1, 1>(slot, sound->m_Samples.data(), length, loop, step, gains, start,
                                              frames, produced.data(), &ended);
        else
            producedFrames = MixSamples<2, 1>(slot, sound->m_Samples.data(), length, loop, step, gains, start,
                                              frames, produced.data(), &ended);
        frames = producedFrames;
        for (size_t k = 0; k < size_t(frames) * outChannels; ++k)
            destination[k] += produced[k];
        AudioKitWriteHistory(slot.history, slot.historyWrite, slot.historyCount, produced.data(), frames,
                             outChannels);
        if (ended)
            FreeSlot(slot);
        return;
    }
    produced.assign(size_t(frames) * outChannels, 0.0f);
    for (int i = start; i < frames; ++i)
    {
        const float* base = nullptr;
        size_t available = 0;
        if (userFed)
        {
            // Pull the next piece of the feed when the read position nears its end.
            while (size_t(slot.position) + 1 >= slot.feed.size() / size_t(channels))
            {
                unsigned chunkFrames = sound->m_DecodeFrames ? sound->m_DecodeFrames : 4096;
                std::vector<uint8_t> bytes(size_t(chunkFrames) * channels * 2);
                if (sound->m_PCMRead(sound, bytes.data(), unsigned(bytes.size())) != kAudioKitOK)
                    break;
                ConvertPCMToFloat(bytes.data(), chunkFrames, channels, kAudioKitFormatPCM16, false,
                                  &slot.feed);
            }
            available = slot.feed.size() / size_t(channels);
            if (size_t(slot.position) + 1 >= available)
                break; // starved: silence until the feed has more
            base = slot.feed.data();
        }
        else
        {
            base = sound->m_Samples.data();
            available = length;
        }
        if (available == 0)
        {
            ended = true;
            break;
        }
        size_t i0 = size_t(slot.position);
        size_t i1 = i0 + 1;
        float frac = float(slot.position - double(i0));
        bool haveNext = i1 < available;
        if (!haveNext && loop && !userFed)
            i1 = 0, haveNext = true;
        float a = base[i0 * channels], b = haveNext ? base[i1 * channels] : 0.0f;
        float first = a + (b - a) * frac;
        float second = first;
        if (channels > 1)
        {
            float a2 = base[i0 * channels + 1], b2 = haveNext ? base[i1 * channels + 1] : 0.0f;
            second = a2 + (b2 - a2) * frac;
        }
        float* out = produced.data() + size_t(i) * outChannels;
        float mono = channels > 1 ? 0.5f * (first + second) : first;
        if (outChannels == 1)
            out[0] = flat * mono + placed * gain3D * mono;
        else
        {
            out[0] = flat * left2D * first + placed * left3D * mono;
            out[1] = flat * right2D * second + placed * right3D * mono;
        }

        slot.position += step;
        if (userFed)
        {
            if (slot.position < 0.0)
                slot.position = 0.0;
            // Drop what has been played so the feed does not grow without end.
            size_t consumed = size_t(slot.position);
            if (consumed > 8192)
            {
                slot.feed.erase(slot.feed.begin(), slot.feed.begin() + consumed * channels);
                slot.position -= double(consumed);
            }
            continue;
        }
        if (slot.position >= double(length) || slot.position < 0.0)
        {
            if (loop)
            {
                slot.position = std::fmod(slot.position, double(length));
                if (slot.position < 0.0)
                    slot.position += double(length);
            }
            else
            {
                ended = true;
                frames = i + 1;
                break;
            }
        }
    }
    for (size_t k = 0; k < size_t(frames) * outChannels; ++k)
        destination[k] += produced[k];
    AudioKitWriteHistory(slot.history, slot.historyWrite, slot.historyCount, produced.data(), frames,
                         outChannels);
    if (ended)
        FreeSlot(slot);
}

void AudioKitSystemState::ProcessGroup(AudioKitChannelGroup* group, int frames)
{
    size_t count = size_t(frames) * outputChannels;
    for (AudioKitChannelGroup* child : group->m_Children)
    {
        ProcessGroup(child, frames);
        for (size_t k = 0; k < count; ++k)
            group->m_Buffer[k] += child->m_Buffer[k];
    }
    if (group == master && zoneReverb && (zoneWeight > 0.0f || zoneRinging))
    {
        zoneReverb->Process(group->m_Buffer.data(), group->m_Buffer.data(), frames, outputChannels,
                            zoneWeight);
        zoneRinging = zoneWeight > 0.0f || !zoneReverb->IsSilent();
    }
    for (AudioKitDSP* dsp : group->m_DSPs)
        if (!dsp->m_Bypass && dsp->m_Processor)
            dsp->m_Processor->Process(group->m_Buffer.data(), frames, outputChannels);
    float volume = std::clamp(group->m_Volume, 0.0f, 1.0f);
    if (volume != 1.0f)
        for (size_t k = 0; k < count; ++k)
            group->m_Buffer[k] *= volume;
    AudioKitWriteHistory(group->m_History, group->m_HistoryWrite, group->m_HistoryCount,
                         group->m_Buffer.data(), frames, outputChannels);
}

void AudioKitSystemState::MixBlock(float* out, int frames)
{
    size_t count = size_t(frames) * outputChannels;
    for (AudioKitChannelGroup* group : groups)
        group->m_Buffer.assign(count, 0.0f);
    for (AudioKitChannelSlot& slot : slots)
        MixChannel(slot, frames);
    std::fill(out, out + count, 0.0f);
    for (AudioKitChannelGroup* group : groups)
    {
        if (group->m_Parent)
            continue;
        ProcessGroup(group, frames);
        for (size_t k = 0; k < count; ++k)
            out[k] += group->m_Buffer[k];
    }
    clock += uint64_t(frames);
}

// ---- Output ----------------------------------------------------------------------------------------
bool AudioKitSystemState::StartOutput()
{
    mixBuffer.assign(size_t(blockLength) * outputChannels, 0.0f);
    if (output == kAudioKitOutputLoopback)
    {
        if (!stream.OpenLoopback(sampleRate, outputChannels))
            return false;
        activeOutput = kAudioKitOutputLoopback;
        return true;
    }
    bool toDevice = false;
    if (output == kAudioKitOutputAutoDetect && countDevices() > 0)
        toDevice = stream.OpenDevice(driver, sampleRate, outputChannels, blockCount);
    // OpenAL does not fall back to its null back end by itself: without a device we mix into nothing.
    activeOutput = toDevice ? kAudioKitOutputAutoDetect : kAudioKitOutputNoSound;
    running = true;
    thread = std::thread([this, toDevice] { OutputThread(toDevice); });
    return true;
}

void AudioKitSystemState::StopOutput()
{
    running = false;
    if (thread.joinable())
        thread.join();
    stream.Close();
}

void AudioKitSystemState::OutputThread(bool toDevice)
{
    using Clock = std::chrono::steady_clock;
    std::vector<float> block(size_t(blockLength) * outputChannels);
    auto blockDuration = std::chrono::duration<double>(double(blockLength) / double(sampleRate));
    Clock::time_point due = Clock::now();
    while (running)
    {
        if (toDevice)
        {
            bool canQueue = false;
            {
                Lock guard(lock);
                canQueue = stream.CanQueue();
                if (canQueue)
                {
                    MixBlock(block.data(), int(blockLength));
                    stream.Queue(block.data(), int(blockLength));
                }
            }
            if (!canQueue)
                std::this_thread::sleep_for(std::chrono::duration_cast<Clock::duration>(blockDuration / 4));
            continue;
        }
        {
            Lock guard(lock);
            MixBlock(block.data(), int(blockLength));
        }
        due += std::chrono::duration_cast<Clock::duration>(blockDuration);
        std::this_thread::sleep_until(due);
    }
}

// ---- System ----------------------------------------------------------------------------------------
AudioKitSystem::AudioKitSystem() : m_Impl(std::make_unique<AudioKitSystemState>())
{
    m_Impl->self = this;
    AudioKitChannelGroup* master = new AudioKitChannelGroup();
    master->m_System = this;
    master->m_IsMaster = true;
    m_Impl->master = master;
    m_Impl->groups.push_back(master);
}

AudioKitSystem::~AudioKitSystem()
{
    Close();
    AudioKitSystemState& s = *m_Impl;
    for (AudioKitSound* sound : s.sounds)
        delete sound;
    for (AudioKitDSP* dsp : s.dsps)
    {
        dsp->m_Group = nullptr;
        delete dsp;
    }
    for (AudioKitChannelGroup* group : s.groups)
        delete group;
    for (AudioKitReverb* reverb : s.reverbs)
        delete reverb;
}

int AudioKitSystem::Create(AudioKitSystem** system)
{
    if (!system)
        return kAudioKitErrInvalidParameter;
    *system = new AudioKitSystem();
    return kAudioKitOK;
}

int AudioKitSystem::Release()
{
    delete this;
    return kAudioKitOK;
}

int AudioKitSystem::GetNumDrivers(int* count) const
{
    if (!count)
        return kAudioKitErrInvalidParameter;
    *count = m_Impl->countDevices();
    return kAudioKitOK;
}

int AudioKitSystem::GetDriverInfo(int id, std::string* name) const
{
    if (!name || id < 0 || id >= AudioKitOpenALStream::CountDevices())
        return kAudioKitErrInvalidParameter;
    *name = AudioKitOpenALStream::DeviceName(id);
    return kAudioKitOK;
}

int AudioKitSystem::GetDriver(int* id) const
{
    if (!id)
        return kAudioKitErrInvalidParameter;
    Lock guard(m_Impl->lock);
    *id = m_Impl->driver;
    return kAudioKitOK;
}

int AudioKitSystem::SetDriver(int id)
{
    AudioKitSystemState& s = *m_Impl;
    bool restart = false;
    {
        Lock guard(s.lock);
        int count = s.countDevices();
        if (id < 0 || (count > 0 && id >= count) || (count == 0 && id != 0))
            return kAudioKitErrInvalidParameter;
        s.driver = id;
        // A running system on automatic output moves to the chosen device (or into nothing).
        restart = s.initialised && s.output == kAudioKitOutputAutoDetect;
    }
    if (!restart)
        return kAudioKitOK;
    s.StopOutput();
    Lock guard(s.lock);
    return s.StartOutput() ? kAudioKitOK : kAudioKitErrOutput;
}

int AudioKitSystem::GetDriverCaps(int id, unsigned* caps, int* speakerMode) const
{
    if (id < 0)
        return kAudioKitErrInvalidParameter;
    // Every output we drive (a device, the loopback device or none) takes a stereo mix.
    if (caps)
        *caps = 0;
    if (speakerMode)
        *speakerMode = kAudioKitSpeakerStereo;
    return kAudioKitOK;
}

int AudioKitSystem::SetOutput(int output)
{
    Lock guard(m_Impl->lock);
    if (m_Impl->initialised)
        return kAudioKitErrInitialization;
    if (output != kAudioKitOutputAutoDetect && output != kAudioKitOutputNoSound &&
        output != kAudioKitOutputLoopback)
        return kAudioKitErrInvalidParameter;
    m_Impl->output = output;
    return kAudioKitOK;
}

int AudioKitSystem::GetOutput(int* output) const
{
    if (!output)
        return kAudioKitErrInvalidParameter;
    Lock guard(m_Impl->lock);
    *output = m_Impl->initialised ? m_Impl->activeOutput : m_Impl->output;
    return kAudioKitOK;
}

int AudioKitSystem::SetSpeakerMode(int speakerMode)
{
    Lock guard(m_Impl->lock);
    if (m_Impl->initialised)
        return kAudioKitErrInitialization;
    switch (speakerMode)
    {
    case kAudioKitSpeakerMono:
        m_Impl->outputChannels = 1;
        break;
    case kAudioKitSpeakerRaw:
    case kAudioKitSpeakerStereo:
    case kAudioKitSpeakerProLogic:
        m_Impl->outputChannels = 2;
        break;
    default:
        return kAudioKitErrInvalidParameter; // the mixer places sound on one or two speakers
    }
    m_Impl->speakerMode = speakerMode;
    return kAudioKitOK;
}

int AudioKitSystem::GetSpeakerMode(int* speakerMode) const
{
    if (!speakerMode)
        return kAudioKitErrInvalidParameter;
    Lock guard(m_Impl->lock);
    *speakerMode = m_Impl->speakerMode;
    return kAudioKitOK;
}

int AudioKitSystem::SetSoftwareFormat(int sampleRate)
{
    Lock guard(m_Impl->lock);
    if (m_Impl->initialised)
        return kAudioKitErrInitialization;
    if (sampleRate < 8000 || sampleRate > 192000)
        return kAudioKitErrInvalidParameter;
    m_Impl->sampleRate = sampleRate;
    return kAudioKitOK;
}

int AudioKitSystem::SetDSPBufferSize(unsigned length, int count)
{
    Lock guard(m_Impl->lock);
    if (m_Impl->initialised)
        return kAudioKitErrInitialization;
    if (length < 64 || length > 16384 || count < 2 || count > 16)
        return kAudioKitErrInvalidParameter;
    m_Impl->blockLength = length;
    m_Impl->blockCount = count;
    return kAudioKitOK;
}

int AudioKitSystem::GetDSPBufferSize(unsigned* length, int* count) const
{
    Lock guard(m_Impl->lock);
    if (length)
        *length = m_Impl->blockLength;
    if (count)
        *count = m_Impl->blockCount;
    return kAudioKitOK;
}

int AudioKitSystem::Init(int maxChannels, unsigned, void*)
{
    Lock guard(m_Impl->lock);
    AudioKitSystemState& s = *m_Impl;
    if (s.initialised)
        return kAudioKitErrInitialization;
    if (maxChannels < 1 || maxChannels > 4093)
        return kAudioKitErrInvalidParameter;
    s.slots.assign(size_t(maxChannels), AudioKitChannelSlot());
    s.clock = 0;
    s.zoneReverb.reset();
    s.zoneWeight = 0.0f;
    s.zoneRinging = false;
    s.lastDeviceCount = s.countDevices();
    s.lastDevicePoll = std::chrono::steady_clock::now();
    if (!s.StartOutput())
    {
        s.slots.clear();
        return kAudioKitErrOutput;
    }
    s.initialised = true;
    return kAudioKitOK;
}

int AudioKitSystem::Close()
{
    AudioKitSystemState& s = *m_Impl;
    // The output thread takes the lock per block: stop it before holding the lock for long.
    s.StopOutput();
    Lock guard(s.lock);
    for (AudioKitChannelSlot& slot : s.slots)
        if (slot.inUse)
            s.FreeSlot(slot);
    s.slots.clear();
    s.initialised = false;
    return kAudioKitOK;
}

int AudioKitSystem::SetStreamBufferSize(unsigned size, unsigned timeUnit)
{
    // Streams are decoded whole when they are made, so the size only needs to be sane.
    if (size == 0 ||
        (timeUnit != kAudioKitTimeRawBytes && timeUnit != kAudioKitTimeMS && timeUnit != kAudioKitTimePCM))
        return kAudioKitErrInvalidParameter;
    return kAudioKitOK;
}

int AudioKitSystem::SetCallback(AudioKitSystemCallback callback)
{
    Lock guard(m_Impl->lock);
    m_Impl->systemCallback = callback;
    return kAudioKitOK;
}

int AudioKitSystem::Set3DRolloffCallback(AudioKitRolloffCallback callback)
{
    Lock guard(m_Impl->lock);
    m_Impl->rolloffCallback = callback;
    return kAudioKitOK;
}

int AudioKitSystem::Set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    if (!(dopplerScale >= 0.0f) || !(distanceFactor > 0.0f) || !(rolloffScale >= 0.0f) ||
        !std::isfinite(dopplerScale) || !std::isfinite(distanceFactor) || !std::isfinite(rolloffScale))
        return kAudioKitErrInvalidParameter;
    Lock guard(m_Impl->lock);
    m_Impl->dopplerScale = std::min(dopplerScale, 10.0f);
    m_Impl->distanceFactor = distanceFactor;
    m_Impl->rolloffScale = std::min(rolloffScale, 10.0f);
    return kAudioKitOK;
}

int AudioKitSystem::Get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale) const
{
    Lock guard(m_Impl->lock);
    if (dopplerScale)
        *dopplerScale = m_Impl->dopplerScale;
    if (distanceFactor)
        *distanceFactor = m_Impl->distanceFactor;
    if (rolloffScale)
        *rolloffScale = m_Impl->rolloffScale;
    return kAudioKitOK;
}

int AudioKitSystem::Set3DListenerAttributes(int listener, const AudioKitVector* position,
                                            const AudioKitVector* velocity, const AudioKitVector* forward,
                                            const AudioKitVector* up)
{
    if (listener != 0)
        return kAudioKitErrInvalidParameter;
    if ((position && !IsFiniteVector(*position)) || (velocity && !IsFiniteVector(*velocity)) ||
        (forward && !IsFiniteVector(*forward)) || (up && !IsFiniteVector(*up)))
        return kAudioKitErrInvalidParameter;
    Lock guard(m_Impl->lock);
    if (position)
        m_Impl->listenerPosition = *position;
    if (velocity)
        m_Impl->listenerVelocity = *velocity;
    if (forward)
        m_Impl->listenerForward = *forward;
    if (up)
        m_Impl->listenerUp = *up;
    return kAudioKitOK;
}

int AudioKitSystem::Get3DListenerAttributes(int listener, AudioKitVector* position, AudioKitVector* velocity,
                                            AudioKitVector* forward, AudioKitVector* up) const
{
    if (listener != 0)
        return kAudioKitErrInvalidParameter;
    Lock guard(m_Impl->lock);
    if (position)
        *position = m_Impl->listenerPosition;
    if (velocity)
        *velocity = m_Impl->listenerVelocity;
    if (forward)
        *forward = m_Impl->listenerForward;
    if (up)
        *up = m_Impl->listenerUp;
    return kAudioKitOK;
}

int AudioKitSystem::GetSoftwareFormat(int* sampleRate, int* outputChannels) const
{
    Lock guard(m_Impl->lock);
    if (sampleRate)
        *sampleRate = m_Impl->sampleRate;
    if (outputChannels)
        *outputChannels = m_Impl->outputChannels;
    return kAudioKitOK;
}

int AudioKitSystem::LockDSP()
{
    m_Impl->lock.lock();
    return kAudioKitOK;
}

int AudioKitSystem::UnlockDSP()
{
    m_Impl->lock.unlock();
    return kAudioKitOK;
}

int AudioKitSystem::GetDSPClock(unsigned* high, unsigned* low) const
{
    if (!high || !low)
        return kAudioKitErrInvalidParameter;
    Lock guard(m_Impl->lock);
    *high = unsigned(m_Impl->clock >> 32);
    *low = unsigned(m_Impl->clock & 0xFFFFFFFFu);
    return kAudioKitOK;
}

int AudioKitSystem::Update()
{
    AudioKitSystemState& s = *m_Impl;
    AudioKitSystemCallback notify = nullptr;
    {
        Lock guard(s.lock);
        if (!s.initialised)
            return kAudioKitErrInitialization;
        for (uint32_t i = 0; i < s.slots.size(); ++i)
            if (s.slots[i].inUse)
                s.Recompute3D(i);
        s.UpdateZoneReverb();
        // Watch the device list (at most once per poll interval) only for someone who listens.
        auto now = std::chrono::steady_clock::now();
        if (s.systemCallback && now - s.lastDevicePoll >= s.devicePollInterval)
        {
            s.lastDevicePoll = now;
            int count = s.countDevices();
            if (count != s.lastDeviceCount)
            {
                s.lastDeviceCount = count;
                notify = s.systemCallback;
            }
        }
    }
    // Outside the lock: the callback may pick another driver, which restarts the output thread.
    if (notify)
        notify(this, kAudioKitCallbackDeviceListChanged, nullptr, nullptr);
    return kAudioKitOK;
}

int AudioKitSystem::GetChannelsPlaying(int* count) const
{
    if (!count)
        return kAudioKitErrInvalidParameter;
    Lock guard(m_Impl->lock);
    *count = int(std::count_if(m_Impl->slots.begin(), m_Impl->slots.end(),
                               [](const AudioKitChannelSlot& slot) { return slot.inUse; }));
    return kAudioKitOK;
}

int AudioKitSystem::CreateSound(const char* nameOrData, unsigned mode, const AudioKitCreateSoundInfo* info,
                                AudioKitSound** sound)
{
    if (!sound)
        return kAudioKitErrInvalidParameter;
    *sound = nullptr;
    AudioKitCreateSoundInfo given = info ? *info : AudioKitCreateSoundInfo();
    auto made = std::unique_ptr<AudioKitSound>(new AudioKitSound());
    made->m_System = this;
    made->m_Mode = mode;
    made->m_UserData = given.userData;
    if (mode & kAudioKitOpenUser)
    {
        // A feed: PCM arrives through the callback while the channel plays.
        if (!given.pcmReadCallback || given.channels < 1 || given.channels > 8 ||
            given.defaultFrequency <= 0 || given.format != kAudioKitFormatPCM16)
            return kAudioKitErrInvalidParameter;
        made->m_PCMRead = given.pcmReadCallback;
        made->m_Channels = given.channels;
        made->m_Frequency = float(given.defaultFrequency);
        made->m_Format = kAudioKitFormatPCM16;
        made->m_Bits = 16;
        made->m_Type = kAudioKitTypeRaw;
        made->m_DecodeFrames = given.decodeBufferSize;
    }
    else
    {
        // Decoding happens outside the kit's lock, so a loading thread never stalls the mixer.
        std::vector<uint8_t> bytes;
        int result = ReadSoundBytes(nameOrData, mode, given, &bytes);
        if (result != kAudioKitOK)
            return result;
        AudioRawDescription raw{given.channels, given.defaultFrequency, given.format};
        AudioDecodedSound decoded;
        result = DecodeAudio(bytes.data(), bytes.size(), given.suggestedSoundType, raw,
                             (mode & kAudioKitOpenRaw) != 0, &decoded);
        if (result != kAudioKitOK)
            return result;
        made->m_Type = decoded.type;
        made->m_Format = decoded.format;
        made->m_Bits = decoded.bits;
        made->m_Channels = decoded.channels;
        made->m_Frequency = decoded.frequency;
        made->m_Frames = decoded.frames;
        made->m_Samples = std::move(decoded.samples);
    }
    Lock guard(m_Impl->lock);
    m_Impl->sounds.push_back(made.get());
    *sound = made.release();
    return kAudioKitOK;
}

int AudioKitSystem::PlaySound(int index, AudioKitSound* sound, bool paused, AudioKitChannel* channel)
{
    if (!sound || !channel || sound->m_System != this)
        return kAudioKitErrInvalidParameter;
    Lock guard(m_Impl->lock);
    AudioKitSystemState& s = *m_Impl;
    if (!s.initialised)
        return kAudioKitErrInitialization;
    int chosen = -1;
    if (index >= 0)
    {
        if (index >= int(s.slots.size()))
            return kAudioKitErrInvalidParameter;
        chosen = index;
    }
    else if (index == -2 && s.Resolve(*channel))
        chosen = int(channel->m_Index);
    else if (index == -1 || index == -2)
    {
        for (size_t i = 0; i < s.slots.size() && chosen < 0; ++i)
            if (!s.slots[i].inUse)
                chosen = int(i);
        if (chosen < 0)
        {
            // Steal the least important voice: the largest priority number, then the quietest,
            // then the oldest; never one more important than a new voice (priority 128).
            for (size_t i = 0; i < s.slots.size(); ++i)
            {
                const AudioKitChannelSlot& slot = s.slots[i];
                if (slot.priority < 128)
                    continue;
                if (chosen < 0)
                {
                    chosen = int(i);
                    continue;
                }
                const AudioKitChannelSlot& best = s.slots[size_t(chosen)];
                float audibility = slot.volume * slot.gain3D, bestAudibility = best.volume * best.gain3D;
                if (slot.priority > best.priority ||
                    (slot.priority == best.priority &&
                     (audibility < bestAudibility ||
                      (audibility == bestAudibility && slot.order < best.order))))
                    chosen = int(i);
            }
            if (chosen < 0)
                return kAudioKitErrChannelsBusy;
        }
    }
    else
        return kAudioKitErrInvalidParameter;

    // A stream has one read position: playing it again moves it to the new channel.
    if (sound->m_Mode & kAudioKitCreateStream)
        for (AudioKitChannelSlot& other : s.slots)
            if (other.inUse && other.sound == sound)
                s.FreeSlot(other);

    AudioKitChannelSlot& slot = s.slots[size_t(chosen)];
    if (slot.inUse)
        s.FreeSlot(slot);
    uint32_t generation = slot.generation;
    std::vector<float> history = std::move(slot.history);
    slot = AudioKitChannelSlot();
    slot.generation = generation;
    slot.history = std::move(history);
    slot.historyWrite = 0;
    slot.historyCount = 0;
    slot.inUse = true;
    slot.sound = sound;
    slot.paused = paused;
    slot.frequency = sound->m_Frequency;
    slot.mode = sound->m_Mode;
    slot.order = ++s.playCounter;
    *channel = s.HandleOf(uint32_t(chosen));
    s.Recompute3D(uint32_t(chosen));
    return kAudioKitOK;
}

int AudioKitSystem::GetMasterChannelGroup(AudioKitChannelGroup** group)
{
    if (!group)
        return kAudioKitErrInvalidParameter;
    *group = m_Impl->master;
    return kAudioKitOK;
}

int AudioKitSystem::CreateChannelGroup(const char*, AudioKitChannelGroup** group)
{
    if (!group)
        return kAudioKitErrInvalidParameter;
    Lock guard(m_Impl->lock);
    AudioKitChannelGroup* made = new AudioKitChannelGroup();
    made->m_System = this;
    m_Impl->groups.push_back(made);
    *group = made;
    return kAudioKitOK;
}

int AudioKitSystem::CreateDSPByType(int type, AudioKitDSP** dsp)
{
    if (!dsp)
        return kAudioKitErrInvalidParameter;
    *dsp = nullptr;
    Lock guard(m_Impl->lock);
    std::unique_ptr<AudioKitDSPProcessor> processor =
        CreateAudioKitDSPProcessor(type, float(m_Impl->sampleRate));
    if (!processor)
        return kAudioKitErrInvalidParameter;
    AudioKitDSP* made = new AudioKitDSP();
    made->m_System = this;
    made->m_Processor = std::move(processor);
    m_Impl->dsps.push_back(made);
    *dsp = made;
    return kAudioKitOK;
}

int AudioKitSystem::CreateReverb(AudioKitReverb** reverb)
{
    if (!reverb)
        return kAudioKitErrInvalidParameter;
    Lock guard(m_Impl->lock);
    AudioKitReverb* made = new AudioKitReverb();
    made->m_System = this;
    m_Impl->reverbs.push_back(made);
    *reverb = made;
    return kAudioKitOK;
}

int AudioKitSystem::RenderLoopback(float* out, int frames)
{
    if (!out || frames < 0)
        return kAudioKitErrInvalidParameter;
    Lock guard(m_Impl->lock);
    AudioKitSystemState& s = *m_Impl;
    if (!s.initialised || s.activeOutput != kAudioKitOutputLoopback)
        return kAudioKitErrInitialization;
    int done = 0;
    while (done < frames)
    {
        int chunk = std::min<int>(frames - done, int(s.blockLength));
        s.MixBlock(s.mixBuffer.data(), chunk);
        if (!s.stream.RenderThrough(s.mixBuffer.data(), out + size_t(done) * s.outputChannels, chunk))
            return kAudioKitErrOutput;
        done += chunk;
    }
    return kAudioKitOK;
}

// ---- Sounds ----------------------------------------------------------------------------------------
int AudioKitSound::Release()
{
    AudioKitSystemState& s = *m_System->m_Impl;
    {
        Lock guard(s.lock);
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
    if (priority)
        *priority = 128;
    return kAudioKitOK;
}

int AudioKitSound::GetLength(unsigned* length, unsigned timeUnit) const
{
    if (!length)
        return kAudioKitErrInvalidParameter;
    switch (timeUnit)
    {
    case kAudioKitTimePCM:
        *length = unsigned(m_Frames);
        return kAudioKitOK;
    case kAudioKitTimeMS:
        *length = unsigned(double(m_Frames) * 1000.0 / double(m_Frequency));
        return kAudioKitOK;
    case kAudioKitTimeRawBytes:
        *length = unsigned(m_Frames * size_t(m_Channels) * size_t(m_Bits / 8));
        return kAudioKitOK;
    default:
        return kAudioKitErrInvalidParameter;
    }
}

int AudioKitSound::SetUserData(void* userData)
{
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

// ---- Channel groups --------------------------------------------------------------------------------
namespace
{
void Detach(AudioKitChannelGroup* group, std::vector<AudioKitChannelGroup*>& siblings)
{
    siblings.erase(std::remove(siblings.begin(), siblings.end(), group), siblings.end());
}
} // namespace

int AudioKitChannelGroup::Release()
{
    if (m_IsMaster)
        return kAudioKitOK; // the system owns its master group
    AudioKitSystemState& s = *m_System->m_Impl;
    {
        Lock guard(s.lock);
        if (m_Parent)
            Detach(this, m_Parent->m_Children);
        for (AudioKitChannelGroup* child : m_Children)
        {
            child->m_Parent = s.master;
            s.master->m_Children.push_back(child);
        }
        for (AudioKitDSP* dsp : m_DSPs)
            dsp->m_Group = nullptr;
        for (AudioKitChannelSlot& slot : s.slots)
            if (slot.group == this)
                slot.group = nullptr;
        Detach(this, s.groups);
    }
    delete this;
    return kAudioKitOK;
}

int AudioKitChannelGroup::AddGroup(AudioKitChannelGroup* child)
{
    if (!child || child == this || child->m_IsMaster || child->m_System != m_System)
        return kAudioKitErrInvalidParameter;
    Lock guard(m_System->m_Impl->lock);
    for (AudioKitChannelGroup* up = this; up; up = up->m_Parent)
        if (up == child)
            return kAudioKitErrInvalidParameter; // would make a loop
    if (child->m_Parent)
        Detach(child, child->m_Parent->m_Children);
    child->m_Parent = this;
    m_Children.push_back(child);
    return kAudioKitOK;
}

int AudioKitChannelGroup::SetVolume(float volume)
{
    if (std::isnan(volume))
        return kAudioKitErrInvalidParameter;
    Lock guard(m_System->m_Impl->lock);
    m_Volume = std::clamp(volume, 0.0f, 1.0f);
    return kAudioKitOK;
}

int AudioKitChannelGroup::GetVolume(float* volume) const
{
    if (!volume)
        return kAudioKitErrInvalidParameter;
    Lock guard(m_System->m_Impl->lock);
    *volume = m_Volume;
    return kAudioKitOK;
}

int AudioKitChannelGroup::AddDSP(AudioKitDSP* dsp)
{
    if (!dsp || dsp->m_System != m_System)
        return kAudioKitErrInvalidParameter;
    Lock guard(m_System->m_Impl->lock);
    if (dsp->m_Group)
        dsp->Remove();
    dsp->m_Group = this;
    m_DSPs.push_back(dsp);
    return kAudioKitOK;
}

int AudioKitChannelGroup::GetNumDSPs(int* count) const
{
    if (!count)
        return kAudioKitErrInvalidParameter;
    Lock guard(m_System->m_Impl->lock);
    *count = int(m_DSPs.size());
    return kAudioKitOK;
}

int AudioKitChannelGroup::GetWaveData(float* values, int count, int channelOffset) const
{
    Lock guard(m_System->m_Impl->lock);
    return AudioKitReadWave(m_History, m_HistoryWrite, m_HistoryCount, m_System->m_Impl->outputChannels,
                            values, count, channelOffset);
}

int AudioKitChannelGroup::GetSpectrum(float* values, int count, int channelOffset, int window) const
{
    Lock guard(m_System->m_Impl->lock);
    return AudioKitReadSpectrum(m_History, m_HistoryWrite, m_HistoryCount, m_System->m_Impl->outputChannels,
                                values, count, channelOffset, window);
}

int AudioKitChannelGroup::GetParent(AudioKitChannelGroup** parent) const
{
    if (!parent)
        return kAudioKitErrInvalidParameter;
    Lock guard(m_System->m_Impl->lock);
    *parent = m_Parent;
    return kAudioKitOK;
}

// ---- DSP units -------------------------------------------------------------------------------------
AudioKitDSP::~AudioKitDSP() = default;

int AudioKitDSP::Release()
{
    AudioKitSystemState& s = *m_System->m_Impl;
    {
        Lock guard(s.lock);
        Remove();
        s.dsps.erase(std::remove(s.dsps.begin(), s.dsps.end(), this), s.dsps.end());
    }
    delete this;
    return kAudioKitOK;
}

int AudioKitDSP::Remove()
{
    Lock guard(m_System->m_Impl->lock);
    if (m_Group)
    {
        std::vector<AudioKitDSP*>& chain = m_Group->m_DSPs;
        chain.erase(std::remove(chain.begin(), chain.end(), this), chain.end());
        m_Group = nullptr;
    }
    return kAudioKitOK;
}

int AudioKitDSP::SetParameter(int index, float value)
{
    Lock guard(m_System->m_Impl->lock);
    return m_Processor->SetParameter(index, value);
}

int AudioKitDSP::GetParameter(int index, float* value) const
{
    Lock guard(m_System->m_Impl->lock);
    return m_Processor->GetParameter(index, value);
}

int AudioKitDSP::GetNumParameters(int* count) const
{
    if (!count)
        return kAudioKitErrInvalidParameter;
    *count = m_Processor->ParameterCount();
    return kAudioKitOK;
}

int AudioKitDSP::SetBypass(bool bypass)
{
    Lock guard(m_System->m_Impl->lock);
    m_Bypass = bypass;
    return kAudioKitOK;
}

int AudioKitDSP::GetBypass(bool* bypass) const
{
    if (!bypass)
        return kAudioKitErrInvalidParameter;
    Lock guard(m_System->m_Impl->lock);
    *bypass = m_Bypass;
    return kAudioKitOK;
}

int AudioKitDSP::GetType(int* type) const
{
    if (!type)
        return kAudioKitErrInvalidParameter;
    *type = m_Processor->Type();
    return kAudioKitOK;
}

// ---- 3-D reverbs -----------------------------------------------------------------------------------
int AudioKitReverb::Release()
{
    AudioKitSystemState& s = *m_System->m_Impl;
    {
        Lock guard(s.lock);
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
    for (float value : {p.decayTime, p.decayHFRatio, p.reflectionsDelay, p.reverbDelay, p.hfReference,
                        p.lfReference, p.diffusion, p.density})
        if (std::isnan(value))
            return kAudioKitErrInvalidParameter;
    AudioKitReverbProperties clamped = p;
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
    Lock guard(m_System->m_Impl->lock);
    m_Properties = clamped;
    return kAudioKitOK;
}

int AudioKitReverb::GetProperties(AudioKitReverbProperties* properties) const
{
    if (!properties)
        return kAudioKitErrInvalidParameter;
    Lock guard(m_System->m_Impl->lock);
    *properties = m_Properties;
    return kAudioKitOK;
}

int AudioKitReverb::Set3DAttributes(const AudioKitVector* position, float minDistance, float maxDistance)
{
    if ((position && !IsFiniteVector(*position)) || std::isnan(minDistance) || std::isnan(maxDistance))
        return kAudioKitErrInvalidParameter;
    Lock guard(m_System->m_Impl->lock);
    if (position)
        m_Position = *position;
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
