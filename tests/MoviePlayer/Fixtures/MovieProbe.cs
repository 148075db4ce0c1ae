using System;
using System.Collections;
using QueltEngine;

// The movie script of the movie check (tests/MoviePlayer): page records of movies-input.txt cue it (at
// known shell frames, so that the file's touches fall at known moments of a movie). The first cue plays
// a table of movies one after another, the second one that a touch stops and then the downloaded ones,
// and then the run ends. Each case logs what the game saw across its movie: frames run, game time, real
// time and the pause messages. The player reports each shell frame of a movie (plovex --report-movies)
// and the mix of every frame (--audio-loopback); the test compares those.
namespace QueltMoviePlayerTest
{
public class MovieProbe : MonoBehaviour
{
    static void Log(string text) { Debug.Log("movie: " + text); }

    int m_Paused;
    int m_Resumed;
    int m_TouchFrames;

    bool m_PlayWhenPaused;

    void OnApplicationPause(bool pause)
    {
        if (pause)
            m_Paused++;
        else
            m_Resumed++;
        // A movie asked for while one plays (the pause message comes from within PlayMovie) is ignored.
        if (pause && m_PlayWhenPaused)
            iPhoneUtils.PlayMovie("green.mp4", Color.black);
    }

    // Every touch of the input file falls while a movie covers the view: the game sees none.
    void Update()
    {
        if (Input.touchCount > 0)
            m_TouchFrames++;
    }

    delegate void Play();

    // Plays one case and logs, once the game runs again, what it saw.
    IEnumerator Case(string name, Play play)
    {
        int frame = Time.frameCount;
        float time = Time.time;
        float real = Time.realtimeSinceStartup;
        m_Paused = m_Resumed = 0;
        play();
        yield return null;
        Log(name + " frames=" + (Time.frameCount - frame) + " time still=" + (Time.time - time < 0.1f) +
            " real=" + (Time.realtimeSinceStartup - real).ToString("F2") + " pauses=" + m_Paused + "," + m_Resumed);
    }

    IEnumerator Table()
    {
        // The newer variant: the view from the first shell frame. Fitted whole (the default scaling), the
        // movie leaves bands of the background colour above and below it.
        m_PlayWhenPaused = true;
        yield return StartCoroutine(Case("bundle file", () => iPhoneUtils.PlayMovie("pattern.mp4", new Color(1, 0, 1, 1))));
        m_PlayWhenPaused = false;
        // Inside the bundle, not an absolute file; channels clamped.
        yield return StartCoroutine(Case("slash path", () => iPhoneUtils.PlayMovie("/Data/Raw/pattern.mp4",
            new Color(-1, 2, 2, 1), iPhoneMovieControlMode.NoControls, iPhoneMovieScalingMode.AspectFit)));
        // The other scalings: its own size (the background all round), filling the view, stretched to it.
        yield return StartCoroutine(Case("own size", () => iPhoneUtils.PlayMovie("pattern.mp4", new Color(1, 1, 0, 1),
            iPhoneMovieControlMode.Controls, iPhoneMovieScalingMode.None)));
        yield return StartCoroutine(Case("filled", () => iPhoneUtils.PlayMovie("pattern.mp4", new Color(1, 1, 0, 1),
            iPhoneMovieControlMode.Controls, iPhoneMovieScalingMode.AspectFill)));
        yield return StartCoroutine(Case("stretched", () => iPhoneUtils.PlayMovie("pattern.mp4", new Color(1, 1, 0, 1),
            iPhoneMovieControlMode.Controls, iPhoneMovieScalingMode.Fill)));
        // What does not play: each logs one line and the game goes on.
        yield return StartCoroutine(Case("missing", () => iPhoneUtils.PlayMovie("missing.mov", Color.white)));
        yield return StartCoroutine(Case("absolute", () => iPhoneUtils.PlayMovie("/etc/hostname", Color.white)));
        yield return StartCoroutine(Case("climbing", () => iPhoneUtils.PlayMovie("../../../etc/hostname", Color.white)));
        yield return StartCoroutine(Case("empty", () => iPhoneUtils.PlayMovie("", Color.white)));
        yield return StartCoroutine(Case("not a movie", () => iPhoneUtils.PlayMovie("notes.mov", Color.white)));
        // Damaged and cut short: they play up to the damage, then end with one line.
        yield return StartCoroutine(Case("damaged", () => iPhoneUtils.PlayMovie("damaged.mp4", Color.black)));
        yield return StartCoroutine(Case("truncated", () => iPhoneUtils.PlayMovie("truncated.mp4", Color.black)));

        // The older variant, picked by its setting: two movies in a row keep their gap.
        Environment.SetEnvironmentVariable("QUELT_MOVIE_PLAYER", "older");
        yield return StartCoroutine(Case("older first", () => iPhoneUtils.PlayMovie("pattern.mp4", new Color(1, 0, 1, 1))));
        yield return StartCoroutine(Case("older second", () => iPhoneUtils.PlayMovie("pattern.mp4", new Color(0, 1, 1, 1))));
        yield return StartCoroutine(Case("older missing", () => iPhoneUtils.PlayMovie("missing-older.mov", Color.white)));
        Environment.SetEnvironmentVariable("QUELT_MOVIE_PLAYER", null);
        Log("table done");
    }

    // The first cue.
    void OnMovieTable()
    {
        StartCoroutine(Table());
    }

    // The second cue: stopped by the file's second touch (its first comes too early).
    void OnMovieTouchToStop()
    {
        StartCoroutine(StopByTouch());
    }

    IEnumerator StopByTouch()
    {
        yield return StartCoroutine(Case("touch to stop", () => iPhoneUtils.PlayMovie("green.mp4", new Color(1, 1, 0, 1),
            iPhoneMovieControlMode.TouchToStop)));
        Log("game touches=" + m_TouchFrames);
        yield return StartCoroutine(Downloads());
        Log("end");
        Application.Quit();
    }

    // Through the web requests, shown from the request on; a failed download is the preload error. They
    // come last: a download lasts as many shell frames as the test's server takes to answer, which no
    // clock of the player's fixes, and every movie played before the input file's last touch must start
    // at the same frame in every run.
    IEnumerator Downloads()
    {
        string web = Environment.GetEnvironmentVariable("QUELT_WEB_BASE");
        string closed = Environment.GetEnvironmentVariable("QUELT_WEB_CLOSED");
        yield return StartCoroutine(Case("url", () => iPhoneUtils.PlayMovieURL(web + "/pattern.mp4", new Color(0, 1, 0, 1),
            iPhoneMovieControlMode.VolumeOnly)));
        yield return StartCoroutine(Case("url missing", () => iPhoneUtils.PlayMovieURL(web + "/missing.mp4", Color.white)));
        yield return StartCoroutine(Case("url closed", () => iPhoneUtils.PlayMovieURL(
            closed.Replace("http://", "http://alice:s3cret@") + "/pattern.mp4", Color.white)));
    }
}
}
