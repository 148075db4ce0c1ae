/*
 * Drives the player from launch to exit on the main thread. Run starts it through startQuelt, then
 * loops over queued frames, window events and accelerometer samples until m_QuitRequested is set,
 * and tears down in a fixed order: timer, player cleanup, window. The player is reached through a
 * table of entry points, most of them tested for null before the call, so an absent one skips its
 * step. The view is looked up afresh in the shared surface state at each use, because it exists
 * only while the window is open.
 */
#include "Classes/AppController.h"

#include "Classes/EAGLSurface.h"
#include "Classes/ShellGlobals.h"
#include "Classes/ShellPlayerEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/KeyboardOnScreen.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/DeviceInfo.h"
#include "Runtime/Misc/PlatformPaths.h"

#include <chrono>
#include <cstdio>

namespace
{
void Print(const char* line)
{
    // The flush makes each line appear at once even when stdout is a pipe or a file, where it
    // would otherwise sit in a buffer.
    std::puts(line);
    std::fflush(stdout);
}

double NowSeconds()
{
    // A steady clock does not jump when the system time is changed, so differences between two
    // readings are usable as intervals. The absolute value has no calendar meaning.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void ApplyIdleTimer(bool enabled)
{
    // With no window open the request is dropped, not remembered.
    if (EAGLView* view = GetShellSurfaceState().view)
        view->GetWindow().SetScreenSaverEnabled(enabled);
}
} // namespace

AppController::AppController(const Options& options) : m_Options(options) {}

AppController::~AppController()
{
    // The timer's callback captures this, so it has to stop before the members go. After a normal
    // Run these steps repeat harmlessly: CloseShellWindow returns at once when there is no view.
    m_Timer.Stop();
    iphone::SetIdleTimerHandler(nullptr);
    CloseShellWindow();
}

int AppController::Run()
{
    applicationDidFinishLaunching();
    if (m_StartFailed)
    {
        // The player's start-up may already have opened the window before it failed. The timer has
        // not been started at this point, and applicationWillTerminate is skipped, so the player's
        // cleanup is not called.
        CloseShellWindow();
        return 1;
    }
    while (!m_QuitRequested)
    {
        m_Queue.RunPending(0.002);
        // A frame may have ended the run, in which case no further events or samples go to the
        // player.
        if (m_QuitRequested)
            break;
        HandleWindowEvents();
        DeliverAccelerometerSample();
    }
    // Never inside a frame: the timer thread is stopped before anything is torn down.
    m_Timer.Stop();
    // Cleanup comes before the window closes, so the GL context still exists while the player
    // releases its resources.
    applicationWillTerminate();
    iphone::SetIdleTimerHandler(nullptr);
    CloseShellWindow();
    return 0;
}

void AppController::applicationDidFinishLaunching()
{
    Print("-> applicationDidFinishLaunching()");
    if (!startQuelt())
        m_StartFailed = true;
}

bool AppController::startQuelt()
{
    const ShellPlayerEntryPoints& player = GetShellPlayerEntryPoints();
    const std::string bundle = m_Options.bundlePath.empty() ? GetApplicationFolder() : m_Options.bundlePath;
    // An absent initApplication counts as success; only one that answers false stops the launch.
    if (player.initApplication != nullptr && !player.initApplication(bundle.c_str()))
        return false;
    m_StartedUp = true;
    iphone::SetIdleTimerHandler(&ApplyIdleTimer);
    registerAccelerometer();
    if (player.initOnScreenKeyboard != nullptr)
        player.initOnScreenKeyboard();
    m_Timer.Start(
        m_Queue, [this] { Repaint(); }, m_Options.clock);
    // These two frames count towards the limit. With frameLimit 1 the first sets m_QuitRequested,
    // the second returns at once, and Run's loop body is not entered.
    Repaint();
    Repaint();
    return true;
}

void AppController::registerAccelerometer()
{
    m_AccelerometerRegistered = true;
}

void AppController::accelerometerDidAccelerate(float x, float y, float z, double timestamp)
{
    const ShellPlayerEntryPoints& player = GetShellPlayerEntryPoints();
    if (player.didAccelerate != nullptr)
        player.didAccelerate(x, y, z, timestamp);
    // Set even when the player takes no samples, since this flag is what silences the watchdog in
    // Repaint.
    m_AccelerometerIsActive = true;
}

void AppController::Repaint()
{
    if (m_QuitRequested)
        return;
    const ShellPlayerEntryPoints& player = GetShellPlayerEntryPoints();
    if (player.inputProcess != nullptr)
        player.inputProcess();
    // Input is processed first so that the frame sees it. A missing playerLoop means keep running,
    // which leaves the frame limit or the window to end the application.
    const bool keepRunning = player.playerLoop == nullptr || player.playerLoop();
    ++m_FrameCount;
    if (!keepRunning || (m_Options.frameLimit > 0 && m_FrameCount >= m_Options.frameLimit))
        m_QuitRequested = true;

    if (!m_AccelerometerIsActive || !m_AccelerometerRegistered)
    {
        // The counter starts at 0, so the first frame without a sample registers at once, sets 90
        // and leaves 89. If samples still do not come, the next attempt is on the 91st such frame.
        if (m_WatchdogCounter <= 0)
        {
            Print("-> force accelerometer registration");
            registerAccelerometer();
            m_WatchdogCounter = kAccelerometerWatchdogFrames;
        }
        --m_WatchdogCounter;
    }
}

void AppController::applicationWillResignActive()
{
    Print("-> applicationDidResignActive()");
    const ShellPlayerEntryPoints& player = GetShellPlayerEntryPoints();
    if (player.pause != nullptr)
        player.pause(true);
    m_DidResignActive = true;
}

void AppController::applicationDidBecomeActive()
{
    Print("-> applicationDidBecomeActive()");
    const ShellPlayerEntryPoints& player = GetShellPlayerEntryPoints();
    // Resume only after a matching loss of focus: a focus gain with no earlier loss, such as one
    // when the window first appears, leaves the player alone.
    if (m_DidResignActive && player.pause != nullptr)
        player.pause(false);
    m_DidResignActive = false;
}

void AppController::applicationWillTerminate()
{
    Print("-> applicationWillTerminate()");
    const ShellPlayerEntryPoints& player = GetShellPlayerEntryPoints();
    if (player.cleanup != nullptr)
        player.cleanup();
}

void AppController::applicationDidReceiveMemoryWarning()
{
    Print("WARNING -> applicationDidReceiveMemoryWarning()");
}

void AppController::applicationWillEnterForeground()
{
    Print("-> applicationWillEnterForeground()");
}

void AppController::applicationDidEnterBackground()
{
    Print("-> applicationDidEnterBackground()");
}

namespace
{
// Keys the input manager's table does not name (StringToKey answers 0) are dropped.
void SendWindowKey(const std::string& name, bool down)
{
    const int key = StringToKey(name);
    const ShellPlayerEntryPoints& player = GetShellPlayerEntryPoints();
    if (key != 0 && player.setKeyState != nullptr)
        player.setKeyState(key, down);
}
} // namespace

void AppController::HandleWindowEvents()
{
    EAGLView* view = GetShellSurfaceState().view;
    if (view == nullptr)
        return;
    GLESWindowEvent event;
    // Drains the events waiting in the window, but stops at a quit so that nothing queued behind
    // it is handled.
    while (!m_QuitRequested && view->GetWindow().PollEvent(&event))
    {
        switch (event.type)
        {
        case GLESWindowEvent::kQuit:
            RequestQuit();
            break;
        case GLESWindowEvent::kFocusLost:
            applicationWillResignActive();
            break;
        case GLESWindowEvent::kFocusGained:
            applicationDidBecomeActive();
            break;
        // Typing reaches the on-screen keyboard while one is open (nothing otherwise); every key also
        // reaches the input manager by its name, as a desktop keyboard's would.
        case GLESWindowEvent::kTextInput:
            KeyboardOnScreen::ShellTypeText(event.text);
            break;
        case GLESWindowEvent::kBackspace:
            KeyboardOnScreen::ShellBackspace();
            SendWindowKey(event.text, true);
            break;
        case GLESWindowEvent::kReturn:
            KeyboardOnScreen::ShellReturn();
            SendWindowKey(event.text, true);
            break;
        case GLESWindowEvent::kEscape:
            KeyboardOnScreen::ShellFinish();
            SendWindowKey(event.text, true);
            break;
        case GLESWindowEvent::kKeyDown:
        case GLESWindowEvent::kKeyUp:
            SendWindowKey(event.text, event.type == GLESWindowEvent::kKeyDown);
            break;
        default:
            view->HandlePointerEvent(event);
            break;
        }
    }
    // Held keys are a state, not an event, so they are passed on once per pass even when no event
    // arrived.
    view->UpdateHeldKeys(view->GetWindow().GetHeldKeys());
}

void AppController::DeliverAccelerometerSample()
{
    if (!m_AccelerometerRegistered)
        return;
    const double now = NowSeconds();
    // With the last sample at 10.000 s, a pass at 10.010 is too early and one at 10.017 delivers.
    // The initial -1 lets the first sample through.
    if (m_LastAccelerometerSample >= 0.0 && now - m_LastAccelerometerSample < kAccelerometerInterval)
        return;
    // Counting from now, not from the missed due time, means a long frame is followed by one
    // sample and not by a burst.
    m_LastAccelerometerSample = now;
    // Flat on the table unless the arrow keys lean the view's device.
    EAGLView* view = GetShellSurfaceState().view;
    const Vector3f tilt = view != nullptr ? view->AdvanceTilt(now) : Vector3f(0.0f, 0.0f, -1.0f);
    accelerometerDidAccelerate(tilt.x, tilt.y, tilt.z, now);
}

int RunApplicationShell(const ShellConfig& config, const AppController::Options& options)
{
    // The process-wide services object lives beside the screen-dimension setter; name it so the
    // linker keeps it.
    (void)&gGlobals;
    // The configuration must be stored before Run, because opening the window during start-up
    // reads it.
    SetShellConfig(config);
    AppController controller(options);
    return controller.Run();
}
