namespace QueltEngine
{
// A light source. Its place in the managed class tree; its members come with its own area.
public partial class Light : Behaviour
{
}
}
