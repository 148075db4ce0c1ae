using QueltEngine;

// Graphics.DrawTexture with a source rectangle, with and without borders, drawn in GUI space into a
// 32 x 32 render texture and read back as a map of letters (top row first). The texture is 16 x 16:
// its top-right quadrant is an 8 x 8 nine-slice picture (2-texel border: corners red, edges green,
// middle blue), the rest white, so a draw that takes texels from outside the source rectangle shows
// white.
namespace QueltTexturePlayerTest
{
public static class DrawTextureProbe
{
    static char Letter(Color c)
    {
        bool r = c.r > 0.8f, g = c.g > 0.8f, b = c.b > 0.8f;
        bool nr = c.r < 0.2f, ng = c.g < 0.2f, nb = c.b < 0.2f;
        if (r && g && b)
            return 'w';
        if (r && ng && nb)
            return 'r';
        if (g && nr && nb)
            return 'g';
        if (b && nr && ng)
            return 'b';
        if (nr && ng && nb)
            return '.';
        return '?';
    }

    static Texture2D Quadrants()
    {
        Texture2D texture = new Texture2D(16, 16, TextureFormat.RGBA32, false);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
            {
                Color c = Color.white;
                if (x >= 8 && y >= 8)
                {
                    bool edgeX = x < 10 || x > 13, edgeY = y < 10 || y > 13;
                    c = edgeX && edgeY ? Color.red : edgeX || edgeY ? Color.green : Color.blue;
                }
                texture.SetPixel(x, y, c);
            }
        texture.filterMode = FilterMode.Point;
        texture.wrapMode = TextureWrapMode.Clamp;
        texture.Apply(false);
        return texture;
    }

    static string Map(Texture2D texture, Rect screen, int border)
    {
        RenderTexture target = RenderTexture.GetTemporary(32, 32, 0, RenderTextureFormat.RGBA32);
        RenderTexture.active = target;
        GL.Clear(true, true, Color.black);
        GL.PushMatrix();
        GL.LoadPixelMatrix(0, 32, 32, 0);
        Graphics.DrawTexture(screen, texture, new Rect(0.5f, 0.5f, 0.5f, 0.5f), border, border, border, border);
        GL.PopMatrix();
        Texture2D read = new Texture2D(32, 32, TextureFormat.RGB24, false);
        read.ReadPixels(new Rect(0, 0, 32, 32), 0, 0);
        RenderTexture.active = null;
        RenderTexture.ReleaseTemporary(target);
        string map = "";
        for (int y = 31; y >= 0; --y)
        {
            for (int x = 0; x < 32; ++x)
                map += Letter(read.GetPixel(x, y));
            map += y > 0 ? "/" : "";
        }
        return map;
    }

    public static void Run()
    {
        Texture2D texture = Quadrants();
        Debug.Log("drawtexture: bordered " + Map(texture, new Rect(4, 4, 24, 20), 2));
        Debug.Log("drawtexture: plain " + Map(texture, new Rect(4, 4, 16, 16), 0));
        Object.DestroyImmediate(texture);
    }
}
}
