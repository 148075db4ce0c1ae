/*
 * Holds one process-wide table of callbacks through which the shader runtime reaches textures, the
 * shader name map and the grab pass, and forwards each service call to its entry. A null entry
 * yields a neutral answer, so callers need no check of their own. The second half serves the
 * shader language in the other direction: it resolves property names to indices, and creates and
 * frees the property runtime.
 */
#include "Runtime/Shaders/ShaderRuntimeHooks.h"

namespace Vorlex
{
namespace
{
ShaderRuntimeHooks gShaderRuntimeHooks;
} // namespace

void SetShaderRuntimeHooks(const ShaderRuntimeHooks& hooks)
{
    gShaderRuntimeHooks = hooks;
}

const ShaderRuntimeHooks& GetShaderRuntimeHooks()
{
    return gShaderRuntimeHooks;
}

namespace ShaderRuntimeServices
{
ShaderTextureInfo GetTextureInfo(const Texture* texture)
{
    // Starts from the struct's neutral defaults, so a hook needs to fill in only what it knows.
    ShaderTextureInfo info;
    if (gShaderRuntimeHooks.getTextureInfo)
        gShaderRuntimeHooks.getTextureInfo(texture, info);
    return info;
}

TexEnvUserList* GetTextureUsers(Texture* texture)
{
    return gShaderRuntimeHooks.getTextureUsers ? gShaderRuntimeHooks.getTextureUsers(texture) : nullptr;
}

TextureID GetDefaultTexture(TextureDimension dimension)
{
    return gShaderRuntimeHooks.getDefaultTexture ? gShaderRuntimeHooks.getDefaultTexture(dimension)
                                                 : TextureID();
}

FoundShader FindShader(const std::string& name)
{
    return gShaderRuntimeHooks.findShader ? gShaderRuntimeHooks.findShader(name) : FoundShader();
}

bool AreRenderTexturesAvailable()
{
    return gShaderRuntimeHooks.areRenderTexturesAvailable && gShaderRuntimeHooks.areRenderTexturesAvailable();
}

void GrabScreen()
{
    if (gShaderRuntimeHooks.grabScreen)
        gShaderRuntimeHooks.grabScreen();
}

void ForgetGrabTexture()
{
    if (gShaderRuntimeHooks.forgetGrabTexture)
        gShaderRuntimeHooks.forgetGrabTexture();
}
} // namespace ShaderRuntimeServices
} // namespace Vorlex

#include "External/vorlex/VorlexRuntime.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/PropertySheet.h"

namespace Vorlex
{
namespace
{
int ResolvePropertyNameIndex(const char* name)
{
    return FastPropertyName(name).index;
}

void InitializePropertyRuntime()
{
    // An existing sheet is kept, so running the start-up again does not lose global values.
    if (!g_GlobalProperties)
        g_GlobalProperties = new PropertySheet();
    for (int dimension = kTexDim1D; dimension <= kTexDimAny; ++dimension)
        g_DefaultTexEnvs[dimension].SetDimensions((TextureDimension)dimension, (TextureDimension)dimension);
    kSLPropGrabTexture.Init("_GrabTexture");
}

void CleanupPropertyRuntime()
{
    delete g_GlobalProperties;
    // Reset to null so that a later start-up makes a new sheet and code that tests the pointer
    // sees that it is gone.
    g_GlobalProperties = nullptr;
    CleanupFastPropertyNames();
}
} // namespace

void InstallShaderRuntime()
{
    // Only registers the functions; they run when the shader language calls them.
    SetPropertyNameResolver(&ResolvePropertyNameIndex);
    SetPropertyRuntimeHooks(&InitializePropertyRuntime, &CleanupPropertyRuntime);
    InstallTextureStageHooks();
}
} // namespace Vorlex
