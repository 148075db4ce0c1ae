#include "Runtime/GfxDevice/opengles/RenderTextureGLES.h"

#include "Platform/DefaultFramebuffer.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESDispatch.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace
{
const char* const kSourceFile = "Runtime/GfxDevice/opengles/RenderTextureGLES";

struct ColorFormatGLES
{
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    int bytesPerPixel;
};

// Indexed by RenderTextureFormat; a zero internal format has no colour storage here.
const ColorFormatGLES kColorFormats[kRenderTextureFormatCount] = {
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2},
};

// Device bytes of a surface, saturated: the sides of a large surface multiply past an int.
int SurfaceBytes(int width, int height, int bytesPerPixel)
{
    const int64_t bytes = static_cast<int64_t>(width) * height * bytesPerPixel;
    return static_cast<int>(std::min<int64_t>(std::max<int64_t>(bytes, 0), std::numeric_limits<int>::max()));
}

int AddBytes(int total, int bytes)
{
    return static_cast<int>(
        std::min<int64_t>(static_cast<int64_t>(total) + bytes, std::numeric_limits<int>::max()));
}

bool CanRenderWithSize(bool powerOfTwo)
{
    return gGraphicsCaps.hasRenderToTexture && (powerOfTwo || gGraphicsCaps.npotRenderTextures != 0);
}

// Binds the texture on unit 0 through the device, so its cache stays right.
void BindOnUnitZero(GfxDevice& gfx, TextureID texture)
{
    gfx.SetTexture(0, texture, kTexDim2D);
}
} // namespace

RenderSurfaceHandle CreateRenderColorSurfaceGLES(GfxDevice& gfx, TextureID texture, int width, int height,
                                                 bool powerOfTwo, bool cubemap, bool mipmaps, int format,
                                                 int& size)
{
    size = 0;
    RenderSurfaceHandle handle;
    if (!CanRenderWithSize(powerOfTwo) || (cubemap && !gGraphicsCaps.hasRenderToCubemap) || format < 0 ||
        format >= kRenderTextureFormatCount || !gGraphicsCaps.supportsRenderTextureFormat[format])
        return handle;

    RenderSurfaceGLES* surface = new RenderSurfaceGLES();
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->powerOfTwo = powerOfTwo;
    surface->colorSurface = true;
    surface->format = format;
    surface->cubemap = cubemap;
    surface->mipmaps = !cubemap && mipmaps && gGraphicsCaps.hasRenderTextureMipmaps;
    handle.object = surface;
    if (IsDepthRTFormat(format) || kColorFormats[format].internalFormat == 0)
    {
        // No storage: attaching the bare texture name would leave the previous target's colour
        // attached, so the target is attached as "no colour" instead.
        surface->textureID = TextureID();
        return handle;
    }

    const ColorFormatGLES& gl = kColorFormats[format];
    if (cubemap)
    {
        // Unit 0 made active through the device (its 2-D binding cleared in its cache too); the cube
        // target is bound only while its six faces get their storage.
        BindOnUnitZero(gfx, TextureID());
        gGL.BindTexture(GL_TEXTURE_CUBE_MAP_OES, (GLuint)texture.m_ID);
        gGL.TexParameteri(GL_TEXTURE_CUBE_MAP_OES, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gGL.TexParameteri(GL_TEXTURE_CUBE_MAP_OES, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gGL.TexParameteri(GL_TEXTURE_CUBE_MAP_OES, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gGL.TexParameteri(GL_TEXTURE_CUBE_MAP_OES, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        for (int face = 0; face < 6; ++face)
        {
            gGL.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X_OES + face, 0, (GLint)gl.internalFormat, width,
                           height, 0, gl.format, gl.type, nullptr);
            size = AddBytes(size, SurfaceBytes(width, height, gl.bytesPerPixel));
        }
        gGL.BindTexture(GL_TEXTURE_CUBE_MAP_OES, 0);
        return handle;
    }
    BindOnUnitZero(gfx, texture);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gGL.TexImage2D(GL_TEXTURE_2D, 0, (GLint)gl.internalFormat, width, height, 0, gl.format, gl.type, nullptr);
    size = AddBytes(size, SurfaceBytes(width, height, gl.bytesPerPixel));
    if (surface->mipmaps && gGL.GenerateMipmapOES != nullptr)
    {
        gGL.GenerateMipmapOES(GL_TEXTURE_2D);
        size = AddBytes(size, SurfaceBytes(width, height, gl.bytesPerPixel) / 3);
    }
    return handle;
}

RenderSurfaceHandle CreateRenderDepthSurfaceGLES(GfxDevice& gfx, TextureID texture, int width, int height,
                                                 int format, bool powerOfTwo, int& size)
{
    size = 0;
    RenderSurfaceHandle handle;
    if (!CanRenderWithSize(powerOfTwo))
        return handle;

    RenderSurfaceGLES* surface = new RenderSurfaceGLES();
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->powerOfTwo = powerOfTwo;
    surface->colorSurface = false;
    surface->format = format;
    handle.object = surface;

    if (texture.m_ID != 0)
    {
        BindOnUnitZero(gfx, texture);
        gGL.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16_OES, width, height, 0, GL_DEPTH_COMPONENT16_OES,
                       GL_UNSIGNED_BYTE, nullptr);
        size = AddBytes(size, SurfaceBytes(width, height, 2));
        return handle;
    }
    if (format == 0 || gGL.GenRenderbuffersOES == nullptr)
        return handle;

    GLint previous = 0;
    gGL.GetIntegerv(GL_RENDERBUFFER_BINDING_OES, &previous);
    gGL.GenRenderbuffersOES(1, &surface->renderbuffer);
    gGL.BindRenderbufferOES(GL_RENDERBUFFER_OES, surface->renderbuffer);
    if (format == 1)
    {
        gGL.RenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, width, height);
        size = AddBytes(size, SurfaceBytes(width, height, 2));
    }
    else
    {
        gGL.RenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT24_OES, width, height);
        size = AddBytes(size, SurfaceBytes(width, height, 4));
    }
    gGL.BindRenderbufferOES(GL_RENDERBUFFER_OES, (GLuint)previous);
    return handle;
}

void DestroyRenderSurfaceGLES(GfxDevice& gfx, RenderSurfaceHandle& handle)
{
    RenderSurfaceGLES* surface = handle.object;
    if (surface == nullptr)
        return;
    if (surface->textureID.m_ID != 0)
        gfx.DeleteTexture(surface->textureID);
    DeviceStateGLES& state = gfx.GetDeviceState();
    if (state.activeColorSurface == handle || state.activeDepthSurface == handle)
    {
        QUELT_LOG("RenderTexture warning: Destroying active render texture. Switching to main context.",
                  kSourceFile, kLogModeError);
        SetRenderTargetGLES(gfx, RenderSurfaceHandle(), RenderSurfaceHandle(), -1, state.sharedFBO);
    }
    if (surface->renderbuffer != 0 && gGL.DeleteRenderbuffersOES != nullptr)
        gGL.DeleteRenderbuffersOES(1, &surface->renderbuffer);
    delete surface;
    handle.object = nullptr;
}

namespace
{
// A cube surface attaches the face given (0 to 5 as CubemapFace; any other value, the screen's -1
// included, attaches face 0).
void AttachTexture(GLenum attachment, const RenderSurfaceGLES* surface, int face)
{
    const GLenum target = surface->cubemap
                              ? GL_TEXTURE_CUBE_MAP_POSITIVE_X_OES + (face >= 0 && face < 6 ? face : 0)
                              : GL_TEXTURE_2D;
    if (surface->textureID.m_ID != 0)
        gGL.FramebufferTexture2DOES(GL_FRAMEBUFFER_OES, attachment, target, (GLuint)surface->textureID.m_ID,
                                    0);
    else
        gGL.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, attachment, GL_RENDERBUFFER_OES,
                                       surface->renderbuffer);
}
} // namespace

bool SetRenderTargetGLES(GfxDevice& gfx, RenderSurfaceHandle color, RenderSurfaceHandle depth, int face,
                         GLuint sharedFBO)
{
    DeviceStateGLES* state = &gfx.GetDeviceState();
    if (gGL.BindFramebufferOES == nullptr)
        return false;
    if (color == state->activeColorSurface && depth == state->activeDepthSurface &&
        face == state->activeCubeFace)
        return false;

    // While the shell has not named the on-screen framebuffer, the one bound now is it.
    if (gDefaultFBO == 0)
    {
        GLint bound = 0;
        gGL.GetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
        gDefaultFBO = (unsigned)bound;
    }
    gfx.GetFrameStats().AddStateChange(GfxDeviceStats::kStatRenderTarget);

    if (color.IsValid() && depth.IsValid())
    {
        gGL.BindFramebufferOES(GL_FRAMEBUFFER_OES, sharedFBO);
        AttachTexture(GL_COLOR_ATTACHMENT0_OES, color.object, face);
        AttachTexture(GL_DEPTH_ATTACHMENT_OES, depth.object, face);
    }
    else
    {
        GLint bound = 0;
        gGL.GetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
        if ((unsigned)bound != gDefaultFBO)
        {
            gGL.FramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, 0, 0);
            gGL.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES,
                                           0);
        }
        gGL.BindFramebufferOES(GL_FRAMEBUFFER_OES, gDefaultFBO);
    }

    // Rendering into a mip-mapped texture ended: its smaller levels follow.
    const RenderSurfaceGLES* previous = state->activeColorSurface.object;
    if (previous != nullptr && !previous->cubemap && previous->powerOfTwo && previous->mipmaps &&
        gGL.GenerateMipmapOES != nullptr)
    {
        BindOnUnitZero(gfx, previous->textureID);
        gGL.GenerateMipmapOES(GL_TEXTURE_2D);
    }

    state->activeColorSurface = color;
    state->activeDepthSurface = depth;
    state->activeCubeFace = face;
    return true;
}

void GrabIntoRenderTextureGLES(GfxDevice& gfx, RenderSurfaceHandle color, RenderSurfaceHandle depth, int x,
                               int y, int width, int height, GLuint sharedFBO)
{
    // A grab copies into a flat texture; a cube surface has no 2-D image to take it.
    if (!color.IsValid() || color.object->cubemap)
        return;
    const RenderSurfaceGLES* c = color.object;
    const RenderSurfaceGLES* d = depth.object;
    const unsigned colorTexture = IsDepthRTFormat(c->format) ? 0u : (unsigned)c->textureID.m_ID;
    if (GfxDeviceServices::ResolveMultisample(sharedFBO, colorTexture, c->renderbuffer,
                                              d != nullptr ? (unsigned)d->textureID.m_ID : 0u,
                                              d != nullptr ? d->renderbuffer : 0u))
        return;
    BindOnUnitZero(gfx, c->textureID);
    gGL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gGL.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
}

RenderSurfaceHandle GetActiveRenderColorSurfaceGLES(const GfxDevice& gfx)
{
    return gfx.GetDeviceState().activeColorSurface;
}

RenderSurfaceHandle GetActiveRenderDepthSurfaceGLES(const GfxDevice& gfx)
{
    return gfx.GetDeviceState().activeDepthSurface;
}

bool IsActiveRenderTargetWithColorGLES(const GfxDevice& gfx)
{
    const RenderSurfaceHandle color = GetActiveRenderColorSurfaceGLES(gfx);
    return !color.IsValid() || !IsDepthRTFormat(color.object->format);
}

int GetCurrentFBColorFormatGLES(const GfxDevice& gfx)
{
    const RenderSurfaceHandle color = GetActiveRenderColorSurfaceGLES(gfx);
    if (color.IsValid())
        return color.object->format;
    if (gGL.GetRenderbufferParameterivOES == nullptr)
        return kRTFormatARGB32;
    GLint internalFormat = 0;
    gGL.GetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_INTERNAL_FORMAT_OES,
                                      &internalFormat);
    switch (internalFormat)
    {
    case GL_RGBA4_OES:
        return kRTFormatARGB4444;
    case GL_RGB5_A1_OES:
        return kRTFormatARGB1555;
    case GL_RGB565_OES:
        return kRTFormatRGB565;
    case GL_RGBA8_OES:
    case GL_RGB8_OES:
        return kRTFormatARGB32;
    default:
        break;
    }
    // The bound renderbuffer holds no colour (the screen's colour is a texture, and its depth
    // renderbuffer is the one bound): the bound framebuffer's colour bits tell its format.
    GLint bits[4] = {0, 0, 0, 0};
    gGL.GetIntegerv(GL_RED_BITS, &bits[0]);
    gGL.GetIntegerv(GL_GREEN_BITS, &bits[1]);
    gGL.GetIntegerv(GL_BLUE_BITS, &bits[2]);
    gGL.GetIntegerv(GL_ALPHA_BITS, &bits[3]);
    const auto is = [&bits](int r, int g, int b, int a)
    { return bits[0] == r && bits[1] == g && bits[2] == b && bits[3] == a; };
    if (is(5, 6, 5, 0))
        return kRTFormatRGB565;
    if (is(4, 4, 4, 4))
        return kRTFormatARGB4444;
    if (is(5, 5, 5, 1))
        return kRTFormatARGB1555;
    return kRTFormatARGB32;
}
