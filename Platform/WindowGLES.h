// Platform/WindowGLES.h
// The desktop stand-in for the handheld's window and GL ES layer: one OpenGL ES 1.1 context that the
// engine draws with, and a way to show a finished frame.
//
// Two kinds:
//   - an SDL2 window with an ES 1.1 context (through EGL, like the headless kind, so the engine's
//     EGL-fetched entry points work in both), used when a display exists. Presenting draws a texture
//     into the window and swaps; it does so in a second context that shares objects with the engine's
//     one, so the engine's cached GL state is never touched.
//   - a headless context on Mesa's surfaceless EGL display (HeadlessGLES). Presenting does nothing.
// Either way the engine renders into framebuffer objects of its own; the context's default
// framebuffer is never drawn into by the engine.
//
// The window also turns the desktop's events into the few the shell needs: quit, focus lost and
// gained, and the primary mouse button as one finger (positions in window pixels, top-left origin).
// The keys that stand in for more fingers and for the device's tilt are read as held state
// (GetHeldKeys) rather than as events. Everything here is main-thread only.
#pragma once
#include <memory>
#include <string>

struct GLESWindowEvent
{
    enum Type
    {
        kQuit,
        kFocusLost,
        kFocusGained,
        kPointerDown,
        kPointerMove,
        kPointerUp,
        kTextInput, // typed characters in `text` (UTF-8)
        kBackspace,
        kReturn,
        kEscape,
        kKeyDown, // a key went down (`text`: its name in lower case, as the window system names it)
        kKeyUp    // a key went up (`text` as for kKeyDown)
    };
    Type type = kQuit;
    float x = 0.0f; // window pixels from the left
    float y = 0.0f; // window pixels from the top
    int clicks = 0;
    double timestamp = 0.0; // seconds of the event clock
    std::string text;       // kTextInput; the key's name for kKeyDown, kKeyUp, kBackspace, kReturn, kEscape
};

// The keys held now: either Shift, either Ctrl, and the four arrows.
struct GLESHeldKeys
{
    bool shift = false;
    bool ctrl = false;
    bool left = false;
    bool right = false;
    bool up = false;
    bool down = false;
    double timestamp = 0.0; // seconds of the event clock when read

    bool SameKeys(const GLESHeldKeys& other) const
    {
        return shift == other.shift && ctrl == other.ctrl && left == other.left && right == other.right &&
               up == other.up && down == other.down;
    }
};

class GLESWindow
{
public:
    enum Mode
    {
        kAutomatic, // a window when a display exists, headless otherwise
        kWindowed,
        kHeadless
    };

    // Opens a window of width x height pixels (or the headless context) and makes its context
    // current. Null with a reason in `error` when that fails.
    static std::unique_ptr<GLESWindow> Create(Mode mode, int width, int height, const char* title,
                                              std::string* error);
    // True when DISPLAY or WAYLAND_DISPLAY names a display.
    static bool IsDisplayAvailable();

    virtual ~GLESWindow() = default;

    virtual bool HasWindow() const = 0;
    // Makes the engine's context current on the calling thread.
    virtual bool MakeCurrent() = 0;
    virtual bool IsCurrent() const = 0;
    // Shows the RGB texture (a texture object of the engine's context, width x height texels) in the
    // window, scaled to the window, then swaps. Headless: shows nothing but flushes the frame to the
    // driver, as a swap does. The engine's context is current again afterwards. False when presenting
    // failed.
    virtual bool PresentTexture(unsigned texture) = 0;
    // The next pending event; false when there is none.
    virtual bool PollEvent(GLESWindowEvent* event) = 0;
    // The window's size in pixels (the headless context: the size it was created with).
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // The keys held now; headless: none.
    virtual GLESHeldKeys GetHeldKeys() const { return GLESHeldKeys(); }
    // The screen saver follows the idle timer; headless: nothing.
    virtual void SetScreenSaverEnabled(bool) {}
    // The GL ES client API version of the context (1 for ES 1.x).
    int GetAPIVersion() const { return 1; }
};
