namespace QueltEngine
{
// The connection test: call it every frame; it answers NotDecided until the tester decides.
public sealed partial class Network
{
    public static ConnectionTestResult TestConnection() { return Internal_TestConnection(false, false); }
    public static ConnectionTestResult TestConnection(bool forceTest) { return Internal_TestConnection(false, forceTest); }
    public static ConnectionTestResult TestConnectionNAT() { return Internal_TestConnection(true, true); }
}
}
