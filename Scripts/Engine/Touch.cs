using System.Runtime.InteropServices;

namespace QueltEngine
{
// One finger in this input frame, copied from the engine's touch record (same layout, 32 bytes).
[StructLayout(LayoutKind.Sequential)]
public struct Touch
{
    private int m_FingerId;
    private Vector2 m_Position;
    private Vector2 m_PositionDelta;
    private float m_TimeDelta;
    private int m_TapCount;
    private TouchPhase m_Phase;

    // The finger's slot in the engine's touch table (0..15), fixed for the life of the touch.
    public int fingerId { get { return m_FingerId; } }
    // Screen pixels.
    public Vector2 position { get { return m_Position; } }
    // Movement since the previous input frame, in pixels.
    public Vector2 deltaPosition { get { return m_PositionDelta; } }
    // Seconds between the touch's last two updates.
    public float deltaTime { get { return m_TimeDelta; } }
    public int tapCount { get { return m_TapCount; } }
    public TouchPhase phase { get { return m_Phase; } }
}
}
