namespace QueltEngine
{
// Plays animation clips on the game object and its children. Its place in the managed class tree; its members come with its own area.
public partial class Animation : Behaviour
{
}
}
