namespace QueltEngine
{
// Why a connection ended, as the network manager reports it; the numbers are the engine's.
public enum NetworkDisconnection
{
    LostConnection = 20,
    Disconnected = 19,
}
}
