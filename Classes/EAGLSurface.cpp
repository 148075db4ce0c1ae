/*
 * Opens the window and builds, presents and destroys the surface the player draws into: a colour
 * texture in a framebuffer, with a second, multisampled framebuffer in front of it when samples
 * are wanted. OpenEAGL_QueltCallback sets everything up, PresentContext_QueltCallback shows each
 * frame, and CloseShellWindow undoes it all. s_State holds the one view and surface, and
 * gDefaultFBO names the framebuffer that stands for the screen, so code that changes the drawing
 * target updates both it and the GL binding. GL calls need the view's context current, and the
 * framebuffer functions in s_GL exist only after CreateWindowSurface has loaded them.
 */
#include "Classes/EAGLSurface.h"

#include "Classes/EAGLView.h"
#include "Classes/ShellPlayerEntryPoints.h"
#include "Platform/DefaultFramebuffer.h"
#include "Platform/FramebufferEntryPoints.h"

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <GLES/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#ifndef GL_READ_FRAMEBUFFER_APPLE
// Fallback values for GL headers that lack the Apple multisample extension; one test covers both
// names.
#define GL_READ_FRAMEBUFFER_APPLE 0x8CA8
#define GL_DRAW_FRAMEBUFFER_APPLE 0x8CA9
#endif

namespace
{
// Owns its view: OpenEAGL_QueltCallback releases the pointer into it and CloseShellWindow deletes
// it.
ShellSurfaceState s_State;

// Filled by Load in CreateWindowSurface. Teardown code tests the delete functions for null because
// it can run before that.
FramebufferEntryPoints s_GL;

// Asks the player when it offers a lookup, otherwise searches GL's space-separated list itself.
bool HasExtension(const char* name)
{
    const ShellPlayerEntryPoints& player = GetShellPlayerEntryPoints();
    if (player.hasRenderingAPIExtension != nullptr)
        return player.hasRenderingAPIExtension(name);
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (extensions == nullptr)
        return false;
    const size_t length = std::strlen(name);
    for (const char* found = std::strstr(extensions, name); found != nullptr;
         found = std::strstr(found + 1, name))
    {
        // Accept whole names only. Searching for GL_EXT_discard would hit the start of
        // GL_EXT_discard_framebuffer, but the next character is an underscore, so the search moves
        // on. The first test keeps found[-1] from reading before the string.
        const bool starts = found == extensions || found[-1] == ' ';
        const bool ends = found[length] == '\0' || found[length] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

// Can be negative if the player answers so; callers clamp to 0 before converting to unsigned.
// Without the entry point there is no multisampling.
int DesiredSampleCount()
{
    const ShellPlayerEntryPoints& player = GetShellPlayerEntryPoints();
    return player.getDesiredMSAASampleCount != nullptr ? player.getDesiredMSAASampleCount(0) : 0;
}

int Pixels(float size)
{
    // Truncates, which loses nothing for surface sizes because CreateWindowSurface has already
    // rounded them.
    return static_cast<int>(size);
}

// Leaves the tested framebuffer bound, so a caller that wants another one current has to bind it
// again.
bool IsComplete(unsigned framebuffer, const char* which)
{
    s_GL.bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer);
    const GLenum status = s_GL.checkFramebufferStatus(GL_FRAMEBUFFER_OES);
    if (status == GL_FRAMEBUFFER_COMPLETE_OES)
        return true;
    std::printf("OpenGLES error: the %s framebuffer is incomplete (status 0x%04X)\n", which, status);
    return false;
}

// Makes the engine's context current when it is not; answers whether it is current now. Without
// the shell's own view (a surface made on a caller's context) the caller's context is the one.
bool MakeContextCurrent()
{
    if (s_State.view == nullptr)
        return eglGetCurrentContext() != EGL_NO_CONTEXT;
    GLESWindow& window = s_State.view->GetWindow();
    return window.IsCurrent() || window.MakeCurrent();
}
} // namespace

ShellSurfaceState& GetShellSurfaceState()
{
    return s_State;
}

void CheckGLESError(const char* function, int line)
{
    // Reading the error also clears it, so a reported error is not blamed on the next check as
    // well.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        std::printf("OpenGLES error 0x%04X in %s:%i\n", error, function, line);
}

// Expects the context to be current. The target structure is overwritten without deleting any GL
// objects it names, so an earlier surface must be destroyed first. On failure the objects made
// here are deleted again.
bool CreateWindowSurface(EAGLView* view, uint32_t colorFormat, uint32_t depthFormat, uint32_t samples,
                         MyEAGLSurface* surface)
{
    *surface = MyEAGLSurface();
    surface->format = colorFormat;
    surface->depthFormat = depthFormat;
    surface->msaaSamples = samples;
    if (view == nullptr || !s_GL.Load())
        return false;

    float width = std::round(static_cast<float>(view->GetWidth()));
    float height = std::round(static_cast<float>(view->GetHeight()));
    const ShellPlayerEntryPoints& player = GetShellPlayerEntryPoints();
    const int targetResolution = player.getTargetResolution != nullptr ? player.getTargetResolution() : 0;
    // For these two answers the surface takes the screen's full pixel density: a 480 x 320 view at
    // scale 2 gets a 960 x 640 surface. The player receives the same scale so that input positions
    // match the larger surface. Other answers keep the view's own size.
    if (targetResolution == 0 || targetResolution == 2)
    {
        const float scale = view->GetScreenScale();
        view->SetContentScaleFactor(scale);
        width = std::round(width * scale);
        height = std::round(height * scale);
        if (player.setInputScaleFactor != nullptr)
            player.setInputScaleFactor(scale);
    }
    surface->width = width;
    surface->height = height;

    // The colour buffer: the surface's "drawable", a texture the window can show.
    GLint previousTexture = 0;
    // The texture binding is put back afterwards, so state the engine may have cached stays true.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    // Empties errors left by earlier calls; otherwise the check after the texture is made could
    // fail for something unrelated.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    glGenTextures(1, &surface->colorTexture);
    glBindTexture(GL_TEXTURE_2D, surface->colorTexture);
    // The default minifying filter needs mipmaps, and this texture has only level 0, so it would
    // be incomplete when the window samples it. Clamping matters too, since window sizes are
    // rarely powers of two.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, Pixels(width), Pixels(height), 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
                 nullptr);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    // Nothing but the texture exists yet, so it is all that has to be deleted.
    if (glGetError() != GL_NO_ERROR || width <= 0 || height <= 0)
    {
        glDeleteTextures(1, &surface->colorTexture);
        surface->colorTexture = 0;
        return false;
    }

    s_GL.genFramebuffers(1, &surface->framebuffer);
    s_GL.bindFramebuffer(GL_FRAMEBUFFER_OES, surface->framebuffer);
    gDefaultFBO = surface->framebuffer;
    s_GL.framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D,
                              surface->colorTexture, 0);

    // Both the advertised extension and its loaded function are required, as either can be present
    // without the other.
    s_State.supportsDiscard =
        HasExtension("GL_EXT_discard_framebuffer") && s_GL.discardFramebuffer != nullptr;
    s_State.supportsMSAA = HasExtension("GL_APPLE_framebuffer_multisample") &&
                           s_GL.renderbufferStorageMultisample != nullptr &&
                           s_GL.resolveMultisampleFramebuffer != nullptr;
    // Forcing 0 here lets later code take a count of 2 or more as proof that multisampling is
    // available.
    if (!s_State.supportsMSAA)
        surface->msaaSamples = 0;

    // Also adds the depth buffer and checks completeness, so it is called for surfaces without
    // multisampling too.
    if (!CreateSurfaceMultisampleBuffers(surface))
    {
        DestroySurface(surface);
        return false;
    }
    CheckGLESError("CreateWindowSurface", __LINE__);
    return true;
}

// Rebuilds what depends on the sample count, keeping the colour texture and its framebuffer.
// PresentSurface calls it again when the player changes the count. It leaves gDefaultFBO naming
// the framebuffer to draw into.
bool CreateSurfaceMultisampleBuffers(MyEAGLSurface* surface)
{
    // The surface's framebuffer must be bound while the old buffers are deleted: GL detaches a
    // deleted renderbuffer only from the bound framebuffer, and an old depth buffer is attached to
    // this one. Moving gDefaultFBO first also keeps it from naming a deleted multisample
    // framebuffer.
    s_GL.bindFramebuffer(GL_FRAMEBUFFER_OES, surface->framebuffer);
    gDefaultFBO = surface->framebuffer;
    DestroySurfaceMultisampleBuffers(surface);
    s_GL.bindFramebuffer(GL_FRAMEBUFFER_OES, surface->framebuffer);

    const int width = Pixels(surface->width);
    const int height = Pixels(surface->height);
    // A count of 0 or 1 means drawing straight into the colour texture, so depth is attached to
    // the surface's own framebuffer.
    if (surface->msaaSamples < 2)
    {
        if (surface->depthFormat != 0)
        {
            s_GL.genRenderbuffers(1, &surface->depthbuffer);
            s_GL.bindRenderbuffer(GL_RENDERBUFFER_OES, surface->depthbuffer);
            s_GL.renderbufferStorage(GL_RENDERBUFFER_OES, surface->depthFormat, width, height);
            s_GL.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES,
                                         surface->depthbuffer);
        }
        return IsComplete(surface->framebuffer, "surface");
    }

    // With multisampling the engine draws into this second framebuffer, which has its own colour
    // and depth. The surface's framebuffer keeps only the colour texture and receives the resolved
    // image.
    s_GL.genRenderbuffers(1, &surface->msaaRenderbuffer);
    s_GL.genFramebuffers(1, &surface->msaaFramebuffer);
    s_GL.bindFramebuffer(GL_FRAMEBUFFER_OES, surface->msaaFramebuffer);
    gDefaultFBO = surface->msaaFramebuffer;
    s_GL.bindRenderbuffer(GL_RENDERBUFFER_OES, surface->msaaRenderbuffer);
    s_GL.renderbufferStorageMultisample(GL_RENDERBUFFER_OES, surface->msaaSamples, surface->format, width,
                                        height);
    s_GL.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES,
                                 surface->msaaRenderbuffer);
    // Here depthFormat decides only whether there is a depth buffer; its storage is 16-bit.
    if (surface->depthFormat != 0)
    {
        s_GL.genRenderbuffers(1, &surface->msaaDepthbuffer);
        s_GL.bindRenderbuffer(GL_RENDERBUFFER_OES, surface->msaaDepthbuffer);
        s_GL.renderbufferStorageMultisample(GL_RENDERBUFFER_OES, surface->msaaSamples,
                                            GL_DEPTH_COMPONENT16_OES, width, height);
        s_GL.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES,
                                     surface->msaaDepthbuffer);
    }
    const bool complete = IsComplete(surface->framebuffer, "surface") &&
                          IsComplete(surface->msaaFramebuffer, "multisample surface");
    // The checks changed the binding, and a failed first check skips the second, so bind the
    // drawing target explicitly.
    s_GL.bindFramebuffer(GL_FRAMEBUFFER_OES, gDefaultFBO);
    return complete;
}

// Works on a partly built surface and can be called twice, because each name is tested and then
// zeroed.
void DestroySurfaceMultisampleBuffers(MyEAGLSurface* surface)
{
    if (s_GL.deleteRenderbuffers == nullptr)
        return;
    if (surface->depthbuffer != 0)
        s_GL.deleteRenderbuffers(1, &surface->depthbuffer);
    surface->depthbuffer = 0;
    if (surface->msaaRenderbuffer != 0)
        s_GL.deleteRenderbuffers(1, &surface->msaaRenderbuffer);
    surface->msaaRenderbuffer = 0;
    if (surface->msaaDepthbuffer != 0)
        s_GL.deleteRenderbuffers(1, &surface->msaaDepthbuffer);
    surface->msaaDepthbuffer = 0;
    if (surface->msaaFramebuffer != 0)
        s_GL.deleteFramebuffers(1, &surface->msaaFramebuffer);
    surface->msaaFramebuffer = 0;
}

void DestroySurface(MyEAGLSurface* surface)
{
    // GL names mean something only in their own context. Without it the function leaves the
    // surface untouched.
    if (!MakeContextCurrent() || s_GL.deleteFramebuffers == nullptr)
        return;
    if (surface->colorTexture != 0)
        glDeleteTextures(1, &surface->colorTexture);
    surface->colorTexture = 0;
    if (surface->framebuffer != 0)
    {
        // A deleted framebuffer must not remain the default, or later binds would use a dead name.
        if (gDefaultFBO == surface->framebuffer)
            gDefaultFBO = 0;
        s_GL.deleteFramebuffers(1, &surface->framebuffer);
    }
    surface->framebuffer = 0;
    // Has to come before the multisample buffers are destroyed, because that zeroes the name
    // compared here.
    if (gDefaultFBO == surface->msaaFramebuffer)
        gDefaultFBO = 0;
    DestroySurfaceMultisampleBuffers(surface);
}

namespace
{
// The surface's framebuffer the engine draws the screen into: the multisample one when it has one.
unsigned SurfaceScreen(const MyEAGLSurface& surface)
{
    return surface.msaaSamples >= 2 && surface.msaaFramebuffer != 0 ? surface.msaaFramebuffer
                                                                    : surface.framebuffer;
}

bool CreateUnshadedScreen()
{
    const MyEAGLSurface& surface = s_State.surface;
    GLint previousTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGenTextures(1, &s_State.unshadedColorTexture);
    glBindTexture(GL_TEXTURE_2D, s_State.unshadedColorTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, nullptr);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    s_GL.genFramebuffers(1, &s_State.unshadedFramebuffer);
    s_GL.bindFramebuffer(GL_FRAMEBUFFER_OES, s_State.unshadedFramebuffer);
    s_GL.framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D,
                              s_State.unshadedColorTexture, 0);
    if (surface.depthFormat != 0)
    {
        s_GL.genRenderbuffers(1, &s_State.unshadedDepthbuffer);
        s_GL.bindRenderbuffer(GL_RENDERBUFFER_OES, s_State.unshadedDepthbuffer);
        s_GL.renderbufferStorage(GL_RENDERBUFFER_OES, surface.depthFormat, 1, 1);
        s_GL.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES,
                                     s_State.unshadedDepthbuffer);
    }
    return IsComplete(s_State.unshadedFramebuffer, "unshaded screen");
}

void DestroyUnshadedScreen()
{
    if (s_State.unshadedColorTexture != 0)
        glDeleteTextures(1, &s_State.unshadedColorTexture);
    if (s_State.unshadedDepthbuffer != 0 && s_GL.deleteRenderbuffers != nullptr)
        s_GL.deleteRenderbuffers(1, &s_State.unshadedDepthbuffer);
    if (s_State.unshadedFramebuffer != 0 && s_GL.deleteFramebuffers != nullptr)
        s_GL.deleteFramebuffers(1, &s_State.unshadedFramebuffer);
    s_State.unshadedColorTexture = s_State.unshadedDepthbuffer = s_State.unshadedFramebuffer = 0;
}
} // namespace

// Switches the engine between the real screen and the one-pixel one. Asking for the current state
// does nothing. The small screen is made on first use and then kept until the window closes.
void ShadeSurface(bool shaded)
{
    if (shaded == s_State.shaded || !MakeContextCurrent() || s_State.surface.framebuffer == 0)
        return;
    if (!shaded && s_State.unshadedFramebuffer == 0 && !CreateUnshadedScreen())
    {
        // Shading stays on when the small screen cannot be made; the creation attempt changed the
        // binding, so the real target is bound again.
        DestroyUnshadedScreen();
        s_GL.bindFramebuffer(GL_FRAMEBUFFER_OES, gDefaultFBO);
        return;
    }
    s_State.shaded = shaded;
    gDefaultFBO = shaded ? SurfaceScreen(s_State.surface) : s_State.unshadedFramebuffer;
    s_GL.bindFramebuffer(GL_FRAMEBUFFER_OES, gDefaultFBO);
}

// Finishes a frame in a fixed order: resolve the samples, discard what is no longer needed, show
// the colour texture, then adopt a new sample count. Rebuilding comes last because it replaces the
// buffers that hold the finished frame.
void PresentSurface(MyEAGLSurface* surface)
{
    if (!MakeContextCurrent() || surface->framebuffer == 0)
        return;
    const bool multisampled = surface->msaaSamples >= 2 && s_State.supportsMSAA;
    if (multisampled)
    {
        // The resolve takes no arguments: it averages the samples of the read framebuffer into the
        // draw framebuffer, so these two binds choose its source and target.
        s_GL.bindFramebuffer(GL_READ_FRAMEBUFFER_APPLE, surface->msaaFramebuffer);
        s_GL.bindFramebuffer(GL_DRAW_FRAMEBUFFER_APPLE, surface->framebuffer);
        s_GL.resolveMultisampleFramebuffer();
        CheckGLESError("PresentSurface", __LINE__);
    }
    if (s_State.supportsDiscard)
    {
        // Three slots cover the largest case, multisampled with depth. Without multisampling or
        // depth only stencil is listed.
        GLenum attachments[3];
        GLsizei count = 0;
        // Once resolved, the multisampled colour is spare. Without multisampling the colour is the
        // very image about to be shown, so it must not be discarded.
        if (multisampled)
            attachments[count++] = GL_COLOR_ATTACHMENT0_OES;
        if (surface->depthFormat != 0)
            attachments[count++] = GL_DEPTH_ATTACHMENT_OES;
        attachments[count++] = GL_STENCIL_ATTACHMENT_OES;
        if (!multisampled)
            s_GL.bindFramebuffer(GL_FRAMEBUFFER_OES, surface->framebuffer);
        // After a resolve the multisample framebuffer is still bound for reading, which is why
        // that target is named.
        s_GL.discardFramebuffer(multisampled ? GL_READ_FRAMEBUFFER_APPLE : GL_FRAMEBUFFER_OES, count,
                                attachments);
    }
    CheckGLESError("PresentSurface", __LINE__);

    if (s_State.view != nullptr && !s_State.view->GetWindow().PresentTexture(surface->colorTexture))
        std::printf("Failed to %s. Called from %s\n", "swap renderbuffer", "PresentSurface");

    if (s_State.supportsMSAA)
    {
        const int desired = DesiredSampleCount();
        // Compared on every present, so a changed setting takes effect from the next frame. Going
        // from 0 to 4 rebuilds once; a negative answer counts as 0, and 1 is stored as it is, so
        // it does not cause a rebuild each frame.
        if (static_cast<uint32_t>(desired < 0 ? 0 : desired) != surface->msaaSamples)
        {
            surface->msaaSamples = static_cast<uint32_t>(desired < 0 ? 0 : desired);
            CreateSurfaceMultisampleBuffers(surface);
        }
        // The resolve split the read and draw bindings, so bind the multisample framebuffer to
        // both for the next frame.
        if (surface->msaaSamples >= 2)
        {
            s_GL.bindFramebuffer(GL_FRAMEBUFFER_OES, surface->msaaFramebuffer);
            gDefaultFBO = surface->msaaFramebuffer;
        }
    }
    // The discard above bound the surface's own framebuffer: an unshaded frame draws into its pixel.
    if (!s_State.shaded && surface == &s_State.surface)
    {
        gDefaultFBO = s_State.unshadedFramebuffer;
        s_GL.bindFramebuffer(GL_FRAMEBUFFER_OES, gDefaultFBO);
    }
}

// Resolves the multisampled screen into a framebuffer of the caller's. Answers false, having
// changed nothing, when there is no multisampling or the target is one of the surface's own
// framebuffers.
bool QueltResolveMSAA(unsigned targetFramebuffer, unsigned colorTexture, unsigned colorRenderbuffer,
                      unsigned depthTexture, unsigned depthRenderbuffer)
{
    const MyEAGLSurface& surface = s_State.surface;
    if (surface.msaaSamples < 2 || !s_State.supportsMSAA || targetFramebuffer == surface.msaaFramebuffer ||
        targetFramebuffer == surface.framebuffer)
        return false;

    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &previous);
    s_GL.bindFramebuffer(GL_DRAW_FRAMEBUFFER_APPLE, targetFramebuffer);
    // A texture wins over a renderbuffer when both are given. With neither, the target keeps the
    // attachment it has; depth follows the same rule.
    if (colorTexture != 0)
        s_GL.framebufferTexture2D(GL_DRAW_FRAMEBUFFER_APPLE, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D,
                                  colorTexture, 0);
    else if (colorRenderbuffer != 0)
        s_GL.framebufferRenderbuffer(GL_DRAW_FRAMEBUFFER_APPLE, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES,
                                     colorRenderbuffer);
    if (depthTexture != 0)
        s_GL.framebufferTexture2D(GL_DRAW_FRAMEBUFFER_APPLE, GL_DEPTH_ATTACHMENT_OES, GL_TEXTURE_2D,
                                  depthTexture, 0);
    else if (depthRenderbuffer != 0)
        s_GL.framebufferRenderbuffer(GL_DRAW_FRAMEBUFFER_APPLE, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES,
                                     depthRenderbuffer);
    s_GL.bindFramebuffer(GL_READ_FRAMEBUFFER_APPLE, surface.msaaFramebuffer);
    s_GL.resolveMultisampleFramebuffer();
    // Binding the plain target restores reading and drawing together, undoing the split made for
    // the resolve.
    s_GL.bindFramebuffer(GL_FRAMEBUFFER_OES, static_cast<GLuint>(previous));
    CheckGLESError("QueltResolveMSAA", __LINE__);
    return true;
}

// Writes the outputs only on success, and each pointer may be null. The window handed out is the
// view, which s_State still owns, so the caller must not delete it.
bool OpenEAGL_QueltCallback(void** window, int* width, int* height, int* api)
{
    const ShellPlayerEntryPoints& player = GetShellPlayerEntryPoints();
    // API 2 first, then 1; this shell can make ES 1.x contexts only.
    int chosenAPI = 0;
    for (int candidate = 2; candidate >= 1 && chosenAPI == 0; --candidate)
    {
        const bool supported = player.isRenderingAPISupported != nullptr
                                   ? player.isRenderingAPISupported(candidate)
                                   : candidate == 1;
        if (supported && candidate == 1)
            chosenAPI = candidate;
    }
    if (chosenAPI == 0)
        return false;

    // Any earlier window goes first, which also destroys the old surface before
    // CreateWindowSurface overwrites its record.
    CloseShellWindow();
    std::string error;
    std::unique_ptr<EAGLView> view = EAGLView::Create(GetShellConfig(), &error);
    if (view == nullptr)
    {
        std::printf("Could not open the GL window: %s\n", error.c_str());
        return false;
    }
    // From here s_State owns the view, so the failure paths below clean up through
    // CloseShellWindow.
    s_State.view = view.release();
    if (!MakeContextCurrent())
    {
        CloseShellWindow();
        return false;
    }
    // The clamp comes before the cast because -1 would turn into 4294967295 samples.
    if (!CreateWindowSurface(s_State.view, kSurfaceColorFormat, kSurfaceDepthFormat,
                             static_cast<uint32_t>(std::max(0, DesiredSampleCount())), &s_State.surface))
    {
        CloseShellWindow();
        return false;
    }
    // Uses the surface's pixel size, which can be larger than the view's size after scaling.
    glViewport(0, 0, Pixels(s_State.surface.width), Pixels(s_State.surface.height));

    if (window != nullptr)
        *window = s_State.view;
    if (width != nullptr)
        *width = Pixels(s_State.surface.width);
    if (height != nullptr)
        *height = Pixels(s_State.surface.height);
    if (api != nullptr)
        *api = chosenAPI;
    return true;
}

void PresentContext_QueltCallback(QueltFrameStats*)
{
    PresentSurface(&s_State.surface);
}

// Does nothing without a view, so it can be called repeatedly. The view is deleted last because
// DestroySurface makes the context current through the view's window.
void CloseShellWindow()
{
    if (s_State.view == nullptr)
        return;
    DestroyUnshadedScreen();
    // The next window must start out drawing to its real surface.
    s_State.shaded = true;
    DestroySurface(&s_State.surface);
    s_State.surface = MyEAGLSurface();
    delete s_State.view;
    s_State.view = nullptr;
    // Support was determined for the context that has just gone; the next surface asks again.
    s_State.supportsDiscard = false;
    s_State.supportsMSAA = false;
}
