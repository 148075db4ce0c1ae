// Classes/EAGLSurface.h
// The window surface the engine draws into, and the three callbacks the player core calls back:
// OpenEAGL_QueltCallback (open window and surface), PresentContext_QueltCallback (present a frame)
// and QueltResolveMSAA (resolve the multisampled image into a render target).
//
// The surface is a framebuffer object of the view's size (times the content scale when the player
// settings ask for full resolution): 16-bit RGB565 colour and 16-bit depth, or, with two or more
// samples and GL_APPLE_framebuffer_multisample, multisample colour and depth buffers that are
// resolved into the plain framebuffer at every present. The colour buffer is a texture, which is
// what presenting draws into the window (headless: presenting shows nothing). `gDefaultFBO`
// (Platform/DefaultFramebuffer.h) names the framebuffer the engine draws the screen into.
//
// A surface whose framebuffer is not complete is refused (CreateWindowSurface answers false), so a
// start-up that cannot render fails instead of drawing nothing. GL errors after creation, resolve and
// discard are printed as "OpenGLES error 0x%04X in %s:%i" and otherwise ignored. Main thread only.
#pragma once
#include <cstdint>

class EAGLView;
struct QueltFrameStats;

struct MyEAGLSurface
{
    uint32_t format = 0;      // colour format (GL_RGB565_OES)
    uint32_t depthFormat = 0; // GL_DEPTH_COMPONENT16_OES, or 0 for none
    unsigned framebuffer = 0;
    unsigned renderbuffer = 0; // colour renderbuffer: unused on this edition (colour is colorTexture)
    unsigned depthbuffer = 0;
    uint32_t msaaSamples = 0; // 0 or 1: no multisampling
    unsigned msaaFramebuffer = 0;
    unsigned msaaRenderbuffer = 0;
    unsigned msaaDepthbuffer = 0;
    float width = 0.0f; // pixels
    float height = 0.0f;
    unsigned colorTexture = 0; // RGB565 texture attached as colour 0 of `framebuffer`
};

constexpr uint32_t kSurfaceColorFormat = 0x8D62; // GL_RGB565_OES
constexpr uint32_t kSurfaceDepthFormat = 0x81A5; // GL_DEPTH_COMPONENT16_OES

// Opens the window and GL surface: false when no supported API, no context or no complete surface.
// Outputs: the window (the EAGLView, opaque), the surface size in pixels and the GL API number.
bool OpenEAGL_QueltCallback(void** window, int* width, int* height, int* api);
// Presents the shell's surface; the statistics are not used.
void PresentContext_QueltCallback(QueltFrameStats* stats);
// Resolves the multisampled surface into the target framebuffer (attaching the colour texture or
// renderbuffer and the depth texture or renderbuffer given); false, doing nothing, without
// multisampling or when the target is one of the surface's own framebuffers.
bool QueltResolveMSAA(unsigned targetFramebuffer, unsigned colorTexture, unsigned colorRenderbuffer,
                      unsigned depthTexture, unsigned depthRenderbuffer);

bool CreateWindowSurface(EAGLView* view, uint32_t colorFormat, uint32_t depthFormat, uint32_t samples,
                         MyEAGLSurface* surface);
// (Re)builds the depth and multisample buffers for the surface's sample count; false when the
// framebuffer is not complete afterwards.
bool CreateSurfaceMultisampleBuffers(MyEAGLSurface* surface);
void DestroySurfaceMultisampleBuffers(MyEAGLSurface* surface);
void DestroySurface(MyEAGLSurface* surface);
void PresentSurface(MyEAGLSurface* surface);
// Prints a pending GL error with the function name and line.
void CheckGLESError(const char* function, int line);

// The shell's surface state.
struct ShellSurfaceState
{
    EAGLView* view = nullptr; // owned (the "window")
    MyEAGLSurface surface;
    bool supportsDiscard = false;
    bool supportsMSAA = false;
    // The one-pixel screen of frames that are not shaded (ShadeSurface), made on first use.
    bool shaded = true;
    unsigned unshadedFramebuffer = 0;
    unsigned unshadedColorTexture = 0;
    unsigned unshadedDepthbuffer = 0;
};
ShellSurfaceState& GetShellSurfaceState();
// Whether the engine's frames are shaded into the surface (the default). Unshaded, the screen the
// engine draws into (gDefaultFBO) is a framebuffer of one pixel in the surface's formats: every draw
// call of a frame is made, flushed and presented as before, the view keeps its size, and the driver
// shades nothing, since everything falls outside that pixel. For runs whose pixels nobody reads (plovex
// --draw-last-frame-only); a frame shaded again starts from whatever the surface held.
void ShadeSurface(bool shaded);
// The window and context are closed and the surface destroyed (the delegate's teardown).
void CloseShellWindow();
