namespace QueltEngine
{
// A text laid out in the world as one quad per character, drawn by the game object's mesh renderer.
public sealed partial class TextMesh : Component
{
}
}
