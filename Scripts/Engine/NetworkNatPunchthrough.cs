namespace QueltEngine
{
// Connecting to a server known by its GUID, through the NAT facilitator.
public sealed partial class Network
{
    public static NetworkConnectionError Connect(string GUID) { return Internal_ConnectToGuid(GUID, ""); }

    public static NetworkConnectionError Connect(string GUID, string password)
    {
        return Internal_ConnectToGuid(GUID, password);
    }

    // A host of the master server's list: by its GUID when it uses NAT, else by its addresses.
    public static NetworkConnectionError Connect(HostData hostData) { return Connect(hostData, ""); }

    public static NetworkConnectionError Connect(HostData hostData, string password)
    {
        if (hostData == null)
            throw new System.NullReferenceException();
        if (hostData.guid.Length > 0 && hostData.useNat)
            return Connect(hostData.guid, password);
        return Connect(hostData.ip, hostData.port, password);
    }
}
}
