// Runtime/GfxDevice/opengles/RenderTextureGLES.h
// The OpenGL ES side of render textures: colour and depth surfaces (a texture or a renderbuffer each),
// attached to the device's one shared framebuffer object while they are the target, the switch back to
// the on-screen framebuffer (gDefaultFBO, read from GL the first time while the shell has not set it),
// copying the current framebuffer into a surface's texture, and the colour format of the current
// target. The device's render-surface operations (GfxDeviceGLES.h) call these with the shared
// framebuffer; the active surfaces are kept in the device state. Main thread only.
#pragma once
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <GLES/gl.h>

class GfxDevice;

// The record behind a render-surface handle.
struct RenderSurfaceGLES
{
    TextureID textureID; // receives the rendering; 0 = a renderbuffer (or nothing) instead
    int width = 0;
    int height = 0;
    bool powerOfTwo = false;
    bool colorSurface = false;
    GLuint renderbuffer = 0;
    int format = 0; // colour: RenderTextureFormat; depth: 0 none, 1 16-bit, 2 24-bit
    bool cubemap = false;
    bool mipmaps = false;
};

// Render-texture colour formats.
enum RenderTextureFormat
{
    kRTFormatARGB32 = 0,
    kRTFormatDepth = 1,
    kRTFormatARGBHalf = 2,
    kRTFormatShadowMap = 3,
    kRTFormatRGB565 = 4,
    kRTFormatARGB4444 = 5,
    kRTFormatARGB1555 = 6,
    kRTFormatDefault = 7
};
// Codes 1 and 3 render only depth.
inline bool IsDepthRTFormat(int format)
{
    return format == kRTFormatDepth || format == kRTFormatShadowMap;
}

struct RenderSurfaceHandle
{
    RenderSurfaceGLES* object = nullptr;
    bool IsValid() const { return object != nullptr; }
    bool operator==(const RenderSurfaceHandle& other) const { return object == other.object; }
    bool operator!=(const RenderSurfaceHandle& other) const { return object != other.object; }
};

// Empty (size 0) without render-to-texture, for a size that is not a power of two where such render
// textures are unsupported, for cube maps without cube rendering (GL_OES_texture_cube_map) and for
// unsupported formats. Depth formats get a record without storage. A cube map gets six faces of
// storage (no mip maps). `size` receives the device bytes.
RenderSurfaceHandle CreateRenderColorSurfaceGLES(GfxDevice& gfx, TextureID texture, int width, int height,
                                                 bool powerOfTwo, bool cubemap, bool mipmaps, int format,
                                                 int& size);
// A depth texture when `texture` is set; else a 16-bit (format 1) or 24-bit (format 2) renderbuffer, or
// nothing for format 0.
RenderSurfaceHandle CreateRenderDepthSurfaceGLES(GfxDevice& gfx, TextureID texture, int width, int height,
                                                 int format, bool powerOfTwo, int& size);
// Deletes texture and renderbuffer and empties the handle; destroying an active surface logs a warning
// and switches to the screen first.
void DestroyRenderSurfaceGLES(GfxDevice& gfx, RenderSurfaceHandle& surface);
// Both surfaces given: attaches them to the shared framebuffer (a cube colour surface at `face`, 0 to
// 5, any other value giving face 0); otherwise binds the on-screen one. False (and no GL call) when
// colour, depth and face are already the target.
bool SetRenderTargetGLES(GfxDevice& gfx, RenderSurfaceHandle color, RenderSurfaceHandle depth, int face,
                         GLuint sharedFBO);
// Copies the current framebuffer's rectangle into the colour surface's texture at (0, 0) (nothing for a
// cube surface).
void GrabIntoRenderTextureGLES(GfxDevice& gfx, RenderSurfaceHandle color, RenderSurfaceHandle depth, int x,
                               int y, int width, int height, GLuint sharedFBO);
RenderSurfaceHandle GetActiveRenderColorSurfaceGLES(const GfxDevice& gfx);
RenderSurfaceHandle GetActiveRenderDepthSurfaceGLES(const GfxDevice& gfx);
// True on the screen or with a colour surface of a colour format.
bool IsActiveRenderTargetWithColorGLES(const GfxDevice& gfx);
// The active colour surface's format; on the screen the bound renderbuffer's (4 for 565, 5 for 4444,
// 6 for 5551, 0 for 8-bit channels) or, when that one holds no colour (a screen whose colour is a
// texture, with its depth renderbuffer bound), the bound framebuffer's colour bits (the same codes).
int GetCurrentFBColorFormatGLES(const GfxDevice& gfx);
