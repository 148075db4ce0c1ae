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

// A limit with its bounce, spring and damper; `bouncyness` is a second name for the bounciness.
[StructLayout(LayoutKind.Sequential)]
public struct SoftJointLimit
{
    float m_Limit;
    float m_Bounciness;
    float m_Spring;
    float m_Damper;

    public float limit { get { return m_Limit; } set { m_Limit = value; } }
    public float bounciness { get { return m_Bounciness; } set { m_Bounciness = value; } }
    public float bouncyness { get { return m_Bounciness; } set { m_Bounciness = value; } }
    public float spring { get { return m_Spring; } set { m_Spring = value; } }
    public float damper { get { return m_Damper; } set { m_Damper = value; } }
}

// Bits: 1 position, 2 velocity.
public enum JointDriveMode
{
    None = 0,
    Position = 1,
    Velocity = 2,
    PositionAndVelocity = 3
}

[StructLayout(LayoutKind.Sequential)]
public struct JointDrive
{
    JointDriveMode m_Mode;
    float m_PositionSpring;
    float m_PositionDamper;
    float m_MaximumForce;

    public JointDriveMode mode { get { return m_Mode; } set { m_Mode = value; } }
    public float positionSpring { get { return m_PositionSpring; } set { m_PositionSpring = value; } }
    public float positionDamper { get { return m_PositionDamper; } set { m_PositionDamper = value; } }
    public float maximumForce { get { return m_MaximumForce; } set { m_MaximumForce = value; } }
}
}
