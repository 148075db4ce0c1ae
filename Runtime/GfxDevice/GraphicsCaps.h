// What the GL implementation can do: one global record, `gGraphicsCaps`, filled once by
// `InitGLES` before the device is constructed and never changed afterwards. Rendering, shaders and
// the device consult it before using a feature.
#pragma once

#include <string>

enum
{
    kTextureFormatCount = 35,      // TextureFormat codes 0-34
    kRenderTextureFormatCount = 7, // RenderTextureFormat codes 0-6
    kMaxSupportedTextureUnits = 8
};

struct GraphicsCaps
{
    GraphicsCaps();

    // Fills the record from fixed values, GL queries and the extension string of the current context.
    void InitGLES();

    std::string rendererString;
    std::string vendorString;
    std::string driverVersionString;
    std::string fixedVersionString;
    std::string extraString;
    int vendorID = 0;
    int rendererID = 0;

    int shaderCaps = 5;
    float unnamedFloat = 16.0f; // carries no meaning on this device
    int maxLights = 8;
    int maxAnisoLevel = 1;
    int maxProgramParameters = 1;
    int unnamedInt = 1; // carries no meaning on this device
    int maxTexUnits = 1;
    int maxTextureSize = 256;
    int maxCubeMapSize = 64;
    int maxRenderTextureSize = 128;

    bool hasAnisoFilter = false;
    bool hasMipLevelBias = false;
    bool hasMipMaxLevel = false;
    bool hasFixedFunction = true;
    bool hasVertexPrograms = false;
    bool unnamedFlags0[2] = {false, false};
    bool hasBlendConstantColor = false;
    bool hasBlendSrcDstColor = false;
    bool hasSeparateAlphaBlend = false;
    bool unnamedFlags1[4] = {false, false, false, false};
    bool hasRenderTextureMipmaps = false;
    bool unnamedFlag2 = false;
    bool supportsTextureFormat[kTextureFormatCount];
    bool supportsRenderTextureFormat[kRenderTextureFormatCount];
    bool unnamedFlag3 = true;
    bool hasCubeTextures = false;
    bool has3DTextures = false;
    int npotRenderTextures = 0;
    bool hasRenderToTexture = false;
    bool hasRenderToCubemap = false;
    bool unnamedFlags4[5] = {false, false, false, false, false};
    bool unnamedFlag5 = true;
    bool needsToSwizzleVertexColors = false;
    bool hasVertexArrayObjects = false;
    bool unnamedFlags6[7] = {false, false, false, false, false, false, false};
};

extern GraphicsCaps gGraphicsCaps;

// Whether the GL extension string of the current context names `name`. False for an empty name or
// one holding a space. The string is read from GL on the first call and kept.
bool QueryExtension(const char* name);

// The search behind QueryExtension: an occurrence counts only when it starts the string or follows a
// space, and ends the string or is followed by a space.
bool FindExtensionInString(const char* extensions, const char* name);
