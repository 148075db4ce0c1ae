namespace QueltEngine
{
// How a texture is filtered when sampled (the engine's codes, as are TextureWrapMode's).
public enum FilterMode
{
    Point = 0,
    Bilinear = 1,
    Trilinear = 2
}
}
