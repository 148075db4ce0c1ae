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
    RegistrationFailedGameType = 0,
    RegistrationFailedGameName = 1,
    RegistrationFailedNoServer = 2,
    RegistrationSucceeded = 3,
    HostListReceived = 4,
}
}
