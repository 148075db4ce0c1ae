using System;

namespace QueltEngine
{
// A texture that cameras render into; its constructor creates the native render texture.
public partial class RenderTexture : Texture
{
}
}
