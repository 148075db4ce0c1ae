// Classes/EAGLView.h
// The view that carries the GL ES surface and receives touches: on this desktop edition it owns the
// window (or the headless context) and its one GL ES 1.1 context, and turns the primary mouse button
// into one finger, with Shift and Ctrl adding a second and third at the mouse position and the arrow
// keys tilting the accelerometer (DesktopControls.h). Its size is the handheld's portrait view in
// points (320 x 480 unless configured); the window shows it scaled by the screen scale.
//
// Touch locations are in view points with the origin at the top left. The one finger keeps its
// identity for the whole press (the input layer tells touches apart by address); the extra fingers
// keep theirs while their key stays held. Main thread only.
#pragma once
#include "Classes/DesktopControls.h"
#include "Platform/WindowGLES.h"
#include "PlatformDependent/iPhonePlayer/PlatformDevice.h"
#include "Runtime/Math/Vector3.h"

#include <memory>
#include <string>

struct ShellConfig
{
    GLESWindow::Mode windowMode = GLESWindow::kAutomatic;
    int viewWidth = 320;      // points
    int viewHeight = 480;     // points
    float screenScale = 1.0f; // pixels per point of the "screen" (2 gives a high-density surface)
    std::string title = "Quelt";
};

// The configuration the shell opens its view with (set by the shell's start, or by tests).
void SetShellConfig(const ShellConfig& config);
const ShellConfig& GetShellConfig();

class EAGLView
{
public:
    // Opens the window of the view's size times the screen scale (headless: the context only).
    // Null with a reason when that fails.
    static std::unique_ptr<EAGLView> Create(const ShellConfig& config, std::string* error);

    GLESWindow& GetWindow() { return *m_Window; }
    // The view's size in points.
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    // The scale of the screen the view is on, and the view's own content scale (1 until set).
    float GetScreenScale() const { return m_ScreenScale; }
    float GetContentScaleFactor() const { return m_ContentScaleFactor; }
    void SetContentScaleFactor(float scale) { m_ContentScaleFactor = scale; }
    bool IsMultipleTouchEnabled() const { return m_MultipleTouch; }
    void SetMultipleTouchEnabled(bool enabled) { m_MultipleTouch = enabled; }

    // Pointer events become the fingers' began, moved and ended touches, passed to the player's
    // touch entry points. Answers whether the event was a pointer event.
    bool HandlePointerEvent(const GLESWindowEvent& event);
    // Takes the keys held now (once per frame, after the events): while the button is held, a
    // pressed Shift or Ctrl begins an extra finger at the mouse position and a released one ends it.
    void UpdateHeldKeys(const GLESHeldKeys& keys);
    // Advances the arrow keys' lean to `now` (seconds) and answers the accelerometer sample it
    // stands for (DesktopTiltModel; landscape when the view is wider than tall).
    Vector3f AdvanceTilt(double now);
    // The sample of the last AdvanceTilt (flat, (0, 0, -1), before any).
    Vector3f GetTilt() const { return m_Tilt.Current(); }

    static constexpr int kMaxFingers = 3;

private:
    EAGLView() = default;
    // Brings the fingers on the screen to `count` at `location`: the ones staying move there (when
    // `moved`), new ones begin, surplus ones end, each group as one touch event.
    void SetFingers(int count, const Vector2f& location, double timestamp, bool moved, int clicks);

    std::unique_ptr<GLESWindow> m_Window;
    int m_Width = 0;
    int m_Height = 0;
    float m_ScreenScale = 1.0f;
    float m_ContentScaleFactor = 1.0f;
    bool m_MultipleTouch = true; // set on creation, like the handheld's view
    bool m_PrimaryDown = false;
    int m_FingerCount = 0;
    Vector2f m_Location; // the mouse in view points, while the button is held
    GLESHeldKeys m_Keys;
    DesktopTiltModel m_Tilt;
    PlatformTouch m_Fingers[kMaxFingers];
};
