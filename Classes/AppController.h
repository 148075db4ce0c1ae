// Classes/AppController.h
// The application delegate of the desktop edition: launches the player, owns the frame-timer thread
// and the main loop, delivers accelerometer samples, and turns window focus into the application's
// active state. Run() is the whole life of the application on the main thread:
//
//   launch:  "-> applicationDidFinishLaunching()", the player's start-up with the bundle path (which
//            opens the window and GL surface through OpenEAGL_QueltCallback), accelerometer,
//            on-screen keyboard, the frame-timer thread, then two frames run directly;
//   loop:    frames requested by the timer thread, window events (focus lost = resign active, focus
//            gained = become active, close = quit), accelerometer samples at 60 Hz;
//   quit:    when the window closes, the player asks to quit (playerLoop answers false) or the frame
//            limit is reached: the current frame finishes, the timer thread is stopped and joined,
//            then "-> applicationWillTerminate()" and the player's cleanup; Run answers 0.
//            A failed start-up answers 1.
//
// The desktop has no accelerometer: the shell reports the device lying at rest, face up
// (0, 0, -1 g), so the player sees the samples it expects. Main thread only, except the timer thread.
#pragma once
#include "Classes/EAGLView.h"
#include "Classes/FrameTimer.h"
#include "Classes/MainThreadQueue.h"

#include <string>

class AppController
{
public:
    // How often the accelerometer delivers, and how many frames the watchdog waits.
    static constexpr double kAccelerometerInterval = 1.0 / 60.0;
    static constexpr int kAccelerometerWatchdogFrames = 90;

    struct Options
    {
        std::string bundlePath;  // empty: the folder of the executable
        int frameLimit = 0;      // quit after this many frames; 0: no limit
        FrameTimer::Clock clock; // the frame timer's clock (tests)
    };

    explicit AppController(const Options& options);
    ~AppController();

    // Runs the application to its end; the process's exit status.
    int Run();

    // The delegate's steps, in the order the handheld's application calls them.
    void applicationDidFinishLaunching();
    bool startQuelt();
    void registerAccelerometer();
    void accelerometerDidAccelerate(float x, float y, float z, double timestamp);
    void Repaint();
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();
    void applicationDidReceiveMemoryWarning();
    void applicationWillEnterForeground();
    void applicationDidEnterBackground();

    // Asks the main loop to end after the current frame.
    void RequestQuit() { m_QuitRequested = true; }
    bool IsQuitRequested() const { return m_QuitRequested; }
    bool DidResignActive() const { return m_DidResignActive; }
    int GetFrameCount() const { return m_FrameCount; }
    bool HasStartedUp() const { return m_StartedUp; }

private:
    void HandleWindowEvents();
    void DeliverAccelerometerSample();

    Options m_Options;
    MainThreadQueue m_Queue;
    FrameTimer m_Timer;
    bool m_StartedUp = false;
    bool m_StartFailed = false;
    bool m_QuitRequested = false;
    bool m_DidResignActive = false;
    bool m_AccelerometerIsActive = false;
    bool m_AccelerometerRegistered = false;
    double m_LastAccelerometerSample = -1.0;
    int m_WatchdogCounter = 0;
    int m_FrameCount = 0;
};

// Runs the application shell with the configuration (window mode, view size); the exit status.
int RunApplicationShell(const ShellConfig& config, const AppController::Options& options);
