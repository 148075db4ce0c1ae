namespace QueltEngine
{
// A picture drawn in screen space. Its place in the managed class tree; its members come with its own area.
public partial class GUITexture : GUIElement
{
}
}
