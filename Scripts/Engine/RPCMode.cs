namespace QueltEngine
{
// Who runs a call by name: the low two bits pick the receivers, 4 keeps the call for later joiners.
public enum RPCMode
{
    Server = 0,
    Others = 1,
    All = 2,
    BufferedOthers = 5,
    BufferedAll = 6,
}
}
