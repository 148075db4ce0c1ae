// What the shader runtime asks of the areas built above it: textures (their IDs, sizes and user
// lists), the built-in default textures, the shader name map (finding shaders by name for
// fallbacks, UsePass and dependencies) and the grab pass's camera and temporary render texture.
// Several areas fill entries of this one table: each installs only its own entries (get the table,
// set its entries, SetShaderRuntimeHooks), so a later install never wipes an earlier one. Every entry
// may stay null; the entry points in ShaderRuntimeServices answer the neutral default stated beside it.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/TexEnv.h"

#include "Runtime/Utilities/HookTable.h"
#include <string>

class Texture;

namespace Vorlex
{
class IntShader;

// What a texture environment copies from a texture.
struct ShaderTextureInfo
{
    TextureID textureID;
    TextureDimension dimension = kTexDimNone;
    float texelSizeX = 1.0f;
    float texelSizeY = 1.0f;
    int glWidth = 0;
    int glHeight = 0;
    float uvScaleX = 1.0f;
    float uvScaleY = 1.0f;
    float mipBias = 0.0f;
};

// A shader found by name: its parsed form and its object's instance ID (0 for none).
struct FoundShader
{
    IntShader* shader = nullptr;
    int instanceID = 0;
};

struct ShaderRuntimeHooks
{
    // Textures: fills `out` for a texture. Default: a texture with nothing known (ID 0, dimension 0).
    void (*getTextureInfo)(const Texture* texture, ShaderTextureInfo& out) = nullptr;
    // Textures: the list of environments bound to a texture. Default: null (environments then stay
    // unlinked).
    TexEnvUserList* (*getTextureUsers)(Texture* texture) = nullptr;
    // Built-in textures: the default texture of a dimension, for slots with nothing bound.
    // Default: texture ID 0.
    TextureID (*getDefaultTexture)(TextureDimension dimension) = nullptr;
    // Shader name map: finds (loading and parsing when needed) the shader of that name.
    // Default: nothing found.
    FoundShader (*findShader)(const std::string& name) = nullptr;
    // Render textures: whether render textures are enabled and the device can render into them
    // (grab passes and cameras with target textures need both). Default: false.
    bool (*areRenderTexturesAvailable)() = nullptr;
    // Grab pass: copies the current camera's view into a fresh temporary texture, publishes it as
    // the global "_GrabTexture" and sets its environment's matrix and texgen. Default: nothing
    // (no current camera).
    void (*grabScreen)() = nullptr;
    // Grab pass: the temporary render textures were all released. Default: nothing.
    void (*forgetGrabTexture)() = nullptr;
};

// Installs the table (copied). Areas that share it get it first and change only their own entries.
void SetShaderRuntimeHooks(const ShaderRuntimeHooks& hooks);
const ShaderRuntimeHooks& GetShaderRuntimeHooks();
// The table's entries: whether the player fills each, and what an absent one answers (HookTable.h).
#define QUELT_SHADER_RUNTIME_HOOK_ENTRIES(ENTRY, T)                                                          \
    ENTRY(T, getTextureInfo, Player, "nothing known (ID 0, dimension 0)")                                    \
    ENTRY(T, getTextureUsers, Player, "null (environments stay unlinked)")                                   \
    ENTRY(T, getDefaultTexture, Player, "texture ID 0")                                                      \
    ENTRY(T, findShader, Player, "nothing found")                                                            \
    ENTRY(T, areRenderTexturesAvailable, Player, "false")                                                    \
    ENTRY(T, grabScreen, Player, "nothing (no current camera)")                                              \
    ENTRY(T, forgetGrabTexture, Player, "nothing")
QUELT_HOOK_TABLE_COVERS(ShaderRuntimeHooks, QUELT_SHADER_RUNTIME_HOOK_ENTRIES);

// The null-safe entry points; each line says what an absent hook answers.
namespace ShaderRuntimeServices
{
ShaderTextureInfo GetTextureInfo(const Texture* texture); // absent: nothing known (ID 0, dimension 0)
TexEnvUserList* GetTextureUsers(Texture* texture);        // absent: null (environments stay unlinked)
TextureID GetDefaultTexture(TextureDimension dimension);  // absent: texture ID 0
FoundShader FindShader(const std::string& name);          // absent: nothing found
bool AreRenderTexturesAvailable();                        // absent: false
void GrabScreen();                                        // absent: nothing
void ForgetGrabTexture();                                 // absent: nothing
} // namespace ShaderRuntimeServices

// Installs the property-name resolver and the start-up and clean-up of the property runtime into
// the shader language, and the texture-stage services into the device's hooks. Idempotent; must
// run before InitVorlex (ParseShader calls it too).
void InstallShaderRuntime();
} // namespace Vorlex
