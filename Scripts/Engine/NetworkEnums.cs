namespace QueltEngine
{
// The codes the network manager reports and takes; the numbers are the engine's.
public enum NetworkConnectionError
{
    InternalDirectConnectFailed = -5,
    EmptyConnectTarget = -4,
    IncorrectParameters = -3,
    CreateSocketOrThreadFailure = -2,
    AlreadyConnectedToAnotherServer = -1,
    NoError = 0,
    ConnectionFailed = 15,
    TooManyConnectedPlayers = 18,
    RSAPublicKeyMismatch = 21,
    ConnectionBanned = 22,
    InvalidPassword = 23,
    NATTargetNotConnected = 69,
    NATTargetConnectionLost = 71,
    NATPunchthroughFailed = 73,
}

public enum NetworkDisconnection
{
    LostConnection = 20,
    Disconnected = 19,
}

public enum NetworkPeerType
{
    Disconnected = 0,
    Server = 1,
    Client = 2,
}

public enum NetworkLogLevel
{
    Off = 0,
    Informational = 1,
    Full = 3,
}
}
