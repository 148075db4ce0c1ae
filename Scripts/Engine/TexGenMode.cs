namespace QueltEngine
{
// How a texture unit makes its texture coordinates.
public enum TexGenMode
{
    None = 0,
    SphereMap = 1,
    Object = 2,
    EyeLinear = 3,
    CubeReflect = 4,
    CubeNormal = 5
}
}
