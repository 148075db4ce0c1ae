// Platform/Audio/AudioKitOutputThread.cpp
// The output: opens the loopback device, a real device or no output at all, and runs the thread that
// mixes a block whenever the device has room for one (without a device, at the rate blocks would
// play); and the thread that watches the device list.
#include "Platform/Audio/AudioKitInternal.h"

#include <chrono>
#include <thread>
#include <vector>

using Lock = std::lock_guard<std::recursive_mutex>;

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

void AudioKitSystemState::StartDeviceWatcher()
{
    if (deviceWatcher.joinable())
        return;
    {
        std::lock_guard<std::mutex> hold(deviceWatchLock);
        deviceWatchStop = false;
    }
    deviceWatcher = std::thread([this, count = countDevices, interval = devicePollInterval]
                                { DeviceWatcher(count, interval); });
}

void AudioKitSystemState::StopDeviceWatcher()
{
    if (!deviceWatcher.joinable())
        return;
    {
        std::lock_guard<std::mutex> hold(deviceWatchLock);
        deviceWatchStop = true;
    }
    deviceWatchWake.notify_all();
    deviceWatcher.join();
}

void AudioKitSystemState::DeviceWatcher(int (*count)(), std::chrono::steady_clock::duration interval)
{
    std::unique_lock<std::mutex> hold(deviceWatchLock);
    for (;;)
    {
        // The last poll's time outlives a watcher, so a callback set again soon does not poll sooner.
        if (deviceWatchWake.wait_until(hold, lastDevicePoll + interval, [this] { return deviceWatchStop; }))
            return;
        lastDevicePoll = std::chrono::steady_clock::now();
        hold.unlock();
        int devices = count();
        hold.lock();
        watchedDeviceCount.store(devices, std::memory_order_relaxed);
        ++devicePolls;
        devicePolled.notify_all();
    }
}
