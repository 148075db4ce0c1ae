namespace QueltEngine
{
// The codes the network manager reports and takes; the numbers are the engine's.
public enum NetworkConnectionError
{
    NoAddressAnswered = -5,
    EmptyAddressList = -4,
    IncorrectParameters = -3,
    PeerStartFailed = -2,
    NoError = 0,
    ConnectAttemptFailed = 15,
    ServerFull = 18,
    PublicKeyMismatch = 21,
    ConnectionBanned = 22,
    InvalidPassword = 23,
    NatTargetUnknown = 69,
    NatTargetLost = 71,
    NatTraversalFailed = 73,
}

public enum NetworkDisconnection
{
    LostConnection = 20,
    Disconnected = 19,
}

// Who runs a call by name: the low two bits pick the receivers, 4 keeps the call for later joiners.
public enum RPCMode
{
    Server = 0,
    Others = 1,
    All = 2,
    BufferedOthers = 5,
    BufferedAll = 6,
}

public enum NetworkLogLevel
{
    Off = 0,
    Informational = 1,
    Full = 2,
}
}
