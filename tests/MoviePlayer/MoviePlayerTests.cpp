// plovex plays the bundle of tests/MoviePlayer/movies.json: its script (Fixtures/MovieProbe.cs) plays a
// table of movies made with the ffmpeg command from the bundle, one that a touch stops, then one from a
// URL this test serves. The player reports the pixels of every movie frame and the mix of every frame,
// rendered through the loopback device on the player's fixed clock.
#include "tests/Support/ClosedTcpPort.h"
#include "tests/Support/LoopbackWebServer.h"
#include "tests/Support/ProcessRun.h"
#include "tests/Support/TextSearch.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// The script quits once its last movie is done; the frame bound only ends a hang. The downloads come
// last and last as many frames as the test's server takes to answer, which on a loaded machine can be
// many (frames do not wait for the clock): the bound lies far beyond any answer.
constexpr int kFrames = 50000;

// The bytes of one of the bundle's movies, for the test's server to send.
std::vector<uint8_t> BundleMovie(const std::string& name)
{
    std::ifstream in(std::string(QUELT_MOVIE_BUNDLE) + "/Data/Raw/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Base(int port)
{
    return "http://127.0.0.1:" + std::to_string(port);
}

struct MoviePlayerRun
{
    ProcessResult result;
    std::string base;
    std::string closed;
};

const MoviePlayerRun& PlayedRun()
{
    static const MoviePlayerRun run = []
    {
        MoviePlayerRun played;
        LoopbackWebServer server({{"/pattern.mp4", BundleMovie("pattern.mp4")}});
        const ClosedTcpPort closed;
        played.base = Base(server.Port());
        played.closed = Base(closed.Port());
        played.result = RunRuntimeHost(QUELT_PLOVEX,
                                       {"--headless", "--fixed-dt", "--size", "96x144", "--frames",
                                        std::to_string(kFrames), "--bundle", QUELT_MOVIE_BUNDLE, "--input",
                                        QUELT_MOVIE_INPUT, "--report-movies", "--audio-loopback"},
                                       {"QUELT_WEB_BASE=" + played.base, "QUELT_WEB_CLOSED=" + played.closed,
                                        "no_proxy=*", "NO_PROXY=*"});
        return played;
    }();
    return run;
}

const ProcessResult& PlayedOnce()
{
    return PlayedRun().result;
}

// A pixel of the report by the one colour it is near ("?" for none): the movies' red, blue and green
// (the encoders' and the 16-bit surface's rounding aside) and the backgrounds.
std::string ColourName(const std::string& rgba)
{
    int r = -1, g = -1, b = -1;
    if (std::sscanf(rgba.c_str(), "%d,%d,%d", &r, &g, &b) != 3)
        return "?";
    struct Named
    {
        const char* name;
        int r, g, b;
    };
    const Named colours[] = {{"red", 255, 0, 0},      {"blue", 0, 0, 255},      {"green", 0, 128, 0},
                             {"lime", 0, 255, 0},     {"magenta", 255, 0, 255}, {"cyan", 0, 255, 255},
                             {"yellow", 255, 255, 0}, {"white", 255, 255, 255}, {"black", 0, 0, 0}};
    for (const Named& colour : colours)
        if (std::abs(r - colour.r) <= 12 && std::abs(g - colour.g) <= 12 && std::abs(b - colour.b) <= 12)
            return colour.name;
    return "?";
}

// The shell frames of the movies as plovex --report-movies gave them, runs of equal states folded: a
// shown movie's "centre/top/left" colours, "hidden" or "ended".
struct MovieRun
{
    std::string state;
    int first = 0;
    int count = 0;
};

std::vector<MovieRun> MovieRuns()
{
    std::vector<MovieRun> runs;
    for (const std::string& line : MarkedLines(PlayedOnce().output, "plovex: frame "))
    {
        const size_t space = line.find(" movie ");
        if (space == std::string::npos)
            continue;
        const int frame = std::stoi(line.substr(0, space));
        std::string state = line.substr(space + 7);
        char centre[32] = {}, top[32] = {}, left[32] = {};
        if (std::sscanf(state.c_str(), "%31s top %31s left %31s", centre, top, left) == 3)
            state = ColourName(centre) + "/" + ColourName(top) + "/" + ColourName(left);
        if (!runs.empty() && runs.back().state == state && runs.back().first + runs.back().count == frame)
            ++runs.back().count;
        else
            runs.push_back(MovieRun{state, frame, 1});
    }
    return runs;
}

// The mix of each frame (plovex --audio-loopback): its level and pitch.
struct FrameMix
{
    double level = 0.0;
    double pitch = 0.0;
};

std::vector<FrameMix> Mixes()
{
    std::vector<FrameMix> mixes;
    for (const std::string& line : MarkedLines(PlayedOnce().output, "plovex: frame "))
    {
        int frame = 0;
        FrameMix mix;
        if (std::sscanf(line.c_str(), "%d mix %lf %lf", &frame, &mix.level, &mix.pitch) != 3 || frame <= 0)
            continue;
        if (mixes.size() <= static_cast<size_t>(frame))
            mixes.resize(static_cast<size_t>(frame) + 1);
        mixes[static_cast<size_t>(frame)] = mix;
    }
    return mixes;
}

std::vector<std::string> ScriptLines()
{
    return MarkedLines(PlayedOnce().output, "movie: ");
}
} // namespace

TEST(MoviePlayer, PlaysEveryMovieToTheEnd)
{
    const ProcessResult& run = PlayedOnce();
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = ScriptLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "end"), lines.end()) << run.output;
    // Every touch of the input file fell under a movie.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "game touches=0"), lines.end()) << run.output;
}

// Movies pause the game (one frame runs across each, game time stands, the pause messages come) while
// the shell's frames show the movie's picture of their time (pattern.mp4: red for 0.5 s, 16 frames of
// 1/30 s from 0 on, then blue for 15) over the background colour where the scaling leaves room. Files
// must lie in the bundle; a missing one, one that is no movie or a failed download logs the preload error
// and ends at once. The older variant waits 0.85 s after the last movie; a touch stops a touch-to-stop
// movie only from 0.5 s on.
TEST(MoviePlayer, MoviesShowTheirPictureAtItsTimeWhileTheGamePauses)
{
    const std::string& output = PlayedOnce().output;
    std::vector<MovieRun> runs = MovieRuns();
    // The URL cases show their background alone while they download, for as long as that takes.
    runs.erase(std::remove_if(runs.begin(), runs.end(),
                              [](const MovieRun& run)
                              { return run.state == "white/white/white" || run.state == "lime/lime/lime"; }),
               runs.end());
    std::vector<std::string> states;
    for (const MovieRun& run : runs)
        states.push_back(run.state);
    const std::vector<std::string> expected = {
        // pattern.mp4 below Data/Raw, fitted whole: bands of the background above and below it (another
        // movie asked for meanwhile is ignored)
        "red/magenta/red",
        "blue/magenta/blue",
        "ended",
        "red/cyan/red",
        "blue/cyan/blue",
        "ended", // "/Data/Raw/pattern.mp4", its colour clamped
        "red/yellow/yellow",
        "blue/yellow/yellow",
        "ended", // at its own size: the background all round
        "red/red/red",
        "blue/blue/blue",
        "ended", // filling the view
        "red/red/red",
        "blue/blue/blue",
        "ended", // stretched to it
        "ended",
        "ended",
        "ended", // missing, "/etc/hostname", out of the bundle
        "ended", // no movie
        "green/black/green",
        "ended", // damaged
        "green/black/green",
        "ended", // cut short
        "hidden",
        "red/magenta/red",
        "blue/magenta/blue",
        "ended", // the older variant, after its gap
        "hidden",
        "red/cyan/red",
        "blue/cyan/blue",
        "ended", // and the next one
        "hidden",
        "ended", // a missing file in the older variant
        "green/yellow/green",
        "ended", // stopped by a touch
        "red/lime/red",
        "blue/lime/blue",
        "ended", // from the URL
        "ended",
        "ended", // a 404 and a closed port
    };
    ASSERT_EQ(states, expected) << output;
    // 1 s of pictures, the last (blue) ending at 1 s, the sound a little after it: the movie ends in the
    // 32nd frame. The clock's steps of 33333333 ns put the change to blue just after the 16th frame.
    for (size_t red : {0, 3, 6, 9, 12, 24, 28, 35})
    {
        EXPECT_EQ(runs[red].count, 16) << red << " " << runs[red].state;
        EXPECT_EQ(runs[red + 1].count, 15) << red << " " << runs[red + 1].state;
        EXPECT_EQ(runs[red + 2].first, runs[red + 1].first + 15) << red;
    }
    // From the end of the one before to the first frame shown: at least 0.85 s.
    for (size_t older : {24, 28})
    {
        const int gap = runs[older].first - runs[older - 2].first;
        EXPECT_GE(gap, 26) << runs[older].state;
        EXPECT_LE(gap, 27) << runs[older].state;
    }
    // Cued at frame 410: the touch ending at frame 419 (0.3 s in) is too early, the one at 434 stops it.
    EXPECT_EQ(runs[33].first, 411) << output;
    EXPECT_EQ(runs[34].first, 434) << output;
    EXPECT_EQ(Occurrences(output, "-> moviePlayBackCancelled()\n"), 1u) << output;
    EXPECT_EQ(Occurrences(output, "-> moviePreloadDidFinish()\n"), 3u) << output;
    EXPECT_EQ(Occurrences(output, "-> moviePlayBackDidFinish()\n"), 2u) << output;

    const std::vector<std::string> lines = ScriptLines();
    auto has = [&lines](const std::string& line)
    { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    for (const char* played : {"bundle file", "slash path", "own size", "filled", "stretched"})
        EXPECT_TRUE(has(std::string(played) + " frames=1 time still=True real=1.10 pauses=1,1")) << played;
    for (const char* played : {"damaged", "truncated"})
        EXPECT_TRUE(has(std::string(played) + " frames=1 time still=True real=0.67 pauses=1,1")) << played;
    EXPECT_TRUE(has("older first frames=1 time still=True real=1.90 pauses=1,1")) << output;
    EXPECT_TRUE(has("empty frames=1 time still=True real=0.03 pauses=0,0")) << output;
    EXPECT_TRUE(has("touch to stop frames=1 time still=True real=0.83 pauses=1,1")) << output;

    const MoviePlayerRun& served = PlayedRun();
    for (const std::string& error :
         {std::string("'missing.mov': no such file in the application bundle"),
          std::string("'/etc/hostname': no such file in the application bundle"),
          std::string("'../../../etc/hostname': no such file in the application bundle"),
          std::string("'missing-older.mov': no such file in the application bundle"),
          std::string("'notes.mov': no movie the player can read ("),
          "'" + served.base + "/missing.mp4': HTTP/1.1 404 Not Found",
          "'" + served.closed + "/pattern.mp4': Failed to connect"})
        EXPECT_EQ(Occurrences(output, "Could not play the movie " + error), 1u) << error << "\n" << output;
    // The URL's credentials are never shown.
    EXPECT_EQ(output.find("s3cret"), std::string::npos) << output;
}

// The movie's sound plays through the audio kit with its picture: pattern.mp4's tone (1000 Hz at half
// scale, heard at a quarter through the 2-D pan) while its red picture shows, silence with the blue one
// and between the movies (the game itself plays nothing). A frame's mix is the 1/30 s that follows its
// picture, so the last red frame's is the first silent one.
TEST(MoviePlayer, AMovieIsHeardWithItsPicture)
{
    const std::vector<MovieRun> runs = MovieRuns();
    const std::vector<FrameMix> mixes = Mixes();
    ASSERT_GT(runs.size(), 2u);
    ASSERT_GT(mixes.size(), static_cast<size_t>(runs[2].first));
    for (int frame = 1; frame < runs[0].first; ++frame)
        EXPECT_LT(mixes[frame].level, 0.001) << frame;
    for (const MovieRun& run : runs)
    {
        if (run.state.rfind("red/", 0) != 0 && run.state.rfind("blue/", 0) != 0)
            continue;
        const bool red = run.state.rfind("red/", 0) == 0;
        for (int frame = run.first; frame < run.first + run.count; ++frame)
        {
            SCOPED_TRACE(run.state + " frame " + std::to_string(frame));
            if (red && frame + 1 < run.first + run.count)
            {
                EXPECT_GT(mixes[frame].level, 0.2);
                EXPECT_LT(mixes[frame].level, 0.3);
                EXPECT_NEAR(mixes[frame].pitch, 1000.0, 40.0);
            }
            else
                EXPECT_LT(mixes[frame].level, 0.001);
        }
    }
    // The frame after each movie ended is silent: its channel went with it.
    for (const MovieRun& run : runs)
    {
        if (run.state == "ended" && static_cast<size_t>(run.first + 1) < mixes.size())
        {
            EXPECT_LT(mixes[run.first + 1].level, 0.001) << run.first;
        }
    }
}

// A damaged and a cut movie (green.mp4, 2 s, damaged or cut at 60 % of its bytes) play what they can
// and end early with exactly one line of the player's, none of the libraries', and the game resumes.
TEST(MoviePlayer, DamagedOrTruncatedMoviesEndWithOneLine)
{
    const std::string& output = PlayedOnce().output;
    EXPECT_EQ(Occurrences(output, "Could not play the movie 'damaged.mp4': its sound is damaged ("), 1u)
        << output;
    EXPECT_EQ(
        Occurrences(output, "Could not play the movie 'truncated.mp4': the file ends before the movie does"),
        1u)
        << output;
    EXPECT_EQ(Occurrences(output, "damaged.mp4"), 1u) << output;
    EXPECT_EQ(Occurrences(output, "truncated.mp4"), 1u) << output;
    for (const char* library : {"[h264", "[aac", "[mov,mp4", "[swscale", "[swr"})
        EXPECT_EQ(output.find(library), std::string::npos) << library << "\n" << output;
    // Both were heard while they played.
    const std::vector<MovieRun> runs = MovieRuns();
    const std::vector<FrameMix> mixes = Mixes();
    for (const MovieRun& run : runs)
    {
        if (run.state != "green/black/green")
            continue;
        EXPECT_LT(run.count, 60);
        EXPECT_GT(run.count, 5);
        for (int frame = run.first; frame < run.first + run.count; ++frame)
            EXPECT_NEAR(mixes[frame].pitch, 1000.0, 40.0) << frame;
    }
}
