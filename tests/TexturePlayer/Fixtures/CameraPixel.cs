using QueltEngine;

namespace QueltTexturePlayerTest
{
// A probe's own camera (orthographic, drawn only by the probe's renders into a 32 x 32 target, cleared
// to black) and one pixel of what a camera with a target texture sees after a number of its renders.
public static class CameraPixel
{
    public static Camera Make(string name, Vector3 position, float orthographicSize)
    {
        GameObject holder = new GameObject(name);
        holder.transform.position = position;
        Camera camera = (Camera)holder.AddComponent(typeof(Camera));
        camera.enabled = false;
        camera.orthographic = true;
        camera.orthographicSize = orthographicSize;
        camera.clearFlags = CameraClearFlags.SolidColour;
        camera.backgroundColor = Color.black;
        camera.nearClipPlane = 0.1f;
        camera.farClipPlane = 20;
        camera.targetTexture = new RenderTexture(32, 32, 16, RenderTextureFormat.RGBA32);
        return camera;
    }

    // Destroys a camera of Make with its target.
    public static void Remove(Camera camera)
    {
        RenderTexture target = camera.targetTexture;
        camera.targetTexture = null;
        Object.DestroyImmediate(target);
        Object.DestroyImmediate(camera.gameObject);
    }

    public static Color After(Camera camera, int renders, int x, int y)
    {
        for (int i = 0; i < renders; ++i)
            camera.Render();
        RenderTexture.active = camera.targetTexture;
        Texture2D read = new Texture2D(1, 1, TextureFormat.RGB24, false);
        read.ReadPixels(new Rect(x, y, 1, 1), 0, 0);
        RenderTexture.active = null;
        Color c = read.GetPixel(0, 0);
        Object.DestroyImmediate(read);
        return c;
    }
}
}
