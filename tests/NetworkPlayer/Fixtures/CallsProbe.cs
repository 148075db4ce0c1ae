using System;
using System.IO;
using QueltEngine;

// What the clients of the forged-burst and replay checks share (BurstProbe, ReplayProbe): once joined in
// a round, the client calls the host by name until "stop-N" is in the folder QUELT_NET_CONTROL, then
// leaves; it logs "round N joined", "round N left", or how it lost the link or failed to join.
namespace QueltNetworkPlayerTest
{
public abstract class CallsProbe : RoundsProbe
{
    protected bool calling;
    protected bool stopped;
    protected int sent;

    // Whether the test has asked this round's calls to end (looked at until it has).
    protected bool StopAsked()
    {
        if (!stopped && File.Exists(Path.Combine(control, "stop-" + round)))
            stopped = true;
        return stopped;
    }

    // Leaves the round's link; the next round starts from nothing.
    protected void Leave()
    {
        calling = false;
        Log("round " + round + " left");
        Network.Disconnect();
        ++round;
        sent = 0;
        stopped = false;
        RoundLeft();
    }

    protected virtual void RoundLeft() {}

    void OnConnectedToServer()
    {
        connecting = false;
        calling = true;
        Log("round " + round + " joined");
    }

    void OnDisconnectedFromServer(NetworkDisconnection reason)
    {
        if (!calling)
            return;
        calling = false;
        Log("round " + round + " lost " + (int)reason);
    }

    void OnFailedToConnect(NetworkConnectionError error)
    {
        connecting = false;
        Log("round " + round + " failed " + (int)error);
        ++round;
    }
}
}
