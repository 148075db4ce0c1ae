namespace QueltEngine
{
// What a receiver learns of a call or a state: when it was sent (seconds on this peer's clock), by whom,
// and for which view. Laid out field for field like the engine's record.
public struct NetworkMessageInfo
{
    private double m_TimeStamp;
    private NetworkPlayer m_Sender;
    private NetworkViewID m_ViewID;

    public double timestamp { get { return m_TimeStamp; } }
    public NetworkPlayer sender { get { return m_Sender; } }
    public NetworkView networkView { get { return NetworkView.Find(m_ViewID); } }
}
}
