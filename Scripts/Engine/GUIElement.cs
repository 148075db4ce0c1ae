namespace QueltEngine
{
// An element drawn in screen space over a camera's image by every camera's GUI layer.
public partial class GUIElement : Behaviour
{
    // Whether the pixel point lies in the element's screen rectangle for the camera (null: the window).
    public bool HitTest(Vector3 screenPosition, Camera camera)
    {
        return INTERNAL_CALL_HitTest(this, ref screenPosition, camera);
    }

    public bool HitTest(Vector3 screenPosition) { return HitTest(screenPosition, null); }

    // Pixels, y upward from the lower-left corner of the camera's viewport (null: the window).
    public Rect GetScreenRect(Camera camera)
    {
        Rect value;
        INTERNAL_CALL_GetScreenRect(camera, out value);
        return value;
    }

    public Rect GetScreenRect() { return GetScreenRect(null); }
}
}
