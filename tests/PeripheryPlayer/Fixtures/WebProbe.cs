using System;
using System.Collections;
using System.Globalization;
using System.Text;
using System.Threading;
using QueltEngine;

// The script of the web-request check (tests/WebPlayer/web.json): it fetches from the test server whose
// base URLs the environment gives, one request after another from a coroutine, logs what each one
// gave, and quits the player. Update bounds the run: it gives up after kMaxSeconds of real time.
namespace QueltPeripheryPlayerTest
{
public class WebProbe : MonoBehaviour
{
    const float kMaxSeconds = 120.0f;

    static void Log(string text) { Debug.Log("web: " + text); }

    // Non-ASCII characters as \uXXXX, so that the log compares as plain text.
    static string Plain(string text)
    {
        if (text == null)
            return "null";
        StringBuilder result = new StringBuilder();
        foreach (char c in text)
        {
            if (c < 32 || c > 126)
                result.Append("\\u" + ((int)c).ToString("x4"));
            else
                result.Append(c);
        }
        return result.ToString();
    }

    static string Header(WWW www, string name)
    {
        string value;
        return www.responseHeaders.TryGetValue(name, out value) ? value : "missing";
    }

    System.Diagnostics.Stopwatch m_Clock = System.Diagnostics.Stopwatch.StartNew();
    string m_Base;
    string m_Other;
    string m_Closed;
    string m_Secure;

    void Update()
    {
        // Wall-clock time: under a fixed step the engine's clocks run ahead of it.
        if (m_Clock.Elapsed.TotalSeconds >= kMaxSeconds)
        {
            Log("gave up at frame " + Time.frameCount);
            Application.Quit();
        }
    }

    // Yields the request and logs its end: done, error, text.
    IEnumerator Fetch(string name, WWW www)
    {
        int startFrame = Time.frameCount;
        yield return www;
        Log(name + " done=" + www.isDone + " later=" + (Time.frameCount > startFrame) + " error=" + Plain(www.error) +
            " text=" + Plain(www.text));
    }

    IEnumerator Start()
    {
        m_Base = Environment.GetEnvironmentVariable("QUELT_WEB_BASE");
        m_Other = Environment.GetEnvironmentVariable("QUELT_WEB_OTHER");
        m_Closed = Environment.GetEnvironmentVariable("QUELT_WEB_CLOSED");
        m_Secure = Environment.GetEnvironmentVariable("QUELT_WEB_SECURE");
        CheckTranscoderAndForms();

        WWW latin = new WWW(m_Base + "/latin1");
        Log("started done=" + latin.isDone + " progress=" + latin.progress + " upload=" + latin.uploadProgress);
        yield return StartCoroutine(Fetch("latin1", latin));
        Log("latin1 progress=" + latin.progress + " upload=" + latin.uploadProgress + " size=" + latin.size +
            " bytes=" + latin.bytes.Length + " type=" + Header(latin, "CONTENT-TYPE") + " url=" + latin.url);
        yield return StartCoroutine(Fetch("utf8", new WWW(m_Base + "/utf8")));

        // Header names upper-cased by the invariant culture, also under a Turkish one.
        WWW twice = new WWW(m_Base + "/twice");
        yield return twice;
        CultureInfo culture = Thread.CurrentThread.CurrentCulture;
        Thread.CurrentThread.CurrentCulture = new CultureInfo("tr-TR");
        Log("twice culture=" + Thread.CurrentThread.CurrentCulture.Name + " X-TWICE=" + Header(twice, "X-TWICE") + " X-LOWER=" + Header(twice, "X-LOWER") +
            " same=" + (twice.data == twice.text));
        Thread.CurrentThread.CurrentCulture = culture;

        WWWForm form = new WWWForm();
        form.AddField("a", "b c");
        form.AddField("n", 42);
        WWW posted = new WWW(m_Base + "/echo", form);
        yield return posted;
        Log("form text=" + posted.text + " type=" + Header(posted, "X-SEEN-TYPE"));

        WWWForm files = new WWWForm();
        files.AddField("note", "plain");
        files.AddBinaryData("blob", new byte[] { 0, 1, 2, 255 });
        files.AddBinaryData("picture", new byte[] { 137, 80, 78, 71, 13, 10, 26, 10, 0 }, null, null);
        Hashtable headers = files.headers;
        headers["X-Custom"] = "custom value";
        byte[] body = files.data;
        WWW multipart = new WWW(m_Base + "/echo", body, headers);
        yield return multipart;
        Log("multipart same=" + SameBytes(body, multipart.bytes) + " custom=" + Header(multipart, "X-SEEN-CUSTOM") +
            " multipart=" + Header(multipart, "X-SEEN-TYPE").StartsWith("multipart/form-data; boundary=\"") +
            " png=" + (Encoding.UTF8.GetString(body).IndexOf("filename=\"picture.png\"\r\nContent") >= 0 ||
                       Encoding.UTF8.GetString(body).IndexOf("name=\"picture\"; filename=\"picture.png\"") >= 0));

        yield return StartCoroutine(Fetch("missing", new WWW(m_Base + "/missing")));
        WWW cut = new WWW(m_Base + "/short");
        yield return cut;
        Log("short failed=" + (cut.error != null) + " bytes=" + cut.bytes.Length);
        WWW huge = new WWW(m_Base + "/huge");
        yield return huge;
        Log("huge error=" + huge.error);
        WWW closed = new WWW(m_Closed + "/latin1");
        yield return closed;
        Log("closed error=" + closed.error + " progress=" + closed.progress + " upload=" + closed.uploadProgress);

        WWW allowed = new WWW(m_Base.Replace("http://", "http://alice:s3cret@") + "/private");
        Log("credentials url=" + allowed.url);
        yield return StartCoroutine(Fetch("credentials", allowed));
        yield return StartCoroutine(Fetch("wrong password", new WWW(m_Base.Replace("http://", "http://alice:nope@") + "/private")));
        yield return StartCoroutine(Fetch("redirect elsewhere",
                                          new WWW(m_Base.Replace("http://", "http://alice:s3cret@") + "/to-other-host")));
        WWW loop = new WWW(m_Base + "/loop");
        yield return loop;
        Log("loop error=" + loop.error);
        // A raw "@" in the password: the credentials end at the last "@" before the host.
        WWW atSign = new WWW(m_Base.Replace("http://", "http://alice:se@cr3t@") + "/private-at");
        Log("raw at url=" + atSign.url);
        yield return StartCoroutine(Fetch("raw at", atSign));
        // No credentials in the URL: the challenge is answered with an empty user and password.
        yield return StartCoroutine(Fetch("no credentials", new WWW(m_Base + "/private-empty")));
        WWW hidden = new WWW(m_Closed.Replace("http://", "http://alice:s3cret@") + "/private");
        yield return hidden;
        Log("closed with credentials error=" + hidden.error + " url=" + hidden.url);
        WWW ftp = new WWW(m_Base + "/to-ftp");
        yield return ftp;
        Log("ftp failed=" + (ftp.error != null));
        WWW direct = new WWW("ftp://127.0.0.1/file");
        yield return direct;
        Log("ftp direct failed=" + (direct.error != null));
        if (m_Secure != null)
        {
            WWW secure = new WWW(m_Secure + "/latin1");
            yield return secure;
            Log("self-signed failed=" + (secure.error != null));
        }
        Hashtable injected = new Hashtable();
        injected["X-Custom"] = "one\r\nX-Injected: two";
        WWW refused = new WWW(m_Base + "/echo", new byte[] { 1 }, injected);
        yield return refused;
        Log("line break failed=" + (refused.error != null) + " bytes=" + refused.bytes.Length);

        // Compressed web streams decode beside the request (whole, and cut short), and go with it.
        WWW stream = new WWW(m_Base + "/stream");
        yield return stream;
        WWW streamCut = new WWW(m_Base + "/stream-cut");
        yield return streamCut;
        Log("streams error=" + Plain(stream.error) + " cut error=" + Plain(streamCut.error) + " sizes differ=" +
            (stream.bytes.Length > streamCut.bytes.Length));
        stream.Dispose();
        streamCut.Dispose();
        // A body that claims nearly 4 GiB: the request ends at once with its error, nothing allocated.
        WWW tooLarge = new WWW(m_Base + "/stream-too-large");
        yield return tooLarge;
        Log("stream too large error=" + Plain(tooLarge.error));
        tooLarge.Dispose();

        yield return StartCoroutine(CheckBundles());
        yield return StartCoroutine(CheckStreamedScene());

        // A PNG picture as a new texture and loaded into one; bytes that are no picture give the 8 x 8
        // placeholder. File rows are top to bottom, texture rows bottom to top.
        WWW picture = new WWW(m_Base + "/picture");
        yield return picture;
        Texture2D texture = picture.texture;
        Texture2D into = new Texture2D(1, 1);
        picture.LoadImageIntoTexture(into);
        WWW notPicture = new WWW(m_Base + "/utf8");
        yield return notPicture;
        Texture2D placeholder = notPicture.texture;
        Log("texture size=" + texture.width + "x" + texture.height + " top-left=" + Rgba(texture.GetPixel(0, 1)) +
            " bottom-right=" + Rgba(texture.GetPixel(2, 0)) + " into=" + into.width + "x" + into.height + " " +
            Rgba(into.GetPixel(1, 1)) + " placeholder=" + placeholder.width + "x" + placeholder.height +
            " distinct=" + (picture.texture != texture));
        // At once, without yielding: the download has not finished, so the placeholder.
        Texture2D fromUrl = WWW.GetTextureFromURL(m_Base + "/picture");
        Log("texture from url size=" + fromUrl.width + "x" + fromUrl.height);
        Destroy(fromUrl);
        Destroy(texture);
        Destroy(into);
        Destroy(placeholder);
        yield return StartCoroutine(CheckAudioClips());

        // The scripts' cache: off at start, nothing cached, the delay clamped to 150 days. It is made on
        // first use and indexed on its own thread: its sizes are known once it is ready.
        while (!Caching.ready)
            yield return null;
        bool enabledAtStart = Caching.enabled;
        Caching.enabled = true;
        Log("caching enabled=" + enabledAtStart + "," + Caching.enabled + " ready=" + Caching.ready +
            " cached=" + Caching.IsVersionCached(m_Base + "/latin1", 1) + " version=" +
            Caching.GetVersionFromCache(m_Base + "/latin1") + " delete=" + Caching.DeleteFromCache("x") +
            " named=" + Caching.CleanNamedCache("x") + " used=" + Caching.spaceUsed);
        Caching.expirationDelay = 20000000;
        CacheIndex[] caches = Caching.index;
        Log("caching delay=" + Caching.expirationDelay + " clean=" + Caching.CleanCache() + " used=" +
            Caching.spaceUsed + "," + Caching.spaceOccupied + " free=" + Caching.spaceFree + "," +
            Caching.spaceAvailable + " caches=" + caches.Length + " " + caches[0].name + " " + caches[0].bytesUsed +
            " expires later=" + (caches[0].expires > 12960000));
        Caching.enabled = false;
        yield return StartCoroutine(CheckCachedBundle());
        Log("geturl=[" + WWW.GetURL(m_Base + "/latin1") + "]");

        // Dispose of a running request: later members raise, error says it was cancelled.
        WWW disposed = new WWW(m_Base + "/latin1");
        disposed.Dispose();
        disposed.Dispose();
        try
        {
            Log("disposed isDone=" + disposed.isDone);
        }
        catch (NullReferenceException e)
        {
            Log("disposed raises " + e.Message + " error=" + disposed.error);
        }
        // Requests left to the collector while they run: their finalizers release them on the main thread.
        for (int i = 0; i < 3; i++)
            new WWW(m_Base + "/latin1");
        GC.Collect();
        GC.WaitForPendingFinalizers();
        yield return null;
        yield return null;

        Log("end");
        ProbeEnd.Finish();
    }

    // An asset bundle built by the data builder, fetched, used and unloaded; a second bundle of the same
    // files, plain data and damaged streams are refused.
    IEnumerator CheckBundles()
    {
        // The bundle's file registers, the damaged one after it does not: the bundle is refused and its
        // file taken back, so the same file loads below.
        WWW broken = new WWW(m_Base + "/ships-broken");
        yield return broken;
        Log("bundle broken null=" + (broken.assetBundle == null));
        broken.Dispose();
        // The bundle's file listed first, but another file comes first by name: no bundle.
        WWW misnamed = new WWW(m_Base + "/ships-misnamed");
        yield return misnamed;
        Log("bundle misnamed null=" + (misnamed.assetBundle == null));
        misnamed.Dispose();
        WWW ships = new WWW(m_Base + "/ships");
        yield return ships;
        AssetBundle bundle = ships.assetBundle;
        if (bundle == null)
        {
            Log("bundle missing error=" + Plain(ships.error));
            yield break;
        }
        Log("bundle contains=" + bundle.Contains("SHIPS/HULL") + "," + bundle.Contains("ships/none") +
            " mesh=" + (bundle.Load("Ships/Hull", typeof(Mesh)) != null) +
            " as material=" + (bundle.Load("ships/hull", typeof(Material)) == null) + " all=" + bundle.LoadAll().Length +
            " meshes=" + bundle.LoadAll(typeof(Mesh)).Length + " main=" + bundle.mainAsset.name +
            " same=" + (ships.assetBundle == bundle));
        GameObject prefab = (GameObject)bundle.Load("ships/lander", typeof(GameObject));
        GameObject clone = (GameObject)Instantiate(prefab);
        Log("bundle instantiated=" + clone.name);

        WWW again = new WWW(m_Base + "/ships-again");
        yield return again;
        Log("bundle second null=" + (again.assetBundle == null));
        WWW plain = new WWW(m_Base + "/latin1");
        yield return plain;
        Log("bundle plain null=" + (plain.assetBundle == null));
        WWW cut = new WWW(m_Base + "/ships-cut");
        yield return cut;
        Log("bundle cut null=" + (cut.assetBundle == null));
        WWW corrupt = new WWW(m_Base + "/ships-corrupt");
        yield return corrupt;
        Log("bundle corrupt null=" + (corrupt.assetBundle == null));

        // The bundle is the stream's last holder once its request is gone.
        ships.Dispose();
        bundle.Unload(true);
        Log("bundle unloaded prefab gone=" + (prefab == null) + " clone kept=" + (clone != null));
        // Its files are free again: the same files load as a new bundle.
        AssetBundle third = again.assetBundle;
        Log("bundle after unload null=" + (third == null) + " contains=" + (third != null && third.Contains("ships/paint")));
        again.Dispose();
        // A bundle destroyed without Unload takes its files with it: once more the same files load.
        if (third != null)
            QueltEngine.Object.DestroyImmediate(third, true);
        WWW fourth = new WWW(m_Base + "/ships");
        yield return fourth;
        AssetBundle last = fourth.assetBundle;
        Log("bundle after destroy null=" + (last == null));
        if (last == null)
            yield break;
        // Loads in the background: the prefab's run of the preload table, then nothing for a missing name,
        // an entry without a run or one already loaded.
        AssetBundleRequest lander = last.LoadAsync("SHIPS/LANDER", typeof(GameObject));
        yield return lander;
        Log("bundle async done=" + lander.isDone + " progress=" + lander.progress + " asset=" + lander.asset.name +
            " type=" + lander.asset.GetType().Name);
        AssetBundleRequest missing = last.LoadAsync("ships/none", typeof(QueltEngine.Object));
        AssetBundleRequest paint = last.LoadAsync("ships/paint", typeof(Material));
        AssetBundleRequest loaded = last.LoadAsync("ships/lander", typeof(Transform));
        Log("bundle async at once missing=" + missing.isDone + "," + missing.progress + " asset=" + (missing.asset == null) +
            " paint=" + paint.isDone + " " + paint.asset.name + " loaded=" + loaded.isDone + " " + loaded.asset.name);
        AssetBundleRequest hull = last.LoadAsync("ships/hull", typeof(Mesh));
        yield return hull;
        AssetBundleRequest main = last.LoadAsync("", typeof(GameObject));
        // The main asset is loaded already; the request's asset loads by its empty name, which no path is.
        Log("bundle async hull=" + hull.asset.name + " main=" + main.isDone + " asset=" + (main.asset == null));
        fourth.Dispose();
        if (last != null)
            last.Unload(true);
    }

    // A bundle through the download cache: this platform routes no download through it. The request for
    // a URL that serves a whole bundle is done at once with its error, has no bundle (reading it logs the
    // error) and no bytes, and a second request for it is the same: nothing was downloaded or cached. A
    // yielding coroutine still resumes.
    IEnumerator CheckCachedBundle()
    {
        while (!Caching.ready)
            yield return null;
        string url = m_Base + "/ships";
        WWW first = WWW.LoadFromCacheOrDownload(url, 2);
        bool doneAtOnce = first.isDone;
        int startFrame = Time.frameCount;
        yield return first;
        Log("cache first at once=" + doneAtOnce + " resumed=" + (Time.frameCount > startFrame) + " error=" +
            Plain(first.error) + " progress=" + first.progress + " bundle null=" + (first.assetBundle == null) +
            " bytes null=" + (first.bytes == null) + " cached=" + Caching.IsVersionCached(url, 2));
        first.Dispose();
        WWW second = WWW.LoadFromCacheOrDownload(url, 2);
        Log("cache second at once=" + second.isDone + " error=" + Plain(second.error) + " bundle null=" +
            (second.assetBundle == null) + " cached=" + Caching.IsVersionCached(url, 2));
        second.Dispose();
    }

    // A downloaded WAV as a clip: not ready before the download is done, then loaded, played on a
    // looping source to the end of the run (plovex --report-audio hears it). An Ogg Vorbis download is
    // refused with its message.
    IEnumerator CheckAudioClips()
    {
        WWW tone = new WWW(m_Base + "/tone.WAV?take=1");
        AudioClip early = tone.GetAudioClip(false);
        bool earlyReady = early.isReadyToPlay;
        yield return tone;
        AudioClip clip = tone.audioClip;
        Log("audio early ready=" + earlyReady + " later=" + early.isReadyToPlay + " length=" +
            clip.length.ToString("0.00", CultureInfo.InvariantCulture) + " channels=" + clip.channels +
            " frequency=" + clip.frequency + " samples=" + clip.samples);
        WWW ogg = new WWW(m_Base + "/tone.ogg");
        yield return ogg;
        Log("audio ogg clip null=" + (ogg.audioClip == null) + " vorbis null=" + (ogg.oggVorbis == null));
        ogg.Dispose();
        // The clip keeps the download it was made from.
        tone.Dispose();
        Destroy(early);
        GameObject speaker = new GameObject("Speaker");
        AudioSource source = (AudioSource)speaker.AddComponent(typeof(AudioSource));
        source.clip = clip;
        source.loop = true;
        source.Play();
        Log("audio playing=" + source.isPlaying);
    }

    // A bundle of one streamed scene: its level loads by name (added to the running one, so that the
    // probes go on), its objects and their shared asset from the bundle's files.
    IEnumerator CheckStreamedScene()
    {
        bool before = Application.CanStreamedLevelBeLoaded("Harbor");
        WWW harbor = new WWW(m_Base + "/harbor");
        yield return harbor;
        AssetBundle scenes = harbor.assetBundle;
        Log("scene bundle null=" + (scenes == null) + " before=" + before + " after=" +
            Application.CanStreamedLevelBeLoaded("Harbor") + " light early=" + (GameObject.Find("Harbor Light") != null));
        if (scenes == null)
            yield break;
        AsyncOperation load = Application.LoadLevelAdditiveAsync("Harbor");
        yield return load;
        GameObject light = GameObject.Find("Harbor Light");
        MeshFilter filter = light != null ? (MeshFilter)light.GetComponent(typeof(MeshFilter)) : null;
        Log("scene loaded light=" + (light != null) + " mesh=" +
            (filter != null && filter.sharedMesh != null ? filter.sharedMesh.name : "none") + " level=" + Application.loadedLevel);
        harbor.Dispose();
        scenes.Unload(false);
        Log("scene unloaded light kept=" + (light != null) + " loadable=" + Application.CanStreamedLevelBeLoaded("Harbor"));
    }

    static string Rgba(Color c)
    {
        return Mathf.RoundToInt(c.r * 255) + "," + Mathf.RoundToInt(c.g * 255) + "," + Mathf.RoundToInt(c.b * 255) +
               "," + Mathf.RoundToInt(c.a * 255);
    }

    static bool SameBytes(byte[] a, byte[] b)
    {
        if (a.Length != b.Length)
            return false;
        for (int i = 0; i < a.Length; i++)
        {
            if (a[i] != b[i])
                return false;
        }
        return true;
    }

    static void CheckTranscoderAndForms()
    {
        string plain = "nothing to decode";
        Log("escape " + WWW.EscapeURL("a b&c=d%") + " " + WWW.EscapeURL("") .Length + " " + WWW.EscapeURL("\u00e9") +
            " unescape " + WWW.UnEscapeURL("%4") + " " + WWW.UnEscapeURL("%zz") + " " + WWW.UnEscapeURL("a+b") + " " +
            WWW.UnEscapeURL("%c3%A9").Length + " same=" + ReferenceEquals(WWW.UnEscapeURL(plain), plain));
        Log("qp " + WWWTranscoder.QPEncode("a b=c?_") + " " + WWWTranscoder.QPDecode("a_b=3Dc") + " clean=" +
            WWWTranscoder.SevenBitClean("tab\there") + WWWTranscoder.SevenBitClean("ok text"));

        QueltEngine.Random.seed = 7;
        WWWForm first = new WWWForm();
        first.AddBinaryData("x", new byte[] { 1 });
        QueltEngine.Random.seed = 7;
        WWWForm second = new WWWForm();
        second.AddBinaryData("x", new byte[] { 1 });
        string boundary = (string)first.headers["Content-Type"];
        boundary = boundary.Substring(boundary.IndexOf('"') + 1).TrimEnd('"');
        bool alphanumeric = boundary.Length == 40;
        foreach (char c in boundary)
            alphanumeric &= (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        Log("boundary alphanumeric=" + alphanumeric + " repeatable=" + (boundary == ((string)second.headers["Content-Type"]).Substring(boundary.Length > 0 ? ((string)second.headers["Content-Type"]).IndexOf('"') + 1 : 0).TrimEnd('"')));

        // Refused additions leave the form as it was.
        WWWForm kept = new WWWForm();
        kept.AddField("a", "1");
        try
        {
            kept.AddBinaryData("b", null);
        }
        catch (NullReferenceException)
        {
        }
        try
        {
            kept.AddField("c", (string)null);
        }
        catch (ArgumentNullException)
        {
        }
        Log("refused additions type=" + kept.headers["Content-Type"] + " body=" + Encoding.ASCII.GetString(kept.data));

        WWWForm names = new WWWForm();
        names.AddBinaryData("na\u00efve", new byte[] { 1 }, "plain.bin");
        string text = Encoding.UTF8.GetString(names.data);
        Log("encoded name=" + (text.IndexOf("name=\"=?utf-8?Q?na=C3=AFve?=\"; filename=\"plain.bin\"") >= 0));
    }
}
}
