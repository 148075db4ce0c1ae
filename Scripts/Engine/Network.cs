namespace QueltEngine
{
// The multiplayer game: hosting, connecting and the players. The natives are the network manager's.
public sealed partial class Network
{
    public static NetworkConnectionError InitializeServer(int connections, int listenPort)
    {
        return InitializeServer(connections, listenPort, false);
    }

    public static NetworkConnectionError Connect(string IP, int remotePort)
    {
        return Internal_ConnectToSingleIP(IP, remotePort, 0, "");
    }

    public static NetworkConnectionError Connect(string IP, int remotePort, string password)
    {
        return Internal_ConnectToSingleIP(IP, remotePort, 0, password);
    }

    public static NetworkConnectionError Connect(string[] IPs, int remotePort)
    {
        return Internal_ConnectToIPs(IPs, remotePort, 0, "");
    }

    public static NetworkConnectionError Connect(string[] IPs, int remotePort, string password)
    {
        return Internal_ConnectToIPs(IPs, remotePort, 0, password);
    }

    public static void Disconnect() { Disconnect(200); }

    public static void CloseConnection(NetworkPlayer target, bool sendDisconnectionNotification)
    {
        Internal_CloseConnection(target.index, sendDisconnectionNotification);
    }

    public static NetworkPlayer[] connections
    {
        get
        {
            int[] indices = Internal_GetConnections();
            NetworkPlayer[] players = new NetworkPlayer[indices.Length];
            for (int i = 0; i < indices.Length; i++)
                players[i] = NetworkPlayer.FromIndex(indices[i]);
            return players;
        }
    }

    public static NetworkPlayer player { get { return NetworkPlayer.FromIndex(Internal_GetPlayer()); } }

    public static int GetLastPing(NetworkPlayer player) { return Internal_GetLastPing(player.index); }
    public static int GetAveragePing(NetworkPlayer player) { return Internal_GetAveragePing(player.index); }

    public static void SetReceivingEnabled(NetworkPlayer player, int group, bool enabled)
    {
        Internal_SetReceivingEnabled(player.index, group, enabled);
    }

    const uint kAllGroups = 0xFFFFFFFF;

    // The prefab must be in the network manager's prefab table; the clone is made on every peer.
    public static Object Instantiate(Object prefab, Vector3 position, Quaternion rotation, int group)
    {
        return INTERNAL_CALL_Instantiate(prefab, ref position, ref rotation, group);
    }

    public static void Destroy(NetworkViewID viewID) { Internal_Destroy(ref viewID); }

    public static void Destroy(GameObject gameObject)
    {
        if (gameObject == null)
            return;
        NetworkView view = gameObject.networkView;
        if (view == null)
        {
            Debug.LogError("Network.Destroy needs a game object with a NetworkView.", gameObject);
            return;
        }
        Destroy(view.viewID);
    }

    public static void DestroyPlayerObjects(NetworkPlayer playerID) { Internal_DestroyPlayerObjects(playerID.index); }

    public static NetworkViewID AllocateViewID()
    {
        NetworkViewID viewID;
        Internal_AllocateViewID(out viewID);
        return viewID;
    }

    public static void RemoveRPCs(NetworkPlayer playerToRemove)
    {
        NetworkViewID none = NetworkViewID.unassigned;
        Internal_RemoveRPCs(playerToRemove.index, ref none, kAllGroups);
    }

    public static void RemoveRPCs(NetworkPlayer playerToRemove, int group)
    {
        NetworkViewID none = NetworkViewID.unassigned;
        Internal_RemoveRPCs(playerToRemove.index, ref none, 1u << (group & 31));
    }

    public static void RemoveRPCsInGroup(int group)
    {
        NetworkViewID none = NetworkViewID.unassigned;
        Internal_RemoveRPCs(-1, ref none, 1u << (group & 31));
    }

    public static void RemoveRPCs(NetworkViewID viewID) { Internal_RemoveRPCs(-1, ref viewID, kAllGroups); }

    public static void SetSendingEnabled(int group, bool enabled) { Internal_SetSendingGlobal(group, enabled); }

    public static void SetSendingEnabled(NetworkPlayer player, int group, bool enabled)
    {
        Internal_SetSendingSpecific(player.index, group, enabled);
    }
}
}
