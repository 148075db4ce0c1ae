using System;

namespace QueltEngine
{
// The depth textures a camera asks for, as bits; stored unchanged (this device renders none).
[Flags]
public enum DepthTextureMode
{
    None = 0
}
}
