namespace QueltEngine
{
// The shader and property values a renderer draws with.
public partial class Material : Object
{
    // A material on a new shader parsed from the shader text.
    public Material(string contents) { Internal_CreateWithString(this, contents); }
    public Material(Shader shader) { Internal_CreateWithShader(this, shader); }
    // A copy of the source's shader and property values.
    public Material(Material source) { Internal_CreateWithMaterial(this, source); }
}
}
