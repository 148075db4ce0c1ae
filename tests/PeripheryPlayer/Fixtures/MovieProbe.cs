using System;
using System.Collections;
using QueltEngine;

// The movie script of the periphery check: page records of periphery-input.txt cue it (at known shell
// frames, so that the file's touches fall at known moments of a movie). The first cue plays a table of
// movies one after another, the second one that a touch stops. Each case logs what the game saw
// across its movie: frames run, game time, real time and the pause messages. The player reports each
// shell frame of a movie (plovex --report-movies) and the test compares those.
namespace QueltPeripheryPlayerTest
{
public class MovieProbe : MonoBehaviour
{
    static void Log(string text) { Debug.Log("movie: " + text); }

    int m_Paused;
    int m_Resumed;

    bool m_PlayWhenPaused;

    void OnApplicationPause(bool pause)
    {
        if (pause)
            m_Paused++;
        else
            m_Resumed++;
        // A movie asked for while one plays (the pause message comes from within PlayMovie) is ignored.
        if (pause && m_PlayWhenPaused)
            iPhoneUtils.PlayMovie("intro.mov", Color.black);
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
            " real=" + (Time.realtimeSinceStartup - real).ToString("F1") + " pauses=" + m_Paused + "," + m_Resumed);
    }

    IEnumerator Table()
    {
        string web = Environment.GetEnvironmentVariable("QUELT_WEB_BASE");
        string closed = Environment.GetEnvironmentVariable("QUELT_WEB_CLOSED");
        // The newer variant: the colour from the first shell frame, for the set length (1 s here).
        m_PlayWhenPaused = true;
        yield return StartCoroutine(Case("bundle file", () => iPhoneUtils.PlayMovie("intro.mov", new Color(1, 0, 1, 1))));
        m_PlayWhenPaused = false;
        // Inside the bundle, not an absolute file; channels clamped.
        yield return StartCoroutine(Case("slash path", () => iPhoneUtils.PlayMovie("/Data/Raw/intro.mov",
            new Color(2, -1, 0, 1), iPhoneMovieControlMode.NoControls, iPhoneMovieScalingMode.Fill)));
        yield return StartCoroutine(Case("missing", () => iPhoneUtils.PlayMovie("missing.mov", Color.white)));
        yield return StartCoroutine(Case("absolute", () => iPhoneUtils.PlayMovie("/etc/hostname", Color.white)));
        yield return StartCoroutine(Case("climbing", () => iPhoneUtils.PlayMovie("../../../etc/hostname", Color.white)));
        yield return StartCoroutine(Case("empty", () => iPhoneUtils.PlayMovie("", Color.white)));
        // Through the web requests; a failed download is the preload error.
        yield return StartCoroutine(Case("url", () => iPhoneUtils.PlayMovieURL(web + "/latin1", new Color(0, 0, 1, 1),
            iPhoneMovieControlMode.VolumeOnly)));
        yield return StartCoroutine(Case("url missing", () => iPhoneUtils.PlayMovieURL(web + "/missing", Color.white)));
        yield return StartCoroutine(Case("url closed", () => iPhoneUtils.PlayMovieURL(
            closed.Replace("http://", "http://alice:s3cret@") + "/movie.mov", Color.white)));

        // The older variant, picked by its setting: two movies in a row keep their gap.
        Environment.SetEnvironmentVariable("QUELT_MOVIE_PLAYER", "older");
        yield return StartCoroutine(Case("older first", () => iPhoneUtils.PlayMovie("intro.mov", new Color(0, 1, 0, 1))));
        yield return StartCoroutine(Case("older second", () => iPhoneUtils.PlayMovie("intro.mov", new Color(0, 1, 1, 1))));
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
        yield return StartCoroutine(Case("touch to stop", () => iPhoneUtils.PlayMovie("intro.mov", new Color(1, 1, 0, 1),
            iPhoneMovieControlMode.TouchToStop)));
        Log("end");
        ProbeEnd.Finish();
    }
}
}
