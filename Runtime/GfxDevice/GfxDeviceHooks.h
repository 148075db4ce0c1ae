// What the graphics device asks of the areas built above it (player shell, screen manager, render
// textures, render surfaces, vertex buffers, the shader passes). Those areas fill the table at
// start-up; until they do, each entry holds a neutral default stated below, so the device runs
// headless on its own.
#pragma once

#include <cstdint>

class GfxDevice;
class DynamicVBO;
class VBO;
class TextureCombinersGLES;
namespace Vorlex
{
class PropertySheet;
struct TextureBinding;
} // namespace Vorlex

// One texture stage as the combiner set-up needs it, read from the pass's stage array.
struct TextureStageCombiner
{
    uint32_t colorCombiner = 0;
    uint32_t alphaCombiner = 0;
    bool hasConstantColor = false;
    float constantColor[4] = {0, 0, 0, 0}; // already evaluated against the property sheet
};

struct GfxDeviceHooks
{
    // Player shell: opens the window and GL surface and returns `CreateGLESGfxDevice()` for an
    // OpenGL ES 1.x context. Default: null (no device can be created).
    GfxDevice* (*createUniversalGLESGfxDevice)();
    // Player shell: hands the frame statistics to the application shell and presents. Default: nothing.
    void (*presentContextGLES)();
    // Player shell: seconds since start-up. Default: monotonic seconds since the first call.
    double (*getTimeSinceStartup)();
    // Screen manager: the screen orientation (0 unknown, 1 portrait, 2 upside down, 3 landscape
    // left, 4 landscape right). Default: 1.
    int (*getScreenOrientation)();
    // Render textures: whether a render texture is the active target. Default: false.
    bool (*isRenderTextureActive)();
    // Render surfaces: whether the active render target has colour. Default: true (the screen).
    bool (*isActiveRenderTargetWithColor)();
    // Render loop: whether drawing is inside a camera's render loop. Default: false.
    bool (*isInsideRenderLoop)();
    // Vertex buffers: turns every client array off and forgets which are on. Default:
    // InvalidateVertexInputCacheGLES (opengles/VBOGLES.h).
    void (*invalidateVertexInputCache)();
    // Vertex buffers: new buffers. Default: the OpenGL ES buffers (CreateGLESVBO,
    // CreateDynamicGLESVBO); a hook answering null makes the device log that buffers are not available.
    VBO* (*createVBO)();
    DynamicVBO* (*createDynamicVBO)();

    // Shader passes: the combiner words and constant colour of stage `index`.
    void (*getTextureStage)(const Vorlex::TextureBinding* stages, int index,
                            const Vorlex::PropertySheet* sheet, TextureStageCombiner& out);
    // Shader passes: applies the stage's texture environment (texture, matrix, texgen, bias) to
    // `unit` through the device's texture-unit operations.
    void (*applyTextureStage)(const Vorlex::TextureBinding* stages, int index,
                              const Vorlex::PropertySheet* sheet, int unit);
    // Shader passes: whether the stage's texture environment is supported. Default: true.
    bool (*isTextureStageSupported)(const Vorlex::TextureBinding* stages, int index,
                                    const Vorlex::PropertySheet* sheet);
};

extern GfxDeviceHooks gGfxDeviceHooks;

// Puts every entry back to its default.
void ResetGfxDeviceHooks();
