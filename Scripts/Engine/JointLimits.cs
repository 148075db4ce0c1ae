using System.Runtime.InteropServices;

namespace QueltEngine
{
// A joint's limits, laid out like the engine's record (angles in degrees). The two hardness values have no
// accessor; they travel with the record.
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
