namespace QueltEngine
{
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
