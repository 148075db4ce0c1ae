using System;
using System.Runtime.InteropServices;

namespace QueltEngine
{
// The arguments of a texture draw, in the order the native side reads them.
[StructLayout(LayoutKind.Sequential)]
internal struct InternalDrawTextureArguments
{
    public Rect screenRect;
    public Texture texture;
    public Rect sourceRect;
    public int leftBorder;
    public int rightBorder;
    public int topBorder;
    public int bottomBorder;
    public Color32 color;
    public Material mat;
}

// Immediate drawing. Textures are drawn in GUI pixels (origin at the top left) as nine-slice quads.
public partial class Graphics
{
    public static void DrawTexture(Rect screenRect, Texture texture)
    {
        DrawTexture(screenRect, texture, 0, 0, 0, 0, null);
    }

    public static void DrawTexture(Rect screenRect, Texture texture, Material mat)
    {
        DrawTexture(screenRect, texture, 0, 0, 0, 0, mat);
    }

    public static void DrawTexture(Rect screenRect, Texture texture, int leftBorder, int rightBorder, int topBorder,
                                   int bottomBorder)
    {
        DrawTexture(screenRect, texture, leftBorder, rightBorder, topBorder, bottomBorder, null);
    }

    public static void DrawTexture(Rect screenRect, Texture texture, int leftBorder, int rightBorder, int topBorder,
                                   int bottomBorder, Material mat)
    {
        DrawTexture(screenRect, texture, new Rect(0, 0, 1, 1), leftBorder, rightBorder, topBorder, bottomBorder, mat);
    }

    public static void DrawTexture(Rect screenRect, Texture texture, Rect sourceRect, int leftBorder, int rightBorder,
                                   int topBorder, int bottomBorder, Material mat)
    {
        DrawTexture(screenRect, texture, sourceRect, leftBorder, rightBorder, topBorder, bottomBorder,
                    new Color(0.5f, 0.5f, 0.5f, 0.5f), mat);
    }

    public static void DrawTexture(Rect screenRect, Texture texture, Rect sourceRect, int leftBorder, int rightBorder,
                                   int topBorder, int bottomBorder, Color color, Material mat)
    {
        InternalDrawTextureArguments arguments = new InternalDrawTextureArguments();
        arguments.screenRect = screenRect;
        arguments.texture = texture;
        arguments.sourceRect = sourceRect;
        arguments.leftBorder = leftBorder;
        arguments.rightBorder = rightBorder;
        arguments.topBorder = topBorder;
        arguments.bottomBorder = bottomBorder;
        arguments.color = color;
        arguments.mat = mat;
        DrawTexture(ref arguments);
    }
}
}
