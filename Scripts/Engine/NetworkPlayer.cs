namespace QueltEngine
{
// A player of the network game by its index: the server is 0, -1 is no player. Its field is the
// layout the engine's messages fill in.
public partial struct NetworkPlayer
{
    internal int index;

    public NetworkPlayer(string ip, int port)
    {
        Debug.LogError("A NetworkPlayer cannot be made from an address; it names a connected player.");
        index = 0;
    }

    public string ipAddress
    {
        get { return index == Internal_GetPlayerIndex() ? Internal_GetLocalIP() : Internal_GetIPAddress(index); }
    }

    public int port
    {
        get { return index == Internal_GetPlayerIndex() ? Internal_GetLocalPort() : Internal_GetPort(index); }
    }

    public string guid
    {
        get { return index == Internal_GetPlayerIndex() ? Internal_GetLocalGUID() : Internal_GetGUID(index); }
    }

    public string externalIP { get { return Internal_GetExternalIP(); } }
    public int externalPort { get { return Internal_GetExternalPort(); } }

    public static NetworkPlayer unassigned
    {
        get
        {
            NetworkPlayer player;
            player.index = -1;
            return player;
        }
    }

    internal static NetworkPlayer FromIndex(int index)
    {
        NetworkPlayer player;
        player.index = index;
        return player;
    }

    public override string ToString() { return index.ToString(); }
    public override int GetHashCode() { return index; }
    public override bool Equals(object other)
    {
        return other is NetworkPlayer && ((NetworkPlayer)other).index == index;
    }
    public static bool operator ==(NetworkPlayer lhs, NetworkPlayer rhs) { return lhs.index == rhs.index; }
    public static bool operator !=(NetworkPlayer lhs, NetworkPlayer rhs) { return lhs.index != rhs.index; }
}
}
