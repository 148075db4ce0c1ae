namespace QueltEngine
{
// A shape that the physics simulation collides. Its place in the managed class tree; its members come with its own area.
public partial class Collider : Component
{
}
}
