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
public class FloodProbe : RoundsProbe
{
    bool leaving;
    int connectTime;

    protected override string RolePrefix { get { return "flood"; } }

    protected override bool ClientStep()
    {
        // Not from within the join's own message: the next frame.
        if (leaving)
        {
            leaving = false;
            Network.Disconnect();
            ++round;
        }
        return true;
    }

    protected override void Connecting() { connectTime = Environment.TickCount; }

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
