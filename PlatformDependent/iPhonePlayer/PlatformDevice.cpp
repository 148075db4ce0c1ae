/*
 * Keeps a borrowed device pointer; while it is null, lookups return a headless device built on
 * first use.
 */
#include "PlatformDependent/iPhonePlayer/PlatformDevice.h"

namespace
{
PlatformDevice* s_InstalledDevice = nullptr;

PlatformDevice& HeadlessDevice()
{
    static PlatformDevice s_Headless;
    return s_Headless;
}
} // namespace

PlatformDevice& GetPlatformDevice()
{
    return s_InstalledDevice ? *s_InstalledDevice : HeadlessDevice();
}

void SetPlatformDevice(PlatformDevice* device)
{
    s_InstalledDevice = device;
}
