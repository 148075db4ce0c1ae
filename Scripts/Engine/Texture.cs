using System;

namespace QueltEngine
{
// Any texture: size and sampler settings.
public partial class Texture : Object
{
    // The image's size in pixels (not the device's, which may be padded to a power of two).
    public virtual int width { get { return Internal_GetWidth(this); } }
    public virtual int height { get { return Internal_GetHeight(this); } }
}
}
