// What the graphics device asks of the areas built above it (player shell, screen manager, render
// textures, render surfaces, vertex buffers, the shader passes). Several areas fill entries of this one
// table: each installs only its own entries (get the table, set its entries, SetGfxDeviceHooks), so a
// later install never wipes an earlier one. Every entry may stay null; the entry points in
// GfxDeviceServices answer a neutral default for an absent one, so the device runs headless on its own.
#pragma once

#include "Runtime/Utilities/HookTable.h"
#include <cstdint>

class GfxDevice;
class Object;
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
    GfxDevice* (*createUniversalGLESGfxDevice)() = nullptr;
    // Player shell: hands the frame statistics to the application shell and presents. Default: nothing.
    void (*presentContextGLES)() = nullptr;
    // Player shell: seconds since start-up. Default: monotonic seconds since the first call.
    double (*getTimeSinceStartup)() = nullptr;
    // Screen manager: the screen orientation (0 unknown, 1 portrait, 2 upside down, 3 landscape
    // left, 4 landscape right). Default: 1.
    int (*getScreenOrientation)() = nullptr;
    // Render textures: the active render texture (class 84), null for the screen. The device asks
    // whether one is active, the cameras which one. Default: null.
    Object* (*getActiveRenderTexture)() = nullptr;
    // Render surfaces: whether the active render target has colour. Default: true (the screen).
    bool (*isActiveRenderTargetWithColor)() = nullptr;
    // Player shell: resolves the multisampled screen into the render target's attachments (GL names)
    // when multisampling is on; false when it did not handle the copy. Default: false.
    bool (*resolveMultisample)(unsigned targetFramebuffer, unsigned colorTexture, unsigned colorRenderbuffer,
                               unsigned depthTexture, unsigned depthRenderbuffer) = nullptr;
    // Render loop: whether drawing is inside a camera's render loop. Default: false.
    bool (*isInsideRenderLoop)() = nullptr;
    // Vertex buffers: turns every client array off and forgets which are on. Default:
    // InvalidateVertexInputCacheGLES (opengles/VBOGLES.h).
    void (*invalidateVertexInputCache)() = nullptr;
    // Vertex buffers: new buffers. Default: the OpenGL ES buffers (CreateGLESVBO,
    // CreateDynamicGLESVBO); a hook answering null makes the device log that buffers are not available.
    VBO* (*createVBO)() = nullptr;
    DynamicVBO* (*createDynamicVBO)() = nullptr;

    // Shader passes: the combiner words and constant colour of stage `index`.
    void (*getTextureStage)(const Vorlex::TextureBinding* stages, int index,
                            const Vorlex::PropertySheet* sheet, TextureStageCombiner& out) = nullptr;
    // Shader passes: applies the stage's texture environment (texture, matrix, texgen, bias) to
    // `unit` through the device's texture-unit operations.
    void (*applyTextureStage)(const Vorlex::TextureBinding* stages, int index,
                              const Vorlex::PropertySheet* sheet, int unit) = nullptr;
    // Shader passes: whether the stage's texture environment is supported. Default: true.
    bool (*isTextureStageSupported)(const Vorlex::TextureBinding* stages, int index,
                                    const Vorlex::PropertySheet* sheet) = nullptr;
};

// Installs the table (copied). Areas that share it get it first and change only their own entries.
void SetGfxDeviceHooks(const GfxDeviceHooks& hooks);
const GfxDeviceHooks& GetGfxDeviceHooks();
// The table's entries: whether the player fills each, and what an absent one answers (HookTable.h).
#define QUELT_GFX_DEVICE_HOOK_ENTRIES(ENTRY, T)                                                              \
    ENTRY(T, createUniversalGLESGfxDevice, Player, "null (no device can be created)")                        \
    ENTRY(T, presentContextGLES, Player, "nothing")                                                          \
    ENTRY(T, getTimeSinceStartup, Player, "monotonic seconds since the first call")                          \
    ENTRY(T, getScreenOrientation, Player, "1 (portrait)")                                                   \
    ENTRY(T, getActiveRenderTexture, Player, "null (the screen)")                                            \
    ENTRY(T, isActiveRenderTargetWithColor, Player, "true (the screen)")                                     \
    ENTRY(T, resolveMultisample, Player, "false (the device does not resolve)")                              \
    ENTRY(T, isInsideRenderLoop, Player, "false")                                                            \
    ENTRY(T, invalidateVertexInputCache, Optional, "InvalidateVertexInputCacheGLES (the device's own)")      \
    ENTRY(T, createVBO, Optional, "CreateGLESVBO (the device's own buffers)")                                \
    ENTRY(T, createDynamicVBO, Optional, "CreateDynamicGLESVBO (the device's own buffers)")                  \
    ENTRY(T, getTextureStage, Player, "false, the stage's combiner unchanged")                               \
    ENTRY(T, applyTextureStage, Player, "nothing")                                                           \
    ENTRY(T, isTextureStageSupported, Player, "true")
QUELT_HOOK_TABLE_COVERS(GfxDeviceHooks, QUELT_GFX_DEVICE_HOOK_ENTRIES);

// The null-safe entry points; each line says what an absent hook answers.
namespace GfxDeviceServices
{
GfxDevice* CreateUniversalGLESGfxDevice(); // absent: null (no device can be created)
void PresentContextGLES();                 // absent: nothing
double GetTimeSinceStartup();              // absent: monotonic seconds since the first call
int GetScreenOrientation();                // absent: 1 (portrait)
Object* GetActiveRenderTexture();          // absent: null (the screen)
bool IsRenderTextureActive();              // absent: false
bool IsActiveRenderTargetWithColor();      // absent: true (the screen)
bool IsInsideRenderLoop();                 // absent: false
bool ResolveMultisample(unsigned targetFramebuffer, unsigned colorTexture, unsigned colorRenderbuffer,
                        unsigned depthTexture, unsigned depthRenderbuffer); // absent: false
void InvalidateVertexInputCache(); // absent: InvalidateVertexInputCacheGLES
VBO* CreateVBO();                  // absent: CreateGLESVBO
DynamicVBO* CreateDynamicVBO();    // absent: CreateDynamicGLESVBO
bool HasTextureStages();           // whether the shader passes' stage entries are filled
// Absent: false, `out` unchanged.
bool GetTextureStage(const Vorlex::TextureBinding* stages, int index, const Vorlex::PropertySheet* sheet,
                     TextureStageCombiner& out);
// Absent: nothing.
void ApplyTextureStage(const Vorlex::TextureBinding* stages, int index, const Vorlex::PropertySheet* sheet,
                       int unit);
// Absent: true.
bool IsTextureStageSupported(const Vorlex::TextureBinding* stages, int index,
                             const Vorlex::PropertySheet* sheet);
} // namespace GfxDeviceServices
