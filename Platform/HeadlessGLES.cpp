/*
 * Sets up an OpenGL ES 1 context with no window and draws into a framebuffer object in its place.
 * Create takes a share of the process-wide display, makes the context, loads the entry points and
 * builds the framebuffer; a step that fails after the display is held goes through Fail, which has
 * Destroy undo what was made. FinishFrame limits queued frames with fences. The pixel readers work
 * on whatever context is current, so with several surfaces MakeCurrent must come first. The
 * display, its user count and the entry points are shared without a lock.
 */
#include "Platform/HeadlessGLES.h"
#include "Platform/FramebufferEntryPoints.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/gl.h>
#include <GLES/glext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// The surfaceless display is one per process; count its users so the last one terminates it.
EGLDisplay s_Display = EGL_NO_DISPLAY;
int s_DisplayUsers = 0;

// Shared by all surfaces and loaded again by each Create that gets as far as a current context.
FramebufferEntryPoints s_FB;

// The fence entry points of EGL_KHR_fence_sync, found once for the process's display; null without it.
struct FenceEntryPoints
{
    PFNEGLCREATESYNCKHRPROC create = nullptr;
    PFNEGLDESTROYSYNCKHRPROC destroy = nullptr;
    PFNEGLCLIENTWAITSYNCKHRPROC wait = nullptr;
};

// The lookup runs once, on the first call, and the display given then decides the answer for the
// rest of the process.
const FenceEntryPoints& Fences(EGLDisplay display)
{
    static const FenceEntryPoints entries = [display]
    {
        FenceEntryPoints e;
        const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
        if (extensions == nullptr || std::strstr(extensions, "EGL_KHR_fence_sync") == nullptr)
            return e;
        e.create = (PFNEGLCREATESYNCKHRPROC)eglGetProcAddress("eglCreateSyncKHR");
        e.destroy = (PFNEGLDESTROYSYNCKHRPROC)eglGetProcAddress("eglDestroySyncKHR");
        e.wait = (PFNEGLCLIENTWAITSYNCKHRPROC)eglGetProcAddress("eglClientWaitSyncKHR");
        // All three or none: callers can test `create` alone and then use the others.
        if (e.create == nullptr || e.destroy == nullptr || e.wait == nullptr)
            e = FenceEntryPoints();
        return e;
    }();
    return entries;
}

// Adds a user to the shared display, setting it up for the first one. The count is raised only
// after eglInitialize succeeds, so a failed attempt leaves nothing to release and the next one
// starts afresh.
EGLDisplay AcquireDisplay(std::string& error)
{
    if (s_DisplayUsers > 0)
    {
        ++s_DisplayUsers;
        return s_Display;
    }
    // Other Gallium drivers render differently; tests compare pixels, so pin the deterministic one.
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    auto getPlatformDisplay = (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    if (!getPlatformDisplay)
    {
        error = "eglGetPlatformDisplayEXT is not available";
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
    {
        error = "no surfaceless EGL display";
        return EGL_NO_DISPLAY;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor))
    {
        char text[64];
        std::snprintf(text, sizeof(text), "eglInitialize failed (0x%x)", (unsigned)eglGetError());
        error = text;
        return EGL_NO_DISPLAY;
    }
    s_Display = display;
    s_DisplayUsers = 1;
    return display;
}

void ReleaseDisplay()
{
    if (s_DisplayUsers <= 0)
        return;
    if (--s_DisplayUsers == 0)
    {
        eglTerminate(s_Display);
        // Drops the EGL state kept for the calling thread, which could otherwise hold on to
        // resources of the terminated display.
        eglReleaseThread();
        s_Display = EGL_NO_DISPLAY;
    }
}
} // namespace

HeadlessGLES::~HeadlessGLES()
{
    Destroy();
}

// Records the reason before Destroy runs, because the EGL calls in there would replace the error
// code. For a failure on the GL side, such as an incomplete framebuffer, the code carries no
// information. The return value lets Create leave in one statement.
bool HeadlessGLES::Fail(const char* what)
{
    char text[160];
    std::snprintf(text, sizeof(text), "%s (EGL error 0x%x)", what, (unsigned)eglGetError());
    m_Error = text;
    Destroy();
    return false;
}

bool HeadlessGLES::Create(int width, int height)
{
    // Calling Create on a live surface replaces it, so the old one gives up its display share and
    // context first.
    Destroy();
    m_Error.clear();
    if (width <= 0 || height <= 0)
    {
        m_Error = "surface size must be positive";
        return false;
    }

    EGLDisplay display = AcquireDisplay(m_Error);
    if (display == EGL_NO_DISPLAY)
        return false;
    // Stored before the next step can fail, so that Destroy gives the display share back.
    m_Display = display;
    m_HoldsDisplay = true;

    // The surface type is set to 0 because EGL's default asks for window support, which a
    // surfaceless display need not offer. The depth buffer drawn to is the renderbuffer attached
    // further down.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       0,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_ES_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_DEPTH_SIZE,
                                       16,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig succeeds with a count of 0 when nothing matches, so both results are tested.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count != 1)
        return Fail("no EGL config for OpenGL ES 1.x");
    if (!eglBindAPI(EGL_OPENGL_ES_API))
        return Fail("eglBindAPI failed");
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT)
        return Fail("eglCreateContext failed");
    m_Context = context;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        return Fail("eglMakeCurrent without surface failed");

    // The extension string can be read only with a context current, which fixes the place of this
    // check.
    const char* extensions = (const char*)glGetString(GL_EXTENSIONS);
    if (!extensions || !std::strstr(extensions, "GL_OES_framebuffer_object") || !s_FB.Load())
        return Fail("GL_OES_framebuffer_object is not available");

    s_FB.genFramebuffers(1, &m_Framebuffer);
    // The attachments below go to the framebuffer bound here, and each storage call to the
    // renderbuffer bound just before it.
    s_FB.bindFramebuffer(GL_FRAMEBUFFER_OES, m_Framebuffer);
    s_FB.genRenderbuffers(2, m_Renderbuffers);
    s_FB.bindRenderbuffer(GL_RENDERBUFFER_OES, m_Renderbuffers[0]);
    s_FB.renderbufferStorage(GL_RENDERBUFFER_OES, GL_RGBA8_OES, width, height);
    s_FB.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES,
                                 m_Renderbuffers[0]);
    s_FB.bindRenderbuffer(GL_RENDERBUFFER_OES, m_Renderbuffers[1]);
    s_FB.renderbufferStorage(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, width, height);
    s_FB.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES,
                                 m_Renderbuffers[1]);
    if (s_FB.checkFramebufferStatus(GL_FRAMEBUFFER_OES) != GL_FRAMEBUFFER_COMPLETE_OES)
        return Fail("framebuffer incomplete");

    m_Width = width;
    m_Height = height;
    // A context first made current without a surface starts with an empty viewport, and nothing
    // would be drawn.
    glViewport(0, 0, width, height);
    return true;
}

void HeadlessGLES::FinishFrame()
{
    if (!m_Context)
        return;
    glFlush();
    const EGLDisplay display = (EGLDisplay)m_Display;
    const FenceEntryPoints& fences = Fences(display);
    if (fences.create == nullptr)
        return;
    // With two slots holding fences A and B, this waits for A, moves B to the front and puts the
    // new fence last. The first two calls find the front slot empty and return without waiting.
    if (m_FrameFences[0] != nullptr)
    {
        fences.wait(display, (EGLSyncKHR)m_FrameFences[0], 0, EGL_FOREVER_KHR);
        fences.destroy(display, (EGLSyncKHR)m_FrameFences[0]);
    }
    for (int i = 0; i + 1 < kFramesInFlight; ++i)
        m_FrameFences[i] = m_FrameFences[i + 1];
    const EGLSyncKHR fence = fences.create(display, EGL_SYNC_FENCE_KHR, nullptr);
    // A fence that could not be made is stored as null, and that frame is simply not waited for.
    m_FrameFences[kFramesInFlight - 1] = fence != EGL_NO_SYNC_KHR ? (void*)fence : nullptr;
}

// Undoes Create from any point it reached: fences first, while the display is alive, then GL
// objects, context and display share. The error text is kept, so the reason outlives a failed
// Create.
void HeadlessGLES::Destroy()
{
    EGLDisplay display = (EGLDisplay)m_Display;
    for (void*& fence : m_FrameFences)
    {
        if (fence != nullptr)
            Fences(display).destroy(display, (EGLSyncKHR)fence);
        fence = nullptr;
    }
    if (m_Context)
    {
        // GL deletes act on the current context, where the same names could belong to another
        // surface. When this context is not current, its objects go with it, since it shares them
        // with no other.
        if (eglGetCurrentContext() == (EGLContext)m_Context && m_Framebuffer)
        {
            s_FB.bindFramebuffer(GL_FRAMEBUFFER_OES, 0);
            s_FB.deleteRenderbuffers(2, m_Renderbuffers);
            s_FB.deleteFramebuffers(1, &m_Framebuffer);
        }
        // EGL puts off destroying a context that is still current, so it is let go first.
        if (eglGetCurrentContext() == (EGLContext)m_Context)
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, (EGLContext)m_Context);
    }
    if (m_HoldsDisplay)
        ReleaseDisplay();
    m_Display = nullptr;
    m_Context = nullptr;
    m_Framebuffer = 0;
    m_Renderbuffers[0] = m_Renderbuffers[1] = 0;
    m_Width = m_Height = 0;
    m_HoldsDisplay = false;
}

bool HeadlessGLES::MakeCurrent()
{
    if (!m_Context)
        return false;
    if (!eglMakeCurrent((EGLDisplay)m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, (EGLContext)m_Context))
        return false;
    // The binding belongs to the context and may have been changed since, so it is set again.
    s_FB.bindFramebuffer(GL_FRAMEBUFFER_OES, m_Framebuffer);
    return true;
}

std::vector<uint8_t> HeadlessGLES::ReadPixels() const
{
    std::vector<uint8_t> pixels;
    if (!m_Context)
        return pixels;
    pixels.resize((size_t)m_Width * m_Height * 4);
    glFinish();
    // Rows must be tightly packed to fit the buffer: with an alignment of 8 left by other code, a
    // row of 3 pixels would take 16 bytes instead of 12. The setting stays in the context
    // afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_Width, m_Height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

HeadlessGLES::Pixel HeadlessGLES::ReadPixel(int x, int y) const
{
    Pixel pixel = {0, 0, 0, 0};
    // Valid coordinates run from 0 to width - 1 and height - 1; anything else gives the zero pixel
    // without touching GL.
    if (!m_Context || x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return pixel;
    uint8_t bytes[4] = {0, 0, 0, 0};
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    pixel = {bytes[0], bytes[1], bytes[2], bytes[3]};
    return pixel;
}
