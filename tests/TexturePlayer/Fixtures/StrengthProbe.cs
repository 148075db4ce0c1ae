using QueltEngine;

// The render settings' halo and flare strengths seen in pixels: texture.json's "Strength Lamp" (a
// point light with a halo and a flare, far above the scene, inactive but while this probe runs) in
// front of "Strength Camera" (with a flare layer). The halo is read with no flare (flare strength 0), the flare with no halo (halo
// strength 0) after enough renders for its fade-in; each at two strengths set from script, which
// must take effect at once.
namespace QueltTexturePlayerTest
{
public static class StrengthProbe
{
    // The brightest channel at the middle of the camera's picture after `renders` renders, 0 to 255.
    static int Middle(Camera camera, int renders)
    {
        Color c = CameraPixel.After(camera, renders, 16, 16);
        return (int)(Mathf.Max(c.r, Mathf.Max(c.g, c.b)) * 255 + 0.5f);
    }

    public static void Run()
    {
        GameObject holder = GameObject.Find("Strength Camera");
        Camera camera = holder != null ? holder.GetComponent<Camera>() : null;
        if (camera == null)
        {
            Debug.Log("strength: no camera");
            return;
        }
        GameObject lamp = null;
        foreach (Object found in Resources.FindObjectsOfTypeAll(typeof(Light)))
            if (found.name == "Strength Lamp")
                lamp = ((Light)found).gameObject;
        if (lamp == null)
        {
            Debug.Log("strength: no lamp");
            return;
        }
        lamp.active = true;
        RenderTexture target = new RenderTexture(32, 32, 16, RenderTextureFormat.RGBA32);
        camera.targetTexture = target;
        float halo = RenderSettings.haloStrength, flare = RenderSettings.flareStrength;
        // Renders that take half a second: the flare has faded in by then.
        int fade = Mathf.CeilToInt(0.5f / Time.deltaTime);
        RenderSettings.flareStrength = 0;
        RenderSettings.haloStrength = 0.25f;
        string text = "halo 0.25=" + Middle(camera, 1);
        RenderSettings.haloStrength = 1;
        text += " 1=" + Middle(camera, 1);
        RenderSettings.haloStrength = 0;
        text += " 0=" + Middle(camera, 1);
        RenderSettings.flareStrength = 0.25f;
        text += " flare 0.25=" + Middle(camera, fade);
        RenderSettings.flareStrength = 1;
        text += " 1=" + Middle(camera, 1);
        RenderSettings.flareStrength = 0;
        text += " 0=" + Middle(camera, 1);
        Debug.Log("strength: " + text);
        RenderSettings.haloStrength = halo;
        RenderSettings.flareStrength = flare;
        lamp.active = false;
        camera.targetTexture = null;
        Object.DestroyImmediate(target);
    }
}
}
