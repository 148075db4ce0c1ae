#include "Runtime/GfxDevice/opengles/GfxDeviceSetup.h"

#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include <malloc.h>

namespace
{
// The software driver gives back the memory of each frame's binned scene when the next frame clears,
// and allocates it anew while drawing. Past the C library's default trim threshold (128 KiB, a few
// thousand small draws) that memory went back to the system at every frame and was faulted in again,
// each release flushing the address translations of every driver thread. Freed memory is kept (up to
// 64 MiB at the top of the heap); blocks below 32 MiB stay in the heap, which is where the library's
// own adaptive threshold ends up (setting one fixes the other).
void KeepFreedMemoryForTheDriver()
{
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}
} // namespace

GfxDevice* CreateGLESGfxDevice()
{
    KeepFreedMemoryForTheDriver();
    gGraphicsCaps.InitGLES();
    return new GfxDevice();
}

bool InitializeGfxDevice()
{
    device = GfxDeviceServices::CreateUniversalGLESGfxDevice();
    return device != nullptr;
}
