#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"

#include <GLES/gl.h>

#include <ctime>

namespace
{
double MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

double DefaultTimeSinceStartup()
{
    static const double s_Start = MonotonicSeconds();
    return MonotonicSeconds() - s_Start;
}

GfxDeviceHooks MakeDefaultHooks()
{
    GfxDeviceHooks hooks;
    hooks.createUniversalGLESGfxDevice = []() -> GfxDevice* { return nullptr; };
    hooks.presentContextGLES = []() {};
    hooks.getTimeSinceStartup = &DefaultTimeSinceStartup;
    hooks.getScreenOrientation = []() { return 1; };
    hooks.isRenderTextureActive = []() { return false; };
    hooks.isActiveRenderTargetWithColor = []() { return true; };
    hooks.isInsideRenderLoop = []() { return false; };
    hooks.invalidateVertexInputCache = &InvalidateVertexInputCacheGLES;
    hooks.createVBO = &CreateGLESVBO;
    hooks.createDynamicVBO = &CreateDynamicGLESVBO;
    hooks.getTextureStage = nullptr;
    hooks.applyTextureStage = nullptr;
    hooks.isTextureStageSupported = nullptr;
    return hooks;
}
} // namespace

GfxDeviceHooks gGfxDeviceHooks = MakeDefaultHooks();

void ResetGfxDeviceHooks()
{
    gGfxDeviceHooks = MakeDefaultHooks();
}
