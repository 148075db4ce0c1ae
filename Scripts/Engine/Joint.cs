namespace QueltEngine
{
// A physics constraint between a body and another body or the world. Its place in the managed class tree; its members come with its own area.
public partial class Joint : Component
{
}
}
