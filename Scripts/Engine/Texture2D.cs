using System;

namespace QueltEngine
{
// A 2-D texture. The constructors create the native texture; the overloads below fill in the
// defaults of the internal calls (level 0, whole levels, mip maps rebuilt, an atlas of at most 2048).
public partial class Texture2D : Texture
{
    public Texture2D(int width, int height)
    {
        Internal_Create(this, width, height, TextureFormat.ARGB32, true);
    }

    public Texture2D(int width, int height, TextureFormat format, bool mipmap)
    {
        Internal_Create(this, width, height, format, mipmap);
    }

    public void SetPixel(int x, int y, Color color)
    {
        INTERNAL_CALL_SetPixel(this, x, y, ref color);
    }

    public Color GetPixel(int x, int y)
    {
        Color color;
        INTERNAL_CALL_GetPixel(this, x, y, out color);
        return color;
    }

    public Color GetPixelBilinear(float u, float v)
    {
        Color color;
        INTERNAL_CALL_GetPixelBilinear(this, u, v, out color);
        return color;
    }

    public void SetPixels(Color[] colors)
    {
        SetPixels(colors, 0);
    }

    public void SetPixels(Color[] colors, int miplevel)
    {
        int levelWidth = Math.Max(width >> miplevel, 1);
        int levelHeight = Math.Max(height >> miplevel, 1);
        SetPixels(0, 0, levelWidth, levelHeight, colors, miplevel);
    }

    public void SetPixels(int x, int y, int blockWidth, int blockHeight, Color[] colors)
    {
        SetPixels(x, y, blockWidth, blockHeight, colors, 0);
    }

    public Color[] GetPixels()
    {
        return GetPixels(0);
    }

    public Color[] GetPixels(int miplevel)
    {
        int levelWidth = Math.Max(width >> miplevel, 1);
        int levelHeight = Math.Max(height >> miplevel, 1);
        return GetPixels(0, 0, levelWidth, levelHeight, miplevel);
    }

    public Color[] GetPixels(int x, int y, int blockWidth, int blockHeight)
    {
        return GetPixels(x, y, blockWidth, blockHeight, 0);
    }

    public void Apply()
    {
        Apply(true, false);
    }

    public void Apply(bool updateMipmaps)
    {
        Apply(updateMipmaps, false);
    }

    public bool Resize(int width, int height, TextureFormat format, bool hasMipMap)
    {
        return INTERNAL_CALL_Resize(this, width, height, format, hasMipMap);
    }

    public bool Resize(int width, int height)
    {
        return Internal_ResizeWH(width, height);
    }

    public void Compress(bool highQuality)
    {
        INTERNAL_CALL_Compress(this, highQuality);
    }

    public Rect[] PackTextures(Texture2D[] textures, int padding, int maximumAtlasSize)
    {
        return PackTextures(textures, padding, maximumAtlasSize, false);
    }

    public Rect[] PackTextures(Texture2D[] textures, int padding)
    {
        return PackTextures(textures, padding, 2048, false);
    }

    public void ReadPixels(Rect source, int destX, int destY, bool recalculateMipMaps)
    {
        INTERNAL_CALL_ReadPixels(this, ref source, destX, destY, recalculateMipMaps);
    }

    public void ReadPixels(Rect source, int destX, int destY)
    {
        ReadPixels(source, destX, destY, true);
    }
}
}
