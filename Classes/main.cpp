// Classes/main.cpp
// The desktop player, plovex. It reads its own options, hands the player's entry points to the
// application shell and runs it:
//
//   --headless          no window: an off-screen EGL surface (also chosen by itself without a display)
//   --frames N          after N frames the input manager's quit flag is set, so the player quits
//                       through its own path (quit notification, cleanup, status 0)
//   --fixed-dt          the clock advances by exactly 1/30 s per frame and the frame timer never sleeps
//   --input FILE        touches, accelerometer samples, focus changes, keys and the other records of
//                       Classes/InputRecording.h to deliver, per frame (format
//                       below; a folder is refused); when the file holds accelerometer samples, the
//                       shell's own (the arrow keys') are dropped, so the recorded tilt stands until its
//                       next sample
//   --record FILE       writes the touches, accelerometer samples and focus changes of this run as an
//                       input file; the clock advances by exactly 1/30 s per frame while frames stay
//                       paced to real time, so that --fixed-dt --input FILE replays the run frame for
//                       frame
//   --screenshot FILE   the last frame's image as a PNG
//   --draw-last-frame-only  with --frames N: frames 1 to N - 1 are drawn into a screen of one pixel
//                       (Classes/EAGLSurface.h, ShadeSurface): every draw call is made and flushed, the
//                       view keeps its size, and the driver shades nothing; frame N is drawn into the
//                       surface. For checks that read the log and at most the last frame's pixels
//                       (a run whose scripts read the screen before then reads that pixel)
//   --size WxH          the view size in points (default 320x480)
//   --bundle DIR        the folder holding Data/ (default: the executable's folder)
//   --report-hooks      after the first frame, prints each hook entry the start-up must fill and left
//                       empty ("plovex: empty hook <table>::<entry>"), then "plovex: hooks checked",
//                       the textures waiting for upload and whether the built-in material
//                       "Default-Diffuse.mat" is found
//   --report-audio      after the last frame, before the quit, prints the audio kit's state: "plovex:
//                       audio kit running|stopped", "plovex: audio channels playing N", "plovex: audio
//                       sources playing N" and "plovex: audio mix level L" (the root-mean-square level of
//                       the master group's left channel over the 4096 frames the mixer makes next),
//                       then "plovex: audio source <game object> velocity x,y,z" for each source that
//                       holds a channel (the velocity the kit was last given)
//   --report-draws      after each frame, prints "plovex: frame N draws D", the draw calls the
//                       graphics device counted in it
//   --report-movies     after each frame a movie had, prints "plovex: frame N movie R,G,B,A top
//                       R,G,B,A left R,G,B,A" (the pixels of the movie's view at its centre, two pixels
//                       below the middle of its top edge and two right of the middle of its left edge),
//                       "plovex: frame N movie hidden" (playing, not shown yet) or "plovex: frame N
//                       movie ended"
//   --audio-loopback    the audio kit outputs through OpenAL's loopback device instead of a sound
//                       device: after each frame the shell renders that frame's share of the mix
//                       (1/30 s under --fixed-dt, else the frame's real time) into memory and prints
//                       "plovex: frame N mix L P", the root-mean-square level of its left channel and
//                       its pitch in Hz (from the zero crossings; 0 for silence), so that what is heard
//                       follows the player's clock
//
// Input file: the text format of Classes/InputRecording.h; the records of frame N are delivered just
// before the input step of frame N.
//
// Exit status: the shell's (0 after a quit, 1 after a failed start-up); 2 for bad options or a bad
// input file.
#include "Classes/AppController.h"
#include "Classes/EAGLSurface.h"
#include "Classes/InputRecording.h"
#include "Classes/ShellPlayerEntryPoints.h"
#include "Platform/DefaultFramebuffer.h"
#include "PlatformDependent/iPhonePlayer/InputEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/KeyboardOnScreen.h"
#include "PlatformDependent/iPhonePlayer/QueltPlayer.h"
#include "PlatformDependent/iPhonePlayer/iPhoneVideo.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/opengles/GLESDispatch.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerHookTables.h"
#include "Runtime/Misc/TimeManager.h"

#include <GLES/gl.h>
#include <GLES/glext.h>
#include <png.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr uint64_t kFixedFrameNanoseconds = 33333333; // 1/30 s

struct PlovexOptions
{
    bool headless = false;
    int frames = 0;
    bool fixedDt = false;
    std::string inputFile;
    std::string recordFile;
    std::string screenshot;
    int width = 320;
    int height = 480;
    std::string bundle;
    bool reportHooks = false;
    bool reportAudio = false;
    bool reportDraws = false;
    bool reportMovies = false;
    bool audioLoopback = false;
    bool drawLastFrameOnly = false;
};

PlovexOptions s_Options;
InputRecording s_Recording;
bool s_RecordingHasAcceleration = false;
std::ofstream s_RecordStream;
std::unique_ptr<InputRecorder> s_Recorder;
int s_Frame = 0;
std::atomic<uint64_t> s_FixedTicks{0};
ShellPlayerEntryPoints s_Player;

void PrintUsage()
{
    std::fprintf(stderr,
                 "usage: plovex [--headless] [--frames N] [--fixed-dt] [--input FILE] [--record FILE] "
                 "[--screenshot FILE] [--size WxH] [--bundle DIR] [--report-hooks] [--report-audio] "
                 "[--report-draws] [--report-movies] [--audio-loopback] [--draw-last-frame-only]\n");
}

bool ParsePositive(const char* text, int& value)
{
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed <= 0 || parsed > 1000000000)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

bool ParseOptions(int argc, char** argv, PlovexOptions& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--headless")
            options.headless = true;
        else if (arg == "--fixed-dt")
            options.fixedDt = true;
        else if (arg == "--report-hooks")
            options.reportHooks = true;
        else if (arg == "--report-audio")
            options.reportAudio = true;
        else if (arg == "--report-draws")
            options.reportDraws = true;
        else if (arg == "--report-movies")
            options.reportMovies = true;
        else if (arg == "--audio-loopback")
            options.audioLoopback = true;
        else if (arg == "--draw-last-frame-only")
            options.drawLastFrameOnly = true;
        else if (arg == "--frames" && hasValue)
        {
            if (!ParsePositive(argv[++i], options.frames))
                return false;
        }
        else if (arg == "--input" && hasValue)
            options.inputFile = argv[++i];
        else if (arg == "--record" && hasValue)
            options.recordFile = argv[++i];
        else if (arg == "--screenshot" && hasValue)
            options.screenshot = argv[++i];
        else if (arg == "--bundle" && hasValue)
            options.bundle = argv[++i];
        else if (arg == "--size" && hasValue)
        {
            const std::string size = argv[++i];
            const size_t x = size.find('x');
            if (x == std::string::npos || !ParsePositive(size.substr(0, x).c_str(), options.width) ||
                !ParsePositive(size.substr(x + 1).c_str(), options.height) || options.width > 8192 ||
                options.height > 8192)
                return false;
        }
        else
            return false;
    }
    // Which frame is the last is known only from a frame count.
    return !options.drawLastFrameOnly || options.frames > 0;
}

double CurrentSeconds()
{
    return static_cast<double>(GetSystemTicks()) * GetSystemTicksToSeconds();
}

bool WritePNG(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = png != nullptr && info != nullptr;
    if (ok && setjmp(png_jmpbuf(png)))
        ok = false;
    else if (ok)
    {
        png_init_io(png, file);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // GL rows run bottom to top; the image's top to bottom.
        for (int row = height - 1; row >= 0; --row)
            png_write_row(png, const_cast<png_bytep>(&rgba[static_cast<size_t>(row) * width * 4]));
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(png != nullptr ? &png : nullptr, info != nullptr ? &info : nullptr);
    return std::fclose(file) == 0 && ok;
}

void WriteScreenshot()
{
    const MyEAGLSurface& surface = GetShellSurfaceState().surface;
    const int width = static_cast<int>(surface.width);
    const int height = static_cast<int>(surface.height);
    if (width <= 0 || height <= 0)
    {
        std::fprintf(stderr, "plovex: no surface to take the screenshot from\n");
        return;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    gGL.BindFramebufferOES(GL_FRAMEBUFFER_OES, gDefaultFBO);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    if (!WritePNG(s_Options.screenshot, width, height, pixels))
        std::fprintf(stderr, "plovex: could not write %s\n", s_Options.screenshot.c_str());
}

uint64_t FixedTicks()
{
    return s_FixedTicks.load();
}
double FixedNow()
{
    return static_cast<double>(s_FixedTicks.load()) * 1e-9;
}
void NoSleep(double) {}

// The live run's input as the shell hands it to the player, written down for the frame whose input
// step sees it, then passed on. Samples are stamped with the player's clock, as a replay stamps them.
void RecordTouchesBegin(const PlatformTouchSet& touches, const PlatformTouchSet& all)
{
    s_Recorder->RecordTouches(s_Frame + 1, touches);
    if (s_Player.sendTouchesBegin != nullptr)
        s_Player.sendTouchesBegin(touches, all);
}
void RecordTouchesMoved(const PlatformTouchSet& touches, const PlatformTouchSet& all)
{
    s_Recorder->RecordTouches(s_Frame + 1, touches);
    if (s_Player.sendTouchesMoved != nullptr)
        s_Player.sendTouchesMoved(touches, all);
}
void RecordTouchesEnded(const PlatformTouchSet& touches, const PlatformTouchSet& all)
{
    s_Recorder->RecordTouches(s_Frame + 1, touches);
    if (s_Player.sendTouchesEnded != nullptr)
        s_Player.sendTouchesEnded(touches, all);
}
void RecordTouchesCancelled(const PlatformTouchSet& touches, const PlatformTouchSet& all)
{
    s_Recorder->RecordTouches(s_Frame + 1, touches);
    if (s_Player.sendTouchesCancelled != nullptr)
        s_Player.sendTouchesCancelled(touches, all);
}
void DidAccelerate(float x, float y, float z, double timestamp)
{
    if (s_RecordingHasAcceleration)
        return; // the replayed samples stand for the device
    if (s_Recorder != nullptr)
    {
        s_Recorder->RecordAcceleration(s_Frame + 1, x, y, z);
        timestamp = CurrentSeconds();
    }
    if (s_Player.didAccelerate != nullptr)
        s_Player.didAccelerate(x, y, z, timestamp);
}

// The window's keys of a live run, recorded before they reach the input manager.
void RecordKeyState(int key, bool down)
{
    s_Recorder->RecordKey(s_Frame + 1, key, down);
    if (s_Player.setKeyState != nullptr)
        s_Player.setKeyState(key, down);
}

// The focus changes of a live run: the windowed shell pauses and resumes the player on them.
void RecordPause(bool pause)
{
    s_Recorder->RecordFocus(s_Frame + 1, pause);
    if (s_Player.pause != nullptr)
        s_Player.pause(pause);
}

void InputProcess()
{
    // A keyboard opened in the previous frame shows now, before this frame's records reach it.
    KeyboardOnScreen::ShellFrame();
    s_Recording.Deliver(s_Frame + 1, CurrentSeconds());
    if (s_Player.inputProcess != nullptr)
        s_Player.inputProcess();
}

// What a movie did in this frame; a shown one by three pixels of the picture it presented.
void ReportMovieFrame()
{
    const iphone::MovieFrameState state = iphone::TakeMovieFrameState();
    if (state == iphone::kNoMovie)
        return;
    if (state == iphone::kMovieHidden || state == iphone::kMovieEnded)
    {
        std::printf("plovex: frame %d movie %s\n", s_Frame,
                    state == iphone::kMovieHidden ? "hidden" : "ended");
        return;
    }
    const MyEAGLSurface& surface = GetShellSurfaceState().surface;
    const int width = static_cast<int>(surface.width), height = static_cast<int>(surface.height);
    gGL.BindFramebufferOES(GL_FRAMEBUFFER_OES, gDefaultFBO);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL rows count from the bottom.
    const int places[3][2] = {{width / 2, height / 2}, {width / 2, height - 3}, {2, height / 2}};
    uint8_t pixels[3][4] = {};
    for (int i = 0; i < 3; ++i)
        glReadPixels(places[i][0], places[i][1], 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels[i]);
    std::printf("plovex: frame %d movie %d,%d,%d,%d top %d,%d,%d,%d left %d,%d,%d,%d\n", s_Frame,
                pixels[0][0], pixels[0][1], pixels[0][2], pixels[0][3], pixels[1][0], pixels[1][1],
                pixels[1][2], pixels[1][3], pixels[2][0], pixels[2][1], pixels[2][2], pixels[2][3]);
}

// Under --audio-loopback: the frame's share of the mix, rendered now, by its level and pitch.
void RenderFrameMix()
{
    AudioManager* audio = GetAudioManager();
    if (audio == nullptr || !audio->IsKitRunning())
        return;
    int rate = 0, channels = 0;
    audio->GetFMODSystem()->GetSoftwareFormat(&rate, &channels);
    static double s_LastSeconds = CurrentSeconds();
    static double s_Owed = 0.0; // output frames of earlier frames not rendered yet (a fraction of one)
    const double now = CurrentSeconds();
    s_Owed += (now - s_LastSeconds) * rate;
    s_LastSeconds = now;
    const int frames = static_cast<int>(s_Owed);
    s_Owed -= frames;
    if (frames <= 0 || channels <= 0)
        return;
    std::vector<float> mix(static_cast<size_t>(frames) * channels);
    if (audio->GetFMODSystem()->RenderLoopback(mix.data(), frames) != kAudioKitOK)
        return;
    double energy = 0.0;
    int crossings = 0;
    for (int i = 0; i < frames; ++i)
    {
        const float sample = mix[static_cast<size_t>(i) * channels];
        energy += double(sample) * sample;
        if (i > 0 && (sample >= 0.0f) != (mix[static_cast<size_t>(i - 1) * channels] >= 0.0f))
            ++crossings;
    }
    const double level = std::sqrt(energy / frames);
    const double pitch = level > 0.001 ? 0.5 * crossings * rate / frames : 0.0;
    std::printf("plovex: frame %d mix %.4f %.0f\n", s_Frame, level, pitch);
}

// After the first frame the start-up and the first level's load have run.
void ReportHooks()
{
    for (const std::string& entry : EmptyPlayerHookEntries())
        std::printf("plovex: empty hook %s\n", entry.c_str());
    std::printf("plovex: hooks checked\n");
    std::printf("plovex: texture upload queue %zu\n", Texture2D::GetQueuedUploadCount());
    const bool found = Quelt::gLoadBuiltinMaterialResource("Default-Diffuse.mat") != nullptr;
    std::printf("plovex: built-in material Default-Diffuse.mat %s\n", found ? "found" : "missing");
    std::fflush(stdout);
}

// The mix as the kit's output tap holds it: proof that the frame loop drives the audio manager.
void ReportAudio()
{
    AudioManager* audio = GetAudioManager();
    const bool running = audio != nullptr && audio->IsKitRunning();
    std::printf("plovex: audio kit %s\n", running ? "running" : "stopped");
    int channels = 0;
    double level = 0.0;
    if (running)
    {
        audio->GetFMODSystem()->GetChannelsPlaying(&channels);
        std::vector<float> samples(4096);
        // The mixer runs in real time on its own thread: let it mix the frames to be read from the state
        // the frame loop left (at most two seconds).
        auto clock = [audio]
        {
            unsigned high = 0, low = 0;
            audio->GetFMODSystem()->GetDSPClock(&high, &low);
            return (uint64_t(high) << 32) | low;
        };
        const uint64_t start = clock();
        if (s_Options.audioLoopback)
        {
            // Nothing mixes but the shell: render the frames to be read.
            int rate = 0, outputs = 0;
            audio->GetFMODSystem()->GetSoftwareFormat(&rate, &outputs);
            std::vector<float> rendered(samples.size() * static_cast<size_t>(std::max(outputs, 1)));
            audio->GetFMODSystem()->RenderLoopback(rendered.data(), static_cast<int>(samples.size()));
        }
        for (int wait = 0; wait < 200 && clock() < start + samples.size(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (audio->GetMasterGroup()->GetWaveData(samples.data(), int(samples.size()), 0) == 0)
        {
            for (float sample : samples)
                level += double(sample) * sample;
            level = std::sqrt(level / double(samples.size()));
        }
    }
    std::printf("plovex: audio channels playing %d\n", channels);
    std::printf("plovex: audio sources playing %d\n", audio != nullptr ? audio->GetSourceCount() : 0);
    std::printf("plovex: audio mix level %.4f\n", level);
    std::vector<Object*> sources;
    Object::FindObjectsOfType(ClassID(AudioSource), &sources);
    for (Object* object : sources)
    {
        AudioSource& source = static_cast<AudioSource&>(*object);
        AudioKitVector position, velocity;
        if (source.GetGameObjectPtr() != nullptr &&
            source.GetMainChannel().Get3DAttributes(&position, &velocity) == kAudioKitOK)
            std::printf("plovex: audio source %s velocity %.3f,%.3f,%.3f\n", source.GetGameObject().GetName(),
                        velocity.x, velocity.y, velocity.z);
    }
    std::fflush(stdout);
}

bool PlayerLoop()
{
    ++s_Frame;
    if (s_Options.drawLastFrameOnly)
        ShadeSurface(s_Frame >= s_Options.frames);
    if (s_Options.fixedDt || s_Recorder != nullptr)
        s_FixedTicks += kFixedFrameNanoseconds;
    bool keepRunning = s_Player.playerLoop == nullptr || s_Player.playerLoop();
    // The device's statistics hold the frame just drawn until the next frame begins.
    if (s_Options.reportDraws && device != nullptr)
        std::printf("plovex: frame %d draws %d\n", s_Frame, device->GetFrameStats().GetDrawStats().calls);
    if (s_Options.reportMovies)
        ReportMovieFrame();
    if (s_Options.audioLoopback)
        RenderFrameMix();
    if (s_Frame == 1 && s_Options.reportHooks)
        ReportHooks();
    if (keepRunning && s_Options.frames > 0 && s_Frame >= s_Options.frames)
    {
        if (InputManager* input = GetInputManager())
            input->QuitApplication();
        keepRunning = false;
    }
    if (!keepRunning && !s_Options.screenshot.empty())
        WriteScreenshot();
    if (!keepRunning && s_Options.reportAudio)
        ReportAudio();
    return keepRunning;
}
} // namespace

int main(int argc, char** argv)
{
    if (!ParseOptions(argc, argv, s_Options))
    {
        PrintUsage();
        return 2;
    }
    if (!s_Options.inputFile.empty() && !s_Recording.ReadFile(s_Options.inputFile))
        return 2;
    s_RecordingHasAcceleration = s_Recording.HasAcceleration();
    if (!s_Options.recordFile.empty())
    {
        s_RecordStream.open(s_Options.recordFile, std::ios::out | std::ios::trunc);
        if (!s_RecordStream)
        {
            std::fprintf(stderr, "plovex: cannot write the record file %s\n", s_Options.recordFile.c_str());
            return 2;
        }
        s_RecordStream << "# recorded by plovex: touches in view points, samples in g\n";
        s_Recorder = std::make_unique<InputRecorder>(s_RecordStream);
        SetShellInputRecorder(s_Recorder.get(), [] { return s_Frame + 1; });
    }
    QueltParseCommandLine(argc, argv);
    if (s_Options.audioLoopback)
        AudioManager::SetForcedOutput(kAudioKitOutputLoopback);

    InstallQueltPlayerEntryPoints();
    s_Player = GetShellPlayerEntryPoints();
    ShellPlayerEntryPoints wrapped = s_Player;
    wrapped.inputProcess = &InputProcess;
    wrapped.playerLoop = &PlayerLoop;
    wrapped.didAccelerate = &DidAccelerate;
    if (s_Recorder != nullptr)
    {
        wrapped.sendTouchesBegin = &RecordTouchesBegin;
        wrapped.sendTouchesMoved = &RecordTouchesMoved;
        wrapped.sendTouchesEnded = &RecordTouchesEnded;
        wrapped.sendTouchesCancelled = &RecordTouchesCancelled;
        wrapped.pause = &RecordPause;
        wrapped.setKeyState = &RecordKeyState;
    }
    SetShellPlayerEntryPoints(wrapped);
    // The shell calls the input step every frame, paused or not: a recorded focus change both pauses
    // and resumes there.
    s_Recording.SetFocusHandler(s_Player.pause);

    ShellConfig config;
    config.windowMode = s_Options.headless ? GLESWindow::kHeadless : GLESWindow::kAutomatic;
    config.viewWidth = s_Options.width;
    config.viewHeight = s_Options.height;
    config.title = "plovex";

    AppController::Options options;
    // The player makes the data folder the current directory: the bundle path must not depend on it.
    if (!s_Options.bundle.empty())
        options.bundlePath = std::filesystem::absolute(s_Options.bundle).lexically_normal().string();
    // A recorded run's clock steps like a replay's; only --fixed-dt also stops the frame timer's pacing.
    if (s_Options.fixedDt || s_Recorder != nullptr)
        SetSystemTickSource(&FixedTicks);
    if (s_Options.fixedDt)
    {
        options.clock.now = &FixedNow;
        options.clock.sleep = &NoSleep;
    }
    return RunApplicationShell(config, options);
}
