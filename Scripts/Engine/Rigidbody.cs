namespace QueltEngine
{
// A body that the physics simulation moves. Its place in the managed class tree; its members come with its own area.
public partial class Rigidbody : Component
{
}
}
