#include "PlatformDependent/iPhonePlayer/iPhoneVideo.h"

#include "Platform/Movie/MovieDecoder.h"
#include "Platform/Web/WebTransfer.h"
#include "PlatformDependent/iPhonePlayer/InputEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/MovieSound.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderTexture.h"
#include "Runtime/Camera/ScreenManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/CombinerGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace
{
constexpr double kOlderVariantGap = 0.75;
constexpr double kOlderVariantExtraDelay = 0.1;
constexpr double kCancelTouchGuard = 0.5;
constexpr const char* kErrorSource = "PlatformDependent/iPhonePlayer/iPhoneVideo";
constexpr int kErrorLine = 195;
// Texture combiner words of a stage that shows its texture's colour and alpha (CombinerGLES.h).
constexpr unsigned kReplaceWithTextureColor = 0x01010000;
constexpr unsigned kReplaceWithTextureAlpha = 0x01050004;

// Indexed by the script's control value: the older variant's control mode, the newer's control style,
// and whether a touch stops the movie. The scaling value maps to itself (0 none .. 3 fill).
constexpr int kOlderControlModes[4] = {0, 1, 2, 2};
constexpr int kNewerControlStyles[4] = {2, 1, 0, 0};
constexpr bool kCancelOnTouch[4] = {false, false, true, false};
enum ScalingMode
{
    kScalingNone = 0,
    kScalingAspectFit = 1,
    kScalingAspectFill = 2,
    kScalingFill = 3
};

double MovieNow()
{
    return GetTimeSinceStartup();
}

bool OlderVariantChosen()
{
    const char* text = std::getenv("QUELT_MOVIE_PLAYER");
    return text != nullptr && std::strcmp(text, "older") == 0;
}

int PowerOfTwoAtLeast(int value, int limit)
{
    int size = 1;
    while (size < value && size < limit)
        size *= 2;
    return size;
}

// The media player of this edition over the movie kit. It "preloads" its movie (opens the file, or
// fetches the URL and opens its bytes), then plays it on the player's clock: each shell frame moves the
// picture and the sound on to the time since Play, and the movie ends with its last frame and sample,
// or at the first damage met (Error then says what).
class MediaPlayer
{
public:
    MediaPlayer(const std::string& location, bool isURL, const std::string& shownName)
        : m_ShownName(shownName)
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
                Opened(MovieDecoder::OpenFile(location, MovieFormat(), &m_Reason));
        }
    }
    ~MediaPlayer()
    {
        // The clip refers to the decoder: it goes first.
        m_Sound.reset();
        DropRequest();
        if (m_Texture.m_ID != 0 && device != nullptr)
            device->DeleteTexture(m_Texture);
    }
    MediaPlayer(const MediaPlayer&) = delete;
    MediaPlayer& operator=(const MediaPlayer&) = delete;

    ColorRGBAf backgroundColor;
    int controlMode = 0;
    int scalingMode = kScalingAspectFit;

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
            {
                std::vector<uint8_t> bytes(m_Request->GetData(), m_Request->GetData() + m_Request->GetSize());
                Opened(MovieDecoder::OpenBytes(std::move(bytes), MovieFormat(), &m_Reason));
            }
            DropRequest();
        }
        return true;
    }
    const std::string& Error() const { return m_Error; }

    void Play(double now)
    {
        m_Playing = true;
        m_Start = now;
        if (m_Decoder == nullptr)
            return;
        if (m_Decoder->HasSound())
        {
            m_Sound = std::make_unique<MovieSound>();
            if (!m_Sound->Start(*m_Decoder))
            {
                m_Sound.reset();
                m_Decoder->IgnoreSound();
            }
        }
        if (m_Decoder->HasPicture() && device != nullptr)
        {
            // Converted straight to a power-of-two texture, which the quad stretches back.
            const int limit = std::min(gGraphicsCaps.maxTextureSize, 1024);
            m_TextureWidth = PowerOfTwoAtLeast(m_Decoder->GetWidth(), limit);
            m_TextureHeight = PowerOfTwoAtLeast(m_Decoder->GetHeight(), limit);
            m_Decoder->SetPictureSize(m_TextureWidth, m_TextureHeight);
        }
        Advance(now);
    }
    bool IsPlaying() const { return m_Playing; }

    // Moves the movie on to `now`; false once it has ended (Error() set when damage ended it).
    bool Advance(double now)
    {
        if (m_Decoder == nullptr)
            return false;
        // The picture keeps to the sound: while the kit is not taking it, the movie's time stands.
        const double seconds = m_Sound != nullptr ? m_Sound->MovieTime(now - m_Start) : now - m_Start;
        if (m_Decoder->AdvancePicture(seconds))
            Upload();
        if (m_Sound != nullptr)
            m_Sound->Feed(*m_Decoder, seconds);
        if (!m_Decoder->GetError().empty())
        {
            m_Reason = m_Decoder->GetError();
            Fail(m_Reason);
            return false;
        }
        return !m_Decoder->IsAtEnd(seconds);
    }

    // The view: the background colour, and over it the picture in the rectangle the scaling gives.
    void Draw() const
    {
        ScreenManager* screen = GetScreenManagerPtr();
        if (device == nullptr || screen == nullptr)
            return;
        RenderTexture::SetActive(nullptr);
        device->SetScissor(false);
        const int width = screen->GetWidth(), height = screen->GetHeight();
        device->SetViewport(0, 0, width, height);
        const float clear[4] = {backgroundColor.r, backgroundColor.g, backgroundColor.b, backgroundColor.a};
        device->Clear(kGfxClearAll, clear, 1.0f, 0);
        if (m_HasPicture && width > 0 && height > 0)
            DrawPicture(static_cast<float>(width), static_cast<float>(height));
        device->PresentFrame();
    }

private:
    static MovieSoundFormat MovieFormat()
    {
        MovieSoundFormat format;
        format.frequency = AudioClip::kMovieFrequency;
        format.channels = AudioClip::kMovieChannels;
        return format;
    }

    void Opened(std::unique_ptr<MovieDecoder> decoder)
    {
        m_Decoder = std::move(decoder);
        if (m_Decoder == nullptr)
            Fail(m_Reason);
    }

    void Fail(const std::string& reason)
    {
        if (m_Error.empty())
            m_Error = "Could not play the movie '" + m_ShownName + "': " + reason;
    }

    void DropRequest()
    {
        if (m_Request != nullptr)
            m_Request->Release();
        m_Request = nullptr;
    }

    void Upload()
    {
        const uint8_t* picture = m_Decoder->GetPicture();
        if (device == nullptr || picture == nullptr)
            return;
        if (m_Texture.m_ID == 0)
        {
            m_Texture = device->CreateTextureID();
            device->UploadTexture2D(m_Texture, kTexDim2D, picture, m_TextureWidth, m_TextureHeight,
                                    kTexFormatRGBA32, 1, true, 0, 0);
            device->SetTextureParams(m_Texture, kTexDim2D, kTexFilterBilinear, kTexWrapClamp, 1, false);
        }
        else
            device->UploadTextureSubData2D(m_Texture, picture, 0, 0, 0, m_TextureWidth, m_TextureHeight,
                                           kTexFormatRGBA32);
        m_HasPicture = true;
    }

    // The movie's rectangle in view pixels (origin bottom left), centred.
    Rectf PictureRect(float viewWidth, float viewHeight) const
    {
        const float movieWidth = static_cast<float>(m_Decoder->GetDisplayWidth());
        const float movieHeight = static_cast<float>(m_Decoder->GetHeight());
        float width = viewWidth, height = viewHeight;
        if (scalingMode == kScalingNone)
            width = movieWidth, height = movieHeight;
        else if (scalingMode == kScalingAspectFit || scalingMode == kScalingAspectFill)
        {
            const float across = viewWidth / movieWidth, down = viewHeight / movieHeight;
            const float scale =
                scalingMode == kScalingAspectFit ? std::min(across, down) : std::max(across, down);
            width = movieWidth * scale, height = movieHeight * scale;
        }
        return Rectf((viewWidth - width) * 0.5f, (viewHeight - height) * 0.5f, width, height);
    }

    void DrawPicture(float viewWidth, float viewHeight) const
    {
        const Rectf rect = PictureRect(viewWidth, viewHeight);
        DeviceMVPMatricesState savedMatrices;
        LoadFullScreenOrthoMatrix(*device, -1.0f, 100.0f, true);
        device->SetBlendState(device->CreateBlendState(GfxBlendState()), 0.0f);
        GfxDepthState depth;
        depth.depthWrite = false;
        depth.depthFunc = kFuncDisabled;
        device->SetDepthState(device->CreateDepthState(depth));
        GfxRasterState raster;
        raster.cullMode = kCullOff;
        device->SetRasterState(device->CreateRasterState(raster));
        device->SetFFLighting(false, false, kColorMatDisabled);
        device->DisableFog();
        for (int unit = 1; unit < gGraphicsCaps.maxTexUnits; ++unit)
            device->ClearTexture(unit);
        device->SetTexture(0, m_Texture, kTexDim2D);
        device->SetTextureTransform(0, kTexDim2D, kTexGenDisabled, true, Matrix4x4f::identity.GetPtr());
        TextureUnitStateGLES& unit = device->GetDeviceState().textures[0];
        ApplyCombinerGLES(unit.currentCombColor, unit.currentCombAlpha, kReplaceWithTextureColor,
                          kReplaceWithTextureAlpha);

        // The picture's first row is its top.
        const float left = rect.x / viewWidth, right = (rect.x + rect.width) / viewWidth;
        const float bottom = rect.y / viewHeight, top = (rect.y + rect.height) / viewHeight;
        device->ImmediateBegin(kPrimitiveQuads);
        device->ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
        device->ImmediateTexCoordAll(0.0f, 1.0f, 0.0f);
        device->ImmediateVertex(left, bottom, 0.1f);
        device->ImmediateTexCoordAll(0.0f, 0.0f, 0.0f);
        device->ImmediateVertex(left, top, 0.1f);
        device->ImmediateTexCoordAll(1.0f, 0.0f, 0.0f);
        device->ImmediateVertex(right, top, 0.1f);
        device->ImmediateTexCoordAll(1.0f, 1.0f, 0.0f);
        device->ImmediateVertex(right, bottom, 0.1f);
        device->ImmediateEnd();
    }

    std::string m_ShownName;
    WWW* m_Request = nullptr; // one reference while fetching
    std::unique_ptr<MovieDecoder> m_Decoder;
    std::unique_ptr<MovieSound> m_Sound;
    std::string m_Reason;
    std::string m_Error;
    bool m_Playing = false;
    double m_Start = 0.0;
    TextureID m_Texture;
    int m_TextureWidth = 0, m_TextureHeight = 0;
    bool m_HasPicture = false;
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
    if (movie.stopRequested)
    {
        PlaybackFinished();
        return;
    }
    if (movie.player->IsPlaying() && !movie.player->Advance(now))
    {
        // Damage met while playing ends the movie as its end does, with the one line that says what.
        if (!movie.player->Error().empty())
            QUELT_LOG(movie.player->Error(), kErrorSource, kLogModeError);
        PlaybackFinished();
        return;
    }
    if (movie.viewShown)
    {
        movie.player->Draw();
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
