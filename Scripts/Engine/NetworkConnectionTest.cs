namespace QueltEngine
{
// The connection test: call it every frame; it answers NotDecided until the tester decides.
public sealed partial class Network
{
    public static ConnectionTestResult TestConnection() { return TestConnection(false); }
}
}
