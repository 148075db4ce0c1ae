using QueltEngine;

namespace QueltTexturePlayerTest
{
// One pixel of what a camera with a target texture sees, after a number of its renders.
public static class CameraPixel
{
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
