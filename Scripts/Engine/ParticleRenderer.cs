namespace QueltEngine
{
// How each particle becomes a quad.
public enum ParticleRenderMode
{
    Billboard = 0,
    ForwardStretch = 1,
    SortedBillboard = 2,
    Stretch = 3,
    HorizontalBillboard = 4,
    VerticalBillboard = 5
}

// Draws the particles of the game object's particle emitter.
public partial class ParticleRenderer : Renderer
{
    // The same value as uvAnimationXTile.
    public int animatedTextureCount { get { return uvAnimationXTile; } set { uvAnimationXTile = value; } }
    // The same value as maxParticleSize (the name scripts of old use).
    public float maxPartileSize { get { return maxParticleSize; } set { maxParticleSize = value; } }
}
}
