namespace QueltEngine
{
// A camera's layer that draws the screen-space GUI elements after the camera's image.
public sealed partial class GUILayer : Behaviour
{
    // The element of greatest depth under the pixel point, or null.
    public GUIElement HitTest(Vector3 screenPosition)
    {
        return INTERNAL_CALL_HitTest(this, ref screenPosition);
    }
}
}
