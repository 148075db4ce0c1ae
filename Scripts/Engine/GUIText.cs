namespace QueltEngine
{
// Text drawn in screen space by every camera's GUI layer: placed by its transform in viewport units
// plus a pixel offset, with a bitmap font (null: the built-in "Arial.ttf").
public partial class GUIText : GUIElement
{
    public Vector2 pixelOffset
    {
        get
        {
            Vector2 value;
            Internal_GetPixelOffset(out value);
            return value;
        }
        set { INTERNAL_CALL_Internal_SetPixelOffset(this, ref value); }
    }
}
}
