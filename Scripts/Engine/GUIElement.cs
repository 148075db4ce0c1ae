namespace QueltEngine
{
// An element drawn in screen space over a camera's image. Its place in the managed class tree; its members come with its own area.
public partial class GUIElement : Behaviour
{
}
}
