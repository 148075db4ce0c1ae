#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESExtFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <GLES/glext.h>

#include <algorithm>

FBColorFormatCheckerGLES::FBColorFormatCheckerGLES()
{
    LoadGLESExtFunctions();
    m_Usable = gGLESExt.HasFramebufferObject();
    if (!m_Usable)
        return;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &m_SavedFramebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING_OES, &m_SavedRenderbuffer);
    gGLESExt.glGenFramebuffersOES(1, &m_Framebuffer);
    gGLESExt.glBindFramebufferOES(GL_FRAMEBUFFER_OES, m_Framebuffer);
    gGLESExt.glGenRenderbuffersOES(1, &m_DepthRenderbuffer);
    gGLESExt.glBindRenderbufferOES(GL_RENDERBUFFER_OES, m_DepthRenderbuffer);
    gGLESExt.glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, 8, 8);
    glGenTextures(1, &m_Texture);
}

bool FBColorFormatCheckerGLES::CheckFormatSupported(GLint internalFormat, GLenum format, GLenum type)
{
    if (!m_Usable)
        return false;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_Texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, 8, 8, 0, format, type, nullptr);
    gGLESExt.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, m_Texture,
                                       0);
    gGLESExt.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES,
                                          m_DepthRenderbuffer);
    const bool complete =
        gGLESExt.glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
    glBindTexture(GL_TEXTURE_2D, 0);
    return complete;
}

FBColorFormatCheckerGLES::~FBColorFormatCheckerGLES()
{
    if (!m_Usable)
        return;
    gGLESExt.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, 0, 0);
    gGLESExt.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES,
                                          0);
    gGLESExt.glBindFramebufferOES(GL_FRAMEBUFFER_OES, (GLuint)m_SavedFramebuffer);
    gGLESExt.glDeleteFramebuffersOES(1, &m_Framebuffer);
    gGLESExt.glBindRenderbufferOES(GL_RENDERBUFFER_OES, (GLuint)m_SavedRenderbuffer);
    gGLESExt.glDeleteRenderbuffersOES(1, &m_DepthRenderbuffer);
    glDeleteTextures(1, &m_Texture);
}

void GraphicsCaps::InitGLES()
{
    rendererString = "OpenGLES";
    vendorString = "POWERVR";
    driverVersionString = "MBXlite";
    fixedVersionString = "MBXlite";
    vendorID = 0;
    rendererID = 0;

    const char* extensions = (const char*)glGetString(GL_EXTENSIONS);
    if (extensions)
    {
        printf_console("%s\n", extensions);
    }
    else
        printf_console("glGetString(GL_EXTENSIONS) - failure\n");

    shaderCaps = 6;
    unnamedFloat = 24.0f;
    maxLights = 8;

    hasAnisoFilter = QueryExtension("GL_EXT_texture_filter_anisotropic");
    maxAnisoLevel = 1;
    if (hasAnisoFilter)
        glGetIntegerv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisoLevel);

    maxProgramParameters = 0;
    unnamedInt = 2;
    GLint units = 2;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    maxTexUnits = std::clamp<int>(units, 1, kMaxSupportedTextureUnits);

    GLint size = 1024;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    maxTextureSize = size;
    maxCubeMapSize = 0;
    size = 1024;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_OES, &size);
    maxRenderTextureSize = size;

    hasMipLevelBias = QueryExtension("GL_EXT_texture_lod_bias");
    hasMipMaxLevel = QueryExtension("GL_APPLE_texture_max_level");
    hasFixedFunction = true;
    hasVertexPrograms = false;
    unnamedFlags0[0] = unnamedFlags0[1] = false;
    hasBlendConstantColor = false;
    hasBlendSrcDstColor = true;
    hasSeparateAlphaBlend = false;
    unnamedFlags1[0] = true;
    unnamedFlags1[1] = false;
    unnamedFlags1[2] = true;
    unnamedFlags1[3] = false;
    hasRenderTextureMipmaps = false;
    unnamedFlag2 = true;
    unnamedFlag3 = true;
    hasCubeTextures = false;
    has3DTextures = false;
    npotRenderTextures = 1;
    hasRenderToTexture = true;
    hasRenderToCubemap = false;
    for (bool& flag : unnamedFlags4)
        flag = false;
    unnamedFlag5 = false;
    needsToSwizzleVertexColors = false;
    for (bool& flag : unnamedFlags6)
        flag = false;

    // Texture formats: ARGB32 and the formats 8 and 9 are not uploadable; compressed ones by extension.
    supportsTextureFormat[5] = false;
    supportsTextureFormat[8] = false;
    supportsTextureFormat[9] = false;
    const bool s3tc = QueryExtension("GL_EXT_texture_compression_s3tc");
    supportsTextureFormat[10] = s3tc || QueryExtension("GL_EXT_texture_compression_dxt1");
    supportsTextureFormat[11] = s3tc;
    supportsTextureFormat[12] = s3tc;
    const bool pvrtc = QueryExtension("GL_IMG_texture_compression_pvrtc");
    for (int format = 30; format <= 33; ++format)
        supportsTextureFormat[format] = pvrtc;
    supportsTextureFormat[34] = QueryExtension("GL_OES_compressed_ETC1_RGB8_texture");

    supportsRenderTextureFormat[0] = true;
    supportsRenderTextureFormat[1] = true;
    supportsRenderTextureFormat[2] = false;
    supportsRenderTextureFormat[3] = false;
    {
        FBColorFormatCheckerGLES checker;
        supportsRenderTextureFormat[4] =
            checker.CheckFormatSupported(GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
        supportsRenderTextureFormat[5] =
            checker.CheckFormatSupported(GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
        supportsRenderTextureFormat[6] =
            checker.CheckFormatSupported(GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);
    }

    hasVertexArrayObjects = QueryExtension("GL_OES_vertex_array_object");
}
