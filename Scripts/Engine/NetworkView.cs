namespace QueltEngine
{
// Synchronises the game object over the network: its identity, how its observed state travels, its
// group and which players see it; calls to the same view on other peers by name.
public partial class NetworkView : Behaviour
{
    public NetworkViewID viewID
    {
        get
        {
            NetworkViewID id;
            Internal_GetViewID(out id);
            return id;
        }
        set { INTERNAL_CALL_Internal_SetViewID(this, ref value); }
    }

    public bool isMine { get { return viewID.isMine; } }
    public NetworkPlayer owner { get { return viewID.owner; } }

    public void RPC(string name, RPCMode mode, params object[] args) { Internal_RPC(this, name, mode, args); }

    public void RPC(string name, NetworkPlayer target, params object[] args)
    {
        Internal_RPC_Target(this, name, target, args);
    }

    public static NetworkView Find(NetworkViewID viewID) { return INTERNAL_CALL_Find(ref viewID); }
}
}
