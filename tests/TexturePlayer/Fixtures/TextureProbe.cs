using System;
using System.IO;
using QueltEngine;

// The script of the texture check (tests/TexturePlayer/texture.json). Its Start loads the picture
// files that make_images.sh wrote (the folder that QUELT_TEXTURE_IMAGES names), encodes and reloads one, packs atlases and
// works the pixel members of Texture2D, logging what it sees; TexturePlayerTests.cpp reads the lines.
namespace QueltTexturePlayerTest
{
public class TextureProbe : MonoBehaviour
{
    static void Log(string mark, string text) { Debug.Log(mark + ": " + text); }

    static int Byte(float value) { return (int)(value * 255.0f + 0.5f); }

    static string Pixel(Texture2D texture, int x, int y)
    {
        Color c = texture.GetPixel(x, y);
        return Byte(c.r) + "," + Byte(c.g) + "," + Byte(c.b) + "," + Byte(c.a);
    }

    static string RectText(Rect r)
    {
        return r.x + "," + r.y + "," + r.width + "," + r.height;
    }

    // Red texels as R, others as '.', stored rows bottom first.
    static string Rows(Texture2D texture)
    {
        string rows = "";
        for (int y = 0; y < texture.height; ++y)
        {
            if (y > 0)
                rows += "/";
            for (int x = 0; x < texture.width; ++x)
                rows += texture.GetPixel(x, y).g < 0.5f ? "R" : ".";
        }
        return rows;
    }

    void Load(string folder, string name)
    {
        byte[] bytes = name == "null" ? null : File.ReadAllBytes(folder + name);
        Texture2D texture = new Texture2D(2, 2);
        bool ok = texture.LoadImage(bytes);
        int w = texture.width;
        int h = texture.height;
        string text = name + " ok=" + ok + " " + w + "x" + h + " " + texture.format + " top=" + Pixel(texture, 2, h - 3) +
                      " right=" + Pixel(texture, w - 3, h - 3) + " bottom=" + Pixel(texture, w - 3, 2);
        if (w == 8 && h == 8)
            text += " rows=" + Rows(texture);
        Log("load", text);
    }

    static Texture2D Filled(int width, int height, Color color)
    {
        Texture2D texture = new Texture2D(width, height, TextureFormat.ARGB32, false);
        Color[] colors = new Color[width * height];
        for (int i = 0; i < colors.Length; ++i)
            colors[i] = color;
        texture.SetPixels(colors);
        texture.Apply();
        return texture;
    }

    void Pack(string name, Texture2D[] textures, int padding, int maximum)
    {
        Texture2D atlas = new Texture2D(2, 2);
        Rect[] rects = atlas.PackTextures(textures, padding, maximum);
        if (rects == null)
        {
            Log("pack", name + " failed");
            return;
        }
        string text = name + " atlas=" + atlas.width + "x" + atlas.height + " " + atlas.format;
        foreach (Rect r in rects)
            text += " [" + RectText(r) + "]";
        Log("pack", text);
    }

    static void Try(string name, Action action)
    {
        try
        {
            action();
            Log("api", name + " no exception");
        }
        catch (Exception e)
        {
            Log("api", name + " " + e.GetType().FullName + ": " + e.Message);
        }
    }

    void Start()
    {
        string folder = Environment.GetEnvironmentVariable("QUELT_TEXTURE_IMAGES") + "/";
        string[] names = { "rgb.png", "rgb16.png", "interlaced.png", "grey.png", "palette.png", "gamma.png",
                           "colour.jpg", "grey.jpg", "cmyk.jpg", "wide.jpg", "cut-whole.jpg", "cut-whole.png",
                           "long-text.png", "seven.bin", "null" };
        foreach (string name in names)
            Load(folder, name);

        // Encoding and loading again gives the same pixels.
        Texture2D original = new Texture2D(2, 2);
        original.LoadImage(File.ReadAllBytes(folder + "palette.png"));
        byte[] png = original.EncodeToPNG();
        Texture2D again = new Texture2D(2, 2);
        again.LoadImage(png);
        Color[] a = original.GetPixels();
        Color[] b = again.GetPixels();
        bool same = a.Length == b.Length;
        for (int i = 0; same && i < a.Length; ++i)
            same = a[i] == b[i];
        Log("encode", "bytes=" + (png != null) + " size=" + again.width + "x" + again.height + " same=" + same);

        Texture2D q64a = Filled(64, 64, Color.red), q64b = Filled(64, 64, Color.green);
        Texture2D q64c = Filled(64, 64, Color.blue), q64d = Filled(64, 64, Color.white);
        Pack("quarters", new Texture2D[] { q64a, q64b, q64c, q64d }, 0, 2048);
        Pack("halved", new Texture2D[] { Filled(300, 200, Color.red) }, 0, 256);
        Pack("repeated", new Texture2D[] { q64a, null, q64a }, 0, 2048);
        Texture2D locked = Filled(32, 32, Color.red);
        locked.Apply(false, true);
        Pack("unreadable", new Texture2D[] { q64a, locked, q64b }, 0, 2048);
        // Readable, but its pixels are not for scripts (texture.json's "Read disallowed"): left out too.
        Pack("read-disallowed", new Texture2D[] { q64a, Resources.Load("disallowed") as Texture2D, q64b }, 0, 2048);
        // 1000 is no power of two: packed as at most 512.
        Pack("uneven-maximum", new Texture2D[] { Filled(400, 400, Color.red), Filled(400, 400, Color.green) }, 0, 1000);
        Pack("padded", new Texture2D[] { Filled(10, 10, Color.red), Filled(10, 10, Color.green) }, 2, 2048);
        Pack("nothing", new Texture2D[] { null }, 0, 2048);
        // Every source too large for even the smallest atlas: shrinking stops at 4 and packing fails.
        Texture2D[] many = new Texture2D[40];
        for (int i = 0; i < many.Length; ++i)
            many[i] = Filled(8, 8, Color.red);
        Pack("too-many", many, 0, 8);

        // The pixel members.
        Texture2D texture = new Texture2D(64, 32);
        Log("api", "levels=" + texture.mipmapCount + " all=" + texture.GetPixels().Length + " level1=" +
                   texture.GetPixels(1).Length + " huge=" + (texture.GetPixels(0, 0, 65536, 65536, 0) == null) +
                   " negative=" + texture.GetPixels(0, 0, -2, 3, 0).Length);
        // Far outside the texture (6.4 GB of colours were it made): refused before its array. A level the
        // texture lacks still gives the rectangle's colours (the read refuses them), the whole-level form
        // at least one.
        Try("outside", () => Log("api", "outside=" + texture.GetPixels(0, 0, 20000, 20000, 0).Length +
                                        " level=" + texture.GetPixels(0, 0, 4, 4, 9).Length +
                                        " tiny-level3=" + new Texture2D(1, 1).GetPixels(3).Length));
        Try("create-wide", () => new Texture2D(10001, 4));
        Try("create-format", () => new Texture2D(4, 4, (TextureFormat)0, false));
        Try("create-empty", () => new Texture2D(0, 4));
        texture.Apply(true, true);
        Try("after-unreadable", () => texture.GetPixel(0, 0));
        Try("load-unreadable", () => texture.LoadImage(File.ReadAllBytes(folder + "rgb.png")));

        Materials();
        GrabPassDrawing();
        Textures();
        Cubemaps();
        CubeRendering.Run();
        FlareOcclusion.Run();
        TextureLimitProbe.Run();
        DrawTextureProbe.Run();
        DrawMeshFlagsProbe.Run();
        StrengthProbe.Run();
        ProjectorDrawingProbe.Run();
        HiddenAssetsProbe.Run();
        GizmoCalls();
        GeometryTests();
        LightTests();
        SettingsTests();
        ScreenTests();
        SkyboxTests();
        GLOutsideRendering();
        OcclusionAreaTests();
        LightmapTests();
        ProjectorTests();
        Try("shader-globals", () =>
        {
            Shader.EnableKeyword("PROBE_KEYWORD");
            Shader.DisableKeyword("PROBE_KEYWORD");
            Shader.EnableKeyword(null);
            Shader.SetGlobalTexGenMode("_ProbeCube", TexGenMode.CubeReflect);
            Shader.SetGlobalTextureMatrixName("_ProbeCube", "_ProbeMatrix");
            Shader.SetGlobalTexGenMode(null, TexGenMode.SphereMap);
            Shader.SetGlobalTextureMatrixName("_ProbeCube", null);
        });
    }

    // Projector settings read back as set, unchanged; a destroyed material stays named and reads as none.
    void ProjectorTests()
    {
        GameObject holder = new GameObject("projector");
        Projector projector = (Projector)holder.AddComponent(typeof(Projector));
        string text = "defaults=" + projector.nearClipPlane + "," + projector.farClipPlane + "," +
                      projector.fieldOfView + "," + projector.aspectRatio + "," + projector.orthographic + "," +
                      projector.orthographicSize + "," + projector.ignoreLayers + "," + (projector.material == null);
        projector.fieldOfView = 200;
        projector.nearClipPlane = -1;
        projector.orthographic = true;
        projector.ignoreLayers = -1;
        Material m = new Material(kPlain);
        projector.material = m;
        bool kept = projector.material == m;
        DestroyImmediate(m);
        text += " set=" + projector.fieldOfView + "," + projector.nearClipPlane + "," + projector.orthographic + "," +
                projector.ignoreLayers + " material-kept=" + kept + " destroyed=" + ((object)projector.material == null);
        Log("projector", text);
        // The old names set and read the same native settings as the new ones, both ways.
#pragma warning disable 618 // the old names are what this checks
        projector.isOrthoGraphic = false;
        string aliases = "ortho " + projector.orthographic;
        projector.orthographic = true;
        aliases += "," + projector.isOrthoGraphic;
        projector.orthoGraphicSize = 2.5f;
        aliases += " size " + projector.orthographicSize;
        projector.orthographicSize = 7;
        aliases += "," + projector.orthoGraphicSize;
#pragma warning restore 618
        Log("projector-aliases", aliases);
        DestroyImmediate(holder);

        // Lens flares and a light's flare: defaults, values kept, null flares.
        GameObject flareHolder = new GameObject("lens flare");
        LensFlare lensFlare = (LensFlare)flareHolder.AddComponent(typeof(LensFlare));
        Light lamp = (Light)flareHolder.AddComponent(typeof(Light));
        string flares = "defaults=" + lensFlare.brightness + " " + lensFlare.color + " " + (lensFlare.flare == null) +
                        " " + (lamp.flare == null);
        lensFlare.brightness = 3;
        lensFlare.color = new Color(0.5f, 0.25f, 1, 1);
        lensFlare.flare = null;
        lamp.flare = null;
        flares += " set=" + lensFlare.brightness + " " + lensFlare.color + " " + (lensFlare.flare == null) + " " +
                  (lamp.flare == null);
        Log("lensflare", flares);
        DestroyImmediate(flareHolder);
    }

    // The level's lightmaps from scripts: each read gives new objects with the same textures; a null
    // array or element raises and changes nothing; more than 254 are kept.
    void LightmapTests()
    {
        Texture2D far = new Texture2D(4, 4);
        Texture2D near = new Texture2D(4, 4);
        LightmapData first = new LightmapData();
        first.lightmap = far;
        LightmapData second = new LightmapData();
        second.lightmapNear = near;
        LightmapSettings.lightmaps = new LightmapData[] { first, second };
        LightmapData[] a = LightmapSettings.lightmaps;
        LightmapData[] b = LightmapSettings.lightmaps;
        string text = "count=" + a.Length + " fresh=" + (a != b && a[0] != b[0] && a[0] != first) +
                      " textures=" + (a[0].lightmapFar == far && a[0].lightmapNear == null && a[1].lightmap == null &&
                                      a[1].lightmapNear == near && b[1].lightmapNear == near);
        Log("lightmaps", text);
        Try("lightmaps-null-element", () => LightmapSettings.lightmaps = new LightmapData[] { first, null });
        Try("lightmaps-null", () => LightmapSettings.lightmaps = null);
        Log("lightmaps", "after-null kept=" + LightmapSettings.lightmaps.Length);
        LightmapData[] filled = new LightmapData[300];
        for (int i = 0; i < filled.Length; ++i)
            filled[i] = new LightmapData();
        LightmapSettings.lightmaps = filled;
        Log("lightmaps", "many=" + LightmapSettings.lightmaps.Length + " mode=" + (int)LightmapSettings.lightmapsMode);
        LightmapSettings.lightmaps = new LightmapData[0];
    }

    // A new area reads its defaults; set values read back.
    void OcclusionAreaTests()
    {
        GameObject holder = new GameObject("area");
        OcclusionArea area = (OcclusionArea)holder.AddComponent(typeof(OcclusionArea));
        string text = "defaults=" + V(area.center) + "/" + V(area.size);
        area.center = new Vector3(1, 2, 3);
        area.size = new Vector3(4, 5, 6);
        Log("occlusion", text + " set=" + V(area.center) + "/" + V(area.size));
        DestroyImmediate(holder);
    }

    static bool SameMatrix(Matrix4x4 a, Matrix4x4 b)
    {
        for (int i = 0; i < 16; ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }

    // GL calls away from a camera's rendering: mode checks, the matrix stacks, modelview and the GPU
    // projection.
    void GLOutsideRendering()
    {
        foreach (int mode in new int[] { 0, 2, 6 })
            Try("gl-begin-" + mode, () => GL.Begin(mode));
        Matrix4x4 projection = Matrix4x4.Perspective(60, 1.5f, 0.3f, 100);
        Log("gl", "gpu-projection " + SameMatrix(GL.GetGPUProjectionMatrix(projection, false), projection) + "," +
                  SameMatrix(GL.GetGPUProjectionMatrix(projection, true), projection));
        Matrix4x4 placed = Matrix4x4.TRS(new Vector3(1, 2, 3), Quaternion.identity, Vector3.one);
        GL.modelview = placed;
        bool kept = SameMatrix(GL.modelview, placed);
        // No camera is rendering: the pixel matrix is not loaded.
        GL.LoadPixelMatrix();
        bool untouched = SameMatrix(GL.modelview, placed);
        GL.PushMatrix();
        GL.LoadIdentity();
        bool identity = GL.modelview.isIdentity;
        GL.PopMatrix();
        bool restored = SameMatrix(GL.modelview, placed);
        Log("gl", "modelview kept=" + kept + " pixel-matrix-untouched=" + untouched + " identity=" + identity +
                  " restored=" + restored);
        // Sixteen pushes: the last overflows each of the three stacks; one pop too many underflows them.
        Debug.Log("gl: stack-test start");
        for (int i = 0; i < 16; ++i)
            GL.PushMatrix();
        for (int i = 0; i < 16; ++i)
            GL.PopMatrix();
        Debug.Log("gl: stack-test end");
    }

    const string kYellow = "Shader \"Probe/Yellow\" { SubShader { Pass { Cull Off ZTest Always Color (1, 1, 0, 1) } } }";
    const string kGreenLine = "Shader \"Probe/GreenLine\" { SubShader { Pass { Cull Off ZTest Always Color (0, 1, 0, 1) } } }";
    int postRenders;

    static int Code(Color c)
    {
        return ((int)(c.r * 255 + 0.5f) << 16) | ((int)(c.g * 255 + 0.5f) << 8) | (int)(c.b * 255 + 0.5f);
    }

    // On the first frame, after the camera drew: a yellow quad in the middle of the unit square and a
    // green line along a pixel row near the bottom, read straight back; then a script's own lit drawing.
    void OnPostRender()
    {
        if (++postRenders != 1)
            return;
        GL.PushMatrix();
        GL.LoadOrtho();
        new Material(kYellow).SetPass(0);
        GL.Begin(GL.QUADS);
        GL.Vertex3(0.4f, 0.4f, 0);
        GL.Vertex3(0.4f, 0.6f, 0);
        GL.Vertex3(0.6f, 0.6f, 0);
        GL.Vertex3(0.6f, 0.4f, 0);
        GL.End();
        new Material(kGreenLine).SetPass(0);
        GL.Begin(GL.LINES);
        // The centre of pixel row 32 of 320.
        GL.Vertex3(0, 32.5f / 320, 0);
        GL.Vertex3(1, 32.5f / 320, 0);
        GL.End();
        GL.PopMatrix();
        Texture2D middle = new Texture2D(4, 4, TextureFormat.RGB24, false);
        middle.ReadPixels(new Rect(238, 158, 4, 4), 0, 0);
        Texture2D edge = new Texture2D(4, 4, TextureFormat.RGB24, false);
        edge.ReadPixels(new Rect(190, 158, 4, 4), 0, 0);
        Texture2D column = new Texture2D(1, 5, TextureFormat.RGB24, false);
        column.ReadPixels(new Rect(100, 30, 1, 5), 0, 0);
        string rows = "";
        for (int y = 0; y < 5; ++y)
            rows += Code(column.GetPixel(0, y)).ToString("x6") + ",";
        Log("gl", "drawn middle=" + Code(middle.GetPixel(1, 1)).ToString("x6") + " outside=" +
                  Code(edge.GetPixel(0, 1)).ToString("x6") + " line-column=" + rows);
        // The rectangle's floats become pixels toward zero, NaN as 0, the huge saturating (then clipped:
        // far below the screen nothing is read, the texture keeps what a new one holds).
        string converted = "";
        foreach (Rect r in new Rect[] { new Rect(238.9f, 158.9f, 4.9f, 4.9f), new Rect(float.NaN, float.NaN, 4, 4),
                                        new Rect(238, 158, 1e20f, float.PositiveInfinity),
                                        new Rect(-1e20f, float.NegativeInfinity, 4, 4) })
        {
            Texture2D read = new Texture2D(4, 4, TextureFormat.RGB24, false);
            int fresh = Code(read.GetPixel(1, 1));
            read.ReadPixels(r, 0, 0);
            int seen = Code(read.GetPixel(1, 1));
            converted += (seen == fresh ? "untouched" : seen.ToString("x6")) + ",";
        }
        Log("gl", "converted " + converted);
        VertexLightsProbe.Run();
    }

    // A camera's own skybox material reads back; a destroyed one reads as none.
    void SkyboxTests()
    {
        GameObject holder = new GameObject("skyHolder");
        Skybox sky = (Skybox)holder.AddComponent(typeof(Skybox));
        Material m = new Material(kPlain);
        sky.material = m;
        bool kept = sky.material == m;
        DestroyImmediate(m);
        Log("skybox", "kept=" + kept + " destroyed=" + ((object)sky.material == null) +
                      " found=" + (holder.GetComponent<Skybox>() == sky));
        DestroyImmediate(holder);
    }

    // The resolution list is empty on the device; a resolution request waits for the frame's end; a
    // render texture ignores a border colour.
    void ScreenTests()
    {
        Resolution current = Screen.currentResolution;
        int width = Screen.width;
        Screen.SetResolution(Screen.width, Screen.height, Screen.fullScreen);
        RenderTexture target = new RenderTexture(16, 16, 0);
        target.SetBorderColor(Color.red);
        Log("resolution", "list=" + Screen.GetResolution.Length + "," + Screen.resolutions.Length +
                      " rate=" + current.refreshRate + " width-kept=" + (Screen.width == width) +
                      " bordered-created=" + target.IsCreated());
        // Made without a format, and borrowed without one: the device's default, which the surface's.
        RenderTexture temporary = RenderTexture.GetTemporary(16, 16);
        RenderTexture deep = RenderTexture.GetTemporary(16, 16, 16);
        Log("render-texture-format", "made=" + target.format + " temporary=" + temporary.format + "," +
                                     temporary.depth + " deep=" + deep.format + "," + deep.depth + " chosen=" +
                                     new RenderTexture(16, 16, 0, RenderTextureFormat.RGBA4444).format);
        RenderTexture.ReleaseTemporary(temporary);
        RenderTexture.ReleaseTemporary(deep);
        DestroyImmediate(target);
    }

    // Quality levels and their values with the clamps, the queued-frame limit, and the render
    // settings of the level; everything is put back for the frames that follow.
    void SettingsTests()
    {
        QualityLevel start = QualitySettings.currentLevel;
        string levels = "";
        QualitySettings.currentLevel = (QualityLevel)7;
        levels += (int)QualitySettings.currentLevel;
        QualitySettings.IncreaseLevel();
        levels += "," + (int)QualitySettings.currentLevel;
        QualitySettings.currentLevel = (QualityLevel)(-3);
        levels += "," + (int)QualitySettings.currentLevel;
        QualitySettings.DecreaseLevel();
        levels += "," + (int)QualitySettings.currentLevel;
        QualitySettings.IncreaseLevel();
        levels += "," + (int)QualitySettings.currentLevel;
        Log("settings", "levels " + levels);

        int cascades = QualitySettings.shadowCascades;
        string cascadeText = "";
        foreach (int n in new int[] { 3, 0, 9, 4 })
        {
            QualitySettings.shadowCascades = n;
            cascadeText += QualitySettings.shadowCascades + ",";
        }
        QualitySettings.shadowCascades = cascades;
        float distance = QualitySettings.shadowDistance;
        QualitySettings.shadowDistance = -1;
        float negative = QualitySettings.shadowDistance;
        QualitySettings.shadowDistance = distance;
        int pixelLights = QualitySettings.pixelLightCount;
        QualitySettings.pixelLightCount = 5;
        int shared = Light.pixelLightCount;
        QualitySettings.pixelLightCount = pixelLights;
        int queued = QualitySettings.maxQueuedFrames;
        string queuedText = "";
        foreach (int n in new int[] { 25, -7, 3 })
        {
            QualitySettings.maxQueuedFrames = n;
            queuedText += QualitySettings.maxQueuedFrames + ",";
        }
        QualitySettings.maxQueuedFrames = queued;
        QualitySettings.masterTextureLimit = 1;
        int textureLimit = Texture.masterTextureLimit;
        QualitySettings.masterTextureLimit = 0;
        QualitySettings.currentLevel = start;
        Log("settings", "values cascades=" + cascadeText + " distance=" + negative + " pixel-lights=" + shared +
                        " queued=" + queuedText + " texture-limit=" + textureLimit +
                        " back=" + (QualitySettings.currentLevel == start));

        bool fog = RenderSettings.fog;
        FogMode mode = RenderSettings.fogMode;
        Color fogColor = RenderSettings.fogColor;
        Color ambient = RenderSettings.ambientLight;
        RenderSettings.fog = !fog;
        RenderSettings.fogMode = FogMode.Linear;
        RenderSettings.fogColor = new Color(0.5f, 0.25f, 0, 1);
        RenderSettings.fogStartDistance = 2;
        RenderSettings.fogEndDistance = 20;
        RenderSettings.fogDensity = 0.125f;
        RenderSettings.ambientLight = new Color(0.125f, 0.25f, 0.5f, 1);
        RenderSettings.haloStrength = 0.75f;
        RenderSettings.flareStrength = 0.5f;
        string text = "fog-flipped=" + (RenderSettings.fog != fog) + " mode=" + (int)RenderSettings.fogMode +
                      " color=" + C(RenderSettings.fogColor) + " linear=" + RenderSettings.fogStartDistance + "," +
                      RenderSettings.fogEndDistance + " density=" + RenderSettings.fogDensity +
                      " ambient=" + C(RenderSettings.ambientLight) + " halo=" + RenderSettings.haloStrength +
                      " flare=" + RenderSettings.flareStrength;
        RenderSettings.fog = fog;
        RenderSettings.fogMode = mode;
        RenderSettings.fogColor = fogColor;
        RenderSettings.ambientLight = ambient;
        Material sky = new Material(kPlain);
        Material before = RenderSettings.skybox;
        RenderSettings.skybox = sky;
        text += " skybox-kept=" + (RenderSettings.skybox == sky);
        RenderSettings.skybox = null;
        text += " skybox-null=" + (RenderSettings.skybox == null);
        RenderSettings.skybox = sky;
        DestroyImmediate(sky);
        text += " skybox-destroyed=" + ((object)RenderSettings.skybox == null);
        RenderSettings.skybox = before;
        Log("settings", "render " + text);
    }

    static Light MakeLight(string name, LightType type, int mask)
    {
        Light light = (Light)new GameObject(name).AddComponent(typeof(Light));
        light.type = type;
        light.cullingMask = mask;
        return light;
    }

    static string Names(Light[] lights)
    {
        string text = "[";
        foreach (Light light in lights)
            text += light.name + ";";
        return text + "]";
    }

    // Light settings with their clamps, and the lights of a type on a layer, in registration order.
    void LightTests()
    {
        Light a = MakeLight("pointA", LightType.Point, -1);
        Light b = MakeLight("pointB", LightType.Point, ~1);
        Light c = MakeLight("spotC", LightType.Spot, -1);
        Light d = MakeLight("pointD", LightType.Point, 1 << 3);
        Light off = MakeLight("pointOff", LightType.Point, -1);
        off.enabled = false;
        a.intensity = 10;
        b.intensity = -1;
        a.range = -5;
        b.range = float.NaN;
        c.range = 7.5f;
        a.spotAngle = 200;
        c.spotAngle = 30;
        a.color = new Color(0.25f, 0.5f, 1, 1);
        a.renderMode = LightRenderMode.NotImportant;
        a.shadows = LightShadows.Soft;
        a.shadowStrength = 0.25f;
        a.shadowBias = 0.5f;
        a.shadowSoftness = 2;
        a.shadowSoftnessFade = 3;
        a.attenuate = false;
        a.shadowConstantBias = 4;
        Log("light", "settings intensity=" + a.intensity + "," + b.intensity + " range=" + a.range + "," +
                     b.range + "," + c.range + " spot=" + a.spotAngle + "," + c.spotAngle + " color=" + C(a.color) +
                     " mode=" + (int)a.renderMode + " shadows=" + (int)a.shadows + "," + a.shadowStrength + "," +
                     a.shadowBias + "," + a.shadowSoftness + "," + a.shadowSoftnessFade + " mask=" + b.cullingMask +
                     " attenuate=" + a.attenuate + " constantBias=" + a.shadowConstantBias);
        Texture2D cookie = new Texture2D(4, 4);
        c.cookie = cookie;
        bool kept = c.cookie == cookie;
        c.cookie = null;
        Log("light", "cookie kept=" + kept + " cleared=" + (c.cookie == null));
        int before = Light.pixelLightCount;
        Light.pixelLightCount = 3;
        Log("light", "pixel-lights " + Light.pixelLightCount);
        Light.pixelLightCount = before;
        Log("light", "found layer0-point=" + Names(Light.GetLights(LightType.Point, 0)) +
                     " layer3-point=" + Names(Light.GetLights(LightType.Point, 3)) +
                     " layer0-spot=" + Names(Light.GetLights(LightType.Spot, 0)) +
                     " directional=" + Names(Light.GetLights(LightType.Directional, 0)) +
                     " layer40=" + Names(Light.GetLights(LightType.Point, 40)) +
                     " layer-1=" + Names(Light.GetLights(LightType.Point, -1)));
        Light gone = MakeLight("gone", LightType.Point, -1);
        DestroyImmediate(gone.gameObject);
        Try("light-destroyed", () => { float x = gone.range; });
        foreach (Light light in new Light[] { a, b, c, d, off })
            DestroyImmediate(light.gameObject);
    }

    static string P(Plane p) { return "(" + p.normal.x + "," + p.normal.y + "," + p.normal.z + "," + p.distance + ")"; }

    static Bounds Box(float x, float y, float z, float extent)
    {
        return new Bounds(new Vector3(x, y, z), new Vector3(extent, extent, extent) * 2);
    }

    // Frustum planes of matrices and cameras, and boxes against them.
    void GeometryTests()
    {
        Plane[] cube = GeometryUtility.CalculateFrustumPlanes(Matrix4x4.identity);
        string text = "";
        foreach (Plane p in cube)
            text += P(p);
        Log("geometry", "identity " + text);
        // Planes come out normalised, distance too: x scaled by 2 gives the left plane (2,0,0,1) / 2.
        Plane[] scaled = GeometryUtility.CalculateFrustumPlanes(Matrix4x4.Scale(new Vector3(2, 1, 1)));
        Log("geometry", "scaled-left " + P(scaled[0]));
        Log("geometry", "boxes inside=" + GeometryUtility.TestPlanesAABB(cube, Box(0, 0, 0, 0.5f)) +
                        " outside-right=" + GeometryUtility.TestPlanesAABB(cube, Box(3, 0, 0, 1)) +
                        " touching=" + GeometryUtility.TestPlanesAABB(cube, Box(2, 0, 0, 1)) +
                        " corner=" + GeometryUtility.TestPlanesAABB(cube, Box(1.8f, 1.8f, 0, 1)) +
                        " null=" + GeometryUtility.TestPlanesAABB(null, Box(9, 9, 9, 1)) +
                        " empty=" + GeometryUtility.TestPlanesAABB(new Plane[0], Box(9, 9, 9, 1)));
        // Only the planes given count: left and right leave a box far along z inside.
        Plane[] two = new Plane[] { cube[0], cube[1] };
        Log("geometry", "two-planes far-z=" + GeometryUtility.TestPlanesAABB(two, Box(0, 0, 9, 1)) +
                        " far-x=" + GeometryUtility.TestPlanesAABB(two, Box(9, 0, 0, 1)));
        // Past 32 planes every one still counts: only the last rejects the box.
        foreach (int count in new int[] { 32, 33, 40 })
        {
            Plane[] many = new Plane[count];
            for (int i = 0; i < count - 1; ++i)
                many[i] = new Plane(Vector3.up, 100);
            many[count - 1] = new Plane(Vector3.up, -100);
            Log("geometry", "many-" + count + " " + GeometryUtility.TestPlanesAABB(many, Box(0, 0, 0, 1)));
        }
        // The camera looks along +z from the origin.
        Camera cam = GetComponent<Camera>();
        Plane[] view = GeometryUtility.CalculateFrustumPlanes(cam);
        Log("geometry", "camera ahead=" + GeometryUtility.TestPlanesAABB(view, Box(0, 0, 10, 1)) +
                        " behind=" + GeometryUtility.TestPlanesAABB(view, Box(0, 0, -10, 1)) +
                        " beyond-far=" + GeometryUtility.TestPlanesAABB(view, Box(0, 0, cam.farClipPlane + 10, 1)));
        Try("geometry-null-camera", () => GeometryUtility.CalculateFrustumPlanes((Camera)null));
        // The extraction itself refuses an array too short for six planes, leaving it untouched.
        Plane[] shortArray = new Plane[3];
        typeof(GeometryUtility)
            .GetMethod("Internal_ExtractPlanes", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static)
            .Invoke(null, new object[] { shortArray, Matrix4x4.identity });
        Log("geometry", "short " + P(shortArray[0]) + P(shortArray[2]));
    }

    // The player draws no gizmos: the calls do nothing (null arguments too), the state reads fixed.
    void GizmoCalls()
    {
        Gizmos.color = Color.red;
        Gizmos.matrix = Matrix4x4.TRS(new Vector3(1, 2, 3), Quaternion.identity, Vector3.one);
        Gizmos.DrawLine(Vector3.zero, Vector3.one);
        Gizmos.DrawRay(new Ray(Vector3.zero, Vector3.up));
        Gizmos.DrawIcon(Vector3.zero, null);
        Gizmos.DrawGUITexture(new Rect(0, 0, 8, 8), null);
        Gizmos.DrawWireSphere(Vector3.zero, -1);
        Gizmos.DrawFrustum(Vector3.zero, 60, 10, 0.1f, 1.5f);
        Log("gizmos", "color=" + C(Gizmos.color) + " identity=" + Gizmos.matrix.isIdentity);
    }

    void Cubemaps()
    {
        Cubemap cube = new Cubemap(16, TextureFormat.ARGB32, true);
        cube.SetPixel(CubemapFace.MinusZ, 3, 4, Color.red);
        Color[] level2 = cube.GetPixels(CubemapFace.PlusX, 2);
        Log("cubemap", "size=" + cube.width + "x" + cube.height + " format=" + cube.format + " face5=" +
                       C(cube.GetPixel(CubemapFace.MinusZ, 3, 4)) + " level2=" + level2.Length + " level10=" +
                       cube.GetPixels(CubemapFace.PlusX, 10).Length);
        Color[] blue = new Color[16 * 16];
        for (int i = 0; i < blue.Length; ++i)
            blue[i] = Color.blue;
        cube.SetPixels(blue, CubemapFace.PlusY);
        cube.Apply();
        Log("cubemap", "face2=" + C(cube.GetPixel(CubemapFace.PlusY, 15, 15)) + " face6=" +
                       cube.GetPixels((CubemapFace)6, 0).Length + " level32=" + cube.GetPixels(CubemapFace.PlusX, 32).Length +
                       " negative=" + cube.GetPixels((CubemapFace)(-1), 0).Length);
        cube.SetPixels(blue, (CubemapFace)7, 0);
        cube.SetPixels(blue, CubemapFace.PlusX, -1);
        Try("cubemap-oblong", () => new Cubemap(48, TextureFormat.ARGB32, false));
    }

    const string kProps = "Shader \"Probe/Props\" { Properties { _Color (\"Main\", Color) = (1, 1, 1, 1) " +
        "_MainTex (\"Base\", 2D) = \"white\" {} _Shininess (\"Shininess\", Float) = 0.5 } " +
        "SubShader { Tags { \"Queue\" = \"Transparent\" \"Kind\" = \"Glass\" } Pass { Color [_Color] } } }";
    const string kPlain = "Shader \"Probe/Plain\" { SubShader { Pass { Color (1, 0, 0, 1) } } }";

    static string V(Vector4 v) { return v.x + "," + v.y + "," + v.z + "," + v.w; }
    static string V(Vector2 v) { return v.x + "," + v.y; }
    static string V(Vector3 v) { return v.x + "," + v.y + "," + v.z; }
    static string C(Color c) { return c.r + "," + c.g + "," + c.b + "," + c.a; }

    // A grab pass sets up no drawing (its SetPass answers false): after it, Renderer.Render and
    // Graphics.DrawMeshNow log only their lines asking for SetPass first (between the two marks).
    void GrabPassDrawing()
    {
        Material grab = new Material("Shader \"Hidden/Probe Grab\" { SubShader { GrabPass { } } }");
        GameObject holder = new GameObject("grabbed");
        Mesh mesh = new Mesh();
        mesh.vertices = new Vector3[] { new Vector3(0, 0, 5), new Vector3(0, 1, 5), new Vector3(1, 0, 5) };
        mesh.triangles = new int[] { 0, 1, 2 };
        ((MeshFilter)holder.AddComponent(typeof(MeshFilter))).sharedMesh = mesh;
        Renderer renderer = (Renderer)holder.AddComponent(typeof(MeshRenderer));
        // A normal pass set first: the grab pass must not leave it for the drawing calls.
        bool normal = new Material("Shader \"Hidden/Probe Plain\" { SubShader { Pass { Color (1, 0, 0, 1) } } }").SetPass(0);
        Log("grab", "begin normal=" + normal + " passes=" + grab.passCount + " set=" + grab.SetPass(0));
        renderer.Render(0);
        Graphics.DrawMeshNow(mesh, Vector3.zero, Quaternion.identity);
        Log("grab", "end");
        DestroyImmediate(holder);
    }

    void Materials()
    {
        Material m = new Material(kProps);
        Log("material", "absent colour=" + C(m.GetColor("_Nothing")) + " float=" + m.GetFloat("_Nothing") +
                        " scale=" + V(m.GetTextureScale("_Nothing")) + " offset=" + V(m.GetTextureOffset("_Nothing")) +
                        " identity=" + m.GetMatrix("_Nothing").isIdentity + " texture=" + (m.GetTexture("_Nothing") == null) +
                        " has=" + m.HasProperty("_Nothing") + "," + m.HasProperty("_Shininess"));
        Log("material", "defaults colour=" + C(m.color) + " shininess=" + m.GetFloat("_Shininess") + " queue=" + m.renderQueue +
                        " tag=" + m.GetTag("Kind", false) + " missing=[" + m.GetTag("Nope", true) + "] fallback=" +
                        m.GetTag("Nope", true, "none"));
        m.SetVector("_Color", new Vector4(0.25f, 0.5f, 0.75f, 1));
        m.SetFloat("_Shininess", 2);
        m.mainTextureScale = new Vector2(2, 3);
        m.mainTextureOffset = new Vector2(0.5f, 0.25f);
        Matrix4x4 matrix = Matrix4x4.TRS(new Vector3(1, 2, 3), Quaternion.identity, Vector3.one);
        m.SetMatrix("_Transform", matrix);
        Log("material", "set vector=" + V(m.GetVector("_Color")) + " colour=" + C(m.GetColor("_Color")) + " shininess=" +
                        m.GetFloat("_Shininess") + " scale=" + V(m.mainTextureScale) + " offset=" + V(m.mainTextureOffset) +
                        " matrix=" + (m.GetMatrix("_Transform") == matrix));
        Texture2D texture = new Texture2D(4, 4);
        m.mainTexture = texture;
        bool same = m.mainTexture == texture;
        m.mainTexture = null;
        Log("material", "texture set=" + same + " cleared=" + (m.mainTexture == null));

        m.renderQueue = 2500;
        m.shader = new Material(kPlain).shader;
        Log("material", "queue kept=" + m.renderQueue + " plain=" + new Material(kPlain).renderQueue + " passes=" + m.passCount);
        Log("material", "pass -1=" + m.SetPass(-1) + " pass count=" + m.SetPass(m.passCount));

        Material a = new Material(kProps), b = new Material(kProps);
        a.SetFloat("_Shininess", 0);
        b.SetFloat("_Shininess", 10);
        Material lerped = new Material(kProps);
        lerped.Lerp(a, b, 1.5f);
        string high = lerped.GetFloat("_Shininess").ToString();
        lerped.Lerp(a, b, -1);
        string low = lerped.GetFloat("_Shininess").ToString();
        lerped.Lerp(a, b, 0.25f);
        Log("material", "lerp 1.5=" + high + " -1=" + low + " 0.25=" + lerped.GetFloat("_Shininess"));

        Material copy1 = new Material(a), copy2 = new Material(a);
        copy1.color = Color.red;
        Log("material", "copies " + C(copy1.color) + " " + C(copy2.color) + " " + C(a.color));
        copy2.CopyPropertiesFromMaterial(b);
        copy2.CopyPropertiesFromMaterial(null);
        Log("material", "copied shininess=" + copy2.GetFloat("_Shininess"));
        Try("material-null-name", () => m.SetFloat(null, 1));
        Try("material-null-get", () => m.GetColor(null));
    }

    // The formats scripts can name but not write: each makes a texture of its size and reads and uploads
    // as the engine does with it (a pixel of a format the reader does not know is white, a block format
    // is decoded block by block; the upload converts or decodes what the device cannot take).
    void TextureFormats()
    {
        TextureFormat[] formats = { TextureFormat.ARGBFloat, TextureFormat.RGB24Alt, TextureFormat.Alpha16,
                                    TextureFormat.DXT3, TextureFormat.ETC_RGB4 };
        foreach (TextureFormat format in formats)
        {
            Texture2D t = new Texture2D(4, 4, format, false);
            Color c = t.GetPixel(1, 1);
            t.Apply(false);
            Log("texture-format", format + " code=" + (int)format + " read=" + t.format + " size=" + t.width + "x" +
                                  t.height + " pixel=" + Byte(c.r) + "," + Byte(c.g) + "," + Byte(c.b) + "," + Byte(c.a));
            DestroyImmediate(t);
        }
    }

    void Textures()
    {
        TextureFormats();
        Texture2D t = new Texture2D(300, 200, TextureFormat.ARGB32, false);
        t.filterMode = FilterMode.Point;
        t.wrapMode = TextureWrapMode.Clamp;
        t.anisoLevel = 4;
        t.mipMapBias = 0.5f;
        Log("texture", "filter=" + t.filterMode + " wrap=" + t.wrapMode + " aniso=" + t.anisoLevel + " bias=" + t.mipMapBias +
                       " texel=" + V(t.texelSize) + " native=" + (t.GetNativeTextureID() != 0));
        int limit = Texture.masterTextureLimit;
        Texture.masterTextureLimit = 1;
        string changed = Texture.masterTextureLimit.ToString();
        Texture.masterTextureLimit = limit;
        AnisotropicFiltering mode = Texture.anisotropicFiltering;
        Texture.anisotropicFiltering = AnisotropicFiltering.Forced;
        Log("texture", "limit=" + changed + " back=" + Texture.masterTextureLimit + " aniso=" + Texture.anisotropicFiltering);
        Texture.anisotropicFiltering = mode;
        Try("texture-width", () => t.width = 3);

        Shader props = new Material(kProps).shader;
        Log("shader", "find=" + (Shader.Find("Probe/None At All") == null) + " queue=" + props.renderQueue +
                      " supported=" + props.isSupported);
        int lod = props.maximumLOD;
        props.maximumLOD = 150;
        int global = Shader.globalMaximumLOD;
        Shader.globalMaximumLOD = 300;
        Log("shader", "lod=" + props.maximumLOD + " global=" + Shader.globalMaximumLOD);
        props.maximumLOD = lod;
        Shader.globalMaximumLOD = global;
        Try("shader-null-texture", () => Shader.SetGlobalTexture("_Probe", null));
        Shader.SetGlobalVector("_ProbeVector", new Vector4(1, 2, 3, 4));
        Shader.SetGlobalFloat("_ProbeFloat", 1);
        Shader.SetGlobalMatrix("_ProbeMatrix", Matrix4x4.identity);
    }
}
}
