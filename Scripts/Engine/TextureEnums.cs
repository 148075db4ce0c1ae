namespace QueltEngine
{
// Sampler settings of textures (the engine's codes).
public enum FilterMode
{
    Point = 0,
    Bilinear = 1,
    Trilinear = 2
}

public enum TextureWrapMode
{
    Repeat = 0,
    Clamp = 1
}

// The global anisotropic mode: off, per texture, forced on.
public enum AnisotropicFiltering
{
    Disable = 0,
    Enable = 1,
    Forced = 2
}
}
