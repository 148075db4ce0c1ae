/*
 * Routes device services through one replaceable table of function pointers, with a built-in
 * answer wherever a hook is null. The table is consulted on each call, so a new one takes effect
 * at once for later calls. Vertex buffers and the input cache fall back to the GLES
 * implementation, the clock to the system's monotonic time, and the rest to fixed answers.
 */
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"

#include <GLES/gl.h>

#include <ctime>

namespace
{
// Starts out default-constructed; SetGfxDeviceHooks replaces it as a whole, so a hook left out of
// the new table does not keep its earlier value.
GfxDeviceHooks gGfxDeviceHooks;

// Joins whole seconds and nanoseconds: 5 s and 250000000 ns give 5.25. The monotonic clock is
// unaffected by changes to the wall-clock time.
double MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}
} // namespace

void SetGfxDeviceHooks(const GfxDeviceHooks& hooks)
{
    gGfxDeviceHooks = hooks;
}

const GfxDeviceHooks& GetGfxDeviceHooks()
{
    return gGfxDeviceHooks;
}

namespace GfxDeviceServices
{
GfxDevice* CreateUniversalGLESGfxDevice()
{
    return gGfxDeviceHooks.createUniversalGLESGfxDevice ? gGfxDeviceHooks.createUniversalGLESGfxDevice()
                                                        : nullptr;
}

void PresentContextGLES()
{
    if (gGfxDeviceHooks.presentContextGLES)
        gGfxDeviceHooks.presentContextGLES();
}

double GetTimeSinceStartup()
{
    if (gGfxDeviceHooks.getTimeSinceStartup)
        return gGfxDeviceHooks.getTimeSinceStartup();
    // The fallback counts from its own first call, since a function-local static is set once, when
    // first reached. If that happens at 100.0, a call at 102.5 gives 2.5.
    static const double s_Start = MonotonicSeconds();
    return MonotonicSeconds() - s_Start;
}

int GetScreenOrientation()
{
    return gGfxDeviceHooks.getScreenOrientation ? gGfxDeviceHooks.getScreenOrientation() : 1;
}

Object* GetActiveRenderTexture()
{
    return gGfxDeviceHooks.getActiveRenderTexture ? gGfxDeviceHooks.getActiveRenderTexture() : nullptr;
}

bool IsRenderTextureActive()
{
    return GetActiveRenderTexture() != nullptr;
}

// Without a hook the target is taken to have colour.
bool IsActiveRenderTargetWithColor()
{
    return gGfxDeviceHooks.isActiveRenderTargetWithColor ? gGfxDeviceHooks.isActiveRenderTargetWithColor()
                                                         : true;
}

// The null test comes first and short-circuits, so an absent hook reports false, as a failed
// resolve does.
bool ResolveMultisample(unsigned targetFramebuffer, unsigned colorTexture, unsigned colorRenderbuffer,
                        unsigned depthTexture, unsigned depthRenderbuffer)
{
    return gGfxDeviceHooks.resolveMultisample != nullptr &&
           gGfxDeviceHooks.resolveMultisample(targetFramebuffer, colorTexture, colorRenderbuffer,
                                              depthTexture, depthRenderbuffer);
}

bool IsInsideRenderLoop()
{
    return gGfxDeviceHooks.isInsideRenderLoop ? gGfxDeviceHooks.isInsideRenderLoop() : false;
}

// Exactly one cache is invalidated: the hook replaces the GLES call and does not add to it.
void InvalidateVertexInputCache()
{
    if (gGfxDeviceHooks.invalidateVertexInputCache)
        gGfxDeviceHooks.invalidateVertexInputCache();
    else
        InvalidateVertexInputCacheGLES();
}

VBO* CreateVBO()
{
    return gGfxDeviceHooks.createVBO ? gGfxDeviceHooks.createVBO() : CreateGLESVBO();
}

DynamicVBO* CreateDynamicVBO()
{
    return gGfxDeviceHooks.createDynamicVBO ? gGfxDeviceHooks.createDynamicVBO() : CreateDynamicGLESVBO();
}

bool HasTextureStages()
{
    return gGfxDeviceHooks.getTextureStage != nullptr;
}

// When this gives false, out has not been touched, so the caller must not read a result from it.
bool GetTextureStage(const Vorlex::TextureBinding* stages, int index, const Vorlex::PropertySheet* sheet,
                     TextureStageCombiner& out)
{
    if (!gGfxDeviceHooks.getTextureStage)
        return false;
    gGfxDeviceHooks.getTextureStage(stages, index, sheet, out);
    return true;
}

void ApplyTextureStage(const Vorlex::TextureBinding* stages, int index, const Vorlex::PropertySheet* sheet,
                       int unit)
{
    if (gGfxDeviceHooks.applyTextureStage)
        gGfxDeviceHooks.applyTextureStage(stages, index, sheet, unit);
}

// Without a hook each stage counts as supported, even though GetTextureStage then has nothing to
// give; HasTextureStages tells the two cases apart.
bool IsTextureStageSupported(const Vorlex::TextureBinding* stages, int index,
                             const Vorlex::PropertySheet* sheet)
{
    return gGfxDeviceHooks.isTextureStageSupported
               ? gGfxDeviceHooks.isTextureStageSupported(stages, index, sheet)
               : true;
}
} // namespace GfxDeviceServices
