#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESDispatch.h"
#include "Runtime/Utilities/LogAssert.h"

#include <GLES/glext.h>

#include <algorithm>
#include <cstdint>

FBColorFormatCheckerGLES::FBColorFormatCheckerGLES()
{
    LoadGLESExtensionEntryPoints();
    m_Usable = gGL.HasFramebufferObject();
    if (!m_Usable)
        return;
    gGL.GetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &m_SavedFramebuffer);
    gGL.GetIntegerv(GL_RENDERBUFFER_BINDING_OES, &m_SavedRenderbuffer);
    gGL.GenFramebuffersOES(1, &m_Framebuffer);
    gGL.BindFramebufferOES(GL_FRAMEBUFFER_OES, m_Framebuffer);
    gGL.GenRenderbuffersOES(1, &m_DepthRenderbuffer);
    gGL.BindRenderbufferOES(GL_RENDERBUFFER_OES, m_DepthRenderbuffer);
    gGL.RenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, 8, 8);
    gGL.GenTextures(1, &m_Texture);
}

bool FBColorFormatCheckerGLES::CheckFormatSupported(GLint internalFormat, GLenum format, GLenum type)
{
    if (!m_Usable)
        return false;
    gGL.Enable(GL_TEXTURE_2D);
    gGL.BindTexture(GL_TEXTURE_2D, m_Texture);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gGL.TexImage2D(GL_TEXTURE_2D, 0, internalFormat, 8, 8, 0, format, type, nullptr);
    gGL.FramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, m_Texture, 0);
    gGL.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES,
                                   m_DepthRenderbuffer);
    const bool complete = gGL.CheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
    gGL.BindTexture(GL_TEXTURE_2D, 0);
    return complete;
}

FBColorFormatCheckerGLES::~FBColorFormatCheckerGLES()
{
    if (!m_Usable)
        return;
    gGL.FramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, 0, 0);
    gGL.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, 0);
    gGL.BindFramebufferOES(GL_FRAMEBUFFER_OES, (GLuint)m_SavedFramebuffer);
    gGL.DeleteFramebuffersOES(1, &m_Framebuffer);
    gGL.BindRenderbufferOES(GL_RENDERBUFFER_OES, (GLuint)m_SavedRenderbuffer);
    gGL.DeleteRenderbuffersOES(1, &m_DepthRenderbuffer);
    gGL.DeleteTextures(1, &m_Texture);
}

namespace
{
#ifndef GL_COMPRESSED_RGB_S3TC_DXT1_EXT
#define GL_COMPRESSED_RGB_S3TC_DXT1_EXT 0x83F0
#endif
#ifndef GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT3_EXT 0x83F2
#endif
#ifndef GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif

// Some implementations list a compressed format and still refuse its uploads (llvmpipe's GLES 1.1
// context lists GL_EXT_texture_compression_dxt1 and answers GL_INVALID_ENUM, so such textures
// would draw white). A format counts as supported only when a one-block upload is accepted; the
// probe restores the texture binding of the active unit.
bool CompressedUploadAccepted(GLenum internalFormat, GLsizei blockBytes)
{
    GLint saved = 0;
    gGL.GetIntegerv(GL_TEXTURE_BINDING_2D, &saved);
    // Errors left by earlier calls must not be taken for the probe's own.
    for (int i = 0; i < 16 && gGL.GetError() != GL_NO_ERROR; ++i)
    {
    }
    GLuint texture = 0;
    gGL.GenTextures(1, &texture);
    gGL.BindTexture(GL_TEXTURE_2D, texture);
    const uint8_t block[16] = {};
    gGL.CompressedTexImage2D(GL_TEXTURE_2D, 0, internalFormat, 4, 4, 0, blockBytes, block);
    const bool accepted = gGL.GetError() == GL_NO_ERROR;
    gGL.BindTexture(GL_TEXTURE_2D, (GLuint)saved);
    gGL.DeleteTextures(1, &texture);
    return accepted;
}

// Mesa's GLES 1.1 context lists GL_OES_vertex_array_object while its entry points only raise
// GL_INVALID_OPERATION (the error then surfaces at the first frame's check). The objects count as
// usable only when one can be made and bound.
bool VertexArrayObjectsWork()
{
    LoadGLESExtensionEntryPoints();
    if (!gGL.HasVertexArrayObject())
        return false;
    // Errors left by earlier calls must not be taken for the probe's own.
    for (int i = 0; i < 16 && gGL.GetError() != GL_NO_ERROR; ++i)
    {
    }
    GLuint vao = 0;
    gGL.GenVertexArraysOES(1, &vao);
    bool works = gGL.GetError() == GL_NO_ERROR; // read even when no name came back: it clears the error
    works = works && vao != 0;
    if (works)
    {
        gGL.BindVertexArrayOES(vao);
        gGL.BindVertexArrayOES(0);
        works = gGL.GetError() == GL_NO_ERROR;
        gGL.DeleteVertexArraysOES(1, &vao);
    }
    return works;
}
} // namespace

void GraphicsCaps::InitGLES()
{
    rendererString = "OpenGLES";
    vendorString = "POWERVR";
    driverVersionString = "MBXlite";
    fixedVersionString = "MBXlite";
    vendorID = 0;
    rendererID = 0;

    const char* extensions = (const char*)gGL.GetString(GL_EXTENSIONS);
    if (extensions)
    {
        printf_console("%s\n", extensions);
    }
    else
        printf_console("gGL.GetString(GL_EXTENSIONS) - failure\n");

    shaderCaps = 6;
    unnamedFloat = 24.0f;
    maxLights = 8;

    hasAnisoFilter = QueryExtension("GL_EXT_texture_filter_anisotropic");
    maxAnisoLevel = 1;
    if (hasAnisoFilter)
        gGL.GetIntegerv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisoLevel);

    maxProgramParameters = 0;
    unnamedInt = 2;
    GLint units = 2;
    gGL.GetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    maxTexUnits = std::clamp<int>(units, 1, kMaxSupportedTextureUnits);

    GLint size = 1024;
    gGL.GetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    maxTextureSize = size;
    maxCubeMapSize = 0;
    size = 1024;
    gGL.GetIntegerv(GL_MAX_RENDERBUFFER_SIZE_OES, &size);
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
    // Cube render textures: the six faces of a cube texture attach to the framebuffer one at a time.
    // Sampling cube textures stays off (hasCubeTextures): the fixed-function path has no cube texgen.
    hasRenderToCubemap = QueryExtension("GL_OES_texture_cube_map");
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
    supportsTextureFormat[10] = (s3tc || QueryExtension("GL_EXT_texture_compression_dxt1")) &&
                                CompressedUploadAccepted(GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 8);
    supportsTextureFormat[11] = s3tc && CompressedUploadAccepted(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 16);
    supportsTextureFormat[12] = s3tc && CompressedUploadAccepted(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16);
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

    hasVertexArrayObjects = QueryExtension("GL_OES_vertex_array_object") && VertexArrayObjectsWork();
}
