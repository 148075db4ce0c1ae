#include "PlatformDependent/iPhonePlayer/iPhoneVideo.h"

#include "Platform/Web/WebTransfer.h"
#include "PlatformDependent/iPhonePlayer/InputEntryPoints.h"
#include "Runtime/Camera/RenderTexture.h"
#include "Runtime/Camera/ScreenManager.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace
{
constexpr double kDefaultMovieSeconds = 2.0;
constexpr double kOlderVariantGap = 0.75;
constexpr double kOlderVariantExtraDelay = 0.1;
constexpr double kCancelTouchGuard = 0.5;
constexpr const char* kErrorSource = "PlatformDependent/iPhonePlayer/iPhoneVideo";
constexpr int kErrorLine = 195;

// Indexed by the script's control value: the older variant's control mode, the newer's control style,
// and whether a touch stops the movie. The scaling value maps to itself (0 none .. 3 fill).
constexpr int kOlderControlModes[4] = {0, 1, 2, 2};
constexpr int kNewerControlStyles[4] = {2, 1, 0, 0};
constexpr bool kCancelOnTouch[4] = {false, false, true, false};

double MovieNow()
{
    return GetTimeSinceStartup();
}

// The movie's length setting: a number of seconds above 0 (at most an hour), else the default.
double MovieLength()
{
    const char* text = std::getenv("QUELT_MOVIE_SECONDS");
    if (text == nullptr || *text == '\0')
        return kDefaultMovieSeconds;
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    if (*end != '\0' || !(seconds > 0.0) || seconds > 3600.0)
        return kDefaultMovieSeconds;
    return seconds;
}

bool OlderVariantChosen()
{
    const char* text = std::getenv("QUELT_MOVIE_PLAYER");
    return text != nullptr && std::strcmp(text, "older") == 0;
}

// The media player of this edition: no decoder. It "preloads" its movie (finds the file, or fetches the
// URL), then plays it: its background colour for the set length.
class MediaPlayer
{
public:
    MediaPlayer(const std::string& location, bool isURL, const std::string& shownName)
        : m_ShownName(shownName), m_Length(MovieLength())
    {
        if (isURL)
        {
            m_Request = WWW::Create(location.c_str(), nullptr, -1, WWW::Headers());
            if (m_Request != nullptr)
                m_Request->Retain();
            else
                Fail("the request could not be made");
        }
        else
        {
            std::error_code error;
            if (location.empty() || !std::filesystem::is_regular_file(location, error))
                Fail("no such file in the application bundle");
            else
                m_Preloaded = true;
        }
    }
    ~MediaPlayer() { DropRequest(); }
    MediaPlayer(const MediaPlayer&) = delete;
    MediaPlayer& operator=(const MediaPlayer&) = delete;

    ColorRGBAf backgroundColor;
    int controlMode = 0;
    int scalingMode = 1;

    // Moves the preload on; true once it has finished (then Error() tells whether it failed).
    bool PollPreload()
    {
        if (m_Request != nullptr)
        {
            // The frame loop's web step does not run while the player is paused.
            PerformWebTransfers();
            if (!m_Request->IsDone())
                return false;
            if (const char* error = m_Request->GetError())
                Fail(error);
            else
                m_Preloaded = true;
            DropRequest();
        }
        return true;
    }
    const std::string& Error() const { return m_Error; }

    void Play(double now)
    {
        m_Playing = true;
        m_End = now + m_Length;
    }
    bool IsPlaying() const { return m_Playing; }
    bool ReachedEnd(double now) const { return m_Playing && now >= m_End; }

private:
    void Fail(const std::string& reason)
    {
        m_Error = "Could not play the movie '" + m_ShownName + "': " + reason;
        m_Preloaded = false;
    }
    void DropRequest()
    {
        if (m_Request != nullptr)
            m_Request->Release();
        m_Request = nullptr;
    }

    std::string m_ShownName;
    double m_Length;
    WWW* m_Request = nullptr; // one reference while fetching
    bool m_Preloaded = false;
    std::string m_Error;
    bool m_Playing = false;
    double m_End = 0.0;
};

// One movie from its request to its end, in either variant; not reused.
struct MovieContext
{
    enum Stage
    {
        kWaitingForGap, // the older variant's delay after the last movie
        kPreloading,
        kPlaying
    };

    bool newer = true;
    std::string location;
    bool isURL = false;
    std::string shownName;
    ColorRGBAf background;
    int controlMode = 0;
    int scalingMode = 1;
    bool cancelOnTouch = false;

    Stage stage = kWaitingForGap;
    double startAt = 0.0;
    std::unique_ptr<MediaPlayer> player;
    bool viewShown = false; // the newer variant's controller view, the older's playing player
    bool cancelViewInstalled = false;
    float cancelViewStart = 0.0f;
    bool stopRequested = false;
};

bool s_IsPlaying = false;
double s_LastMovieFinishTime = 0.0;
std::unique_ptr<MovieContext> s_Movie;
iphone::MovieFrameState s_FrameState = iphone::kNoMovie;

void NoteFrameState(iphone::MovieFrameState state)
{
    if (state > s_FrameState)
        s_FrameState = state;
}

void CoverTouches(const PlatformTouchSet& touches, bool ended);

void InstallCancelView(MovieContext& movie)
{
    movie.cancelViewInstalled = true;
    movie.cancelViewStart = static_cast<float>(MovieNow());
}

void ShowView(MovieContext& movie)
{
    movie.viewShown = true;
    QueltSetTouchCover(&CoverTouches);
}

void Finish()
{
    if (s_Movie == nullptr)
        return;
    QueltSetTouchCover(nullptr);
    s_Movie.reset();
    SetPlayerPause(kPlayerRunning);
    s_LastMovieFinishTime = MovieNow();
    s_IsPlaying = false;
    NoteFrameState(iphone::kMovieEnded);
}

void ReportPreloadError(const std::string& error)
{
    DebugStringToFile(error, 0, kErrorSource, kErrorLine, kLogModeError);
}

// Creates the media player and, in the newer variant, places its view over the window at once.
void Starting(MovieContext& movie)
{
    movie.player = std::make_unique<MediaPlayer>(movie.location, movie.isURL, movie.shownName);
    movie.player->backgroundColor = movie.background;
    if (movie.newer)
    {
        movie.player->controlMode = 1;
        movie.player->controlMode = kNewerControlStyles[movie.controlMode];
    }
    else
        movie.player->controlMode = kOlderControlModes[movie.controlMode];
    movie.player->scalingMode = movie.scalingMode;
    movie.stage = MovieContext::kPreloading;
    if (movie.newer)
    {
        ShowView(movie);
        if (movie.cancelOnTouch)
            InstallCancelView(movie);
    }
}

// Answers false once the movie has finished.
bool PollPreload(MovieContext& movie)
{
    if (!movie.player->PollPreload())
        return true;
    const std::string error = movie.player->Error();
    if (!movie.newer)
        printf_console("-> moviePreloadDidFinish()\n");
    if (!error.empty())
    {
        // The newer variant's own player reports its failure too, rather than ending silently.
        ReportPreloadError(error);
        Finish();
        return false;
    }
    movie.player->Play(MovieNow());
    movie.stage = MovieContext::kPlaying;
    if (!movie.newer)
    {
        ShowView(movie);
        if (movie.cancelOnTouch)
            InstallCancelView(movie);
    }
    return true;
}

void PlaybackFinished()
{
    if (!s_Movie->newer)
        printf_console("-> moviePlayBackDidFinish()\n");
    Finish();
}

// The cancel view's touch: ignored in its first half second.
void CoverTouches(const PlatformTouchSet&, bool ended)
{
    if (!ended || s_Movie == nullptr || !s_Movie->cancelViewInstalled)
        return;
    if (static_cast<float>(MovieNow()) - s_Movie->cancelViewStart < kCancelTouchGuard)
        return;
    printf_console("-> moviePlayBackCancelled()\n");
    s_Movie->cancelViewInstalled = false;
    // Stopping the player: its finished notification follows in the next step.
    s_Movie->stopRequested = true;
}

void DrawBackground(const ColorRGBAf& color)
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (device == nullptr || screen == nullptr)
        return;
    RenderTexture::SetActive(nullptr);
    device->SetScissor(false);
    device->SetViewport(0, 0, screen->GetWidth(), screen->GetHeight());
    const float clear[4] = {color.r, color.g, color.b, color.a};
    device->Clear(kGfxClearAll, clear, 1.0f, 0);
    device->PresentFrame();
}

std::string MovieLocation(const std::string& path, bool isURL)
{
    if (isURL)
        return path;
    namespace fs = std::filesystem;
    // Relative paths below Data/Raw; a leading "/" still inside the bundle; never out of it.
    const fs::path bundle = fs::path(gApplicationContentsFolderPath).lexically_normal();
    const fs::path relative = path[0] == '/' ? fs::path(path.substr(1)) : fs::path("Data/Raw") / path;
    const fs::path inside = relative.lexically_normal();
    if (inside.empty() || inside.is_absolute() || *inside.begin() == "..")
        return std::string();
    return (bundle / inside).string();
}
} // namespace

void PlayMovie(const std::string& path, const ColorRGBA32& background, unsigned controlMode,
               unsigned scalingMode, bool isURL)
{
    if (s_IsPlaying || path.empty())
        return;
    auto movie = std::make_unique<MovieContext>();
    movie->newer = !OlderVariantChosen();
    movie->isURL = isURL;
    movie->location = MovieLocation(path, isURL);
    std::string user, password;
    movie->shownName = isURL ? SplitUrlCredentials(path, &user, &password) : path;
    movie->background = background;
    movie->controlMode = controlMode < 4 ? static_cast<int>(controlMode) : 0;
    movie->scalingMode = scalingMode < 4 ? static_cast<int>(scalingMode) : 1;
    movie->cancelOnTouch = kCancelOnTouch[movie->controlMode];

    s_IsPlaying = true;
    MovieContext& started = *movie;
    s_Movie = std::move(movie);
    // Scripts hear the pause now; one that plays another movie from there is ignored.
    SetPlayerPause(kPlayerPausedInBackground);
    if (s_Movie.get() != &started)
        return;
    if (started.newer)
        Starting(started);
    else
    {
        const double gap = static_cast<float>(MovieNow()) - s_LastMovieFinishTime;
        started.startAt = gap < kOlderVariantGap
                              ? MovieNow() + kOlderVariantGap - gap + kOlderVariantExtraDelay
                              : MovieNow();
    }
}

namespace iphone
{
bool IsMoviePlaying()
{
    return s_IsPlaying;
}

double GetLastMovieFinishTime()
{
    return s_LastMovieFinishTime;
}

void MovieHostFrame()
{
    if (s_Movie == nullptr)
        return;
    // A focus change may have resumed the player under the movie.
    if (GetPlayerPause() == kPlayerRunning)
        SetPlayerPause(kPlayerPausedInBackground);
    MovieContext& movie = *s_Movie;
    const double now = MovieNow();
    if (movie.stage == MovieContext::kWaitingForGap)
    {
        if (now < movie.startAt)
        {
            NoteFrameState(kMovieHidden);
            return;
        }
        Starting(movie);
    }
    if (movie.stage == MovieContext::kPreloading && !PollPreload(movie))
        return;
    if (movie.stopRequested || movie.player->ReachedEnd(now))
    {
        PlaybackFinished();
        return;
    }
    if (movie.viewShown)
    {
        DrawBackground(movie.background);
        NoteFrameState(kMovieShown);
    }
    else
        NoteFrameState(kMovieHidden);
}

void DropMovieAtShutdown()
{
    QueltSetTouchCover(nullptr);
    s_Movie.reset();
    s_IsPlaying = false;
}

MovieFrameState TakeMovieFrameState()
{
    const MovieFrameState state = s_FrameState;
    s_FrameState = s_IsPlaying ? kMovieHidden : kNoMovie;
    return state;
}
} // namespace iphone
