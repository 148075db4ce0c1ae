using System;

namespace QueltEngine
{
// Any texture: size and sampler settings.
public partial class Texture : Object
{
    // The image's size in pixels (not the device's, which may be padded to a power of two). A texture's
    // size is set by creating or resizing it, never through these properties.
    public virtual int width
    {
        get { return Internal_GetWidth(this); }
        set { throw new Exception("The width of a texture can not be set; resize or create it instead."); }
    }
    public virtual int height
    {
        get { return Internal_GetHeight(this); }
        set { throw new Exception("The height of a texture can not be set; resize or create it instead."); }
    }

    public Vector2 texelSize
    {
        get
        {
            Vector2 size;
            Internal_GetTexelSize(this, out size);
            return size;
        }
    }
}
}
