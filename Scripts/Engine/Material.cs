using System;

namespace QueltEngine
{
// The shader and property values a renderer draws with. Named properties go by the shader's
// property names; missing ones read as defaults (black, 0, identity, null, offset 0, scale 1).
public partial class Material : Object
{
    // The names the built-in shaders give their main colour and main texture.
    const string kMainColor = "_Color";
    const string kMainTexture = "_MainTex";

    // A material on a new shader parsed from the shader text.
    public Material(string contents) { Internal_CreateWithString(this, contents); }
    public Material(Shader shader) { Internal_CreateWithShader(this, shader); }
    // A copy of the source's shader and property values.
    public Material(Material source) { Internal_CreateWithMaterial(this, source); }

    [Obsolete("Use new Material(contents) instead.")]
    public static Material Create(string scriptContents) { return new Material(scriptContents); }

    public Color color { get { return GetColor(kMainColor); } set { SetColor(kMainColor, value); } }
    public Texture mainTexture { get { return GetTexture(kMainTexture); } set { SetTexture(kMainTexture, value); } }
    public Vector2 mainTextureOffset
    {
        get { return GetTextureOffset(kMainTexture); }
        set { SetTextureOffset(kMainTexture, value); }
    }
    public Vector2 mainTextureScale
    {
        get { return GetTextureScale(kMainTexture); }
        set { SetTextureScale(kMainTexture, value); }
    }

    public void SetColor(string propertyName, Color color) { INTERNAL_CALL_SetColor(this, propertyName, ref color); }
    public Color GetColor(string propertyName)
    {
        Color color;
        INTERNAL_CALL_GetColor(this, propertyName, out color);
        return color;
    }
    public void SetVector(string propertyName, Vector4 vector)
    {
        SetColor(propertyName, new Color(vector.x, vector.y, vector.z, vector.w));
    }
    public Vector4 GetVector(string propertyName)
    {
        Color c = GetColor(propertyName);
        return new Vector4(c.r, c.g, c.b, c.a);
    }
    public void SetMatrix(string propertyName, Matrix4x4 matrix) { INTERNAL_CALL_SetMatrix(this, propertyName, ref matrix); }
    public Matrix4x4 GetMatrix(string propertyName)
    {
        Matrix4x4 matrix;
        INTERNAL_CALL_GetMatrix(this, propertyName, out matrix);
        return matrix;
    }
    public void SetTextureOffset(string propertyName, Vector2 offset)
    {
        INTERNAL_CALL_SetTextureOffset(this, propertyName, ref offset);
    }
    public Vector2 GetTextureOffset(string propertyName)
    {
        Vector2 offset;
        Internal_GetTextureOffset(this, propertyName, out offset);
        return offset;
    }
    public void SetTextureScale(string propertyName, Vector2 scale)
    {
        INTERNAL_CALL_SetTextureScale(this, propertyName, ref scale);
    }
    public Vector2 GetTextureScale(string propertyName)
    {
        Vector2 scale;
        Internal_GetTextureScale(this, propertyName, out scale);
        return scale;
    }
    public string GetTag(string tag, bool searchFallbacks) { return GetTag(tag, searchFallbacks, ""); }
}
}
