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
                                   int topBorder, int bottomBorder)
    {
        DrawTexture(screenRect, texture, sourceRect, leftBorder, rightBorder, topBorder, bottomBorder, null);
    }

    // Drawn with the colour (128, 128, 128, 128): the GUI materials double it, so the texture shows as it is.
    public static void DrawTexture(Rect screenRect, Texture texture, Rect sourceRect, int leftBorder, int rightBorder,
                                   int topBorder, int bottomBorder, Material mat)
    {
        InternalDrawTexture(screenRect, texture, sourceRect, leftBorder, rightBorder, topBorder, bottomBorder,
                            new Color32(128, 128, 128, 128), mat);
    }

    public static void DrawTexture(Rect screenRect, Texture texture, Rect sourceRect, int leftBorder, int rightBorder,
                                   int topBorder, int bottomBorder, Color color)
    {
        DrawTexture(screenRect, texture, sourceRect, leftBorder, rightBorder, topBorder, bottomBorder, color, null);
    }

    public static void DrawTexture(Rect screenRect, Texture texture, Rect sourceRect, int leftBorder, int rightBorder,
                                   int topBorder, int bottomBorder, Color color, Material mat)
    {
        InternalDrawTexture(screenRect, texture, sourceRect, leftBorder, rightBorder, topBorder, bottomBorder, color,
                            mat);
    }

    // The colour goes on as bytes: the default's 128 would not survive a round trip through a float colour.
    static void InternalDrawTexture(Rect screenRect, Texture texture, Rect sourceRect, int leftBorder, int rightBorder,
                                    int topBorder, int bottomBorder, Color32 color, Material mat)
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

    // The graphics device as the system information names it.
    public static string deviceName { get { return SystemInfo.graphicsDeviceName; } }
    public static string deviceVendor { get { return SystemInfo.graphicsDeviceVendor; } }
    public static string deviceVersion { get { return SystemInfo.graphicsDeviceVersion; } }
    public static bool supportsVertexProgram { get { return SystemInfo.supportsVertexPrograms; } }
}
}
