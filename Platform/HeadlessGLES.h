// An offscreen OpenGL ES 1.1 surface without any window system: Mesa's surfaceless EGL display,
// a client-version-1 context and one OES framebuffer object (RGBA8 colour, 16-bit depth) that is
// left bound as the current framebuffer. Used by tests and tools; the player's window surface is
// a separate layer.
//
// The EGL display is shared by every live surface of the process (EGL hands out one display per
// platform) and terminated when the last surface is destroyed. Creating a surface pins the Mesa
// driver to llvmpipe, whose output is deterministic. Failures are returned, with a readable
// reason in `GetError()`; nothing is thrown or logged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HeadlessGLES
{
public:
    HeadlessGLES() = default;
    ~HeadlessGLES();
    HeadlessGLES(const HeadlessGLES&) = delete;
    HeadlessGLES& operator=(const HeadlessGLES&) = delete;

    // Creates display, context and framebuffer of width x height pixels and makes them current
    // on the calling thread. False (and nothing held) when any step fails or the size is not positive.
    bool Create(int width, int height);
    // Releases everything; safe to call when nothing was created.
    void Destroy();

    bool IsCreated() const { return m_Context != nullptr; }
    // Makes this surface's context current and binds its framebuffer again.
    bool MakeCurrent();

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    // GL name of the framebuffer object the surface renders into.
    unsigned GetFramebuffer() const { return m_Framebuffer; }
    const std::string& GetError() const { return m_Error; }

    // Ends a frame as a window's swap does: hands the frame's commands to the driver and keeps at most
    // kFramesInFlight frames queued, waiting for the oldest to be drawn. Without the wait llvmpipe let
    // the main thread run dozens of frames ahead of its drawing threads, and when its queue filled, the
    // next frame's first call (its glClear) waited for all of them to be drawn.
    void FinishFrame();
    static constexpr int kFramesInFlight = 2;

    // Reads the whole surface as RGBA bytes, rows bottom to top (GL order). Finishes rendering first.
    std::vector<uint8_t> ReadPixels() const;
    // One pixel as r, g, b, a; x and y from the bottom-left corner. Zeros outside the surface.
    struct Pixel
    {
        uint8_t r, g, b, a;
    };
    Pixel ReadPixel(int x, int y) const;

private:
    bool Fail(const char* what);

    void* m_Display = nullptr;
    void* m_Context = nullptr;
    unsigned m_Framebuffer = 0;
    unsigned m_Renderbuffers[2] = {0, 0};
    int m_Width = 0;
    int m_Height = 0;
    bool m_HoldsDisplay = false;
    void* m_FrameFences[kFramesInFlight] = {}; // the queued frames' fences, oldest first
    std::string m_Error;
};
