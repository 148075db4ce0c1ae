/*
 * Tests the shell around the player core: opening and presenting the GL surface, turning pointer
 * events into touches, pacing frames, and running the application from launch to termination. No
 * real player is involved. The fixture installs entry points that count calls in a FakePlayer and
 * give the answers a test has chosen, and it sets up a small headless surface. Tests fill in
 * m_Player first, then open a surface or run the shell, then compare the counts. The frame timer
 * tests replace the clock and the sleep function instead, so they do not wait for real time.
 */
#include "Classes/AppController.h"
#include "Classes/EAGLSurface.h"
#include "Classes/EAGLView.h"
#include "Classes/FrameTimer.h"
#include "Classes/ShellPlayerEntryPoints.h"
#include "Platform/DefaultFramebuffer.h"

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <GLES/glext.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace
{
// A fake player core: counts what the shell calls and answers the queries the test chose.
struct FakePlayer
{
    // The fields up to onlyAPI1 are answers that a test sets beforehand. Those from initCalls on
    // are filled in by the entry points.
    int targetResolution = 0;
    int desiredSamples = 0;
    // Zero means that the loop never asks to quit.
    int quitAfterFrames = 0; // playerLoop answers false on this frame
    bool initSucceeds = true;
    bool openSurfaceInInit = true;
    // When false, no rendering API counts as supported, not even API 1.
    bool onlyAPI1 = true;

    int initCalls = 0;
    int inputCalls = 0;
    int loopCalls = 0;
    int cleanupCalls = 0;
    // Starts at -1 so that a cleanup before the first frame, which stores 0, differs from no
    // cleanup at all.
    int loopCallsAtCleanup = -1;
    std::vector<bool> pauses;
    std::vector<float> inputScales;
    int accelerometerSamples = 0;
    // Phase and locations are copied during the call because the shell reuses one touch object for
    // a whole press. The pointer is kept only to compare identities.
    struct TouchCall
    {
        int phase;
        const PlatformTouch* touch;
        Vector2f location;
        Vector2f previous;
    };
    std::vector<TouchCall> touches;
    int surfaceWidth = 0;
    int surfaceHeight = 0;
};
// The entry points capture nothing and reach the player through this pointer, so they may be
// called only between SetUp and TearDown.
FakePlayer* s_Player = nullptr;

// Serves all four touch entry points, and the recorded phase tells them apart. The changed touches
// must equal all touches because the mouse never makes more than one finger.
void RecordTouches(const PlatformTouchSet& touches, const PlatformTouchSet& all)
{
    EXPECT_EQ(touches, all);
    for (const PlatformTouch* touch : touches)
        s_Player->touches.push_back({touch->phase, touch, touch->location, touch->previousLocation});
}

ShellPlayerEntryPoints MakeEntryPoints()
{
    ShellPlayerEntryPoints entries;
    // Opens the surface from inside start-up and returns the result, so a surface that cannot be
    // opened makes the start-up fail too.
    entries.initApplication = [](const char*)
    {
        ++s_Player->initCalls;
        if (!s_Player->initSucceeds)
            return false;
        if (!s_Player->openSurfaceInInit)
            return true;
        void* window = nullptr;
        int api = 0;
        return OpenEAGL_QueltCallback(&window, &s_Player->surfaceWidth, &s_Player->surfaceHeight, &api);
    };
    entries.inputProcess = [] { ++s_Player->inputCalls; };
    entries.playerLoop = []
    {
        ++s_Player->loopCalls;
        // With quitAfterFrames at 5, calls one to four answer true and the fifth answers false, so
        // the quitting frame is still counted.
        return s_Player->quitAfterFrames == 0 || s_Player->loopCalls < s_Player->quitAfterFrames;
    };
    entries.pause = [](bool pause) { s_Player->pauses.push_back(pause); };
    entries.cleanup = []
    {
        ++s_Player->cleanupCalls;
        // Keeps the frame count at this moment, so a frame that ran after cleanup would show as a
        // difference from loopCalls.
        s_Player->loopCallsAtCleanup = s_Player->loopCalls;
    };
    entries.sendTouchesBegin = &RecordTouches;
    entries.sendTouchesMoved = &RecordTouches;
    entries.sendTouchesEnded = &RecordTouches;
    entries.sendTouchesCancelled = &RecordTouches;
    entries.didAccelerate = [](float, float, float z, double)
    {
        // The test sends -1 for z, and it has to arrive unchanged.
        EXPECT_EQ(z, -1.0f);
        ++s_Player->accelerometerSamples;
    };
    entries.getTargetResolution = [] { return s_Player->targetResolution; };
    entries.isRenderingAPISupported = [](int api) { return s_Player->onlyAPI1 && api == 1; };
    entries.getDesiredMSAASampleCount = [](int) { return s_Player->desiredSamples; };
    entries.setInputScaleFactor = [](float scale) { s_Player->inputScales.push_back(scale); };
    return entries;
}

class ShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Player = &m_Player;
        SetShellPlayerEntryPoints(MakeEntryPoints());
        ShellConfig config;
        // Headless mode opens no window. The unequal sides of 32 and 48 would reveal a swapped
        // width and height.
        config.windowMode = GLESWindow::kHeadless;
        config.viewWidth = 32;
        config.viewHeight = 48;
        SetShellConfig(config);
    }
    void TearDown() override
    {
        // Closing comes first, while the entry points and s_Player are still in place for anything
        // it may call.
        CloseShellWindow();
        SetShellPlayerEntryPoints(ShellPlayerEntryPoints());
        SetShellConfig(ShellConfig());
        s_Player = nullptr;
    }

    // Changes the scale and keeps the rest of the configuration. The tests call it before they
    // open the surface.
    void SetScreenScale(float scale)
    {
        ShellConfig config = GetShellConfig();
        config.screenScale = scale;
        SetShellConfig(config);
    }

    // Opens the surface through the same callback the fake start-up uses and checks that a success
    // brings a window and API 1. The sizes are optional and are written even when opening is
    // refused.
    bool Open(int* width = nullptr, int* height = nullptr)
    {
        void* window = nullptr;
        int w = 0, h = 0, api = 0;
        const bool opened = OpenEAGL_QueltCallback(&window, &w, &h, &api);
        if (opened)
        {
            EXPECT_NE(window, nullptr);
            EXPECT_EQ(api, 1);
        }
        if (width != nullptr)
            *width = w;
        if (height != nullptr)
            *height = h;
        return opened;
    }

    FakePlayer m_Player;
};

// Fetches the extension functions at run time through EGL. The framebuffer stays bound afterwards,
// so state queries that follow, such as GL_DEPTH_BITS, answer for it.
GLenum FramebufferStatus(unsigned framebuffer)
{
    auto bind = (PFNGLBINDFRAMEBUFFEROESPROC)eglGetProcAddress("glBindFramebufferOES");
    auto check = (PFNGLCHECKFRAMEBUFFERSTATUSOESPROC)eglGetProcAddress("glCheckFramebufferStatusOES");
    bind(GL_FRAMEBUFFER_OES, framebuffer);
    return check(GL_FRAMEBUFFER_OES);
}
} // namespace

TEST_F(ShellTest, HeadlessSurfaceIsACompleteRgb565FramebufferThatBecomesTheDefault)
{
    int width = 0, height = 0;
    ASSERT_TRUE(Open(&width, &height));
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 48);
    const MyEAGLSurface& surface = GetShellSurfaceState().surface;
    EXPECT_EQ(surface.format, kSurfaceColorFormat);
    EXPECT_EQ(surface.depthFormat, kSurfaceDepthFormat);
    EXPECT_NE(surface.framebuffer, 0u);
    EXPECT_NE(surface.colorTexture, 0u);
    EXPECT_NE(surface.depthbuffer, 0u);
    // Code that wants to draw to the screen binds gDefaultFBO, so it must name the surface's
    // framebuffer and not 0.
    EXPECT_EQ(gDefaultFBO, surface.framebuffer);
    EXPECT_EQ(FramebufferStatus(gDefaultFBO), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_OES));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 32);
    EXPECT_EQ(viewport[3], 48);
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_EQ(depthBits, 16);
    EXPECT_FALSE(GetShellSurfaceState().view->GetWindow().HasWindow());

    CloseShellWindow();
    // Closing must reset the name as well, or later code would bind a framebuffer that no longer
    // exists.
    EXPECT_EQ(gDefaultFBO, 0u);
    EXPECT_EQ(GetShellSurfaceState().view, nullptr);
}

TEST_F(ShellTest, ClearedFrameSurvivesPresentAndReadsBack)
{
    ASSERT_TRUE(Open());
    auto bind = (PFNGLBINDFRAMEBUFFEROESPROC)eglGetProcAddress("glBindFramebufferOES");
    // Full and zero channels survive the 565 format exactly: 31 of 31 or 63 of 63 reads back as
    // 255. A value in between would be rounded.
    const struct
    {
        float r, g, b;
        uint8_t expected[3];
    } colours[] = {{1, 0, 0, {255, 0, 0}}, {0, 1, 0, {0, 255, 0}}, {0, 0, 1, {0, 0, 255}}};
    for (const auto& colour : colours)
    {
        bind(GL_FRAMEBUFFER_OES, gDefaultFBO);
        glClearColor(colour.r, colour.g, colour.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        PresentContext_QueltCallback(nullptr);
        // Presenting may leave another framebuffer bound, so the surface is bound again before the
        // pixel is read.
        bind(GL_FRAMEBUFFER_OES, gDefaultFBO);
        uint8_t pixel[4] = {};
        glReadPixels(5, 7, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(pixel[0], colour.expected[0]);
        EXPECT_EQ(pixel[1], colour.expected[1]);
        EXPECT_EQ(pixel[2], colour.expected[2]);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(ShellTest, FullResolutionScalesTheSurfaceAndTheInputOnlyForTargetsZeroAndTwo)
{
    SetScreenScale(2.0f);
    // With a scale of 2, the 32 x 48 view becomes 64 x 96 for targets 0 and 2. Targets 1 and 3
    // keep the size in points.
    const struct
    {
        int targetResolution;
        int width, height;
        bool scalesInput;
    } cases[] = {{0, 64, 96, true}, {2, 64, 96, true}, {1, 32, 48, false}, {3, 32, 48, false}};
    for (const auto& c : cases)
    {
        m_Player.targetResolution = c.targetResolution;
        m_Player.inputScales.clear();
        int width = 0, height = 0;
        ASSERT_TRUE(Open(&width, &height)) << c.targetResolution;
        EXPECT_EQ(width, c.width) << c.targetResolution;
        EXPECT_EQ(height, c.height) << c.targetResolution;
        // For targets 1 and 3 the list must be empty: the input scale is not sent at all, rather
        // than sent as 1.
        EXPECT_EQ(m_Player.inputScales, c.scalesInput ? std::vector<float>{2.0f} : std::vector<float>{});
        EXPECT_EQ(GetShellSurfaceState().view->GetContentScaleFactor(), c.scalesInput ? 2.0f : 1.0f);
        // Each case needs a surface opened under its own target, so the old one is closed first.
        CloseShellWindow();
    }
}

TEST_F(ShellTest, NoSupportedApiOpensNothing)
{
    m_Player.onlyAPI1 = false;
    EXPECT_FALSE(Open());
    EXPECT_EQ(GetShellSurfaceState().view, nullptr);
}

// A surface that cannot be rendered to must fail start-up rather than draw into nothing.
TEST_F(ShellTest, IncompleteFramebufferIsRefused)
{
    std::string error;
    // Creates the view directly instead of calling Open, because the test has to hand
    // CreateWindowSurface a bad depth format itself.
    std::unique_ptr<EAGLView> view = EAGLView::Create(GetShellConfig(), &error);
    ASSERT_NE(view, nullptr) << error;
    MyEAGLSurface surface;
    testing::internal::CaptureStdout();
    const bool created =
        CreateWindowSurface(view.get(), kSurfaceColorFormat, 0x1234 /* no depth format */, 0, &surface);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(created);
    EXPECT_NE(printed.find("framebuffer is incomplete"), std::string::npos) << printed;
    // A refusal must leave no names in the surface, so the caller has nothing to release.
    EXPECT_EQ(surface.framebuffer, 0u);
    EXPECT_EQ(surface.colorTexture, 0u);
}

TEST_F(ShellTest, WithoutMultisampleSupportSamplesAreDroppedAndNothingResolves)
{
    m_Player.desiredSamples = 4;
    ASSERT_TRUE(Open());
    const ShellSurfaceState& state = GetShellSurfaceState();
    // Whether the driver supports multisampling is read from the state of the opened surface, so
    // the skip cannot come before Open.
    if (state.supportsMSAA)
        GTEST_SKIP() << "this driver offers GL_APPLE_framebuffer_multisample";
    EXPECT_EQ(state.surface.msaaSamples, 0u);
    EXPECT_EQ(state.surface.msaaFramebuffer, 0u);
    EXPECT_EQ(gDefaultFBO, state.surface.framebuffer);
    // Without a multisample framebuffer there is nothing to resolve, and the call answers false.
    EXPECT_FALSE(QueltResolveMSAA(12345, 0, 0, 0, 0));
    PresentContext_QueltCallback(nullptr);
    EXPECT_EQ(gDefaultFBO, state.surface.framebuffer);
}

TEST_F(ShellTest, MouseButtonIsOneFingerInViewPoints)
{
    SetScreenScale(2.0f); // a 64 x 96 window for a 32 x 48 point view
    ASSERT_TRUE(Open());
    EAGLView& view = *GetShellSurfaceState().view;
    GLESWindowEvent event;
    event.type = GLESWindowEvent::kPointerMove; // no press yet: ignored
    view.HandlePointerEvent(event);
    event.type = GLESWindowEvent::kPointerDown;
    // Events arrive in window pixels and touches are in view points. At a scale of 2, (10, 20)
    // becomes (5, 10), and the move to (30, 40) becomes (15, 20) with (5, 10) as its previous
    // location.
    event.x = 10;
    event.y = 20;
    view.HandlePointerEvent(event);
    event.type = GLESWindowEvent::kPointerMove;
    event.x = 30;
    event.y = 40;
    view.HandlePointerEvent(event);
    event.type = GLESWindowEvent::kPointerUp;
    view.HandlePointerEvent(event);

    // Four events give three touches, since the move before the press is dropped.
    ASSERT_EQ(m_Player.touches.size(), 3u);
    // Phase 0 is the press, 1 the move and 3 the release.
    EXPECT_EQ(m_Player.touches[0].phase, 0);
    EXPECT_EQ(m_Player.touches[1].phase, 1);
    EXPECT_EQ(m_Player.touches[2].phase, 3);
    EXPECT_EQ(m_Player.touches[0].touch, m_Player.touches[2].touch); // one identity for the press
    EXPECT_EQ(m_Player.touches[0].location.x, 5.0f);
    EXPECT_EQ(m_Player.touches[0].location.y, 10.0f);
    EXPECT_EQ(m_Player.touches[1].location.x, 15.0f);
    EXPECT_EQ(m_Player.touches[1].previous.x, 5.0f);
}

// ---- frame timer ------------------------------------------------------------------------------

TEST(FrameTimerSleep, RestOfTheThirtiethWithAOneMillisecondFloorForOverruns)
{
    // A frame lasts 1/30 s, about 0.0333. After 0.020 the sleep is the remaining 0.0133. After
    // 0.0338 the frame is late by less than a millisecond and does not sleep. After 0.040 it is
    // late by more and sleeps 0.001. The overruns of 0.0009 and 0.0011 pin the limit between them
    // at about one millisecond.
    const struct
    {
        double elapsed;
        double sleep;
    } cases[] = {{0.040, 0.001},
                 {0.0338, 0.0},
                 {0.020, 1.0 / 30.0 - 0.020},
                 {0.0, 1.0 / 30.0},
                 {1.0 / 30.0, 0.0},
                 {1.0 / 30.0 + 0.0009, 0.0},
                 {1.0 / 30.0 + 0.0011, 0.001},
                 {5.0, 0.001}};
    for (const auto& c : cases)
        EXPECT_NEAR(FrameTimer::ComputeSleep(c.elapsed), c.sleep, 1e-12) << c.elapsed;
}

namespace
{
// Atomic because frames move the clock on the main thread while the timer reads it and sleeps on
// its own thread.
std::atomic<double> s_FakeNow{100.0};
// Guards s_Sleeps, which the timer thread fills and the test reads.
std::mutex s_SleepMutex;
std::vector<double> s_Sleeps;

double FakeNow()
{
    return s_FakeNow.load();
}
// Returns at once and moves the clock forward instead, so the timer sees the time pass without the
// test waiting for it.
void FakeSleep(double seconds)
{
    {
        std::lock_guard<std::mutex> lock(s_SleepMutex);
        s_Sleeps.push_back(seconds);
    }
    s_FakeNow.store(s_FakeNow.load() + seconds);
}
} // namespace

TEST(FrameTimerThread, RunsFramesOnTheMainThreadAndSleepsTheirRestThenStopsCleanly)
{
    // Each frame "takes" its duration on the fake clock.
    const double durations[] = {0.010, 0.040, 0.0338, 0.020, 0.0};
    const int frameCount = 5;
    s_Sleeps.clear();
    MainThreadQueue queue;
    FrameTimer timer;
    int frames = 0;
    const std::thread::id mainThread = std::this_thread::get_id();
    FrameTimerClock clock;
    clock.now = &FakeNow;
    clock.sleep = &FakeSleep;
    timer.Start(
        queue,
        [&]
        {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            // The remainder keeps the index in range should a sixth frame run, which then fails
            // the count check below instead of reading past the array.
            s_FakeNow.store(s_FakeNow.load() + durations[frames % frameCount]);
            ++frames;
        },
        clock);
    // Frames run only while this thread works through the queue, which is why the loop can read
    // frames without a lock.
    while (frames < frameCount)
        queue.RunPending(1.0);
    // Stops the timer while the queue, the clock and the captured locals still exist.
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(frames, frameCount); // nothing ran after the stop

    // The five durations give four sleeps: about 0.0233, 0.001, 0.0133 and 0.0333. The 0.0338
    // frame adds none, as a sleep of zero is never requested. The first three must be there, and
    // the fourth may be missing.
    std::vector<double> expected;
    for (int i = 0; i < frameCount; ++i)
    {
        const double sleep = FrameTimer::ComputeSleep(durations[i]);
        if (sleep > 0.0)
            expected.push_back(sleep);
    }
    std::lock_guard<std::mutex> lock(s_SleepMutex);
    // The timer may have slept after the last frame before it saw the stop, never more.
    ASSERT_GE(s_Sleeps.size(), expected.size() - 1);
    for (size_t i = 0; i + 1 < expected.size(); ++i)
        EXPECT_NEAR(s_Sleeps[i], expected[i], 1e-9) << i;
    timer.Stop(); // twice is harmless
}

TEST(MainThreadQueueClose, RefusesWorkOnceClosed)
{
    MainThreadQueue queue;
    queue.Close();
    bool ran = false;
    // Must answer false at once. Waiting for work that nobody will run would block forever.
    EXPECT_FALSE(queue.RunAndWait([&] { ran = true; }));
    EXPECT_EQ(queue.RunPending(0.0), 0);
    EXPECT_FALSE(ran);
}

// ---- application delegate -------------------------------------------------------------------

TEST_F(ShellTest, ApplicationRunsUntilThePlayerQuitsThenCleansUpAfterTheLastFrame)
{
    m_Player.quitAfterFrames = 5;
    AppController::Options options;
    options.bundlePath = "/somewhere";
    testing::internal::CaptureStdout();
    const int status = RunApplicationShell(GetShellConfig(), options);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(m_Player.initCalls, 1);
    EXPECT_EQ(m_Player.loopCalls, 5);
    // Input is processed once per frame, including the frame that quits.
    EXPECT_EQ(m_Player.inputCalls, 5);
    EXPECT_EQ(m_Player.cleanupCalls, 1);
    EXPECT_EQ(m_Player.loopCallsAtCleanup, 5);
    // The width was recorded inside initApplication, so the surface was opened during the start-up
    // and not by the test.
    EXPECT_EQ(m_Player.surfaceWidth, 32);
    EXPECT_EQ(GetShellSurfaceState().view, nullptr); // window closed at the end
    const size_t launch = printed.find("-> applicationDidFinishLaunching()\n");
    const size_t terminate = printed.find("-> applicationWillTerminate()\n");
    // Both texts must be found before their positions are compared, since npos would make the
    // order meaningless.
    ASSERT_NE(launch, std::string::npos) << printed;
    ASSERT_NE(terminate, std::string::npos) << printed;
    EXPECT_LT(launch, terminate);
}

TEST_F(ShellTest, FailedStartUpEndsWithStatusOneAndRunsNoFrame)
{
    m_Player.initSucceeds = false;
    testing::internal::CaptureStdout();
    const int status = RunApplicationShell(GetShellConfig(), AppController::Options());
    // Ends the capture; the text itself does not matter here.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(m_Player.loopCalls, 0);
    // Cleanup is skipped as well, because the player never finished its start-up.
    EXPECT_EQ(m_Player.cleanupCalls, 0);
}

TEST_F(ShellTest, FrameLimitEndsTheRunLikeAQuit)
{
    AppController::Options options;
    // The fake player never asks to quit here, so only the limit can end the run, and cleanup must
    // still happen once.
    options.frameLimit = 3;
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunApplicationShell(GetShellConfig(), options), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(m_Player.loopCalls, 3);
    EXPECT_EQ(m_Player.cleanupCalls, 1);
}

TEST_F(ShellTest, BecomingActiveResumesOnlyAfterAResign)
{
    AppController controller{AppController::Options()};
    testing::internal::CaptureStdout();
    controller.applicationDidBecomeActive(); // first launch: nothing to resume
    controller.applicationWillResignActive();
    EXPECT_TRUE(controller.DidResignActive());
    controller.applicationDidBecomeActive();
    controller.applicationDidBecomeActive();
    const std::string printed = testing::internal::GetCapturedStdout();
    // Four notifications give two calls. The first activation has no resign before it, and the
    // last finds the resign already answered.
    EXPECT_EQ(m_Player.pauses, (std::vector<bool>{true, false}));
    EXPECT_FALSE(controller.DidResignActive());
    EXPECT_NE(printed.find("-> applicationDidResignActive()\n"), std::string::npos);
}

TEST_F(ShellTest, AccelerometerWatchdogReRegistersOnTheFirstFrameThenEveryNinety)
{
    const std::string line = "-> force accelerometer registration\n";
    // Counts the matches in the captured text. Each search starts one character after the last
    // match, so it always moves forward and ends at npos.
    auto countLines = [&](const std::string& printed)
    {
        size_t count = 0;
        for (size_t at = printed.find(line); at != std::string::npos; at = printed.find(line, at + 1))
            ++count;
        return count;
    };
    AppController controller{AppController::Options()};
    testing::internal::CaptureStdout();
    // 181 is the smallest number of frames that reaches the third registration, so an interval
    // longer than ninety would give fewer lines.
    for (int frame = 0; frame < 181; ++frame)
        controller.Repaint();
    EXPECT_EQ(countLines(testing::internal::GetCapturedStdout()), 3u); // frames 1, 91 and 181

    // A single sample proves that the accelerometer works and ends the forced registrations.
    // Without it, 200 more frames would print at least two more lines.
    controller.accelerometerDidAccelerate(0, 0, -1, 0.0);
    testing::internal::CaptureStdout();
    for (int frame = 0; frame < 200; ++frame)
        controller.Repaint();
    EXPECT_EQ(countLines(testing::internal::GetCapturedStdout()), 0u);
}
