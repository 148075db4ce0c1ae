using System.Runtime.InteropServices;

namespace QueltEngine
{
// One location fix (28 bytes). Packed to 4 on both sides, so the timestamp follows the five floats at
// byte 20 with no gap.
[StructLayout(LayoutKind.Sequential, Pack = 4)]
public struct LocationInfo
{
    private float m_Latitude;
    private float m_Longitude;
    private float m_Altitude;
    private float m_HorizontalAccuracy;
    private float m_VerticalAccuracy;
    private double m_Timestamp;

    // Degrees.
    public float latitude { get { return m_Latitude; } }
    public float longitude { get { return m_Longitude; } }
    // Metres.
    public float altitude { get { return m_Altitude; } }
    public float horizontalAccuracy { get { return m_HorizontalAccuracy; } }
    public float verticalAccuracy { get { return m_VerticalAccuracy; } }
    // Seconds since 1 January 1970.
    public double timestamp { get { return m_Timestamp; } }
}
}
