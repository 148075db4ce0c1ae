namespace QueltEngine
{
// How a camera renders; this platform renders every path vertex lit.
public enum RenderingPath
{
    UsePlayerSetting = -1,
    VertexLit = 0
}
}
