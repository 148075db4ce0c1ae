namespace QueltEngine
{
// A camera's own skybox: when enabled, the camera draws its material instead of the level's.
public sealed partial class Skybox : Behaviour
{
}
}
