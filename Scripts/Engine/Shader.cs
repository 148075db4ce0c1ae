namespace QueltEngine
{
// A shader written in the shader language; materials draw with it.
public partial class Shader : Object
{
}
}
