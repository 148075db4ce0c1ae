using System;

// The rendering classes' place in the managed class tree. Like every managed engine object they hold
// only the instance ID and the cached native pointer; their members come with the rendering bindings.
namespace QueltEngine
{
// A camera component; it comes into being as a component of a game object.
public partial class Camera : Behaviour
{
}

// Any texture: size and sampler settings.
public partial class Texture : Object
{
}

public partial class Texture2D : Texture
{
}

// A texture that cameras render into; its constructor creates the native render texture.
public partial class RenderTexture : Texture
{
}
}
