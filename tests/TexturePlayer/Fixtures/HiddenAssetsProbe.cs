using QueltEngine;

// Meshes and materials the engine makes for itself (hidden and never saved, flags 13: a renderer's copy
// of its mesh for a scale that is not uniform, a text mesh's glyphs, the plain blit's and the halos'
// materials) are found
// by Resources.FindObjectsOfTypeAll and can be destroyed by a script. The engine must make them again,
// not use them freed: a camera far above the scene (beyond the main camera's far plane) sees a cube
// stretched to three times its width and a halo above it (texture.json's "Probe Glow"), a texture is
// blitted, and a text mesh is laid out, before and
// after every such mesh and material is destroyed. Everything is destroyed afterwards.
namespace QueltTexturePlayerTest
{
public static class HiddenAssetsProbe
{
    const int kHideAndDontSave = 13;

    static void Log(string text) { Debug.Log("hidden: " + text); }

    static string C(Color c)
    {
        return (int)(c.r * 255 + 0.5f) + "," + (int)(c.g * 255 + 0.5f) + "," + (int)(c.b * 255 + 0.5f);
    }

    static Texture2D Read(RenderTexture source, int size)
    {
        RenderTexture.active = source;
        Texture2D read = new Texture2D(size, size, TextureFormat.RGB24, false);
        read.ReadPixels(new Rect(0, 0, size, size), 0, 0);
        RenderTexture.active = null;
        return read;
    }

    // What the camera sees in its middle and at the side of its picture where the stretched cube
    // still is (a cube of uniform scale would not reach it).
    static string Seen(Camera camera)
    {
        camera.Render();
        Texture2D read = Read(camera.targetTexture, 32);
        return "middle=" + C(read.GetPixel(16, 16)) + " side=" + C(read.GetPixel(26, 16)) + " halo=" +
               (read.GetPixel(16, 23).g > 0.2f);
    }

    static string Blitted(Texture2D texture)
    {
        RenderTexture target = RenderTexture.GetTemporary(4, 4, 0);
        Graphics.Blit(texture, target);
        Texture2D read = Read(target, 4);
        RenderTexture.ReleaseTemporary(target);
        return C(read.GetPixel(1, 1));
    }

    static int DestroyHidden(System.Type type)
    {
        int count = 0;
        foreach (Object found in Resources.FindObjectsOfTypeAll(type))
            if ((int)found.hideFlags == kHideAndDontSave)
            {
                Object.DestroyImmediate(found);
                ++count;
            }
        return count;
    }

    public static void Run()
    {
        Vector3 centre = new Vector3(0, 4000, 0);
        GameObject cube = GameObject.CreatePrimitive(PrimitiveType.Cube);
        cube.transform.position = centre + new Vector3(0, 0, 4);
        cube.transform.localScale = new Vector3(3, 1, 1);
        cube.GetComponent<Renderer>().sharedMaterial =
            new Material("Shader \"Hidden/Stretched Cube\" { SubShader { Pass { Color (1, 0, 0, 1) } } }");

        GameObject holder = new GameObject("hidden assets camera");
        holder.transform.position = centre;
        Camera camera = (Camera)holder.AddComponent(typeof(Camera));
        camera.enabled = false;
        camera.clearFlags = CameraClearFlags.SolidColour;
        camera.backgroundColor = Color.black;
        camera.nearClipPlane = 0.1f;
        camera.farClipPlane = 10;
        camera.targetTexture = new RenderTexture(32, 32, 16);

        // Out of the camera's sight: only its layout (into its hidden mesh) matters.
        GameObject words = new GameObject("hidden assets text");
        words.transform.position = centre + new Vector3(0, 100, 0);
        words.AddComponent(typeof(MeshRenderer));
        TextMesh text = (TextMesh)words.AddComponent(typeof(TextMesh));
        text.text = "Hi";
        Renderer wordsRenderer = words.GetComponent<Renderer>();

        Texture2D green = new Texture2D(4, 4, TextureFormat.RGB24, false);
        Color[] pixels = new Color[16];
        for (int i = 0; i < pixels.Length; ++i)
            pixels[i] = Color.green;
        green.SetPixels(pixels);
        green.Apply();

        Log("before " + Seen(camera) + " blit=" + Blitted(green) +
            " text=" + (wordsRenderer.bounds.size.x > 0));
        int meshes = DestroyHidden(typeof(Mesh));
        int materials = DestroyHidden(typeof(Material));
        text.text = "Hello";
        Log("after " + Seen(camera) + " blit=" + Blitted(green) +
            " text=" + (wordsRenderer.bounds.size.x > 0));
        // The stretched cube's copy, the text's glyphs; the blit's material.
        Log("destroyed meshes=" + (meshes >= 2) + " materials=" + (materials >= 1));

        RenderTexture target = camera.targetTexture;
        camera.targetTexture = null;
        Object.DestroyImmediate(target);
        Object.DestroyImmediate(holder);
        Object.DestroyImmediate(cube);
        Object.DestroyImmediate(words);
        Object.DestroyImmediate(green);
    }
}
}
