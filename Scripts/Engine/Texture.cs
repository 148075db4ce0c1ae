using System;

namespace QueltEngine
{
// Any texture: size and sampler settings.
public partial class Texture : Object
{
}
}
