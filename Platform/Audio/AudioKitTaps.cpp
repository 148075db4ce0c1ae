// Platform/Audio/AudioKitTaps.cpp
// The output taps: the signal history every channel and group keeps of its last frames, read back as
// wave data or as a windowed spectrum.
#include "Platform/Audio/AudioKitInternal.h"

#include <cmath>
#include <vector>

// Appends interleaved frames to a ring that holds kAudioKitHistoryFrames frames. `write` is the
// frame slot the next frame goes to and `count` is how many slots hold real signal; the two
// readers below depend on both being kept in step here.
void AudioKitWriteHistory(std::vector<float>& history, size_t& write, size_t& count, const float* data,
                          int frames, int channels)
{
    size_t capacity = size_t(kAudioKitHistoryFrames);
    // The size differs on first use and when the channel count changes. Samples interleaved for
    // another count would be read as the wrong channels, so the ring starts over in silence.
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
        // With a capacity of 8, write at 6 and 5 frames to store, the first run fills slots 6 and
        // 7, write wraps to 0, and the second run fills slots 0 to 2.
        size_t run = std::min(remaining, capacity - write);
        std::copy(data, data + run * channels, history.begin() + write * channels);
        data += run * channels;
        remaining -= run;
        write = (write + run) % capacity;
    }
    count = std::min(capacity, count + size_t(frames));
}

// Copies the newest `valueCount` frames of one channel, oldest first. Asking for more than has
// been written is refused rather than padded.
int AudioKitReadWave(const std::vector<float>& history, size_t write, size_t count, int channels,
                     float* values, int valueCount, int channelOffset)
{
    if (!values || valueCount <= 0 || channelOffset < 0 || channelOffset >= channels ||
        size_t(valueCount) > count)
        return kAudioKitErrInvalidParameter;
    size_t capacity = size_t(kAudioKitHistoryFrames);
    // The capacity is added before subtracting because the type is unsigned. With capacity 8,
    // write 3 and 5 values, the start is slot 6 and the read covers 6, 7, 0, 1, 2.
    size_t start = (write + capacity - size_t(valueCount)) % capacity;
    for (int i = 0; i < valueCount; ++i)
        values[i] = history[((start + size_t(i)) % capacity) * channels + channelOffset];
    return kAudioKitOK;
}

int AudioKitReadSpectrum(const std::vector<float>& history, size_t write, size_t count, int channels,
                         float* values, int valueCount, int channelOffset, int window)
{
    // A power of two has a single bit set, so 256 & 255 is 0 while 300 & 299 is not. The transform
    // below halves its way down and needs that.
    if (valueCount < kAudioKitMinSpectrumLength || valueCount > kAudioKitMaxSpectrumLength ||
        (valueCount & (valueCount - 1)) != 0)
        return kAudioKitErrInvalidParameter;
    // A real signal of n samples has n / 2 independent bins, so 512 bins need 1024 frames of
    // history.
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
        // An unlisted window leaves the weight at 1, a plain rectangular cut.
        default:
            break;
        }
        re[size_t(i)] = signal[size_t(i)] * w;
        windowSum += w;
    }
    // Puts the input in bit-reversed order by counting `j` up from its top bit: for n = 8 it runs
    // 4, 2, 6, 1, 5, 3, 7. Swapping when i < j keeps a pair from being swapped back.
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
    // A full-scale sine centred on a bin has magnitude windowSum / 2, so this scale brings it to 1
    // whichever window was used.
    double scale = windowSum > 0.0 ? 2.0 / windowSum : 0.0;
    for (int k = 0; k < valueCount; ++k)
        values[k] = float(std::sqrt(re[size_t(k)] * re[size_t(k)] + im[size_t(k)] * im[size_t(k)]) * scale);
    return kAudioKitOK;
}
