using System.Runtime.InteropServices;

namespace QueltEngine
{
// A joint's motor, laid out like the engine's record (angles in degrees).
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
}
