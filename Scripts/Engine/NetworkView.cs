namespace QueltEngine
{
// Synchronises the game object over the network. Its place in the managed class tree; its members come with its own area.
public partial class NetworkView : Behaviour
{
}
}
