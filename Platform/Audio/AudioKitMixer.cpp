// Platform/Audio/AudioKitMixer.cpp
// The mixer, one block at a time: every playing channel is resampled, panned and added to its group,
// the groups are summed up the tree through their DSP chains and volumes, and the master group also
// runs the listener's zone reverb. Always called with the kit's lock held: from the output thread or
// from `RenderLoopback`.
#include "Platform/Audio/AudioDecoder.h"
#include "Platform/Audio/AudioKitInternal.h"
#include "Runtime/Math/FloatConversion.h"

#include <algorithm>
#include <cmath>

namespace
{
void ConstantPowerPan(float pan, float* left, float* right)
{
    float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * kPI * 0.25f;
    *left = std::cos(angle);
    *right = std::sin(angle);
}

// One output frame from the frames around `position`; `haveNext` false reads the next frame as 0.
template <int InChannels, int OutChannels>
inline void ResampleFrame(const float* data, size_t i0, size_t i1, bool haveNext, float frac,
                          const float (&gains)[2][2], float* out)
{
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
        out[o] = value;
    }
}

// Resamples (linear interpolation) decoded frames into `out` from frame `start` on, advancing the
// slot's position; returns the frames produced, setting `ended` when a non-looping sound ran out.
// The arithmetic of every frame is that of one frame at a time (the position accumulates step by
// step); only the tests move out of the inner loops: frames whose next frame certainly exists and
// whose position stays inside the sound run without them, and at a step of exactly 1 from a whole
// position (a sound at the mixer's rate, no Doppler) the fraction is 0 throughout and the frames
// are independent, which the compiler turns into vector code.
template <int InChannels, int OutChannels>
int MixSamples(AudioKitChannelSlot& slot, const float* data, size_t length, bool loop, double step,
               const float (&gains)[2][2], int start, int frames, float* out, bool* ended)
{
    double position = slot.position;
    const double end = double(length);
    int i = start;
    while (i < frames)
    {
        // Frames before the last two of the sound, with a margin for the accumulation's rounding.
        if (step > 0.0 && position >= 0.0 && position + 2.0 * step + 2.0 < end)
        {
            const double room = (end - 2.0 - position) / step - 2.0;
            int run = room >= double(frames - i) ? frames - i : int(room);
            if (run > 0)
            {
                float* target = out + size_t(i) * OutChannels;
                if (step == 1.0 && position == double(size_t(position)))
                {
                    const float* from = data + size_t(position) * InChannels;
                    for (int k = 0; k < run; ++k)
                        ResampleFrame<InChannels, OutChannels>(from, size_t(k), size_t(k) + 1, true, 0.0f,
                                                               gains, target + size_t(k) * OutChannels);
                    position += double(run);
                }
                else
                {
                    for (int k = 0; k < run; ++k)
                    {
                        const size_t i0 = size_t(position);
                        const float frac = float(position - double(i0));
                        ResampleFrame<InChannels, OutChannels>(data, i0, i0 + 1, true, frac, gains,
                                                               target + size_t(k) * OutChannels);
                        position += step;
                    }
                }
                i += run;
                continue;
            }
        }
        // One frame with every test: the end of the sound, a loop or a wrap.
        size_t i0 = size_t(position);
        size_t i1 = i0 + 1;
        float frac = float(position - double(i0));
        bool haveNext = true;
        if (i1 >= length)
        {
            i1 = 0;
            haveNext = loop;
        }
        ResampleFrame<InChannels, OutChannels>(data, i0, i1, haveNext, frac, gains,
                                               out + size_t(i) * OutChannels);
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
        ++i;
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
    // The mixed frames join the group's buffer and the channel's history; a channel at its end frees.
    auto deliver = [&](int mixed)
    {
        for (size_t k = 0; k < size_t(mixed) * outChannels; ++k)
            destination[k] += produced[k];
        AudioKitWriteHistory(slot.history, slot.historyWrite, slot.historyCount, produced.data(), mixed,
                             outChannels);
        if (ended)
            FreeSlot(slot);
    };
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
        deliver(producedFrames);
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
    deliver(frames);
}

// A child without children of its own has its whole block once the channels are mixed: the biquads
// at the head of the chains of such siblings run together (the same results as one after another),
// and ProcessGroup then starts each chain after them.
void AudioKitSystemState::RunLeadingBiquadsOfChildren(AudioKitChannelGroup* group, int frames)
{
    if (group->m_Children.size() < 2)
        return;
    for (size_t round = 0;; ++round)
    {
        batchUnits.clear();
        batchBuffers.clear();
        batchGroups.clear();
        for (AudioKitChannelGroup* child : group->m_Children)
        {
            if (!child->m_Children.empty() || child == master || child->m_DSPsDone != round ||
                round >= child->m_DSPs.size())
                continue;
            AudioKitDSP* dsp = child->m_DSPs[round];
            if (dsp->m_Bypass || !AudioKitIsBiquad(dsp->m_Processor.get()))
                continue;
            batchUnits.push_back(dsp->m_Processor.get());
            batchBuffers.push_back(child->m_Buffer.data());
            batchGroups.push_back(child);
        }
        if (batchUnits.size() < 2)
            return;
        AudioKitProcessBiquads(batchUnits.data(), batchBuffers.data(), int(batchUnits.size()), frames,
                               outputChannels);
        for (AudioKitChannelGroup* child : batchGroups)
            child->m_DSPsDone = round + 1;
    }
}

void AudioKitSystemState::ProcessGroup(AudioKitChannelGroup* group, int frames)
{
    size_t count = size_t(frames) * outputChannels;
    RunLeadingBiquadsOfChildren(group, frames);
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
    const size_t done = std::min(group->m_DSPsDone, group->m_DSPs.size());
    group->m_DSPsDone = 0;
    for (size_t d = done; d < group->m_DSPs.size(); ++d)
    {
        AudioKitDSP* dsp = group->m_DSPs[d];
        if (!dsp->m_Bypass && dsp->m_Processor)
            dsp->m_Processor->Process(group->m_Buffer.data(), frames, outputChannels);
    }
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
