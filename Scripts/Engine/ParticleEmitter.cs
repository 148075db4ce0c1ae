namespace QueltEngine
{
// Emits legacy particles. Its place in the managed class tree; its members come with its own area.
public partial class ParticleEmitter : Component
{
}
}
