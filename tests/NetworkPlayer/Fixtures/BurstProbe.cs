using System;
using System.IO;
using QueltEngine;

// The players of the forged-burst check (tests/NetworkPlayer): a host, and a client that joins it once a
// round and then calls the host by name every frame (reliable, in order), each call echoed back to it,
// while the test sends the host forged datagrams from the client's address and port. The test steers
// both through files in the folder QUELT_NET_CONTROL: "round-N" holds the port the client joins through
// in round N (a relay of the test's), "stop-N" ends the round's calls (the client leaves once every call
// came back), "secured" asks the host to host again with security, "done" ends both. The host logs the
// port it hosts on and every player it sees come and go; the client logs its join, every echo as
// "round N echo K", the number of calls it made ("round N sent K") and how it left or lost the link.
// Other roles leave it to NetworkProbe.
namespace QueltNetworkPlayerTest
{
public class BurstProbe : CallsProbe
{
    int echoed;

    protected override string RolePrefix { get { return "burst"; } }

    protected override bool ClientStep()
    {
        if (!calling)
            return true;
        if (!stopped && StopAsked())
            Log("round " + round + " sent " + sent);
        if (!stopped)
            networkView.RPC("BurstCall", RPCMode.Server, sent++);
        else if (echoed == sent)
            Leave();
        return false;
    }

    protected override void RoundLeft() { echoed = 0; }

    [RPC]
    void BurstCall(int number, NetworkMessageInfo info) { networkView.RPC("BurstEcho", info.sender, number); }

    [RPC]
    void BurstEcho(int number)
    {
        Log("round " + round + " echo " + number);
        ++echoed;
    }

    void OnPlayerConnected(NetworkPlayer player) { Log("OnPlayerConnected " + player); }

    void OnPlayerDisconnected(NetworkPlayer player) { Log("OnPlayerDisconnected " + player); }
}
}
