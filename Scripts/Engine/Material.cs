namespace QueltEngine
{
// A material: a shader with its property values. Its place in the managed class tree; its members
// come with its own area.
public partial class Material : Object
{
}
}
