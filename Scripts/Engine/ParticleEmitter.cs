namespace QueltEngine
{
// The record the single-particle Emit overloads hand to the engine: 56 bytes, laid out as the engine
// reads it.
internal struct InternalEmitParticleArguments
{
    public Vector3 pos;
    public Vector3 velocity;
    public float size;
    public float energy;
    public Color color;
    public float rotation;        // degrees
    public float angularVelocity; // degrees per second
}

// Emits legacy particles; the engine side is the game object's ellipsoid or mesh particle emitter.
public partial class ParticleEmitter : Component
{
    public Vector3 worldVelocity { get { Vector3 v; INTERNAL_get_worldVelocity(out v); return v; } set { INTERNAL_set_worldVelocity(ref value); } }
    public Vector3 localVelocity { get { Vector3 v; INTERNAL_get_localVelocity(out v); return v; } set { INTERNAL_set_localVelocity(ref value); } }
    public Vector3 rndVelocity { get { Vector3 v; INTERNAL_get_rndVelocity(out v); return v; } set { INTERNAL_set_rndVelocity(ref value); } }

    public void ClearParticles() { INTERNAL_CALL_ClearParticles(); }

    // A count between minEmission and maxEmission from the scripts' random numbers.
    public void Emit() { Emit2((int)Random.Range(minEmission, maxEmission)); }

    // `count` particles at the emitter's present position, with no share of its motion; a negative
    // count emits nothing.
    public void Emit(int count) { Emit2(count); }

    public void Emit(Vector3 pos, Vector3 velocity, float size, float energy, Color color)
    {
        Emit(pos, velocity, size, energy, color, 0.0f, 0.0f);
    }

    // One particle; rotation in degrees, angular velocity in degrees per second.
    public void Emit(Vector3 pos, Vector3 velocity, float size, float energy, Color color, float rotation, float angularVelocity)
    {
        InternalEmitParticleArguments args = new InternalEmitParticleArguments();
        args.pos = pos;
        args.velocity = velocity;
        args.size = size;
        args.energy = energy;
        args.color = color;
        args.rotation = rotation;
        args.angularVelocity = angularVelocity;
        Emit3(ref args);
    }
}
}
