using System;
using System.Collections;
using QueltEngine;

// The scripts of the level-loading check (tests/ScriptedPlayer/levels.json). The loader survives the
// load of level 1 and waits for it in its Start coroutine; a second coroutine yields the same
// operation; Doomed stays behind in the first level; Arrival is level 1's own script.
namespace QueltScriptedPlayerTest
{
public class LevelLoader : MonoBehaviour
{
    AsyncOperation m_Operation;
    bool m_SecondStarted;
    WeakReference[] m_Old;

    static void Log(string text) { Debug.Log("loader: " + text); }

    static string Thousandths(float value) { return ((int)Math.Round(value * 1000.0)).ToString() + "m"; }

    void Awake()
    {
        DontDestroyOnLoad(gameObject);
    }

    IEnumerator Start()
    {
        // Levels that are not in the build: logged by the engine, null for the asynchronous forms.
        Application.LoadLevel("nowhere");
        Log("missing async by index is null=" + (Application.LoadLevelAsync(9) == null));
        Log("missing additive by name is null=" + (Application.LoadLevelAdditiveAsync("nowhere") == null));

        // Garbage that only a full collection frees: promoted out of the nursery while still
        // referenced, then dropped. The level load's collections free it.
        m_Old = MakeOldGarbage();
        // An open on-screen keyboard: the level load closes it, its text kept.
        iPhoneKeyboard keyboard = iPhoneKeyboard.Open("kept");
        m_Operation = Application.LoadLevelAsync(1);
        Log("requested isDone=" + m_Operation.isDone);
        yield return m_Operation;
        Log("resumed isDone=" + m_Operation.isDone + " progress=" + Thousandths(m_Operation.progress) +
            " arrivals=" + Arrival.awakes);
        Log("old garbage alive=" + Alive(m_Old) + " of " + m_Old.Length);
        Log("keyboard after load active=" + keyboard.active + " done=" + keyboard.done + " text=" + keyboard.text);

        // The synchronous additive form by name: done in the next frame.
        Application.LoadLevelAdditive("level1");
        yield return null;
        yield return null;
        Log("after additive arrivals=" + Arrival.awakes);
        // Done: however long the loading took, the run ends here rather than at its frame bound.
        Application.Quit();
    }

    static WeakReference[] MakeOldGarbage()
    {
        object[] strong = new object[64];
        WeakReference[] weak = new WeakReference[strong.Length];
        for (int i = 0; i < strong.Length; ++i)
        {
            strong[i] = new int[16];
            weak[i] = new WeakReference(strong[i]);
        }
        GC.Collect(0);
        return weak;
    }

    static int Alive(WeakReference[] references)
    {
        int alive = 0;
        foreach (WeakReference reference in references)
            if (reference.IsAlive)
                alive++;
        return alive;
    }

    void Update()
    {
        // Headless frames are far quicker than the loading thread, which polls: while the load runs,
        // each frame lasts a while, so that a fixed frame count leaves the load seconds of time.
        if (m_Operation != null && !m_Operation.isDone)
            System.Threading.Thread.Sleep(10);
        // Start has yielded the operation by now: this second wait is refused and goes on next frame.
        if (m_Operation != null && !m_SecondStarted)
        {
            m_SecondStarted = true;
            StartCoroutine(SecondWaiter());
        }
    }

    IEnumerator SecondWaiter()
    {
        yield return m_Operation;
        Log("second waiter resumed");
    }

    void OnLevelWasLoaded(int level) { Log("OnLevelWasLoaded " + level); }

    void OnDestroy() { Log("OnDestroy"); }
}

public class Doomed : MonoBehaviour
{
    void OnDestroy() { Debug.Log("loader: doomed OnDestroy"); }
}

public class Arrival : MonoBehaviour
{
    public static int awakes;

    void Awake()
    {
        awakes++;
        Debug.Log("loader: arrival Awake " + awakes);
    }
}
}
