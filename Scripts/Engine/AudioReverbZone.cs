namespace QueltEngine
{
// A reverb heard around its game object: fully inside minDistance, fading out towards maxDistance.
public sealed partial class AudioReverbZone : Behaviour
{
}
}
