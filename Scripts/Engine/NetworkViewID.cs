namespace QueltEngine
{
// A network view's identity: laid out field for field like the engine's (level prefix, ID, type).
public partial struct NetworkViewID
{
    private int m_LevelPrefix;
    private int m_ID;
    private int m_Type;

    public static NetworkViewID unassigned { get { return new NetworkViewID(); } }

    public bool isMine { get { return INTERNAL_CALL_IsMine(ref this); } }
    public NetworkPlayer owner { get { return NetworkPlayer.FromIndex(INTERNAL_CALL_GetOwner(ref this)); } }

    public override string ToString() { return INTERNAL_CALL_GetString(ref this); }
    public override int GetHashCode() { return m_LevelPrefix ^ m_ID ^ m_Type; }
    public override bool Equals(object other)
    {
        if (!(other is NetworkViewID))
            return false;
        NetworkViewID id = (NetworkViewID)other;
        return id.m_LevelPrefix == m_LevelPrefix && id.m_ID == m_ID && id.m_Type == m_Type;
    }
    public static bool operator ==(NetworkViewID lhs, NetworkViewID rhs) { return lhs.Equals(rhs); }
    public static bool operator !=(NetworkViewID lhs, NetworkViewID rhs) { return !lhs.Equals(rhs); }
}
}
