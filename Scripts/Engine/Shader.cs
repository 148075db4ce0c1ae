namespace QueltEngine
{
// A shader written in the shader language; materials draw with it. The global setters write the
// property sheet every material falls back to.
public partial class Shader : Object
{
    public static void SetGlobalColor(string propertyName, Color color) { INTERNAL_CALL_SetGlobalColor(propertyName, ref color); }
    public static void SetGlobalVector(string propertyName, Vector4 vector)
    {
        SetGlobalColor(propertyName, new Color(vector.x, vector.y, vector.z, vector.w));
    }
    public static void SetGlobalMatrix(string propertyName, Matrix4x4 matrix)
    {
        INTERNAL_CALL_SetGlobalMatrix(propertyName, ref matrix);
    }
}
}
