using System.Runtime.InteropServices;

namespace QueltEngine
{
// The joints' value records, laid out like the engine's (angles in degrees).
[StructLayout(LayoutKind.Sequential)]
public struct JointSpring
{
    public float spring;
    public float damper;
    public float targetPosition;
}

[StructLayout(LayoutKind.Sequential)]
public struct JointMotor
{
    float m_TargetVelocity;
    float m_Force;
    [MarshalAs(UnmanagedType.U1)] bool m_FreeSpin;

    public float targetVelocity { get { return m_TargetVelocity; } set { m_TargetVelocity = value; } }
    public float force { get { return m_Force; } set { m_Force = value; } }
    public bool freeSpin { get { return m_FreeSpin; } set { m_FreeSpin = value; } }
}

// The two hardness values have no accessor; they travel with the record.
[StructLayout(LayoutKind.Sequential)]
public struct JointLimits
{
    float m_Min;
    float m_MinBounce;
    float m_MinHardness;
    float m_Max;
    float m_MaxBounce;
    float m_MaxHardness;

    public float min { get { return m_Min; } set { m_Min = value; } }
    public float minBounce { get { return m_MinBounce; } set { m_MinBounce = value; } }
    public float max { get { return m_Max; } set { m_Max = value; } }
    public float maxBounce { get { return m_MaxBounce; } set { m_MaxBounce = value; } }
}
}
