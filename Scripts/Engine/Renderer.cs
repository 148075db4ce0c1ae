namespace QueltEngine
{
// Anything that draws a game object. Its place in the managed class tree; its members come with its own area.
public partial class Renderer : Component
{
}
}
