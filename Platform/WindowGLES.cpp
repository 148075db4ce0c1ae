/*
 * Gives the engine an OpenGL ES context either without a display or in an SDL window, and
 * GLESWindow::Create picks which. The engine draws in one context and hands over a finished
 * texture: the headless kind only finishes the frame, while the SDL kind draws the texture to the
 * window from a second context and then makes the engine's current again. PollEvent turns SDL's
 * events into the engine's own. Init must succeed before anything else is used, and Create returns
 * no object whose Init failed.
 */
#include "Platform/WindowGLES.h"

#include "Platform/HeadlessGLES.h"

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace
{
// ---- headless ----------------------------------------------------------------------------------

class HeadlessWindowGLES : public GLESWindow
{
public:
    // `error` must not be null; Create sees to that. The requested size isn't given to the
    // surface, only kept for GetWidth and GetHeight to answer.
    bool Init(int width, int height, std::string* error)
    {
        // The surface the engine draws into is its own framebuffer object; the context only needs
        // the smallest one to exist.
        if (!m_Surface.Create(1, 1))
        {
            *error = m_Surface.GetError();
            return false;
        }
        // Remembers the context that is current after the surface is created, for IsCurrent to
        // compare with.
        m_Context = eglGetCurrentContext();
        m_Width = width;
        m_Height = height;
        return true;
    }

    bool HasWindow() const override { return false; }
    bool MakeCurrent() override { return m_Surface.MakeCurrent(); }
    bool IsCurrent() const override
    {
        // With no context current, eglGetCurrentContext gives EGL_NO_CONTEXT, so without the first
        // test an object that never got a context would count as current.
        return m_Context != EGL_NO_CONTEXT && eglGetCurrentContext() == m_Context;
    }
    // Nothing is shown, but the frame is finished as a window's swap finishes it: the driver takes
    // the frame's commands now (unflushed, llvmpipe kept queueing them: the player grew to 1.6 GB over
    // 6,000 frames of the main menu; flushed, the memory stays flat, bench/Soak), and, as a swap
    // chain does, no more than a couple of frames wait to be drawn (unbounded, a frame that had to
    // wait for the drawing waited for every frame queued: 50 ms and more in the first flight).
    bool PresentTexture(unsigned) override
    {
        m_Surface.FinishFrame();
        return true;
    }
    bool PollEvent(GLESWindowEvent*) override { return false; }
    int GetWidth() const override { return m_Width; }
    int GetHeight() const override { return m_Height; }

private:
    HeadlessGLES m_Surface;
    EGLContext m_Context = EGL_NO_CONTEXT;
    int m_Width = 0;
    int m_Height = 0;
};

// ---- SDL2 window ---------------------------------------------------------------------------------

class SDLWindowGLES : public GLESWindow
{
public:
    // Undoes Init in reverse: contexts before their window, the window before the video subsystem.
    // The checks matter because Create also destroys an object whose Init stopped half-way.
    ~SDLWindowGLES() override
    {
        if (m_PresentContext != nullptr)
            SDL_GL_DeleteContext(m_PresentContext);
        if (m_Context != nullptr)
            SDL_GL_DeleteContext(m_Context);
        if (m_Window != nullptr)
            SDL_DestroyWindow(m_Window);
        if (m_VideoStarted)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool Init(int width, int height, const char* title, std::string* error)
    {
        // EGL on X11 too, so that the engine's eglGetProcAddress look-ups serve this context as well.
        SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return Fail("SDL video", error);
        // Set as soon as the subsystem is up, so the destructor balances it even if a later step
        // fails.
        m_VideoStarted = true;

        // SDL reads these attributes when it creates the window and contexts, so they must be set
        // first. Version 1.1 of ES has the fixed-function calls SetUpPresentState makes.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
        m_Window =
            SDL_CreateWindow(title != nullptr ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
        if (m_Window == nullptr)
            return Fail("SDL_CreateWindow", error);
        // SDL makes a new context current as it creates it, which the sharing step below relies
        // on.
        m_Context = SDL_GL_CreateContext(m_Window);
        if (m_Context == nullptr)
            return Fail("SDL_GL_CreateContext", error);

        // The presenting context shares the engine's textures but has its own state.
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
        // Sharing is with the current context, here m_Context. The new context is then current in
        // its place, so SetUpPresentState changes its state and not the engine's.
        m_PresentContext = SDL_GL_CreateContext(m_Window);
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
        if (m_PresentContext == nullptr)
            return Fail("SDL_GL_CreateContext (present)", error);
        SetUpPresentState();
        // Interval 0: a swap doesn't wait for the display's refresh.
        SDL_GL_SetSwapInterval(0);
        // Init ends with the engine's context current, as PresentTexture also does.
        if (SDL_GL_MakeCurrent(m_Window, m_Context) != 0)
            return Fail("SDL_GL_MakeCurrent", error);
        return true;
    }

    bool HasWindow() const override { return true; }
    bool MakeCurrent() override { return SDL_GL_MakeCurrent(m_Window, m_Context) == 0; }
    bool IsCurrent() const override { return SDL_GL_GetCurrentContext() == m_Context; }

    bool PresentTexture(unsigned texture) override
    {
        // The other context sees the engine's drawing only once it is flushed.
        glFlush();
        // On failure nothing has been drawn or swapped.
        if (SDL_GL_MakeCurrent(m_Window, m_PresentContext) != 0)
            return false;
        int drawableWidth = 0;
        int drawableHeight = 0;
        // The viewport needs pixels, and the drawable size can differ from the window size
        // GetWidth answers. It is asked for each frame, so a change of size is followed.
        SDL_GL_GetDrawableSize(m_Window, &drawableWidth, &drawableHeight);
        glViewport(0, 0, drawableWidth, drawableHeight);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Draws the four corners whose arrays SetUpPresentState left bound in this context.
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // Leaves no engine texture bound in this context between frames.
        glBindTexture(GL_TEXTURE_2D, 0);
        SDL_GL_SwapWindow(m_Window);
        // Hands the thread back to the engine's context; false means that the engine's next GL
        // calls wouldn't reach it.
        return SDL_GL_MakeCurrent(m_Window, m_Context) == 0;
    }

    // Skips events the engine has no use for and returns at the first one it can translate, so
    // false means SDL's queue is empty. Only the fields that matter for the type are written;
    // kQuit, for example, leaves the timestamp as it was.
    bool PollEvent(GLESWindowEvent* event) override
    {
        SDL_Event e;
        while (SDL_PollEvent(&e))
        {
            switch (e.type)
            {
            case SDL_QUIT:
                event->type = GLESWindowEvent::kQuit;
                return true;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                    e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                {
                    event->type = e.window.event == SDL_WINDOWEVENT_FOCUS_LOST
                                      ? GLESWindowEvent::kFocusLost
                                      : GLESWindowEvent::kFocusGained;
                    // SDL counts milliseconds and the engine gets seconds: 2500 becomes 2.5.
                    event->timestamp = e.window.timestamp / 1000.0;
                    return true;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // Left button only, and the mouse events SDL makes up from touches are dropped.
                if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
                {
                    event->type = e.type == SDL_MOUSEBUTTONDOWN ? GLESWindowEvent::kPointerDown
                                                                : GLESWindowEvent::kPointerUp;
                    event->x = static_cast<float>(e.button.x);
                    event->y = static_cast<float>(e.button.y);
                    // SDL's own count of quick repeated clicks: 1 for a single click, 2 for a
                    // double.
                    event->clicks = e.button.clicks;
                    event->timestamp = e.button.timestamp / 1000.0;
                    return true;
                }
                break;
            // Separate from the key events, so one keystroke can give both a kKeyDown with the
            // key's name and a kTextInput with the character.
            case SDL_TEXTINPUT:
                event->type = GLESWindowEvent::kTextInput;
                event->text = e.text.text;
                event->timestamp = e.text.timestamp / 1000.0;
                return true;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
            {
                // Held keys repeat their key-down; the input manager sees one press.
                if (e.key.repeat != 0)
                    break;
                std::string name = SDL_GetKeyName(e.key.keysym.sym);
                // "Left Shift" becomes "left shift". The lambda takes unsigned char because
                // std::tolower is undefined for negative values, which bytes outside ASCII could
                // otherwise be.
                std::transform(name.begin(), name.end(), name.begin(),
                               [](unsigned char c) { return (char)std::tolower(c); });
                event->text = name;
                event->timestamp = e.key.timestamp / 1000.0;
                const SDL_Keycode sym = e.key.keysym.sym;
                // The release is tested first, so letting go of Escape or Return is a plain
                // kKeyUp; the special types are for presses only. The name is in `text` either
                // way.
                if (e.type == SDL_KEYUP)
                    event->type = GLESWindowEvent::kKeyUp;
                else if (sym == SDLK_BACKSPACE)
                    event->type = GLESWindowEvent::kBackspace;
                else if (sym == SDLK_ESCAPE)
                    event->type = GLESWindowEvent::kEscape;
                else if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER)
                    event->type = GLESWindowEvent::kReturn;
                else
                    event->type = GLESWindowEvent::kKeyDown;
                return true;
            }
            case SDL_MOUSEMOTION:
                // Movement counts only while the left button is held, so hovering gives no events.
                if ((e.motion.state & SDL_BUTTON_LMASK) != 0 && e.motion.which != SDL_TOUCH_MOUSEID)
                {
                    event->type = GLESWindowEvent::kPointerMove;
                    event->x = static_cast<float>(e.motion.x);
                    event->y = static_cast<float>(e.motion.y);
                    event->clicks = 0;
                    event->timestamp = e.motion.timestamp / 1000.0;
                    return true;
                }
                break;
            default:
                break;
            }
        }
        return false;
    }

    // The array belongs to SDL and changes as events are pumped, so the answer is as fresh as the
    // last PollEvent. Either Shift or either Ctrl key counts.
    GLESHeldKeys GetHeldKeys() const override
    {
        GLESHeldKeys keys;
        const SDL_Keymod mods = SDL_GetModState();
        keys.shift = (mods & KMOD_SHIFT) != 0;
        keys.ctrl = (mods & KMOD_CTRL) != 0;
        const Uint8* state = SDL_GetKeyboardState(nullptr);
        keys.left = state[SDL_SCANCODE_LEFT] != 0;
        keys.right = state[SDL_SCANCODE_RIGHT] != 0;
        keys.up = state[SDL_SCANCODE_UP] != 0;
        keys.down = state[SDL_SCANCODE_DOWN] != 0;
        // The same clock as the event timestamps, so the two can be compared.
        keys.timestamp = SDL_GetTicks() / 1000.0;
        return keys;
    }

    int GetWidth() const override
    {
        int width = 0;
        // Window coordinates, the same units as the pointer positions in PollEvent.
        SDL_GetWindowSize(m_Window, &width, nullptr);
        return width;
    }
    int GetHeight() const override
    {
        int height = 0;
        SDL_GetWindowSize(m_Window, nullptr, &height);
        return height;
    }

    void SetScreenSaverEnabled(bool enabled) override
    {
        if (enabled)
            SDL_EnableScreenSaver();
        else
            SDL_DisableScreenSaver();
    }

private:
    // Call it right after the failing SDL call, before another can replace SDL's error text. It
    // returns false so that Init can return its result directly.
    bool Fail(const char* what, std::string* error)
    {
        *error = std::string(what) + " failed: " + SDL_GetError();
        return false;
    }

    // The presenting context draws one textured quad over the whole window; its state never changes.
    void SetUpPresentState()
    {
        // Static because glVertexPointer and glTexCoordPointer keep the pointers and read the data
        // at each draw. The order suits a triangle strip: bottom left, bottom right, top left, top
        // right. With identity matrices, -1 to 1 spans the viewport.
        static const GLfloat kCorners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
        static const GLfloat kTexels[8] = {0, 0, 1, 0, 0, 1, 1, 1};
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_BLEND);
        glEnable(GL_TEXTURE_2D);
        // The texture's colour replaces the vertex colour, so the frame is shown unchanged.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, kCorners);
        glTexCoordPointer(2, GL_FLOAT, 0, kTexels);
    }

    SDL_Window* m_Window = nullptr;
    SDL_GLContext m_Context = nullptr;
    // Used only by PresentTexture; its fixed state is kept apart from whatever the engine sets in
    // m_Context.
    SDL_GLContext m_PresentContext = nullptr;
    bool m_VideoStarted = false;
};
} // namespace

bool GLESWindow::IsDisplayAvailable()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as absent. This looks only at the environment and
    // doesn't try to connect.
    return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

std::unique_ptr<GLESWindow> GLESWindow::Create(Mode mode, int width, int height, const char* title,
                                               std::string* error)
{
    // Gives the Init methods somewhere to write, since they store through `error` unchecked.
    std::string ignored;
    if (error == nullptr)
        error = &ignored;
    if (width <= 0 || height <= 0)
    {
        *error = "the window size must be positive";
        return nullptr;
    }
    // kWindowed tries SDL even when no display is announced; only kAutomatic asks
    // IsDisplayAvailable.
    const bool windowed = mode == kWindowed || (mode == kAutomatic && IsDisplayAvailable());
    if (windowed)
    {
        auto window = std::make_unique<SDLWindowGLES>();
        if (window->Init(width, height, title, error))
            return window;
        // A window that fails doesn't fall back to headless, not even in kAutomatic; the caller
        // gets null and the error text.
        return nullptr;
    }
    auto headless = std::make_unique<HeadlessWindowGLES>();
    if (headless->Init(width, height, error))
        return headless;
    return nullptr;
}
