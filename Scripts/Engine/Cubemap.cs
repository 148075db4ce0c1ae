namespace QueltEngine
{
// A cube texture: six square faces; the constructor creates the native cubemap.
public partial class Cubemap : Texture
{
    public Cubemap(int size, TextureFormat format, bool mipmap)
    {
        Internal_Create(this, size, format, mipmap);
    }

    public void SetPixel(CubemapFace face, int x, int y, Color color)
    {
        INTERNAL_CALL_SetPixel(this, face, x, y, ref color);
    }

    public Color GetPixel(CubemapFace face, int x, int y)
    {
        Color color;
        INTERNAL_CALL_GetPixel(this, face, x, y, out color);
        return color;
    }

    public Color[] GetPixels(CubemapFace face) { return GetPixels(face, 0); }
    public void SetPixels(Color[] colors, CubemapFace face) { SetPixels(colors, face, 0); }
    public void Apply() { Apply(true); }
}
}
