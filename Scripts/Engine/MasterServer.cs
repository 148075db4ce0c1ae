namespace QueltEngine
{
// Announcing this server on a master server and asking it for the hosts of a game type. The natives are
// the master-server manager's.
public sealed partial class MasterServer
{
    public static void RegisterHost(string gameTypeName, string gameName) { RegisterHost(gameTypeName, gameName, ""); }
}
}
