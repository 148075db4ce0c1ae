namespace QueltEngine
{
public enum iPhoneInternetReachability
{
    NotReachable = 0,
    ThroughCarrierNetwork = 1,
    ThroughLocalNetwork = 2
}
}
