namespace QueltEngine
{
// What a texture's coordinates outside 0 to 1 sample (the engine's codes).
public enum TextureWrapMode
{
    Repeat = 0,
    Clamp = 1
}
}
