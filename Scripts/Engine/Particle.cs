using System;

namespace QueltEngine
{
// Value types that cross to native code as raw records: the engine copies whole arrays of them, so the
// fields, their types and their order are the layout and must not change.
//
// One legacy particle as scripts see it: 15 floats, the engine's script-side particle record.
public partial struct Particle
{
    private Vector3 m_Position;
    private Vector3 m_Velocity;
    private float m_Size;
    private float m_Rotation;
    private float m_AngularVelocity;
    private float m_Energy;
    private float m_StartEnergy;
    private Color m_Color;

    public Vector3 position { get { return m_Position; } set { m_Position = value; } }
    public Vector3 velocity { get { return m_Velocity; } set { m_Velocity = value; } }
    public float size { get { return m_Size; } set { m_Size = value; } }
    // Degrees.
    public float rotation { get { return m_Rotation; } set { m_Rotation = value; } }
    // Degrees per second.
    public float angularVelocity { get { return m_AngularVelocity; } set { m_AngularVelocity = value; } }
    // Seconds of life left; the animator removes the particle at zero or less.
    public float energy { get { return m_Energy; } set { m_Energy = value; } }
    // Seconds of life at birth.
    public float startEnergy { get { return m_StartEnergy; } set { m_StartEnergy = value; } }
    public Color color { get { return m_Color; } set { m_Color = value; } }
}
}
