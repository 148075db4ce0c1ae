#include "Runtime/Shaders/ShaderRuntimeHooks.h"

namespace Vorlex
{
namespace
{
ShaderRuntimeHooks MakeDefaultHooks()
{
    ShaderRuntimeHooks hooks;
    hooks.getTextureInfo = [](const Texture*, ShaderTextureInfo& out) { out = ShaderTextureInfo(); };
    hooks.getTextureUsers = [](Texture*) -> TexEnvUserList* { return nullptr; };
    hooks.getDefaultTexture = [](TextureDimension) { return TextureID(); };
    hooks.findShader = [](const std::string&) { return FoundShader(); };
    hooks.canGrabScreen = []() { return false; };
    hooks.grabScreen = []() {};
    hooks.forgetGrabTexture = []() {};
    return hooks;
}
} // namespace

ShaderRuntimeHooks gShaderRuntimeHooks = MakeDefaultHooks();

void ResetShaderRuntimeHooks()
{
    gShaderRuntimeHooks = MakeDefaultHooks();
}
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
    if (!g_GlobalProperties)
        g_GlobalProperties = new PropertySheet();
    for (int dimension = kTexDim1D; dimension <= kTexDimAny; ++dimension)
        g_DefaultTexEnvs[dimension].SetDimensions((TextureDimension)dimension, (TextureDimension)dimension);
    kSLPropGrabTexture.Init("_GrabTexture");
}

void CleanupPropertyRuntime()
{
    delete g_GlobalProperties;
    g_GlobalProperties = nullptr;
    CleanupFastPropertyNames();
}
} // namespace

void InstallShaderRuntime()
{
    SetPropertyNameResolver(&ResolvePropertyNameIndex);
    SetPropertyRuntimeHooks(&InitializePropertyRuntime, &CleanupPropertyRuntime);
    InstallTextureStageHooks();
}
} // namespace Vorlex
