using QueltEngine;

// A lens flare seen by a camera with a flare layer (both in texture.json, far to the side of the
// scene, beyond the main camera's far plane) fades in while in view and out once a box collider stands
// between them; the collider's renderer is off, so only the physics query can hide the flare. Every
// render of the camera is one fade step of the frame's time: in at 3, out at 1.5 per second.
namespace QueltTexturePlayerTest
{
public static class FlareOcclusion
{
    static void Log(string text) { Debug.Log("flare: " + text); }

    // The red channel at the middle of the camera's picture, 0 to 255.
    static int Middle(Camera camera)
    {
        return (int)(CameraPixel.After(camera, 1, 31, 31).r * 255 + 0.5f);
    }

    static string Renders(Camera camera, int count)
    {
        string text = "";
        for (int i = 0; i < count; ++i)
            text += (i == 0 ? "" : ",") + Middle(camera);
        return text;
    }

    public static void Run()
    {
        GameObject holder = GameObject.Find("Flare Camera");
        Camera camera = holder != null ? holder.GetComponent<Camera>() : null;
        if (camera == null)
        {
            Log("no flare camera");
            return;
        }
        RenderTexture target = new RenderTexture(64, 64, 16, RenderTextureFormat.RGBA32);
        camera.targetTexture = target;
        float dt = Time.deltaTime;
        // Renders that take a third and two thirds of a second.
        int third = Mathf.CeilToInt(1.0f / 3.0f / dt - 0.001f);
        int twoThirds = Mathf.CeilToInt(2.0f / 3.0f / dt - 0.001f);
        Log("steps third=" + third + " twoThirds=" + twoThirds);
        Log("in " + Renders(camera, third + 1));

        GameObject box = GameObject.CreatePrimitive(PrimitiveType.Cube);
        box.transform.position = holder.transform.position + new Vector3(0, 0, 5);
        box.GetComponent<Renderer>().enabled = false;
        Log("out " + Renders(camera, twoThirds + 1));

        // Taken away, the flare comes back.
        Object.DestroyImmediate(box);
        Log("back " + Renders(camera, third + 1));

        camera.targetTexture = null;
        Object.DestroyImmediate(target);
    }
}
}
