using System;

// Value types that cross to native code as raw records: the engine copies whole arrays of them, so the
// fields, their types and their order are the layout and must not change.
namespace QueltEngine
{
// A screen resolution. The fourth integer is not exposed; the engine fills it with 0.
public partial struct Resolution
{
    private int m_Width;
    private int m_Height;
    private int m_RefreshRate;
    internal int m_Reserved;

    public int width { get { return m_Width; } set { m_Width = value; } }
    public int height { get { return m_Height; } set { m_Height = value; } }
    public int refreshRate { get { return m_RefreshRate; } set { m_RefreshRate = value; } }
}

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

// One key of a float curve; the engine's key record has the same four floats (its tangents are called
// slopes there).
public partial struct Keyframe
{
    private float m_Time;
    private float m_Value;
    private float m_InTangent;
    private float m_OutTangent;

    public Keyframe(float time, float value)
    {
        m_Time = time;
        m_Value = value;
        m_InTangent = 0;
        m_OutTangent = 0;
    }

    public Keyframe(float time, float value, float inTangent, float outTangent)
    {
        m_Time = time;
        m_Value = value;
        m_InTangent = inTangent;
        m_OutTangent = outTangent;
    }

    public float time { get { return m_Time; } set { m_Time = value; } }
    public float value { get { return m_Value; } set { m_Value = value; } }
    public float inTangent { get { return m_InTangent; } set { m_InTangent = value; } }
    public float outTangent { get { return m_OutTangent; } set { m_OutTangent = value; } }
    // This player keeps no tangent modes: always 0, writes are ignored.
    public int tangentMode { get { return 0; } set { } }
}

// One download cache as the native side lists it: its name, the bytes it uses and when it expires
// (seconds since 1 January 1970).
public partial struct CacheIndex
{
    public string name;
    public int bytesUsed;
    public int expires;
}

// A set of layers, bit n for layer n; stored and serialized like the engine's 32-bit layer mask.
public partial struct LayerMask
{
    private int m_LayerBits;

    public int value { get { return m_LayerBits; } set { m_LayerBits = value; } }

    public static implicit operator int(LayerMask mask)
    {
        return mask.m_LayerBits;
    }

    public static implicit operator LayerMask(int intVal)
    {
        LayerMask mask;
        mask.m_LayerBits = intVal;
        return mask;
    }
}
}
