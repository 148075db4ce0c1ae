namespace QueltEngine
{
// A network view's identity: laid out field for field like the engine's (level prefix, ID, type).
public partial struct NetworkViewID
{
    private int m_LevelPrefix;
    private int m_ID;
    private int m_Type;

    public bool isMine { get { return INTERNAL_CALL_Internal_IsMine(ref this); } }

    public NetworkPlayer owner
    {
        get
        {
            NetworkPlayer player;
            INTERNAL_CALL_Internal_GetOwner(ref this, out player);
            return player;
        }
    }

    public override string ToString() { return INTERNAL_CALL_Internal_GetString(ref this); }
    public override int GetHashCode() { return m_LevelPrefix ^ m_ID ^ m_Type; }
    public override bool Equals(object other)
    {
        if (!(other is NetworkViewID))
            return false;
        NetworkViewID id = (NetworkViewID)other;
        return INTERNAL_CALL_Internal_Compare(ref this, ref id);
    }
    public static bool operator ==(NetworkViewID lhs, NetworkViewID rhs) { return INTERNAL_CALL_Internal_Compare(ref lhs, ref rhs); }
    public static bool operator !=(NetworkViewID lhs, NetworkViewID rhs) { return !INTERNAL_CALL_Internal_Compare(ref lhs, ref rhs); }
}
}
