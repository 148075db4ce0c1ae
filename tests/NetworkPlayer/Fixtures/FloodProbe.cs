using System;
using System.IO;
using QueltEngine;

// The players of the flood check (tests/NetworkPlayer): a host, and a client that joins it again and
// again while the test floods the host with fake connection requests. The test steers both through
// files it writes in the folder QUELT_NET_CONTROL, as it learns from their lines what they did:
// "round-N" holds the port the client joins through in round N (a relay of the test's), "secured"
// asks the host to host again with security, "done" ends both. The host logs the port it hosts on and
// every player it sees come and go; the client logs each round's join, with the milliseconds from its
// connect, or its failure, and leaves again at its next frame. Other roles leave it to NetworkProbe.
namespace QueltNetworkPlayerTest
{
public class FloodProbe : MonoBehaviour
{
    string role;
    string control;
    bool secured;
    int round;
    bool connecting;
    bool leaving;
    int connectTime;

    static void Log(string text) { Debug.Log("net: " + text); }

    void Start()
    {
        role = Environment.GetEnvironmentVariable("QUELT_NET_ROLE") ?? "";
        if (role != "flood-host" && role != "flood-client")
        {
            Destroy(this);
            return;
        }
        control = Environment.GetEnvironmentVariable("QUELT_NET_CONTROL") ?? "";
        if (role == "flood-host")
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
        if (role == "flood-host")
        {
            if (!secured && File.Exists(Path.Combine(control, "secured")))
            {
                Network.Disconnect();
                secured = true;
                Host();
            }
            return;
        }
        // Not from within the join's own message: the next frame.
        if (leaving)
        {
            leaving = false;
            Network.Disconnect();
            ++round;
        }
        string next = Path.Combine(control, "round-" + round);
        if (connecting || !File.Exists(next))
            return;
        int port = int.Parse(File.ReadAllText(next).Trim());
        connecting = true;
        connectTime = Environment.TickCount;
        Log("round " + round + " Connect " + (int)Network.Connect("127.0.0.1", port));
    }

    void OnPlayerConnected(NetworkPlayer player)
    {
        Log("OnPlayerConnected " + player + " " + player.ipAddress + ":" + player.port + " of " +
            Network.connections.Length);
    }

    void OnPlayerDisconnected(NetworkPlayer player) { Log("OnPlayerDisconnected " + player); }

    void OnConnectedToServer()
    {
        connecting = false;
        leaving = true;
        Log("round " + round + " joined after " + (Environment.TickCount - connectTime) + " ms as " + Network.player);
    }

    // One attempt a round: it lasts the transport's time-out, far past the join's deadline.
    void OnFailedToConnect(NetworkConnectionError error)
    {
        connecting = false;
        Log("round " + round + " failed " + (int)error + " after " + (Environment.TickCount - connectTime) + " ms");
        ++round;
    }
}
}
