namespace QueltEngine
{
// Objects known to the engine beyond the scene: FindObjectsOfTypeAll answers every object of a type,
// assets and hidden objects included.
public sealed partial class Resources
{
}
}
