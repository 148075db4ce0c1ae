using System;

namespace QueltEngine
{
// A texture that cameras render into; its constructor creates the native render texture, whose
// surfaces are made by Create (or on first use).
public partial class RenderTexture : Texture
{
    public RenderTexture(int width, int height, int depth, RenderTextureFormat format)
    {
        Internal_CreateRenderTexture(this);
        this.width = width;
        this.height = height;
        this.depth = depth;
        this.format = format;
    }

    // In the device's default format.
    public RenderTexture(int width, int height, int depth) : this(width, height, depth, RenderTextureFormat.Default)
    {
    }

    public new int width { get { return Internal_GetWidth(this); } set { Internal_SetWidth(this, value); } }
    public new int height { get { return Internal_GetHeight(this); } set { Internal_SetHeight(this, value); } }

    public bool Create() { return INTERNAL_CALL_Create(this); }
    public void Release() { INTERNAL_CALL_Release(this); }
    public bool IsCreated() { return INTERNAL_CALL_IsCreated(this); }

    // Half a texel where the device samples texel corners; zero on this device.
    public Vector2 GetTexelOffset()
    {
        Vector2 offset;
        Internal_GetTexelOffset(this, out offset);
        return offset;
    }

    // Border colours are not supported by this device: nothing happens.
    public void SetBorderColor(Color color) { }

    // In the device's default format.
    public static RenderTexture GetTemporary(int width, int height, int depthBuffer)
    {
        return GetTemporary(width, height, depthBuffer, RenderTextureFormat.Default);
    }

    // Without a depth buffer, in the device's default format.
    public static RenderTexture GetTemporary(int width, int height)
    {
        return GetTemporary(width, height, 0, RenderTextureFormat.Default);
    }
}
}
