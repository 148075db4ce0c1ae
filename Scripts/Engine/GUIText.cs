namespace QueltEngine
{
// Text drawn in screen space. Its place in the managed class tree; its members come with its own area.
public partial class GUIText : GUIElement
{
}
}
