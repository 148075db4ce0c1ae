namespace QueltEngine
{
// What a connection test found; the numbers are the engine's. Behind a NAT, the name carries the NAT
// type the tester's detector reported.
public enum ConnectionTestResult
{
    Error = -2,
    NotDecided = -1,
    PublicAddressReachable = 2,
    PublicAddressUnreachable = 3,
    PublicAddressNotServer = 4,
    BehindNatType3 = 5,
    BehindNatType4 = 6,
    BehindNatType1 = 7,
    BehindNatType2 = 8,
}
}
