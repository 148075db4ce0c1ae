namespace QueltEngine
{
// The multiplayer game: hosting, connecting and the players. The natives are the network manager's.
public sealed partial class Network
{
    public static NetworkConnectionError InitializeServer(int connections, int listenPort)
    {
        return Internal_InitializeServerDeprecated(connections, listenPort);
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

    public static NetworkPlayer player { get { return NetworkPlayer.FromIndex(Internal_GetPlayer()); } }

    public static double time
    {
        get
        {
            double t;
            Internal_GetTime(out t);
            return t;
        }
    }

    const uint kAllGroups = 0xFFFFFFFF;

    // The prefab must be in the network manager's prefab table; the clone is made on every peer.
    public static Object Instantiate(Object prefab, Vector3 position, Quaternion rotation, int group)
    {
        return INTERNAL_CALL_Instantiate(prefab, ref position, ref rotation, group);
    }

    public static void Destroy(NetworkViewID viewID) { INTERNAL_CALL_Destroy(ref viewID); }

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

    public static NetworkViewID AllocateViewID()
    {
        NetworkViewID viewID;
        Internal_AllocateViewID(out viewID);
        return viewID;
    }

    public static void RemoveRPCs(NetworkPlayer playerToRemove)
    {
        NetworkViewID none = NetworkViewID.unassigned;
        INTERNAL_CALL_Internal_RemoveRPCs(playerToRemove, ref none, kAllGroups);
    }

    public static void RemoveRPCs(NetworkPlayer playerToRemove, int group)
    {
        NetworkViewID none = NetworkViewID.unassigned;
        INTERNAL_CALL_Internal_RemoveRPCs(playerToRemove, ref none, 1u << (group & 31));
    }

    public static void RemoveRPCsInGroup(int group)
    {
        NetworkViewID none = NetworkViewID.unassigned;
        INTERNAL_CALL_Internal_RemoveRPCs(NetworkPlayer.unassigned, ref none, 1u << (group & 31));
    }

    public static void RemoveRPCs(NetworkViewID viewID)
    {
        INTERNAL_CALL_Internal_RemoveRPCs(NetworkPlayer.unassigned, ref viewID, kAllGroups);
    }

    public static void SetSendingEnabled(int group, bool enabled) { Internal_SetSendingGlobal(group, enabled); }

    public static void SetSendingEnabled(NetworkPlayer player, int group, bool enabled)
    {
        Internal_SetSendingSpecific(player, group, enabled);
    }
}
}
