namespace QueltEngine
{
// What a network set-up or connection attempt reports; the numbers are the engine's.
public enum NetworkConnectionError
{
    NoAddressAnswered = -5,
    EmptyAddressList = -4,
    ConnectRequestRefused = -3,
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
}
