using QueltEngine;

// Texture.masterTextureLimit on a texture that keeps no pixels (texture.json's "Limit quadrants" in a
// shared-asset file, loaded as the resource "limit": the 8 x 8 quadrants picture with mip levels,
// unreadable, point-filtered): each change uploads it again,
// read from its file, skipping that many of the largest levels. Drawn 1:1 into an 8 x 8 render texture
// it shows its four quadrants, one colour at a limit of 3 (the 1 x 1 level), its quadrants again at 0.
namespace QueltTexturePlayerTest
{
public static class TextureLimitProbe
{
    static string Quadrants(Texture2D texture)
    {
        RenderTexture target = RenderTexture.GetTemporary(8, 8, 0, RenderTextureFormat.RGBA32);
        Graphics.Blit(texture, target);
        RenderTexture.active = target;
        Texture2D read = new Texture2D(8, 8, TextureFormat.RGB24, false);
        read.ReadPixels(new Rect(0, 0, 8, 8), 0, 0);
        RenderTexture.active = null;
        RenderTexture.ReleaseTemporary(target);
        string text = "";
        foreach (int[] at in new int[][] { new int[] { 1, 1 }, new int[] { 6, 1 }, new int[] { 1, 6 }, new int[] { 6, 6 } })
        {
            Color c = read.GetPixel(at[0], at[1]);
            text += (text.Length == 0 ? "" : ";") + (int)(c.r * 255 + 0.5f) + "," + (int)(c.g * 255 + 0.5f) + "," +
                    (int)(c.b * 255 + 0.5f);
        }
        return text;
    }

    public static void Run()
    {
        Texture2D texture = Resources.Load("limit") as Texture2D;
        if (texture == null)
        {
            Debug.Log("limit: missing");
            return;
        }
        int limit = Texture.masterTextureLimit;
        string before = Quadrants(texture);
        Texture.masterTextureLimit = 3;
        string limited = Quadrants(texture);
        Texture.masterTextureLimit = limit;
        Debug.Log("limit: before=" + before + " limited=" + limited + " restored=" + Quadrants(texture) +
                  " size=" + texture.width + "x" + texture.height);
    }
}
}
