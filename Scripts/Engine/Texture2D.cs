using System;

namespace QueltEngine
{
// The rendering classes' place in the managed class tree. Like every managed engine object they hold
// only the instance ID and the cached native pointer; their members come with the rendering bindings.
public partial class Texture2D : Texture
{
}
}
