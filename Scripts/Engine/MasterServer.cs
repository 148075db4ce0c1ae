namespace QueltEngine
{
// Announcing this server on a master server and asking it for the hosts of a game type. The natives are
// the master-server manager's.
public sealed partial class MasterServer
{
    public static void RegisterHost(string gameTypeName, string gameName) { RegisterHost(gameTypeName, gameName, ""); }
}

// What OnMasterServerEvent reports.
public enum MasterServerEvent
{
    RegistrationRefusedNoGameType = 0,
    RegistrationRefusedNoGameName = 1,
    RegistrationRefusedServerNotRunning = 2,
    RegistrationConfirmed = 3,
    HostListed = 4,
}
}
