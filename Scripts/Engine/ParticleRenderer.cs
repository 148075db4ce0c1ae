namespace QueltEngine
{
// Draws the particles of the game object's particle emitter.
public partial class ParticleRenderer : Renderer
{
    // The same value as uvAnimationXTile.
    public int animatedTextureCount { get { return uvAnimationXTile; } set { uvAnimationXTile = value; } }
    // The same value as maxParticleSize (the name scripts of old use).
    public float maxPartileSize { get { return maxParticleSize; } set { maxParticleSize = value; } }
}
}
