using System;
using System.IO;
using QueltEngine;

// What the players of the flood, forged-burst and replay checks share (FloodProbe, BurstProbe,
// ReplayProbe): a host, and a client that joins it once a round through the port the test writes to
// "round-N" in the folder QUELT_NET_CONTROL; "secured" asks the host to host again with security, "done"
// ends both. The host logs the port it hosts on. Each check's own client step comes first in a frame.
namespace QueltNetworkPlayerTest
{
public abstract class RoundsProbe : MonoBehaviour
{
    protected string control;
    protected int round;
    protected bool connecting;
    bool hosting;
    bool secured;

    // The roles are "<prefix>-host" and "<prefix>-client"; other roles leave it to NetworkProbe.
    protected abstract string RolePrefix { get; }

    // The client's own step of a frame; false ends the frame before the next round's join is looked for.
    protected abstract bool ClientStep();

    // Just before the round's connect.
    protected virtual void Connecting() {}

    protected static void Log(string text) { Debug.Log("net: " + text); }

    void Start()
    {
        string role = Environment.GetEnvironmentVariable("QUELT_NET_ROLE") ?? "";
        if (role != RolePrefix + "-host" && role != RolePrefix + "-client")
        {
            Destroy(this);
            return;
        }
        control = Environment.GetEnvironmentVariable("QUELT_NET_CONTROL") ?? "";
        hosting = role == RolePrefix + "-host";
        if (hosting)
            Host();
    }

    void Host()
    {
        if (secured)
            Network.InitializeSecurity();
        Log("InitializeServer " + (int)Network.InitializeServer(8, 0, false));
        Log("hosting " + (secured ? "secured" : "unsecured") + " on port " + Network.player.port);
    }

    void Update()
    {
        if (File.Exists(Path.Combine(control, "done")))
        {
            Application.Quit();
            return;
        }
        if (hosting)
        {
            if (!secured && File.Exists(Path.Combine(control, "secured")))
            {
                Network.Disconnect();
                secured = true;
                Host();
            }
            return;
        }
        if (!ClientStep())
            return;
        string next = Path.Combine(control, "round-" + round);
        if (connecting || !File.Exists(next))
            return;
        int port = int.Parse(File.ReadAllText(next).Trim());
        connecting = true;
        Connecting();
        Log("round " + round + " Connect " + (int)Network.Connect("127.0.0.1", port));
    }
}
}
