namespace QueltEngine
{
// Synchronises the game object over the network: its identity, how its observed state travels, its
// group and which players see it. Calls by name come with their own support.
public partial class NetworkView : Behaviour
{
    public NetworkViewID viewID
    {
        get
        {
            NetworkViewID id;
            INTERNAL_GetViewID(out id);
            return id;
        }
        set { INTERNAL_SetViewID(ref value); }
    }

    public bool isMine { get { return viewID.isMine; } }
    public NetworkPlayer owner { get { return viewID.owner; } }

    public bool SetScope(NetworkPlayer player, bool relevancy) { return Internal_SetScope(player.index, relevancy); }
}
}
