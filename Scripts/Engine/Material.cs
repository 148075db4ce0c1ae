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

    // The main colour, the shader's "_Color".
    public Color color
    {
        get { return GetColor("_Color"); }
        set { SetColor("_Color", value); }
    }

    public Color GetColor(string propertyName)
    {
        Color value;
        INTERNAL_CALL_GetColor(this, propertyName, out value);
        return value;
    }

    public void SetColor(string propertyName, Color color) { INTERNAL_CALL_SetColor(this, propertyName, ref color); }
}
}
